#pragma once

#include "MAVLinkLib.h"
#include "WaitStateBase.h"

/// Sends one command (COMMAND_LONG) to the machine's vehicle on entry and waits for its result:
/// an accepted acknowledgement emits success and completes; any other result, no answer or a
/// duplicate fails the state.
class SendMavlinkCommandState : public WaitStateBase
{
    Q_OBJECT

public:
    /// compId -1 means the vehicle's default component. A timeout below 1 leaves the ending to
    /// the command queue (which always reports).
    SendMavlinkCommandState(QState *parent, MAV_CMD command, int timeoutMs = 0, int compId = -1);
    ~SendMavlinkCommandState() override;

    void setParams(float param1, float param2 = 0.0f, float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f,
                   float param6 = 0.0f, float param7 = 0.0f);
    int command() const { return _command; }

signals:
    void success();

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _mavCommandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);

private:
    int _command = 0;
    int _compId = -1;
    float _params[7] = {0, 0, 0, 0, 0, 0, 0};
    QMetaObject::Connection _connection;
};
