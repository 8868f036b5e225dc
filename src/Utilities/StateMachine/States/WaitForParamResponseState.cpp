#include "WaitForParamResponseState.h"

#include "MAVLinkStateVehicle.h"
#include "MOXStateMachine.h"

WaitForParamResponseState::WaitForParamResponseState(QState *parent, int timeoutMs, MessageFilter valueFilter, MessageFilter errorFilter)
    : WaitStateBase(QStringLiteral("WaitForParamResponseState"), parent, timeoutMs)
    , _valueFilter(std::move(valueFilter))
    , _errorFilter(std::move(errorFilter))
{
}

WaitForParamResponseState::~WaitForParamResponseState() = default;

QString WaitForParamResponseState::paramErrorText(uint8_t errorCode)
{
    switch (errorCode) {
    case 0:
        return QStringLiteral("No error");
    case 1:
        return QStringLiteral("Parameter does not exist");
    case 2:
        return QStringLiteral("Value out of range");
    case 3:
        return QStringLiteral("Permission denied");
    case 4:
        return QStringLiteral("Component not found");
    case 5:
        return QStringLiteral("Parameter is read-only");
    case 6:
        return QStringLiteral("Parameter type unsupported");
    case 7:
        return QStringLiteral("Parameter type mismatch");
    case 8:
        return QStringLiteral("Parameter read failed");
    default:
        return QStringLiteral("Unknown error (%1)").arg(errorCode);
    }
}

void WaitForParamResponseState::connectWaitSignal()
{
    if (_connection) {
        return;
    }
    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    if (Vehicle *vehicle = this->vehicle(); vehicle && access) {
        _connection = connect(access->object(vehicle), SIGNAL(mavlinkMessageReceived(mavlink_message_t)), this,
                              SLOT(_messageReceived(mavlink_message_t)), Qt::UniqueConnection);
    }
}

void WaitForParamResponseState::disconnectWaitSignal()
{
    if (_connection) {
        (void) disconnect(_connection);
        _connection = QMetaObject::Connection();
    }
}

void WaitForParamResponseState::_messageReceived(const mavlink_message_t &message)
{
    if (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
        if (!_valueFilter || _valueFilter(message)) {
            qCDebug(MOXStateMachineLog) << "Received PARAM_VALUE" << logName();
            waitComplete();
        }
    } else if (message.msgid == MAVLINK_MSG_ID_PARAM_ERROR) {
        if (!_errorFilter || _errorFilter(message)) {
            mavlink_param_error_t paramError;
            mavlink_msg_param_error_decode(&message, &paramError);
            _lastErrorCode = paramError.error;
            _lastErrorString = paramErrorText(paramError.error);
            const QString paramId = QString::fromLatin1(paramError.param_id, static_cast<int>(qstrnlen(paramError.param_id, sizeof(paramError.param_id))));
            qCDebug(MOXStateMachineLog) << "Received PARAM_ERROR for" << paramId << "error:" << _lastErrorString << logName();
            waitFailed();
        }
    }
}
