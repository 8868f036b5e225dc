/*
 * Connects its own entered and exited signals to log lines in the named constructor, which the
 * other constructor reuses with the name "FinalState".
 */
#include "MOXFinalState.h"

#include "MOXStateMachine.h"

MOXFinalState::MOXFinalState(const QString &name, QState *parent)
    : QFinalState(parent)
{
    setObjectName(name);
    (void) connect(this, &QAbstractState::entered, this, [this]() {
        qCDebug(MOXStateMachineLog) << "Entered" << logName();
    });
    (void) connect(this, &QAbstractState::exited, this, [this]() {
        qCDebug(MOXStateMachineLog) << "Exited" << logName();
    });
}

MOXFinalState::MOXFinalState(QState *parent)
    : MOXFinalState(QStringLiteral("FinalState"), parent)
{
}

MOXFinalState::~MOXFinalState() = default;

QString MOXFinalState::logName() const
{
    const MOXStateMachine *const stateMachine = qobject_cast<MOXStateMachine *>(machine());
    // Without a machine, or with one of another type, the cast is null and the state name stands
    // alone.
    if (!stateMachine) {
        return objectName();
    }
    return QStringLiteral("%1:%2").arg(objectName(), stateMachine->objectName());
}
