/*
 * Keeps one factory pointer per family in a shared array, which constructors fill, destructors
 * clear and createFor() reads.
 */
#include "SetupPluginFactory.h"

#include <array>

namespace {

constexpr int kFamilyCount = 3;

// Being local to the function, the array exists before the first static factory registers,
// whatever the initialization order.
std::array<const SetupPluginFactory *, kFamilyCount> &registeredFactories()
{
    static std::array<const SetupPluginFactory *, kFamilyCount> factories{};
    return factories;
}

} // namespace

SetupPluginFactory::SetupPluginFactory(Family family)
    : _family(family)
{
    registeredFactories()[static_cast<int>(family)] = this;
}

SetupPluginFactory::~SetupPluginFactory()
{
    const SetupPluginFactory *&slot = registeredFactories()[static_cast<int>(_family)];
    // A replaced factory must not clear its successor's slot.
    if (slot == this) {
        slot = nullptr;
    }
}

VehicleSetupStatus *SetupPluginFactory::createFor(Family family, Vehicle *vehicle)
{
    const SetupPluginFactory *factory = registeredFactories()[static_cast<int>(family)];
    return factory ? factory->create(vehicle) : nullptr;
}
