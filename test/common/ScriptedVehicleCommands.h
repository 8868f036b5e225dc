#pragma once

// The command protocol of the scripted vehicle: COMMAND_LONG and COMMAND_INT are decoded,
// dispatched to the vehicle's command handlers and acknowledged with COMMAND_ACK. A test can
// script the answers of a command per received try: a MAV_RESULT, IN_PROGRESS followed by a final
// result, or no answer at all. Without a script the built-in flight behaviour answers (arm and
// disarm, mode changes, take-off, land, return, reposition, orbit, speed, current mission item;
// message requests and intervals as the vehicle itself answers them), a multirotor in its return mode flies home (ScriptedVehicleReturn), and one
// landed by itself or left armed on the ground disarms (ScriptedVehicleLanding); an unknown
// command gets MAV_RESULT_UNSUPPORTED, as the protocol asks. MAV_CMD_DO_SET_MODE carries the custom
// mode in param2 for ArduPilot, which answers MAV_RESULT_FAILED for a mode number it has not; PX4
// takes its main mode in param2 and its sub mode in param3 and answers
// MAV_RESULT_TEMPORARILY_REJECTED for a mode it does not have. SET_MODE with a mode the firmware
// has not changes nothing. A reposition is flown there (ScriptedVehicleGoTo).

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

    /// Whether the vehicle's firmware has the custom mode (ArduPilot's mode numbers of the vehicle's
    /// type, PX4's main and sub modes); SET_MODE and MAV_CMD_DO_SET_MODE leave the mode otherwise.
    static bool hasMode(const ScriptedVehicle &vehicle, uint32_t customMode);
    /// The mode a go-to is flown in: ArduCopter GUIDED 4, ArduPlane and ArduRover GUIDED 15, PX4 AUTO.LOITER.
    static uint32_t guidedMode(const ScriptedVehicle &vehicle);
    /// An altitude in a MAV_FRAME as metres above home (at least 0); NaN where it keeps the
    /// altitude it has (not a number, or ArduPilot's zero above home).
    static double altitudeInFrame(const ScriptedVehicle &vehicle, uint8_t frame, double altitude);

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
