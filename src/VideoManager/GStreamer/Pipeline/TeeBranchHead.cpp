/*
 * Holds the shared groundwork of the tee branches: tags on elements, timestamp repair, owners for
 * probes and signal handlers, and the queue and valve pair. build() links the pair behind the tee
 * with the valve dropping, after which open() and close() flip only the valve and leave the links
 * alone. A tag is found again by walking up the parents of an object.
 */
#include "TeeBranchHead.h"

#include "GStreamerHelpers.h"

#include <gst/video/video.h>

#include <chrono>

MOX_LOGGING_CATEGORY(GstVideoReceiverLog, "Video.GStreamer.GstVideoReceiver")

namespace {

GQuark _pipelineBranchQuark()
{
    static const GQuark quark = g_quark_from_static_string("mox-pipeline-branch");
    return quark;
}

} // namespace

namespace GStreamer {

void tagPipelineBranch(gpointer object, PipelineBranch branch)
{
    if (object) {
        g_object_set_qdata(G_OBJECT(object), _pipelineBranchQuark(), GINT_TO_POINTER(static_cast<int>(branch)));
    }
}

PipelineBranch pipelineBranchOf(GstObject *object)
{
    if (!object) {
        return PipelineBranch::None;
    }
    // The walk holds a reference at each step and takes the parent's before releasing the child's,
    // so an object removed on another thread can't vanish under it.
    GstObject *current = GST_OBJECT(gst_object_ref(object));
    while (current) {
        const int value = GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(current), _pipelineBranchQuark()));
        // Untagged objects yield 0, the value of None, so the walk goes on to the parent.
        if (value != 0) {
            gst_object_unref(current);
            return static_cast<PipelineBranch>(value);
        }
        GstObject *parent = gst_object_get_parent(current);
        gst_object_unref(current);
        current = parent;
    }
    return PipelineBranch::None;
}

GstPadProbeReturn ptsFromDtsProbe(GstPad *pad, GstPadProbeInfo *info, gpointer userData)
{
    Q_UNUSED(pad);
    Q_UNUSED(userData);
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer || GST_BUFFER_PTS_IS_VALID(buffer)) {
        return GST_PAD_PROBE_OK;
    }
    if (!GST_BUFFER_DTS_IS_VALID(buffer)) {
        return GST_PAD_PROBE_DROP;
    }
    // A buffer that is shared gets copied here, so the probe info must be given the returned
    // pointer; the old one may no longer be valid.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

qint64 steadyNowMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000000;
}

} // namespace GStreamer

bool ScopedPadProbe::install(GstPad *pad, GstPadProbeType mask, GstPadProbeCallback callback, gpointer userData, GDestroyNotify destroy)
{
    reset();
    if (!pad) {
        // Ownership of userData passes to this call even when there is no pad, so the caller need
        // not free it.
        if (destroy) {
            destroy(userData);
        }
        return false;
    }
    const gulong id = gst_pad_add_probe(pad, mask, callback, userData, destroy);
    if (id == 0) {
        return false;
    }
    _pad = static_cast<GstPad *>(gst_object_ref(pad));
    _id = id;
    return true;
}

void ScopedPadProbe::reset()
{
    // The probe goes first, while the reference still keeps the pad alive.
    if (_pad && (_id != 0)) {
        gst_pad_remove_probe(_pad, _id);
    }
    if (_pad) {
        gst_object_unref(_pad);
    }
    _pad = nullptr;
    _id = 0;
}

bool ScopedSignalConnection::connect(gpointer instance, const char *signal, GCallback callback, gpointer userData)
{
    disconnect();
    if (!instance) {
        return false;
    }
    const gulong id = g_signal_connect_data(instance, signal, callback, userData, nullptr, GConnectFlags(0));
    if (id == 0) {
        return false;
    }
    g_weak_ref_set(&_instance, instance);
    _id = id;
    return true;
}

void ScopedSignalConnection::disconnect()
{
    // Yields a strong reference, or null if the instance is gone; its handlers went with it, so
    // then only the id needs clearing.
    gpointer instance = g_weak_ref_get(&_instance);
    if (instance) {
        if (_id != 0) {
            g_signal_handler_disconnect(instance, _id);
        }
        g_object_unref(instance);
    }
    g_weak_ref_set(&_instance, nullptr);
    _id = 0;
}

bool TeeBranchHead::build(GstElement *bin, GstElement *tee, GStreamer::PipelineBranch branch, const QString &label)
{
    reset();
    GstElement *madeQueue = gst_element_factory_make("queue", nullptr);
    GstElement *madeValve = gst_element_factory_make("valve", nullptr);
    // Sinking the floating references gives each element an owner, so if just one factory is
    // missing, the element that was made is freed on return.
    GStreamer::GstObjectPtr<GstElement> ownedQueue(madeQueue ? GST_ELEMENT(gst_object_ref_sink(madeQueue)) : nullptr);
    GStreamer::GstObjectPtr<GstElement> ownedValve(madeValve ? GST_ELEMENT(gst_object_ref_sink(madeValve)) : nullptr);
    if (!ownedQueue || !ownedValve) {
        qCWarning(GstVideoReceiverLog) << "Failed to create the queue and valve of the" << label << "branch";
        return false;
    }
    g_object_set(ownedValve.get(), "drop", TRUE, nullptr);
    GStreamer::tagPipelineBranch(ownedQueue.get(), branch);
    GStreamer::tagPipelineBranch(ownedValve.get(), branch);
    GstElement *addedQueue = GStreamer::addToBin(GST_BIN(bin), std::move(ownedQueue), "queue");
    GstElement *addedValve = addedQueue ? GStreamer::addToBin(GST_BIN(bin), std::move(ownedValve), "valve") : nullptr;
    if (!addedQueue || !addedValve || !gst_element_link_many(tee, addedQueue, addedValve, nullptr)) {
        qCWarning(GstVideoReceiverLog) << "Unable to link the" << label << "branch";
        return false;
    }
    queue = addedQueue;
    valve = addedValve;
    return true;
}

void TeeBranchHead::reset()
{
    // Only the handler is removed; the elements stay in their bin and the pointers to them are
    // forgotten.
    overrunSignal.disconnect();
    queue = nullptr;
    valve = nullptr;
}

void TeeBranchHead::open()
{
    if (valve) {
        g_object_set(valve, "drop", FALSE, nullptr);
        // Asked for after the valve opens, since a key frame arriving earlier would be dropped.
        requestKeyUnit();
    }
}

void TeeBranchHead::close()
{
    if (valve) {
        g_object_set(valve, "drop", TRUE, nullptr);
    }
}

void TeeBranchHead::requestKeyUnit()
{
    if (!valve) {
        return;
    }
    // An upstream event pushed from a sink pad goes to its peer, here the queue, and on towards
    // the source. GST_CLOCK_TIME_NONE asks for the key frame as soon as possible, TRUE for the
    // stream headers with it.
    if (GstPad *pad = gst_element_get_static_pad(valve, "sink")) {
        (void) gst_pad_push_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
}
