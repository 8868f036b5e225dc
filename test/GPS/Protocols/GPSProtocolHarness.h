#pragma once

// One family protocol in a real protocol runtime over a scripted link, with everything it
// reports collected: the transcript runner that every family's tests share.

#include <QtCore/QList>

#include <memory>
#include <variant>

#include "GPSProtocolRuntime.h"
#include "GPSReceiverTypes.h"
#include "GPSScriptedLink.h"

/// The station's own table row of a family.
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
struct GPSProtocolHarness
{
    GPSProtocolHarness(const GPSReceiverFamily &family, std::unique_ptr<Protocol> owned)
    {
        protocol = owned.get();
        runtime = std::make_unique<GPSProtocolRuntime>(family, std::move(owned), link.io(),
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

    /// Feeds bytes as if received now, with decoding on.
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

    /// Every line written, in order, without its line ending.
    QList<QByteArray> writtenLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &write : link.writes) {
            for (const QByteArray &line : write.split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines.append(line.trimmed());
                }
            }
        }
        return lines;
    }

    GPSScriptedLink link;
    Protocol *protocol = nullptr;
    QList<GPSConfigurationEvidence> evidence;
    QList<GPSEventBatch> batches;
    std::unique_ptr<GPSProtocolRuntime> runtime;
};
