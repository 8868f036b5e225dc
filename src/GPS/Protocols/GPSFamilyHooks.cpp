#include "GPSFamilyHooks.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol, for example:
    //   case GPSType::ublox: return UBX::familyHooks();
    default:
        break;
    }
    return {};
}
