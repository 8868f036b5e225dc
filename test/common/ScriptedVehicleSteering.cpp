/*
 * Moves a simulated vehicle's flight state towards a point in steps of dt seconds. A caller picks
 * the kind of vehicle, takes the matching speeds from cruiseRates() and passes them to
 * straightTowards() or planeTowards(), which write position, altitude, heading and speeds back
 * into the FlightState. Nothing is kept between calls, so each step starts from what the last one
 * left there.
 */
#include "ScriptedVehicleSteering.h"

#include "ScriptedVehicleLanding.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QtMath>

#include <cmath>

namespace ScriptedVehicleSteering {

namespace {
constexpr double kGravity = 9.80665;
constexpr double kThereMetres = 0.05;
} // namespace

Kind kindOf(const ScriptedVehicle &vehicle)
{
    const uint8_t type = vehicle.options().mavType;
    const bool vtol = (type >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) && (type <= MAV_TYPE_VTOL_RESERVED5);
    // A VTOL counts as a plane only while its state says forward flight, so its kind can change in
    // mid-flight.
    if ((type == MAV_TYPE_FIXED_WING) || (vtol && (vehicle.flightState().vtolState == MAV_VTOL_STATE_FW))) {
        return Kind::Plane;
    }
    if ((type == MAV_TYPE_GROUND_ROVER) || (type == MAV_TYPE_SURFACE_BOAT)) {
        return Kind::Ground;
    }
    return ScriptedVehicleLanding::landsByItself(vehicle) ? Kind::Multirotor : Kind::Other;
}

double parameter(const ScriptedVehicle &vehicle, const char *name, double fallback)
{
    const auto *parameters = vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly);
    if (!parameters) {
        return fallback;
    }
    bool ok = false;
    const double value = parameters->value(QString::fromLatin1(name)).toDouble(&ok);
    // A value that does not convert to a number gives the fallback too, not 0.
    return ok ? value : fallback;
}

Rates cruiseRates(const ScriptedVehicle &vehicle)
{
    const auto p = [&vehicle](const char *name, double fallback) { return parameter(vehicle, name, fallback); };
    const Kind kind = kindOf(vehicle);
    if (vehicle.isPX4()) {
        switch (kind) {
        case Kind::Plane:
            return {p("FW_AIRSPD_TRIM", 15.0), p("FW_T_CLMB_MAX", 5.0), p("FW_T_SINK_MAX", 5.0)};
        case Kind::Ground:
            return {2.0, 0.0, 0.0};
        default:
            return {p("MPC_XY_CRUISE", 5.0), p("MPC_Z_V_AUTO_UP", 3.0), p("MPC_Z_V_AUTO_DN", 1.5)};
        }
    }
    switch (kind) {
    case Kind::Plane:
        // The older name serves as the fallback of the newer one and is in cm/s, so its default is
        // too: 1500 / 100 gives 15 m/s.
        return {p("AIRSPEED_CRUISE", p("TRIM_ARSPD_CM", 1500.0) / 100.0), p("TECS_CLMB_MAX", 5.0), p("TECS_SINK_MAX", 5.0)};
    case Kind::Ground:
        return {p("WP_SPEED", 2.0), 0.0, 0.0};
    default:
        // The waypoint speeds in cm/s before ArduCopter 4.7, in m/s after.
        return {p("WP_SPD", p("WPNAV_SPEED", 1000.0) / 100.0), p("WP_SPD_UP", p("WPNAV_SPEED_UP", 250.0) / 100.0),
                p("WP_SPD_DN", p("WPNAV_SPEED_DN", 150.0) / 100.0)};
    }
}

double loiterRadius(const ScriptedVehicle &vehicle)
{
    // The sign of these parameters gives the circling direction; planeTowards() circles clockwise
    // only, so just the size is used.
    return vehicle.isPX4() ? std::fabs(parameter(vehicle, "NAV_LOITER_RAD", 80.0)) : std::fabs(parameter(vehicle, "WP_LOITER_RAD", 60.0));
}

double wrap360(double degrees)
{
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below.
    const double wrapped = std::fmod(degrees, 360.0);
    return (wrapped < 0.0) ? wrapped + 360.0 : wrapped;
}

double turnBetween(double from, double to)
{
    // Adding 540 keeps the dividend positive for compass headings. From 350 to 10: 200 - 180 = 20,
    // a right turn; from 10 to 350: 880 mod 360 = 160, less 180 = -20.
    return std::fmod(to - from + 540.0, 360.0) - 180.0;
}

double turnRadius(double speed)
{
    // At 45 degrees of bank the tangent is 1, so 15 m/s gives 225 / 9.80665, about 23 m.
    return speed * speed / (kGravity * std::tan(qDegreesToRadians(kBankLimitDeg)));
}

bool straightTowards(ScriptedVehicle::FlightState &f, const QGeoCoordinate &goal, double altitude, double dt, const Rates &rates, bool level)
{
    const QGeoCoordinate here(f.latitude, f.longitude);
    const double distance = here.distanceTo(goal);
    const double rise = level ? 0.0 : altitude - f.relativeAltitude;
    // The slower leg sets the time: 100 m at 5 m/s takes 20 s and a 30 m climb at 3 m/s takes 10
    // s, so a 1 s step covers 1/20 of both, 5 m and 1.5 m. The floor of 0.1 avoids a division by
    // zero for a rover's zero climb and sink rates.
    const double needed = qMax(distance / qMax(0.1, rates.speed), std::fabs(rise) / qMax(0.1, (rise > 0.0) ? rates.climb : rates.sink));
    const double fraction = (needed <= dt) ? 1.0 : dt / needed;
    // This close to the goal the bearing means little, so the old heading stays.
    if (distance > kThereMetres) {
        f.headingDeg = wrap360(here.azimuthTo(goal));
    }
    const QGeoCoordinate next = (fraction >= 1.0) ? goal : here.atDistanceAndAzimuth(distance * fraction, here.azimuthTo(goal));
    f.latitude = next.latitude();
    f.longitude = next.longitude();
    f.relativeAltitude += rise * fraction;
    f.groundSpeed = (dt > 0.0) ? distance * fraction / dt : 0.0;
    f.climbRate = (dt > 0.0) ? rise * fraction / dt : 0.0;
    return fraction >= 1.0;
}

void planeTowards(ScriptedVehicle::FlightState &f, const QGeoCoordinate &goal, double altitude, double dt, const Rates &rates, bool circle,
                  double radius)
{
    const QGeoCoordinate here(f.latitude, f.longitude);
    double wanted = here.azimuthTo(goal);
    if (circle) {
        // Clockwise round the goal: along the circle, turned in (or out) by how far off it the plane is.
        const double r = qMax(10.0, radius);
        const double off = here.distanceTo(goal) - r;
        // The bearing from the goal to the plane plus 90 is the clockwise tangent. For a plane 120
        // m north of the goal with a radius of 80, off is 40 and adds 45, so it steers 135:
        // onwards and inwards. From twice the radius outwards it heads straight for the goal.
        wanted = wrap360(goal.azimuthTo(here) + 90.0 + qBound(-90.0, off / r * 90.0, 90.0));
    }
    // The turn rate at the bank limit is g * tan(bank) / speed: at 15 m/s about 37 degrees per
    // second.
    const double maxTurn = qRadiansToDegrees(kGravity * std::tan(qDegreesToRadians(kBankLimitDeg)) / qMax(1.0, rates.speed)) * dt;
    f.headingDeg = wrap360(f.headingDeg + qBound(-maxTurn, turnBetween(f.headingDeg, wanted), maxTurn));
    // The full distance is flown on the new heading whatever the goal's distance, so a plane
    // passes over its goal and does not stop there.
    const QGeoCoordinate next = here.atDistanceAndAzimuth(rates.speed * dt, f.headingDeg);
    f.latitude = next.latitude();
    f.longitude = next.longitude();
    const double rise = qBound(-rates.sink * dt, altitude - f.relativeAltitude, rates.climb * dt);
    f.relativeAltitude += rise;
    f.groundSpeed = rates.speed;
    f.climbRate = (dt > 0.0) ? rise / dt : 0.0;
}

} // namespace ScriptedVehicleSteering
