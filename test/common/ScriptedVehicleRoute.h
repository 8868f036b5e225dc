#pragma once

// The scripted vehicle flying a route of straight legs at a steady telemetry rate, as a copter
// does on a mission: along each leg in equal steps, one telemetry round (ATTITUDE,
// GLOBAL_POSITION_INT, HOME_POSITION, ...) per step, stopping on every corner exactly and turning
// there on the spot to the next leg's heading. Between the legs a test asks for, it hovers at the
// corner reached, still streaming, so that it can look at the station while nothing moves.
//
// The steps of a leg are all alike, as long as the leg allows: the leg is cut into an even number
// of steps close to the step asked for. With a step between 1 m and 2 m every second step lies
// more than 2 m from the last but one, and every corner is such a step.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>

#include <functional>

class ScriptedVehicle;

class ScriptedVehicleRoute : public QObject
{
    Q_OBJECT

public:
    /// The route from corners[0] through each further corner, at the vehicle's present altitude.
    ScriptedVehicleRoute(ScriptedVehicle &vehicle, const QList<QGeoCoordinate> &corners, double stepMetres = 1.5, int rateHz = 10,
                         int turnSteps = 3, QObject *parent = nullptr);

    /// Flies on (or starts at corner 0) up to the given corner and hovers there.
    void flyTo(int corner);
    /// The corner last stood on; -1 before the first round.
    int reachedCorner() const { return _reached; }
    /// Steps a leg is cut into.
    int stepsOfLeg(int leg) const;
    /// Stops streaming.
    void stop() { _timer.stop(); }
    /// Holds each step back until the given check says the station has taken the position sent
    /// before. A station that is starved of time may read two rounds in one go and keep only the
    /// later position; a test that counts the positions it saw waits for each one instead.
    void setPacedBy(std::function<bool(const QGeoCoordinate &)> positionTaken) { _positionTaken = std::move(positionTaken); }

signals:
    void cornerReached(int corner);

private:
    void _tick();
    void _send(const QGeoCoordinate &position, double headingDeg);

    ScriptedVehicle &_vehicle;
    QList<QGeoCoordinate> _corners;
    double _step = 1.5;
    int _turnSteps = 3;
    QTimer _timer;
    int _target = -1;
    int _reached = -1;
    int _stepInLeg = 0;  ///< steps taken on the leg after _reached
    int _turnStep = 0;   ///< turn rounds done on the corner _reached
    double _heading = 0.0;
    QGeoCoordinate _lastSent;
    std::function<bool(const QGeoCoordinate &)> _positionTaken;
};
