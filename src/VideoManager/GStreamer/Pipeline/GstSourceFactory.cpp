/*
 * Builds one bin that takes in a video address and offers the parsed stream on ghost pads. The
 * scheme selects a TransportSpec, from which create makes the source and the parser stage, adds
 * them to the bin and only then links them. Plain RTP over UDP has fixed pads and is linked at
 * once through depayloader and parser. For the other kinds parsebin finds the chain, and pad-added
 * callbacks link the source and expose the output once the pads appear. When create sees a step
 * fail it returns null, and the owning pointers release what was built so far.
 */
#include "GstSourceFactory.h"

#include "GstParserTuning.h"
#include "MOXNetworkHelper.h"

#include <gst/base/gstbasesrc.h>

MOX_LOGGING_CATEGORY(GstSourceFactoryLog, "Video.GStreamer.GstSourceFactory")

namespace {

using GStreamer::GstObjectPtr;
using GStreamer::SourceFactory::Config;
using GStreamer::SourceFactory::UriKind;

enum class Transport : quint8 { Rtsp = 0, Tcp = 1, Udp = 2 };

constexpr const char *h264ByteStreamCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";
constexpr const char *h265ByteStreamCaps = "video/x-h265, stream-format=(string)byte-stream, alignment=(string)au";

struct TransportSpec
{
    Transport transport = Transport::Udp;
    const char *encodingName = nullptr;
    // Set for transport streams, where the video pad appears only after the demuxer has read some
    // of the data.
    bool demuxTs = false;
    // RTP over UDP: the depayloader, its parser and the byte-stream caps between them (access
    // units, so that parameter sets repeated in front of every slice of a key frame don't split
    // the frame into several); none where parsebin finds the chain.
    const char *depayFactory = nullptr;
    const char *parserFactory = nullptr;
    const char *byteStreamCaps = nullptr;
};

TransportSpec specFor(UriKind kind)
{
    switch (kind) {
    case UriKind::Rtsp:
        // The depayloader factory stays null here, which buildParserStage takes as the sign to use
        // parsebin.
        return {Transport::Rtsp, nullptr, false};
    case UriKind::Udp:
        return {Transport::Udp, "H264", false, "rtph264depay", "h264parse", h264ByteStreamCaps};
    case UriKind::Udp265:
        return {Transport::Udp, "H265", false, "rtph265depay", "h265parse", h265ByteStreamCaps};
    case UriKind::MpegTs:
        // Without an encoding name udpsrc gets no RTP caps, and the datagrams go to the demuxer as
        // they are.
        return {Transport::Udp, nullptr, true};
    case UriKind::Tcp:
        return {Transport::Tcp, nullptr, true};
    }
    return {};
}

// Owns both elements until create moves them into the bin. An empty parser means the stage failed,
// while an empty depay is normal and means that parsebin brings its own.
struct ParserStage
{
    GstObjectPtr<GstElement> parser;
    GstObjectPtr<GstElement> depay;
};

// What a late source pad needs to find its way to the parser; lives as long as the parser.
struct DynamicLinkContext
{
    // Borrowed: the context hangs on this very parser, so a reference held here would keep both
    // alive for good.
    GstElement *parser = nullptr;
    guint latencyMs = 0;
    bool useJitterBuffer = false;
};

constexpr const char *dynamicLinkContextKey = "mox-dynamic-link-ctx";
// 8 MiB, or 8388608 bytes, of socket buffer for the burst of packets a key frame makes; the system
// may grant less.
constexpr gint udpBufferSize = 8 * 1024 * 1024;

// An owned (sunk) new element, or null.
GstObjectPtr<GstElement> make(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    return GstObjectPtr<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

QUrl withoutUserInfo(const QUrl &url)
{
    QUrl copy = url;
    copy.setUserInfo(QString());
    return copy;
}

GstObjectPtr<GstElement> buildUdpSource(const QUrl &url, const char *encodingName)
{
    const int port = url.port(-1);
    // A missing port comes back as -1 and is refused. 0 is let through, which for udpsrc means
    // that the system picks a port.
    if ((port < 0) || (port > 65535)) {
        qCWarning(GstSourceFactoryLog) << "Invalid UDP port" << port << "in" << MOXNetworkHelper::redactedUrl(url);
        return {};
    }
    GstObjectPtr<GstElement> source = make("udpsrc", "source");
    if (!source) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('udpsrc') failed";
        return {};
    }
    QUrl address = withoutUserInfo(url);
    // udpsrc accepts only the udp scheme, so udp265 and mpegts are rewritten, keeping host and
    // port. The kind was settled before, and encodingName carries what the scheme said.
    address.setScheme(QStringLiteral("udp"));
    g_object_set(source.get(), "uri", address.toString(QUrl::FullyEncoded).toUtf8().constData(), "buffer-size", udpBufferSize, nullptr);
    if (encodingName) {
        // Bare UDP brings no session description, so these caps are how the elements behind learn
        // what the packets hold. 90000 is the usual RTP clock rate for video.
        GstCaps *caps = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "clock-rate", G_TYPE_INT, 90000, "encoding-name",
                                            G_TYPE_STRING, encodingName, nullptr);
        g_object_set(source.get(), "caps", caps, nullptr);
        // The property holds its own reference, so this one has to be dropped.
        gst_caps_unref(caps);
    }
    return source;
}

GstObjectPtr<GstElement> buildTcpSource(const QUrl &url)
{
    const int port = url.port(-1);
    // A client cannot connect to port 0, so the range starts at 1 here, unlike for UDP.
    if ((port < 1) || (port > 65535)) {
        qCWarning(GstSourceFactoryLog) << "Invalid TCP port" << port << "in" << MOXNetworkHelper::redactedUrl(url);
        return {};
    }
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty()) {
        qCWarning(GstSourceFactoryLog) << "Missing host in TCP URI" << MOXNetworkHelper::redactedUrl(url);
        return {};
    }
    GstObjectPtr<GstElement> source = make("tcpclientsrc", "source");
    if (!source) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('tcpclientsrc') failed";
        return {};
    }
    g_object_set(source.get(), "host", host.toUtf8().constData(), "port", port, nullptr);
    // tcpclientsrc does not count as live by itself. As a live source it gives no data while
    // paused, and the pipeline does not wait for it to preroll.
    gst_base_src_set_live(GST_BASE_SRC(source.get()), TRUE);
    return source;
}

void tuneParsebinChild(GstBin *bin, GstBin *subBin, GstElement *element, gpointer userData)
{
    Q_UNUSED(bin);
    Q_UNUSED(subBin);
    // parsebin chooses its children itself, so they can only be tuned as they are added. The
    // signal also reports children of nested bins, and both calls pass over elements they don't
    // handle.
    GStreamer::configureParser(element);
    GStreamer::configureDepayloader(element, GPOINTER_TO_INT(userData) != 0);
}

ParserStage buildParserStage(const TransportSpec &spec, bool isRtsp)
{
    ParserStage stage;
    const char *parserFactory = spec.depayFactory ? spec.parserFactory : "parsebin";
    stage.parser = make(parserFactory, "parser");
    if (!stage.parser) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make(" << parserFactory << ") failed";
        return {};
    }
    if (spec.depayFactory) {
        stage.depay = make(spec.depayFactory);
        if (!stage.depay) {
            qCWarning(GstSourceFactoryLog) << "gst_element_factory_make(" << spec.depayFactory << ") failed";
            return {};
        }
        GStreamer::configureParser(stage.parser.get());
        // No key frame requests here, because this chain has a receiving socket only and no way
        // back to the sender.
        GStreamer::configureDepayloader(stage.depay.get(), false);
    } else {
        (void) g_signal_connect(stage.parser.get(), "deep-element-added", G_CALLBACK(&tuneParsebinChild), GINT_TO_POINTER(isRtsp ? 1 : 0));
    }
    return stage;
}

GstElement *addJitterBuffer(GstBin *bin, guint latencyMs)
{
    GstObjectPtr<GstElement> jitter = make("rtpjitterbuffer");
    if (!jitter) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('rtpjitterbuffer') failed";
        return nullptr;
    }
    // do-lost tells the elements behind about gaps, and drop-on-latency discards the oldest
    // packets once more than latencyMs is held, which keeps the delay bounded.
    g_object_set(jitter.get(), "latency", latencyMs, "do-lost", TRUE, "drop-on-latency", TRUE, nullptr);
    // The bin becomes the owner, so the returned pointer is borrowed and holds only while the
    // element stays in it.
    return GStreamer::addToBin(bin, std::move(jitter), "rtpjitterbuffer");
}

// The demuxer of a live transport stream: it stamps pictures on their arrival through the
// stream's clock reference, but declares 700 ms of latency by default, which the display sink then
// waits out with every picture held downstream, more than the display's short queue keeps. The
// jitter latency the settings give is declared instead (in low-latency mode the sink does not
// wait at all).
GstElement *addTsDemux(GstBin *bin, GstElement *source, guint latencyMs)
{
    GstObjectPtr<GstElement> made = make("tsdemux");
    if (!made) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('tsdemux') failed";
        return nullptr;
    }
    // The property is signed and latencyMs is not, so the limit keeps the cast from turning a
    // large value negative.
    g_object_set(made.get(), "latency", static_cast<gint>(qMin<guint>(latencyMs, G_MAXINT)), nullptr);
    GstElement *demux = GStreamer::addToBin(bin, std::move(made), "tsdemux");
    if (!demux) {
        return nullptr;
    }
    // Comes after the adding, because elements that don't share a parent cannot be linked.
    if (!gst_element_link(source, demux)) {
        qCWarning(GstSourceFactoryLog) << "gst_element_link(source, tsdemux) failed";
        return nullptr;
    }
    return demux;
}

void wrapWithGhostPad(GstElement *element, GstPad *pad, gpointer userData)
{
    Q_UNUSED(userData);
    gchar *name = gst_pad_get_name(pad);
    if (!name) {
        qCWarning(GstSourceFactoryLog) << "gst_pad_get_name() failed";
        return;
    }
    // The ghost pad takes the name of the pad it stands for, which keeps the names of several
    // outputs apart. It is activated before it is added, since the bin may be running by then and
    // an inactive pad refuses data.
    GstPad *ghost = gst_ghost_pad_new(name, pad);
    g_free(name);
    if (!ghost) {
        qCWarning(GstSourceFactoryLog) << "gst_ghost_pad_new() failed";
        return;
    }
    (void) gst_pad_set_active(ghost, TRUE);
    GstObject *parent = gst_element_get_parent(element);
    if (!parent) {
        qCWarning(GstSourceFactoryLog) << "Element has no parent; bin already torn down?";
        // No element took the floating ghost pad, so it is sunk and released here to free it.
        gst_object_unref(gst_object_ref_sink(ghost));
        return;
    }
    if (!gst_element_add_pad(GST_ELEMENT(parent), ghost)) {
        qCWarning(GstSourceFactoryLog) << "gst_element_add_pad() failed";
    }
    gst_object_unref(parent);
}

bool addStaticGhostPad(GstElement *parser)
{
    GstPad *pad = gst_element_get_static_pad(parser, "src");
    if (!pad) {
        qCWarning(GstSourceFactoryLog) << "gst_element_get_static_pad('src') failed";
        return false;
    }
    // A parser with a fixed source pad sends no pad-added for it, so the callback is called
    // directly, without user data, which it ignores.
    wrapWithGhostPad(parser, pad, nullptr);
    gst_object_unref(pad);
    return true;
}

GstElement *insertDynamicJitterBuffer(const DynamicLinkContext *context)
{
    // Gives a reference of its own, which has to be dropped on each way out below.
    GstObject *parent = gst_element_get_parent(context->parser);
    if (!parent) {
        qCWarning(GstSourceFactoryLog) << "dynamic rtpjitterbuffer create/add failed; skipping jitter buffer";
        return nullptr;
    }
    GstElement *jitter = addJitterBuffer(GST_BIN(parent), context->latencyMs);
    if (!jitter) {
        qCWarning(GstSourceFactoryLog) << "dynamic rtpjitterbuffer create/add failed; skipping jitter buffer";
        gst_object_unref(parent);
        return nullptr;
    }
    // An element added to a running bin keeps its own state until told otherwise, so it is brought
    // up to the bin's state before data can reach it.
    const bool synced = gst_element_sync_state_with_parent(jitter);
    const bool linked = synced && gst_element_link(jitter, context->parser);
    gst_object_unref(parent);
    // Null makes linkPad connect the source straight to the parser, so the stream goes on without
    // reordering. The buffer is taken out first, because it may already be in the bin unlinked.
    if (!linked) {
        qCWarning(GstSourceFactoryLog) << "dynamic rtpjitterbuffer link/sync failed; linking pad straight to parser";
        GStreamer::removeFromBin(jitter);
        return nullptr;
    }
    return jitter;
}

void linkPad(GstElement *element, GstPad *pad, gpointer userData)
{
    Q_UNUSED(element);
    const auto *context = static_cast<const DynamicLinkContext *>(userData);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
        return;
    }
    GstCaps *caps = gst_pad_get_current_caps(pad);
    // A new pad may have no caps settled yet; then what it could carry is asked for instead.
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    bool video = false;
    bool rtp = false;
    // One matching structure is enough. RTP with media audio leaves both flags false and the pad
    // stays unlinked, video/x-h264 sets only video, and RTP with media video sets both and may get
    // a jitter buffer.
    for (guint i = 0; caps && (i < gst_caps_get_size(caps)); ++i) {
        const GstStructure *structure = gst_caps_get_structure(caps, i);
        if (gst_structure_has_name(structure, "application/x-rtp") && (g_strcmp0(gst_structure_get_string(structure, "media"), "video") == 0)) {
            video = true;
            rtp = true;
        } else if (g_str_has_prefix(gst_structure_get_name(structure), "video/")) {
            video = true;
        }
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    if (!video) {
        return;
    }
    GstPad *parserSink = gst_element_get_static_pad(context->parser, "sink");
    // The first video pad gets the parser and later ones are ignored. A parser without a sink pad
    // yet counts as taken too.
    const bool taken = !parserSink || gst_pad_is_linked(parserSink);
    if (parserSink) {
        gst_object_unref(parserSink);
    }
    if (taken) {
        return;
    }
    // Only RTP can use a jitter buffer, as it orders packets by their sequence numbers.
    GstElement *jitter = (rtp && context->useJitterBuffer) ? insertDynamicJitterBuffer(context) : nullptr;
    GstElement *target = jitter ? jitter : context->parser;
    gchar *padName = gst_pad_get_name(pad);
    const bool linked = gst_element_link_pads(element, padName, target, "sink");
    if (!linked) {
        qCWarning(GstSourceFactoryLog) << "gst_element_link_pads() failed for" << (padName ? padName : "(unnamed pad)");
        // A buffer left in place would keep the parser's sink occupied, and a later video pad
        // would be turned away as taken.
        if (jitter) {
            GStreamer::removeFromBin(jitter);
        }
    }
    g_free(padName);
}

// What a walk over the source's present pads found: whether there is one at all, which decides
// between linking now and linking later, and whether one of them may carry RTP.
struct StaticPadSurvey
{
    bool any = false;
    bool rtp = false;
};

gboolean surveyPad(GstElement *element, GstPad *pad, gpointer userData)
{
    Q_UNUSED(element);
    auto *survey = static_cast<StaticPadSurvey *>(userData);
    survey->any = true;
    if (GstCaps *caps = gst_pad_query_caps(pad, nullptr)) {
        GstCaps *rtpCaps = gst_caps_new_empty_simple("application/x-rtp");
        // ANY caps intersect with everything and would pass for RTP, so they are left out and such
        // a source gets no jitter buffer.
        if (!gst_caps_is_any(caps) && gst_caps_can_intersect(caps, rtpCaps)) {
            survey->rtp = true;
        }
        gst_caps_unref(rtpCaps);
        gst_caps_unref(caps);
    }
    // TRUE keeps the walk going to the next pad.
    return TRUE;
}

bool linkSourceToParser(GstBin *bin, GstElement *source, GstElement *parser, const Config &config, guint latencyMs, bool demuxTs, bool isRtsp)
{
    StaticPadSurvey survey;
    // A demuxer is not surveyed, because its video pad comes only with the data and has to be
    // linked late anyway.
    if (!demuxTs) {
        (void) gst_element_foreach_src_pad(source, &surveyPad, &survey);
    }
    if (survey.any && !demuxTs) {
        if (survey.rtp && config.jitterBuffer) {
            GstElement *jitter = addJitterBuffer(bin, latencyMs);
            if (!jitter || !gst_element_link_many(source, jitter, parser, nullptr)) {
                qCWarning(GstSourceFactoryLog) << "gst_element_link_many(source, rtpjitterbuffer, parser) failed";
                return false;
            }
        } else if (!gst_element_link(source, parser)) {
            qCWarning(GstSourceFactoryLog) << "gst_element_link(source, parser) failed";
            return false;
        }
    } else {
        // RTSP is excluded because rtspsrc runs jitter buffers of its own, and a second one would
        // only add delay.
        auto *context = new DynamicLinkContext{parser, latencyMs, !isRtsp && (config.jitterBuffer != 0)};
        // The parser owns the context and deletes it when it is itself destroyed; the source's
        // callback only borrows it.
        g_object_set_data_full(G_OBJECT(parser), dynamicLinkContextKey, context, [](gpointer data) { delete static_cast<DynamicLinkContext *>(data); });
        (void) g_signal_connect(source, "pad-added", G_CALLBACK(&linkPad), context);
    }
    (void) g_signal_connect(parser, "pad-added", G_CALLBACK(&wrapWithGhostPad), nullptr);
    return true;
}

bool linkUdpRtpToDepayAndParser(GstBin *bin, GstElement *upstream, GstElement *depay, GstElement *parser, const char *byteStreamCaps,
                                const Config &config, guint latencyMs)
{
    if (config.jitterBuffer) {
        GstElement *jitter = addJitterBuffer(bin, latencyMs);
        if (!jitter || !gst_element_link(upstream, jitter)) {
            qCWarning(GstSourceFactoryLog) << "gst_element_link(source, rtpjitterbuffer) failed";
            return false;
        }
        // From here on the jitter buffer stands in for the source, so the link below is the same
        // with and without it.
        upstream = jitter;
    }
    if (!gst_element_link(upstream, depay)) {
        qCWarning(GstSourceFactoryLog) << "gst_element_link(upstream, depay) failed";
        return false;
    }
    GstCaps *caps = gst_caps_from_string(byteStreamCaps);
    const bool linked = gst_element_link_filtered(depay, parser, caps);
    // The filtered link does not take over the caps, so they are released whether it worked or
    // not.
    gst_caps_unref(caps);
    if (!linked) {
        qCWarning(GstSourceFactoryLog) << "gst_element_link_filtered(depay, parser, byte-stream) failed";
        return false;
    }
    return true;
}

} // namespace

namespace GStreamer::SourceFactory {

std::optional<UriKind> classifyUri(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A prefix test, so rtsps and rtspt count as RTSP too. The other schemes have to match as a
    // whole, which keeps udp265 from being taken for udp.
    if (scheme.startsWith(QLatin1String("rtsp"))) {
        return UriKind::Rtsp;
    }
    if (scheme == QLatin1String("udp")) {
        return UriKind::Udp;
    }
    if (scheme == QLatin1String("udp265")) {
        return UriKind::Udp265;
    }
    if (scheme == QLatin1String("mpegts")) {
        return UriKind::MpegTs;
    }
    if (scheme == QLatin1String("tcp")) {
        return UriKind::Tcp;
    }
    return std::nullopt;
}

GstElement *create(const QString &uri, const Config &config, GstObjectPtr<GstPad> *ingressPad)
{
    // Emptied first, so after a failure, or for a transport other than TCP, the caller finds no
    // pad from an earlier call.
    if (ingressPad) {
        ingressPad->reset();
    }
    if (uri.isEmpty()) {
        qCWarning(GstSourceFactoryLog) << "Failed because URI is not specified";
        return nullptr;
    }
    // A negative latency becomes 0; cast directly to unsigned, -5 would turn into 4294967291 ms.
    const guint latencyMs = static_cast<guint>(qMax(0, config.latencyMs));
    const QUrl url(uri, QUrl::TolerantMode);
    const std::optional<UriKind> kind = classifyUri(url);
    if (!kind) {
        qCWarning(GstSourceFactoryLog) << "Unsupported URI scheme:" << url.scheme() << "in" << MOXNetworkHelper::redactedUrl(url);
        return nullptr;
    }
    const TransportSpec spec = specFor(*kind);
    GstObjectPtr<GstElement> source;
    switch (spec.transport) {
    case Transport::Rtsp:
        source = buildRtspSource(uri, url, config, latencyMs);
        break;
    case Transport::Tcp:
        source = buildTcpSource(url);
        break;
    case Transport::Udp:
        source = buildUdpSource(url, spec.encodingName);
        break;
    }
    if (!source) {
        return nullptr;
    }
    GstElement *made = gst_bin_new("sourcebin");
    if (!made) {
        qCWarning(GstSourceFactoryLog) << "gst_bin_new('sourcebin') failed";
        return nullptr;
    }
    // Held owned while it is built; handed back floating, as a newly made element would be.
    GstObjectPtr<GstElement> bin(GST_ELEMENT(gst_object_ref_sink(made)));
    const bool isRtsp = spec.transport == Transport::Rtsp;
    ParserStage stage = buildParserStage(spec, isRtsp);
    if (!stage.parser) {
        return nullptr;
    }
    GstBin *asBin = GST_BIN(bin.get());
    // The bin takes ownership with each addToBin. The plain pointers kept from here on are
    // borrowed and stay usable only as long as the bin holds the elements.
    GstElement *sourceElement = GStreamer::addToBin(asBin, std::move(source), "source");
    if (!sourceElement) {
        return nullptr;
    }
    GstElement *depay = nullptr;
    if (stage.depay) {
        depay = GStreamer::addToBin(asBin, std::move(stage.depay), spec.depayFactory);
        if (!depay) {
            return nullptr;
        }
    }
    GstElement *parser = GStreamer::addToBin(asBin, std::move(stage.parser), "parser");
    if (!parser) {
        return nullptr;
    }
    GstElement *upstream = sourceElement;
    if (spec.demuxTs) {
        // The parser is then linked behind the demuxer instead of the source.
        upstream = addTsDemux(asBin, sourceElement, latencyMs);
        if (!upstream) {
            return nullptr;
        }
    }
    if (spec.depayFactory) {
        if (!linkUdpRtpToDepayAndParser(asBin, upstream, depay, parser, spec.byteStreamCaps, config, latencyMs) || !addStaticGhostPad(parser)) {
            return nullptr;
        }
    } else if (!linkSourceToParser(asBin, upstream, parser, config, latencyMs, spec.demuxTs, isRtsp)) {
        return nullptr;
    }
    // Done last, so a pad is given out only together with a finished bin. The reference from
    // gst_element_get_static_pad passes to ingressPad, so it is not released here.
    if (ingressPad && (spec.transport == Transport::Tcp)) {
        GstPad *pad = gst_element_get_static_pad(sourceElement, "src");
        if (!pad) {
            qCWarning(GstSourceFactoryLog) << "TCP source has no ingress pad";
            return nullptr;
        }
        ingressPad->reset(pad);
    }
    // The release gives up ownership but keeps the reference, which is then marked floating. The
    // bin or pipeline that adds the element sinks that reference; otherwise it would take a second
    // one and the first would never be dropped.
    GstElement *result = bin.release();
    // Give the caller a floating reference, as gst_bin_new does.
    g_object_force_floating(G_OBJECT(result));
    return result;
}

} // namespace GStreamer::SourceFactory
