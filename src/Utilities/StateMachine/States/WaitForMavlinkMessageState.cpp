#include "WaitForMavlinkMessageState.h"

#include "MAVLinkStateVehicle.h"
#include "MOXStateMachine.h"

WaitForMavlinkMessageState::WaitForMavlinkMessageState(QState *parent, uint32_t messageId, int timeoutMs, MessageFilter filter)
    : WaitStateBase(QStringLiteral("WaitForMavlinkMessageState"), parent, timeoutMs)
    , _messageId(messageId)
    , _filter(std::move(filter))
{
}

WaitForMavlinkMessageState::~WaitForMavlinkMessageState() = default;

void WaitForMavlinkMessageState::connectWaitSignal()
{
    if (_connection) {
        return;
    }
    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    if (Vehicle *vehicle = this->vehicle(); vehicle && access) {
        _connection = connect(access->object(vehicle), SIGNAL(mavlinkMessageReceived(mavlink_message_t)), this,
                              SLOT(_messageReceived(mavlink_message_t)));
    }
}

void WaitForMavlinkMessageState::disconnectWaitSignal()
{
    if (_connection) {
        (void) disconnect(_connection);
        _connection = QMetaObject::Connection();
    }
}

void WaitForMavlinkMessageState::_messageReceived(const mavlink_message_t &message)
{
    if (message.msgid != _messageId) {
        return;
    }
    if (!_filter || _filter(message)) {
        qCDebug(MOXStateMachineLog) << "Received expected message id" << _messageId << logName();
        waitComplete();
    }
}
