/*
 * Walks the strategies in the order they were added and reports the first that succeeds. Entry
 * rewinds the index and tries the first strategy directly; each failure queues the next try
 * through the event loop. The run counter, raised on entry and on exit, lets a queued try
 * recognise that its visit has ended.
 */
#include "FallbackChainState.h"

#include "MOXStateMachine.h"

FallbackChainState::FallbackChainState(const QString &name, QState *parent)
    : MOXState(name, parent)
{
}

FallbackChainState::~FallbackChainState() = default;

void FallbackChainState::addStrategy(const QString &strategyName, Strategy action)
{
    _strategies.append(qMakePair(strategyName, std::move(action)));
}

void FallbackChainState::onEnter()
{
    ++_run;
    _currentIndex = -1;
    _successfulStrategy.clear();
    _tryNextStrategy();
}

void FallbackChainState::onLeave()
{
    // Strategies queued for a run that is over must not be tried.
    ++_run;
}

void FallbackChainState::_tryNextStrategy()
{
    ++_currentIndex;
    const int total = strategyCount();

    // With two strategies the indexes 0 and 1 are tried and 2 ends in error. An empty chain fails
    // on entry, since 0 >= 0.
    if (_currentIndex >= total) {
        qCDebug(MOXStateMachineLog) << logName() << "all strategies exhausted";
        emit error();
        return;
    }

    const QString name = _strategies.at(_currentIndex).first;
    const Strategy &action = _strategies.at(_currentIndex).second;
    qCDebug(MOXStateMachineLog) << logName() << "trying strategy" << name << "(" << (_currentIndex + 1) << "of" << total << ")";
    emit tryingStrategy(name, _currentIndex, total);

    if (action && action()) {
        qCDebug(MOXStateMachineLog) << logName() << "strategy succeeded:" << name;
        _successfulStrategy = name;
        emit strategySucceeded(name);
        emit advance();
        return;
    }

    qCDebug(MOXStateMachineLog) << logName() << "strategy failed:" << name;
    emit strategyFailed(name);
    // The queued call compares this copy with the counter, so a try left over from an earlier
    // visit cannot advance the index of a new one.
    const quint64 run = _run;
    (void) QMetaObject::invokeMethod(this, [this, run]() {
        if (run == _run) {
            _tryNextStrategy();
        }
    }, Qt::QueuedConnection);
}
