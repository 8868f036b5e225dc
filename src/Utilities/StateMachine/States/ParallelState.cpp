/*
 * Counts finished reports against the expected number; entering the state resets the finished
 * count but keeps the expected one.
 */
#include "ParallelState.h"

#include "MOXStateMachine.h"

ParallelState::ParallelState(const QString &name, QState *parent)
    : MOXState(name, parent)
{
    setChildMode(QState::ParallelStates);
}

ParallelState::~ParallelState() = default;

void ParallelState::addParallelChild(QState *child)
{
    if (!child) {
        return;
    }
    ++_childrenCount;
    (void) connect(child, &QState::finished, this, &ParallelState::_onChildFinished);
}

void ParallelState::onEnter()
{
    _finishedCount = 0;
}

void ParallelState::_onChildFinished()
{
    ++_finishedCount;
    qCDebug(MOXStateMachineLog) << logName() << "child finished:" << _finishedCount << "/" << _childrenCount;
    // The equality test prevents a second emission: with 2 children the second report gives 2 ==
    // 2, and a third gives 3 and does nothing.
    if ((_childrenCount > 0) && (_finishedCount == _childrenCount)) {
        qCDebug(MOXStateMachineLog) << logName() << "all parallel children complete";
        emit allComplete();
        emit advance();
    }
}
