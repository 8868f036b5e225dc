#include "ScriptedVehicleFlightModes.h"

#include "ScriptedVehicleCommands.h"

ScriptedVehicleFlightModes *ScriptedVehicleFlightModes::install(ScriptedVehicle &vehicle)
{
    if (auto *existing = vehicle.findChild<ScriptedVehicleFlightModes *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ScriptedVehicleFlightModes(vehicle);
}

ScriptedVehicleFlightModes::ScriptedVehicleFlightModes(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    using Reply = ScriptedVehicle::CommandReply;
    using Command = ScriptedVehicle::Command;
    ScriptedVehicleCommands *const commands = ScriptedVehicleCommands::install(vehicle);

    // The built-in mode change (with its descent for Land and its flight home for RTL) does the work
    // of a taken mode.
    const ScriptedVehicle::CommandHandler builtInSetMode = vehicle.commandHandler(MAV_CMD_DO_SET_MODE);
    vehicle.setCommandHandler(MAV_CMD_DO_SET_MODE, [this, builtInSetMode](ScriptedVehicle &v, const Command &c) {
        requestedModes.append(ScriptedVehicleCommands::requestedCustomMode(v, c));
        if (ignoreModeChanges) {
            return Reply{MAV_RESULT_ACCEPTED, !acknowledgeIgnored};
        }
        return builtInSetMode(v, c);
    });
    vehicle.setCommandHandler(MAV_CMD_MISSION_START, [this](ScriptedVehicle &v, const Command &) {
        ++missionStarts;
        if (!v.armed()) {
            return Reply{MAV_RESULT_DENIED};
        }
        if (ignoreModeChanges) {
            return Reply{MAV_RESULT_ACCEPTED, !acknowledgeIgnored};
        }
        setMode(autoMode);
        return Reply{MAV_RESULT_ACCEPTED};
    });

    // SET_MODE is a message: the command protocol takes the mode unless it is ignored here; a taken
    // mode is told at once.
    commands->takesMode = [this](uint32_t customMode) {
        requestedModes.append(customMode);
        return !ignoreModeChanges;
    };
    vehicle.addHandler(MAVLINK_MSG_ID_SET_MODE, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_set_mode_t in;
        mavlink_msg_set_mode_decode(&message, &in);
        if (!ignoreModeChanges && (in.target_system == std::min<uint32_t>(v.options().systemId, 255))) {
            v.sendHeartbeat();
        }
    });
}

void ScriptedVehicleFlightModes::setMode(uint32_t customMode)
{
    _vehicle.flightState().customMode = customMode;
    _vehicle.sendHeartbeat();
}
