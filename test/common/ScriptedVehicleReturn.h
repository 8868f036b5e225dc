#pragma once

// The return home of the scripted vehicle outside a mission, as its autopilot flies it once put in
// its return mode (a mode change, SET_MODE or MAV_CMD_NAV_RETURN_TO_LAUNCH). A multirotor:
//  - ArduCopter RTL: climbs straight up to RTL_ALT (15 m by default) unless already higher, flies
//    home at RTL_SPEED (0: WPNAV_SPEED), holds over home for RTL_LOIT_TIME (5 s), then comes down
//    at WPNAV_SPEED_DN and the last LAND_ALT_LOW at LAND_SPEED; with RTL_ALT_FINAL above 0 it stops
//    there instead of landing. SMART_RTL goes home at its altitude and lands, with no climb or hold
//    (the way back it retraces is taken as a straight line);
//  - PX4 AUTO.RTL: climbs to RTL_RETURN_ALT (60 m) unless already higher, flies home at
//    MPC_XY_CRUISE, comes down at MPC_Z_V_AUTO_DN to RTL_DESCEND_ALT (30 m), waits there
//    RTL_LAND_DELAY (0 s; less than 0: for good), then lands, the last ten metres at MPC_LAND_SPEED.
// A plane flies home at its cruise airspeed, climbing or sinking to its return altitude on the way,
// and circles home there for good, armed (it lands only when told to):
//  - ArduPlane RTL: RTL_ALTITUDE (m; older firmware ALT_HOLD_RTL in cm, 100 m by default, less than
//    0: the altitude it has), circling at RTL_RADIUS (0: WP_LOITER_RAD, 60 m);
//  - PX4 AUTO.RTL: RTL_RETURN_ALT (60 m), circling at NAV_LOITER_RAD (80 m).
// A rover or boat drives home (ArduRover RTL and SMART_RTL at RTL_SPEED, 0: WP_SPEED; PX4 AUTO.RTL
// at its cruise speed) and stops there, still in the return mode and armed.
// Parameters are read from the vehicle's ScriptedVehicleParameters where it has them. A vehicle
// in its return mode on the ground stays there. Once down, the landing detector
// (ScriptedVehicleLanding) disarms it after the firmware's delay.

#include "ScriptedVehicle.h"

#include <QtCore/QObject>

class ScriptedVehicleReturn : public QObject
{
    Q_OBJECT

public:
    /// Installs the return on the vehicle (the command protocol installs it); owned by the vehicle.
    static ScriptedVehicleReturn *install(ScriptedVehicle &vehicle);

    /// The firmware's return modes of a vehicle that goes home by itself (ArduCopter RTL and
    /// SMART_RTL, ArduPlane RTL, ArduRover RTL and SMART_RTL, PX4 AUTO.RTL of a multirotor, a plane
    /// or a rover).
    static bool isReturnMode(const ScriptedVehicle &vehicle, uint32_t customMode);

    enum class Phase {
        None,     ///< not returning
        Climb,    ///< straight up to the return altitude
        Travel,   ///< home at the return altitude
        Hold,     ///< over home before the descent (a plane: circling it for good)
        Descend,  ///< down to the ground (or the final altitude)
        Done,     ///< on the ground (a rover: stopped at home), or holding at the final altitude
    };
    Phase phase() const { return _phase; }

private:
    explicit ScriptedVehicleReturn(ScriptedVehicle &vehicle);

    struct Profile {
        double returnAltitude = 15.0;  ///< m above home
        double speed = 10.0;           ///< m/s horizontally
        double climb = 2.5;            ///< m/s
        double sink = 1.5;             ///< m/s
        double landSpeed = 0.5;        ///< m/s, the last landAltitude metres
        double landAltitude = 10.0;    ///< m
        double holdSeconds = 5.0;      ///< over home (PX4: at holdAltitude); < 0: for good
        double holdAltitude = -1.0;    ///< m where the hold is flown; < 0: the return altitude
        double finalAltitude = 0.0;    ///< m; 0: lands
        double loiterRadius = 60.0;    ///< m, a plane's circle round home
        bool climbs = true;
    };
    Profile _profile() const;
    double _parameter(const char *name, double fallback) const;
    bool _fly(double dt);
    bool _flyPlane(double dt, const Profile &p);
    bool _drive(double dt, const Profile &p);
    void _begin(const Profile &p);

    ScriptedVehicle &_vehicle;
    Phase _phase = Phase::None;
    double _cruiseAltitude = 0.0;
    double _holdLeft = 0.0;
};
