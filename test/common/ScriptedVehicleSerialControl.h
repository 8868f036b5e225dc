#pragma once

#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

class QProcess;

/// The vehicle side of the MAVLink shell: SERIAL_CONTROL for device 10 (SERIAL_CONTROL_DEV_SHELL)
/// is bridged to a real shell running in a pseudo-terminal (python3's pty module spawns it), as an
/// autopilot bridges it to its own shell. The first message with data starts the shell; its bytes
/// are the shell's keyboard input. Whatever the terminal puts out (the echo of the input included)
/// goes back to the station in SERIAL_CONTROL messages of at most 70 bytes with the REPLY flag. As
/// on an autopilot, whose shell is up before anyone types, input waits until the new shell has
/// shown its prompt. A message without the EXCLUSIVE flag and without data ends the shell.
class ScriptedVehicleSerialControl : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t shellDevice = 10;
    static constexpr int payloadSize = 70;

    /// Installs the bridge on the vehicle; it lives as long as the vehicle.
    static ScriptedVehicleSerialControl *install(ScriptedVehicle &vehicle);

    /// The shell's command line; by default /bin/sh with a prompt of "nsh> ". Another program
    /// is taken to print no prompt: it gets its input a moment after it started.
    void setShellCommand(const QStringList &command)
    {
        _shellCommand = command;
        _printsPrompt = false;
    }
    /// Sends bytes to the station as shell output (tests use it for output no shell would make).
    void sendOutput(const QByteArray &bytes);
    bool shellRunning() const;
    /// Everything the station sent to the shell device, in order.
    const QByteArray &input() const { return _input; }
    /// The data counts of the station's SERIAL_CONTROL messages for the shell, in order.
    const QList<int> &inputCounts() const { return _inputCounts; }

signals:
    void shellStarted();
    void shellFinished();

private:
    explicit ScriptedVehicleSerialControl(ScriptedVehicle &vehicle);
    ~ScriptedVehicleSerialControl() override;

    void _handle(const mavlink_message_t &message);
    bool _startShell();
    void _stopShell();
    void _writeInput();

    ScriptedVehicle &_vehicle;
    QProcess *_shell = nullptr;
    QStringList _shellCommand;
    QTemporaryDir _home;  ///< holds the shell's start-up file, which sets the prompt
    QByteArray _input;
    QByteArray _pendingInput;  ///< typed before the new shell showed its prompt
    bool _promptShown = false;
    bool _printsPrompt = true;  ///< input waits for the prompt, however slowly the shell starts
    QList<int> _inputCounts;
};
