/*
 * Moves received bytes through one family protocol and hands the resulting events to an observer.
 * A chunk is shown raw to the protocol, then framed by the demultiplexer, which calls back onFrame
 * for the frames it finds; all that was gathered in the sink leaves as one batch, whose storage is
 * then returned for reuse. Missing read, write, baud and sleep callables get defaults at
 * construction, while a clock is required.
 */
#include "GPSProtocolRuntime.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(GPSProtocolRuntimeLog, "GPS.Protocols.Runtime")

namespace {

constexpr qint64 kSleepSliceUs = 20'000;

} // namespace

// ----- GPSEventSink -----

GPSEventBatch GPSEventSink::take()
{
    GPSEventBatch taken = std::move(_batch);
    // Moving does not clear a plain integer, so without this assignment the old flags would show
    // up again in the next batch.
    _batch = GPSEventBatch{};
    return taken;
}

void GPSEventSink::recycle(GPSEventBatch &&batch)
{
    batch.events.clear();
    batch.flags = 0;
    // The storage is swapped in only while the sink is empty. If an observer caused new events
    // during delivery, a swap would lose them.
    if (batch.events.capacity() > _batch.events.capacity() && _batch.events.isEmpty()) {
        _batch.events.swap(batch.events);
    }
}

// ----- GPSFamilyProtocol defaults -----

bool GPSFamilyProtocol::probe(GPSCommandChannel &)
{
    return false;
}

bool GPSFamilyProtocol::isReady() const
{
    return true;
}

QString GPSFamilyProtocol::receiverIdentity() const
{
    return QString();
}

bool GPSFamilyProtocol::assumeConfigured(const GPSBaseStationConfig &, GPSEventSink &)
{
    return false;
}

bool GPSFamilyProtocol::setRtcmRelay(bool, GPSEventSink &)
{
    return false;
}

quint32 GPSFamilyProtocol::pump(GPSCommandChannel &channel, quint32 budgetMs)
{
    const quint32 flags = channel.pump(budgetMs);
    channel.runService();
    return flags;
}

bool GPSFamilyProtocol::pumpDone(quint32 flags) const
{
    // By default any decoded flag ends the wait; a family that needs a particular result overrides
    // this.
    return flags != 0;
}

qint64 GPSFamilyProtocol::pumpReadTimeout(qint64 budgetMs) const
{
    return budgetMs;
}

void GPSFamilyProtocol::service(GPSCommandChannel &) {}

// ----- GPSProtocolRuntime -----

GPSProtocolRuntime::GPSProtocolRuntime(const GPSReceiverFamily &family, GPSRuntimeIO io, GPSRuntimeObserver observer)
    : GPSProtocolRuntime(family, family.createProtocol ? family.createProtocol() : nullptr, std::move(io), std::move(observer))
{
}

GPSProtocolRuntime::GPSProtocolRuntime(const GPSReceiverFamily &family, std::unique_ptr<GPSFamilyProtocol> protocol,
                                       GPSRuntimeIO io, GPSRuntimeObserver observer)
    : _family(family)
    , _io(std::move(io))
    , _observer(std::move(observer))
    , _demux(GPSStreamDemux::familyConfig(family.type))
    , _protocol(std::move(protocol))
    , _channel(*this)
    , _sink(_channel)
{
    _installDefaults();
    // The runtime stays usable without a protocol: feed then skips all decoding and delivers an
    // empty batch.
    if (!_protocol) {
        const QString key = QString::fromLatin1(QMetaEnum::fromType<GPSType>().valueToKey(int(family.type)));
        const QLoggingCategory &category = family.logCategory ? family.logCategory() : GPSProtocolRuntimeLog();
        qCWarning(category).noquote() << "No protocol for receiver family" << key;
    }
}

GPSProtocolRuntime::~GPSProtocolRuntime() = default;

void GPSProtocolRuntime::_installDefaults()
{
    Q_ASSERT_X(_io.now, "GPSProtocolRuntime", "a runtime needs a clock");
    if (!_io.read) {
        _io.read = [](std::span<char>, GPSDeadline) { return GPSReadResult{kGPSNoTransportStatus, 0, QString()}; };
    }
    if (!_io.write) {
        _io.write = [](std::span<const char>, GPSDeadline) { return GPSWriteResult{kGPSNoTransportStatus, 0, 0, QString()}; };
    }
    if (!_io.setBaud) {
        _io.setBaud = [](quint32) { return GPSBaudStatus::Unsupported; };
    }
    if (!_io.sleep) {
        // Real time, not the session clock: a scripted clock would never let it end.
        _io.sleep = [cancel = _io.cancel](qint64 durationUs) {
            QElapsedTimer timer;
            timer.start();
            const qint64 end = qMax<qint64>(durationUs, 0);
            for (;;) {
                if (cancel.isCancelled()) {
                    return false;
                }
                // Sleeping in slices of at most 20 ms lets a cancellation be noticed soon: 50 ms
                // becomes roughly 20, 20 and 10. A zero or negative duration returns true at once
                // unless the token is already cancelled.
                const qint64 left = end - timer.nsecsElapsed() / 1000;
                if (left <= 0) {
                    return true;
                }
                QThread::usleep(quint64(qMin(left, kSleepSliceUs)));
            }
        };
    }
}

quint32 GPSProtocolRuntime::feed(QByteArrayView chunk)
{
    if (_protocol) {
        // The order matters: the protocol's time-based work runs before this chunk is decoded, and
        // the raw matcher gets the bytes only after their frames have been offered.
        _protocol->onInput(_sink, chunk);
        _demux.push(chunk, *this);
        _channel._feedRawMatcher(chunk);
    }
    return flushEvents(_sink.take());
}

quint32 GPSProtocolRuntime::flushEvents(GPSEventBatch &&batch)
{
    if (_observer.onEvents) {
        _observer.onEvents(batch);
    }
    // Read before recycling, which sets the flags of this same batch to 0.
    const quint32 flags = batch.flags;
    _sink.recycle(std::move(batch));
    return flags;
}

void GPSProtocolRuntime::onFrame(const GPSFrame &frame)
{
    if (!_protocol) {
        return;
    }
    // Decoding comes first, so the frame's events are already in the batch when the channel is
    // offered the frame as a possible reply.
    _sink.addFlags(_protocol->decodeFrame(frame, _sink));
    _channel.offerFrame(frame);
}
