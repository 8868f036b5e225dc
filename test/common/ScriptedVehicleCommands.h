#pragma once

// The command protocol of the scripted vehicle: COMMAND_LONG and COMMAND_INT are decoded,
// dispatched to the vehicle's command handlers and acknowledged with COMMAND_ACK. A test can
// script the answers of a command per received try: a MAV_RESULT, IN_PROGRESS followed by a final
// result, or no answer at all. Without a script the built-in flight behaviour answers (arm and
// disarm, mode changes, take-off, land, return, reposition, orbit, speed, current mission item,
// message requests), a multirotor in its return mode flies home (ScriptedVehicleReturn), and one
// landed by itself or left armed on the ground disarms (ScriptedVehicleLanding); an unknown
// command gets MAV_RESULT_UNSUPPORTED, as the protocol asks. MAV_CMD_DO_SET_MODE carries the custom
// mode in param2 for ArduPilot; PX4 takes its main mode in param2 and its sub mode in param3 and
// answers MAV_RESULT_TEMPORARILY_REJECTED for a mode it does not have.

#include "ScriptedVehicle.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>

#include <functional>

class ScriptedVehicleCommands : public QObject
{
    Q_OBJECT

public:
    static constexpr int noAnswer = -1;
    static constexpr int inProgressDelayMs = 300;

    /// Installs the protocol (and the built-in handlers) on the vehicle; owned by the vehicle.
    static ScriptedVehicleCommands *install(ScriptedVehicle &vehicle);

    /// The answers to the next tries of a command, in order (noAnswer: stay silent;
    /// MAV_RESULT_IN_PROGRESS: an in-progress ack, then finalResult after a short delay). Tries
    /// beyond the list get the built-in behaviour.
    void script(uint16_t command, const QList<int> &results, int finalResult = MAV_RESULT_ACCEPTED);
    void clearScripts() { _scripts.clear(); }

    /// Whether the vehicle takes a mode asked for with the SET_MODE message; unset: every mode.
    std::function<bool(uint32_t customMode)> takesMode;

    /// The custom mode a MAV_CMD_DO_SET_MODE asks for, as the vehicle's firmware reads it.
    static uint32_t requestedCustomMode(const ScriptedVehicle &vehicle, const ScriptedVehicle::Command &setMode);

    const QList<ScriptedVehicle::Command> &received() const { return _received; }
    int receivedCount(uint16_t command) const;
    ScriptedVehicle::Command lastReceived(uint16_t command) const;

private:
    explicit ScriptedVehicleCommands(ScriptedVehicle &vehicle);
    void _handle(const ScriptedVehicle::Command &command);
    void _installFlightHandlers();

    struct Script {
        QList<int> results;
        int finalResult = MAV_RESULT_ACCEPTED;
    };
    ScriptedVehicle &_vehicle;
    QMap<uint16_t, Script> _scripts;
    QList<ScriptedVehicle::Command> _received;
};
