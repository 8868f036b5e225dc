#pragma once

#include "MAVLinkLib.h"
#include "WaitStateBase.h"

#include <functional>

/// Waits for one message id from the machine's vehicle, optionally filtered; completes on the
/// first message the filter accepts.
class WaitForMavlinkMessageState : public WaitStateBase
{
    Q_OBJECT

public:
    using MessageFilter = std::function<bool(const mavlink_message_t &message)>;

    WaitForMavlinkMessageState(QState *parent, uint32_t messageId, int timeoutMs, MessageFilter filter = MessageFilter());
    ~WaitForMavlinkMessageState() override;

    uint32_t messageId() const { return _messageId; }

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _messageReceived(const mavlink_message_t &message);

private:
    uint32_t _messageId = 0;
    MessageFilter _filter;
    QMetaObject::Connection _connection;
};
