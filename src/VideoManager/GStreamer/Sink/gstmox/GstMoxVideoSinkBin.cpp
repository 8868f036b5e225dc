/*
 * Assembles, while the object is being constructed, a bin that converts raw video and shows it
 * through moxqvideosink. Buffers enter by a ghost pad, pass a converter and, for the GPU kinds, an
 * upload and a convert element, and end in the sink. The construct-only properties shape that
 * chain once; sync, QoS and deadline can change later and are passed on to the inner sink. If any
 * step fails, the chain is taken apart and qvideosink stays null, which makes the change to READY
 * fail.
 */
#include "GstMoxVideoSinkBin.h"

#include "GstHwBuffers.h"
#include "GstMoxQVideoSink.h"

#include <mutex>
#include <string>
#include <vector>

MOX_LOGGING_CATEGORY(GstMoxGpuBinLog, "Video.GStreamer.GstMoxGpuBin")

#define GST_CAT_DEFAULT gst_mox_debug

namespace GstMoxVideoSinkBinDetail {

// In nanoseconds, so 20 ms.
constexpr guint64 defaultProcessingDeadline = 20000000;
// Room for the longest chain: moxqvideosink, videoconvert, videoscale, an upload and a convert
// element make 5. A longer chain needs a higher limit, or Chain::add() refuses the extra element
// and the whole bin fails.
constexpr size_t maxChainElements = 5;

enum {
    PROP_0,
    PROP_GPU_ZEROCOPY,
    PROP_CONVERSION_ELEMENT,
    PROP_DISABLE_PAR,
    PROP_SYNC,
    PROP_QOS,
    PROP_PROCESSING_DEADLINE,
};

// As wide as the inner sink's template; what is really accepted follows from the converter behind
// the ghost pad.
GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));

} // namespace GstMoxVideoSinkBinDetail

struct _GstMoxVideoSinkBin
{
    GstBin parent;
    // Set only once the whole chain is linked, so null also means that construction failed.
    GstElement *qvideosink;  // borrowed: a child of the bin
    gboolean gpuZeroCopy;
    // Owned string, replaced and read under the object lock; null or empty means that the
    // converter is probed for.
    gchar *conversionElement;
    gboolean disablePar;
    gboolean sync;
    gboolean qos;
    guint64 processingDeadline;
};

G_DEFINE_FINAL_TYPE(GstMoxVideoSinkBin, gst_mox_video_sink_bin, GST_TYPE_BIN)

GpuBinKind gst_mox_select_gpu_bin()
{
    static std::once_flag once;
    std::call_once(once, []() { qCDebug(GstMoxGpuBinLog).nospace() << "GPU bin preference: " << gpuBinKindName(GpuBinKind::Passthrough) << " (default)"; });
    const GstHwBuffers::RendererInfo renderer = GstHwBuffers::rendererBackend();
    // Only this backend needs a stage of its own in front of the sink. For the others the kind
    // stays Passthrough, and the sink matches its offer to the renderer instead.
    if (renderer.backend == GstHwBuffers::RendererBackend::Direct3D12) {
        GstElementFactory *upload = gst_element_factory_find("d3d12upload");
        GstElementFactory *convert = gst_element_factory_find("d3d12convert");
        // Both factories are needed, as one without the other can't form the stage. Each lookup
        // returns a reference that is released even when its partner is missing. Only presence is
        // tested; creating the elements can still fail in setup().
        const bool present = upload && convert;
        if (upload) {
            gst_object_unref(upload);
        }
        if (convert) {
            gst_object_unref(convert);
        }
        if (present) {
            GST_INFO("Qt renders with %s (EGL %d): using the %s GPU bin", "Direct3D12", renderer.eglAvailable, "d3d12convert");
            return GpuBinKind::D3D12Convert;
        }
        GST_WARNING("Qt renders with Direct3D12 but d3d12upload/d3d12convert are missing: using the passthrough GPU bin, which takes system memory");
    }
    return GpuBinKind::Passthrough;
}

namespace GstMoxVideoSinkBinDetail {

// Records what has been put into the bin so that a half-built chain can be removed again. The
// pointers are borrowed, as the bin owns the elements.
struct Chain
{
    GstMoxVideoSinkBin *bin = nullptr;
    std::vector<GstElement *> added;  // in the order added
    // Tells a chain that hit the limit from a factory that is merely absent. The latter lets the
    // caller try another element; the former makes setup() give up, even if a later alternative
    // worked.
    bool refused = false;

    // Creates an element and puts it into the bin, unlinked. A null result leaves the bin
    // unchanged. The returned pointer stays valid as long as the bin keeps the element.
    GstElement *add(const char *factory, const char *name = nullptr)
    {
        if (added.size() >= maxChainElements) {
            refused = true;
            return nullptr;
        }
        GstElement *element = gst_element_factory_make(factory, name);
        if (!element) {
            return nullptr;
        }
        // A new element has a floating reference. Claiming it first keeps the element alive
        // through a failed gst_bin_add(), so that the one unref on either path is right.
        gst_object_ref_sink(element);
        if (!gst_bin_add(GST_BIN(bin), element)) {
            gst_object_unref(element);
            return nullptr;
        }
        gst_object_unref(element);  // the bin holds it
        added.push_back(element);
        return element;
    }

    // Removes in reverse order of adding, the ghost pad first because it points at a pad of the
    // converter. Removal from the bin also unlinks the element and drops the bin's reference.
    void undo(GstPad *ghost)
    {
        if (ghost) {
            (void) gst_element_remove_pad(GST_ELEMENT(bin), ghost);
        }
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            (void) gst_bin_remove(GST_BIN(bin), *it);
        }
        added.clear();
    }
};

// The converter at the head of the bin: its first and last element.
bool makeConversionElement(Chain &chain, GstElement *&first, GstElement *&last)
{
    GstMoxVideoSinkBin *self = chain.bin;
    GST_OBJECT_LOCK(self);
    // Copied under the lock because setProperty() frees the old string; the names below are then
    // used without it.
    const std::string override = self->conversionElement ? self->conversionElement : "";
    GST_OBJECT_UNLOCK(self);
    // A name that can't be created is only warned about, and the search goes on with the defaults,
    // so a wrong override doesn't leave the bin without a converter.
    if (!override.empty()) {
        if (GstElement *element = chain.add(override.c_str())) {
            GST_INFO_OBJECT(self, "Using conversion-element override '%s'", override.c_str());
            first = last = element;
            return true;
        }
        GST_WARNING_OBJECT(self, "conversion-element='%s' factory missing — falling through to defaults", override.c_str());
    }
    // Hardware converters come first, in this order. The factory is looked up beforehand so that a
    // platform without them passes quietly; one that is registered but can't be created is skipped
    // as well.
    for (const char *soc : {"imxvideoconvert_g2d", "nvvidconv"}) {
        GstElementFactory *factory = gst_element_factory_find(soc);
        if (!factory) {
            continue;
        }
        gst_object_unref(factory);
        if (GstElement *element = chain.add(soc)) {
            GST_INFO_OBJECT(self, "Using SoC conversion element '%s'", soc);
            first = last = element;
            return true;
        }
    }
    // Does conversion and scaling in one element, so it serves as both ends of the stage.
    if (GstElement *element = chain.add("videoconvertscale")) {
        first = last = element;
        return true;
    }
    // Last resort: two linked elements, which is why first and last are separate results. If the
    // second one or the link fails, what was already added stays in the chain for setup() to undo.
    GstElement *convert = chain.add("videoconvert");
    GstElement *scale = convert ? chain.add("videoscale") : nullptr;
    if (!convert || !scale || !gst_element_link(convert, scale)) {
        return false;
    }
    first = convert;
    last = scale;
    return true;
}

void setup(GstMoxVideoSinkBin *self)
{
    // "gpu-zerocopy" is construct-only on the sink, so it is given at creation.
    GstElement *sink = nullptr;
    if (GstElementFactory *factory = gst_element_factory_find("moxqvideosink")) {
        // The sink starts with the bin's zero-copy choice, which has been set by now because
        // setup() runs from constructed().
        sink = gst_element_factory_create_full(factory, "name", "moxqvideosink", "gpu-zerocopy", self->gpuZeroCopy, nullptr);
        gst_object_unref(factory);
    }
    if (!sink) {
        GST_ERROR_OBJECT(self, "Failed to create moxqvideosink element");
        return;
    }
    gst_object_ref_sink(sink);
    // The bin's "qos" goes to "forward-qos" and not to the base sink's own "qos": that one stays
    // on so the sink can count late drops, and only the events sent upstream are switched.
    g_object_set(sink, "active", TRUE, "sync", self->sync, "forward-qos", self->qos, "processing-deadline", self->processingDeadline, nullptr);
    const GpuBinKind kind = self->gpuZeroCopy ? gst_mox_select_gpu_bin() : GpuBinKind::Passthrough;
    // Must come before linking, since linking queries the sink's caps and they depend on the kind
    // and the pixel shape. With "disable-par" FALSE the sink offers square pixels only, and the
    // converter has to scale to them.
    if (GST_IS_MOX_Q_VIDEO_SINK(sink)) {
        gst_mox_q_video_sink_configure(GST_MOX_Q_VIDEO_SINK(sink), kind, !self->disablePar);
    }
    if (!gst_bin_add(GST_BIN(self), sink)) {
        gst_object_unref(sink);
        GST_ERROR_OBJECT(self, "Failed to add moxqvideosink to bin");
        return;
    }
    gst_object_unref(sink);

    // The sink is the first entry, so it counts towards the limit and undo() takes it out too.
    Chain chain{self, {sink}};
    GstPad *ghost = nullptr;
    GstElement *first = nullptr;
    GstElement *last = nullptr;
    bool ok = makeConversionElement(chain, first, last);
    if (!ok) {
        GST_ERROR_OBJECT(self, "Failed to create the video conversion element");
    }
    // The GPU stage goes behind the converter: with D3D12Convert the order is converter,
    // d3d12upload, d3d12convert, sink. Moving last to the convert element lets the code below link
    // the sink the same way in both cases.
    if (ok && ((kind == GpuBinKind::GlUpload) || (kind == GpuBinKind::D3D12Convert))) {
        const bool gl = kind == GpuBinKind::GlUpload;
        GstElement *upload = chain.add(gl ? "glupload" : "d3d12upload");
        GstElement *convert = upload ? chain.add(gl ? "glcolorconvert" : "d3d12convert") : nullptr;
        if (!upload || !convert || !gst_element_link_many(last, upload, convert, nullptr)) {
            GST_ERROR_OBJECT(self, gl ? "Failed to create glupload/glcolorconvert" : "Failed to create d3d12upload/d3d12convert");
            ok = false;
        } else {
            last = convert;
        }
    }
    if (ok && !chain.refused) {
        GstPad *target = gst_element_get_static_pad(first, "sink");
        // Linking comes after all elements are in the bin, as GStreamer refuses to link elements
        // that don't share a parent.
        ok = target && gst_element_link(last, sink);
        if (ok) {
            ghost = gst_ghost_pad_new("sink", target);
            ok = ghost && gst_element_add_pad(GST_ELEMENT(self), ghost);
            if (!ok && ghost) {
                gst_object_unref(ghost);
                ghost = nullptr;
            }
        }
        if (target) {
            gst_object_unref(target);
        }
        if (!ok) {
            GST_ERROR_OBJECT(self, "Failed to link/ghost the moxqvideosink chain");
        }
    }
    if (!ok || chain.refused) {
        chain.undo(ghost);
        return;
    }
    // Published only now. From here setProperty() forwards to the sink, and changeState() lets the
    // bin start.
    self->qvideosink = sink;
    GST_INFO_OBJECT(self, "moxqvideosink %s bin%s", self->gpuZeroCopy ? gpuBinKindName(kind) : "CPU",
                    self->disablePar ? " (non-square pixels allowed)" : "");
}

// The construct-only values are just stored for setup(). The others are stored too and forwarded
// if the sink exists; before that, setup() picks them up from the fields.
void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec)
{
    auto *self = GST_MOX_VIDEO_SINK_BIN(object);
    switch (id) {
    case PROP_GPU_ZEROCOPY:
        self->gpuZeroCopy = g_value_get_boolean(value);
        break;
    case PROP_CONVERSION_ELEMENT:
        GST_OBJECT_LOCK(self);
        g_free(self->conversionElement);
        self->conversionElement = g_value_dup_string(value);
        GST_OBJECT_UNLOCK(self);
        break;
    case PROP_DISABLE_PAR:
        self->disablePar = g_value_get_boolean(value);
        break;
    case PROP_SYNC:
        self->sync = g_value_get_boolean(value);
        if (self->qvideosink) {
            g_object_set(self->qvideosink, "sync", self->sync, nullptr);
        }
        break;
    case PROP_QOS:
        self->qos = g_value_get_boolean(value);
        if (self->qvideosink) {
            g_object_set(self->qvideosink, "forward-qos", self->qos, nullptr);
        }
        break;
    case PROP_PROCESSING_DEADLINE:
        self->processingDeadline = g_value_get_uint64(value);
        if (self->qvideosink) {
            g_object_set(self->qvideosink, "processing-deadline", self->processingDeadline, nullptr);
        }
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

// Reports the bin's own copies. A value set directly on the inner sink doesn't show up here.
void getProperty(GObject *object, guint id, GValue *value, GParamSpec *spec)
{
    auto *self = GST_MOX_VIDEO_SINK_BIN(object);
    switch (id) {
    case PROP_GPU_ZEROCOPY:
        g_value_set_boolean(value, self->gpuZeroCopy);
        break;
    case PROP_CONVERSION_ELEMENT:
        GST_OBJECT_LOCK(self);
        g_value_set_string(value, self->conversionElement);
        GST_OBJECT_UNLOCK(self);
        break;
    case PROP_DISABLE_PAR:
        g_value_set_boolean(value, self->disablePar);
        break;
    case PROP_SYNC:
        g_value_set_boolean(value, self->sync);
        break;
    case PROP_QOS:
        g_value_set_boolean(value, self->qos);
        break;
    case PROP_PROCESSING_DEADLINE:
        g_value_set_uint64(value, self->processingDeadline);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void constructed(GObject *object)
{
    // Construct-only properties have been applied when this runs; in instance init setup() would
    // see only the defaults.
    G_OBJECT_CLASS(gst_mox_video_sink_bin_parent_class)->constructed(object);
    setup(GST_MOX_VIDEO_SINK_BIN(object));
}

// A bin whose chain could not be built has no sink inside: it refuses to start, with an error the
// application sees on the bus, instead of a pipeline that plays into nothing.
GstStateChangeReturn changeState(GstElement *element, GstStateChange transition)
{
    auto *self = GST_MOX_VIDEO_SINK_BIN(element);
    // Each climb from NULL passes this transition, so one check here is enough. Other transitions,
    // including those on the way down, go to the parent unhindered.
    if ((transition == GST_STATE_CHANGE_NULL_TO_READY) && !self->qvideosink) {
        constexpr const char *text = "moxvideosinkbin construction failed; cannot transition to READY";
        constexpr const char *debug = "see prior GST_ERROR messages from this element for the underlying cause";
        GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("%s", text), ("%s", debug));
        GST_WARNING_OBJECT(element, "error: %s", text);
        GST_WARNING_OBJECT(element, "error: %s", debug);
        return GST_STATE_CHANGE_FAILURE;
    }
    return GST_ELEMENT_CLASS(gst_mox_video_sink_bin_parent_class)->change_state(element, transition);
}

void finalize(GObject *object)
{
    auto *self = GST_MOX_VIDEO_SINK_BIN(object);
    // Only the string is freed here. The sink pointer is borrowed, and the bin releases its
    // children itself.
    g_free(self->conversionElement);
    self->conversionElement = nullptr;
    G_OBJECT_CLASS(gst_mox_video_sink_bin_parent_class)->finalize(object);
}

} // namespace GstMoxVideoSinkBinDetail

static void gst_mox_video_sink_bin_class_init(GstMoxVideoSinkBinClass *klass)
{
    using namespace GstMoxVideoSinkBinDetail;
    gst_mox_debug_init();
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    objectClass->set_property = &setProperty;
    objectClass->get_property = &getProperty;
    objectClass->constructed = &constructed;
    objectClass->finalize = &finalize;
    elementClass->change_state = &changeState;

    constexpr auto readWrite = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    // For the values setup() reads a single time; a later change could not reshape a chain that is
    // already built.
    constexpr auto constructOnly = static_cast<GParamFlags>(readWrite | G_PARAM_CONSTRUCT_ONLY);
    g_object_class_install_property(objectClass, PROP_GPU_ZEROCOPY,
                                    g_param_spec_boolean("gpu-zerocopy", "GPU zero-copy", "Enable the platform GPU zero-copy path. Construct-only.",
                                                         FALSE, constructOnly));
    g_object_class_install_property(objectClass, PROP_CONVERSION_ELEMENT,
                                    g_param_spec_string("conversion-element", "Conversion element factory",
                                                        "Factory name of the converter at the head of the bin. Empty/NULL = auto-probe.", nullptr,
                                                        constructOnly));
    g_object_class_install_property(
        objectClass, PROP_DISABLE_PAR,
        g_param_spec_boolean("disable-par", "Allow non-square pixels",
                             "Let the sink take non-square pixels instead of having the converter scale them to pixel-aspect-ratio=1/1 (workaround "
                             "for v4l2 drivers without VIDIOC_CROPCAP). Construct-only.",
                             FALSE, constructOnly));
    g_object_class_install_property(objectClass, PROP_SYNC,
                                    g_param_spec_boolean("sync", "Sync", "Proxied to the inner basesink: sync rendering to the clock.", FALSE,
                                                         readWrite));
    g_object_class_install_property(objectClass, PROP_QOS,
                                    g_param_spec_boolean("qos", "QoS", "Generate clock synchronization QoS events upstream.", FALSE, readWrite));
    g_object_class_install_property(objectClass, PROP_PROCESSING_DEADLINE,
                                    g_param_spec_uint64("processing-deadline", "Processing deadline",
                                                        "Proxied to the inner basesink: maximum buffer processing time in nanoseconds.", 0,
                                                        G_MAXUINT64, defaultProcessingDeadline, readWrite));

    gst_element_class_set_static_metadata(elementClass, "MOX Video Sink Bin", "Sink/Video/Bin", "QVideoSink-based video sink for Aerivon",
                                          "Aerivon team");
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
}

static void gst_mox_video_sink_bin_init(GstMoxVideoSinkBin *self)
{
    // "sync", "qos" and "processing-deadline" are not construct properties, so GObject doesn't
    // apply their declared defaults. The values here must match those in class_init, or the bin
    // would behave differently from what its properties announce.
    self->qvideosink = nullptr;
    self->gpuZeroCopy = FALSE;
    self->conversionElement = nullptr;
    self->disablePar = FALSE;
    self->sync = FALSE;
    self->qos = FALSE;
    self->processingDeadline = GstMoxVideoSinkBinDetail::defaultProcessingDeadline;
}

GstElement *gst_mox_video_sink_bin_get_qvideosink(GstElement *bin)
{
    g_return_val_if_fail(GST_IS_MOX_VIDEO_SINK_BIN(bin), nullptr);
    GstMoxVideoSinkBin *self = GST_MOX_VIDEO_SINK_BIN(bin);
    // Returns a new reference that the caller must release, and which keeps the sink alive even if
    // the bin goes first. The result is null when the chain could not be built.
    return self->qvideosink ? static_cast<GstElement *>(gst_object_ref(self->qvideosink)) : nullptr;
}
