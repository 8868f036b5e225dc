#include "GPSFamilyHooks.h"

#include "UBXLog.h"
#include "UBXProtocol.h"
#include "SeptentrioProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    case GPSType::septentrio: return {&Septentrio::Protocol::create, &Septentrio::describeFrame, &GPSProtocolsSBFLog};
    default:
        break;
    }
    return {};
}
