#include "GimbalControllerFactory.h"

#include <atomic>

namespace GimbalControllerFactory {

namespace {
// Constant-initialised, so it is null before any registration runs.
constinit std::atomic<Function> registered{nullptr};
} // namespace

bool registerFunction(Function function)
{
    registered.store(function, std::memory_order_release);
    return true;
}

QObject *create(Vehicle *vehicle)
{
    const Function function = registered.load(std::memory_order_acquire);
    return function ? function(vehicle) : nullptr;
}

} // namespace GimbalControllerFactory
