/*
 * Evaluates the condition after entry and queues the matching outcome signal, advance or skipped.
 * The action runs synchronously before advance is queued. A run number shared by entry, exit and
 * the queued calls ties each outcome to the visit that produced it.
 */
#include "ConditionalState.h"

#include "MOXStateMachine.h"

ConditionalState::ConditionalState(const QString &name, QState *parent, std::function<bool()> condition, std::function<void()> action)
    : MOXState(name, parent)
    , _condition(std::move(condition))
    , _action(std::move(action))
{
    (void) connect(this, &QAbstractState::entered, this, &ConditionalState::_onEntered);
}

ConditionalState::~ConditionalState() = default;

void ConditionalState::onLeave()
{
    ++_run;
}

void ConditionalState::_onEntered()
{
    // For example, entry takes run 1 and leaving makes the counter 2, so a queued call still
    // holding 1 emits nothing, even if re-entry has since made it 3.
    const quint64 run = ++_run;
    if (_condition && _condition()) {
        qCDebug(MOXStateMachineLog) << "Condition met, executing" << logName();
        if (_action) {
            _action();
        }
        (void) QMetaObject::invokeMethod(this, [this, run]() {
            if (run == _run) {
                emit advance();
            }
        }, Qt::QueuedConnection);
    } else {
        qCDebug(MOXStateMachineLog) << "Condition not met, skipping" << logName();
        (void) QMetaObject::invokeMethod(this, [this, run]() {
            if (run == _run) {
                emit skipped();
            }
        }, Qt::QueuedConnection);
    }
}
