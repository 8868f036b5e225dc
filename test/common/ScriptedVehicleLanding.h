#pragma once

// The landing detector of the scripted vehicle: an armed multirotor that comes down to the ground
// in its firmware's landing or return mode stops its motors by itself, as the autopilots do after
// an automatic landing. ArduCopter disarms as soon as its land detector has seen it landed (one
// second on the ground); PX4 after COM_DISARM_LAND (2 s by default, read from the vehicle's
// parameters where it has them; 0 or less: no automatic disarm). The disarm is told at once by a
// STATUSTEXT and a heartbeat; the system status goes back to standby and the landed state to on the ground with
// the next telemetry round. A landing in the mission mode is the mission flight's
// (ScriptedVehicleMissionFlight), which takes the same delay.
//
// Armed and left on the ground without taking off, the vehicle disarms by itself too, with a
// STATUSTEXT saying so: an ArduCopter after DISARM_DELAY (10 s; 0: never), PX4 (any type but a
// rover or boat) after COM_DISARM_PRFLT (10 s; 0 or less: never).

#include "ScriptedVehicle.h"

#include <QtCore/QObject>

class ScriptedVehicleLanding : public QObject
{
    Q_OBJECT

public:
    /// Installs the detector on the vehicle (the command protocol installs it); owned by the vehicle.
    static ScriptedVehicleLanding *install(ScriptedVehicle &vehicle);

    /// Seconds on the ground after an automatic landing before the vehicle disarms; < 0: never.
    static double disarmDelay(const ScriptedVehicle &vehicle);
    /// The firmware's landing mode (ArduCopter LAND, PX4 AUTO.LAND) or its return mode (ArduCopter
    /// RTL or SMART_RTL, PX4 AUTO.RTL), for a vehicle that lands by itself in it.
    static bool isLandingMode(const ScriptedVehicle &vehicle, uint32_t customMode);
    /// Whether the vehicle's type comes down to land in those modes (a multirotor).
    static bool landsByItself(const ScriptedVehicle &vehicle);
    /// Seconds armed on the ground without a take-off before the vehicle disarms; < 0: never.
    static double idleDisarmDelay(const ScriptedVehicle &vehicle);
    /// The STATUSTEXT the firmware sends when it stops the motors by itself after a landing
    /// (ArduCopter's motors disarm, ArduPlane's throttle disarm, PX4's disarm by landing).
    static void tellLandingDisarm(ScriptedVehicle &vehicle);

    /// Off: the vehicle stays armed on the ground after a landing (a test's own disarm).
    bool disarmsAfterLanding = true;
    /// Off: the vehicle stays armed on the ground however long it waits for a take-off.
    bool disarmsWhenIdle = true;

private:
    explicit ScriptedVehicleLanding(ScriptedVehicle &vehicle);
    void _round(double dtSeconds);
    void _idleRound(double dtSeconds);
    void _disarm();

    ScriptedVehicle &_vehicle;
    bool _airborne = false;      ///< off the ground since it was armed
    double _onGroundFor = -1.0;  ///< s on the ground after coming down; < 0: not landed
    double _idleFor = 0.0;       ///< s armed on the ground with no take-off asked
};
