#include "WaitForMavlinkMessageState.h"

#include "MOXStateMachine.h"
#include "Vehicle.h"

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
    if (Vehicle *vehicle = this->vehicle()) {
        _connection = connect(vehicle, &Vehicle::mavlinkMessageReceived, this, &WaitForMavlinkMessageState::_messageReceived);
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
