#pragma once

#include "MOXAbstractState.h"

#include <QtCore/QPointer>

/// The concrete named state. A local error state keeps the machine's add-state operations from
/// wiring this state's error signal to the machine's global error state.
class MOXState : public MOXAbstractState
{
    Q_OBJECT

public:
    MOXState(const QString &name, QState *parent);
    ~MOXState() override;

    QAbstractState *localErrorState() const { return _localErrorState; }
    void setLocalErrorState(QAbstractState *state) { _localErrorState = state; }

private:
    QPointer<QAbstractState> _localErrorState;
};
