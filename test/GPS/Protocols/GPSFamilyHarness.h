#pragma once

// One family protocol on a scripted link, with everything it reports collected: the events of
// every batch and the evidence of every command. Each family's tests build on it.

#include <memory>

#include "GPSProtocolRuntime.h"
#include "GPSScriptedLink.h"

/// The station's own family table entry of a type.
inline const GPSReceiverFamily &gpsFamilyOf(GPSType type)
{
    for (const GPSReceiverFamily &family : GPSTypes::families()) {
        if (family.type == type) {
            return family;
        }
    }
    Q_UNREACHABLE();
}

template<typename Protocol>
struct GPSFamilyHarness
{
    explicit GPSFamilyHarness(GPSType type)
    {
        auto owned = std::make_unique<Protocol>();
        protocol = owned.get();
        runtime = std::make_unique<GPSProtocolRuntime>(gpsFamilyOf(type), std::move(owned), link.io(),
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

    /// Feeds bytes as if received now.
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

    GPSScriptedLink link;
    Protocol *protocol = nullptr;
    QList<GPSConfigurationEvidence> evidence;
    QList<GPSEventBatch> batches;
    std::unique_ptr<GPSProtocolRuntime> runtime;
};
