#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

/// The form of a stream address that Qt Multimedia's player can open: RTP over UDP becomes a
/// generated SDP description read from a device named "stream.sdp", MPEG-TS over UDP becomes
/// "udp://", "rtspt://" asks for RTSP interleaved over TCP, anything else stays as it is.
struct QtMultimediaSource
{
    QUrl url;
    QByteArray sdp;            ///< empty when the url is played directly
    bool rtspOverTcp = false;

    /// None for an empty, invalid or scheme-less address and for udp/udp265 without a port.
    static std::optional<QtMultimediaSource> resolve(const QString &uri);
    /// Seven CRLF-terminated lines describing one RTP video stream with payload type 96.
    static QByteArray buildSdp(const QString &host, int port, const QString &encoding);
};
