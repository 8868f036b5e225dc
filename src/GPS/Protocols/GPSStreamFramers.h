#pragma once

#include <array>

#include "GPSStreamDemux.h"
#include "RTCMFrameDecoder.h"

/// RTCM 3 frames, cut by the shared RTCM frame decoder; only frames whose CRC checks out leave.
class RTCM3Framer final : public GPSStreamDemux::Framer
{
public:
    RTCM3Framer() : Framer(GPSFrameKind::RTCM3) {}
    GPSStreamDemux::Interest interest(quint8 byte) const override;
    void push(quint8 byte, GPSStreamDemux::Handler &handler) override;
    void reset() override { _decoder.reset(); }

private:
    void _deliverIfValid(GPSStreamDemux::Handler &handler) const;

    RTCMFrameDecoder _decoder;
};

/// u-blox UBX frames: sync 0xB5 0x62, class, id, little-endian length, payload, Fletcher checksum.
/// Payloads up to 4096 bytes are delivered; up to 8192 are consumed whole and dropped; a longer
/// announced length abandons the header at once.
class UBXFramer final : public GPSStreamDemux::Framer
{
public:
    static constexpr quint16 kMaxStoredPayload = 4096;
    static constexpr quint16 kMaxPayload = 8192;

    UBXFramer() : Framer(GPSFrameKind::UBX) {}
    GPSStreamDemux::Interest interest(quint8 byte) const override;
    void push(quint8 byte, GPSStreamDemux::Handler &handler) override;
    void reset() override;

private:
    void _restart();
    void _addToChecksum(quint8 byte);

    std::array<quint8, 6 + kMaxStoredPayload + 2> _buffer{0xB5, 0x62};
    quint16 _count = 0;
    quint16 _payloadLength = 0;
    quint16 _payloadCount = 0;
    quint8 _state = 0;
    quint8 _ckA = 0;
    quint8 _ckB = 0;
};

/// Septentrio SBF blocks: sync "$@", CRC, ID, Length. Only the head of a block (at most 110
/// bytes) is kept and delivered; the rest of a well-formed block is skipped. The CRC is left to
/// the consumer.
class SBFFramer final : public GPSStreamDemux::Framer
{
public:
    static constexpr quint16 kRetained = 110;

    explicit SBFFramer(bool sharesDollar) : Framer(GPSFrameKind::SBF), _sharesDollar(sharesDollar) {}
    GPSStreamDemux::Interest interest(quint8 byte) const override;
    void push(quint8 byte, GPSStreamDemux::Handler &handler) override;
    void reset() override;

private:
    std::array<quint8, kRetained> _buffer{};
    quint16 _count = 0;
    quint16 _skip = 0;
    quint8 _state = 0;
    const bool _sharesDollar;
};

/// NMEA 0183 sentences "$...*HH" whose two upper-case hexadecimal digits match the XOR of the
/// characters between "$" and "*"; at most 597 bytes.
class NMEASentenceFramer final : public GPSStreamDemux::Framer
{
public:
    static constexpr quint16 kBufferSize = 600;

    NMEASentenceFramer() : Framer(GPSFrameKind::NMEA) {}
    GPSStreamDemux::Interest interest(quint8) const override { return GPSStreamDemux::Interest::Fallback; }
    void push(quint8 byte, GPSStreamDemux::Handler &handler) override;
    void reset() override;

private:
    bool _append(quint8 byte);

    std::array<quint8, kBufferSize> _buffer{};
    quint16 _count = 0;
    quint8 _checksum = 0;
    quint8 _state = 0;
};

/// Printable ASCII lines ending at LF (a CR just before it allowed); "#" or "$" restarts a line.
/// A line with a stray CR, a control or non-ASCII byte, or more than 4096 bytes is dropped.
class ASCIILineFramer final : public GPSStreamDemux::Framer
{
public:
    static constexpr quint16 kBufferSize = 4096;

    ASCIILineFramer() : Framer(GPSFrameKind::AsciiLine) {}
    GPSStreamDemux::Interest interest(quint8) const override { return GPSStreamDemux::Interest::Fallback; }
    void push(quint8 byte, GPSStreamDemux::Handler &handler) override;
    void reset() override;

private:
    std::array<quint8, kBufferSize> _buffer{};
    quint16 _count = 0;
    bool _started = false;
    bool _discarding = false;
    bool _crSeen = false;
};
