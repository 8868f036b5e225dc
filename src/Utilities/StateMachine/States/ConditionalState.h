#pragma once

#include "MOXState.h"

#include <functional>

/// Runs its action when its condition holds on entry and then advances; otherwise emits
/// skipped. Both outcomes are emitted from the event loop, never inside the entry. A state
/// without a condition takes the skip path.
class ConditionalState : public MOXState
{
    Q_OBJECT

public:
    ConditionalState(const QString &name, QState *parent, std::function<bool()> condition, std::function<void()> action = {});
    ~ConditionalState() override;

signals:
    void skipped();

protected:
    void onLeave() override;

private slots:
    void _onEntered();

private:
    std::function<bool()> _condition;
    std::function<void()> _action;
    quint64 _run = 0;
};
