#include "ScriptedVehicleRoute.h"

#include "ScriptedVehicle.h"

#include <QtCore/QtMath>

#include <cmath>

ScriptedVehicleRoute::ScriptedVehicleRoute(ScriptedVehicle &vehicle, const QList<QGeoCoordinate> &corners, double stepMetres, int rateHz,
                                           int turnSteps, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _corners(corners)
    , _step(stepMetres)
    , _turnSteps(qMax(0, turnSteps))
{
    _timer.setInterval(qMax(1, 1000 / qMax(1, rateHz)));
    (void) connect(&_timer, &QTimer::timeout, this, &ScriptedVehicleRoute::_tick);
}

int ScriptedVehicleRoute::stepsOfLeg(int leg) const
{
    if ((leg < 0) || (leg + 1 >= _corners.size())) {
        return 0;
    }
    const double length = _corners.at(leg).distanceTo(_corners.at(leg + 1));
    return 2 * qMax(1, qRound(length / (2.0 * _step)));
}

void ScriptedVehicleRoute::flyTo(int corner)
{
    _target = qBound(0, corner, int(_corners.size()) - 1);
    if (!_timer.isActive() && !_corners.isEmpty()) {
        _timer.start();
    }
}

void ScriptedVehicleRoute::_send(const QGeoCoordinate &position, double headingDeg)
{
    ScriptedVehicle::FlightState &state = _vehicle.flightState();
    state.latitude = position.latitude();
    state.longitude = position.longitude();
    state.headingDeg = headingDeg;
    _lastSent = position;
    _vehicle.sendTelemetry(0.0);
}

void ScriptedVehicleRoute::_tick()
{
    if (_positionTaken && _lastSent.isValid() && !_positionTaken(_lastSent)) {
        // The same round again, so the stream stays steady while the station catches up.
        _vehicle.sendTelemetry(0.0);
        return;
    }
    if (_reached < 0) {
        _heading = (_corners.size() > 1) ? _corners.at(0).azimuthTo(_corners.at(1)) : _vehicle.flightState().headingDeg;
        _reached = 0;
        _send(_corners.at(0), _heading);
        emit cornerReached(0);
        return;
    }
    const QGeoCoordinate &from = _corners.at(_reached);
    if (_reached >= _target) {
        _send(from, _heading);
        return;
    }

    // On the spot to the next leg's heading, the short way round.
    const double legHeading = from.azimuthTo(_corners.at(_reached + 1));
    if (_turnStep < _turnSteps) {
        ++_turnStep;
        const double turn = std::fmod(legHeading - _heading + 540.0, 360.0) - 180.0;
        const double heading = _heading + turn * _turnStep / _turnSteps;
        _send(from, std::fmod(heading + 360.0, 360.0));
        if (_turnStep == _turnSteps) {
            _heading = legHeading;
        }
        return;
    }
    _heading = legHeading;

    const int steps = stepsOfLeg(_reached);
    ++_stepInLeg;
    if (_stepInLeg < steps) {
        _send(from.atDistanceAndAzimuth(from.distanceTo(_corners.at(_reached + 1)) * _stepInLeg / steps, legHeading), _heading);
        return;
    }
    ++_reached;
    _stepInLeg = 0;
    _turnStep = 0;
    _send(_corners.at(_reached), _heading);
    emit cornerReached(_reached);
}
