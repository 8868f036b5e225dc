#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <functional>

#include "GPSCorrectionManager.h"
#include "GPSReceiverConfiguration.h"
#include "MOXLoggingCategory.h"
#include "NTRIPManager.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSSettingsBindingsLog)

class Fact;
class GPSCorrectionSettings;
class NTRIPSettings;
class PositionManager;
class RTKSettings;

/// Reads settings for one configuration record and notes every fact it read, in reading order;
/// the list is what a binding watches. A missing fact reads as an invalid value.
class GPSSettingsFactReader
{
public:
    QVariant read(Fact *fact);
    const QList<Fact *> &facts() const { return _facts; }

private:
    QList<Fact *> _facts;
};

/// Ties the "RTK", "NTRIP" and "GPSCorrection" settings groups to the GNSS objects: a binding
/// reads its group into one record, hands it to its target, and re-reads and re-applies the whole
/// record whenever any setting of the record changes. The targets compare the record with the one
/// they hold and act on differences only. GUI thread.
namespace GPSSettingsBindings {

using FactReader = GPSSettingsFactReader;

GPSCorrectionManager::Configuration correctionsFromSettings(GPSCorrectionSettings *settings, FactReader &reader);
NTRIPManager::Configuration ntripFromSettings(NTRIPSettings *settings, FactReader &reader);
GPSReceiverConfiguration receiverFromSettings(RTKSettings *settings, FactReader &reader);
GPSBaseStationConfig baseStationFromSettings(RTKSettings *settings, FactReader &reader);

/// The debug-log text of a setting: "name=value", with the password and the fixed base position
/// shown only as "<empty>" or "<set>".
QString settingLogText(const Fact *fact);
void logSetting(const Fact *fact);

/// Applies the record read from the settings at once, then again after every change of one of
/// the settings it was read from. The connections live as long as the target.
template<typename Record>
void bindRecord(QObject *target, std::function<Record(FactReader &)> read, std::function<void(const Record &)> apply);

void bindPositionManager(RTKSettings *settings, PositionManager *positionManager);
/// The receiver binding: apply is the receiver controller's setConfiguration, target its object.
void bindReceiver(RTKSettings *settings, QObject *target, std::function<void(const GPSReceiverConfiguration &)> apply);
void bindCorrections(GPSCorrectionSettings *settings, GPSCorrectionManager *corrections);
/// Also writes back what the NTRIP client asks of the settings: turning itself on, and the
/// certificate it came to trust (both queued, so the write follows the emitting call).
void bindNtrip(NTRIPSettings *settings, NTRIPManager *ntrip);

} // namespace GPSSettingsBindings

// ---- template implementation ----

namespace GPSSettingsBindingsDetail {
void watchFacts(QObject *target, const QList<Fact *> &facts, const std::function<void(Fact *)> &onChanged);
}

template<typename Record>
void GPSSettingsBindings::bindRecord(QObject *target, std::function<Record(FactReader &)> read, std::function<void(const Record &)> apply)
{
    if (!target || !read || !apply) {
        return;
    }
    FactReader reader;
    apply(read(reader));
    GPSSettingsBindingsDetail::watchFacts(target, reader.facts(), [read, apply](Fact *changed) {
        logSetting(changed);
        FactReader again;
        apply(read(again));
    });
}
