/*
 * Disarms the vehicle by itself after an automatic landing, or when it stands armed without taking
 * off. Each roundFlown signal runs _round(), which splits on _airborne: before the first climb it
 * counts idle time in _idleRound(), afterwards it counts time on the ground. Both counts end in
 * _disarm(), which resets the state for the next arming. The static functions decide by firmware
 * and vehicle type which delays, modes and messages apply.
 */
#include "ScriptedVehicleLanding.h"

#include "ScriptedVehicleParameters.h"

namespace {
constexpr uint32_t kArduCopterRtl = 6;
constexpr uint32_t kArduCopterLand = 9;
constexpr uint32_t kArduCopterSmartRtl = 21;
constexpr uint32_t kPx4MainAuto = 4;
constexpr uint32_t kPx4SubRtl = 5;
constexpr uint32_t kPx4SubLand = 6;
/// ArduCopter's land detector: landed once it has held still on the ground this long.
constexpr double kArduCopterLandDetectSeconds = 1.0;
// Between 0.01 m and 0.5 m the vehicle counts neither as on the ground nor as newly airborne, so a
// small hop does not start the landing check.
constexpr double kOnGroundMetres = 0.01;
constexpr double kAirborneMetres = 0.5;
} // namespace

ScriptedVehicleLanding *ScriptedVehicleLanding::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleLanding *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleLanding(vehicle);
}

ScriptedVehicleLanding::ScriptedVehicleLanding(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    (void) connect(&vehicle, &ScriptedVehicle::roundFlown, this, &ScriptedVehicleLanding::_round);
}

namespace {
// Falls back when the vehicle has no parameter component or the value does not convert to a
// number.
double parameterOf(const ScriptedVehicle &vehicle, const QString &name, double fallback)
{
    if (const auto *parameters = vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly)) {
        bool ok = false;
        const double value = parameters->value(name).toDouble(&ok);
        if (ok) {
            return value;
        }
    }
    return fallback;
}
} // namespace

double ScriptedVehicleLanding::idleDisarmDelay(const ScriptedVehicle &vehicle)
{
    double delay = -1.0;
    if (vehicle.isPX4()) {
        const uint8_t type = vehicle.options().mavType;
        if ((type != MAV_TYPE_GROUND_ROVER) && (type != MAV_TYPE_SURFACE_BOAT)) {
            delay = parameterOf(vehicle, QStringLiteral("COM_DISARM_PRFLT"), 10.0);
        }
    } else if (vehicle.isArduPilot() && landsByItself(vehicle)) {
        delay = parameterOf(vehicle, QStringLiteral("DISARM_DELAY"), 10.0);
    }
    // Zero and negative delays both mean never, which callers test as < 0.
    return (delay > 0.0) ? delay : -1.0;
}

double ScriptedVehicleLanding::disarmDelay(const ScriptedVehicle &vehicle)
{
    if (!vehicle.isPX4()) {
        return kArduCopterLandDetectSeconds;
    }
    double delay = 2.0;
    if (const auto *parameters = vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly)) {
        bool ok = false;
        const double value = parameters->value(QStringLiteral("COM_DISARM_LAND")).toDouble(&ok);
        if (ok) {
            delay = value;
        }
    }
    return (delay > 0.0) ? delay : -1.0;
}

bool ScriptedVehicleLanding::landsByItself(const ScriptedVehicle &vehicle)
{
    switch (vehicle.options().mavType) {
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_DECAROTOR:
    case MAV_TYPE_DODECAROTOR:
        return true;
    default:
        return false;
    }
}

bool ScriptedVehicleLanding::isLandingMode(const ScriptedVehicle &vehicle, uint32_t customMode)
{
    if (vehicle.isPX4()) {
        // PX4 keeps the main mode in bits 16 to 23 and the sub mode in bits 24 to 31: 0x06040000
        // is main 4, sub 6, which is AUTO.LAND.
        const uint32_t main = (customMode >> 16) & 0xFF;
        const uint32_t sub = (customMode >> 24) & 0xFF;
        return (main == kPx4MainAuto) && ((sub == kPx4SubRtl) || (sub == kPx4SubLand));
    }
    return (customMode == kArduCopterLand) || (customMode == kArduCopterRtl) || (customMode == kArduCopterSmartRtl);
}

void ScriptedVehicleLanding::tellLandingDisarm(ScriptedVehicle &vehicle)
{
    QString text = QStringLiteral("Disarming motors");
    if (vehicle.isPX4()) {
        text = QStringLiteral("Disarmed by landing");
    } else if (!landsByItself(vehicle)) {
        text = QStringLiteral("Throttle disarmed");  // ArduPlane names its motor the throttle
    }
    vehicle.sendStatusText(text, MAV_SEVERITY_INFO);
}

void ScriptedVehicleLanding::_round(double dtSeconds)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    // Resetting while disarmed makes each arming start afresh, also when something else disarmed
    // the vehicle.
    if (!_vehicle.armed()) {
        _airborne = false;
        _onGroundFor = -1.0;
        _idleFor = 0.0;
        return;
    }
    if (f.relativeAltitude > kAirborneMetres) {
        _airborne = true;
    }
    // _airborne stays true until a disarm, so a vehicle that has flown does not go back to the
    // idle count while armed.
    if (!_airborne) {
        _idleRound(dtSeconds);
        return;
    }
    const bool down = _airborne && (f.relativeAltitude <= kOnGroundMetres) && (f.targetRelativeAltitude <= 0.0);
    // Leaving the ground, asking for a climb or switching to another mode discards the time
    // counted so far.
    if (!down || !disarmsAfterLanding || !landsByItself(_vehicle) || !isLandingMode(_vehicle, f.customMode)) {
        _onGroundFor = -1.0;
        return;
    }
    const double delay = disarmDelay(_vehicle);
    if (delay < 0.0) {
        return;
    }
    // The first round on the ground sets 0 and later ones add to it. With 0.1 s rounds and a 1 s
    // delay, the disarm comes on the eleventh; the 1e-6 absorbs rounding, as ten additions of 0.1
    // fall just short of 1.
    _onGroundFor = (_onGroundFor < 0.0) ? 0.0 : _onGroundFor + dtSeconds;
    if (_onGroundFor + 1e-6 < delay) {  // ten rounds of 0.1 s are a second
        return;
    }
    tellLandingDisarm(_vehicle);
    _disarm();
}

void ScriptedVehicleLanding::_idleRound(double dtSeconds)
{
    const ScriptedVehicle::FlightState &f = _vehicle.flightState();
    const double delay = idleDisarmDelay(_vehicle);
    // A take-off asked for (or a climb under way) is not idling.
    if (!disarmsWhenIdle || (delay < 0.0) || (f.relativeAltitude > kOnGroundMetres) || (f.targetRelativeAltitude > 0.0)) {
        _idleFor = 0.0;
        return;
    }
    // Unlike the landing count, this one includes the first round: a 10 s delay at 0.1 s takes 100
    // rounds.
    _idleFor += dtSeconds;
    if (_idleFor + 1e-6 < delay) {
        return;
    }
    // PX4 names the reason of every disarm; ArduCopter tells the motors' disarm.
    _vehicle.sendStatusText(_vehicle.isPX4() ? QStringLiteral("Disarmed by auto preflight disarming") : QStringLiteral("Disarming motors"),
                            MAV_SEVERITY_INFO);
    _disarm();
}

void ScriptedVehicleLanding::_disarm()
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    _vehicle.setArmed(false);
    _airborne = false;
    _onGroundFor = -1.0;
    _idleFor = 0.0;
    f.relativeAltitude = 0.0;
    f.targetRelativeAltitude = 0.0;
    f.climbRate = 0.0;
    f.groundSpeed = 0.0;
    f.systemStatus = MAV_STATE_STANDBY;
    // The heartbeat is sent last, after the armed flag and the system status have changed.
    _vehicle.sendHeartbeat();
}
