/*
 * Turns address text into a checked source, or into one that carries the reason it was turned
 * down. fromUri() picks the parser by scheme: the datagram schemes share fromUdp() and get their
 * kind set afterwards, RTSP goes to fromRtsp(), and TCP is parsed on the spot. Refusals are built
 * by refused() with the address redacted. fromUdp() and fromRtsp() keep their own kind on a
 * refusal, while fromUri() gives None.
 */
#include "VideoSourceAddress.h"

#include "MOXNetworkHelper.h"

#include <QtNetwork/QHostAddress>

namespace VideoSourceAddressDetail {

// Host, port and URL stay at their defaults, and the error text alone makes isValid() false,
// whatever the kind.
VideoSourceAddress refused(VideoSourceAddress::Kind kind, const QString &error)
{
    VideoSourceAddress address;
    address.kind = kind;
    address.error = error;
    return address;
}

} // namespace VideoSourceAddressDetail


VideoSourceAddress VideoSourceAddress::fromUdp(const QString &text)
{
    QString value = text.trimmed();
    if (value.startsWith(QLatin1String("udp://"), Qt::CaseInsensitive)) {
        value = value.mid(6);
    }
    // The last colon is the one before the port, because an IPv6 host has colons of its own:
    // "[::1]:5600" splits into "[::1]" and "5600".
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return VideoSourceAddressDetail::refused(Kind::UdpH264, QStringLiteral("UDP video address needs a port (host:port): %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    QString host = value.left(colon);
    const QString portText = value.mid(colon + 1);
    // QHostAddress parses an IPv6 address without its brackets.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    // Tested after the brackets are gone, so "[]:5600" is treated like ":5600".
    if (host.isEmpty()) {
        host = QStringLiteral("0.0.0.0");
    }
    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    // The range is checked on the wide type: 70000 cast straight to quint16 would become port
    // 4464.
    if (!portOk || port == 0 || port > 65535) {
        return VideoSourceAddressDetail::refused(Kind::UdpH264, QStringLiteral("UDP video port must be 1 to 65535: %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    // QHostAddress parses literals and looks nothing up, so a host name gives a null address.
    const QHostAddress hostAddress(host);
    if (hostAddress.isNull()) {
        return VideoSourceAddressDetail::refused(Kind::UdpH264, QStringLiteral("UDP video host must be an IP address: %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    VideoSourceAddress address;
    address.kind = Kind::UdpH264;
    address.host = hostAddress.toString();
    address.port = static_cast<quint16>(port);
    return address;
}

VideoSourceAddress VideoSourceAddress::fromRtsp(const QString &text)
{
    // Strict mode rejects malformed text that the default tolerant mode would try to repair.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("rtsp") && scheme != QLatin1String("rtsps")) || url.host().isEmpty()) {
        return VideoSourceAddressDetail::refused(Kind::Rtsp, QStringLiteral("RTSP video address must be rtsp://host[:port]/path: %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    VideoSourceAddress address;
    address.kind = Kind::Rtsp;
    address.url = url;
    return address;
}

VideoSourceAddress VideoSourceAddress::fromUri(const QString &uri)
{
    const QString text = uri.trimmed();
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    // Text without "://", or starting with it, leaves the scheme empty and ends in the
    // unknown-scheme refusal.
    const QString scheme = separator > 0 ? text.left(separator).toLower() : QString();
    const QString rest = separator > 0 ? text.mid(separator + 3) : QString();
    VideoSourceAddress address;
    if ((scheme == QLatin1String("rtsp")) || (scheme == QLatin1String("rtsps"))) {
        address = fromRtsp(text);
    } else if (scheme == QLatin1String("tcp")) {
        // A server to connect to: a host name is as good as an address.
        const QUrl url(text, QUrl::StrictMode);
        const int port = url.port();
        // port() is -1 when the URL names none, so the lower bound covers that too. Even a lone
        // trailing slash counts as a path and is refused.
        if (!url.isValid() || url.host().isEmpty() || (port < 1) || (port > 65535) || !url.path().isEmpty() || url.hasQuery()) {
            return VideoSourceAddressDetail::refused(Kind::None, QStringLiteral("TCP video address must be tcp://host:port: %1").arg(MOXNetworkHelper::redactedUrl(text)));
        }
        address.kind = Kind::MpegTsTcp;
        address.host = url.host();
        address.port = static_cast<quint16>(port);
        return address;
    } else if ((scheme == QLatin1String("udp")) || (scheme == QLatin1String("udp265")) || (scheme == QLatin1String("mpegts"))) {
        address = fromUdp(rest);
        if (!address.error.isEmpty() || (address.kind == Kind::None)) {
            return VideoSourceAddressDetail::refused(Kind::None, QStringLiteral("Video address has no valid host and port: %1").arg(MOXNetworkHelper::redactedUrl(text)));
        }
        if (scheme == QLatin1String("udp265")) {
            address.kind = Kind::UdpH265;
        } else if (scheme == QLatin1String("mpegts")) {
            address.kind = Kind::MpegTsUdp;
        }
        return address;
    } else {
        return VideoSourceAddressDetail::refused(Kind::None, QStringLiteral("Video address has an unknown scheme: %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    // Only the RTSP branch gets here; its refusal is rebuilt so that the kind becomes None.
    if (!address.error.isEmpty()) {
        return VideoSourceAddressDetail::refused(Kind::None, QStringLiteral("RTSP video address must be rtsp://host[:port]/path: %1").arg(MOXNetworkHelper::redactedUrl(text)));
    }
    return address;
}
