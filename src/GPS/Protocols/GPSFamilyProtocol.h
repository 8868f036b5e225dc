#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include "GPSCommandChannel.h"
#include "GPSEvents.h"
#include "GPSReceiverTypes.h"

/// Collects the events a protocol decodes from one chunk, and gives it the clock and the
/// pending reply matcher.
class GPSEventSink
{
public:
    explicit GPSEventSink(GPSCommandChannel &channel) : _channel(channel) {}

    GPSCommandChannel &channel() { return _channel; }
    GPSEventBatch &batch() { return _batch; }

    void addEvent(GPSEvent event) { _batch.events.append(std::move(event)); }
    void addFlags(quint32 flags) { _batch.flags |= flags; }
    qint64 now() const { return _channel.now(); }
    void offerText(QByteArrayView text) { _channel.offerText(text); }
    /// Appends a survey report stamped with the runtime clock.
    void addTimedEvent(GPSSurveyReport report)
    {
        report.timeUs = now();
        addEvent(std::move(report));
    }

    /// Hands over the collected batch and starts an empty one that keeps the larger storage.
    GPSEventBatch take();
    void recycle(GPSEventBatch &&batch);

private:
    GPSCommandChannel &_channel;
    GPSEventBatch _batch;
};

/// What every receiver family implements: configuration, identification and decoding.
class GPSFamilyProtocol
{
public:
    virtual ~GPSFamilyProtocol() = default;

    /// Configures the receiver for the requested use; reads the requested rate from `baud` and may
    /// write back the rate the link ends up at. Plain decoders return false.
    virtual bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) = 0;
    /// Sends the identification query; true when the receiver answered as this family.
    virtual bool probe(GPSCommandChannel &channel);
    virtual quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) = 0;
    /// Sees every received chunk before it is framed.
    virtual void onInput(GPSEventSink &sink, QByteArrayView chunk) = 0;
    virtual bool isReady() const;
    virtual QString receiverIdentity() const;
    virtual bool assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink);
    virtual bool setRtcmRelay(bool enabled, GPSEventSink &sink);
    /// Reads and decodes for up to the budget, then runs the service hook.
    virtual quint32 pump(GPSCommandChannel &channel, quint32 budgetMs);
    virtual bool pumpDone(quint32 flags) const;
    virtual qint64 pumpReadTimeout(qint64 budgetMs) const;
    /// Periodic work after each pump.
    virtual void service(GPSCommandChannel &channel);
};
