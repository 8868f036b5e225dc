#include "ScriptedVehicleCommands.h"

#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleGoTo.h"
#include "ScriptedVehicleLanding.h"
#include "ScriptedVehicleReturn.h"
#include "ScriptedVehicleSteering.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

ScriptedVehicleCommands *ScriptedVehicleCommands::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleCommands *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleCommands(vehicle);
}


namespace {
// A change to a landing mode makes the scripted flight head for the ground, as the autopilots do
// (ArduCopter LAND 9, PX4 AUTO.LAND; for a PX4 vehicle that does not fly home by itself AUTO.RTL
// too); a multirotor's return mode is flown by ScriptedVehicleReturn.
void applyFlightMode(ScriptedVehicle &vehicle, uint32_t customMode)
{
    vehicle.flightState().customMode = customMode;
    if (ScriptedVehicleReturn::isReturnMode(vehicle, customMode)) {
        vehicle.flightState().orbitRadius = 0;
        return;
    }
    bool descends = false;
    if (vehicle.options().autopilot == MAV_AUTOPILOT_PX4) {
        const uint32_t main = (customMode >> 16) & 0xFF;
        const uint32_t sub = (customMode >> 24) & 0xFF;
        descends = (main == 4) && (sub == 5 || sub == 6);
    } else if (const uint8_t type = vehicle.options().mavType;
               type == MAV_TYPE_QUADROTOR || type == MAV_TYPE_HEXAROTOR || type == MAV_TYPE_OCTOROTOR || type == MAV_TYPE_HELICOPTER) {
        descends = customMode == 9;
    }
    if (descends) {
        vehicle.flightState().targetRelativeAltitude = 0;
        vehicle.flightState().orbitRadius = 0;
    }
}

// PX4's main modes and, of the auto mode, the sub modes it can be put in by MAV_CMD_DO_SET_MODE.
bool isPx4Mode(uint32_t main, uint32_t sub)
{
    switch (main) {
    case 1:  // MANUAL
    case 2:  // ALTCTL
    case 5:  // ACRO
    case 6:  // OFFBOARD
    case 7:  // STABILIZED
        return true;
    case 3:  // POSCTL, ORBIT
        return sub <= 1;
    case 4:  // AUTO: 0 the mission, TAKEOFF, LOITER, MISSION, RTL, LAND, FOLLOW_TARGET, PRECLAND, VTOL_TAKEOFF
        return (sub == 0) || ((sub >= 2) && (sub <= 10) && (sub != 7));
    default:
        return false;
    }
}

// The modes ArduPilot has, by vehicle: a mode number outside them is refused. Types not told apart
// here take any number.
bool isArduPilotMode(const ScriptedVehicle &vehicle, uint32_t customMode)
{
    static const QList<uint32_t> copter = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    static const QList<uint32_t> plane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    static const QList<uint32_t> rover = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
    static const QList<uint32_t> sub = {0, 1, 2, 3, 4, 7, 9, 16, 19, 20, 21};
    const uint8_t type = vehicle.options().mavType;
    if (type == MAV_TYPE_SUBMARINE) {
        return sub.contains(customMode);
    }
    if ((type == MAV_TYPE_FIXED_WING) || ((type >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) && (type <= MAV_TYPE_VTOL_RESERVED5))) {
        return plane.contains(customMode);
    }
    if ((type == MAV_TYPE_GROUND_ROVER) || (type == MAV_TYPE_SURFACE_BOAT)) {
        return rover.contains(customMode);
    }
    if (ScriptedVehicleLanding::landsByItself(vehicle)) {
        return copter.contains(customMode);
    }
    return true;
}

// The mode a land or return command puts the vehicle in (ArduCopter LAND and RTL, PX4 AUTO.LAND
// and AUTO.RTL); 0 where the command keeps the mode.
uint32_t modeOfCommand(const ScriptedVehicle &vehicle, uint16_t command)
{
    const bool land = (command == MAV_CMD_NAV_LAND);
    if (vehicle.isPX4()) {
        return (4u << 16) | ((land ? 6u : 5u) << 24);
    }
    switch (ScriptedVehicleSteering::kindOf(vehicle)) {
    case ScriptedVehicleSteering::Kind::Multirotor:
        return land ? 9u : 6u;
    case ScriptedVehicleSteering::Kind::Plane:
    case ScriptedVehicleSteering::Kind::Ground:
        return land ? 0u : 11u;  // ArduPlane's and ArduRover's RTL; neither has a landing mode
    case ScriptedVehicleSteering::Kind::Other:
        break;
    }
    return 0;
}

ScriptedVehicle::CommandReply landOrReturn(ScriptedVehicle &vehicle, const ScriptedVehicle::Command &c)
{
    if (const uint32_t mode = modeOfCommand(vehicle, c.command)) {
        applyFlightMode(vehicle, mode);
        vehicle.sendHeartbeat();
    } else {
        vehicle.flightState().orbitRadius = 0;
        vehicle.flightState().targetRelativeAltitude = 0;
    }
    return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
}
} // namespace

ScriptedVehicleCommands::ScriptedVehicleCommands(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    // Every command for the vehicle is answered here (or left silent on a test's script).
    const ScriptedVehicle::Handler takeCommand = [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        ScriptedVehicle::Command command;
        if (v.commandOf(message, command)) {
            v.takeCommand();
            _handle(command);
        }
    };
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, takeCommand);
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_INT, takeCommand);
    // SET_MODE is a message, not a command: the mode changes, the next heartbeat tells it.
    vehicle.addHandler(MAVLINK_MSG_ID_SET_MODE, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_set_mode_t in;
        mavlink_msg_set_mode_decode(&message, &in);
        if ((in.target_system == std::min<uint32_t>(v.options().systemId, 255)) && (!takesMode || takesMode(in.custom_mode))
            && hasMode(v, in.custom_mode)) {
            applyFlightMode(v, in.custom_mode);
        }
    });
    _installFlightHandlers();
    (void) ScriptedVehicleLanding::install(vehicle);
    (void) ScriptedVehicleReturn::install(vehicle);
    (void) ScriptedVehicleGoTo::install(vehicle);
}

bool ScriptedVehicleCommands::hasMode(const ScriptedVehicle &vehicle, uint32_t customMode)
{
    // A mode the vehicle announces among its available modes (a PX4 external mode, say) it has.
    if (const auto *autopilot = vehicle.findChild<ScriptedVehicleAutopilot *>(QString(), Qt::FindDirectChildrenOnly)) {
        const auto announced = [customMode](const ScriptedVehicleAutopilot::Mode &mode) { return mode.customMode == customMode; };
        if (std::any_of(autopilot->modes.cbegin(), autopilot->modes.cend(), announced)) {
            return true;
        }
    }
    if (vehicle.isPX4()) {
        return isPx4Mode((customMode >> 16) & 0xFF, (customMode >> 24) & 0xFF);
    }
    return !vehicle.isArduPilot() || isArduPilotMode(vehicle, customMode);
}

uint32_t ScriptedVehicleCommands::guidedMode(const ScriptedVehicle &vehicle)
{
    if (vehicle.isPX4()) {
        return (4u << 16) | (3u << 24);  // AUTO.LOITER
    }
    const ScriptedVehicleSteering::Kind kind = ScriptedVehicleSteering::kindOf(vehicle);
    const uint8_t type = vehicle.options().mavType;
    const bool vtol = (type >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) && (type <= MAV_TYPE_VTOL_RESERVED5);
    return ((kind == ScriptedVehicleSteering::Kind::Plane) || (kind == ScriptedVehicleSteering::Kind::Ground) || vtol) ? 15u : 4u;
}

double ScriptedVehicleCommands::altitudeInFrame(const ScriptedVehicle &vehicle, uint8_t frame, double altitude)
{
    if (!std::isfinite(altitude)) {
        return qQNaN();
    }
    const ScriptedVehicle::FlightState &f = vehicle.flightState();
    double relative = altitude;
    switch (frame) {
    case MAV_FRAME_GLOBAL:
    case MAV_FRAME_GLOBAL_INT:
        relative = altitude - f.homeAltitudeAmsl;
        break;
    default:
        // Above home, or above a terrain as flat as home. ArduPilot reads a zero there as the
        // altitude it has.
        if (vehicle.isArduPilot() && (altitude == 0.0)) {
            return qQNaN();
        }
        break;
    }
    return qMax(0.0, relative);
}

uint32_t ScriptedVehicleCommands::requestedCustomMode(const ScriptedVehicle &vehicle, const ScriptedVehicle::Command &setMode)
{
    if (!vehicle.isPX4()) {
        return static_cast<uint32_t>(setMode.params[1]);
    }
    const uint32_t main = static_cast<uint32_t>(setMode.params[1]) & 0xFF;
    uint32_t sub = static_cast<uint32_t>(setMode.params[2]) & 0xFF;
    if ((main == 4) && (sub == 0)) {
        sub = 4;  // the auto mode without a sub mode is the mission
    }
    return (main << 16) | (sub << 24);
}

void ScriptedVehicleCommands::script(uint16_t command, const QList<int> &results, int finalResult)
{
    _scripts[command] = Script{results, finalResult};
}

int ScriptedVehicleCommands::receivedCount(uint16_t command) const
{
    return static_cast<int>(std::count_if(_received.cbegin(), _received.cend(),
                                          [command](const ScriptedVehicle::Command &c) { return c.command == command; }));
}

ScriptedVehicle::Command ScriptedVehicleCommands::lastReceived(uint16_t command) const
{
    for (auto it = _received.crbegin(); it != _received.crend(); ++it) {
        if (it->command == command) {
            return *it;
        }
    }
    return ScriptedVehicle::Command();
}

void ScriptedVehicleCommands::_handle(const ScriptedVehicle::Command &command)
{
    _received.append(command);
    auto scriptIt = _scripts.find(command.command);
    if ((scriptIt != _scripts.end()) && !scriptIt->results.isEmpty()) {
        const int result = scriptIt->results.takeFirst();
        const int finalResult = scriptIt->finalResult;
        if (result == noAnswer) {
            return;
        }
        if (result == MAV_RESULT_IN_PROGRESS) {
            _vehicle.sendCommandAck(command, MAV_RESULT_IN_PROGRESS, 50);
            QTimer::singleShot(inProgressDelayMs, this, [this, command, finalResult]() { _vehicle.sendCommandAck(command, finalResult, 100); });
            return;
        }
        _vehicle.sendCommandAck(command, result);
        return;
    }
    _vehicle.answerCommand(command);
}

void ScriptedVehicleCommands::_installFlightHandlers()
{
    using Reply = ScriptedVehicle::CommandReply;
    using Command = ScriptedVehicle::Command;
    ScriptedVehicle &v = _vehicle;

    v.setCommandHandler(MAV_CMD_COMPONENT_ARM_DISARM, [](ScriptedVehicle &vehicle, const Command &c) {
        const bool arm = c.params[0] > 0.5f;
        const bool forced = (c.params[1] == 2989.0f) || (c.params[1] == 21196.0f);
        if (!arm && vehicle.flightState().relativeAltitude > 1.0 && !forced) {
            return Reply{MAV_RESULT_DENIED};  // no disarm in the air unless forced
        }
        vehicle.setArmed(arm);
        if (!arm) {
            vehicle.flightState().targetRelativeAltitude = 0;
            vehicle.flightState().relativeAltitude = 0;
        }
        vehicle.sendHeartbeat();
        return Reply{MAV_RESULT_ACCEPTED};
    });
    v.setCommandHandler(MAV_CMD_DO_SET_MODE, [](ScriptedVehicle &vehicle, const Command &c) {
        if (!(static_cast<int>(c.params[0]) & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)) {
            return Reply{MAV_RESULT_DENIED};
        }
        if (!hasMode(vehicle, requestedCustomMode(vehicle, c))) {
            // PX4's answer to a mode it cannot switch to; ArduPilot's to a mode number it has not.
            return Reply{vehicle.isPX4() ? MAV_RESULT_TEMPORARILY_REJECTED : MAV_RESULT_FAILED};
        }
        applyFlightMode(vehicle, requestedCustomMode(vehicle, c));
        vehicle.sendHeartbeat();
        return Reply{MAV_RESULT_ACCEPTED};
    });
    v.setCommandHandler(MAV_CMD_NAV_TAKEOFF, [](ScriptedVehicle &vehicle, const Command &c) {
        if (!vehicle.armed()) {
            return Reply{MAV_RESULT_TEMPORARILY_REJECTED};
        }
        vehicle.flightState().targetRelativeAltitude = (c.params[6] > 0.0f && std::isfinite(c.params[6])) ? c.params[6] : 10.0;
        return Reply{MAV_RESULT_ACCEPTED};
    });
    // Land and return change to the firmware's landing or return mode, as a mode change would.
    v.setCommandHandler(MAV_CMD_NAV_LAND, landOrReturn);
    v.setCommandHandler(MAV_CMD_NAV_RETURN_TO_LAUNCH, landOrReturn);
    // A reposition is flown at the vehicle's speed (ScriptedVehicleGoTo). With the change-mode flag
    // ArduPilot changes to GUIDED and PX4 to AUTO.LOITER first; without it ArduPilot takes it only
    // in GUIDED. A latitude and longitude left out (zero, or not a number) keep the position, an
    // altitude left out keeps the altitude.
    const ScriptedVehicle::CommandHandler reposition = [](ScriptedVehicle &vehicle, const Command &c) {
        if (!vehicle.armed()) {
            return Reply{MAV_RESULT_TEMPORARILY_REJECTED};
        }
        ScriptedVehicle::FlightState &f = vehicle.flightState();
        const bool changeMode = std::isfinite(c.params[1]) && (static_cast<int>(c.params[1]) & MAV_DO_REPOSITION_FLAGS_CHANGE_MODE);
        if (vehicle.isArduPilot() && !changeMode && (f.customMode != guidedMode(vehicle))) {
            return Reply{MAV_RESULT_DENIED};
        }
        QGeoCoordinate point(f.latitude, f.longitude);
        if (c.isCommandInt) {
            if (((c.x != 0) || (c.y != 0)) && (c.x != INT32_MAX) && (c.y != INT32_MAX)) {
                point = QGeoCoordinate(c.x / 1e7, c.y / 1e7);
            }
        } else if (std::isfinite(c.params[4]) && std::isfinite(c.params[5]) && ((c.params[4] != 0.0f) || (c.params[5] != 0.0f))) {
            point = QGeoCoordinate(c.params[4], c.params[5]);
        }
        const uint8_t frame = c.isCommandInt ? c.frame : uint8_t(MAV_FRAME_GLOBAL);
        const double altitude = altitudeInFrame(vehicle, frame, c.params[6]);
        if (changeMode) {
            f.customMode = guidedMode(vehicle);
            vehicle.sendHeartbeat();
        }
        const double speed = (c.params[0] > 0.0f) ? c.params[0] : 0.0;
        ScriptedVehicleGoTo::install(vehicle)->goTo(point, altitude, speed, std::isfinite(c.params[2]) ? std::fabs(c.params[2]) : 0.0);
        return Reply{MAV_RESULT_ACCEPTED};
    };
    v.setCommandHandler(MAV_CMD_DO_REPOSITION, reposition);
    v.setCommandHandler(MAV_CMD_DO_ORBIT, [](ScriptedVehicle &vehicle, const Command &c) {
        if (!vehicle.armed()) {
            return Reply{MAV_RESULT_TEMPORARILY_REJECTED};
        }
        vehicle.flightState().orbitRadius = std::fabs(c.params[0]);
        return Reply{MAV_RESULT_ACCEPTED};
    });
    v.setCommandHandler(MAV_CMD_DO_CHANGE_SPEED, [](ScriptedVehicle &, const Command &c) {
        return Reply{(c.params[1] > 0.0f || c.params[1] == -1.0f) ? MAV_RESULT_ACCEPTED : MAV_RESULT_DENIED};
    });
    v.setCommandHandler(MAV_CMD_DO_SET_MISSION_CURRENT, [](ScriptedVehicle &, const Command &c) {
        return Reply{(c.params[0] >= 0.0f && c.params[0] < 65535.0f) ? MAV_RESULT_ACCEPTED : MAV_RESULT_DENIED};
    });
    v.setCommandHandler(MAV_CMD_DO_PAUSE_CONTINUE, [](ScriptedVehicle &, const Command &) { return Reply{MAV_RESULT_ACCEPTED}; });
    v.setCommandHandler(MAV_CMD_DO_SET_HOME, [](ScriptedVehicle &, const Command &) { return Reply{MAV_RESULT_ACCEPTED}; });
    // A VTOL finishes its transition at once and reports the new state with its telemetry.
    v.setCommandHandler(MAV_CMD_DO_VTOL_TRANSITION, [](ScriptedVehicle &vehicle, const Command &c) {
        const auto state = static_cast<uint8_t>(c.params[0]);
        if (state != MAV_VTOL_STATE_FW && state != MAV_VTOL_STATE_MC) {
            return Reply{MAV_RESULT_DENIED};
        }
        vehicle.flightState().vtolState = state;
        return Reply{MAV_RESULT_ACCEPTED};
    });
    v.setCommandHandler(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, [](ScriptedVehicle &, const Command &) { return Reply{MAV_RESULT_ACCEPTED}; });
}
