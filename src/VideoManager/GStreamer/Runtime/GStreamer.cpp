/*
 * Finishes GStreamer's start-up once gst_init has run, builds the display sink and passes the
 * decoder choice on. completeInit leads: it routes the library's log, registers the mox plugin,
 * then has _verifyPluginFeatures look up the elements of featureTable, where a missing required
 * one makes it return false. setupQVideoSinkElement takes the bin that createVideoSink returned.
 * Decoder ranks are logged from here but changed by DecoderRankApplier, to which
 * setCodecPriorities hands a checked option.
 */
#include "GStreamer.h"

#include "GStreamerDecoderRanks.h"
#include "GStreamerEnvironment.h"
#include "GStreamerHelpers.h"
#include "GStreamerLogging.h"
#include "GstHwBuffers.h"
#include "GstMoxPlugin.h"
#include "GstMoxVideoSinkBin.h"
#include "MOXQVideoSinkController.h"

#include <QtCore/QPointer>
#include <QtMultimedia/QVideoSink>

#include <mutex>

MOX_LOGGING_CATEGORY(GStreamerLog, "Video.GStreamer.GStreamer")

namespace GStreamer {

const QList<FeatureRequirement> &featureTable()
{
    // A required row that is not satisfied makes completeInit fail; the others cost a warning.
    // Write one blank between groups: collectMissingFeatures splits on it, so a doubled blank
    // would give an empty group that is looked up as an element of its own.
    static const QList<FeatureRequirement> table = {
        {"MOX video sink", true, "moxqvideosink moxvideosinkbin",
         "the mox plugin registered without exposing its elements; link-time symbol stripping (iOS LTO / Android R8) likely removed the "
         "GST_ELEMENT_REGISTER side effect: add gstmoxelements to a -force_load / keep rule"},
        {"Video display", true, "decodebin3 tee queue valve capsfilter videoconvertscale|videoconvert", nullptr},
        {"RTP/UDP video", true, "udpsrc rtpjitterbuffer parsebin rtph264depay h264parse rtph265depay h265parse", nullptr},
        {"RTSP video", false, "rtspsrc", nullptr},
        {"MPEG-TS video", false, "tsdemux", nullptr},
        {"TCP video", false, "tcpclientsrc", nullptr},
        {"MKV recording", false, "matroskamux", nullptr},
        {"MP4/MOV recording", false, "mp4mux qtmux", nullptr},
    };
    return table;
}

bool elementExists(const QByteArray &factory)
{
    GstElementFactory *found = gst_element_factory_find(factory.constData());
    if (found) {
        gst_object_unref(found);
        return true;
    }
    return false;
}

QList<MissingFeature> collectMissingFeatures(const std::function<bool(const QByteArray &)> &exists)
{
    QList<MissingFeature> missing;
    for (const FeatureRequirement &row : featureTable()) {
        MissingFeature feature;
        // A group needs one of its alternatives, a row needs all of its groups. For
        // "videoconvertscale|videoconvert" the second name is tried only if the first is not
        // found; if both fail, the whole text with the bar becomes one entry of the missing list.
        for (const QByteArray &group : QByteArray(row.elements).split(' ')) {
            bool satisfied = false;
            for (const QByteArray &alternative : group.split('|')) {
                if (exists(alternative)) {
                    satisfied = true;
                    break;
                }
            }
            if (!satisfied) {
                feature.missing << QString::fromLatin1(group);
            }
        }
        if (!feature.missing.isEmpty()) {
            feature.label = QString::fromLatin1(row.label);
            feature.required = row.required;
            feature.hint = row.hint ? QString::fromLatin1(row.hint) : QString();
            missing << feature;
        }
    }
    return missing;
}

QString missingFeatureText(const MissingFeature &feature)
{
    // The three-argument arg() fills all markers in one pass, so a percent sign in a label or hint
    // is not taken for a marker. Without a hint the text ends after the last element name.
    return QStringLiteral("%1 unavailable, GStreamer elements not found: %2%3")
        .arg(feature.label, feature.missing.join(QStringLiteral(", ")), feature.hint.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(feature.hint));
}

namespace {

bool _verifyPluginFeatures()
{
    GstRegistry *registry = gst_registry_get();
    if (GStreamerLog().isDebugEnabled()) {
        qCDebug(GStreamerLog) << "Installed GStreamer plugins:";
        GList *plugins = gst_registry_get_plugin_list(registry);
        for (GList *item = plugins; item; item = item->next) {
            GstPlugin *plugin = GST_PLUGIN(item->data);
            qCDebug(GStreamerLog).noquote() << "  " << gst_plugin_get_name(plugin) << gst_plugin_get_version(plugin);
        }
        // Frees the list and the plugin references it holds, so no plugin taken from it may be
        // used after this.
        gst_plugin_list_free(plugins);
    }
    const QList<MissingFeature> missing = collectMissingFeatures(&elementExists);
    if (missing.isEmpty()) {
        return true;
    }
    bool ok = true;
    for (const MissingFeature &feature : missing) {
        if (feature.required) {
            qCCritical(GStreamerLog).noquote() << missingFeatureText(feature);
            ok = false;
        } else {
            qCWarning(GStreamerLog).noquote() << missingFeatureText(feature);
        }
    }
    // Reached only when something is missing, even if it is merely optional: a plugin file that
    // GStreamer refused to load can be why its elements are absent.
    GList *plugins = gst_registry_get_plugin_list(registry);
    for (GList *item = plugins; item; item = item->next) {
        GstPlugin *plugin = GST_PLUGIN(item->data);
        const gchar *description = gst_plugin_get_description(plugin);
        if (description && g_str_has_prefix(description, "BLACKLIST")) {
            const gchar *file = gst_plugin_get_filename(plugin);
            qCWarning(GStreamerLog) << "Blacklisted plugin:" << gst_plugin_get_name(plugin) << "file:" << (file ? file : "(null)");
        }
    }
    gst_plugin_list_free(plugins);
    if (!ok) {
        Environment::logDiagnostics();
    }
    return ok;
}

} // namespace

bool runtimeOlderThanBuild(guint major, guint minor)
{
    // Micro is left out, so equal major and minor count as matching. Against headers 1.N, a run
    // time 1.(N-1) gives true, while 1.N and 2.0 give false, the last because minors are compared
    // only when the majors are equal.
    return (major < GST_VERSION_MAJOR) || ((major == GST_VERSION_MAJOR) && (minor < GST_VERSION_MINOR));
}

bool completeInit(std::optional<int> debugLevel)
{
    if (!gst_is_initialized()) {
        qCCritical(GStreamerLog) << "completeInit called but gst_init() has not been called";
        return false;
    }
    // If debugVariablesEmpty() is true, GStreamer's default log function (null stands for it)
    // gives way to gstreamer_log_handler. The handler is removed before it is added, since a
    // second call would otherwise register it twice and repeat each message. In the other case
    // only the handler is taken out.
    if (debugVariablesEmpty()) {
        gst_debug_remove_log_function(nullptr);
        (void) (gst_debug_remove_log_function)(&gstreamer_log_handler);
        gst_debug_add_log_function(&gstreamer_log_handler, nullptr, nullptr);
    } else {
        (void) (gst_debug_remove_log_function)(&gstreamer_log_handler);
    }
    // A GST_DEBUG from the environment wins over the argument; without either, the threshold is 0.
    if (qEnvironmentVariableIsEmpty("GST_DEBUG")) {
        setDebugLevel(debugLevel.value_or(0));
    }
    guint major = 0;
    guint minor = 0;
    guint micro = 0;
    guint nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    qCDebug(GStreamerLog).nospace() << "GStreamer initialized: " << major << "." << minor << "." << micro;
    // Against the headers the station was built with: a run time that matches them is no news.
    if (runtimeOlderThanBuild(major, minor)) {
        qCWarning(GStreamerLog).nospace() << "GStreamer runtime " << major << "." << minor << "." << micro << " is older than the "
                                          << GST_VERSION_MAJOR << "." << GST_VERSION_MINOR << " MOX was built against";
    }
    static std::once_flag pluginOnce;
    // Must come before the feature check, whose first row looks for the plugin's own elements. The
    // flag holds for the process, so a repeated completeInit checks again without registering
    // again.
    std::call_once(pluginOnce, []() { gst_plugin_mox_register(); });
    if (!_verifyPluginFeatures()) {
        return false;
    }
    static std::once_flag udpSrcOnce;
    // Not reached while a required element is missing; a later successful call still runs it,
    // once.
    std::call_once(udpSrcOnce, []() { serializeUdpSrcUnlock(); });
    logDecoderRanks();
    return true;
}

GstElement *createVideoSink(const VideoSinkConfig &config)
{
    GstElementFactory *factory = gst_element_factory_find("moxvideosinkbin");
    if (!factory) {
        qCCritical(GStreamerLog) << "moxvideosinkbin factory not found";
        return nullptr;
    }
    GstElement *element = gst_element_factory_create_full(factory, "gpu-zerocopy", static_cast<gboolean>(config.gpuZeroCopy), "conversion-element",
                                                          config.conversionElement.isEmpty() ? nullptr : config.conversionElement.constData(),
                                                          "disable-par", static_cast<gboolean>(config.disablePar), nullptr);
    gst_object_unref(factory);
    if (!element) {
        qCCritical(GStreamerLog) << "moxvideosinkbin element creation failed";
        return nullptr;
    }
    // A fresh element has a floating reference, which the first container would take over. Sinking
    // it here makes it the caller's, who must unref it even after adding the element to a bin.
    gst_object_ref_sink(element);
    return element;
}

MOXQVideoSinkController *setupQVideoSinkElement(GstElement *sinkBin, QVideoSink *videoSink, QObject *parent)
{
    if (!sinkBin || !videoSink || !parent) {
        qCWarning(GStreamerLog) << "null sinkBin, videoSink, or controllerParent";
        return nullptr;
    }
    GstElement *inner = gst_mox_video_sink_bin_get_qvideosink(sinkBin);
    if (!inner) {
        qCCritical(GStreamerLog) << "bin has no moxqvideosink child";
        return nullptr;
    }
    auto *controller = new MOXQVideoSinkController(inner, parent);
    controller->setVideoSink(QPointer<QVideoSink>(videoSink));
    gst_object_unref(inner);
    return controller;
}

void onMainWindowReady(QQuickWindow *window)
{
    GstHwBuffers::attachWindow(window);
    const GstHwBuffers::RendererBackend backend = GstHwBuffers::rendererBackend().backend;
    // The text is for the log line only. Backends without a case of their own report "CPU".
    const char *path = "CPU";
    switch (backend) {
    case GstHwBuffers::RendererBackend::Direct3D11:
        path = "D3D11";
        break;
    case GstHwBuffers::RendererBackend::Direct3D12:
        path = "D3D12 (d3d12convert to RGBA)";
        break;
    case GstHwBuffers::RendererBackend::Vulkan:
        path = "CPU (Vulkan import dormant)";
        break;
    default:
        break;
    }
    qCInfo(GStreamerLog) << "Resolved RHI backend:" << GstHwBuffers::rendererBackendName(backend) << "→ zero-copy path:" << path;
}

QList<VideoDecoder::Options> availableDecoderFamilies()
{
    QList<VideoDecoder::Options> families;
    if (!gst_is_initialized()) {
        return families;
    }
    forEachVideoDecoder([&families](GstElementFactory *factory) {
        const DecoderFamilyRule *rule = decoderFamilyRule(QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))));
        // Factories without a table row, in family 0 or in the Vulkan family add nothing.
        // nvh264dec and nvh265dec both give family 2, which is listed once; vaapih264dec has
        // family 0 and is passed over.
        if (!rule || (rule->family == 0) || (rule->family == VideoDecoder::ForceVulkanDecoder)) {
            return;
        }
        const auto family = static_cast<VideoDecoder::Options>(rule->family);
        if (!families.contains(family)) {
            families << family;
        }
    });
    return families;
}

void setCodecPriorities(int option)
{
    // The unsigned cast covers negative values with the same comparison: -1 becomes the largest
    // unsigned int and is refused, while 0 and 8 pass.
    if (static_cast<unsigned int>(option) > 8) {
        qCWarning(DecoderRanksLog) << "Ignoring invalid decode option:" << option;
        return;
    }
    DecoderRankApplier::instance()->apply(static_cast<VideoDecoder::Options>(option));
}

} // namespace GStreamer
