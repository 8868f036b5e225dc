#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

// Where a video stream comes from, checked before any of it reaches the decoding pipeline.
// UDP streams are given as "host:port" (the address to bind; "0.0.0.0" listens on all
// interfaces), RTSP streams as an "rtsp://" or "rtsps://" URL.
struct VideoSourceAddress
{
    enum class Kind { None, UdpH264, Rtsp };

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
};
