#pragma once

// Configuration actions of actuator outputs (beep, 3D mode, spin direction): one group per kind
// of action with an entry per assigned output function; an entry sends MAV_CMD_CONFIGURE_ACTUATOR.

#include "QmlObjectListModel.h"
#include "VehicleTypes.h"

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ActuatorActionsLog)

class Vehicle;

namespace ActuatorActions {

class Action : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    Action(const QString &label, int function, int action, Vehicle *vehicle);

    QString label() const { return _label; }
    int function() const { return _function; }
    int action() const { return _action; }
    bool commandInProgress() const { return _commandInProgress; }

    Q_INVOKABLE void trigger();
    /// Called instead of delete by the owner: an action whose command is still outstanding stays
    /// until the vehicle answers, so the answer finds it.
    void retire();

private:
    static void _commandResult(void *data, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode);
    void _sendMavlinkRequest();

    const QString _label;
    const int _function;
    const int _action;
    Vehicle *const _vehicle;
    bool _commandInProgress = false;
    bool _retired = false;
};

class ActionGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *actions READ actions CONSTANT)

public:
    explicit ActionGroup(int action);
    ~ActionGroup() override;

    static QString labelFor(int action);

    QString label() const { return _label; }
    QmlObjectListModel *actions() { return _actions; }
    int action() const { return _action; }
    void addAction(Action *action) { _actions->append(action); }

private:
    const QString _label;
    QmlObjectListModel *const _actions;
    const int _action;
};

} // namespace ActuatorActions
