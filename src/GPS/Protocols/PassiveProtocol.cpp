/*
 * Feeds receiver output to inner runtimes and lets the events of one of them through. Frames enter
 * by decodeFrame and raw chunks by onInput; both store the caller's sink in _outer, run the inner
 * runtimes and flush them, and the flushed batches come back through the observer into _forward.
 * There the source may change, and batches from the other decoders are dropped. configure rebuilds
 * the runtimes, so it starts again with no source and no position history.
 */
#include "PassiveProtocol.h"

#include <QtCore/QMetaEnum>

#include "NMEAProtocol.h"
#include "NMEAUtils.h"
#include "PassiveLog.h"
#include "SBFBlock.h"

MOX_LOGGING_CATEGORY(GPSProtocolsPassiveLog, "GPS.Protocols.Passive")

namespace {

using Admission = bool (*)(const GPSFrame &);

struct DecoderEntry
{
    GPSFrameKind kind;
    // Extra test on top of the kind; null admits every frame of that kind, as the UBX row does.
    Admission admit;
    GPSType familyType;
};

// In order of preference when a frame kind could match more than one.
constexpr std::array<DecoderEntry, PassiveProtocol::kDecoderCount> kDecoderTable = {{
    {GPSFrameKind::AsciiLine, &PassiveProtocol::isStandardNmeaLine, GPSType::passive},
    {GPSFrameKind::UBX, nullptr, GPSType::ublox},
    {GPSFrameKind::SBF, &PassiveProtocol::isValidSbfBlock, GPSType::septentrio},
}};

// The passive type is answered first because its family is built here; the other types in the
// table must have an entry in kFamilies, or the search runs into Q_UNREACHABLE.
const GPSReceiverFamily &familyFor(const DecoderEntry &entry)
{
    if (entry.familyType == GPSType::passive) {
        return PassiveProtocol::plainNmeaFamily();
    }
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        if (family.type == entry.familyType) {
            return family;
        }
    }
    Q_UNREACHABLE();
    return PassiveProtocol::plainNmeaFamily();
}

} // namespace

std::unique_ptr<GPSFamilyProtocol> PassiveProtocol::create()
{
    return std::make_unique<PassiveProtocol>();
}

const GPSReceiverFamily &PassiveProtocol::plainNmeaFamily()
{
    // Static, so the returned reference outlives every runtime built from it.
    static const GPSReceiverFamily family{GPSType::passive, {}, 0, &NMEAProtocol::create, nullptr, &GPSProtocolsPassiveLog};
    return family;
}

bool PassiveProtocol::isStandardNmeaLine(const GPSFrame &frame)
{
    const std::string_view text(frame.bytes.data(), size_t(frame.bytes.size()));
    if (!NMEAUtils::parseSentence(text)) {
        return false;
    }
    // The second character tells proprietary sentences apart: "$GPGGA" has 'G' and passes,
    // "$PQTM..." has 'P' and is refused. The size test guards the index.
    return (text.size() > 1) && (text[1] != 'P');
}

bool PassiveProtocol::isValidSbfBlock(const GPSFrame &frame)
{
    return checkSBFBlock(frame.bytes).has_value();
}

PassiveProtocol::PassiveProtocol()
{
    _reset();
}

PassiveProtocol::~PassiveProtocol() = default;

qint64 PassiveProtocol::_now() const
{
    // Reads 0 until a frame or chunk has supplied a sink; _forward relies on 0 meaning "no time
    // known".
    return _outer ? _outer->now() : 0;
}

void PassiveProtocol::_reset()
{
    // _sourceIndex keeps its old value, so it means something only while _sourceSelected is true.
    _sourceSelected = false;
    for (int i = 0; i < kDecoderCount; ++i) {
        GPSRuntimeIO io;
        // The inner runtimes never touch the link: only the clock is the outer one.
        io.now = [this]() { return _now(); };
        GPSRuntimeObserver observer;
        // The index is captured by value: the callback outlives the loop and must still name its
        // own decoder.
        observer.onEvents = [this, i](const GPSEventBatch &batch) { _forward(i, batch); };
        Decoder &decoder = _decoders[size_t(i)];
        decoder.runtime = std::make_unique<GPSProtocolRuntime>(familyFor(kDecoderTable[size_t(i)]), io, observer);
        decoder.lastPositionAt = 0;
        // The plain NMEA row must stay first in kDecoderTable. With another protocol there the
        // cast gives null and pump falls back to the full budget.
        if (i == 0) {
            _plainNmea = dynamic_cast<NMEAProtocol *>(decoder.runtime->protocol());
        }
        if (GPSFamilyProtocol *protocol = decoder.runtime->protocol()) {
            // Corrections are passed on here, once, not by the inner decoder.
            protocol->setRtcmRelay(false, decoder.runtime->sink());
            // Discards whatever the relay call left in the sink, so that it does not surface with
            // the first decoded batch.
            decoder.runtime->sink().take();
        }
    }
}

bool PassiveProtocol::configure(GPSCommandChannel &channel, GPSConfig, quint32 &baud)
{
    _configured = false;
    _reset();
    channel.demux().resetAll();
    if (channel.setBaud(baud) == GPSBaudStatus::Applied) {
        _configured = true;
        return true;
    }
    // A failure already recorded on the channel is kept, as it is closer to the cause than the
    // general message here.
    if (!channel.hasFailed()) {
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed, QStringLiteral("The link cannot run at %1 baud").arg(baud));
    }
    return false;
}

quint32 PassiveProtocol::decodeFrame(const GPSFrame &frame, GPSEventSink &sink)
{
    _outer = &sink;
    if (frame.kind == GPSFrameKind::RTCM3) {
        sink.addEvent(GPSRtcmFrameEvent{frame.bytes.toByteArray()});
        sink.addFlags(GPSEventBatch::OtherDataDecoded);
        return 0;
    }
    for (int i = 0; i < kDecoderCount; ++i) {
        const DecoderEntry &entry = kDecoderTable[size_t(i)];
        if ((entry.kind != frame.kind) || (entry.admit && !entry.admit(frame))) {
            continue;
        }
        // The first admitted frame picks a provisional source, even one without a position. Its
        // lastPositionAt may still be 0, which lets the first decoder with a position take over at
        // once.
        if (!_sourceSelected) {
            _select(i);
        }
        GPSProtocolRuntime &runtime = *_decoders[size_t(i)].runtime;
        runtime.onFrame(frame);
        runtime.flushEvents(runtime.sink().take());
        break;
    }
    return 0;
}

void PassiveProtocol::onInput(GPSEventSink &sink, QByteArrayView chunk)
{
    _outer = &sink;
    // Every decoder sees the raw bytes, not just the source, so the others stay ready to take
    // over.
    for (Decoder &decoder : _decoders) {
        GPSProtocolRuntime &runtime = *decoder.runtime;
        if (GPSFamilyProtocol *protocol = runtime.protocol()) {
            protocol->onInput(runtime.sink(), chunk);
        }
        runtime.flushEvents(runtime.sink().take());
    }
}

quint32 PassiveProtocol::pump(GPSCommandChannel &channel, quint32 budgetMs)
{
    const qint64 budget = _plainNmea ? _plainNmea->decoder().pumpBudget(channel, budgetMs) : qint64(budgetMs);
    const quint32 flags = channel.pump(budget);
    channel.runService();
    return flags;
}

GPSType PassiveProtocol::sourceType() const
{
    return _sourceSelected ? kDecoderTable[size_t(_sourceIndex)].familyType : GPSType::automatic;
}

void PassiveProtocol::_forward(int index, const GPSEventBatch &batch)
{
    if (batch.flags & GPSEventBatch::PositionDecoded) {
        const qint64 now = _now();
        // Stamped for the other decoders too, before the source check.
        _decoders[size_t(index)].lastPositionAt = now;
        if (!_sourceSelected) {
            _select(index);
        } else if (index != _sourceIndex) {
            const qint64 sourceLast = _decoders[size_t(_sourceIndex)].lastPositionAt;
            // A source yields if it has had no position yet, if its stamp lies ahead of the clock,
            // or after the silence limit. With its last position at 5,000,000 us, another
            // decoder's position at 7,999,999 changes nothing, while one at 8,000,000 takes over.
            if ((sourceLast <= 0) || (sourceLast > now) || (now - sourceLast >= kSourceSilenceUs)) {
                _select(index);
            }
        }
    }
    // Tested after the selection above, so the batch that causes a takeover is itself forwarded.
    if (!_sourceSelected || (index != _sourceIndex) || !_outer) {
        return;
    }
    for (const GPSEvent &event : batch.events) {
        _outer->addEvent(event);
    }
    _outer->addFlags(batch.flags);
}

void PassiveProtocol::_select(int index)
{
    _sourceSelected = true;
    _sourceIndex = index;
    const GPSType type = kDecoderTable[size_t(index)].familyType;
    qCDebug(GPSProtocolsPassiveLog).noquote() << "Passive input decodes"
                                              << QMetaEnum::fromType<GPSType>().valueToKey(int(type));
    // The family event goes out before _forward adds the batch, so the receiver of the events
    // knows the new family first.
    if (_outer) {
        _outer->addEvent(GPSFamilyEvent{type});
    }
}
