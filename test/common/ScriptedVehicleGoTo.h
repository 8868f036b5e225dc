#pragma once

// A go-to of the scripted vehicle (MAV_CMD_DO_REPOSITION, ArduPilot's guided mission item,
// SET_POSITION_TARGET_GLOBAL_INT): it makes its way to the point at its firmware's speed instead
// of being there at once:
//  - a multirotor straight onto the point at its cruise speed (ArduCopter WPNAV_SPEED, PX4
//    MPC_XY_CRUISE) and its climb and sink speeds, then hovers there;
//  - a plane at its cruise airspeed, turning at its bank limit, then circles the point for good
//    (at the radius asked, or the firmware's loiter radius);
//  - a rover or boat drives there at its cruise speed and stops.
// A speed given with the go-to replaces the cruise speed. Any change of mode, a disarm or a newer
// go-to ends it.

#include "ScriptedVehicle.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class ScriptedVehicleGoTo : public QObject
{
    Q_OBJECT

public:
    /// Installs the go-to on the vehicle (the command protocol installs it); owned by the vehicle.
    static ScriptedVehicleGoTo *install(ScriptedVehicle &vehicle);

    /// Heads for the point, at `relativeAltitude` metres above home (NaN: the altitude it has), at
    /// `speed` m/s (0 or less: the firmware's cruise speed); a plane circles it at `radius` metres
    /// (0 or less: the firmware's loiter radius). Flown in the mode the vehicle is in now.
    void goTo(const QGeoCoordinate &point, double relativeAltitude, double speed = 0.0, double radius = 0.0);
    /// Under way to the point (a plane: or circling it).
    bool active() const { return _active; }
    QGeoCoordinate point() const { return _point; }

private:
    explicit ScriptedVehicleGoTo(ScriptedVehicle &vehicle);
    bool _fly(double dt);

    ScriptedVehicle &_vehicle;
    bool _active = false;
    bool _circling = false;
    uint32_t _mode = 0;
    QGeoCoordinate _point;
    double _altitude = 0.0;
    double _speed = 0.0;
    double _radius = 0.0;
};
