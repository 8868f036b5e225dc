#pragma once

#include "MOXState.h"

#include <QtCore/QTimer>

/// A state that waits for something: it completes once per entry (completed + advance), fails
/// once per entry (error), or times out (timeout + timedOut) after its timeout, which the
/// machine can override per state name. A timeout below 1 ms means no timeout.
class WaitStateBase : public MOXState
{
    Q_OBJECT

public:
    WaitStateBase(const QString &name, QState *parent, int timeoutMs);
    ~WaitStateBase() override;

    int timeoutMs() const { return _timeoutMs; }
    bool isWaitCompleted() const { return _completed; }
    bool isTimerActive() const { return _timer.isActive(); }
    /// The timeout armed for the current entry (0 when no timer runs).
    int armedTimeoutMs() const { return _timer.isActive() ? _timer.interval() : 0; }

    /// Completes the wait once per entry: stops the timer, drops the wait signal, emits
    /// completed and then advance.
    void waitComplete();

signals:
    void completed();
    void timeout();
    void timedOut();

protected:
    /// Fails the wait once per entry: stops the timer, drops the wait signal, emits error.
    void waitFailed();

    /// Arms the timeout again for a new attempt within the same entry.
    void restartWaitTimer();
    virtual void onWaitEntered() {}
    virtual void onWaitExited() {}
    virtual void onWaitTimeout();
    virtual void connectWaitSignal() = 0;
    virtual void disconnectWaitSignal() = 0;

private slots:
    void _onEntered();
    void _onExited();
    void _onTimeout();

private:
    int _timeoutMs = 0;
    QTimer _timer;
    bool _completed = false;
};
