#pragma once

// Actuator testing: the setup page's sliders drive single outputs with MAV_CMD_ACTUATOR_TEST,
// one command in flight at a time, cycling over the driven outputs; an output whose value is not
// refreshed within 100 ms is stopped.

#include "QmlObjectListModel.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ActuatorTestingLog)

class Vehicle;

namespace ActuatorTesting {

class Actuator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(float min READ min CONSTANT)
    Q_PROPERTY(float max READ max CONSTANT)
    Q_PROPERTY(float defaultValue READ defaultValue CONSTANT)
    Q_PROPERTY(int function READ function CONSTANT)
    Q_PROPERTY(bool isMotor READ isMotor CONSTANT)

public:
    Actuator(QObject *parent, const QString &label, float min, float max, float defaultValue, int function, bool isMotor);

    QString label() const { return _label; }
    float min() const { return _min; }
    float max() const { return _max; }
    float defaultValue() const { return _defaultValue; }
    int function() const { return _function; }
    bool isMotor() const { return _isMotor; }

private:
    const QString _label;
    const float _min;
    const float _max;
    const float _defaultValue;
    const int _function;
    const bool _isMotor;
};

class ActuatorTest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *actuators READ actuators NOTIFY actuatorsChanged)
    Q_PROPERTY(ActuatorTesting::Actuator *allMotorsActuator READ allMotorsActuator NOTIFY actuatorsChanged)
    Q_PROPERTY(bool hadFailure READ hadFailure NOTIFY hadFailureChanged)

public:
    static constexpr int watchdogIntervalMs = 100;
    /// Held actuators are refreshed with at most one command per this interval (a fast link
    /// answers within microseconds; resending on every answer would flood it). Stops go out at once.
    static constexpr int commandSpacingMs = 40;

    explicit ActuatorTest(Vehicle *vehicle, QObject *parent = nullptr);
    ~ActuatorTest() override;

    QmlObjectListModel *actuators() { return _actuators; }
    Actuator *allMotorsActuator() const { return _allMotorsActuator; }
    bool hadFailure() const { return _hadFailure; }

    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setChannelTo(int index, float value);
    Q_INVOKABLE void stopControl(int index);

    /// Replaces the test list (the actuators become children of this object).
    void rebuildActuatorList(const QList<Actuator *> &actuators);
    void clearTestStates();

signals:
    void actuatorsChanged();
    void hadFailureChanged();

private:
    enum class State {
        Quiet,
        Driving,
        StopPending,
        StopSent,
    };
    struct TestState
    {
        State state = State::Quiet;
        float value = 0.f;
        QElapsedTimer lastUpdate;
    };

    static void _commandResult(void *data, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode);
    void _handleResult(uint8_t result, VehicleTypes::MavCmdResultFailureCode_t failureCode);
    void _watchdog();
    void _sendNext();
    void _sendCommand(int index, float value, float timeout);

    Vehicle *const _vehicle;
    QmlObjectListModel *const _actuators;
    Actuator *_allMotorsActuator = nullptr;
    QList<TestState> _states;
    int _currentState = -1;
    bool _active = false;
    bool _commandInProgress = false;
    bool _hadFailure = false;
    QTimer _watchdogTimer;
    QTimer _spacingTimer;
    QElapsedTimer _lastCommandSent;
};

} // namespace ActuatorTesting
