#pragma once

// The scripted vehicle flying its stored mission in its mission mode (ArduPilot AUTO, PX4
// AUTO.MISSION), as the autopilots do, on the vehicle's own telemetry stream:
//  - it starts from the current item: ArduPilot once armed in AUTO and either told to start
//    (MAV_CMD_MISSION_START, the throttle-up of a ground station) or already in the air; PX4 as
//    soon as it is armed in mission mode (it takes off by itself). ArduPilot's item 0 is Home and
//    is never flown: the mission starts at item 1, which must be a takeoff for a copter on the
//    ground;
//  - NAV_TAKEOFF climbs (a multirotor straight up, a plane ahead along its heading), waypoints are
//    flown at the firmware's cruise speed (WPNAV_SPEED for ArduCopter, MPC_XY_CRUISE for PX4,
//    the cruise airspeed for planes, read from the vehicle's parameters where it has them) with
//    the climb and descent speeds limited, a multirotor straight onto the point, a plane turning
//    at its bank limit and taking the waypoint within its acceptance radius;
//  - a waypoint's hold time (a multirotor's), LOITER_TIME, LOITER_UNLIM (for good),
//    RETURN_TO_LAUNCH (a multirotor climbs to its return altitude, flies home and lands, a plane
//    circles Home), LAND (flies over the point, descends and disarms once down), DO_JUMP with its
//    repeat count and DO_CHANGE_SPEED; other commands are passed over;
//  - each item done is told with MISSION_ITEM_REACHED, each change of the current item with
//    MISSION_CURRENT (and MISSION_CURRENT once a second on the telemetry stream, as the firmwares'
//    status streams send it), with the total, the mission state and whether the mission mode is on;
//  - at the end a multirotor holds over the last point in its mission mode; a PX4 plane circles
//    the last point; an ArduPlane changes to RTL and circles Home, as ArduPlane does;
//  - MAV_CMD_DO_SET_MISSION_CURRENT and MISSION_SET_CURRENT move to that item (flown at once in
//    mission mode, where a finished mission starts again).
// Outside its mission mode the vehicle flies as the core has it (ScriptedVehicle::sendTelemetry).

#include "ScriptedVehicle.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class ScriptedVehicleMission;

class ScriptedVehicleMissionFlight : public QObject
{
    Q_OBJECT

public:
    /// Created by the mission protocol (ScriptedVehicleMission::install), whose items it flies.
    ScriptedVehicleMissionFlight(ScriptedVehicle &vehicle, ScriptedVehicleMission &mission);

    int current() const { return _current; }
    /// Makes `seq` the current item; false (nothing changes) for an item the mission has not.
    bool setCurrent(int seq);
    /// A mission start: the mission runs from the current item once armed in the mission mode.
    void start();
    /// The mission was replaced or cleared: its first item is current again.
    void missionChanged();
    bool running() const { return _running; }
    bool complete() const { return _complete; }
    bool inMissionMode() const;
    /// The vehicle's mission mode (the custom mode of its flavour and type).
    uint32_t missionMode() const;
    void sendMissionCurrent();

    /// MISSION_CURRENT is sent at all (a vehicle that never tells its current item, off).
    bool reportsCurrent = true;

signals:
    void itemReached(int seq);

private:
    enum class Phase {
        Climb,    ///< straight up to the goal's altitude (takeoff, the climb of a return)
        Travel,   ///< towards the goal
        Hold,     ///< over the goal (a plane circles it) for _holdLeft seconds, < 0: for good
        Descend,  ///< straight down to the ground
    };
    struct Profile {
        bool plane = false;
        bool ground = false;        ///< a rover: no altitude
        double speed = 10.0;        ///< m/s horizontally
        double climb = 2.5;         ///< m/s
        double sink = 1.5;          ///< m/s
        double landSpeed = 0.5;     ///< m/s, the last part of a landing
        double acceptance = 2.0;    ///< m, a plane's waypoint radius
        double loiterRadius = 60.0; ///< m, a plane's circle
        double returnAltitude = 15.0;
        double disarmDelay = 0.0;   ///< s on the ground after a landing
    };

    bool _fly(double dt);
    Profile _profile() const;
    double _parameter(const char *name, double fallback) const;
    void _enterItem();
    /// Back to the mission's first item, flown at once when the mission runs.
    void _restartFromFirstItem();
    void _itemDone();
    void _finish();
    int _firstItem() const;
    double _relativeAltitude(const mavlink_mission_item_int_t &item) const;
    QGeoCoordinate _position() const;
    void _moveTowards(const QGeoCoordinate &goal, double altitude, double dt, const Profile &p);
    void _planeTowards(const QGeoCoordinate &goal, double altitude, double dt, const Profile &p, bool circle);
    void _descend(double dt, const Profile &p);
    void _touchDown();
    void _setCurrentAndTell(int seq);

    ScriptedVehicle &_vehicle;
    ScriptedVehicleMission &_mission;
    int _current = 0;
    bool _startAsked = false;
    bool _running = false;
    bool _complete = false;
    Phase _phase = Phase::Travel;
    QGeoCoordinate _goal;
    double _goalAltitude = 0.0;
    double _holdLeft = 0.0;
    bool _landAtGoal = false;      ///< a landing (or a multirotor's return) ends the travel
    bool _circleHome = false;      ///< a plane's return: circles the goal for good
    double _landedFor = -1.0;      ///< s on the ground after a landing; < 0: not landed
    double _speedOverride = 0.0;   ///< DO_CHANGE_SPEED; 0: the profile's
    double _sinceCurrentSent = 0.0;
    QHash<int, int> _jumpsLeft;    ///< DO_JUMP item -> repeats left
};
