/*
 * Calls the function from the entered signal and emits advance directly after it returns.
 */
#include "FunctionState.h"

FunctionState::FunctionState(const QString &name, QState *parent, std::function<void()> function)
    : MOXState(name, parent)
    , _function(std::move(function))
{
    Q_ASSERT(_function);
    (void) connect(this, &QAbstractState::entered, this, [this]() {
        // Q_ASSERT vanishes in release builds, where an empty function is skipped and the state
        // still advances.
        if (_function) {
            _function();
        }
        emit advance();
    });
}

FunctionState::~FunctionState() = default;
