#include "GPSFamilyHooks.h"

#include "UBXLog.h"
#include "FemtoProtocol.h"
#include "UBXProtocol.h"
#include "UnicoreProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    case GPSType::unicore: return {&Unicore::Protocol::create, &Unicore::describeFrame, &GPSProtocolsUnicoreLog};
    case GPSType::femto: return {&Femto::Protocol::create, &Femto::describeFrame, &GPSProtocolsFemtoLog};
    default:
        break;
    }
    return {};
}
