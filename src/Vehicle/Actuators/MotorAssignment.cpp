/*
 * Runs the motor identification as a state machine: initAssignment() checks the outputs and goes
 * to Init, start() goes to Running, and the last accepted selectMotor() or an abort() returns to
 * Idle. While running, the timer leads to one actuator test command per step, and each click
 * restarts the timer for the next motor. _functionFacts and _initialFunctions are parallel tables
 * taken in initAssignment(); start(), selectMotor() and _restoreFunctions() work on them, so
 * nothing can run before that call has succeeded.
 */
#include "MotorAssignment.h"

#include "ActuatorOutputs.h"
#include "Fact.h"
#include "MOXAppMessage.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

MOX_LOGGING_CATEGORY(MotorAssignmentLog, "Vehicle.Actuators.MotorAssignment")

MotorAssignment::MotorAssignment(QObject *parent, Vehicle *vehicle, QmlObjectListModel *actuatorOutputs)
    : QObject(parent)
    , _vehicle(vehicle)
    , _actuatorOutputs(actuatorOutputs)
{
    // Single shot: one timeout makes one spin attempt, and the next motor waits until
    // selectMotor() starts the timer again.
    _spinTimer.setSingleShot(true);
    _spinTimer.setInterval(1000);
    connect(&_spinTimer, &QTimer::timeout, this, &MotorAssignment::spinTimeout);
}

void MotorAssignment::_setMessage(const QString &message)
{
    _message = message;
    emit messageChanged();
}

void MotorAssignment::_setState(State state)
{
    _state = state;
    emit activeChanged();
}

bool MotorAssignment::initAssignment(int selectedActuatorOutput, int firstMotorFunction, int numMotors)
{
    if (_state != State::Idle) {
        qCWarning(MotorAssignmentLog) << "Already init/running";
    }
    // The index is checked before it is used to fetch an output, and numMotors must be positive
    // because it sizes the bit arrays below.
    if (selectedActuatorOutput < 0 || selectedActuatorOutput >= _actuatorOutputs->count() || numMotors <= 0) {
        _setMessage(tr("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to an output."));
        return false;
    }

    // Both tables are indexed by output and then by channel. The facts are held by QPointer
    // because they may be destroyed during the run, while the plain values remain for the
    // rollback.
    _functionFacts.clear();
    _initialFunctions.clear();
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        QList<Fact *> facts;
        _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i)->getAllChannelFunctions(facts);
        QList<QPointer<Fact>> guarded;
        QList<int> values;
        for (Fact *fact : std::as_const(facts)) {
            guarded.append(fact);
            values.append(fact->rawValue().toInt());
        }
        _functionFacts.append(guarded);
        _initialFunctions.append(values);
    }

    // One bit per motor, so a motor found on several channels counts once. With firstMotorFunction
    // 101 and four motors, the value 103 sets bit 2 and the value 105 is ignored.
    QBitArray here(numMotors);
    QBitArray elsewhere(numMotors);
    for (int i = 0; i < _initialFunctions.size(); ++i) {
        for (const int value : std::as_const(_initialFunctions.at(i))) {
            if (value >= firstMotorFunction && value < firstMotorFunction + numMotors) {
                (i == selectedActuatorOutput ? here : elsewhere).setBit(value - firstMotorFunction);
            }
        }
    }
    const int assigned = (here | elsewhere).count(true);
    const int assignedHere = here.count(true);
    const QString outputName = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(selectedActuatorOutput)->label();
    const qsizetype channelsHere = _functionFacts.at(selectedActuatorOutput).size();
    _assignMotors = false;
    QString extra;
    // Motors are reassigned only if the selected output has none of them and has enough channels.
    // For four motors, two on another output lead to a reassignment, but two on the selected
    // output are refused as incomplete. When all four are assigned and at least one is here, no
    // branch applies and the existing assignment is used as it is.
    if (assigned == 0 && channelsHere >= numMotors) {
        _assignMotors = true;
        extra = tr("<br />No motors are assigned yet.\nBy saying yes, all motors will be assigned to the first %1 channels of the selected output (%2)\n "
                   "(you can also first assign all motors, then start the identification).<br />")
                    .arg(numMotors)
                    .arg(outputName);
    } else if (assigned > 0 && assignedHere == 0 && channelsHere >= numMotors) {
        _assignMotors = true;
        extra = tr("<br />Motors are currently assigned to a different output.\nBy saying yes, all motors will be reassigned to the first %1 "
                   "channels of the selected output (%2).<br />")
                    .arg(numMotors)
                    .arg(outputName);
    } else if (assigned < numMotors) {
        _setMessage(tr("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to an output."));
        return false;
    }

    _setMessage(tr("This will automatically spin individual motors at 15% thrust.<br /><br />\n"
                   "<b>Warning: Only proceed if you removed all propellers</b>.<br />\n"
                   "%1\n"
                   "<br />\n"
                   "The procedure is as following:<br />\n"
                   "- After confirming, the first motor starts to spin for 0.5 seconds.<br />\n"
                   "- Then click on the motor that was spinning.<br />\n"
                   "- The above steps are repeated for all motors.<br />\n"
                   "- The motor output functions will automatically be reassigned by the selected order.<br />\n"
                   "<br />\n"
                   "Do you wish to proceed?")
                    .arg(extra));
    // Nothing has been written to the parameters yet; the run is only described here and waits in
    // Init for start().
    _selectedActuatorOutput = selectedActuatorOutput;
    _functionMotor1 = firstMotorFunction;
    _numMotors = numMotors;
    _selectedMotors.clear();
    _functionsWritten = false;
    _setState(State::Init);
    return true;
}

void MotorAssignment::start()
{
    if (_state != State::Init) {
        qCWarning(MotorAssignmentLog) << "Invalid state";
        return;
    }
    if (_assignMotors) {
        // Clearing covers every output and comes before the new values are written; the other way
        // round it would wipe them again, and without it a motor function could stay on two
        // channels.
        for (const QList<QPointer<Fact>> &facts : std::as_const(_functionFacts)) {
            for (const QPointer<Fact> &fact : facts) {
                const int value = fact ? fact->rawValue().toInt() : 0;
                if (fact && value >= _functionMotor1 && value < _functionMotor1 + _numMotors) {
                    fact->setRawValue(0);
                }
            }
        }
        const QList<QPointer<Fact>> &selected = _functionFacts.at(_selectedActuatorOutput);
        for (int i = 0; i < _numMotors && i < selected.size(); ++i) {
            if (selected.at(i)) {
                selected.at(i)->setRawValue(_functionMotor1 + i);
            }
        }
        // Tells abort() that the parameters now differ from what the user had and must be put
        // back.
        _functionsWritten = true;
    }
    _setState(State::Running);
    // The first spin waits 3 s if the functions were just rewritten, otherwise 1 s; selectMotor()
    // sets 1 s for the later ones.
    _spinTimer.setInterval(_assignMotors ? 3000 : 1000);
    _spinTimer.start();
}

void MotorAssignment::spinTimeout()
{
    spinCurrentMotor();
}

void MotorAssignment::spinCurrentMotor()
{
    // One test command at a time: until the answer arrives, further spin requests are dropped.
    if (_commandInProgress) {
        return;
    }
    _spinTimer.stop();
    if (_state != State::Running || _selectedMotors.size() >= _numMotors) {
        // Never spin a function outside the motors of this run.
        return;
    }
    // The count of clicks so far selects the function, so after two clicks with a first function
    // of 101, function 103 spins. Calling this again before a click repeats the same motor.
    const int function = _functionMotor1 + int(_selectedMotors.size());
    qCDebug(MotorAssignmentLog) << "Sending actuator test function:" << function << "value:" << spinThrust;
    sendMavlinkRequest(function, spinThrust);
}

void MotorAssignment::sendMavlinkRequest(int function, float value)
{
    if (!_vehicle) {
        return;
    }
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    handler.resultHandler = &MotorAssignment::_commandResult;
    // Guarded: the procedure may go with its vehicle before the answer comes.
    handler.resultHandlerData = new QPointer<MotorAssignment>(this);
    // Set before sending, so that a result delivered during the call could still clear it.
    _commandInProgress = true;
    // The function number is sent with 1000 added, so function 101 goes out as 1101.
    _vehicle->sendCommandLongWithHandler(&handler, 1, MAV_CMD_ACTUATOR_TEST, value, spinSeconds, 0.f, 0.f, float(1000 + function), 0.f, 0.f);
}

void MotorAssignment::_commandResult(void *data, int, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    auto *guard = static_cast<QPointer<MotorAssignment> *>(data);
    // The heap-allocated guard belongs to this callback and is freed whether or not the object
    // still exists; the local copy is what gets tested.
    QPointer<MotorAssignment> assignment = *guard;
    delete guard;
    if (assignment) {
        assignment->_handleResult(ack.result, failureCode);
    }
}

void MotorAssignment::_handleResult(uint8_t result, VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    _commandInProgress = false;
    // Without an answer the run stays in Running, and with the flag cleared the same motor can be
    // spun again.
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        return;
    }
    if (result != MAV_RESULT_ACCEPTED) {
        abort();
        MOX::showAppMessage(tr("Actuator test command failed"));
    }
}

void MotorAssignment::selectMotor(int motorIndex)
{
    if (_state != State::Running) {
        qCDebug(MotorAssignmentLog) << "Not running";
        return;
    }
    // Duplicates are rejected because the list must end as a permutation of all motors; a repeated
    // index would give two functions the same motor.
    if (motorIndex < 0 || motorIndex >= _numMotors || _selectedMotors.contains(motorIndex)) {
        qCWarning(MotorAssignmentLog) << "Ignoring motor" << motorIndex << "not among the motors still to identify";
        return;
    }
    // The position in the list is the offset of the function that was spun, and the stored value
    // is the motor the user saw turning.
    _selectedMotors.append(motorIndex);
    if (_selectedMotors.size() < _numMotors) {
        _spinTimer.setInterval(1000);
        _spinTimer.start();
        return;
    }
    for (const QList<QPointer<Fact>> &facts : std::as_const(_functionFacts)) {
        for (const QPointer<Fact> &fact : facts) {
            const int value = fact ? fact->rawValue().toInt() : 0;
            if (fact && value >= _functionMotor1 && value < _functionMotor1 + _numMotors) {
                // A channel takes the function of the motor it really turned. With functions from
                // 101 and clicks 2, 0, 1, the channel holding 101 gets 103, 102 becomes 101 and
                // 103 becomes 102. The old value is read just before its own fact is written, so
                // the swaps do not disturb each other.
                fact->setRawValue(_functionMotor1 + _selectedMotors.at(value - _functionMotor1));
            }
        }
    }
    _functionsWritten = false;
    _setState(State::Idle);
}

bool MotorAssignment::_restoreFunctions()
{
    bool restored = false;
    for (int i = 0; i < _functionFacts.size() && i < _initialFunctions.size(); ++i) {
        for (int c = 0; c < _functionFacts.at(i).size() && c < _initialFunctions.at(i).size(); ++c) {
            Fact *fact = _functionFacts.at(i).at(c);
            const int initial = _initialFunctions.at(i).at(c);
            // Only changed values are written, so the return value tells abort() whether there is
            // anything to report.
            if (fact && fact->rawValue().toInt() != initial) {
                fact->setRawValue(initial);
                restored = true;
            }
        }
    }
    return restored;
}

void MotorAssignment::abort()
{
    _spinTimer.stop();
    // Read before _setState() overwrites it. An abort from Init or Idle has nothing to restore but
    // still emits onAbort().
    const bool wasRunning = _state == State::Running;
    _setState(State::Idle);
    // The run had moved the motors to the selected output: put back what was there, so that an
    // interrupted identification never leaves the motors silently remapped.
    if (wasRunning && _functionsWritten) {
        _functionsWritten = false;
        if (_restoreFunctions()) {
            qCWarning(MotorAssignmentLog) << "Motor identification aborted; output functions restored";
            MOX::showAppMessage(tr("Motor identification was aborted: the motor output functions were set back to their earlier values."));
        }
    }
    emit onAbort();
}
