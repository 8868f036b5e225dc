/*
 * Decides whether the radio is calibrated and announces when that answer may have changed. The
 * four mapping parameters are watched from construction on; the limits and trims of the channels
 * they name are watched as a second set, which is rebuilt after each change.
 */
#include "APMRadioComponent.h"

#include "Fact.h"

namespace {
constexpr int radioUncalibratedMin = 1100;
constexpr int radioUncalibratedMax = 1900;
constexpr int radioUncalibratedTrim = 1500;
} // namespace

APMRadioComponent::APMRadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownRadioVehicleComponent, parent)
    , _name(tr("Radio"))
    , _mapParams{QStringLiteral("RCMAP_ROLL"), QStringLiteral("RCMAP_PITCH"), QStringLiteral("RCMAP_YAW"), QStringLiteral("RCMAP_THROTTLE")}
{
    for (const QString &name : _mapParams) {
        if (Fact *fact = _parameter(name)) {
            (void) connect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged);
        }
    }
    _connectCalibrationFacts();
}

QString APMRadioComponent::description() const
{
    return tr("Configure transmitter calibration and channel assignment.");
}

void APMRadioComponent::_connectCalibrationFacts()
{
    // The old connections go first: a channel that stays mapped would otherwise gain one more
    // connection per change and emit several times. The guarded pointers read as null for facts
    // deleted meanwhile.
    for (const QPointer<Fact> &fact : std::as_const(_watchedCalibrationFacts)) {
        if (fact) {
            (void) disconnect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged);
        }
    }
    _watchedCalibrationFacts.clear();
    for (const QString &mapParam : _mapParams) {
        const Fact *map = _parameter(mapParam);
        if (!map) {
            continue;
        }
        const int channel = map->rawValue().toInt();
        // With RCMAP_ROLL at 1 this watches RC1_MIN, RC1_MAX and RC1_TRIM.
        for (const char *pattern : {"RC%1_MIN", "RC%1_MAX", "RC%1_TRIM"}) {
            if (Fact *fact = _parameter(QString::fromLatin1(pattern).arg(channel))) {
                (void) connect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged);
                _watchedCalibrationFacts.append(fact);
            }
        }
    }
}

void APMRadioComponent::_triggerChanged()
{
    emit setupCompleteChanged();
    // The changed value may be a mapping, which moves the watch to another channel.
    _connectCalibrationFacts();
}

bool APMRadioComponent::setupComplete() const
{
    QList<int> channels;
    for (const QString &mapParam : _mapParams) {
        const Fact *map = _parameter(mapParam);
        const int channel = map ? map->rawValue().toInt() : 0;
        // A missing or unassigned mapping fails the whole check.
        if (channel < 1) {
            return false;
        }
        channels.append(channel);
    }
    for (const int channel : std::as_const(channels)) {
        const Fact *min = _parameter(QStringLiteral("RC%1_MIN").arg(channel));
        const Fact *max = _parameter(QStringLiteral("RC%1_MAX").arg(channel));
        const Fact *trim = _parameter(QStringLiteral("RC%1_TRIM").arg(channel));
        // A channel lacking one of the three counts neither way.
        if (!min || !max || !trim) {
            continue;
        }
        // One differing value on one channel is enough: 1100/1900/1501 counts as calibrated.
        if (min->rawValue().toInt() != radioUncalibratedMin || max->rawValue().toInt() != radioUncalibratedMax
            || trim->rawValue().toInt() != radioUncalibratedTrim) {
            return true;
        }
    }
    return false;
}
