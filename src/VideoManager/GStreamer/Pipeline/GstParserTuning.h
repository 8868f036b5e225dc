#pragma once

#include <gst/gst.h>

#include "MOXLoggingCategory.h"

/// Tuning of the H.264 and H.265 parsers and RTP depayloaders inside a stream's source bin.
namespace GStreamer {

/// An h264parse or h265parse repeats the parameter sets with every IDR frame; other elements
/// are left alone.
void configureParser(GstElement *element);

/// An rtph264depay or rtph265depay asks the sender for key frames when `requestKeyframe` is set
/// (and it has the property), and its output is held back by a one-shot parameter-set gate until
/// the first access unit that can be decoded, which is completed with the cached VPS/SPS/PPS.
/// Other elements are left alone.
void configureDepayloader(GstElement *element, bool requestKeyframe);

/// Installs the parameter-set gate on a depayloader's source pad (exposed for tests).
/// Returns the probe id (0 when none was added).
gulong installParameterSetGate(GstPad *pad, bool isH265);

} // namespace GStreamer
