#pragma once

#include "MOXAbstractState.h"

#include <QtCore/QPointer>

/// Wraps a child machine: entering the state starts it, its finish becomes advance and its
/// error signal becomes childError and error. Leaving the state stops a child still running.
/// The child must not be a child object of a state (that would nest it as an ordinary state);
/// a child without a parent is owned and deleted by this state.
class SubMachineState : public MOXAbstractState
{
    Q_OBJECT

public:
    SubMachineState(const QString &name, QState *parent, MOXStateMachine *childMachine);
    ~SubMachineState() override;

    MOXStateMachine *childMachine() const { return _childMachine; }

signals:
    void childError();

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _onChildFinished();
    void _onChildError();

private:
    QPointer<MOXStateMachine> _childMachine;
    bool _ownsChild = false;
};
