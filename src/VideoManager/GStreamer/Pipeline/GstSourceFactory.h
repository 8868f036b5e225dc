#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

#include <gst/gst.h>

#include "GStreamerHelpers.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GstSourceFactoryLog)

/// Builds the "sourcebin" of a stream: it receives the stream named by an address, depayloads
/// and demultiplexes it as needed, parses it and offers the still encoded video on a ghost
/// source pad. Decoding and recording are left to whoever links that pad.
namespace GStreamer::SourceFactory {

/// The kinds of stream address, by scheme.
enum class UriKind : quint8 {
    Rtsp,   ///< rtsp, rtsps, rtspt, ...: rtspsrc, video streams only
    Udp,    ///< udp: RTP H.264 over UDP
    Udp265, ///< udp265: RTP H.265 over UDP
    MpegTs, ///< mpegts: MPEG transport stream over UDP
    Tcp,    ///< tcp: MPEG transport stream from a TCP server
};

struct Config
{
    qint32 jitterBuffer = 1;       ///< non-zero: buffer RTP against jitter (off in low-latency mode)
    qint32 latencyMs = 80;         ///< jitter latency; negative counts as 0
    bool retransmission = false;   ///< RTP retransmission for RTSP
};

/// The kind of `url` by its lower-cased scheme; none for schemes not played.
std::optional<UriKind> classifyUri(const QUrl &url);

/// A new, floating "sourcebin" for `uri`, or null (the reason is logged, addresses redacted).
/// `ingressPad`, when given, is emptied first; for a TCP stream it receives tcpclientsrc's "src"
/// pad so that the caller can watch the server end the stream.
GstElement *create(const QString &uri, const Config &config, GstObjectPtr<GstPad> *ingressPad = nullptr);

/// An rtspsrc named "source" for `uri`: credentials go to "user-id" / "user-pw", never into
/// the location. Null when the address is not a usable RTSP address.
GstObjectPtr<GstElement> buildRtspSource(const QString &uri, const QUrl &url, const Config &config, guint latencyMs);

} // namespace GStreamer::SourceFactory
