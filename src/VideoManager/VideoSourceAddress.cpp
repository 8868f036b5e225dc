#include "VideoSourceAddress.h"

#include <QtNetwork/QHostAddress>

namespace {

VideoSourceAddress refused(VideoSourceAddress::Kind kind, const QString &error)
{
    VideoSourceAddress address;
    address.kind = kind;
    address.error = error;
    return address;
}

} // namespace

VideoSourceAddress VideoSourceAddress::fromUdp(const QString &text)
{
    QString value = text.trimmed();
    if (value.startsWith(QLatin1String("udp://"), Qt::CaseInsensitive)) {
        value = value.mid(6);
    }
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return refused(Kind::UdpH264, QStringLiteral("UDP video address needs a port (host:port): %1").arg(text));
    }
    QString host = value.left(colon);
    const QString portText = value.mid(colon + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    if (host.isEmpty()) {
        host = QStringLiteral("0.0.0.0");
    }
    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        return refused(Kind::UdpH264, QStringLiteral("UDP video port must be 1 to 65535: %1").arg(text));
    }
    const QHostAddress hostAddress(host);
    if (hostAddress.isNull()) {
        return refused(Kind::UdpH264, QStringLiteral("UDP video host must be an IP address: %1").arg(text));
    }
    VideoSourceAddress address;
    address.kind = Kind::UdpH264;
    address.host = hostAddress.toString();
    address.port = static_cast<quint16>(port);
    return address;
}

VideoSourceAddress VideoSourceAddress::fromRtsp(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("rtsp") && scheme != QLatin1String("rtsps")) || url.host().isEmpty()) {
        return refused(Kind::Rtsp, QStringLiteral("RTSP video address must be rtsp://host[:port]/path: %1").arg(text));
    }
    VideoSourceAddress address;
    address.kind = Kind::Rtsp;
    address.url = url;
    return address;
}
