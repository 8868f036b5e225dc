#pragma once

// A u-blox protocol on a scripted link with a scripted receiver behind it, and helpers to read
// what the protocol reported.

#include <memory>

#include "GPSProtocolRuntime.h"
#include "GPSScriptedLink.h"
#include "UBXProtocol.h"
#include "UBXScriptedReceiver.h"

inline const GPSReceiverFamily &ubloxFamily()
{
    for (const GPSReceiverFamily &family : GPSTypes::families()) {
        if (family.type == GPSType::ublox) {
            return family;
        }
    }
    Q_UNREACHABLE();
}

struct UBXHarness
{
    UBXHarness() : receiver(link)
    {
        auto owned = std::make_unique<UBX::Protocol>();
        protocol = owned.get();
        runtime = std::make_unique<GPSProtocolRuntime>(ubloxFamily(), std::move(owned), link.io(),
                                                       GPSRuntimeObserver{[this](const GPSEventBatch &batch) {
                                                                              if (!batch.events.isEmpty()) {
                                                                                  batches.append(batch);
                                                                              }
                                                                          },
                                                                          [this](const GPSConfigurationEvidence &record) {
                                                                              evidence.append(record);
                                                                          }});
    }

    GPSCommandChannel &channel() { return runtime->channel(); }
    GPSEventSink &sink() { return runtime->sink(); }

    /// Feeds a frame as if received now, with decoding on.
    quint32 feed(const QByteArray &bytes) { return runtime->feed(bytes); }

    template<typename T>
    QList<T> events() const
    {
        QList<T> found;
        for (const GPSEventBatch &batch : batches) {
            for (const GPSEvent &event : batch.events) {
                if (const T *typed = std::get_if<T>(&event)) {
                    found.append(*typed);
                }
            }
        }
        return found;
    }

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

    GPSScriptedLink link;
    UBXScriptedReceiver receiver;
    UBX::Protocol *protocol = nullptr;
    QList<GPSConfigurationEvidence> evidence;
    QList<GPSEventBatch> batches;
    std::unique_ptr<GPSProtocolRuntime> runtime;
};
