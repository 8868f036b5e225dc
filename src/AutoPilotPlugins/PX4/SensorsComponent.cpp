/*
 * Judges from parameters alone whether a PX4 vehicle's sensors are calibrated, and lists them for
 * the summary. setupComplete combines the device ids of the gyroscope, accelerometer and first
 * compass with airspeedCalRequired, which in turn relies on airspeedCalSupported. The two trigger
 * lists name the parameters those answers are read from, so a parameter newly read here also
 * belongs in one of them.
 */
#include "SensorsComponent.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

namespace {

constexpr int airspeedCheckDisabled = 162128; ///< the circuit-breaker value that turns the airspeed check off

VehicleSummaryItem sensorItem(const QString &caption, bool ready)
{
    VehicleSummaryItem item;
    item.caption = caption;
    item.value = ready ? SensorsComponent::tr("Ready") : SensorsComponent::tr("Setup required");
    item.state = ready ? VehicleSummaryState::Normal : VehicleSummaryState::Attention;
    return item;
}

} // namespace

SensorsComponent::SensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Sensors, parent)
{
}

QStringList SensorsComponent::searchKeywords() const
{
    return {tr("Compass"),        tr("Magnetometer"), tr("Gyroscope"),   tr("Accelerometer"), tr("Barometer"), tr("Airspeed"),
            tr("Level horizon"), tr("Orientation"),  tr("Calibration"), tr("Priority"),      tr("Board rotation")};
}

bool SensorsComponent::_airspeedVehicle() const
{
    return _vehicle && (_vehicle->fixedWing() || _vehicle->vtol() || _vehicle->airship());
}

// Compares major before minor: 1.14 gives false, 1.15 and 2.0 give true. Without a vehicle both
// numbers are 0, which selects the older parameters.
bool SensorsComponent::_newAirspeedParameters() const
{
    const int major = _vehicle ? _vehicle->firmwareMajorVersion() : 0;
    const int minor = _vehicle ? _vehicle->firmwareMinorVersion() : 0;
    return major > 1 || (major == 1 && minor > 14);
}

double SensorsComponent::_requiredValue(const QString &name) const
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    const Fact *fact = manager ? manager->getParameter(ParameterManager::defaultComponentId, name) : nullptr;
    return fact ? fact->rawValue().toDouble() : 0.0;
}

// Newer firmware answers through the sensor count alone. Older firmware needs both parameters
// present, FW_ARSP_MODE equal to 0 and the circuit breaker at anything but 162128; if either is
// missing, the calibration counts as unsupported.
bool SensorsComponent::airspeedCalSupported() const
{
    if (!_airspeedVehicle()) {
        return false;
    }
    if (_newAirspeedParameters()) {
        const Fact *count = _parameter(QStringLiteral("SYS_HAS_NUM_ASPD"));
        return count && count->rawValue().toBool();
    }
    const Fact *mode = _parameter(QStringLiteral("FW_ARSP_MODE"));
    const Fact *breaker = _parameter(QStringLiteral("CBRK_AIRSPD_CHK"));
    return mode && breaker && !mode->rawValue().toBool() && breaker->rawValue().toInt() != airspeedCheckDisabled;
}

bool SensorsComponent::airspeedCalRequired() const
{
    if (!airspeedCalSupported()) {
        return false;
    }
    // Only an offset of exactly 0 means "not calibrated yet"; a vehicle without the parameter is
    // not asked to calibrate.
    const Fact *offset = _parameter(QStringLiteral("SENS_DPRES_OFF"));
    return offset && offset->rawValue().toDouble() == 0.0;
}

bool SensorsComponent::setupComplete() const
{
    for (const char *name : _deviceIdParameters) {
        if (_requiredValue(QString::fromLatin1(name)) == 0.0) {
            return false;
        }
    }
    // A vehicle without SYS_HAS_MAG is taken to have a compass, so only an explicit 0 lifts the
    // demand for CAL_MAG0_ID.
    const Fact *hasMag = _parameter(QStringLiteral("SYS_HAS_MAG"));
    const bool compassRequired = !hasMag || hasMag->rawValue().toBool();
    if (compassRequired && _requiredValue(QStringLiteral("CAL_MAG0_ID")) == 0.0) {
        return false;
    }
    return !airspeedCalRequired();
}

QList<VehicleSummaryItem> SensorsComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    // Dereferences without a test, so each use below first makes sure that the fact exists.
    const auto idSet = [](const Fact *fact) { return fact->rawValue().toDouble() != 0.0; };
    if (const Fact *compass = _parameter(QStringLiteral("CAL_MAG0_ID"))) {
        items.append(sensorItem(tr("Compass 0"), idSet(compass)));
    }
    // Compass 0 is listed even with id 0, as "Setup required"; compasses 1 and 2 appear only once
    // they have an id, and so are only ever shown as ready.
    for (int instance = 1; instance <= 2; ++instance) {
        const Fact *compass = _parameter(QStringLiteral("CAL_MAG%1_ID").arg(instance));
        if (compass && idSet(compass)) {
            items.append(sensorItem(tr("Compass %1").arg(instance), true));
        }
    }
    if (const Fact *gyro = _parameter(QStringLiteral("CAL_GYRO0_ID"))) {
        items.append(sensorItem(tr("Gyro"), idSet(gyro)));
    }
    if (const Fact *accel = _parameter(QStringLiteral("CAL_ACC0_ID"))) {
        items.append(sensorItem(tr("Accelerometer"), idSet(accel)));
    }
    if (airspeedCalSupported()) {
        items.append(sensorItem(tr("Airspeed"), !airspeedCalRequired()));
    }
    return items;
}

// These two ids change only the summary; setupComplete never reads them, so they stay out of the
// other list.
QStringList SensorsComponent::summaryTriggerParameters() const
{
    return {QStringLiteral("CAL_MAG1_ID"), QStringLiteral("CAL_MAG2_ID")};
}

QStringList SensorsComponent::setupCompleteTriggerParameters() const
{
    QStringList names;
    for (const char *name : _deviceIdParameters) {
        names << QString::fromLatin1(name);
    }
    names << QStringLiteral("CAL_MAG0_ID") << QStringLiteral("SYS_HAS_MAG");
    // Follows the same vehicle and firmware tests as airspeedCalSupported. Keep the two in step,
    // or a change of a parameter that decides the result would go unlisted.
    if (_airspeedVehicle()) {
        names << QStringLiteral("SENS_DPRES_OFF");
        if (_newAirspeedParameters()) {
            names << QStringLiteral("SYS_HAS_NUM_ASPD");
        } else {
            names << QStringLiteral("FW_ARSP_MODE") << QStringLiteral("CBRK_AIRSPD_CHK");
        }
    }
    return names;
}
