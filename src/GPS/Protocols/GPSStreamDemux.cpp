/*
 * Splits one receiver byte stream among several framers, each looking for its own kind of frame.
 * Each byte is offered to the enabled framers, and their answers decide who receives it; the
 * handler is passed along to the chosen framer. Partial frames live in the framers, so input may
 * be cut at any point. A Config says which framers exist and which of them start enabled.
 */
#include "GPSStreamDemux.h"

#include "GPSStreamFramers.h"

namespace {

constexpr bool demuxKindInSet(quint32 set, GPSFrameKind kind)
{
    return (set & static_cast<quint32>(kind)) != 0;
}

constexpr quint8 kDemuxDetectorKinds = GPSFrameKind::RTCM3 | GPSFrameKind::UBX | GPSFrameKind::SBF | GPSFrameKind::AsciiLine;

} // namespace

// The slot order is also the priority order when framers compete for a byte. RTCM3 must stay in
// slot 0, because setRtcmEnabled() addresses it by index.
GPSStreamDemux::GPSStreamDemux(const Config &config)
{
    if (demuxKindInSet(config.framers, GPSFrameKind::RTCM3)) {
        _slots[0] = std::make_unique<RTCM3Framer>();
    }
    if (demuxKindInSet(config.framers, GPSFrameKind::UBX)) {
        _slots[1] = std::make_unique<UBXFramer>();
    }
    if (demuxKindInSet(config.framers, GPSFrameKind::SBF)) {
        _slots[2] = std::make_unique<SBFFramer>(config.sbfSharesDollar);
    }
    if (demuxKindInSet(config.framers, GPSFrameKind::NMEA)) {
        _slots[3] = std::make_unique<NMEASentenceFramer>();
    }
    if (demuxKindInSet(config.framers, GPSFrameKind::AsciiLine)) {
        _slots[4] = std::make_unique<ASCIILineFramer>();
    }
    for (const auto &framer : _slots) {
        if (framer) {
            // Enabling a kind that was not built has no effect, since there is no framer to carry
            // the flag.
            framer->enabled = demuxKindInSet(config.enabled, framer->kind);
        }
    }
}

GPSStreamDemux::~GPSStreamDemux() = default;

void GPSStreamDemux::push(quint8 byte, Handler &handler)
{
    std::array<Interest, kSlotCount> answers{};
    int winner = -1;
    int firstStart = -1;
    for (int i = 0; i < kSlotCount; ++i) {
        const Framer *framer = _slots[i].get();
        answers[i] = (framer && framer->enabled) ? framer->interest(byte) : Interest::None;
        // A framer in the middle of a frame beats any that sees a start. If UBX continues while
        // RTCM3 reports Start for the same byte, UBX gets it, so payload bytes cannot break up a
        // frame.
        if (answers[i] == Interest::Continue) {
            winner = i;
            break;
        }
        if ((answers[i] == Interest::Start) && (firstStart < 0)) {
            firstStart = i;
        }
    }
    if (winner < 0) {
        winner = firstStart;
    }

    if (winner >= 0) {
        // The winner owns the byte alone, so partial data in the other enabled framers is dropped.
        for (int i = 0; i < kSlotCount; ++i) {
            if ((i != winner) && _slots[i] && _slots[i]->enabled) {
                _slots[i]->reset();
            }
        }
        _slots[winner]->push(byte, handler);
        return;
    }

    // With no owner, every sharing framer gets the byte but only the first fallback does, and
    // nobody is reset. A byte without any interest is dropped.
    bool fallbackTaken = false;
    for (int i = 0; i < kSlotCount; ++i) {
        if (answers[i] == Interest::Shared) {
            _slots[i]->push(byte, handler);
        } else if ((answers[i] == Interest::Fallback) && !fallbackTaken) {
            _slots[i]->push(byte, handler);
            fallbackTaken = true;
        }
    }
}

void GPSStreamDemux::push(QByteArrayView bytes, Handler &handler)
{
    for (const char c : bytes) {
        push(static_cast<quint8>(c), handler);
    }
}

void GPSStreamDemux::resetKind(GPSFrameKind kind)
{
    for (const auto &framer : _slots) {
        if (framer && (framer->kind == kind)) {
            framer->reset();
        }
    }
}

void GPSStreamDemux::setRtcmEnabled(bool enabled)
{
    if (Framer *framer = _slots[0].get()) {
        // Resetting first keeps a half-read frame from being continued with bytes that arrive
        // after the switch.
        framer->reset();
        framer->enabled = enabled;
    }
}

void GPSStreamDemux::resetAll()
{
    for (const auto &framer : _slots) {
        if (framer) {
            framer->reset();
        }
    }
}

bool GPSStreamDemux::hasFramer(GPSFrameKind kind) const
{
    for (const auto &framer : _slots) {
        if (framer && (framer->kind == kind)) {
            return true;
        }
    }
    return false;
}

// False means either disabled or not built; hasFramer() tells the two apart.
bool GPSStreamDemux::isEnabled(GPSFrameKind kind) const
{
    for (const auto &framer : _slots) {
        if (framer && (framer->kind == kind)) {
            return framer->enabled;
        }
    }
    return false;
}

GPSStreamDemux::Config GPSStreamDemux::detectorConfig()
{
    return {kDemuxDetectorKinds, kDemuxDetectorKinds, true};
}

// For u-blox, Septentrio and Femtomes the RTCM3 framer is built but starts disabled, until
// setRtcmEnabled(true). The text-based families have both framers on from the start.
GPSStreamDemux::Config GPSStreamDemux::familyConfig(GPSType type)
{
    const quint8 rtcmAndText = GPSFrameKind::RTCM3 | GPSFrameKind::AsciiLine;
    switch (type) {
    case GPSType::ublox:
        return {GPSFrameKind::RTCM3 | GPSFrameKind::UBX, static_cast<quint32>(GPSFrameKind::UBX), false};
    case GPSType::trimble:
    case GPSType::unicore:
    case GPSType::quectel:
        return {rtcmAndText, rtcmAndText, false};
    case GPSType::septentrio:
        return {GPSFrameKind::RTCM3 | GPSFrameKind::SBF, static_cast<quint32>(GPSFrameKind::SBF), false};
    case GPSType::femto:
        return {GPSFrameKind::RTCM3 | GPSFrameKind::NMEA, static_cast<quint32>(GPSFrameKind::NMEA), false};
    case GPSType::passive:
    case GPSType::automatic:
        break;
    }
    return detectorConfig();
}
