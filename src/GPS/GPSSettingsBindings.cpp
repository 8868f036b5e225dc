/*
 * Turns stored settings into configuration records for the GNSS objects and passes later changes
 * on to them. The mapping functions read their facts through a reader that notes which ones were
 * read, so the mapping itself defines what is watched. The bind functions pair a mapping with a
 * function that applies the record, and do nothing when given a null object. The NTRIP binding may
 * wait for the stored password, and it also carries two values back from the client into the
 * settings.
 */
#include "GPSSettingsBindings.h"

#include "Fact.h"
#include "GPSCorrectionSettings.h"
#include "NTRIPSettings.h"
#include "PositionManager.h"
#include "RTKSettings.h"
#include "SecretSettingKeeper.h"

#include <limits>

MOX_LOGGING_CATEGORY(GPSSettingsBindingsLog, "GPS.GPSSettingsBindings")

QVariant GPSSettingsFactReader::read(Fact *fact)
{
    if (!fact) {
        return QVariant();
    }
    // Only facts that exist are recorded; a null one gives an invalid QVariant, which the callers
    // convert to 0, false or empty text. Duplicates are not filtered, so a mapping should read
    // each fact once.
    _facts.append(fact);
    return fact->rawValue();
}

namespace {

// Gives 0 for whatever does not fit a port: 65535 stays 65535, while 65536 and the text "abc"
// become 0. Without the range test the cast would wrap, turning 65537 into port 1.
quint16 toPort(const QVariant &value)
{
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    return (ok && (number <= std::numeric_limits<quint16>::max())) ? static_cast<quint16>(number) : 0;
}

// Names whose values must not reach the log. The match is exact and any other setting is logged
// with its value, so a new secret setting or a renamed one needs its name here.
bool isHiddenSetting(const QString &name)
{
    return (name == QStringLiteral("ntripPassword")) || (name == QStringLiteral("fixedBasePositionLatitude"))
           || (name == QStringLiteral("fixedBasePositionLongitude")) || (name == QStringLiteral("fixedBasePositionAltitude"));
}

} // namespace

// Logs the value each fact has now, then calls onChanged with the fact on each later change. The
// target is the connection's context, so deleting it ends the watching; the guarded pointer covers
// a fact that is gone by the time the call is delivered.
void GPSSettingsBindingsDetail::watchFacts(QObject *target, const QList<Fact *> &facts, const std::function<void(Fact *)> &onChanged)
{
    for (Fact *fact : facts) {
        GPSSettingsBindings::logSetting(fact);
        QPointer<Fact> guarded(fact);
        (void) QObject::connect(fact, &Fact::rawValueChanged, target, [guarded, onChanged]() {
            if (guarded) {
                onChanged(guarded.data());
            }
        });
    }
}

QString GPSSettingsBindings::settingLogText(const Fact *fact)
{
    if (!fact) {
        return QString();
    }
    const QVariant value = fact->rawValue();
    QString text = value.toString();
    if (isHiddenSetting(fact->name())) {
        // Shows only whether there is a value. A latitude of 0 converts to the text "0" and so
        // appears as set, not as empty.
        text = text.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>");
    }
    return fact->name() + QLatin1Char('=') + text;
}

void GPSSettingsBindings::logSetting(const Fact *fact)
{
    if (fact) {
        qCDebug(GPSSettingsBindingsLog).noquote() << settingLogText(fact);
    }
}

GPSCorrectionManager::Configuration GPSSettingsBindings::correctionsFromSettings(GPSCorrectionSettings *settings, FactReader &reader)
{
    GPSCorrectionManager::Configuration configuration;
    // With no settings nothing is read, so the caller gets a default record and the reader has no
    // facts to watch.
    if (!settings) {
        return configuration;
    }
    const int source = reader.read(settings->correctionSource()).toInt();
    // The test takes the enumerators as one unbroken range, so a source added after Udp would be
    // rejected until the upper bound is moved. A rejected number leaves the record's default
    // source in place.
    if ((source >= GPSCorrectionSettings::HighestPriority) && (source <= GPSCorrectionSettings::Udp)) {
        configuration.source = static_cast<GPSCorrectionSettings::CorrectionSource>(source);
    } else {
        qCWarning(GPSSettingsBindingsLog) << "Invalid correction source; using automatic selection";
    }
    configuration.udpInputEnabled = reader.read(settings->rtcmUdpInputEnabled()).toBool();
    configuration.udpInputPort = toPort(reader.read(settings->rtcmUdpInputPort()));
    configuration.udpInputSender = reader.read(settings->rtcmUdpInputSender()).toString().trimmed();
    configuration.udpInputInterface = reader.read(settings->rtcmUdpInputInterface()).toString().trimmed();
    configuration.udpOutput.enabled = reader.read(settings->rtcmUdpOutputEnabled()).toBool();
    configuration.udpOutput.address = reader.read(settings->rtcmUdpOutputAddress()).toString().trimmed();
    configuration.udpOutput.port = toPort(reader.read(settings->rtcmUdpOutputPort()));
    return configuration;
}

NTRIPManager::Configuration GPSSettingsBindings::ntripFromSettings(NTRIPSettings *settings, FactReader &reader)
{
    NTRIPManager::Configuration configuration;
    if (!settings) {
        return configuration;
    }
    configuration.enabled = reader.read(settings->ntripServerConnectEnabled()).toBool();
    configuration.connection.host = reader.read(settings->ntripServerHostAddress()).toString();
    // Not passed through toPort(), so 70000 arrives as 70000 and not as 0.
    configuration.connection.port = static_cast<quint32>(reader.read(settings->ntripServerPort()).toInt());
    configuration.connection.username = reader.read(settings->ntripUsername()).toString();
    configuration.connection.password = reader.read(settings->ntripPassword()).toString();
    configuration.connection.mountpoint = reader.read(settings->ntripMountpoint()).toString();
    configuration.connection.useTls = reader.read(settings->ntripUseTls()).toBool();
    configuration.connection.allowSelfSignedCerts = reader.read(settings->ntripAllowSelfSignedCerts()).toBool();
    configuration.connection.pinnedCertificate = reader.read(settings->ntripPinnedCertificate()).toString();
    configuration.whitelist = reader.read(settings->ntripWhitelist()).toString();
    configuration.ggaSource = reader.read(settings->ntripGgaPositionSource()).toInt();
    // Seconds to milliseconds, widened before multiplying: 5 becomes 5000, and 5000000 becomes
    // 5000000000, which would wrap in 32 bits.
    configuration.ggaIntervalMs = static_cast<qint64>(reader.read(settings->ntripGgaIntervalSec()).toUInt()) * 1000;
    return configuration;
}

GPSBaseStationConfig GPSSettingsBindings::baseStationFromSettings(RTKSettings *settings, FactReader &reader)
{
    GPSBaseStationConfig base;
    if (!settings) {
        return base;
    }
    // Every setting is read whatever the mode, so that each of them is watched.
    const int mode = reader.read(settings->useFixedBasePosition()).toInt();
    const double latitude = reader.read(settings->fixedBasePositionLatitude()).toDouble();
    const double longitude = reader.read(settings->fixedBasePositionLongitude()).toDouble();
    const double altitude = reader.read(settings->fixedBasePositionAltitude()).toDouble();
    const float accuracy = reader.read(settings->fixedBasePositionAccuracy()).toFloat();
    const double surveyAccuracy = reader.read(settings->surveyInAccuracyLimit()).toDouble();
    const quint32 surveyDuration = reader.read(settings->surveyInMinObservationDuration()).toUInt();
    const quint32 averagingDuration = reader.read(settings->receiverAveragingDuration()).toUInt();
    // Set outside the switch because it applies in every base mode.
    base.compactRtcm = reader.read(settings->compactRtcmCorrections()).toBool();

    // Only the values of the chosen mode go into the record: 1 takes the fixed position, 2 the
    // averaging time, 0 the survey limits. Any other number, such as 7, also gives survey-in, but
    // with a warning.
    switch (mode) {
    case 1:
        base.mode = GPSBaseStationConfig::FixedBase{latitude, longitude, altitude, accuracy};
        break;
    case 2:
        base.mode = GPSBaseStationConfig::ReceiverAveraging{static_cast<qint64>(averagingDuration)};
        break;
    default:
        if (mode != 0) {
            qCWarning(GPSSettingsBindingsLog) << "Invalid base mode; using survey-in";
        }
        base.mode = GPSBaseStationConfig::SurveyIn{surveyAccuracy, static_cast<qint64>(surveyDuration)};
        break;
    }
    return base;
}

GPSReceiverConfiguration GPSSettingsBindings::receiverFromSettings(RTKSettings *settings, FactReader &reader)
{
    GPSReceiverConfiguration configuration;
    if (!settings) {
        return configuration;
    }
    configuration.role = static_cast<RTKSettings::ReceiverRole>(reader.read(settings->receiverRole()).toInt());
    configuration.forwardReceiverRtcm = reader.read(settings->forwardReceiverRtcm()).toBool();
    configuration.manufacturer = reader.read(settings->baseReceiverManufacturers()).toInt();
    configuration.connectionType = static_cast<RTKSettings::ConnectionType>(reader.read(settings->connectionType()).toInt());
    configuration.tcpHost = reader.read(settings->tcpHost()).toString();
    configuration.tcpPort = reader.read(settings->tcpPort()).toUInt();
    configuration.udpPort = reader.read(settings->udpPort()).toUInt();
    configuration.udpSender = reader.read(settings->udpSender()).toString().trimmed();
    configuration.udpInterface = reader.read(settings->udpInterface()).toString().trimmed();
    configuration.serialDevice = reader.read(settings->serialDevice()).toString();
    configuration.serialBaudRate = reader.read(settings->serialBaudRate()).toUInt();
    // Uses the same reader, so the base station facts join the receiver's own list and a change
    // to, say, the fixed latitude counts as a change of the receiver configuration.
    configuration.baseStation = baseStationFromSettings(settings, reader);
    configuration.autoConnect = reader.read(settings->autoConnect()).toBool();
    return configuration;
}

void GPSSettingsBindings::bindPositionManager(RTKSettings *settings, PositionManager *positionManager)
{
    if (!settings || !positionManager) {
        return;
    }
    QPointer<PositionManager> target(positionManager);
    bindRecord<int>(
        positionManager, [settings = QPointer<RTKSettings>(settings)](FactReader &reader) { return settings ? reader.read(settings->gcsPositionSource()).toInt() : 0; },
        [target](const int &mode) {
            // A negative mode is ignored and the current one stays; cast to unsigned, -1 would
            // become 4294967295.
            if (target && (mode >= 0)) {
                target->setSourceMode(static_cast<quint32>(mode));
            }
        });
}

void GPSSettingsBindings::bindReceiver(RTKSettings *settings, QObject *target, std::function<void(const GPSReceiverConfiguration &)> apply)
{
    if (!settings || !target || !apply) {
        return;
    }
    // The settings are held by a guarded pointer. If they are gone when the mapping runs, it sees
    // null and returns a default record.
    bindRecord<GPSReceiverConfiguration>(
        target, [settings = QPointer<RTKSettings>(settings)](FactReader &reader) { return receiverFromSettings(settings, reader); }, std::move(apply));
}

void GPSSettingsBindings::bindCorrections(GPSCorrectionSettings *settings, GPSCorrectionManager *corrections)
{
    if (!settings || !corrections) {
        return;
    }
    QPointer<GPSCorrectionManager> target(corrections);
    bindRecord<GPSCorrectionManager::Configuration>(
        corrections, [settings = QPointer<GPSCorrectionSettings>(settings)](FactReader &reader) { return correctionsFromSettings(settings, reader); },
        [target](const GPSCorrectionManager::Configuration &configuration) {
            if (target) {
                target->setConfiguration(configuration);
            }
        });
}

void GPSSettingsBindings::bindNtrip(NTRIPSettings *settings, NTRIPManager *ntrip)
{
    if (!settings || !ntrip) {
        return;
    }
    QPointer<NTRIPManager> target(ntrip);
    QPointer<NTRIPSettings> guardedSettings(settings);
    // May run long after bindNtrip() has returned, once the password is loaded, so it checks both
    // objects again before binding.
    auto bind = [target, guardedSettings]() {
        if (!target || !guardedSettings) {
            return;
        }
        bindRecord<NTRIPManager::Configuration>(
            target, [guardedSettings](FactReader &reader) { return ntripFromSettings(guardedSettings, reader); },
            [target](const NTRIPManager::Configuration &configuration) {
                if (target) {
                    target->setConfiguration(configuration);
                }
            });
    };
    // A saved connection must not start before its password is back from the secret store: the
    // caster would get the user name with an empty password and refuse it.
    SecretSettingKeeper *keeper = settings->passwordKeeper();
    // With no keeper, or one that has already loaded, the binding is made at once. Otherwise the
    // first loadedChanged makes it, and the single-shot connection keeps a later signal from
    // binding a second time.
    if (keeper && !keeper->loaded()) {
        qCDebug(GPSSettingsBindingsLog) << "NTRIP settings wait for the password from the secret store";
        (void) QObject::connect(keeper, &SecretSettingKeeper::loadedChanged, ntrip, bind, Qt::SingleShotConnection);
    } else {
        bind();
    }
    (void) QObject::connect(ntrip, &NTRIPManager::enableRequested, settings, [guardedSettings]() {
        // Goes through the setting and not straight to the client, so the stored value and the
        // client's configuration agree. The queued connection delays the write until the client's
        // code that emitted the signal has returned to the event loop, so the resulting change
        // does not re-enter it.
        if (guardedSettings) {
            guardedSettings->ntripServerConnectEnabled()->setRawValue(true);
        } }, Qt::QueuedConnection);
    (void) QObject::connect(ntrip, &NTRIPManager::certificatePinChanged, settings, [guardedSettings](const QString &pin) {
        // The pin is stored the same way and comes back to the client as part of its next
        // configuration record.
        if (guardedSettings) {
            guardedSettings->ntripPinnedCertificate()->setRawValue(pin);
        } }, Qt::QueuedConnection);
}
