/*
 * Feeds the display side of a pipeline: coded pictures pass an admission gate, a queue and a valve
 * into a decodebin3, whose output pad is linked to the video sink. A decoder exists only while a
 * sink is set and the stream runs, and it is replaced when it fails. Probes and signal handlers
 * run on GStreamer's threads, so they touch atomics and the gate's own state and post the rest as
 * tasks. The sink's running counters are read against a baseline taken when the sink was set, and
 * are added to totals when it is swapped.
 */
#include "DecodingBranch.h"

#include "GStreamerDecoderRanks.h"
#include "GStreamerHelpers.h"
#include "PipelineDotDumper.h"

namespace {

// A null structure, a missing field or one of another type reads as 0, because the getter leaves
// the value untouched when it fails.
quint64 _field(const GstStructure *structure, const char *name)
{
    guint64 value = 0;
    if (structure) {
        (void) gst_structure_get_uint64(structure, name, &value);
    }
    return value;
}

// A counter below its baseline gives 0 instead of wrapping the unsigned subtraction: 130 against
// 100 gives 30, 5 against 8 gives 0. With a null baseline the whole count is growth.
quint64 _growth(const GstStructure *current, const GstStructure *baseline, const char *name)
{
    const quint64 now = _field(current, name);
    const quint64 before = _field(baseline, name);
    return now > before ? now - before : 0;
}

// Keeps a decoder alive until its pad's linking task ran on the worker thread.
struct DecoderRef
{
    GstElement *decoder = nullptr;
    ~DecoderRef() { gst_object_unref(decoder); }
};

} // namespace

DecodingBranch::DecodingBranch(const BranchContext &context, Listener *listener, bool lowLatency)
    : _context(context)
    , _listener(listener)
    , _lowLatency(lowLatency)
{
}

// Teardown can still report that decoding stopped, so a non-null listener has to be valid until
// the destructor is done.
DecodingBranch::~DecodingBranch()
{
    teardown();
}

// A false return leaves the parts made so far in place; teardown() releases them.
bool DecodingBranch::build()
{
    if (!_head.build(_context.pipeline, _context.tee, GStreamer::PipelineBranch::Display, QStringLiteral("display"))) {
        return false;
    }
    // The admission gate keeps the queue below its bound, so it never leaks; were it to fill all
    // the same, it drops its oldest buffer rather than hold up the tee, and the gate then waits
    // for a key picture.
    gst_util_set_object_arg(G_OBJECT(_head.queue), "leaky", "downstream");
    // Zero switches off the queue's byte and time limits, so the buffer count alone decides when
    // it is full.
    g_object_set(_head.queue, "max-size-buffers", guint(DisplayAdmission::bufferRoom + 1), "max-size-bytes", 0u, "max-size-time", guint64(0),
                 nullptr);
    (void) _head.overrunSignal.connect(_head.queue, "overrun", G_CALLBACK(&DecodingBranch::_onQueueOverrun), this);
    GstPad *entrance = gst_element_get_static_pad(_head.queue, "sink");
    // The gate sits on the queue's sink pad, so a refused buffer never takes a place in the queue.
    const bool gated = entrance && _gateProbe.install(entrance, GST_PAD_PROBE_TYPE_BUFFER, &DecodingBranch::_admissionGate, this);
    if (entrance) {
        gst_object_unref(entrance);
    }
    if (!gated) {
        qCCritical(GstVideoReceiverLog) << "Failed to add the display admission gate" << _context.name;
        return false;
    }
    // Pictures are measured as they enter the branch (the queue never holds them back) and
    // retimed where they leave it for the decoder.
    GstPad *entry = gst_element_get_static_pad(_head.queue, "sink");
    GstPad *exit = gst_element_get_static_pad(_head.valve, "src");
    const bool retimed = _retimer.install(entry, exit);
    if (entry) {
        gst_object_unref(entry);
    }
    if (exit) {
        gst_object_unref(exit);
    }
    if (!retimed) {
        qCCritical(GstVideoReceiverLog) << "Failed to add the display retimer" << _context.name;
        return false;
    }
    return true;
}

// Setting the same sink again changes nothing. Any other value, null included, first takes out the
// decoder and closes the old sink's books; null then leaves the branch without a decoder.
void DecodingBranch::setVideoSink(GstElement *sink)
{
    if (sink == _sink) {
        return;
    }
    _removeDecoder();
    _sinkProbeOwner.reset();
    // This has to come before the sink and its baseline are released, since the old sink's share
    // of the totals is computed from both.
    _accumulateStats();
    if (_sink) {
        gst_object_unref(_sink);
        _sink = nullptr;
    }
    if (_baseline) {
        gst_structure_free(_baseline);
        _baseline = nullptr;
    }
    _setDecoding(false);
    if (!sink) {
        return;
    }
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    if (!pad) {
        qCCritical(GstVideoReceiverLog) << "The video sink has no sink pad" << _context.name;
        return;
    }
    // The branch's own reference keeps the sink alive while decoder restarts take it out of the
    // pipeline and put it back.
    _sink = GST_ELEMENT(gst_object_ref(sink));
    // The sink's counters may not start at zero, so what they show now is excluded from this
    // branch's figures.
    _baseline = GstHwBuffers::readFrameStats(_sink);
    for (int path = 0; path < GstHwBuffers::pathCount; ++path) {
        _lastSeen[path] = _field(_baseline, GstHwBuffers::frameStatsKey(path));
    }
    _telemetryBaseline = GstHwBuffers::snapshotTelemetry();
    GStreamer::tagPipelineBranch(_sink, GStreamer::PipelineBranch::Display);
    (void) _sinkProbeOwner.install(pad, GST_PAD_PROBE_TYPE_BUFFER, &DecodingBranch::_sinkProbe, this);
    gst_object_unref(pad);
    // Without a running stream the sink is only remembered, and no decoder is made for it here.
    if (_streaming) {
        _insertDecoder();
    }
}

// Prepares the sink, then the decoder, and opens the head last, so data is let in only once
// everything behind it is in place. It expects no decoder to be present: callers remove the old
// one first.
void DecodingBranch::_insertDecoder()
{
    if (!_sink || !_context.pipeline) {
        return;
    }
    // With sync off, the sink shows pictures as they arrive instead of waiting for their clock
    // time.
    const gboolean sync = _lowLatency ? FALSE : TRUE;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(_sink), "sync")) {
        // A sink bin may lack a "sync" property of its own; the setting then goes to the sinks
        // inside it.
        g_object_set(_sink, "sync", sync, nullptr);
    } else if (GST_IS_BIN(_sink)) {
        GstIterator *it = gst_bin_iterate_sinks(GST_BIN(_sink));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GObject *element = G_OBJECT(g_value_get_object(&item));
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "sync")) {
                g_object_set(element, "sync", sync, nullptr);
            }
            // The iterator hands out a reference in the value, which must be dropped before the
            // next element is stored there.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    // A sink that already has a parent is not added again, as an element can belong to one bin
    // only.
    if (!GST_OBJECT_PARENT(_sink) && !gst_bin_add(GST_BIN(_context.pipeline), _sink)) {
        qCWarning(GstVideoReceiverLog) << "Failed to add the video sink" << _context.name;
        return;
    }
    (void) gst_element_set_state(_sink, GST_STATE_PAUSED);
    GstElement *made = gst_element_factory_make("decodebin3", nullptr);
    if (!made) {
        qCWarning(GstVideoReceiverLog) << "gst_element_factory_make('decodebin3') failed" << _context.name;
        GStreamer::removeFromBin(_sink);
        return;
    }
    // Sinking the floating reference gives the branch one of its own beside the pipeline's, so the
    // pointer stays valid until _removeDecoder() releases it.
    _decoder = GST_ELEMENT(gst_object_ref_sink(made));
    // The handlers are connected before the decoder leaves its initial state, so no element or pad
    // it adds is missed.
    GStreamer::tagPipelineBranch(_decoder, GStreamer::PipelineBranch::Display);
    (void) _deepElementAdded.connect(_decoder, "deep-element-added", G_CALLBACK(&DecodingBranch::_onDecoderElementAdded), this);
    (void) _padAdded.connect(_decoder, "pad-added", G_CALLBACK(&DecodingBranch::_onDecoderPadAdded), this);
    // The order matters: elements can be linked only once they share a parent, hence the bin comes
    // first. A failure at any step is undone by _removeDecoder().
    const bool inserted = gst_bin_add(GST_BIN(_context.pipeline), _decoder) && gst_element_sync_state_with_parent(_decoder)
                          && gst_element_link(_head.valve, _decoder);
    if (!inserted) {
        qCWarning(GstVideoReceiverLog) << "Unable to insert the decoder" << _context.name;
        _removeDecoder();
        return;
    }
    if (_context.dotDumper) {
        _context.dotDumper->dump(_context.pipeline, QByteArrayLiteral("pipeline-with-decoder"));
    }
    // First-frame tasks carry the number current when they were posted. One posted under 3 is
    // ignored once a restart has made it 4, so an old decoder's frame cannot mark the new one as
    // working.
    _generation.fetch_add(1);
    // The insertion time stands in for a last frame, so the new decoder does not inherit the
    // silence of the old one. Clearing the flag lets its first frame be announced again.
    if (_context.activity) {
        _context.activity->lastFrameMs.store(GStreamer::steadyNowMs(), std::memory_order_relaxed);
        _context.activity->frameSeen.store(false);
    }
    // The admission state belongs to the streaming thread, so only a flag is set here; the gate
    // does the reset on its next buffer. It is raised before the head opens so the new decoder's
    // first buffers are judged afresh.
    _admissionReset.store(true);
    _head.open();
    qCDebug(GstVideoReceiverLog) << "Decoder inserted" << _context.name;
}

// Closes the head before anything behind it is taken away. The sink leaves the pipeline too, but
// the branch keeps its reference for the next insertion. It also works with no decoder present.
void DecodingBranch::_removeDecoder()
{
    _head.close();
    if (_sink) {
        GStreamer::removeFromBin(_sink, false);
    }
    if (_decoder) {
        _padAdded.disconnect();
        _deepElementAdded.disconnect();
        // The decoder has no parent when adding it to the pipeline failed. It must then be brought
        // to the NULL state directly, since an element may not be disposed of in a higher state.
        if (GST_OBJECT_PARENT(_decoder)) {
            GStreamer::removeFromBin(_decoder, false);
        } else {
            (void) gst_element_set_state(_decoder, GST_STATE_NULL);
        }
        gst_object_unref(_decoder);
        _decoder = nullptr;
        if (_context.dotDumper && _context.pipeline) {
            _context.dotDumper->dump(_context.pipeline, QByteArrayLiteral("pipeline-decoding-stopped"));
        }
    }
}

// Runs for each element that appears at any depth inside decodebin3, parsers included. All are
// tagged, but only decoders go on to the settings and the report.
void DecodingBranch::_onDecoderElementAdded(GstBin *bin, GstBin *subBin, GstElement *element, gpointer self)
{
    Q_UNUSED(bin);
    Q_UNUSED(subBin);
    auto *branch = static_cast<DecodingBranch *>(self);
    GStreamer::tagPipelineBranch(element, GStreamer::PipelineBranch::Display);
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) {
        return;
    }
    // With QoS on, a decoder may skip pictures that the sink reports as late.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "qos")) {
        g_object_set(element, "qos", FALSE, nullptr);
    }
    qCDebug(GstVideoReceiverLog) << "Decodebin3 selected" << GStreamer::describeDecoder(factory) << "- QoS disabled";
    const QString name = QString::fromUtf8(GST_OBJECT_NAME(factory));
    const bool hardware = GStreamer::isHardwareDecoder(factory);
    // Name and kind are copied into the task, so it does not need the element. The listener hears
    // of a name only when it differs, so a restart that selects the same decoder is silent.
    branch->_context.post([branch, name, hardware]() {
        branch->_hardwareDecoder = hardware;
        if (name != branch->_decoderName) {
            branch->_decoderName = name;
            if (branch->_listener) {
                branch->_listener->decoderChanged(name);
            }
        }
    });
}

void DecodingBranch::_onDecoderPadAdded(GstElement *decoder, GstPad *pad, gpointer self)
{
    auto *branch = static_cast<DecodingBranch *>(self);
    auto held = std::make_shared<DecoderRef>();
    // The reference also keeps the address from being reused, so the pointer comparison in the
    // task cannot mistake a newer decoder for this one.
    held->decoder = GST_ELEMENT(gst_object_ref(decoder));
    auto release = GStreamer::holdPadUntilLinked(pad, [branch, held](GstPad *heldPad) {
        if (branch->_decoder == held->decoder) {
            branch->_linkDecoderPad(heldPad);
        }
    });
    // A task skipped because the session stopped leaves the pad blocked; the decoder is being
    // shut down then, which releases its streaming thread.
    branch->_context.post([release]() { release(); });
}

void DecodingBranch::_linkDecoderPad(GstPad *pad)
{
    GstPad *sinkPad = _sink ? gst_element_get_static_pad(_sink, "sink") : nullptr;
    // A missing sink pad is given an error result, so it takes the same failure path as a refused
    // link.
    const GstPadLinkReturn result = sinkPad ? gst_pad_link(pad, sinkPad) : GST_PAD_LINK_WRONG_HIERARCHY;
    if (sinkPad) {
        gst_object_unref(sinkPad);
    }
    if (result == GST_PAD_LINK_OK) {
        (void) gst_element_sync_state_with_parent(_sink);
        if (_context.dotDumper) {
            _context.dotDumper->dump(_context.pipeline, QByteArrayLiteral("pipeline-with-videosink"));
        }
        return;
    }
    qCWarning(GstVideoReceiverLog) << "Unable to link the decoder to the video sink:" << gst_pad_link_get_name(result) << _context.name;
    // Link failures count towards the limit of restarts in a row, so a sink that never accepts the
    // pad does not cause endless restarts.
    restartDecoder(QStringLiteral("link failure"));
}

// Runs on the streaming thread for each buffer reaching the sink. The time is stamped every time,
// but only the buffer that finds the flag still false posts a task.
GstPadProbeReturn DecodingBranch::_sinkProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    Q_UNUSED(pad);
    Q_UNUSED(info);
    auto *branch = static_cast<DecodingBranch *>(self);
    StreamActivity *activity = branch->_context.activity;
    if (!activity) {
        return GST_PAD_PROBE_OK;
    }
    activity->lastFrameMs.store(GStreamer::steadyNowMs(), std::memory_order_relaxed);
    if (!activity->frameSeen.exchange(true)) {
        const quint64 generation = branch->_generation.load();
        branch->_context.post([branch, generation]() {
            if (branch->_decoder && (branch->_generation.load() == generation)) {
                // A frame at the sink shows that the decoder works, so the next failure starts a
                // new count.
                branch->_restartCount = 0;
                branch->_setDecoding(true);
            }
        });
    }
    return GST_PAD_PROBE_OK;
}

void DecodingBranch::_onQueueOverrun(GstElement *queue, gpointer self)
{
    Q_UNUSED(queue);
    auto *branch = static_cast<DecodingBranch *>(self);
    branch->_queueDrops.fetch_add(1, std::memory_order_relaxed);
    // The flag stays up until the gate sees its next buffer, so several overruns before that ask
    // for just one key picture.
    if (!branch->_overrun.exchange(true)) {
        branch->_context.post([branch]() { branch->_head.requestKeyUnit(); });
    }
}

// Decides on the streaming thread whether a buffer may enter the queue. A pending reset is applied
// before an overrun, otherwise the reset would wipe out the wait for a key picture that the
// overrun calls for.
GstPadProbeReturn DecodingBranch::_admissionGate(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    auto *branch = static_cast<DecodingBranch *>(self);
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    if (branch->_admissionReset.exchange(false)) {
        branch->_admission.reset();
    }
    const bool overrun = branch->_overrun.exchange(false);
    if (overrun) {
        branch->_admission.waitForKeyPicture();
    }
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const CodedFormat format = codedFormatOf(caps);
    if (caps) {
        gst_caps_unref(caps);
    }
    const bool delta = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    // The delta flag alone decides when the format is not recognised or the buffer cannot be
    // mapped; otherwise the coded data is examined as well.
    CodedPiece piece = delta ? CodedPiece::DeltaPicture : CodedPiece::KeyPicture;
    GstMapInfo map;
    if ((format != CodedFormat::Other) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        piece = classifyCodedPiece(map.data, map.size, format, delta);
        gst_buffer_unmap(buffer, &map);
    }
    guint waiting = 0;
    // The probe runs before the queue takes the buffer, so this level does not include it.
    g_object_get(branch->_head.queue, "current-level-buffers", &waiting, nullptr);
    const bool wasWaiting = branch->_admission.waitingForKeyPicture();
    if (branch->_admission.admit(piece, static_cast<int>(waiting))) {
        return GST_PAD_PROBE_OK;
    }
    branch->_queueDrops.fetch_add(1, std::memory_order_relaxed);
    // A key picture is requested only on the change into waiting. The first refusal that starts
    // the wait posts a request, later ones find wasWaiting true and do not; after an overrun,
    // _onQueueOverrun() has already posted it.
    if (!wasWaiting && !overrun && branch->_admission.waitingForKeyPicture()) {
        branch->_context.post([branch]() { branch->_head.requestKeyUnit(); });
    }
    return GST_PAD_PROBE_DROP;
}

// Up to maxRestartsInARow calls without a frame in between replace the decoder; the next one
// leaves it in place and reports it as failing.
void DecodingBranch::restartDecoder(const QString &reason)
{
    if (!_decoder) {
        return;
    }
    ++_restartCount;
    if (_restartCount <= maxRestartsInARow) {
        qCDebug(GstVideoReceiverLog) << "Restarting the decoder after" << reason << _context.name;
        ++_decoderRestarts;
        _removeDecoder();
        _setDecoding(false);
        _insertDecoder();
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Decoder failing after" << maxRestartsInARow << "restarts, last:" << reason << _context.name;
    // The task captures the listener rather than the branch, so it does not touch this object when
    // it runs.
    Listener *listener = _listener;
    _context.post([listener]() {
        if (listener) {
            listener->decoderFailing();
        }
    });
}

void DecodingBranch::_setDecoding(bool decoding)
{
    if (decoding == _decoding) {
        return;
    }
    _decoding = decoding;
    qCDebug(GstVideoReceiverLog) << (decoding ? "Decoding started" : "Decoding stopped") << _context.name;
    if (_listener) {
        _listener->decodingChanged(decoding);
    }
}

// Superseded frames are taken out of the path counts and booked as dropped. With path growth of
// 100, 4 superseded, 1 rejected and 2 dropped by the clock, 96 are delivered and 7 dropped.
DecodingBranch::Delta DecodingBranch::_delta(const GstStructure *current) const
{
    Delta delta;
    quint64 pathGrowth = 0;
    for (int path = 0; path < GstHwBuffers::pathCount; ++path) {
        pathGrowth += _growth(current, _baseline, GstHwBuffers::frameStatsKey(path));
    }
    const quint64 superseded = _growth(current, _baseline, "superseded-frames");
    delta.delivered = pathGrowth > superseded ? pathGrowth - superseded : 0;
    delta.dropped = _growth(current, _baseline, "rejected-frames") + _growth(current, _baseline, "clock-dropped-frames") + superseded;
    delta.fallbacks = _growth(current, _baseline, "gpu-fallbacks");
    return delta;
}

// Must run once per sink, just before it is let go: the baseline is not moved here, so a second
// call would add the same frames again.
void DecodingBranch::_accumulateStats()
{
    if (!_sink) {
        return;
    }
    GstStructure *current = GstHwBuffers::readFrameStats(_sink);
    const Delta delta = _delta(current);
    if (current) {
        gst_structure_free(current);
    }
    _totalDelivered += delta.delivered;
    _totalDropped += delta.dropped;
    _totalGpuFallbacks += delta.fallbacks;
}

// Adds the current sink's growth to the totals of earlier sinks; without a sink only the totals
// and the queue drops remain. Each call also moves the marks behind lastPath, so that name depends
// on when the previous call was made.
DecodingBranch::Stats DecodingBranch::stats()
{
    GstStructure *current = _sink ? GstHwBuffers::readFrameStats(_sink) : nullptr;
    const Delta delta = _delta(current);
    Stats stats;
    stats.framesDelivered = _totalDelivered + delta.delivered;
    stats.framesDropped = _totalDropped + delta.dropped + _queueDrops.load(std::memory_order_relaxed);
    stats.gpuFallbacks = _totalGpuFallbacks + delta.fallbacks;
    stats.decoderRestarts = _decoderRestarts;
    if (current) {
        quint64 largest = 0;
        for (int path = 0; path < GstHwBuffers::pathCount; ++path) {
            const quint64 now = _field(current, GstHwBuffers::frameStatsKey(path));
            const quint64 growth = now > _lastSeen[path] ? now - _lastSeen[path] : 0;
            // The path that grew most since the last call wins: growths of 3 and 40 pick the
            // second. A tie keeps the earlier path, and with no growth the previous name stays.
            if (growth > largest) {
                largest = growth;
                _lastPathName = QString::fromLatin1(hwVideoBufferPathName(path));
            }
            _lastSeen[path] = now;
        }
        gst_structure_free(current);
    }
    stats.lastPath = _lastPathName;
    return stats;
}

// Covers the current sink alone, since it was set, and leaves the marks used by stats() untouched.
// The summary stays at its defaults when no statistics can be read.
DecodingBranch::GpuPathSummary DecodingBranch::gpuPathSummary() const
{
    GpuPathSummary summary;
    GstStructure *current = _sink ? GstHwBuffers::readFrameStats(_sink) : nullptr;
    if (!current) {
        return summary;
    }
    const GstHwBuffers::FrameStatsDelta delta = GstHwBuffers::frameStatsDelta(current, _baseline);
    gst_structure_free(current);
    summary.text = delta.text + GstHwBuffers::telemetryText(_telemetryBaseline);
    summary.gpuFrames = delta.gpuFrames;
    return summary;
}

// The head is reset last, because the probes sit on its elements and _removeDecoder() still has to
// close it.
void DecodingBranch::teardown()
{
    _gateProbe.reset();
    _retimer.reset();
    _removeDecoder();
    _sinkProbeOwner.reset();
    if (_sink) {
        gst_object_unref(_sink);
        _sink = nullptr;
    }
    if (_baseline) {
        gst_structure_free(_baseline);
        _baseline = nullptr;
    }
    _setDecoding(false);
    _head.reset();
}
