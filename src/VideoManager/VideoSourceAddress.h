#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

// Where a video stream comes from, checked before any of it reaches the decoding pipeline.
// UDP streams are given as "host:port" (the address to bind; "0.0.0.0" listens on all
// interfaces), RTSP streams as an "rtsp://" or "rtsps://" URL. Stream addresses of the stream
// slots ("udp://host:port", "udp265://...", "mpegts://...", "tcp://...", "rtsp://...") go
// through fromUri().
struct VideoSourceAddress
{
    enum class Kind { None, UdpH264, Rtsp, UdpH265, MpegTsUdp, MpegTsTcp };

    Kind kind = Kind::None;
    QString host;       // UDP: the address to bind
    quint16 port = 0;   // UDP: the port to bind
    QUrl url;           // RTSP: the stream URL
    QString error;      // why the address was refused (empty when accepted)

    bool isValid() const { return kind != Kind::None && error.isEmpty(); }

    // "host:port" or ":port" or "udp://host:port"; the host must be an IP address.
    static VideoSourceAddress fromUdp(const QString &text);
    // "rtsp://..." or "rtsps://..." with a host.
    static VideoSourceAddress fromRtsp(const QString &text);
    // A stream slot's address by its scheme; an unknown scheme, a missing host or a port
    // outside 1..65535 is refused (kind None with the reason, the address redacted in it).
    static VideoSourceAddress fromUri(const QString &uri);
};
