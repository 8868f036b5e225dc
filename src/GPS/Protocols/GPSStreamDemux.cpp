#include "GPSStreamDemux.h"

#include <QtCore/QByteArray>

/// Text lines ending at LF; "$" or "#" restarts a line; control bytes drop it.
struct GPSStreamDemux::LineFramer
{
    bool enabled = false;
    QByteArray buffer;
    bool started = false;
    bool discarding = false;
    bool crSeen = false;

    LineFramer() { buffer.reserve(4096); }

    void reset()
    {
        buffer.clear();
        started = discarding = crSeen = false;
    }

    void push(quint8 byte, Handler &handler)
    {
        if (byte == '\r') {
            if (started && !discarding) {
                crSeen = true;
            }
            return;
        }
        if (byte == '\n') {
            if (started && !discarding && !buffer.isEmpty()) {
                const auto *data = reinterpret_cast<const quint8 *>(buffer.constData());
                GPSFrame frame;
                frame.kind = GPSFrameKind::AsciiLine;
                frame.bytes = std::span<const quint8>(data, size_t(buffer.size()));
                frame.payload = frame.bytes;
                handler.onFrame(frame);
            }
            reset();
            return;
        }
        if (byte == '$' || byte == '#') {
            reset();
            started = true;
            buffer.append(char(byte));
            return;
        }
        started = true;
        if (crSeen || byte < 0x20 || byte > 0x7E || buffer.size() >= 4096) {
            discarding = true;
            crSeen = false;
            buffer.clear();
        }
        if (!discarding) {
            buffer.append(char(byte));
        }
    }
};

GPSStreamDemux::GPSStreamDemux(const Config &config)
{
    const quint8 lineKinds = quint8(GPSFrameKind::AsciiLine) | quint8(GPSFrameKind::NMEA);
    if (config.framers & lineKinds) {
        _lines = std::make_unique<LineFramer>();
        _lines->enabled = (config.enabled & lineKinds) != 0;
    }
    _rtcmEnabled = (config.enabled & quint32(GPSFrameKind::RTCM3)) != 0;
}

GPSStreamDemux::~GPSStreamDemux() = default;

void GPSStreamDemux::push(quint8 byte, Handler &handler)
{
    if (_lines && _lines->enabled) {
        _lines->push(byte, handler);
    }
}

void GPSStreamDemux::resetKind(GPSFrameKind kind)
{
    if (_lines && (kind == GPSFrameKind::AsciiLine || kind == GPSFrameKind::NMEA)) {
        _lines->reset();
    }
}

void GPSStreamDemux::setRtcmEnabled(bool enabled)
{
    _rtcmEnabled = enabled;
}
