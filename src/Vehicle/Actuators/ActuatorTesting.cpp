/*
 * Turns slider values into actuator test commands for the vehicle and requests a stop for a held
 * output once its updates cease. User requests and the watchdog merely change a state per output;
 * one send routine then picks the next output in turn and issues a single command. The vehicle's
 * answer comes back through a static handler, frees the slot and triggers the next send, which
 * keeps held outputs refreshed. The state list runs parallel to the actuator model by index, so
 * both have to be rebuilt together.
 */
#include "ActuatorTesting.h"

#include "MOXAppMessage.h"
#include "Vehicle.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(ActuatorTestingLog, "Vehicle.Actuators.ActuatorTesting")

namespace ActuatorTesting {

Actuator::Actuator(QObject *parent, const QString &label, float min, float max, float defaultValue, int function, bool isMotor)
    : QObject(parent)
    , _label(label)
    , _min(min)
    , _max(max)
    , _defaultValue(defaultValue)
    , _function(function)
    , _isMotor(isMotor)
{
}

ActuatorTest::ActuatorTest(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _actuators(new QmlObjectListModel(this))
{
    _watchdogTimer.setInterval(watchdogIntervalMs);
    connect(&_watchdogTimer, &QTimer::timeout, this, &ActuatorTest::_watchdog);
    _watchdogTimer.start();
    _spacingTimer.setSingleShot(true);
    connect(&_spacingTimer, &QTimer::timeout, this, &ActuatorTest::_sendNext);
}

ActuatorTest::~ActuatorTest()
{
    _actuators->clearAndDeleteContents();
    delete _allMotorsActuator;
}

// The states are reset after the model is filled because their number is taken from it. The signal
// comes last so that listeners find both in step.
void ActuatorTest::rebuildActuatorList(const QList<Actuator *> &actuators)
{
    _actuators->clearAndDeleteContents();
    if (_allMotorsActuator) {
        // Deletion is deferred because bindings may still hold this pointer until actuatorsChanged
        // makes them read the property again.
        _allMotorsActuator->deleteLater();
        _allMotorsActuator = nullptr;
    }
    Actuator *lastMotor = nullptr;
    for (Actuator *actuator : actuators) {
        actuator->setParent(this);
        _actuators->append(actuator);
        if (actuator->isMotor()) {
            lastMotor = actuator;
        }
    }
    // The combined entry copies limits, default and function from the last motor of the list: with
    // motors for functions 101 and 102 it carries 102. Without a motor it stays null.
    if (lastMotor) {
        _allMotorsActuator = new Actuator(this, tr("All Motors"), lastMotor->min(), lastMotor->max(), lastMotor->defaultValue(),
                                          lastMotor->function(), true);
    }
    clearTestStates();
    emit actuatorsChanged();
}

void ActuatorTest::clearTestStates()
{
    _states.clear();
    // With -1 the next round starts at index 0, and the answer to a command still under way fails
    // the range check in _handleResult instead of changing a new entry.
    _currentState = -1;
    _states.resize(_actuators->count());
}

void ActuatorTest::setActive(bool active)
{
    qCDebug(ActuatorTestingLog) << "setting active: " << active;
    // stopControl does not look at _active, so the stops queued here still go out after the flag
    // is cleared.
    if (!active) {
        stopControl(-1);
    }
    _active = active;
}

// Each call restarts the timeout that _watchdog measures, so a held slider has to repeat its
// value. A new value also replaces a stop that is still pending.
void ActuatorTest::setChannelTo(int index, float value)
{
    if (!_active || index < 0 || index >= _states.size()) {
        return;
    }
    qCDebug(ActuatorTestingLog) << "setting actuator: index:" << index << "value:" << value;
    TestState &state = _states[index];
    state.state = State::Driving;
    state.value = value;
    state.lastUpdate.start();
    _sendNext();
}

// An index of -1 addresses all outputs. Outputs that are not Driving are left alone, so a repeated
// stop sends no second command.
void ActuatorTest::stopControl(int index)
{
    if (index < -1 || index >= _states.size()) {
        return;
    }
    qCDebug(ActuatorTestingLog) << "stop actuator control: index:" << index;
    for (int i = 0; i < _states.size(); ++i) {
        if ((index == -1 || index == i) && _states.at(i).state == State::Driving) {
            _states[i].state = State::StopPending;
        }
    }
    _sendNext();
}

// Timer and limit are both 100 ms, so a stale output is noticed some 100 to 200 ms after its last
// update: refreshed at 30 ms, it passes the tick at 100 ms (70 elapsed) and is stopped at 200 ms
// (170 elapsed).
void ActuatorTest::_watchdog()
{
    for (int i = 0; i < _states.size(); ++i) {
        TestState &state = _states[i];
        if (state.state == State::Driving && state.lastUpdate.isValid() && state.lastUpdate.elapsed() > watchdogIntervalMs) {
            state.state = State::StopPending;
            qCWarning(ActuatorTestingLog) << "Stopping actuator due to timeout:" << i;
        }
    }
    _sendNext();
}

void ActuatorTest::_sendNext()
{
    // A request made meanwhile is not lost: it stays in its state entry until _handleResult calls
    // this method again.
    if (_commandInProgress) {
        return;
    }
    const int count = int(_states.size());
    // One pending stop lifts the spacing limit and holds back all driving commands until the stops
    // have been sent.
    const bool stopWaiting = std::any_of(_states.cbegin(), _states.cend(), [](const TestState &s) { return s.state == State::StopPending; });
    if (!stopWaiting && _lastCommandSent.isValid() && (_lastCommandSent.elapsed() < commandSpacingMs)) {
        if (!_spacingTimer.isActive()) {
            // Waits for the rest of the interval: 15 ms after the last command the timer runs for
            // 25 ms.
            _spacingTimer.start(int(commandSpacingMs - _lastCommandSent.elapsed()));
        }
        return;
    }
    // Starting behind the output served last gives each one its turn: with 0, 2 and 3 driven and 0
    // just sent, 2 follows. An empty list skips the loop, so there is no modulo by zero.
    for (int i = 0; i < count; ++i) {
        _currentState = (_currentState + 1) % count;
        TestState &state = _states[_currentState];
        if (state.state == State::Driving && !stopWaiting) {
            _sendCommand(_currentState, state.value, 1.f);
            return;
        }
        if (state.state == State::StopPending) {
            // Set before sending, so that the answer finds StopSent and can move the output to
            // Quiet.
            state.state = State::StopSent;
            _sendCommand(_currentState, std::numeric_limits<float>::quiet_NaN(), 0.f);
            return;
        }
    }
}

void ActuatorTest::_sendCommand(int index, float value, float timeout)
{
    if (!_vehicle) {
        return;
    }
    const int function = _actuators->value<Actuator *>(index)->function();
    qCDebug(ActuatorTestingLog) << "Sending actuator test function:" << function << "value:" << value;
    // The queue keeps the handler data until the vehicle answers; a guarded pointer lets this
    // object go away in the meantime (the model is rebuilt when the metadata changes).
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    handler.resultHandler = &ActuatorTest::_commandResult;
    handler.resultHandlerData = new QPointer<ActuatorTest>(this);
    // Set before the call, because a handler run from within it would clear the flag first and
    // setting it afterwards would block further sends.
    _commandInProgress = true;
    _lastCommandSent.start();
    _vehicle->sendCommandLongWithHandler(&handler, 1, MAV_CMD_ACTUATOR_TEST, value, timeout, 0.f, 0.f, float(1000 + function), 0.f, 0.f);
}

void ActuatorTest::_commandResult(void *data, int, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    // The handler owns the guard and frees it, so it must run once per command. The copy tells
    // whether the object still exists.
    auto *guard = static_cast<QPointer<ActuatorTest> *>(data);
    QPointer<ActuatorTest> test = *guard;
    delete guard;
    if (test) {
        test->_handleResult(ack.result, failureCode);
    }
}

void ActuatorTest::_handleResult(uint8_t result, VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    _commandInProgress = false;
    // Without an answer there is no result to judge, so the state stays as it is; an output still
    // Driving gets its value again on its next turn.
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        _sendNext();
        return;
    }
    const bool inRange = _currentState >= 0 && _currentState < _states.size();
    // A refused output goes Quiet, or it would be sent and refused again on each turn. The message
    // appears for the first failure, after which _hadFailure stays set.
    if (result != MAV_RESULT_ACCEPTED) {
        if (inRange) {
            _states[_currentState].state = State::Quiet;
        }
        if (!_hadFailure) {
            QString text;
            switch (result) {
            case MAV_RESULT_TEMPORARILY_REJECTED: text = tr("Actuator test command temporarily rejected"); break;
            case MAV_RESULT_DENIED: text = tr("Actuator test command denied"); break;
            case MAV_RESULT_UNSUPPORTED: text = tr("Actuator test command not supported"); break;
            default: text = tr("Actuator test command failed"); break;
            }
            MOX::showAppMessage(text);
            _hadFailure = true;
            emit hadFailureChanged();
        }
    } else if (inRange && _states.at(_currentState).state == State::StopSent) {
        // An output that setChannelTo switched back to Driving while its stop was under way does
        // not get here, so the newer request survives the answer.
        _states[_currentState].state = State::Quiet;
    }
    _sendNext();
}

} // namespace ActuatorTesting
