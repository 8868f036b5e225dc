/*
 * Walks the step list by queueing a call to _executeNextStep() after each success, so that the
 * event loop can run between steps. _run numbers the runs: entering and leaving both raise it, and
 * a queued call goes on only if its stored number still matches.
 */
#include "SequenceState.h"

#include "MOXStateMachine.h"

SequenceState::SequenceState(const QString &name, QState *parent)
    : MOXState(name, parent)
{
}

SequenceState::~SequenceState() = default;

void SequenceState::addStep(const QString &stepName, Step action)
{
    _steps.append(qMakePair(stepName, std::move(action)));
}

void SequenceState::onEnter()
{
    ++_run;
    _currentIndex = -1;
    _failedStep.clear();
    _executeNextStep();
}

void SequenceState::onLeave()
{
    // Steps queued for a run that is over must not run.
    ++_run;
}

void SequenceState::_executeNextStep()
{
    ++_currentIndex;

    // With no steps, 0 >= 0 holds on entry and the state advances at once.
    if (_currentIndex >= stepCount()) {
        qCDebug(MOXStateMachineLog) << logName() << "sequence completed successfully";
        emit advance();
        return;
    }

    const QString name = _steps.at(_currentIndex).first;
    const Step &action = _steps.at(_currentIndex).second;
    qCDebug(MOXStateMachineLog) << logName() << "executing step" << _currentIndex << ":" << name;

    if (!action || action()) {
        emit stepCompleted(name, _currentIndex);
        // If a step stores run 1 and leaving raises _run to 2, the queued call finds them unequal
        // and does nothing.
        const quint64 run = _run;
        (void) QMetaObject::invokeMethod(this, [this, run]() {
            if (run == _run) {
                _executeNextStep();
            }
        }, Qt::QueuedConnection);
        return;
    }

    _failedStep = name;
    qCDebug(MOXStateMachineLog) << logName() << "step failed:" << name;
    emit error();
}
