#pragma once

#include "WaitStateBase.h"

#include <functional>

/// Starts asynchronous work on entry and waits for it. The setup function connects the awaited
/// signal to a call of waitComplete() and hands the connection over with
/// setCompletionConnection(), so that the connection is dropped when the wait ends.
class AsyncFunctionState : public WaitStateBase
{
    Q_OBJECT

public:
    using SetupFunction = std::function<void(AsyncFunctionState *)>;

    AsyncFunctionState(const QString &name, QState *parent, SetupFunction setupFunction, int timeoutMs = 0);
    ~AsyncFunctionState() override;

    void setCompletionConnection(const QMetaObject::Connection &connection) { _completionConnection = connection; }

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override {}
    void disconnectWaitSignal() override;

private:
    SetupFunction _setupFunction;
    QMetaObject::Connection _completionConnection;
};
