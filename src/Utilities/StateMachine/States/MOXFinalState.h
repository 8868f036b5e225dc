#pragma once

#include <QtStateMachine/QFinalState>

/// A named final state that logs its entry and exit.
class MOXFinalState : public QFinalState
{
    Q_OBJECT

public:
    MOXFinalState(const QString &name, QState *parent);
    explicit MOXFinalState(QState *parent);
    ~MOXFinalState() override;

    /// "<state>:<machine>" (the state name first, unlike the other states).
    QString logName() const;
};
