#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

#include "VideoReceiver.h"

class VideoSettings;

/// The settings that decide a stream, read in one go.
struct VideoSourceSettings
{
    QString videoSource;
    QString udpUrl;
    QString tcpUrl;
    QString rtspUrl;
    quint32 rtspTimeout = 8;
    bool lowLatencyMode = false;
    qint32 rtpJitterLatencyMs = 80;
    bool rtspAutoReconnect = true;
    QByteArray videoConversionElement;
    bool disablePixelAspectRatio = false;
    bool forceCpuVideoPath = false;
    qint32 forceVideoDecoder = 0;
};

/// One row of the video source table: the name stored by the videoSource setting and how it
/// becomes a stream address.
struct VideoSource
{
    enum class UrlField { None, Udp, Tcp, Rtsp };

    const char *name;
    const char *prefix;     ///< scheme put in front of the URL setting, or the whole fixed address
    UrlField urlField;      ///< None: `prefix` is the fixed address
};

namespace VideoSources {

VideoSourceSettings readVideoSourceSettings(VideoSettings *settings);
/// The row whose name equals `name` exactly, or null.
const VideoSource *findVideoSource(const QString &name);
/// The address of the snapshot's source; empty without a row or an empty URL setting.
QString sourceUriFor(const VideoSourceSettings &settings);
/// A bare port (as MAVLink gives UDP streams) becomes a listening address on all interfaces.
QString withUdpScheme(const QString &scheme, const QString &address);
/// The address of a stream the vehicle's camera announces (MAVLink VIDEO_STREAM_TYPE and
/// VIDEO_STREAM_ENCODING); empty for an empty text.
QString cameraStreamUri(const QString &uriText, int streamType, int encoding);
/// The receiver's source for an address; none for an empty address.
std::optional<VideoReceiver::SourceConfig> sourceConfigFor(const QString &uri, const VideoSourceSettings &settings);
/// "RTSP", "RTP/UDP (H.264)", ... by the address's scheme; the scheme in capitals otherwise;
/// empty for a text without a "scheme://" prefix.
QString transportLabel(const QString &uri);

} // namespace VideoSources
