/*
 * Brings an armed vehicle home while it is in a return mode. The constructor hooks _fly into the
 * vehicle's guidance; each step reads the speeds and altitudes from the vehicle's parameters and
 * moves the shared flight state by dt seconds. _begin runs once per return and fixes the cruise
 * altitude and the first phase, which later steps carry on from. Multirotors climb, travel, hold
 * and descend in _fly itself, while planes and ground vehicles go to _flyPlane and _drive, which
 * use the shared steering functions. Leaving the mode or disarming resets the phase, so the next
 * return starts afresh.
 */
#include "ScriptedVehicleReturn.h"

#include "ScriptedVehicleLanding.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleSteering.h"

#include <QtCore/QtMath>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace {
constexpr uint32_t kArduCopterRtl = 6;
constexpr uint32_t kArduCopterSmartRtl = 21;
constexpr uint32_t kArduPlaneRtl = 11;  ///< ArduRover's too
constexpr uint32_t kArduRoverSmartRtl = 12;
// PX4 puts the main mode in bits 16 to 23 and the sub mode in bits 24 to 31 of the custom mode:
// main 4 and sub 5 give 0x05040000.
constexpr uint32_t kPx4Rtl = (4u << 16) | (5u << 24);
// Below this height a multirotor or plane that starts a return counts as standing on the ground
// and stays there.
constexpr double kAirborneMetres = 0.5;
constexpr double kOnGroundMetres = 0.01;
constexpr double kHomeReachedMetres = 0.05;
} // namespace

// Returning the existing object matters because each new one adds its own guidance, and two of
// them would both move the vehicle in the same step.
ScriptedVehicleReturn *ScriptedVehicleReturn::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleReturn *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleReturn(vehicle);
}

ScriptedVehicleReturn::ScriptedVehicleReturn(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    vehicle.addGuidance([this](double dt) { return _fly(dt); });
}

// The same number means different modes on different ArduPilot vehicles, so the kind is settled
// first: 11 is a return for a plane or a rover but not for a multirotor. PX4 uses one number for
// all kinds.
bool ScriptedVehicleReturn::isReturnMode(const ScriptedVehicle &vehicle, uint32_t customMode)
{
    using ScriptedVehicleSteering::Kind;
    const Kind kind = ScriptedVehicleSteering::kindOf(vehicle);
    if (vehicle.isPX4()) {
        return (customMode == kPx4Rtl) && (kind != Kind::Other);
    }
    switch (kind) {
    case Kind::Multirotor:
        return (customMode == kArduCopterRtl) || (customMode == kArduCopterSmartRtl);
    case Kind::Plane:
        return customMode == kArduPlaneRtl;
    case Kind::Ground:
        return (customMode == kArduPlaneRtl) || (customMode == kArduRoverSmartRtl);
    case Kind::Other:
        break;
    }
    return false;
}

// The fallback covers both a vehicle without the parameter component and a name it does not have.
// A parameter stored as 0 is a valid value and is returned as 0.
double ScriptedVehicleReturn::_parameter(const char *name, double fallback) const
{
    const auto *parameters = _vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly);
    if (!parameters) {
        return fallback;
    }
    bool ok = false;
    const double value = parameters->value(QString::fromLatin1(name)).toDouble(&ok);
    return ok ? value : fallback;
}

// Built anew for every step, so a parameter written during the return changes the speeds at once.
// Results are in metres, metres per second and seconds, whatever unit the parameter has.
ScriptedVehicleReturn::Profile ScriptedVehicleReturn::_profile() const
{
    Profile p;
    const ScriptedVehicleSteering::Kind kind = ScriptedVehicleSteering::kindOf(_vehicle);
    if (kind == ScriptedVehicleSteering::Kind::Plane) {
        const ScriptedVehicleSteering::Rates cruise = ScriptedVehicleSteering::cruiseRates(_vehicle);
        p.speed = cruise.speed;
        p.climb = cruise.climb;
        p.sink = cruise.sink;
        p.loiterRadius = ScriptedVehicleSteering::loiterRadius(_vehicle);
        // A negative time means circling without end.
        p.holdSeconds = -1.0;
        if (_vehicle.isPX4()) {
            p.returnAltitude = _parameter("RTL_RETURN_ALT", 60.0);
        } else {
            // RTL_ALTITUDE is in metres; when it is missing, ALT_HOLD_RTL in centimetres is used,
            // and its fallback of 10000 gives 100 m.
            p.returnAltitude = _parameter("RTL_ALTITUDE", _parameter("ALT_HOLD_RTL", 10000.0) / 100.0);
            // Only the size of the radius counts here, so -80 circles at 80 m; 0 keeps the radius
            // from the steering.
            const double radius = std::fabs(_parameter("RTL_RADIUS", 0.0));
            if (radius > 0.0) {
                p.loiterRadius = radius;
            }
        }
        return p;
    }
    if (kind == ScriptedVehicleSteering::Kind::Ground) {
        p.speed = ScriptedVehicleSteering::cruiseRates(_vehicle).speed;
        if (!_vehicle.isPX4() && (_parameter("RTL_SPEED", 0.0) > 0.0)) {
            p.speed = _parameter("RTL_SPEED", 0.0);  // m/s on a rover
        }
        p.climbs = false;
        p.holdSeconds = 0.0;
        return p;
    }
    if (_vehicle.isPX4()) {
        p.returnAltitude = _parameter("RTL_RETURN_ALT", 60.0);
        p.speed = _parameter("MPC_XY_CRUISE", 5.0);
        p.climb = _parameter("MPC_Z_V_AUTO_UP", 3.0);
        p.sink = _parameter("MPC_Z_V_AUTO_DN", 1.5);
        p.landSpeed = _parameter("MPC_LAND_SPEED", 0.7);
        // Never above the return altitude: with the fallbacks it holds at 30 m, and with a return
        // altitude of 20 m it holds at 20 m.
        p.holdAltitude = qMin(p.returnAltitude, _parameter("RTL_DESCEND_ALT", 30.0));
        // A negative delay is kept as it is and makes the hold endless.
        p.holdSeconds = _parameter("RTL_LAND_DELAY", 0.0);
        return p;
    }
    // ArduCopter: centimetres and milliseconds.
    const double waypointSpeed = _parameter("WPNAV_SPEED", 1000.0) / 100.0;
    const double returnSpeed = _parameter("RTL_SPEED", 0.0) / 100.0;
    p.returnAltitude = _parameter("RTL_ALT", 1500.0) / 100.0;
    // An RTL_SPEED of 0 stands for the waypoint speed, 10 m/s with the fallback.
    p.speed = (returnSpeed > 0.0) ? returnSpeed : waypointSpeed;
    p.climb = _parameter("WPNAV_SPEED_UP", 250.0) / 100.0;
    p.sink = _parameter("WPNAV_SPEED_DN", 150.0) / 100.0;
    p.landSpeed = _parameter("LAND_SPEED", 50.0) / 100.0;
    p.landAltitude = _parameter("LAND_ALT_LOW", 1000.0) / 100.0;
    // Cut off at 0 because a negative time would mean an endless hold.
    p.holdSeconds = qMax(0.0, _parameter("RTL_LOIT_TIME", 5000.0) / 1000.0);
    p.finalAltitude = qMax(0.0, _parameter("RTL_ALT_FINAL", 0.0) / 100.0);
    // Has to come last, as it overrides values set above: the smart return keeps its present
    // altitude, does not wait at home and goes down to the ground.
    if (_vehicle.flightState().customMode == kArduCopterSmartRtl) {
        p.climbs = false;
        p.holdSeconds = 0.0;
        p.finalAltitude = 0.0;
    }
    return p;
}

void ScriptedVehicleReturn::_begin(const Profile &p)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    f.orbitRadius = 0.0;
    const ScriptedVehicleSteering::Kind kind = ScriptedVehicleSteering::kindOf(_vehicle);
    // Comes before the height test, which would otherwise end a ground vehicle's return at once.
    if (kind == ScriptedVehicleSteering::Kind::Ground) {
        _cruiseAltitude = f.relativeAltitude;
        _phase = Phase::Travel;
        return;
    }
    if (f.relativeAltitude < kAirborneMetres) {
        _phase = Phase::Done;  // on the ground it stays there
        return;
    }
    if (kind == ScriptedVehicleSteering::Kind::Plane) {
        // Home at the return altitude, reached on the way (less than 0: the altitude it has).
        _cruiseAltitude = (p.returnAltitude < 0.0) ? f.relativeAltitude : p.returnAltitude;
        _phase = Phase::Travel;
        return;
    }
    // A return never starts with a descent. With a return altitude of 15 m, a vehicle at 5 m
    // climbs to 15 m, and one at 20 m travels at 20 m.
    _cruiseAltitude = p.climbs ? qMax(f.relativeAltitude, p.returnAltitude) : f.relativeAltitude;
    _holdLeft = p.holdSeconds;
    _phase = (f.relativeAltitude < _cruiseAltitude) ? Phase::Climb : Phase::Travel;
}

bool ScriptedVehicleReturn::_fly(double dt)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    // Resetting the phase here makes _begin run again when the mode is next entered, with the
    // altitude the vehicle has then.
    if (!_vehicle.armed() || !isReturnMode(_vehicle, f.customMode)) {
        _phase = Phase::None;
        return false;
    }
    const Profile p = _profile();
    if (_phase == Phase::None) {
        _begin(p);
    }
    // Steps without time only report whether the return is still going on; the code below divides
    // by dt.
    if (dt <= 0.0) {
        return _phase != Phase::Done;
    }
    switch (ScriptedVehicleSteering::kindOf(_vehicle)) {
    case ScriptedVehicleSteering::Kind::Plane:
        return _flyPlane(dt, p);
    case ScriptedVehicleSteering::Kind::Ground:
        return _drive(dt, p);
    default:
        break;
    }
    const QGeoCoordinate here(f.latitude, f.longitude);
    const QGeoCoordinate home(f.homeLatitude, f.homeLongitude);
    f.groundSpeed = 0.0;
    f.climbRate = 0.0;
    // Moves by at most rate * dt and stops exactly at the altitude. From 14.95 m towards 15 m at
    // 2.5 m/s with dt 0.1, the limit is 0.25 m, so the step is 0.05 m and the result is true.
    const auto verticalTo = [&](double altitude, double rate) {
        const double step = qBound(-rate * dt, altitude - f.relativeAltitude, rate * dt);
        f.relativeAltitude += step;
        f.climbRate = step / dt;
        return std::fabs(altitude - f.relativeAltitude) < 1e-6;
    };
    switch (_phase) {
    case Phase::None:
    case Phase::Done:
        return false;
    case Phase::Climb:
        f.targetRelativeAltitude = _cruiseAltitude;
        if (verticalTo(_cruiseAltitude, p.climb)) {
            _phase = Phase::Travel;
        }
        return true;
    case Phase::Travel: {
        f.targetRelativeAltitude = _cruiseAltitude;
        const double distance = here.distanceTo(home);
        if (distance > kHomeReachedMetres) {
            // The last step is cut to the remaining distance and lands on home itself. The change
            // of phase follows in the next step, when the distance is about 0; the heading is left
            // alone there, as no direction to home exists any more.
            const double step = qMin(distance, p.speed * dt);
            f.headingDeg = std::fmod(here.azimuthTo(home) + 360.0, 360.0);
            const QGeoCoordinate next = (step >= distance) ? home : here.atDistanceAndAzimuth(step, f.headingDeg);
            f.latitude = next.latitude();
            f.longitude = next.longitude();
            f.groundSpeed = step / dt;
        } else {
            f.latitude = home.latitude();
            f.longitude = home.longitude();
            // Compared with != and not >, so that a negative time also leads to the hold.
            _phase = (p.holdSeconds != 0.0) ? Phase::Hold : Phase::Descend;
        }
        return true;
    }
    case Phase::Hold: {
        // A negative holdAltitude means holding at the cruise altitude.
        const double holdAt = (p.holdAltitude >= 0.0) ? qMin(p.holdAltitude, _cruiseAltitude) : _cruiseAltitude;
        f.targetRelativeAltitude = holdAt;
        if (!verticalTo(holdAt, p.sink)) {
            return true;  // down to where it holds first
        }
        // Time runs only once the holding altitude is reached. A negative _holdLeft skips the
        // countdown, and the vehicle stays until the mode changes.
        if (_holdLeft >= 0.0) {
            _holdLeft = qMax(0.0, _holdLeft - dt);
            if (_holdLeft <= 0.0) {
                _phase = Phase::Descend;
            }
        }
        return true;
    }
    // Two speeds: with the ArduCopter fallbacks it sinks from 15 m to 10 m at 1.5 m/s and from
    // there to the ground at 0.5 m/s. The margin of 1e-6 keeps a rounding error at exactly 10 m
    // from choosing the fast rate again. A finalAltitude above 0 ends the return in the air.
    case Phase::Descend: {
        f.targetRelativeAltitude = p.finalAltitude;
        const double rate = (f.relativeAltitude > p.landAltitude + 1e-6) ? qMax(p.sink, p.landSpeed) : p.landSpeed;
        // The fast descent ends at landAltitude, from where the landing speed takes over.
        const double floor = (f.relativeAltitude > p.landAltitude + 1e-6) ? qMax(p.finalAltitude, p.landAltitude) : p.finalAltitude;
        (void) verticalTo(floor, rate);
        if (f.relativeAltitude <= p.finalAltitude + kOnGroundMetres) {
            f.relativeAltitude = p.finalAltitude;
            _phase = Phase::Done;
        }
        return true;
    }
    }
    return false;
}

bool ScriptedVehicleReturn::_flyPlane(double dt, const Profile &p)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    if (_phase == Phase::Done) {
        return false;
    }
    const QGeoCoordinate home(f.homeLatitude, f.homeLongitude);
    f.targetRelativeAltitude = _cruiseAltitude;
    // Towards home until over the circle it flies there, then round it.
    if ((_phase != Phase::Hold) && (QGeoCoordinate(f.latitude, f.longitude).distanceTo(home) <= p.loiterRadius)) {
        _phase = Phase::Hold;
    }
    ScriptedVehicleSteering::planeTowards(f, home, _cruiseAltitude, dt, {p.speed, p.climb, p.sink}, _phase == Phase::Hold, p.loiterRadius);
    return true;
}

bool ScriptedVehicleReturn::_drive(double dt, const Profile &p)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    if (_phase == Phase::Done) {
        f.groundSpeed = 0.0;
        return false;
    }
    const QGeoCoordinate home(f.homeLatitude, f.homeLongitude);
    // The target altitude is the vehicle's own and the vertical rates are 0, so the height stays
    // as it is.
    if (ScriptedVehicleSteering::straightTowards(f, home, f.relativeAltitude, dt, {p.speed, 0.0, 0.0}, true)) {
        _phase = Phase::Done;  // stopped at home
    }
    return true;
}
