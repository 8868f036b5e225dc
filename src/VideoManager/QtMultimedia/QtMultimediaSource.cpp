#include "QtMultimediaSource.h"

#include <QtCore/QStringList>

QByteArray QtMultimediaSource::buildSdp(const QString &host, int port, const QString &encoding)
{
    const QString address = host.isEmpty() ? QStringLiteral("0.0.0.0") : host;
    const QStringList lines{
        QStringLiteral("v=0"),
        QStringLiteral("o=- 0 0 IN IP4 ") + address,
        QStringLiteral("s=Aerivon"),
        QStringLiteral("c=IN IP4 ") + address,
        QStringLiteral("t=0 0"),
        QStringLiteral("m=video %1 RTP/AVP 96").arg(port),
        QStringLiteral("a=rtpmap:96 %1/90000").arg(encoding),
    };
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

std::optional<QtMultimediaSource> QtMultimediaSource::resolve(const QString &uri)
{
    if (uri.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(uri, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    QtMultimediaSource source;
    if ((scheme == QLatin1String("udp")) || (scheme == QLatin1String("udp265"))) {
        if (url.port() <= 0) {
            return std::nullopt;
        }
        const QString host = url.host(QUrl::FullyDecoded);
        // Only a plain host name or address may reach the description: nothing that adds lines
        // or fields, and nothing outside Latin-1.
        for (const QChar c : host) {
            if ((c.unicode() <= 0x20) || (c.unicode() >= 0x7f)) {
                return std::nullopt;
            }
        }
        source.sdp = buildSdp(host, url.port(), (scheme == QLatin1String("udp265")) ? QStringLiteral("H265") : QStringLiteral("H264"));
        source.url = QUrl(QStringLiteral("stream.sdp"));
        return source;
    }
    if (scheme == QLatin1String("mpegts")) {
        url.setScheme(QStringLiteral("udp"));
    } else {
        // The player's RTSP source reads "rtspt" as RTSP over TCP: the choice stays with this
        // stream and no process-wide setting changes.
        source.rtspOverTcp = (scheme == QLatin1String("rtspt"));
        url.setScheme(scheme);
    }
    source.url = url;
    return source;
}
