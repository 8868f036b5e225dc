#pragma once

#include <atomic>

#include <glib.h>
#include <gst/gst.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GStreamerLoggingLog)
MOX_DECLARE_LOGGING_CATEGORY(GStreamerAPILog)

/// GLib's and GStreamer's own log output in the application's log, and GStreamer's debug
/// threshold from the "gstDebugLevel" setting. The hooks are installed by the runtime's
/// initialisation; they keep no state apart from the plugin-loader flag and may run on any
/// thread.
namespace GStreamer {

/// Set when GLib reports that GStreamer's external plugin loader failed.
extern std::atomic_bool pluginLoaderFailed;

void glib_print_handler(const gchar *text);
void glib_printerr_handler(const gchar *text);
void glib_log_handler(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer userData);
void gstreamer_log_handler(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function, gint line,
                           GObject *object, GstDebugMessage *message, gpointer userData);

/// The setting's 0..7; clamped to 5 (debug) unless GST_DEBUG, GST_DEBUG_FILE or GST_TRACERS is
/// set, then to 9. Nothing before GStreamer is initialised.
void setDebugLevel(int level);
/// Whether none of GST_DEBUG, GST_DEBUG_FILE and GST_TRACERS is set (the bridge is in charge).
bool debugVariablesEmpty();

} // namespace GStreamer
