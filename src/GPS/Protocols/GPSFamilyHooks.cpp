/*
 * Maps a receiver family to its protocol factory, its frame describer and its logging category, so
 * that callers can work with a family without naming its protocol class.
 */
#include "GPSFamilyHooks.h"

#include "AshtechLog.h"
#include "AshtechProtocol.h"
#include "QuectelProtocol.h"
#include "UBXLog.h"
#include "FemtoProtocol.h"
#include "UBXProtocol.h"
#include "UnicoreProtocol.h"
#include "SeptentrioProtocol.h"
#include "PassiveLog.h"
#include "PassiveProtocol.h"

GPSFamilyHooks gpsFamilyHooks(GPSType type)
{
    switch (type) {
    // One case per family protocol.
    case GPSType::ublox:
        return {&UBX::Protocol::create, &UBX::describeFrame, &GPSProtocolsUBXLog};
    // This family is served by the Ashtech protocol, so changes there affect it.
    case GPSType::trimble:
        return {&Ashtech::Protocol::create, &Ashtech::describeFrame, &GPSProtocolsAshtechLog};
    case GPSType::quectel:
        return {&Quectel::Protocol::create, &Quectel::describeFrame, &GPSProtocolsQuectelLog};
    case GPSType::unicore: return {&Unicore::Protocol::create, &Unicore::describeFrame, &GPSProtocolsUnicoreLog};
    case GPSType::femto: return {&Femto::Protocol::create, &Femto::describeFrame, &GPSProtocolsFemtoLog};
    case GPSType::septentrio: return {&Septentrio::Protocol::create, &Septentrio::describeFrame, &GPSProtocolsSBFLog};
    // No frame describer exists for this family, so callers must test that pointer before calling
    // it.
    case GPSType::passive: return {&PassiveProtocol::create, nullptr, &GPSProtocolsPassiveLog};
    // Types without a protocol of their own, such as automatic, get value-initialised hooks.
    default:
        break;
    }
    return {};
}
