/*
 * Turns the video settings, or an address announced by a camera, into the source configuration for
 * a VideoReceiver. The settings are first copied into a plain snapshot, so the later steps do not
 * touch the settings object. sourceUriFor and cameraStreamUri are two routes to an address, and
 * sourceConfigFor joins the result of either with the snapshot's timing options. An empty string
 * means no address throughout and ends as nullopt.
 */
#include "VideoSourceTable.h"

#include "VideoSettings.h"

#include <limits>

namespace VideoSources {

// The fixed rows keep each device's scheme, port and path; the hosts are the addresses these
// devices answer on by default in their own networks.
constexpr VideoSource table[] = {
    {"UDP h.264 Video Stream", "udp://", VideoSource::UrlField::Udp},
    {"UDP h.265 Video Stream", "udp265://", VideoSource::UrlField::Udp},
    {"MPEG-TS Video Stream", "mpegts://", VideoSource::UrlField::Udp},
    {"RTSP Video Stream", "", VideoSource::UrlField::Rtsp},
    {"TCP-MPEG2 Video Stream", "tcp://", VideoSource::UrlField::Tcp},
    {"3DR Solo (requires restart)", "udp://0.0.0.0:5600", VideoSource::UrlField::None},
    {"Parrot Discovery", "udp://0.0.0.0:8888", VideoSource::UrlField::None},
    {"Yuneec Mantis G", "rtsp://192.168.0.10:554/live", VideoSource::UrlField::None},
    {"Herelink AirUnit", "rtsp://192.168.0.11:8554/H264Video", VideoSource::UrlField::None},
    {"Herelink Hotspot", "rtsp://192.168.0.12:8554/fpv_stream", VideoSource::UrlField::None},
};

// Null settings give the struct's defaults, whose empty source name matches no row, so
// sourceUriFor then returns an empty address.
VideoSourceSettings readVideoSourceSettings(VideoSettings *settings)
{
    VideoSourceSettings snapshot;
    if (!settings) {
        return snapshot;
    }
    snapshot.videoSource = settings->videoSource()->rawValue().toString();
    snapshot.udpUrl = settings->udpUrl()->rawValue().toString();
    snapshot.tcpUrl = settings->tcpUrl()->rawValue().toString();
    snapshot.rtspUrl = settings->rtspUrl()->rawValue().toString();
    snapshot.rtspTimeout = settings->rtspTimeout()->rawValue().toUInt();
    snapshot.lowLatencyMode = settings->lowLatencyMode()->rawValue().toBool();
    // The limit is applied while the value is still unsigned; 3000000000 becomes 2147483647
    // instead of a negative latency after the cast.
    snapshot.rtpJitterLatencyMs = static_cast<qint32>(qMin<quint32>(settings->rtpJitterLatencyMs()->rawValue().toUInt(),
                                                                    static_cast<quint32>(std::numeric_limits<qint32>::max())));
    snapshot.rtspAutoReconnect = settings->rtspAutoReconnect()->rawValue().toBool();
    snapshot.videoConversionElement = settings->videoConversionElement()->rawValue().toString().toUtf8();
    snapshot.disablePixelAspectRatio = settings->disablePixelAspectRatio()->rawValue().toBool();
    snapshot.forceCpuVideoPath = settings->forceCpuVideoPath()->rawValue().toBool();
    snapshot.forceVideoDecoder = settings->forceVideoDecoder()->rawValue().toInt();
    return snapshot;
}

// The comparison is case-sensitive. The result points into the constant table, so it stays valid
// for the whole run and must not be deleted.
const VideoSource *findVideoSource(const QString &name)
{
    for (const VideoSource &row : table) {
        if (name == QLatin1String(row.name)) {
            return &row;
        }
    }
    return nullptr;
}

QString sourceUriFor(const VideoSourceSettings &settings)
{
    const VideoSource *row = findVideoSource(settings.videoSource);
    if (!row) {
        return QString();
    }
    QString url;
    switch (row->urlField) {
    case VideoSource::UrlField::None:
        // A fixed row returns here, before the check for an empty URL, because it reads no URL
        // setting.
        return QString::fromLatin1(row->prefix);
    case VideoSource::UrlField::Udp:
        url = settings.udpUrl;
        break;
    case VideoSource::UrlField::Tcp:
        url = settings.tcpUrl;
        break;
    case VideoSource::UrlField::Rtsp:
        url = settings.rtspUrl;
        break;
    }
    if (url.isEmpty()) {
        return QString();
    }
    return QString::fromLatin1(row->prefix) + url;
}

QString withUdpScheme(const QString &scheme, const QString &address)
{
    if (address.contains(scheme)) {
        return address;
    }
    return scheme + QStringLiteral("0.0.0.0:") + address;
}

QString cameraStreamUri(const QString &uriText, int streamType, int encoding)
{
    if (uriText.isEmpty()) {
        return QString();
    }
    switch (streamType) {
    case 1: // VIDEO_STREAM_TYPE_RTPUDP
        // Encoding 2 selects the H.265 scheme; any other value is treated as H.264.
        return withUdpScheme(encoding == 2 ? QStringLiteral("udp265://") : QStringLiteral("udp://"), uriText);
    case 3: // VIDEO_STREAM_TYPE_MPEG_TS
        return withUdpScheme(QStringLiteral("mpegts://"), uriText);
    default: // RTSP, TCP MPEG and anything else: the text as it stands
        return uriText;
    }
}

std::optional<VideoReceiver::SourceConfig> sourceConfigFor(const QString &uri, const VideoSourceSettings &settings)
{
    if (uri.isEmpty()) {
        return std::nullopt;
    }
    VideoReceiver::SourceConfig config;
    config.uri = uri;
    // The prefix test also covers "rtsps" and ignores case. Other schemes do not use the RTSP
    // timeout setting but a fixed 3.
    config.timeoutS = uri.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive) ? static_cast<qint64>(settings.rtspTimeout) : 3;
    config.lowLatency = settings.lowLatencyMode;
    config.jitterLatencyMs = settings.rtpJitterLatencyMs;
    config.autoReconnect = settings.rtspAutoReconnect;
    return config;
}

QString transportLabel(const QString &uri)
{
    // Only a "scheme://" prefix names a transport: a text without one (a bare port, a
    // "user@host:port") would otherwise show its host or user name as the transport.
    const qsizetype separator = uri.indexOf(QLatin1String("://"));
    // The index is -1 without a separator and 0 when nothing stands before it; neither names a
    // transport.
    if (separator <= 0) {
        return QString();
    }
    const QString scheme = uri.left(separator).toLower();
    if ((scheme == QLatin1String("rtsp")) || (scheme == QLatin1String("rtsps"))) {
        return QStringLiteral("RTSP");
    }
    if (scheme == QLatin1String("udp")) {
        return QStringLiteral("RTP/UDP (H.264)");
    }
    if (scheme == QLatin1String("udp265")) {
        return QStringLiteral("RTP/UDP (H.265)");
    }
    if (scheme == QLatin1String("mpegts")) {
        return QStringLiteral("MPEG-TS/UDP");
    }
    if (scheme == QLatin1String("tcp")) {
        return QStringLiteral("MPEG-TS/TCP");
    }
    return scheme.toUpper();
}

} // namespace VideoSources
