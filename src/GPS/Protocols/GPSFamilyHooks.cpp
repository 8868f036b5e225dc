#include "GPSFamilyHooks.h"

#include "UBXLog.h"
#include "UBXProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    default:
        break;
    }
    return {};
}
