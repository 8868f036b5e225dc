#pragma once

#include <QtCore/QtGlobal>

#include <array>
#include <memory>
#include <span>

/// Kinds of receiver frames, as bits so that sets of kinds fit in one byte.
enum class GPSFrameKind : quint8 {
    RTCM3 = 1,
    UBX = 2,
    SBF = 4,
    NMEA = 8,
    AsciiLine = 16,
};

/// One framed receiver message; valid only during the handler call.
struct GPSFrame
{
    GPSFrameKind kind = GPSFrameKind::AsciiLine;
    std::span<const quint8> bytes;
    std::span<const quint8> payload;
    quint32 id = 0;
};

/// Splits a receiver's byte stream into whole frames, byte by byte.
class GPSStreamDemux
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void onFrame(const GPSFrame &frame) = 0;
    };

    struct Config
    {
        quint8 framers = 0;
        quint32 enabled = 0;
        bool sbfSharesDollar = false;
    };

    explicit GPSStreamDemux(const Config &config);
    ~GPSStreamDemux();

    void push(quint8 byte, Handler &handler);
    void resetKind(GPSFrameKind kind);
    void setRtcmEnabled(bool enabled);

private:
    struct LineFramer;
    std::unique_ptr<LineFramer> _lines;
    bool _rtcmEnabled = false;
};
