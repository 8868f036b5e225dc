#include "GPSFamilyHooks.h"

#include "AshtechLog.h"
#include "AshtechProtocol.h"
#include "QuectelProtocol.h"
#include "UBXLog.h"
#include "UBXProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    case GPSType::trimble:
        return {&Ashtech::Protocol::create, &Ashtech::describeFrame, &GPSProtocolsAshtechLog};
    case GPSType::quectel:
        return {&Quectel::Protocol::create, &Quectel::describeFrame, &GPSProtocolsQuectelLog};
    default:
        break;
    }
    return {};
}
