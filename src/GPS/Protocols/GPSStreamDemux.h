#pragma once

#include <QtCore/QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>

#include "GPSReceiverTypes.h"

/// Frame formats a receiver may interleave on one byte stream. Bit values, so that a set of
/// kinds fits in one byte.
enum class GPSFrameKind : quint8 {
    RTCM3 = 1,
    UBX = 2,
    SBF = 4,
    NMEA = 8,
    AsciiLine = 16,
};

/// One framed receiver message. The views point into the framer's own buffer and are valid only
/// during the handler call: a handler copies what it keeps.
struct GPSFrame
{
    GPSFrameKind kind = GPSFrameKind::AsciiLine;
    QByteArrayView bytes;   ///< the whole frame as received (SBF: the retained head)
    QByteArrayView payload; ///< the frame's body
    quint32 id = 0;         ///< RTCM 3 message number, UBX class + 256 x id, SBF block number, else 0
};

/// Splits a receiver's byte stream into frames without buffering the stream itself: every byte
/// is offered to up to five framers (RTCM 3, UBX, SBF, NMEA sentences, ASCII lines, in that
/// priority order) and handed to the one or ones that want it. Frames completed by a byte reach
/// the handler before push returns. Nothing is allocated after construction. One thread only.
class GPSStreamDemux
{
public:
    /// A framer's answer when asked about the next byte.
    enum class Interest : quint8 {
        None = 0,     ///< does not want it
        Fallback = 1, ///< wants it only when no earlier fallback framer took it
        Shared = 2,   ///< wants it; others may have it too
        Start = 3,    ///< the byte begins one of its frames
        Continue = 4, ///< inside a frame: needs the byte exclusively
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void onFrame(const GPSFrame &frame) = 0;
    };

    class Framer
    {
    public:
        explicit Framer(GPSFrameKind frameKind) : kind(frameKind) {}
        virtual ~Framer() = default;
        virtual Interest interest(quint8 byte) const = 0;
        virtual void push(quint8 byte, Handler &handler) = 0;
        virtual void reset() = 0;

        bool enabled = false;
        const GPSFrameKind kind;
    };

    struct Config
    {
        quint8 framers = 0;   ///< set of GPSFrameKind for which a framer is created
        quint32 enabled = 0;  ///< set of GPSFrameKind switched on at construction
        bool sbfSharesDollar = false; ///< the SBF framer lets the text framers see "$" too
    };

    static constexpr int kSlotCount = 5;

    explicit GPSStreamDemux(const Config &config);
    ~GPSStreamDemux();

    GPSStreamDemux(const GPSStreamDemux &) = delete;
    GPSStreamDemux &operator=(const GPSStreamDemux &) = delete;

    void push(quint8 byte, Handler &handler);
    /// Offers each byte of the chunk in turn.
    void push(QByteArrayView bytes, Handler &handler);
    /// Drops the partial frame of every framer of that kind.
    void resetKind(GPSFrameKind kind);
    /// Resets the RTCM 3 framer and switches it on or off.
    void setRtcmEnabled(bool enabled);
    /// Drops every partial frame (a new rate, a restarted stream).
    void resetAll();

    bool hasFramer(GPSFrameKind kind) const;
    bool isEnabled(GPSFrameKind kind) const;

    /// The stream configuration of a receiver family; automatic gives the detector's.
    static Config familyConfig(GPSType type);
    /// RTCM 3, UBX, SBF and ASCII lines, all on, "$" shared: for listening to an unknown receiver.
    static Config detectorConfig();

private:
    std::array<std::unique_ptr<Framer>, kSlotCount> _slots;
};

constexpr quint8 operator|(GPSFrameKind a, GPSFrameKind b)
{
    return static_cast<quint8>(static_cast<quint8>(a) | static_cast<quint8>(b));
}
constexpr quint8 operator|(quint8 a, GPSFrameKind b)
{
    return static_cast<quint8>(a | static_cast<quint8>(b));
}
