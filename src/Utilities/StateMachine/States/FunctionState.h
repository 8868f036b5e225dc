#pragma once

#include "MOXState.h"

#include <functional>

/// Runs a function on entry, then emits advance. It cannot fail: the function reports its own
/// errors.
class FunctionState : public MOXState
{
    Q_OBJECT

public:
    FunctionState(const QString &name, QState *parent, std::function<void()> function);
    ~FunctionState() override;

private:
    std::function<void()> _function;
};
