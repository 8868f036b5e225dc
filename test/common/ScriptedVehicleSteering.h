#pragma once

// How the scripted vehicle moves towards a point, one telemetry round at a time, shared by the
// flights that steer it (a mission, a return, a go-to):
//  - a multirotor or a rover goes straight onto the point, the horizontal and vertical legs ending
//    together, the slower setting the pace;
//  - a plane keeps flying at its airspeed, turning at its bank limit towards the point, or, when
//    circling, clockwise round it at the given radius; its altitude follows at the climb and sink
//    limits.

#include "ScriptedVehicle.h"

#include <QtPositioning/QGeoCoordinate>

namespace ScriptedVehicleSteering {

/// A plane's roll limit (ArduPlane ROLL_LIMIT_DEG, PX4 FW_R_LIM).
constexpr double kBankLimitDeg = 45.0;

struct Rates {
    double speed = 10.0;  ///< m/s horizontally
    double climb = 2.5;   ///< m/s
    double sink = 1.5;    ///< m/s
};

double wrap360(double degrees);
/// How a vehicle of the type moves: the flights steer each kind in its own way.
enum class Kind {
    Multirotor,  ///< straight onto a point, hovers there
    Plane,       ///< a fixed wing (or a VTOL in forward flight): turns at its bank limit, circles
    Ground,      ///< a rover or boat: on the ground, stops at a point
    Other,       ///< anything else (a submarine, a VTOL hovering): flown as a multirotor
};
Kind kindOf(const ScriptedVehicle &vehicle);

/// A parameter of the vehicle's ScriptedVehicleParameters; the fallback where it has none.
double parameter(const ScriptedVehicle &vehicle, const char *name, double fallback);
/// The firmware's cruise speed and climb and sink rates for the vehicle's kind, from its
/// parameters: ArduCopter WPNAV_SPEED (WP_SPD), WPNAV_SPEED_UP, WPNAV_SPEED_DN; ArduPlane
/// AIRSPEED_CRUISE (TRIM_ARSPD_CM), TECS_CLMB_MAX, TECS_SINK_MAX; ArduRover WP_SPEED; PX4
/// MPC_XY_CRUISE, MPC_Z_V_AUTO_UP, MPC_Z_V_AUTO_DN, FW_AIRSPD_TRIM, FW_T_CLMB_MAX, FW_T_SINK_MAX
/// (a PX4 rover: 2 m/s, as its mission flight drives).
Rates cruiseRates(const ScriptedVehicle &vehicle);
/// The radius a plane circles a point at: ArduPlane WP_LOITER_RAD (60 m), PX4 NAV_LOITER_RAD (80 m).
double loiterRadius(const ScriptedVehicle &vehicle);

/// The signed turn from one heading to another, in (-180, 180].
double turnBetween(double from, double to);
/// The turning circle of a plane at its bank limit.
double turnRadius(double speed);

/// Straight onto the point (a rover: `level`, its altitude untouched); true once there.
bool straightTowards(ScriptedVehicle::FlightState &f, const QGeoCoordinate &goal, double altitude, double dt, const Rates &rates,
                     bool level = false);
/// One round of a plane's flight towards the point, or round it at `radius` when circling.
void planeTowards(ScriptedVehicle::FlightState &f, const QGeoCoordinate &goal, double altitude, double dt, const Rates &rates, bool circle,
                  double radius);

} // namespace ScriptedVehicleSteering
