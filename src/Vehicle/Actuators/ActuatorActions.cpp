#include "ActuatorActions.h"

#include "MOXAppMessage.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(ActuatorActionsLog, "Vehicle.Actuators.ActuatorActions")

namespace ActuatorActions {

Action::Action(const QString &label, int function, int action, Vehicle *vehicle)
    : _label(label)
    , _function(function)
    , _action(action)
    , _vehicle(vehicle)
{
}

void Action::trigger()
{
    if (!_commandInProgress) {
        _sendMavlinkRequest();
    }
}

void Action::retire()
{
    _retired = true;
    if (!_commandInProgress) {
        deleteLater();
    }
}

void Action::_sendMavlinkRequest()
{
    if (!_vehicle) {
        return;
    }
    qCDebug(ActuatorActionsLog) << "Sending actuator action, function:" << _function << "type:" << _action;
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    handler.resultHandler = &Action::_commandResult;
    // Guarded: the vehicle (and with it every action) may go before its queue answers.
    handler.resultHandlerData = new QPointer<Action>(this);
    _commandInProgress = true;
    _vehicle->sendCommandLongWithHandler(&handler, 1, MAV_CMD_CONFIGURE_ACTUATOR, float(_action), 0.f, 0.f, 0.f, float(_function + 1000), 0.f, 0.f);
}

void Action::_commandResult(void *data, int, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    auto *guard = static_cast<QPointer<Action> *>(data);
    QPointer<Action> action = *guard;
    delete guard;
    if (!action) {
        return;
    }
    action->_commandInProgress = false;
    if (failureCode != VehicleTypes::NoResponseToCommand && ack.result != MAV_RESULT_ACCEPTED) {
        MOX::showAppMessage(QCoreApplication::translate("ActuatorActions::Action", "Actuator action command failed"));
    }
    if (action->_retired) {
        action->deleteLater();
    }
}

ActionGroup::ActionGroup(int action)
    : _label(labelFor(action))
    , _actions(new QmlObjectListModel(this))
    , _action(action)
{
}

ActionGroup::~ActionGroup()
{
    for (int i = 0; i < _actions->count(); ++i) {
        _actions->value<Action *>(i)->retire();
    }
}

QString ActionGroup::labelFor(int action)
{
    switch (action) {
    case 1: return QCoreApplication::translate("ActuatorAction", "Beep");
    case 2: return QCoreApplication::translate("ActuatorAction", "3D mode: On");
    case 3: return QCoreApplication::translate("ActuatorAction", "3D mode: Off");
    case 4: return QCoreApplication::translate("ActuatorAction", "Set Spin Direction 1");
    case 5: return QCoreApplication::translate("ActuatorAction", "Set Spin Direction 2");
    default: return QString();
    }
}

} // namespace ActuatorActions
