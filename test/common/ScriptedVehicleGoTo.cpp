/*
 * Flies the vehicle to a point one time step at a time. goTo() stores the target and sets _active;
 * _fly(), registered as guidance in the constructor, then moves the shared flight state towards it
 * with the steering functions. The mode at the time of goTo() is remembered, so a later mode
 * change or a disarm makes the next _fly() give up.
 */
#include "ScriptedVehicleGoTo.h"

#include "ScriptedVehicleSteering.h"

#include <cmath>

ScriptedVehicleGoTo *ScriptedVehicleGoTo::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleGoTo *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleGoTo(vehicle);
}

ScriptedVehicleGoTo::ScriptedVehicleGoTo(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    vehicle.addGuidance([this](double dt) { return _fly(dt); });
}

void ScriptedVehicleGoTo::goTo(const QGeoCoordinate &point, double relativeAltitude, double speed, double radius)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    _point = QGeoCoordinate(point.latitude(), point.longitude());
    _altitude = std::isfinite(relativeAltitude) ? relativeAltitude : f.relativeAltitude;
    _speed = speed;
    _radius = radius;
    _mode = f.customMode;
    _active = true;
    // A newer go-to must approach its own point first, even if the plane was circling the last
    // one.
    _circling = false;
    f.orbitRadius = 0.0;
    f.targetRelativeAltitude = _altitude;
}

bool ScriptedVehicleGoTo::_fly(double dt)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    if (_active && (!_vehicle.armed() || (f.customMode != _mode))) {
        _active = false;
    }
    if (!_active) {
        return false;
    }
    // Nothing moves without elapsed time, but the go-to still reports itself as flying.
    if (dt <= 0.0) {
        return true;
    }
    using ScriptedVehicleSteering::Kind;
    const Kind kind = ScriptedVehicleSteering::kindOf(_vehicle);
    ScriptedVehicleSteering::Rates rates = ScriptedVehicleSteering::cruiseRates(_vehicle);
    if (_speed > 0.0) {
        rates.speed = _speed;
    }
    f.targetRelativeAltitude = _altitude;
    if (kind == Kind::Plane) {
        const double radius = (_radius > 0.0) ? _radius : ScriptedVehicleSteering::loiterRadius(_vehicle);
        // Circling latches: once within the radius, the plane keeps circling even if it drifts
        // outside again.
        if (!_circling && (QGeoCoordinate(f.latitude, f.longitude).distanceTo(_point) <= radius)) {
            _circling = true;
        }
        ScriptedVehicleSteering::planeTowards(f, _point, _altitude, dt, rates, _circling, radius);
        return true;
    }
    if (ScriptedVehicleSteering::straightTowards(f, _point, _altitude, dt, rates, kind == Kind::Ground)) {
        _active = false;  // there: it hovers (a rover stops) as the core flies it
    }
    return true;
}
