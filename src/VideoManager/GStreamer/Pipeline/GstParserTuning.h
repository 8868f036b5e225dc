#pragma once

#include <gst/gst.h>

#include <optional>
#include <vector>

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

/// What the repeated-set filter remembers of the stream: the RTP timestamp of the last packet
/// that carried a slice.
struct RepeatedSetFilterState
{
    bool sliceSeen = false;
    guint32 sliceTimestamp = 0;
};

/// The payload of an RTP H.264 packet without the SPS and PPS that repeat inside a picture
/// (behind a slice of the same timestamp), or nothing when the packet stays as it is. A sender
/// such as rtph264pay with config-interval=-1 puts the sets in front of every slice of a key
/// frame; the depayloader then ends the access unit at each of them, the decoder takes every
/// piece for a picture of its own and the later slices' pictures lack their upper part. Dropped
/// sets leave a STAP-A with the other units, or a filler NAL unit where nothing is left (the
/// packet stays, so the sequence numbers do not jump). The sets in front of the picture stay.
std::optional<std::vector<guint8>> h264PayloadWithoutRepeatedSets(const guint8 *payload, gsize size, guint32 timestamp,
                                                                  RepeatedSetFilterState &state);

/// Installs that filter on an rtph264depay's sink pad. Returns the probe id (0 when none).
gulong installRepeatedSetFilter(GstPad *depaySinkPad);

} // namespace GStreamer
