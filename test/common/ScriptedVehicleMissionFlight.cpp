/*
 * Flies the stored mission round by round as a small state machine over the item list. The
 * constructor hooks _fly into the vehicle's guidance and registers the handlers that start the
 * mission or move its current item. _enterItem runs or skips commands until it meets a navigation
 * item and turns that into a goal, an altitude, a hold time and a phase; _fly then moves the
 * vehicle through the phases until _itemDone steps on or _finish ends the flight. _current,
 * _running, _complete and _landedFor are shared by these steps, and the vehicle's FlightState is
 * both read and written as the position. A new item must go through _enterItem once the mission
 * runs, or the old goal stays in force.
 */
#include "ScriptedVehicleMissionFlight.h"

#include "ScriptedVehicleLanding.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleSteering.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t kArduCopterAuto = 3;
constexpr uint32_t kArduPlaneAuto = 10;  ///< also ArduRover's
constexpr uint32_t kArduPlaneRtl = 11;
// PX4 packs its main mode into the third byte of the custom mode and the sub mode into the top
// byte, so this is 0x04040000.
constexpr uint32_t kPx4Mission = (4u << 16) | (4u << 24);

// Relies on the VTOL types being one unbroken range of MAV_TYPE, both ends included.
bool isVtol(uint8_t type)
{
    return (type >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) && (type <= MAV_TYPE_VTOL_RESERVED5);
}

// Decides what _enterItem stops at; other commands there are run or passed over without flying. A
// command added here without a case in _enterItem's switch is flown to as a plain point with no
// hold.
bool isNavigation(uint16_t command)
{
    switch (command) {
    case MAV_CMD_NAV_WAYPOINT:
    case MAV_CMD_NAV_SPLINE_WAYPOINT:
    case MAV_CMD_NAV_LOITER_UNLIM:
    case MAV_CMD_NAV_LOITER_TURNS:
    case MAV_CMD_NAV_LOITER_TIME:
    case MAV_CMD_NAV_LOITER_TO_ALT:
    case MAV_CMD_NAV_RETURN_TO_LAUNCH:
    case MAV_CMD_NAV_LAND:
    case MAV_CMD_NAV_VTOL_LAND:
    case MAV_CMD_NAV_TAKEOFF:
    case MAV_CMD_NAV_VTOL_TAKEOFF:
        return true;
    default:
        return false;
    }
}

using ScriptedVehicleSteering::turnBetween;
using ScriptedVehicleSteering::wrap360;
} // namespace

ScriptedVehicleMissionFlight::ScriptedVehicleMissionFlight(ScriptedVehicle &vehicle, ScriptedVehicleMission &mission)
    : QObject(&mission)
    , _vehicle(vehicle)
    , _mission(mission)
{
    // The result tells whether the mission has flown this round; false leaves the round to
    // whatever else moves the vehicle.
    vehicle.addGuidance([this](double dt) { return _fly(dt); });
    // MISSION_CURRENT goes out once a second in every mode, whatever flies the vehicle.
    (void) connect(&vehicle, &ScriptedVehicle::roundFlown, this, [this](double dt) {
        // sendMissionCurrent sets this back to zero, so a message sent for a change of item also
        // puts off the next periodic one by a full second.
        _sinceCurrentSent += dt;
        if (_sinceCurrentSent >= 1.0) {
            sendMissionCurrent();
        }
    });

    // Whoever answers these commands (a test's own handler or script, say): a start is seen on the
    // next round (armed in the mission mode, the mission runs), and a set-current moves the item
    // whatever the acknowledgement says.
    const auto noteCommand = [this](uint16_t command, uint8_t targetSystem, float param1) {
        // Target 0 is a broadcast. The target field is one byte, so a vehicle with a larger system
        // id is addressed by 255: id 300 compares as 255.
        if ((targetSystem != 0) && (targetSystem != std::min<uint32_t>(_vehicle.options().systemId, 255))) {
            return;
        }
        // Only the flag is set here; the mode and the arming are left to whoever answers the
        // command, and _fly checks both before the mission runs.
        if (command == MAV_CMD_MISSION_START) {
            _startAsked = true;
        } else if (command == MAV_CMD_DO_SET_MISSION_CURRENT) {
            (void) setCurrent(static_cast<int>(param1));
        }
    };
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [noteCommand](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_command_long_t in;
        mavlink_msg_command_long_decode(&message, &in);
        noteCommand(in.command, in.target_system, in.param1);
    });
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_INT, [noteCommand](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_command_int_t in;
        mavlink_msg_command_int_decode(&message, &in);
        noteCommand(in.command, in.target_system, in.param1);
    });

    // A start of the firmware's own, unless a test's vehicle brings one: ArduPilot changes to AUTO
    // (armed or not) given a mission beyond Home; PX4 changes to mission mode and arms, given a
    // mission, from item param1 when that is one.
    if (!vehicle.hasCommandHandler(MAV_CMD_MISSION_START)) {
        vehicle.setCommandHandler(MAV_CMD_MISSION_START, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &c) {
            const qsizetype count = _mission.items(MAV_MISSION_TYPE_MISSION).size();
            if (v.isPX4()) {
                if (count == 0) {
                    return ScriptedVehicle::CommandReply{MAV_RESULT_DENIED};
                }
                // An item outside the mission leaves _current alone: with 5 items, 7 is ignored
                // while 2 makes item 2 current.
                const int first = static_cast<int>(c.params[0]);
                if ((first >= 0) && (first < count)) {
                    _current = first;
                }
                v.setArmed(true);
            } else if (count <= 1) {
                return ScriptedVehicle::CommandReply{MAV_RESULT_FAILED};
            } else if (v.armed() && (v.flightState().relativeAltitude < 0.5) && !_profile().plane && !_profile().ground
                       && (_mission.items(MAV_MISSION_TYPE_MISSION).at(1).command != MAV_CMD_NAV_TAKEOFF)) {
                // ArduCopter will not start from the ground without a takeoff first.
                v.sendStatusText(QStringLiteral("Auto: Missing Takeoff Cmd"), MAV_SEVERITY_WARNING);
                return ScriptedVehicle::CommandReply{MAV_RESULT_FAILED};
            }
            // The mode is set before start() and the heartbeat, because the MISSION_CURRENT that
            // start() may send and the heartbeat both report the mode the vehicle is in by then.
            v.flightState().customMode = missionMode();
            start();
            v.sendHeartbeat();
            return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
        });
    }

    // The current item: the command (ArduPilot) and the message (PX4, and older ground stations).
    vehicle.setCommandHandler(MAV_CMD_DO_SET_MISSION_CURRENT, [this](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
        const int seq = static_cast<int>(c.params[0]);
        const bool known = (seq >= 0) && (seq < _mission.items(MAV_MISSION_TYPE_MISSION).size());
        // This makes only the answer. The item itself is moved by noteCommand from the same
        // message, so a test that replaces this handler still gets the move.
        return ScriptedVehicle::CommandReply{known ? MAV_RESULT_ACCEPTED : MAV_RESULT_DENIED};
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_SET_CURRENT, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_set_current_t in;
        mavlink_msg_mission_set_current_decode(&message, &in);
        // Unlike the commands above, this message has to name the vehicle: target 0 is not taken
        // as a broadcast.
        if (in.target_system == std::min<uint32_t>(v.options().systemId, 255)) {
            (void) setCurrent(in.seq);
        }
    });
}

uint32_t ScriptedVehicleMissionFlight::missionMode() const
{
    if (_vehicle.isPX4()) {
        return kPx4Mission;
    }
    const uint8_t type = _vehicle.options().mavType;
    // A VTOL counts as a plane here whatever way it is flying, because the mode number belongs to
    // the firmware; _profile, in contrast, looks at the present VTOL state.
    const bool planeOrRover = (type == MAV_TYPE_FIXED_WING) || isVtol(type) || (type == MAV_TYPE_GROUND_ROVER) || (type == MAV_TYPE_SURFACE_BOAT);
    return planeOrRover ? kArduPlaneAuto : kArduCopterAuto;
}

bool ScriptedVehicleMissionFlight::inMissionMode() const
{
    return _vehicle.flightState().customMode == missionMode();
}

// Home takes up item 0 on ArduPilot. The start, the restart and the paused state all measure from
// this index, so a list of that size or shorter has nothing to fly.
int ScriptedVehicleMissionFlight::_firstItem() const
{
    return _vehicle.isArduPilot() ? 1 : 0;
}

bool ScriptedVehicleMissionFlight::setCurrent(int seq)
{
    const qsizetype count = _mission.items(MAV_MISSION_TYPE_MISSION).size();
    // Checked before anything is written, so a refused item leaves a finished mission finished.
    if ((seq < 0) || (seq >= count)) {
        return false;
    }
    // In the mission mode the vehicle heads for it at once (for ArduPilot's Home, item 0: for item 1).
    _complete = false;
    _current = seq;
    sendMissionCurrent();
    // When the mission is not running only the index moves, and _fly enters the item at its start.
    // When it runs, _enterItem may move on at once past commands that are not flown and tell the
    // item it settles on.
    if (_running) {
        _enterItem();
    }
    return true;
}

void ScriptedVehicleMissionFlight::start()
{
    _startAsked = true;
    // An unfinished mission keeps its current item, so a start after a pause carries on from
    // there.
    if (_complete) {
        // A finished mission starts again from its beginning.
        _restartFromFirstItem();
    }
}

void ScriptedVehicleMissionFlight::missionChanged()
{
    // The counts are kept by sequence number, so those of the old plan would otherwise apply to
    // unrelated jumps of the new one.
    _jumpsLeft.clear();
    _restartFromFirstItem();
}

void ScriptedVehicleMissionFlight::_restartFromFirstItem()
{
    _complete = false;
    // Set to 0 without a message; when running, ArduPilot's step from 0 to 1 then counts as a
    // change and is told even if item 1 was already current.
    _current = 0;
    if (_running) {
        _setCurrentAndTell(_firstItem());
        _enterItem();
    }
}

void ScriptedVehicleMissionFlight::_setCurrentAndTell(int seq)
{
    // An unchanged item is not told here; _enterItem sends its own message for the navigation item
    // it settles on, which covers an item that is entered again.
    const bool changed = (seq != _current);
    _current = seq;
    if (changed) {
        sendMissionCurrent();
    }
}

void ScriptedVehicleMissionFlight::sendMissionCurrent()
{
    // Leaves _sinceCurrentSent running, so once reporting is switched on the message follows on
    // the next round if a second has already passed.
    if (!reportsCurrent) {
        return;
    }
    _sinceCurrentSent = 0.0;
    const int count = static_cast<int>(_mission.items(MAV_MISSION_TYPE_MISSION).size());
    // The total leaves out a Home kept in the mission (ArduPilot's item 0); no mission: UINT16_MAX.
    const int total = _vehicle.isArduPilot() ? count - 1 : count;
    uint8_t state = MISSION_STATE_NOT_STARTED;
    // The order of these tests matters: a finished mission still has _running set while the
    // vehicle holds, so complete is tested before active.
    if (total <= 0) {
        state = MISSION_STATE_NO_MISSION;
    } else if (_complete) {
        state = MISSION_STATE_COMPLETE;
    } else if (_running && inMissionMode()) {
        state = MISSION_STATE_ACTIVE;
    } else if (_running || (_current > _firstItem())) {
        // Paused covers a mission left by a mode change while running, and one that is not running
        // but whose current item lies beyond the first.
        state = MISSION_STATE_PAUSED;
    }
    const uint8_t mode = inMissionMode() ? 1 : 2;  // in the mission mode, or suspended
    _vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_mission_current_pack_chan(s, c, ch, m, static_cast<uint16_t>(_current),
                                                     (total > 0) ? static_cast<uint16_t>(total) : UINT16_MAX, state, mode,
                                                     _mission.planId(MAV_MISSION_TYPE_MISSION), _mission.planId(MAV_MISSION_TYPE_FENCE),
                                                     _mission.planId(MAV_MISSION_TYPE_RALLY));
    });
}

// Gives the fallback when the vehicle has no parameters object among its direct children or the
// value is not a number. Nested calls use this to try a newer name first and then an older one in
// other units.
double ScriptedVehicleMissionFlight::_parameter(const char *name, double fallback) const
{
    const auto *parameters = _vehicle.findChild<ScriptedVehicleParameters *>(QString(), Qt::FindDirectChildrenOnly);
    if (!parameters) {
        return fallback;
    }
    bool ok = false;
    const double value = parameters->value(QString::fromLatin1(name)).toDouble(&ok);
    return ok ? value : fallback;
}

// Worked out anew on each call, so a changed parameter or a VTOL transition takes effect on the
// next round.
ScriptedVehicleMissionFlight::Profile ScriptedVehicleMissionFlight::_profile() const
{
    Profile p;
    const uint8_t type = _vehicle.options().mavType;
    // A VTOL is flown as a plane only in its fixed-wing state; in any other state it takes the
    // multirotor branches.
    p.plane = (type == MAV_TYPE_FIXED_WING) || (isVtol(type) && (_vehicle.flightState().vtolState == MAV_VTOL_STATE_FW));
    p.ground = (type == MAV_TYPE_GROUND_ROVER) || (type == MAV_TYPE_SURFACE_BOAT);
    if (_vehicle.isPX4()) {
        if (p.plane) {
            p.speed = _parameter("FW_AIRSPD_TRIM", 15.0);
            p.climb = _parameter("FW_T_CLMB_MAX", 5.0);
            p.sink = _parameter("FW_T_SINK_MAX", 5.0);
            p.acceptance = _parameter("NAV_ACC_RAD", 10.0);
            p.loiterRadius = _parameter("NAV_LOITER_RAD", 80.0);
        } else if (p.ground) {
            p.speed = 2.0;
        } else {
            p.speed = _parameter("MPC_XY_CRUISE", 5.0);
            p.climb = _parameter("MPC_Z_V_AUTO_UP", 3.0);
            p.sink = _parameter("MPC_Z_V_AUTO_DN", 1.5);
            p.landSpeed = _parameter("MPC_LAND_SPEED", 0.7);
        }
        p.returnAltitude = _parameter("RTL_RETURN_ALT", 60.0);
        p.disarmDelay = _parameter("COM_DISARM_LAND", 2.0);
        return p;
    }
    if (p.plane) {
        // The older parameter is in cm/s, so its fallback of 1500 becomes 15 m/s.
        p.speed = _parameter("AIRSPEED_CRUISE", _parameter("TRIM_ARSPD_CM", 1500.0) / 100.0);
        p.climb = _parameter("TECS_CLMB_MAX", 5.0);
        p.sink = _parameter("TECS_SINK_MAX", 5.0);
        p.acceptance = _parameter("WP_RADIUS", 90.0);
        // ArduPlane uses a negative radius for circling the other way; only the size is wanted
        // here.
        p.loiterRadius = std::fabs(_parameter("WP_LOITER_RAD", 60.0));
        p.returnAltitude = _parameter("RTL_ALTITUDE", 100.0);
        p.disarmDelay = _parameter("LAND_DISARMDELAY", 20.0);
    } else if (p.ground) {
        p.speed = _parameter("WP_SPEED", 2.0);
        p.acceptance = _parameter("WP_RADIUS", 2.0);
    } else {
        // ArduCopter (and Sub): the waypoint speeds in cm/s before 4.7, in m/s after.
        p.speed = _parameter("WP_SPD", _parameter("WPNAV_SPEED", 1000.0) / 100.0);
        p.climb = _parameter("WP_SPD_UP", _parameter("WPNAV_SPEED_UP", 250.0) / 100.0);
        p.sink = _parameter("WP_SPD_DN", _parameter("WPNAV_SPEED_DN", 150.0) / 100.0);
        p.landSpeed = _parameter("LAND_SPD_MS", _parameter("LAND_SPEED", 50.0) / 100.0);
        // The older name is in centimetres: 1500 gives 15 m.
        p.returnAltitude = _parameter("RTL_ALT_M", _parameter("RTL_ALT", 1500.0) / 100.0);
        p.disarmDelay = ScriptedVehicleLanding::disarmDelay(_vehicle);  // once its land detector has it down
    }
    return p;
}

QGeoCoordinate ScriptedVehicleMissionFlight::_position() const
{
    return QGeoCoordinate(_vehicle.flightState().latitude, _vehicle.flightState().longitude);
}

double ScriptedVehicleMissionFlight::_relativeAltitude(const mavlink_mission_item_int_t &item) const
{
    switch (item.frame) {
    case MAV_FRAME_GLOBAL:
    case MAV_FRAME_GLOBAL_INT:
        // Global frames carry height above mean sea level, while the flight state works from Home:
        // z 530 with Home at 500 gives 30 m.
        return item.z - _vehicle.flightState().homeAltitudeAmsl;
    default:
        return item.z;  // above Home, or above a terrain as flat as Home
    }
}

// Sets up the flight of the current item. It may change _current several times before it returns,
// and calls _finish when no navigation item is left.
void ScriptedVehicleMissionFlight::_enterItem()
{
    const QList<mavlink_mission_item_int_t> &items = _mission.items(MAV_MISSION_TYPE_MISSION);
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    // The commands before the next navigation command run at once, in order.
    for (int guard = 0; guard < 4 * items.size() + 8; ++guard) {
        if (_current >= items.size()) {
            _finish();
            return;
        }
        if (_vehicle.isArduPilot() && (_current == 0)) {
            // With nothing but Home stored, the next pass finds the index past the end and
            // finishes.
            _setCurrentAndTell(1);
            continue;
        }
        const mavlink_mission_item_int_t &item = items.at(_current);
        if (item.command == MAV_CMD_DO_JUMP) {
            const int target = static_cast<int>(item.param1);
            const int repeats = static_cast<int>(item.param2);
            // The repeat count is loaded the first time the jump is met and kept between passes,
            // since reading it again each time would make the jump endless.
            if (!_jumpsLeft.contains(_current)) {
                _jumpsLeft.insert(_current, repeats);
            }
            int &left = _jumpsLeft[_current];
            // With 2 repeats the jump is taken twice (2, 1, 0) and passed over the third time. A
            // negative count is never lowered, so it jumps for good; a target outside the list is
            // passed over as well.
            if ((left != 0) && (target >= 0) && (target < items.size())) {
                if (left > 0) {
                    --left;
                }
                _setCurrentAndTell(target);
            } else {
                _setCurrentAndTell(_current + 1);
            }
            continue;
        }
        if (item.command == MAV_CMD_DO_CHANGE_SPEED) {
            // Values other than a positive one or -1, such as 0, leave the speed as it is.
            if (item.param2 > 0.0f) {
                _speedOverride = item.param2;
            } else if (item.param2 == -1.0f) {
                _speedOverride = 0.0;  // back to the default
            }
            _setCurrentAndTell(_current + 1);
            continue;
        }
        if (!isNavigation(item.command)) {
            _setCurrentAndTell(_current + 1);
            continue;
        }
        sendMissionCurrent();
        const QGeoCoordinate here = _position();
        // Both coordinates at zero mean the item has no position of its own, so it is done where
        // the vehicle is. Otherwise they are degrees times 1e7: 473900000 is 47.39 degrees.
        const bool hasPosition = (item.x != 0) || (item.y != 0);
        _goal = hasPosition ? QGeoCoordinate(item.x / 1e7, item.y / 1e7) : here;
        _goalAltitude = _relativeAltitude(item);
        // Clears what the previous item left behind; the cases below set only what differs from a
        // plain flight to the goal.
        _holdLeft = 0.0;
        _landAtGoal = false;
        _circleHome = false;
        _phase = Phase::Travel;
        switch (item.command) {
        case MAV_CMD_NAV_TAKEOFF:
        case MAV_CMD_NAV_VTOL_TAKEOFF:
            // A multirotor climbs where it stands; a plane climbs out ahead.
            _goal = here;
            // The goal matters only to a multirotor here: a plane's climb steers along its heading
            // instead.
            _phase = Phase::Climb;
            break;
        case MAV_CMD_NAV_WAYPOINT:
        case MAV_CMD_NAV_SPLINE_WAYPOINT:
            // Clamped because a negative hold means for good in the Hold phase.
            _holdLeft = qMax(0.0f, item.param1);
            break;
        case MAV_CMD_NAV_LOITER_TIME:
            _holdLeft = qMax(0.0f, item.param1);
            break;
        case MAV_CMD_NAV_LOITER_TURNS: {
            const Profile p = _profile();
            const double radius = (item.param3 != 0.0f) ? std::fabs(item.param3) : p.loiterRadius;
            // Turns become time: 2 turns at a radius of 60 m and 15 m/s take 2 * 2 * pi * 60 / 15,
            // about 50 s. The lower bound on the speed keeps the division finite.
            _holdLeft = qMax(0.0f, item.param1) * 2.0 * M_PI * radius / qMax(0.5, p.speed);
            break;
        }
        case MAV_CMD_NAV_LOITER_UNLIM:
            _holdLeft = -1.0;
            break;
        case MAV_CMD_NAV_LOITER_TO_ALT:
            // Needs no hold of its own: a multirotor's travel ends only when both the point and
            // the altitude are reached.
            break;
        case MAV_CMD_NAV_RETURN_TO_LAUNCH: {
            const Profile p = _profile();
            _goal = QGeoCoordinate(f.homeLatitude, f.homeLongitude);
            // A return never goes down first: with a return altitude of 15 m, a vehicle at 40 m
            // stays at 40 and one at 10 m aims for 15.
            _goalAltitude = qMax(f.relativeAltitude, p.returnAltitude);
            _phase = (f.relativeAltitude < p.returnAltitude - 0.5) && !p.plane ? Phase::Climb : Phase::Travel;
            _landAtGoal = !p.plane && !p.ground;
            _circleHome = p.plane;
            break;
        }
        case MAV_CMD_NAV_LAND:
        case MAV_CMD_NAV_VTOL_LAND:
            _goalAltitude = f.relativeAltitude;  // over the point first, then down
            _landAtGoal = true;
            break;
        default:
            break;
        }
        // A landing tells the ground as its target from the start, though it first crosses at its
        // present height; a return tells its travel altitude until _descend sets zero.
        f.targetRelativeAltitude = _landAtGoal && (item.command != MAV_CMD_NAV_RETURN_TO_LAUNCH) ? 0.0 : _goalAltitude;
        return;
    }
    // Reached only when the passes run out, as with jumps that circle among commands that are
    // never flown. The limit for 3 items is 4 * 3 + 8 = 20 passes.
    _finish();
}

void ScriptedVehicleMissionFlight::_itemDone()
{
    // Copied because _current moves on below, while the message and the signal must name the item
    // just done.
    const int seq = _current;
    _vehicle.send([seq](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_mission_item_reached_pack_chan(s, c, ch, m, static_cast<uint16_t>(seq));
    });
    emit itemReached(seq);
    const QList<mavlink_mission_item_int_t> &items = _mission.items(MAV_MISSION_TYPE_MISSION);
    // The index stays on the last item here: with 5 items it ends at 4.
    if (seq + 1 >= items.size()) {
        _finish();
        return;
    }
    _setCurrentAndTell(seq + 1);
    _enterItem();
}

// Ends the mission but leaves _running set, so _fly keeps holding or circling until the vehicle is
// disarmed or leaves the mission mode.
void ScriptedVehicleMissionFlight::_finish()
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    _complete = true;
    _holdLeft = -1.0;
    _landAtGoal = false;
    _circleHome = false;
    _phase = Phase::Hold;
    // The goal is invalid when no navigation item was ever entered, and then even a plane needs
    // its own position to circle.
    if (!_profile().plane || !_goal.isValid()) {
        _goal = _position();  // a multirotor holds where it is; a plane circles the last point
    }
    _goalAltitude = f.relativeAltitude;
    f.targetRelativeAltitude = f.relativeAltitude;
    // A landing has already set _landedFor to zero by the time it gets here, which keeps a plane
    // on the ground from being sent home.
    if (_vehicle.isArduPilot() && _profile().plane && _vehicle.armed() && (_landedFor < 0.0)) {
        // ArduPlane goes home at the end of its mission and circles there: its RTL mode flies that
        // (ScriptedVehicleReturn) from the next round on.
        f.customMode = kArduPlaneRtl;
        _vehicle.sendStatusText(QStringLiteral("Mission complete, changing mode to RTL"), MAV_SEVERITY_INFO);
        _vehicle.sendHeartbeat();
    }
    // Sent last so that it reports the final mode: after the change to RTL it says complete, with
    // the mission mode suspended.
    sendMissionCurrent();
}

void ScriptedVehicleMissionFlight::_moveTowards(const QGeoCoordinate &goal, double altitude, double dt, const Profile &p)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    const QGeoCoordinate here = _position();
    const double distance = here.distanceTo(goal);
    const double rise = p.ground ? 0.0 : altitude - f.relativeAltitude;
    const double speed = (_speedOverride > 0.0) ? _speedOverride : p.speed;
    // Straight onto the point: the axis that needs longer sets the pace of the other.
    const double needed = qMax(distance / qMax(0.1, speed), std::fabs(rise) / qMax(0.1, (rise > 0.0) ? p.climb : p.sink));
    // The share of the way covered this round. 100 m at 10 m/s needs 10 s and 5 m up at 2.5 m/s
    // only 2 s, so with dt 0.1 the share is 0.01: 1 m forward and 0.05 m up.
    const double fraction = (needed <= dt) ? 1.0 : dt / needed;
    // Closer than this the direction to the goal means little, so position and heading are left
    // alone.
    if (distance > 0.05) {
        f.headingDeg = wrap360(here.azimuthTo(goal));
        // The last step takes the goal itself, so no rounding of the projection is left over for
        // the arrival test in _fly.
        const QGeoCoordinate next = (fraction >= 1.0) ? goal : here.atDistanceAndAzimuth(distance * fraction, f.headingDeg);
        f.latitude = next.latitude();
        f.longitude = next.longitude();
    }
    f.relativeAltitude += rise * fraction;
    f.groundSpeed = (dt > 0.0) ? distance * fraction / dt : 0.0;
    f.climbRate = (dt > 0.0) ? rise * fraction / dt : 0.0;
}

void ScriptedVehicleMissionFlight::_planeTowards(const QGeoCoordinate &goal, double altitude, double dt, const Profile &p, bool circle)
{
    const double speed = (_speedOverride > 0.0) ? _speedOverride : p.speed;
    ScriptedVehicleSteering::planeTowards(_vehicle.flightState(), goal, altitude, dt, {speed, p.climb, p.sink}, circle, p.loiterRadius);
}

void ScriptedVehicleMissionFlight::_descend(double dt, const Profile &p)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    // Down at the descent speed, the last ten metres at the landing speed.
    const double rate = (f.relativeAltitude > 10.0) ? qMax(p.sink, p.landSpeed) : p.landSpeed;
    // Limited to the height that is left, so the vehicle does not go below the ground.
    const double step = qMin(f.relativeAltitude, rate * dt);
    f.relativeAltitude -= step;
    f.climbRate = (dt > 0.0) ? -step / dt : 0.0;
    f.groundSpeed = 0.0;
    f.targetRelativeAltitude = 0.0;
    if (f.relativeAltitude <= 0.01) {
        _touchDown();
    }
}

void ScriptedVehicleMissionFlight::_touchDown()
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    f.relativeAltitude = 0.0;
    f.targetRelativeAltitude = 0.0;
    f.climbRate = 0.0;
    f.groundSpeed = 0.0;
    // Only the first contact counts the item as done; later calls just keep the state at rest.
    if (_landedFor < 0.0) {
        // Must come before _itemDone, since _finish reads it to tell a landing from an end in the
        // air.
        _landedFor = 0.0;
        _itemDone();
        // A landing ends the mission even with items after it, so the next run begins again at the
        // first item.
        _complete = true;
    }
}

bool ScriptedVehicleMissionFlight::_fly(double dt)
{
    ScriptedVehicle::FlightState &f = _vehicle.flightState();
    if (!_vehicle.armed()) {
        // Disarming forgets the start and the run but keeps _current and _complete. A start asked
        // for while disarmed is therefore lost on the next round.
        _startAsked = false;
        _running = false;
        _landedFor = -1.0;
        return false;
    }
    // _running, the phase and the goal are kept, so coming back to the mission mode continues the
    // same item.
    if (!inMissionMode()) {
        return false;
    }
    const QList<mavlink_mission_item_int_t> &items = _mission.items(MAV_MISSION_TYPE_MISSION);
    if (!_running) {
        // ArduPilot waits for a start on the ground; PX4 takes off as soon as it is armed.
        const bool airborne = f.relativeAltitude > 1.0;
        if ((items.size() <= _firstItem()) || !(_vehicle.isPX4() || _startAsked || airborne)) {
            return false;
        }
        _running = true;
        _landedFor = -1.0;
        // Starting over from 0 lets the check below step past Home on ArduPilot.
        if (_complete) {
            _complete = false;
            _current = 0;
        }
        if (_current < _firstItem()) {
            _setCurrentAndTell(_firstItem());
        }
        _enterItem();
    }
    // The mission may have been started above, but without any time passed nothing moves.
    if (dt <= 0.0) {
        return true;
    }
    const Profile p = _profile();
    if (_landedFor >= 0.0) {
        // Down after a landing: the motors stop after the firmware's delay.
        f.groundSpeed = 0.0;
        f.climbRate = 0.0;
        _landedFor += dt;
        // Counted from the touchdown: with a delay of 2 s and rounds of 0.1 s the motors stop
        // after about 20 rounds, and with 0 on the first round after it.
        if (_landedFor >= p.disarmDelay) {
            ScriptedVehicleLanding::tellLandingDisarm(_vehicle);
            _vehicle.setArmed(false);
            f.systemStatus = MAV_STATE_STANDBY;
            _running = false;
            _landedFor = -1.0;
            _vehicle.sendHeartbeat();
            sendMissionCurrent();
        }
        return true;
    }
    if (p.plane) {
        // A waypoint is taken within the acceptance radius, or once passed close by (a point
        // inside the turning circle is never reached head-on).
        const double distance = _position().distanceTo(_goal);
        const double speed = (_speedOverride > 0.0) ? _speedOverride : p.speed;
        const double turnRadius = ScriptedVehicleSteering::turnRadius(speed);
        const bool behind = std::fabs(turnBetween(f.headingDeg, _position().azimuthTo(_goal))) > 90.0;
        // The radius is taken as at least 5 m. A goal more than 90 degrees off the heading counts
        // as passed only within two turning radii, so one far behind is still turned back to.
        const bool overGoal = (distance <= qMax(p.acceptance, 5.0)) || (behind && (distance < 2.0 * turnRadius));
        switch (_phase) {
        case Phase::Climb:
            // The aim point is moved 1 km ahead of the plane each round, so it climbs along its
            // heading without reaching it.
            _planeTowards(_position().atDistanceAndAzimuth(1000.0, f.headingDeg), _goalAltitude, dt, p, false);
            if (f.relativeAltitude >= _goalAltitude - 0.5) {
                _itemDone();
            }
            return true;
        case Phase::Travel:
            if (_landAtGoal) {
                // A glide onto the point, down by the time it is there.
                const double timeLeft = distance / qMax(1.0, p.speed);
                // Height is lost in step with the distance: 300 m at 15 m/s leaves 20 s, so from
                // 40 m a round of 0.1 s aims for 40 - 40 * 0.1 / 20 = 39.8 m.
                const double glideTo = (timeLeft > dt) ? f.relativeAltitude - f.relativeAltitude * dt / timeLeft : 0.0;
                _planeTowards(_goal, glideTo, dt, p, false);
                // Down when the point is within one round's flight or the plane is nearly on the
                // ground, whichever comes first.
                if ((distance <= p.speed * dt) || (f.relativeAltitude <= 0.3)) {
                    _touchDown();
                }
                return true;
            }
            _planeTowards(_goal, _goalAltitude, dt, p, false);
            if (overGoal) {
                if (_circleHome || _complete) {
                    _holdLeft = -1.0;
                    _phase = Phase::Hold;
                } else if (_holdLeft != 0.0) {
                    // Any nonzero hold circles, a negative one for good; with none the plane flies
                    // through to the next item.
                    _phase = Phase::Hold;
                } else {
                    _itemDone();
                }
            }
            return true;
        case Phase::Hold:
        // Only the multirotor branch below sets Descend; a VTOL that changes to fixed-wing flight
        // during it circles the goal here.
        case Phase::Descend:
            _planeTowards(_goal, _goalAltitude, dt, p, true);
            if (_holdLeft > 0.0) {
                // Clamped to exactly zero so that the comparison below holds on the round the time
                // runs out; a negative hold never enters this block.
                _holdLeft = qMax(0.0, _holdLeft - dt);
                if (_holdLeft == 0.0) {
                    _itemDone();
                }
            }
            return true;
        }
        return true;
    }

    switch (_phase) {
    case Phase::Climb:
        _moveTowards(_goal, _goalAltitude, dt, p);
        // The tolerance can be this tight because the last step of _moveTowards lands on the
        // altitude itself.
        if (std::fabs(f.relativeAltitude - _goalAltitude) < 0.01) {
            const QList<mavlink_mission_item_int_t> &list = _mission.items(MAV_MISSION_TYPE_MISSION);
            // The size is checked because _current can stand past the end after trailing commands
            // that are not flown.
            const bool takeoff = (_current < list.size()) && (list.at(_current).command == MAV_CMD_NAV_TAKEOFF || list.at(_current).command == MAV_CMD_NAV_VTOL_TAKEOFF);
            if (takeoff) {
                _itemDone();
            } else {
                _phase = Phase::Travel;  // a return: climbed, now home
            }
        }
        return true;
    case Phase::Travel:
        _moveTowards(_goal, _goalAltitude, dt, p);
        // A rover is excused from the altitude because _moveTowards never changes it for one.
        if ((_position().distanceTo(_goal) < 0.05) && (p.ground || std::fabs(f.relativeAltitude - _goalAltitude) < 0.01)) {
            if (_landAtGoal) {
                // The point is reached at travel height first; from here _descend brings the
                // vehicle down and _touchDown completes the item.
                _phase = Phase::Descend;
            } else if (_holdLeft != 0.0) {
                _phase = Phase::Hold;
            } else if (!_complete) {
                _itemDone();
            } else {
                _phase = Phase::Hold;
            }
        }
        return true;
    case Phase::Hold:
        f.groundSpeed = 0.0;
        f.climbRate = 0.0;
        if (_holdLeft > 0.0) {
            _holdLeft = qMax(0.0, _holdLeft - dt);
            if (_holdLeft == 0.0) {
                _itemDone();
            }
        }
        return true;
    case Phase::Descend:
        _descend(dt, p);
        return true;
    }
    return true;
}
