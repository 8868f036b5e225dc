#pragma once

#include <functional>
#include <memory>

#include <gst/gst.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GStreamerHelpersLog)

/// Bin, pad and event helpers of the GStreamer side of the video system.
namespace GStreamer {

/// Releases one reference of a GStreamer object (nothing for null).
struct GstObjectDeleter
{
    void operator()(gpointer object) const
    {
        if (object) {
            gst_object_unref(object);
        }
    }
};

template <typename T>
using GstObjectPtr = std::unique_ptr<T, GstObjectDeleter>;

/// Adds an owned (not floating) element to a bin; the caller's reference goes in every case.
/// Returns the element, now held by the bin, or null (refused or failed, logged with `name`).
GstElement *addToBin(GstBin *bin, GstObjectPtr<GstElement> element, const char *name);
/// Takes an element out of its bin, optionally flushing its sink pads first, and stops it.
void removeFromBin(GstElement *element, bool flush = false);
/// Sends `event` (taken) on `pad` from GStreamer's own call-async thread, never from the caller.
void sendPadEventAsync(GstPad *pad, GstEvent *event);
/// For gst_element_foreach_src_pad / _sink_pad: stores a new reference to the first pad into
/// the GstPad ** given as user data and ends the iteration.
gboolean takeFirstPad(GstElement *element, GstPad *pad, gpointer userData);
/// Blocks the pad's downstream flow until the returned callable runs; the callable then calls
/// `onLinked` with the pad and lets the flow go.
std::function<void()> holdPadUntilLinked(GstPad *pad, std::function<void(GstPad *)> onLinked);

/// Serialises udpsrc's unlock and unlock_stop across the process on udpsrc older than
/// gst-plugins-good 1.24.10 (stopping a UDP stream right after it started could crash them).
/// Runs once per process; nothing on newer udpsrc.
void serializeUdpSrcUnlock();
/// Whether serializeUdpSrcUnlock() patched udpsrc.
bool udpSrcUnlockSerialized();

} // namespace GStreamer
