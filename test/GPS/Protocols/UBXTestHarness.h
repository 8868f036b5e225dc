#pragma once

// A u-blox protocol on a scripted link with a scripted receiver behind it, and helpers to read
// what the protocol reported.

#include <memory>

#include "GPSFamilyHarness.h"
#include "UBXProtocol.h"
#include "UBXScriptedReceiver.h"

inline const GPSReceiverFamily &ubloxFamily()
{
    return gpsFamilyOf(GPSType::ublox);
}

struct UBXHarness : GPSFamilyHarness<UBX::Protocol>
{
    UBXHarness() : GPSFamilyHarness(GPSType::ublox), receiver(link) {}

    /// Commands written, as UBX message ids, in order.
    QList<UBX::MessageId> writtenIds() const
    {
        QList<UBX::MessageId> ids;
        for (const QByteArray &write : link.writes) {
            if (write.size() >= 8 && quint8(write[0]) == 0xB5) {
                ids.append(UBX::messageId(quint8(write[2]), quint8(write[3])));
            }
        }
        return ids;
    }

    UBXScriptedReceiver receiver;
};
