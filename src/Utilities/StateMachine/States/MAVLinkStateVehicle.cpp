/*
 * Keeps the one implementation pointer the states share, without owning it; a later install
 * replaces it.
 */
#include "MAVLinkStateVehicle.h"

namespace {
// Constant-initialised, so it is null before any static initialiser calls install() and cannot
// overwrite the result.
const MAVLinkStateVehicle *installed = nullptr;
}

const MAVLinkStateVehicle *MAVLinkStateVehicle::instance()
{
    return installed;
}

void MAVLinkStateVehicle::install(const MAVLinkStateVehicle *implementation)
{
    installed = implementation;
}
