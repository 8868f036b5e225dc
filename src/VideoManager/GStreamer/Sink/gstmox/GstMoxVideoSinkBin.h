#pragma once

#include <gst/gst.h>

#include "GpuBinKind.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GstMoxGpuBinLog)

/// "moxvideosinkbin": the display sink of the pipelines. A converter (the one named by
/// "conversion-element", a system-on-chip converter, "videoconvertscale" or "videoconvert" with
/// "videoscale") and, with zero-copy, a GPU upload stage in front of its inner "moxqvideosink",
/// to which it forwards "sync", "qos" and "processing-deadline".
G_BEGIN_DECLS

#define GST_TYPE_MOX_VIDEO_SINK_BIN (gst_mox_video_sink_bin_get_type())
G_DECLARE_FINAL_TYPE(GstMoxVideoSinkBin, gst_mox_video_sink_bin, GST, MOX_VIDEO_SINK_BIN, GstBin)

/// A new reference to the inner "moxqvideosink", or NULL (also for an element that is not a
/// moxvideosinkbin, after GLib's precondition warning).
GstElement *gst_mox_video_sink_bin_get_qvideosink(GstElement *bin);

G_END_DECLS

/// The GPU stage chosen for a zero-copy bin on the current renderer.
GpuBinKind gst_mox_select_gpu_bin();
