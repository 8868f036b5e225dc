/*
 * Answers permission queries through two replaceable functions, held in function-local statics
 * that start empty; without a provider the status is Granted.
 */
#include "BluetoothPermission.h"

namespace BluetoothPermission {
namespace {
Provider &provider()
{
    static Provider instance;
    return instance;
}
Requester &requester()
{
    static Requester instance;
    return instance;
}
} // namespace

Status status()
{
    return provider() ? provider()() : Status::Granted;
}

void request(std::function<void(Status)> answer)
{
    if (requester()) {
        requester()(std::move(answer));
    } else {
        // The callback runs before request() returns, with an installed provider's status if there
        // is one.
        answer(status());
    }
}

void setProvider(Provider newProvider, Requester newRequester)
{
    // Both are replaced together, so omitting the requester clears an earlier one.
    provider() = std::move(newProvider);
    requester() = std::move(newRequester);
}

} // namespace BluetoothPermission
