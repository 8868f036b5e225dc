#include "GPSFamilyHooks.h"

#include "QuectelProtocol.h"
#include "UBXLog.h"
#include "UBXProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    case GPSType::quectel:
        return {&Quectel::Protocol::create, &Quectel::describeFrame, &GPSProtocolsQuectelLog};
    default:
        break;
    }
    return {};
}
