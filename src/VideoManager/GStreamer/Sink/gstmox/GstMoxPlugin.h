#pragma once

#include <gst/gst.h>

/// The station's own static GStreamer plugin "mox" with its elements "moxvideosinkbin" and
/// "moxqvideosink". The descriptor carries the version of the GStreamer headers it is built
/// against, so the plugin registers on the run time it was built for.
extern "C" {
__attribute__((visibility("default"))) void gst_plugin_mox_register(void);
__attribute__((visibility("default"))) const GstPluginDesc *gst_plugin_mox_get_desc(void);
}

gboolean mox_plugin_init(GstPlugin *plugin);
