/*
 * Builds an owned rtspsrc for an RTSP address, or returns an empty pointer when the address is
 * unusable or the element cannot be made. Credentials are cut from the location and set as
 * properties of their own. Callbacks on the element then do the rest while it connects: one
 * accepts only video streams and, with retransmission on, another waits for the RTP manager and
 * tunes the jitter buffers it creates.
 */
#include "GstSourceFactory.h"

#include "MOXNetworkHelper.h"

#include <gst/rtsp/gstrtspurl.h>

namespace {

// In microseconds, the unit of both timeout properties, so 5 s.
constexpr guint64 rtspTimeoutUs = 5000000;
// Lower transports offered: UDP (1) and TCP (4); no multicast, no tunnels.
constexpr int rtspProtocols = 1 | 4;
// A missing packet is asked for again after an extra 25 ms and at most once, as a later copy would
// hardly arrive in time.
constexpr guint rtxDelayMs = 25;
constexpr guint rtxMaxRetries = 1;

void tuneJitterBuffer(GstElement *manager, GstElement *jitterBuffer, guint session, gpointer userData)
{
    Q_UNUSED(manager);
    Q_UNUSED(session);
    Q_UNUSED(userData);
    // The arguments are variadic and not converted, so they are cast to the signed type the
    // properties have.
    g_object_set(jitterBuffer, "rtx-delay", static_cast<gint>(rtxDelayMs), "rtx-max-retries", static_cast<gint>(rtxMaxRetries), nullptr);
}

void onNewManager(GstElement *source, GstElement *manager, gpointer userData)
{
    Q_UNUSED(source);
    Q_UNUSED(userData);
    // Looked up first because connecting to a signal the manager lacks makes GLib print a warning.
    if (g_signal_lookup("new-jitterbuffer", G_OBJECT_TYPE(manager)) != 0) {
        (void) g_signal_connect(manager, "new-jitterbuffer", G_CALLBACK(&tuneJitterBuffer), nullptr);
    }
}

gboolean selectVideoStream(GstElement *source, guint index, GstCaps *caps, gpointer userData)
{
    Q_UNUSED(source);
    Q_UNUSED(userData);
    if (caps && !gst_caps_is_empty(caps)) {
        const gchar *media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        // A stream without a media field gives null, which g_strcmp0 accepts and finds unequal, so
        // it is skipped too.
        if (g_strcmp0(media, "video") == 0) {
            return TRUE;
        }
    }
    qCDebug(GstSourceFactoryLog) << "Skipping non-video RTSP stream" << index;
    return FALSE;
}

bool isUsableRtspAddress(const QByteArray &utf8)
{
    if (utf8.isEmpty() || !gst_uri_is_valid(utf8.constData())) {
        return false;
    }
    GstRTSPUrl *parsed = nullptr;
    if (gst_rtsp_url_parse(utf8.constData(), &parsed) != GST_RTSP_OK || !parsed) {
        return false;
    }
    // Worked out before the free, since the host string belongs to the parsed URL.
    const bool hasHost = parsed->host && (parsed->host[0] != '\0');
    gst_rtsp_url_free(parsed);
    return hasHost;
}

} // namespace

namespace GStreamer::SourceFactory {

GstObjectPtr<GstElement> buildRtspSource(const QString &uri, const QUrl &url, const Config &config, guint latencyMs)
{
    QUrl location = url;
    location.setUserInfo(QString());
    const QByteArray locationText = location.toString(QUrl::FullyEncoded).toUtf8();
    // The address is checked without its user information: GStreamer's RTSP URL parser refuses a
    // user name without a password, and the credentials go to properties of their own anyway.
    if (uri.isEmpty() || !isUsableRtspAddress(locationText)) {
        qCWarning(GstSourceFactoryLog) << "Invalid RTSP URI:" << MOXNetworkHelper::redactedUrl(url);
        return {};
    }
    GstElement *made = gst_element_factory_make("rtspsrc", "source");
    if (!made) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('rtspsrc') failed";
        return {};
    }
    GstObjectPtr<GstElement> source(GST_ELEMENT(gst_object_ref_sink(made)));

    // Waiting for a resent packet takes a jitter buffer, so without one the latency is 0 and
    // retransmission stays off.
    const bool retransmission = (config.jitterBuffer != 0) && config.retransmission;
    g_object_set(source.get(), "location", locationText.constData(), "latency",
                 static_cast<guint>(config.jitterBuffer ? latencyMs : 0), "do-rtcp", TRUE, "do-retransmission", retransmission ? TRUE : FALSE,
                 "tcp-timeout", rtspTimeoutUs, "udp-reconnect", TRUE, "drop-on-latency", TRUE, "timeout", rtspTimeoutUs, nullptr);
    g_object_set(source.get(), "protocols", rtspProtocols, nullptr);
    if (retransmission) {
        (void) g_signal_connect(source.get(), "new-manager", G_CALLBACK(&onNewManager), nullptr);
    }
    (void) g_signal_connect(source.get(), "select-stream", G_CALLBACK(&selectVideoStream), nullptr);

    const QString user = url.userName(QUrl::FullyDecoded);
    if (!user.isEmpty()) {
        // Properties take the plain text, so percent-encoding is undone: p%40ss is passed as p@ss.
        // A password without a user name is not passed on.
        const QString password = url.password(QUrl::FullyDecoded);
        g_object_set(source.get(), "user-id", user.toUtf8().constData(), "user-pw", password.toUtf8().constData(), nullptr);
    }
    return source;
}

} // namespace GStreamer::SourceFactory
