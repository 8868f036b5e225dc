/*
 * Moves references to elements, pads and events between owners without leaking or releasing them
 * twice. Elements enter a bin through a smart pointer that gives its reference up, and leave it
 * with a temporary reference that lasts until they have stopped. Work on pads is either handed to
 * GStreamer's call-async thread together with references of its own, or kept back by a blocking
 * probe until the caller has linked the pad.
 */
#include "GStreamerHelpers.h"

MOX_LOGGING_CATEGORY(GStreamerHelpersLog, "Video.GStreamer.GStreamerHelpers")

namespace GStreamer {

GstElement *addToBin(GstBin *bin, GstObjectPtr<GstElement> element, const char *name)
{
    if (!element || g_object_is_floating(element.get())) {
        qCCritical(GStreamerHelpersLog) << "Missing or floating element for" << name;
        if (element) {
            // The floating reference becomes the pointer's own, which releases it.
            gst_object_ref_sink(element.get());
        }
        return nullptr;
    }
    GstElement *raw = element.get();
    // The bin takes a reference of its own; the caller's goes whatever the outcome.
    const gboolean added = bin ? gst_bin_add(bin, raw) : FALSE;
    // From here `raw` is valid only if the bin holds it, so after a failed add it is not touched
    // again.
    element.reset();
    if (!added) {
        qCWarning(GStreamerHelpersLog) << "gst_bin_add() failed for" << name;
        return nullptr;
    }
    return raw;
}

void removeFromBin(GstElement *element, bool flush)
{
    if (!element) {
        return;
    }
    GstObject *parent = gst_element_get_parent(element);
    if (!parent) {
        return;
    }
    // The bin drops its reference on removal, which may be the last one; this one keeps the
    // element alive until it has reached the NULL state.
    gst_object_ref(element);
    (void) gst_bin_remove(GST_BIN(parent), element);
    // Flush-start wakes streaming threads blocked inside the element, which the change to NULL
    // would otherwise wait for.
    if (flush) {
        GstIterator *pads = gst_element_iterate_sink_pads(element);
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            auto *pad = static_cast<GstPad *>(g_value_get_object(&item));
            (void) gst_pad_send_event(pad, gst_event_new_flush_start());
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
    }
    (void) gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    gst_object_unref(parent);
}

namespace {

struct PadEventCall
{
    GstPad *pad = nullptr;
    GstEvent *event = nullptr;
};

void _sendPadEvent(GstElement *element, gpointer userData)
{
    Q_UNUSED(element);
    auto *call = static_cast<PadEventCall *>(userData);
    GstEvent *event = call->event;
    // gst_pad_send_event() takes the event over, so the record forgets it first;
    // _freePadEventCall() then releases only an event that was never sent.
    call->event = nullptr;
    (void) gst_pad_send_event(call->pad, event);
}

void _freePadEventCall(gpointer userData)
{
    auto *call = static_cast<PadEventCall *>(userData);
    if (call->event) {
        gst_event_unref(call->event);
    }
    if (call->pad) {
        gst_object_unref(call->pad);
    }
    delete call;
}

} // namespace

void sendPadEventAsync(GstPad *pad, GstEvent *event)
{
    GstElement *parent = pad ? gst_pad_get_parent_element(pad) : nullptr;
    if (!parent) {
        if (event) {
            gst_event_unref(event);
        }
        return;
    }
    auto *call = new PadEventCall{static_cast<GstPad *>(gst_object_ref(pad)), event};
    gst_element_call_async(parent, &_sendPadEvent, call, &_freePadEventCall);
    gst_object_unref(parent);
}

gboolean takeFirstPad(GstElement *element, GstPad *pad, gpointer userData)
{
    Q_UNUSED(element);
    auto **slot = static_cast<GstPad **>(userData);
    *slot = static_cast<GstPad *>(gst_object_ref(pad));
    return FALSE;
}

std::function<void()> holdPadUntilLinked(GstPad *pad, std::function<void(GstPad *)> onLinked)
{
    // The callback returns OK, which leaves the block in place; only removing the probe lets data
    // through. The closure shares the pad through a shared_ptr because std::function must be
    // copyable.
    const gulong probe = gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; }, nullptr,
        nullptr);
    std::shared_ptr<GstPad> held(static_cast<GstPad *>(gst_object_ref(pad)), GstObjectDeleter());
    return [held, probe, onLinked = std::move(onLinked)]() {
        // Linking comes before the probe goes, or the first data would reach an unlinked pad.
        onLinked(held.get());
        gst_pad_remove_probe(held.get(), probe);
    };
}

} // namespace GStreamer
