#include "MOXAppMessage.h"

#include <atomic>

namespace {

std::atomic<MOX::AppMessageHandler> appMessageHandler{nullptr};

} // namespace

void MOX::setAppMessageHandler(AppMessageHandler handler)
{
    appMessageHandler.store(handler, std::memory_order_release);
}

void MOX::showAppMessage(const QString &message, const QString &title)
{
    if (const AppMessageHandler handler = appMessageHandler.load(std::memory_order_acquire)) {
        handler(message, title);
    }
}
