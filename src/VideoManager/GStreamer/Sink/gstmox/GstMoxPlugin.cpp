/*
 * Describes one static plugin and registers its two element types when GStreamer runs the init
 * function. A program can either register the plugin directly or fetch the descriptor; both ways
 * use the same strings and the same init function.
 */
#include "GstMoxPlugin.h"

#include "GstMoxQVideoSink.h"
#include "GstMoxVideoSinkBin.h"

namespace GstMoxPluginDetail {

constexpr const char *name = "mox";
constexpr const char *description = "MOX Video Receiver Plugin";
constexpr const char *version = "v0.0.0";
constexpr const char *license = "LGPL";
constexpr const char *source = "MOX Video Receiver";
constexpr const char *package = "GStreamer plugin for MOX's Video Receiver";
constexpr const char *origin = "https://reruzaraz.com";

// Has static storage because the getter below hands out its address. The null after the origin
// means that no release date is given.
const GstPluginDesc descriptor = {
    GST_VERSION_MAJOR, GST_VERSION_MINOR, name, description, &mox_plugin_init, version, license, source, package, origin, nullptr, {nullptr},
};

} // namespace GstMoxPluginDetail

gboolean mox_plugin_init(GstPlugin *plugin)
{
    gst_mox_debug_init();
    // Rank NONE keeps both elements out of automatic plugging, so they are created by name.
    // Returning FALSE tells GStreamer that the plugin failed to initialise.
    if (!gst_element_register(plugin, "moxvideosinkbin", GST_RANK_NONE, GST_TYPE_MOX_VIDEO_SINK_BIN)) {
        return FALSE;
    }
    return gst_element_register(plugin, "moxqvideosink", GST_RANK_NONE, GST_TYPE_MOX_Q_VIDEO_SINK);
}

extern "C" void gst_plugin_mox_register(void)
{
    using namespace GstMoxPluginDetail;
    (void) gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, name, description, &mox_plugin_init, version, license, source, package,
                                      origin);
}

extern "C" const GstPluginDesc *gst_plugin_mox_get_desc(void)
{
    return &GstMoxPluginDetail::descriptor;
}
