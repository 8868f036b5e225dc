// udpsrc of gst-plugins-good before 1.24.10 can crash when its unlock and unlock_stop run
// concurrently in two elements (a UDP stream stopped right after it started, or two streams
// stopping together). The workaround wraps both methods of the element class so that they run
// one at a time across the process.

#include "GStreamerHelpers.h"

#include <gst/base/gstbasesrc.h>

#include <atomic>
#include <mutex>

MOX_LOGGING_CATEGORY(UdpSrcWorkaroundLog, "Video.GStreamer.UdpSrcWorkaround")

namespace GStreamer {

namespace {

std::mutex udpSrcUnlockMutex;
gboolean (*savedUnlock)(GstBaseSrc *) = nullptr;
gboolean (*savedUnlockStop)(GstBaseSrc *) = nullptr;
std::atomic_bool udpSrcPatched{false};

gboolean _serializedUnlock(GstBaseSrc *source)
{
    std::lock_guard<std::mutex> lock(udpSrcUnlockMutex);
    return savedUnlock(source);
}

gboolean _serializedUnlockStop(GstBaseSrc *source)
{
    std::lock_guard<std::mutex> lock(udpSrcUnlockMutex);
    return savedUnlockStop(source);
}

} // namespace

void serializeUdpSrcUnlock()
{
    GstElementFactory *factory = gst_element_factory_find("udpsrc");
    if (!factory) {
        return;
    }
    if (gst_plugin_feature_check_version(GST_PLUGIN_FEATURE(factory), 1, 24, 10)) {
        gst_object_unref(factory);
        return;
    }
    GstPluginFeature *loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory));
    const GType type = loaded ? gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded)) : G_TYPE_INVALID;
    if (!loaded || !g_type_is_a(type, GST_TYPE_BASE_SRC)) {
        qCWarning(UdpSrcWorkaroundLog) << "udpsrc failed to load; stopping a UDP stream right after it starts may crash";
    } else {
        // Held for the life of the process: the patched class must never go away.
        auto *klass = static_cast<GstBaseSrcClass *>(g_type_class_ref(type));
        if (klass->unlock && klass->unlock_stop) {
            savedUnlock = klass->unlock;
            savedUnlockStop = klass->unlock_stop;
            klass->unlock = &_serializedUnlock;
            klass->unlock_stop = &_serializedUnlockStop;
            udpSrcPatched.store(true);
            qCDebug(UdpSrcWorkaroundLog) << "Serialized udpsrc unlock/unlock_stop (gst-plugins-good before 1.24.10)";
        }
    }
    if (loaded) {
        gst_object_unref(loaded);
    }
    gst_object_unref(factory);
}

bool udpSrcUnlockSerialized()
{
    return udpSrcPatched.load();
}

} // namespace GStreamer
