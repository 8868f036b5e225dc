#include "StagedTask.h"

#include <utility>

StagedTask::StagedTask(QList<std::function<void()>> stages, QObject *parent)
    : QObject(parent)
    , _stages(std::move(stages))
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &StagedTask::_runNextStage);
}

void StagedTask::start()
{
    if (isRunning()) {
        _timer.start(0);
    }
}

void StagedTask::finish()
{
    _timer.stop();
    _giveWay.reset();
    // The counter moves before a stage runs: a stage that asks for the rest runs only the rest.
    while (isRunning()) {
        const std::function<void()> stage = _stages.at(_next++);
        stage();
    }
    _releaseIfEnded();
}

void StagedTask::cancel()
{
    _timer.stop();
    _giveWay.reset();
    _next = _stages.count();
    _releaseIfEnded();
}

void StagedTask::_releaseIfEnded()
{
    if (!isRunning()) {
        _stages.clear();
        _next = 0;
    }
}

void StagedTask::_runNextStage()
{
    if (!isRunning() || _giveWay.putOff(_timer)) {
        return;
    }
    const qint64 startNs = EventLoopShare::nowNs();
    const std::function<void()> stage = _stages.at(_next++);
    stage();
    // Work due now after this stage waits for a later pass as well.
    (void) EventLoopShare::noteWork(startNs);
    if (isRunning() && !_timer.isActive()) {
        _timer.start(0);
    }
    _releaseIfEnded();
}
