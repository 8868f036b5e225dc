#pragma once

#include "MAVLinkLib.h"
#include "WaitStateBase.h"

#include <functional>

/// Waits for the answer to one parameter request of the machine's vehicle: a PARAM_VALUE the
/// value filter accepts completes the wait; a PARAM_ERROR the error filter accepts keeps the
/// error code and its text and fails the wait.
class WaitForParamResponseState : public WaitStateBase
{
    Q_OBJECT

public:
    using MessageFilter = std::function<bool(const mavlink_message_t &message)>;

    WaitForParamResponseState(QState *parent, int timeoutMs, MessageFilter valueFilter = MessageFilter(),
                              MessageFilter errorFilter = MessageFilter());
    ~WaitForParamResponseState() override;

    uint8_t lastErrorCode() const { return _lastErrorCode; }
    QString lastErrorString() const { return _lastErrorString; }

    /// The text of a MAV_PARAM_ERROR code.
    static QString paramErrorText(uint8_t errorCode);

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _messageReceived(const mavlink_message_t &message);

private:
    MessageFilter _valueFilter;
    MessageFilter _errorFilter;
    uint8_t _lastErrorCode = 0;
    QString _lastErrorString;
    QMetaObject::Connection _connection;
};
