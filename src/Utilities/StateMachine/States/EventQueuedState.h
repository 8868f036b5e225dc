#pragma once

#include "WaitStateBase.h"

#include <QtCore/QSet>

/// Waits for one of a set of named machine events (MOXStateMachine::machineEvent) and completes
/// on the first of them.
class EventQueuedState : public WaitStateBase
{
    Q_OBJECT

public:
    EventQueuedState(const QString &name, QState *parent, const QSet<QString> &expectedEvents, int timeoutMs = 0);
    ~EventQueuedState() override;

    QSet<QString> expectedEvents() const { return _expectedEvents; }
    QString receivedEvent() const { return _receivedEvent; }

signals:
    void eventReceived(const QString &eventName);

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _onMachineEvent(const QString &eventName);

private:
    QSet<QString> _expectedEvents;
    QString _receivedEvent;
    QMetaObject::Connection _eventConnection;
};
