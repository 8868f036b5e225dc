#include "MOXSubsystemObjects.h"

#include <array>
#include <atomic>

namespace MOXSubsystemObjects {

namespace {

constexpr int kObjectCount = static_cast<int>(Object::Count);

// Constant-initialised (all null) before any registration runs, whatever the order of the statics.
constinit std::array<std::atomic<Provider>, kObjectCount> providers{};
constinit std::atomic<VideoReceiverFactory> videoReceiverFactory{nullptr};

bool valid(Object object)
{
    const int index = static_cast<int>(object);
    return (index >= 0) && (index < kObjectCount);
}

} // namespace

bool registerProvider(Object object, Provider provider)
{
    if (!valid(object)) {
        return false;
    }
    providers[static_cast<size_t>(object)].store(provider, std::memory_order_release);
    return true;
}

QObject *instance(Object object)
{
    if (!valid(object)) {
        return nullptr;
    }
    const Provider provider = providers[static_cast<size_t>(object)].load(std::memory_order_acquire);
    return provider ? provider() : nullptr;
}

bool registerVideoReceiverFactory(VideoReceiverFactory factory)
{
    videoReceiverFactory.store(factory, std::memory_order_release);
    return true;
}

VideoReceiver *newVideoReceiver(QObject *parent)
{
    const VideoReceiverFactory factory = videoReceiverFactory.load(std::memory_order_acquire);
    return factory ? factory(parent) : nullptr;
}

} // namespace MOXSubsystemObjects
