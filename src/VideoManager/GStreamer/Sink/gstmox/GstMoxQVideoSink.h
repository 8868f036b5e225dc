#pragma once

#include <functional>

#include <gst/gst.h>
#include <gst/video/gstvideosink.h>

#include "GpuBinKind.h"
#include "GstMoxFrameMap.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MoxQVideoSinkLog)

/// "moxqvideosink": the last element of the display pipeline. It offers caps that suit the Qt
/// renderer, turns each decoded buffer into a QVideoFrame (through the CPU frame path here),
/// hands the newest frame to a QVideoSink on that sink's thread ("qvideosink", never owned), and
/// counts what happened to every buffer ("frames-input", "frames-dropped", "frames-delivered",
/// "frame-stats"). While "active" is FALSE every buffer is dropped.
G_BEGIN_DECLS

#define GST_TYPE_MOX_Q_VIDEO_SINK (gst_mox_q_video_sink_get_type())
G_DECLARE_FINAL_TYPE(GstMoxQVideoSink, gst_mox_q_video_sink, GST, MOX_Q_VIDEO_SINK, GstVideoSink)

G_END_DECLS

/// Set by the sink bin before the sink starts: the GPU stage in front of it and whether only
/// square pixels are offered. Drops the cached offer.
void gst_mox_q_video_sink_configure(GstMoxQVideoSink *sink, GpuBinKind kind, bool squarePixels);

/// Builds the frame of a buffer; the sink's own is GstMox::FrameMap::buildFrame. Tests replace
/// it to drive the map-failure accounting.
using GstMoxFrameBuilder = std::function<GstMox::FrameMap::MappedFrame(GstBuffer *buffer, GstCaps *caps, const GstVideoInfo &info,
                                                                        const QVideoFrameFormat &format, const bool &zeroCopyAllowed,
                                                                        GstHwBuffers::HwPathState &state)>;
void gst_mox_q_video_sink_set_frame_builder(GstMoxQVideoSink *sink, GstMoxFrameBuilder builder);

/// The caps the sink offers now (a new reference).
GstCaps *gst_mox_q_video_sink_offered_caps(GstMoxQVideoSink *sink);

/// The GStreamer debug category "mox" of the plugin's elements.
GST_DEBUG_CATEGORY_EXTERN(gst_mox_debug);
void gst_mox_debug_init();
