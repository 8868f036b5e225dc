#include "PacedCall.h"

#include "EventLoopShare.h"

#include <algorithm>
#include <cmath>

PacedCall::PacedCall(std::function<void()> call, QObject *parent, double pauseFactor, int maxPauseMs)
    : QObject(parent)
    , _call(std::move(call))
    , _pauseFactor(pauseFactor)
    , _maxPauseMs(maxPauseMs)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &PacedCall::_onTimeout);
}

void PacedCall::request()
{
    if (_running) {
        _requestedWhileRunning = true;
        return;
    }
    if (_timer.isActive()) {
        return;
    }
    int delayMs = 0;
    if (_sinceLastRun.isValid()) {
        const double pause = std::min(_lastRunMs * _pauseFactor, double(_maxPauseMs));
        delayMs = std::max(0, int(std::ceil(pause - double(_sinceLastRun.elapsed()))));
    }
    _timer.start(delayMs);
}

void PacedCall::_onTimeout()
{
    // A few times in a row at most: a run that gave way that often is not put off again.
    if (!_giveWay.putOff(_timer)) {
        runNow();
    }
}

void PacedCall::runNow()
{
    _timer.stop();
    _giveWay.reset();
    _requestedWhileRunning = false;
    const qint64 startNs = EventLoopShare::nowNs();
    _running = true;
    _call();
    _running = false;
    _lastRunMs = double(EventLoopShare::noteWork(startNs)) / 1e6;
    _sinceLastRun.start();
    if (_requestedWhileRunning) {
        _requestedWhileRunning = false;
        request();
    }
}

void PacedCall::addToLastRun(double ms)
{
    _lastRunMs += std::max(0.0, ms);
    _sinceLastRun.start();
    if (_timer.isActive()) {
        // A request made meanwhile waits as long as it would have after the whole run.
        _timer.stop();
        request();
    }
}
