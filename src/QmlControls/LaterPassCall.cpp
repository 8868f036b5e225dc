#include "LaterPassCall.h"

LaterPassCall::LaterPassCall(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &LaterPassCall::_onTimeout);
}

void LaterPassCall::request()
{
    if (_timer.isActive()) {
        return;
    }
    _giveWay.reset();
    _timer.start(0);
    emit pendingChanged();
}

void LaterPassCall::cancel()
{
    // A call that gave way no longer waits: other work need not give way to it.
    _giveWay.reset();
    if (_timer.isActive()) {
        _timer.stop();
        emit pendingChanged();
    }
}

void LaterPassCall::_onTimeout()
{
    // Long work that ended in this pass (or just now) goes first; the timer runs again.
    if (_giveWay.putOff(_timer)) {
        return;
    }
    emit pendingChanged();
    const qint64 startNs = EventLoopShare::nowNs();
    emit triggered();
    (void) EventLoopShare::noteWork(startNs);
}
