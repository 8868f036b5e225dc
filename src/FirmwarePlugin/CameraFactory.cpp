/*
 * Keeps one non-owning pointer to the current factory; a destroyed factory clears it only if no
 * later one has replaced it.
 */
#include "CameraFactory.h"

namespace {

const CameraFactory *&registeredFactory()
{
    // A local static is ready even when a factory registers during static initialisation.
    static const CameraFactory *factory = nullptr;
    return factory;
}

} // namespace

CameraFactory::CameraFactory()
{
    registeredFactory() = this;
}

CameraFactory::~CameraFactory()
{
    if (registeredFactory() == this) {
        registeredFactory() = nullptr;
    }
}

const CameraFactory *CameraFactory::registered()
{
    return registeredFactory();
}
