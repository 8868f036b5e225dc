#pragma once

#include <QtCore/QByteArrayView>

#include <memory>

#include "GPSCommandChannel.h"
#include "GPSFamilyProtocol.h"
#include "GPSReceiverTypes.h"
#include "GPSRuntimeIO.h"
#include "GPSStreamDemux.h"

/// Runs one family protocol: frames the received bytes with the family's demultiplexer, has the
/// protocol decode them, and delivers the events and the command evidence to the observer. All
/// link access goes through the IO callables, so a runtime runs as well against a transport as
/// against a recorded stream.
class GPSProtocolRuntime : public GPSStreamDemux::Handler
{
public:
    GPSProtocolRuntime(const GPSReceiverFamily &family, GPSRuntimeIO io, GPSRuntimeObserver observer);
    GPSProtocolRuntime(const GPSReceiverFamily &family, std::unique_ptr<GPSFamilyProtocol> protocol, GPSRuntimeIO io,
                       GPSRuntimeObserver observer);
    ~GPSProtocolRuntime() override;

    GPSProtocolRuntime(const GPSProtocolRuntime &) = delete;
    GPSProtocolRuntime &operator=(const GPSProtocolRuntime &) = delete;

    /// Frames and decodes a received chunk and delivers its events; an empty chunk only flushes.
    quint32 feed(QByteArrayView chunk);
    quint32 flushEvents(GPSEventBatch &&batch);
    void onFrame(const GPSFrame &frame) override;

    const GPSReceiverFamily &family() const { return _family; }
    GPSFamilyProtocol *protocol() const { return _protocol.get(); }
    GPSCommandChannel &channel() { return _channel; }
    const GPSRuntimeIO &io() const { return _io; }
    const GPSRuntimeObserver &observer() const { return _observer; }
    GPSStreamDemux &demux() { return _demux; }
    GPSEventSink &sink() { return _sink; }
    qint64 now() const { return _io.now(); }

private:
    void _installDefaults();

    const GPSReceiverFamily &_family;
    GPSRuntimeIO _io;
    GPSRuntimeObserver _observer;
    GPSStreamDemux _demux;
    std::unique_ptr<GPSFamilyProtocol> _protocol;
    GPSCommandChannel _channel;
    GPSEventSink _sink;
};
