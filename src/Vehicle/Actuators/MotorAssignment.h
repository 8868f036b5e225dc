#pragma once

// Motor identification: spins one motor output function after the other for half a second, the
// user clicks on the geometry picture the motor that turned, and at the end the output-function
// parameters are rewritten so that each channel drives the motor it is wired to. An aborted or
// refused run puts back the function values it had found.

#include "QmlObjectListModel.h"
#include "VehicleTypes.h"

#include <QtCore/QBitArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MotorAssignmentLog)

class Fact;
class Vehicle;

class MotorAssignment : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle = 0,
        Init = 1,
        Running = 2,
    };

    static constexpr float spinThrust = 0.15f;
    static constexpr float spinSeconds = 0.5f;

    MotorAssignment(QObject *parent, Vehicle *vehicle, QmlObjectListModel *actuatorOutputs);

    /// Prepares a run over `numMotors` motors (functions firstMotorFunction onwards) with the
    /// output `selectedActuatorOutput`; false (with the reason as message) when it cannot start.
    bool initAssignment(int selectedActuatorOutput, int firstMotorFunction, int numMotors);
    void start();
    /// The user identified motor `motorIndex` as the one that just turned.
    void selectMotor(int motorIndex);
    void spinCurrentMotor();
    void abort();

    State state() const { return _state; }
    bool active() const { return _state == State::Running; }
    QString message() const { return _message; }
    /// Shows `message` as the reason the procedure cannot be offered.
    void refuse(const QString &message) { _setMessage(message); }
    /// The number of motors identified so far in this run.
    int selectedCount() const { return int(_selectedMotors.size()); }

signals:
    void activeChanged();
    void messageChanged();
    void onAbort();

private slots:
    void spinTimeout();

private:
    static void _commandResult(void *data, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode);
    void _handleResult(uint8_t result, VehicleTypes::MavCmdResultFailureCode_t failureCode);
    void sendMavlinkRequest(int function, float value);
    void _setMessage(const QString &message);
    void _setState(State state);
    bool _restoreFunctions();

    Vehicle *const _vehicle;
    QmlObjectListModel *const _actuatorOutputs;
    int _selectedActuatorOutput = -1;
    int _functionMotor1 = 0;
    int _numMotors = 0;
    QTimer _spinTimer;
    State _state = State::Idle;
    bool _assignMotors = false;
    QList<int> _selectedMotors;
    bool _commandInProgress = false;
    QList<QList<QPointer<Fact>>> _functionFacts;
    /// The function values found when the run was prepared, in the order of _functionFacts.
    QList<QList<int>> _initialFunctions;
    bool _functionsWritten = false;
    QString _message;
};
