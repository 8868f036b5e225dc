/*
 * Turns raw video buffers from a pipeline into QVideoFrames for a QVideoSink and counts how each
 * buffer ended. Upstream is told what to send by offeredCaps(), which caches its result under an
 * OfferKey; setCaps() then settles the format showFrame() builds frames from until stop(). Before
 * building, showFrame() compares the cached offer with the current renderer and asks for
 * renegotiation when they differ. Private holds the state in groups: atomics for counters and
 * switches, the object lock for the offer and its inputs, statsMutex for per-path counts, and the
 * streaming thread alone for the negotiated format.
 */
#include "GstMoxQVideoSink.h"

#include "GstHwBuffers.h"
#include "GstMoxFrameDelivery.h"

#include <QtMultimedia/QVideoSink>

#include <array>
#include <atomic>
#include <mutex>

MOX_LOGGING_CATEGORY(MoxQVideoSinkLog, "Video.GStreamer.MoxQVideoSink")

GST_DEBUG_CATEGORY(gst_mox_debug);
#define GST_CAT_DEFAULT gst_mox_debug

// Both element classes call this from their class_init, and either may be registered first, so the
// category is set up once by whichever arrives. It has to run before anything logs through
// gst_mox_debug.
void gst_mox_debug_init()
{
    static std::once_flag once;
    std::call_once(once, []() { GST_DEBUG_CATEGORY_INIT(gst_mox_debug, "mox", 0, "MOX"); });
}

namespace GstMoxQVideoSinkDetail {

// What a cached offer depended on when it was built. Equal keys let offeredCaps() hand out the
// cached caps again; a difference makes reconfigureOnPolicyChange() ask for new ones. A new input
// to the caps text must be added here and in currentKeyLocked(), or a change of it would go
// unnoticed.
struct OfferKey
{
    bool gpuZeroCopy = false;
    GpuBinKind kind = GpuBinKind::Passthrough;
    GstHwBuffers::RendererBackend backend = GstHwBuffers::RendererBackend::Unknown;
    bool egl = false;
    bool dmabufImport = false;
    bool squarePixels = true;
    // Packed RGB frames only: the picture is drawn on the CPU (software scene graph or a CPU
    // rasteriser under OpenGL), where one packed texture is far cheaper than YUV planes.
    bool packedFrames = false;

    friend bool operator==(const OfferKey &, const OfferKey &) = default;
};

struct Private
{
    GstMox::FrameDelivery delivery;

    // Counts each call of showFrame(), so it is at least framesDropped + framesDelivered. The sum
    // can fall short of it, because a buffer that arrives before any caps are set is counted here
    // and nowhere else.
    std::atomic<quint64> framesInput{0};
    std::atomic<quint64> framesDropped{0};
    // Buffers the base class discarded as late. They don't reach showFrame(), so they are not part
    // of framesInput; postMessage() counts them from the QoS messages.
    std::atomic<quint64> clockDropped{0};
    std::atomic<quint64> framesDelivered{0};
    // Grows with each frame whose zero-copy attempt failed, while streamDemotions grows once until
    // pathState is cleared.
    std::atomic<quint64> gpuFallbacks{0};
    std::atomic<quint64> streamDemotions{0};
    std::atomic<quint64> tiledDrops{0};
    // Guards perPath and superseded, which the streaming thread writes and a reader of
    // "frame-stats" may read from another thread.
    std::mutex statsMutex;
    // Delivered frames by path, indexed by the path value of the built frame; index 0 is the CPU
    // path.
    std::array<quint64, GstHwBuffers::pathCount> perPath{};
    // Frames that replaced one still waiting for delivery. The replaced frame was already counted
    // as delivered, so this is a part of framesDelivered and not an addition to it.
    quint64 superseded = 0;

    // Atomic because the application may flip them while the streaming thread reads "active" and
    // the pad probe reads "forward-qos", neither taking the object lock.
    std::atomic_bool active{true};
    std::atomic_bool forwardQos{false};

    // Under the object lock.
    bool gpuZeroCopy = false;
    GpuBinKind gpuBinKind = GpuBinKind::Passthrough;
    bool squarePixels = true;
    // Owned reference, or null when there is no offer to reuse. cachedKey means something only
    // while this is set.
    GstCaps *cachedCaps = nullptr;
    OfferKey cachedKey;
    // What GstHwBuffers::announceZeroCopy() answered at the last start(). It can differ from
    // gpuZeroCopy, which is just the wish; showFrame() goes by this one.
    bool zeroCopyPolicy = false;

    // Streaming thread (and start/stop, which the base sink runs with streaming stopped).
    std::atomic_bool capsSet{false};
    GstVideoInfo videoInfo{};
    QVideoFrameFormat frameFormat;
    bool nonSystemMemory = false;
    GstVideoOrientationMethod orientation = GST_VIDEO_ORIENTATION_IDENTITY;
    // Owned reference to the negotiated caps, held from setCaps() to stop() because each frame is
    // built with them.
    GstCaps *caps = nullptr;
    GstHwBuffers::HwPathState pathState;
    // When empty, showFrame() uses GstMox::FrameMap::buildFrame().
    GstMoxFrameBuilder builder;
};

enum {
    PROP_0,
    PROP_QVIDEOSINK,
    PROP_ACTIVE,
    PROP_FORWARD_QOS,
    PROP_GPU_ZEROCOPY,
    PROP_FRAMES_INPUT,
    PROP_FRAMES_DROPPED,
    PROP_FRAMES_DELIVERED,
    PROP_FRAME_STATS,
};

} // namespace GstMoxQVideoSinkDetail

struct _GstMoxQVideoSink
{
    GstVideoSink parent;
    GstMoxQVideoSinkDetail::Private *priv;
};

G_DEFINE_FINAL_TYPE(GstMoxQVideoSink, gst_mox_q_video_sink, GST_TYPE_VIDEO_SINK)

namespace GstMoxQVideoSinkDetail {

// Accepts raw video in any memory at template level. The real limits come from getCaps(), since
// they depend on the renderer and the settings, which a static template can't express.
GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));

Private *priv(gpointer object)
{
    return GST_MOX_Q_VIDEO_SINK(object)->priv;
}

// Under the object lock.
OfferKey currentKeyLocked(const Private *d)
{
    OfferKey key;
    key.gpuZeroCopy = d->gpuZeroCopy;
    key.kind = d->gpuBinKind;
    key.squarePixels = d->squarePixels;
    const GstHwBuffers::RendererInfo drawing = GstHwBuffers::rendererBackend();
    key.packedFrames = drawing.softwareScene || drawing.softwareRasteriser;
    // The backend enters the key only where the offer is matched to it. In the other cases it
    // stays Unknown, so without GPU zero-copy a switch from one backend to another leaves the key
    // equal and causes no renegotiation, unless packedFrames changes with it.
    if (d->gpuZeroCopy && (d->gpuBinKind != GpuBinKind::GlUpload) && (d->gpuBinKind != GpuBinKind::D3D12Convert)) {
        const GstHwBuffers::RendererInfo renderer = GstHwBuffers::rendererBackend();
        key.backend = renderer.backend;
        key.egl = renderer.eglAvailable;
    }
    return key;
}

// Returns a reference the caller must release, from the cache when the key still matches. Lookup,
// build and store happen under one hold of the object lock, so caps and key can't get out of step
// when queries and the streaming thread come here together.
GstCaps *offeredCaps(GstMoxQVideoSink *sink)
{
    Private *d = sink->priv;
    GST_OBJECT_LOCK(sink);
    const OfferKey key = currentKeyLocked(d);
    if (d->cachedCaps && (d->cachedKey == key)) {
        GstCaps *caps = gst_caps_ref(d->cachedCaps);
        GST_OBJECT_UNLOCK(sink);
        return caps;
    }
    // Packed frames take precedence over GPU settings: when the picture is drawn on the CPU, the
    // zero-copy flag and the bin kind have no say in the offer.
    const std::string text = key.packedFrames ? GstMox::FrameMap::paintedSinkCapsString(key.squarePixels)
                                               : GstMox::FrameMap::sinkCapsString(key.gpuZeroCopy, key.kind, key.backend, key.squarePixels);
    GstCaps *caps = gst_caps_from_string(text.c_str());
    // A text that doesn't parse yields empty caps, so negotiation fails instead of running on a
    // null pointer. The result isn't cached, and the next call tries again.
    if (!caps) {
        GST_OBJECT_UNLOCK(sink);
        GST_ERROR_OBJECT(sink, "sink caps did not parse");
        return gst_caps_new_empty();
    }
    GST_LOG_OBJECT(sink, "offering %" GST_PTR_FORMAT " for render backend %s (EGL %d, DMABuf import %d)", static_cast<void *>(caps),
                   GstHwBuffers::rendererBackendName(key.backend), key.egl, key.dmabufImport);
    if (d->cachedCaps) {
        gst_caps_unref(d->cachedCaps);
    }
    // Two references exist from here: one kept by the cache and one given to the caller.
    d->cachedCaps = gst_caps_ref(caps);
    d->cachedKey = key;
    GST_OBJECT_UNLOCK(sink);
    return caps;
}

// Runs for each buffer, as the renderer may become known or change after the caps were agreed.
// Without a cached offer nobody has been told anything yet, so there is nothing to correct. The
// buffer in hand is still shown with the caps already set.
void reconfigureOnPolicyChange(GstMoxQVideoSink *sink)
{
    Private *d = sink->priv;
    bool changed = false;
    OfferKey key;
    GST_OBJECT_LOCK(sink);
    if (d->cachedCaps) {
        key = currentKeyLocked(d);
        if (!(key == d->cachedKey)) {
            gst_caps_unref(d->cachedCaps);
            d->cachedCaps = nullptr;
            changed = true;
        }
    }
    GST_OBJECT_UNLOCK(sink);
    // The event is pushed only after the unlock. Upstream may answer it with a caps query, which
    // comes back to offeredCaps() and takes the same non-recursive lock; pushing while holding it
    // would deadlock.
    if (changed) {
        GST_INFO_OBJECT(sink, "render backend now %s (EGL %d), DMABuf import %d; asking upstream to renegotiate",
                        GstHwBuffers::rendererBackendName(key.backend), key.egl, key.dmabufImport);
        (void) gst_pad_push_event(GST_BASE_SINK_PAD(sink), gst_event_new_reconfigure());
    }
}

// Builds a new structure that the caller owns. The atomics are read one after another while frames
// may be flowing, so the values are not one snapshot; only the per-path counts and
// "superseded-frames" are consistent with each other.
GstStructure *frameStats(Private *d)
{
    GstStructure *stats = gst_structure_new("mox-video-sink-stats", "gpu-fallbacks", G_TYPE_UINT64, static_cast<guint64>(d->gpuFallbacks.load()),
                                            "stream-demotions", G_TYPE_UINT64, static_cast<guint64>(d->streamDemotions.load()), "tiled-drops",
                                            G_TYPE_UINT64, static_cast<guint64>(d->tiledDrops.load()), "rejected-frames", G_TYPE_UINT64,
                                            static_cast<guint64>(d->framesDropped.load()), "clock-dropped-frames", G_TYPE_UINT64,
                                            static_cast<guint64>(d->clockDropped.load()), nullptr);
    std::lock_guard<std::mutex> lock(d->statsMutex);
    for (int path = 0; path < GstHwBuffers::pathCount; ++path) {
        gst_structure_set(stats, GstHwBuffers::frameStatsKey(path), G_TYPE_UINT64, static_cast<guint64>(d->perPath[static_cast<size_t>(path)]),
                          nullptr);
    }
    gst_structure_set(stats, "superseded-frames", G_TYPE_UINT64, static_cast<guint64>(d->superseded), nullptr);
    return stats;
}

// Pad probe that stops QoS events on their way upstream while "forward-qos" is FALSE. The base
// class keeps its QoS handling switched on either way, so late drops are still reported as
// messages. Other upstream events, such as the reconfigure event, pass.
GstPadProbeReturn filterQos(GstPad *pad, GstPadProbeInfo *info, gpointer userData)
{
    Q_UNUSED(pad);
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && (GST_EVENT_TYPE(event) == GST_EVENT_QOS) && !static_cast<Private *>(userData)->forwardQos.load()) {
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(object);
    Private *d = sink->priv;
    switch (id) {
    // Installed as a construct property, so this also runs during creation, with a null pointer if
    // the creator gave none. Until a sink is set, showFrame() drops the buffers.
    case PROP_QVIDEOSINK:
        d->delivery.setSink(static_cast<QVideoSink *>(g_value_get_pointer(value)));
        break;
    case PROP_ACTIVE:
        d->active.store(g_value_get_boolean(value));
        break;
    case PROP_FORWARD_QOS:
        d->forwardQos.store(g_value_get_boolean(value));
        break;
    case PROP_GPU_ZEROCOPY:
        GST_OBJECT_LOCK(sink);
        d->gpuZeroCopy = g_value_get_boolean(value);
        GST_OBJECT_UNLOCK(sink);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *spec)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(object);
    Private *d = sink->priv;
    switch (id) {
    case PROP_QVIDEOSINK:
        g_value_set_pointer(value, d->delivery.sink());
        break;
    case PROP_ACTIVE:
        g_value_set_boolean(value, d->active.load());
        break;
    case PROP_FORWARD_QOS:
        g_value_set_boolean(value, d->forwardQos.load());
        break;
    case PROP_GPU_ZEROCOPY:
        GST_OBJECT_LOCK(sink);
        g_value_set_boolean(value, d->gpuZeroCopy);
        GST_OBJECT_UNLOCK(sink);
        break;
    case PROP_FRAMES_INPUT:
        g_value_set_uint64(value, d->framesInput.load());
        break;
    case PROP_FRAMES_DROPPED:
        g_value_set_uint64(value, d->framesDropped.load());
        break;
    case PROP_FRAMES_DELIVERED:
        g_value_set_uint64(value, d->framesDelivered.load());
        break;
    case PROP_FRAME_STATS:
        // The value takes over the structure from frameStats(), so it must not be freed here.
        g_value_take_boxed(value, frameStats(d));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void constructed(GObject *object)
{
    G_OBJECT_CLASS(gst_mox_q_video_sink_parent_class)->constructed(object);
    // GstVideoSink would otherwise pass a prerolled buffer to show_frame once for preroll and
    // again for rendering, and the counters would see it twice. It is set here because construct
    // properties have been applied by now and can't overwrite it.
    g_object_set(object, "show-preroll-frame", FALSE, nullptr);
}

void finalize(GObject *object)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(object);
    Private *d = sink->priv;
    if (d->caps) {
        gst_caps_unref(d->caps);
    }
    if (d->cachedCaps) {
        gst_caps_unref(d->cachedCaps);
    }
    // Frees the caps above first, since Private has no destructor that would release them. The
    // parent's finalize comes last because it frees the instance itself.
    delete d;
    sink->priv = nullptr;
    G_OBJECT_CLASS(gst_mox_q_video_sink_parent_class)->finalize(object);
}

// Watches the element's own QoS messages to learn about buffers the base class dropped for being
// late, then passes each message on unchanged.
gboolean postMessage(GstElement *element, GstMessage *message)
{
    if ((GST_MESSAGE_TYPE(message) == GST_MESSAGE_QOS) && (GST_MESSAGE_SRC(message) == GST_OBJECT(element))) {
        GstFormat format = GST_FORMAT_UNDEFINED;
        guint64 processed = 0;
        guint64 dropped = 0;
        gst_message_parse_qos_stats(message, &format, &processed, &dropped);
        // Adds one per message rather than the number it carries, because that number is a running
        // total. Three messages reporting 1, 2 and 3 drops add 3 here, not 6. The count therefore
        // also survives the base class starting its total again.
        if ((format == GST_FORMAT_BUFFERS) && (dropped != 0)) {
            priv(element)->clockDropped.fetch_add(1);
        }
    }
    return GST_ELEMENT_CLASS(gst_mox_q_video_sink_parent_class)->post_message(element, message);
}

GstCaps *getCaps(GstBaseSink *base, GstCaps *filter)
{
    GstCaps *offered = offeredCaps(GST_MOX_Q_VIDEO_SINK(base));
    if (!filter) {
        return offered;
    }
    // Intersecting with the filter first keeps the caller's order of preference. Both this result
    // and the unfiltered offer above are references the caller owns.
    GstCaps *result = gst_caps_intersect_full(filter, offered, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(offered);
    return result;
}

// Checks everything before it changes any state, so caps that are refused leave the previous
// format, and the frames built from it, as they were.
gboolean setCaps(GstBaseSink *base, GstCaps *caps)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(base);
    Private *d = sink->priv;
    GstVideoInfo info;
    if (!GstMox::FrameMap::videoInfoFromCaps(caps, &info)) {
        qCWarning(MoxQVideoSinkLog) << "set_caps: failed to parse video info from caps";
        return FALSE;
    }
    const GstMox::FrameMap::FormatRow *row = GstMox::FrameMap::formatRow(GST_VIDEO_INFO_FORMAT(&info));
    if (!row) {
        qCWarning(MoxQVideoSinkLog) << "set_caps: unsupported video format" << gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
        return FALSE;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if ((width <= 0) || (height <= 0)) {
        qCWarning(MoxQVideoSinkLog).nospace() << "set_caps: invalid dimensions " << width << "x" << height;
        return FALSE;
    }
    QVideoFrameFormat format(QSize(width, height), row->pixelFormat);
    GstMox::FrameMap::applyColorimetry(format, info, caps);
    // The rate is a fraction: 30000/1001 becomes about 29.97. A variable rate is given as 0/1 and
    // leaves the format's rate unset.
    if ((GST_VIDEO_INFO_FPS_N(&info) > 0) && (GST_VIDEO_INFO_FPS_D(&info) > 0)) {
        format.setFrameRate(static_cast<qreal>(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info));
    }
    d->videoInfo = info;
    d->frameFormat = format;
    if (d->caps) {
        gst_caps_unref(d->caps);
    }
    d->caps = gst_caps_ref(caps);
    GstCapsFeatures *features = gst_caps_get_features(caps, 0);
    // True for caps such as memory:DMABuf. Plain system memory and the ANY feature count as system
    // memory, so for those the buffer itself is looked at in showFrame().
    d->nonSystemMemory = features && !gst_caps_features_is_any(features)
                         && !gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY);
    // Failures and a demotion seen with the old caps say nothing about the new ones, so the path
    // state starts afresh. capsSet is raised last, once the fields showFrame() relies on are
    // filled.
    d->pathState.clear();
    d->capsSet.store(true);
    qCInfo(MoxQVideoSinkLog).nospace() << "set_caps: format=" << gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)) << " " << width << "x"
                                       << height << " pixfmt=" << static_cast<int>(row->pixelFormat);
    return TRUE;
}

// Tells whether a buffer can be taken as ordinary CPU memory, judging by its first memory only.
// When nothing is known, because there is no memory, allocator or type name, the answer is yes,
// which leads to the CPU path.
bool firstMemoryIsSystem(GstBuffer *buffer)
{
    GstMemory *memory = gst_buffer_peek_memory(buffer, 0);
    return !memory || !memory->allocator || gst_memory_is_type(memory, GST_ALLOCATOR_SYSMEM)
           || !memory->allocator->mem_type || (g_strcmp0(memory->allocator->mem_type, "SystemMemory") == 0);
}

// Handles one buffer from start to end. Unusable buffers are dropped with GST_FLOW_OK so that the
// pipeline keeps running; only missing caps or a lasting run of map failures return something
// else.
GstFlowReturn showFrame(GstVideoSink *videoSink, GstBuffer *buffer)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(videoSink);
    Private *d = sink->priv;
    d->framesInput.fetch_add(1);
    reconfigureOnPolicyChange(sink);
    if (!d->capsSet.load()) {
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (!d->active.load() || !d->delivery.hasSink()) {
        d->framesDropped.fetch_add(1);
        return GST_FLOW_OK;
    }
    GST_OBJECT_LOCK(sink);
    const bool policy = d->zeroCopyPolicy;
    GST_OBJECT_UNLOCK(sink);
    // Zero-copy needs the policy and memory that isn't plain system memory. The caps are asked
    // first; a buffer can also carry device memory under system memory caps, hence the second look
    // at the buffer.
    const bool zeroCopyAllowed = policy && (d->nonSystemMemory || !firstMemoryIsSystem(buffer));

    // Works on a copy, so the crop of one buffer doesn't stick to the next. A 1920x1088 buffer
    // with a crop of 1920x1080 at 0,0 keeps its full frame size and gets a viewport of 1080 rows.
    QVideoFrameFormat format = d->frameFormat;
    if (GstVideoCropMeta *crop = gst_buffer_get_video_crop_meta(buffer)) {
        format.setViewport(QRect(static_cast<int>(crop->x), static_cast<int>(crop->y), static_cast<int>(crop->width), static_cast<int>(crop->height)));
    }
    GstMox::FrameMap::MappedFrame result;
    if (d->builder) {
        result = d->builder(buffer, d->caps, d->videoInfo, format, zeroCopyAllowed, d->pathState);
    } else {
        result = GstMox::FrameMap::buildFrame(buffer, d->caps, d->videoInfo, format, zeroCopyAllowed, GstMox::cpuFramePool(), d->pathState);
    }

    if (!result.frame.isValid()) {
        d->framesDropped.fetch_add(1);
        // Single failures only cost the frame. When noteMapFailure() reports that the run has gone
        // on too long, an error is posted for the application and GST_FLOW_ERROR stops the stream.
        if (GstMox::FrameMap::noteMapFailure(d->pathState, result, d->tiledDrops)) {
            const char *formatName = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&d->videoInfo));
            GST_ELEMENT_ERROR(sink, STREAM, FAILED, ("Video frames could not be mapped for display"),
                              ("%llu consecutive map failures (path %s, format %s)", static_cast<unsigned long long>(d->pathState.consecutiveFailures),
                               hwVideoBufferPathName(static_cast<int>(result.path)), formatName ? formatName : "unknown"));
            return GST_FLOW_ERROR;
        }
        return GST_FLOW_OK;
    }

    // Only failures in a row count towards the error, so one good frame ends the run.
    d->pathState.consecutiveFailures = 0;
    GstMox::FrameMap::applyOrientation(result.frame, d->orientation);
    // GStreamer counts in nanoseconds and QVideoFrame in microseconds. A PTS of 40000000 with a
    // duration of 20000000 gives start 40000 and end 60000. -1 marks a time that isn't known.
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        result.frame.setStartTime(static_cast<qint64>(pts / 1000));
        result.frame.setEndTime(GST_BUFFER_DURATION_IS_VALID(buffer) ? static_cast<qint64>((pts + GST_BUFFER_DURATION(buffer)) / 1000) : -1);
    } else {
        result.frame.setStartTime(-1);
        result.frame.setEndTime(-1);
    }

    const GstMox::FrameDelivery::Result delivered = d->delivery.deliver(result.frame);
    // The QVideoSink can go away after the check at the top, so the delivery's own answer decides
    // whether the frame counts as dropped or delivered.
    if (!delivered.hasSink) {
        d->framesDropped.fetch_add(1);
        return GST_FLOW_OK;
    }
    {
        std::lock_guard<std::mutex> lock(d->statsMutex);
        d->perPath[static_cast<size_t>(result.path)] += 1;
        if (delivered.replacedPending) {
            d->superseded += 1;
        }
    }
    const quint64 count = d->framesDelivered.fetch_add(1) + 1;
    // If three frames under the same caps report a failed zero-copy attempt, gpuFallbacks grows by
    // 3 and streamDemotions by 1. The flag lives in pathState, which the frame builder also
    // receives.
    if (result.zeroCopyFailed) {
        d->gpuFallbacks.fetch_add(1);
        if (!d->pathState.demoted) {
            d->pathState.demoted = true;
            d->streamDemotions.fetch_add(1);
        }
    }
    if (count == 1) {
        qCInfo(MoxQVideoSinkLog).nospace() << "first frame delivered via " << hwVideoBufferPathName(static_cast<int>(result.path)) << " path "
                                           << result.frame.width() << "x" << result.frame.height();
    } else if ((count % 300) == 0) {
        quint64 cpuFrames = 0;
        {
            std::lock_guard<std::mutex> lock(d->statsMutex);
            cpuFrames = d->perPath[0];
        }
        qCDebug(MoxQVideoSinkLog) << "frame flow:" << hwVideoBufferPathName(static_cast<int>(result.path)) << "delivered=" << count
                                  << "input=" << d->framesInput.load() << "dropped=" << d->framesDropped.load() << "cpuFrames=" << cpuFrames;
    }
    return GST_FLOW_OK;
}

gboolean query(GstBaseSink *base, GstQuery *query)
{
    if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
        GstCaps *caps = nullptr;
        gst_query_parse_accept_caps(query, &caps);
        GstCaps *offered = offeredCaps(GST_MOX_Q_VIDEO_SINK(base));
        // Overlapping the offer is enough, which is looser than being a subset of it. If the offer
        // names a pixel aspect ratio and the caps leave that field out, they are no subset but
        // still intersect, and are accepted.
        gst_query_set_accept_caps_result(query, caps && gst_caps_can_intersect(offered, caps));
        gst_caps_unref(offered);
        return TRUE;
    }
    // CONTEXT: no zero-copy path, so no context bridge, is compiled on this platform.
    return GST_BASE_SINK_CLASS(gst_mox_q_video_sink_parent_class)->query(base, query);
}

// Takes note of the events that affect frames and then hands each one to the parent, which takes
// over the event.
gboolean event(GstBaseSink *base, GstEvent *event)
{
    Private *d = priv(base);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_START:
        // Flush-start isn't serialized with the buffers, so it can arrive while the streaming
        // thread is inside showFrame().
        d->delivery.clear();
        break;
    case GST_EVENT_STREAM_START:
        d->orientation = GST_VIDEO_ORIENTATION_IDENTITY;
        break;
    case GST_EVENT_TAG: {
        GstTagList *tags = nullptr;
        gst_event_parse_tag(event, &tags);
        GstVideoOrientationMethod method = GST_VIDEO_ORIENTATION_IDENTITY;
        // A tag list without an orientation leaves the current one in place; only a new stream or
        // stop() resets it, so a rotated stream doesn't turn the next one. The list is borrowed
        // from the event.
        if (tags && gst_video_orientation_from_tag(tags, &method)) {
            d->orientation = method;
        }
        break;
    }
    default:
        break;
    }
    return GST_BASE_SINK_CLASS(gst_mox_q_video_sink_parent_class)->event(base, event);
}

// Settles the zero-copy policy for the whole run. The object lock is released around
// announceZeroCopy(), so that foreign code doesn't run while it is held.
gboolean start(GstBaseSink *base)
{
    auto *sink = GST_MOX_Q_VIDEO_SINK(base);
    Private *d = sink->priv;
    GST_OBJECT_LOCK(sink);
    const bool wanted = d->gpuZeroCopy;
    GST_OBJECT_UNLOCK(sink);
    const bool policy = GstHwBuffers::announceZeroCopy(wanted);
    GST_OBJECT_LOCK(sink);
    d->zeroCopyPolicy = policy;
    GST_OBJECT_UNLOCK(sink);
    GstBaseSinkClass *parent = GST_BASE_SINK_CLASS(gst_mox_q_video_sink_parent_class);
    return parent->start ? parent->start(base) : TRUE;
}

// Drops what belongs to the finished stream. After a restart showFrame() returns
// GST_FLOW_NOT_NEGOTIATED until setCaps() has run again. The counters are kept, so their totals
// span restarts of the element.
gboolean stop(GstBaseSink *base)
{
    Private *d = priv(base);
    d->capsSet.store(false);
    if (d->caps) {
        gst_caps_unref(d->caps);
        d->caps = nullptr;
    }
    d->nonSystemMemory = false;
    d->pathState.clear();
    d->orientation = GST_VIDEO_ORIENTATION_IDENTITY;
    d->delivery.clear();
    GstBaseSinkClass *parent = GST_BASE_SINK_CLASS(gst_mox_q_video_sink_parent_class);
    return parent->stop ? parent->stop(base) : TRUE;
}

gboolean proposeAllocation(GstBaseSink *base, GstQuery *query)
{
    GstMox::FrameMap::proposeAllocation(query);
    GstBaseSinkClass *parent = GST_BASE_SINK_CLASS(gst_mox_q_video_sink_parent_class);
    return parent->propose_allocation ? parent->propose_allocation(base, query) : TRUE;
}

} // namespace GstMoxQVideoSinkDetail

static void gst_mox_q_video_sink_class_init(GstMoxQVideoSinkClass *klass)
{
    using namespace GstMoxQVideoSinkDetail;
    gst_mox_debug_init();
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass *baseSinkClass = GST_BASE_SINK_CLASS(klass);
    GstVideoSinkClass *videoSinkClass = GST_VIDEO_SINK_CLASS(klass);

    objectClass->set_property = &setProperty;
    objectClass->get_property = &getProperty;
    objectClass->constructed = &constructed;
    objectClass->finalize = &finalize;

    constexpr auto readWrite = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    constexpr auto readOnly = static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(objectClass, PROP_QVIDEOSINK,
                                    g_param_spec_pointer("qvideosink", "QVideoSink target",
                                                         "QVideoSink* to push frames into. Caller-owned; element never unrefs.",
                                                         static_cast<GParamFlags>(readWrite | G_PARAM_CONSTRUCT)));
    g_object_class_install_property(objectClass, PROP_ACTIVE,
                                    g_param_spec_boolean("active", "Active", "When FALSE, show_frame drops buffers instead of pushing to the QVideoSink.",
                                                         TRUE, readWrite));
    g_object_class_install_property(objectClass, PROP_FORWARD_QOS,
                                    g_param_spec_boolean("forward-qos", "Forward QoS", "Forward clock synchronization QoS events upstream.", FALSE,
                                                         readWrite));
    g_object_class_install_property(
        objectClass, PROP_GPU_ZEROCOPY,
        g_param_spec_boolean("gpu-zerocopy", "GPU zero-copy",
                             "Import frames in GPU memory without a copy when a zero-copy path supports them; FALSE maps every frame through the CPU.",
                             FALSE, static_cast<GParamFlags>(readWrite | G_PARAM_CONSTRUCT_ONLY)));
    g_object_class_install_property(objectClass, PROP_FRAMES_INPUT,
                                    g_param_spec_uint64("frames-input", "Frames input", "Total buffers seen by show_frame, including drops.", 0,
                                                        G_MAXUINT64, 0, readOnly));
    g_object_class_install_property(
        objectClass, PROP_FRAMES_DROPPED,
        g_param_spec_uint64("frames-dropped", "Frames dropped",
                            "Buffers rejected by show_frame (inactive sink, missing QVideoSink, or map failure). Detailed map failures are tracked "
                            "separately in GstHwPathTelemetry.",
                            0, G_MAXUINT64, 0, readOnly));
    g_object_class_install_property(
        objectClass, PROP_FRAMES_DELIVERED,
        g_param_spec_uint64("frames-delivered", "Frames delivered",
                            "Buffers that survived every drop check and were handed to the QVideoSink. Delivery keeps only the latest frame, so "
                            "frames superseded before the GUI thread ran are counted too. Per-element — the GUI controller reads this for the QML "
                            "frameCount.",
                            0, G_MAXUINT64, 0, readOnly));
    g_object_class_install_property(
        objectClass, PROP_FRAME_STATS,
        g_param_spec_boxed("frame-stats", "Frame statistics",
                           "This sink's own frame accounting, as a mox-video-sink-stats structure of guint64 fields: frames-<path> per delivery path "
                           "(frames-cpu, frames-dmabuf, frames-gl, frames-d3d11, frames-d3d12, frames-iosurface, frames-ahwbuf, frames-vulkan); "
                           "gpu-fallbacks (frames a GPU path was tried for but the CPU delivered), stream-demotions (caps epochs that fell back "
                           "from a GPU path), tiled-drops (frames in a tiled DMA_DRM layout that no GPU path imported and the CPU can't read) and "
                           "superseded-frames (delivered frames a newer one replaced before the QVideoSink took them), rejected-frames "
                           "(show_frame rejections) and clock-dropped-frames (clock scheduling drops across stream resets).",
                           GST_TYPE_STRUCTURE, readOnly));

    gst_element_class_set_static_metadata(elementClass, "MOX QVideoSink", "Sink/Video", "Pushes decoded GstVideoFrames into a Qt QVideoSink",
                                          "Aerivon <https://reruzaraz.com>");
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    elementClass->post_message = &postMessage;

    baseSinkClass->get_caps = &getCaps;
    baseSinkClass->set_caps = &setCaps;
    baseSinkClass->propose_allocation = &proposeAllocation;
    baseSinkClass->start = &start;
    baseSinkClass->stop = &stop;
    baseSinkClass->query = &query;
    baseSinkClass->event = &event;
    videoSinkClass->show_frame = &showFrame;
}

static void gst_mox_q_video_sink_init(GstMoxQVideoSink *sink)
{
    using namespace GstMoxQVideoSinkDetail;
    // Instance init runs before the construct properties are applied, and their setters already
    // use priv.
    sink->priv = new Private();
    GstBaseSink *base = GST_BASE_SINK(sink);
    // Frames are shown as they arrive unless the "sync" property is turned on later. With async
    // off, the change to PAUSED doesn't wait for a first buffer, which a live source may be slow
    // to send.
    gst_base_sink_set_sync(base, FALSE);
    gst_base_sink_set_async_enabled(base, FALSE);
    // Has to stay on: the base class posts its messages about late drops only with QoS enabled,
    // and clockDropped is fed by them. Whether the events go upstream is decided by filterQos().
    gst_base_sink_set_qos_enabled(base, TRUE);
    // Otherwise the base class would hold on to the last buffer and keep it from going back to its
    // pool.
    gst_base_sink_set_last_sample_enabled(base, FALSE);
    (void) gst_pad_add_probe(GST_BASE_SINK_PAD(base), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &filterQos, sink->priv, nullptr);
}

void gst_mox_q_video_sink_configure(GstMoxQVideoSink *sink, GpuBinKind kind, bool squarePixels)
{
    GstMoxQVideoSinkDetail::Private *d = sink->priv;
    GST_OBJECT_LOCK(sink);
    d->gpuBinKind = kind;
    d->squarePixels = squarePixels;
    // With no cached offer left, the next query builds one from the new settings, and the next
    // buffer doesn't trigger a reconfigure event just because the kind or pixel shape changed.
    if (d->cachedCaps) {
        gst_caps_unref(d->cachedCaps);
        d->cachedCaps = nullptr;
    }
    GST_OBJECT_UNLOCK(sink);
}

void gst_mox_q_video_sink_set_frame_builder(GstMoxQVideoSink *sink, GstMoxFrameBuilder builder)
{
    // Taken without a lock while showFrame() reads it on the streaming thread, so it must be set
    // before data flows. An empty function brings back the default builder.
    sink->priv->builder = std::move(builder);
}

GstCaps *gst_mox_q_video_sink_offered_caps(GstMoxQVideoSink *sink)
{
    return GstMoxQVideoSinkDetail::offeredCaps(sink);
}
