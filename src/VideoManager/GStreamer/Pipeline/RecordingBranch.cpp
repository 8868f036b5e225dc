/*
 * Records the stream behind a tee into one file at a time, giving each file its own bin of
 * optional parser, muxer and filesink, linked behind the branch's valve. _reconcile() compares the
 * wanted request with the state: it starts a file when Idle, ends one that no longer matches, and
 * leaves a Finalizing one alone. A pad probe holds data back until the first usable keyframe, and
 * _end() later cuts the bin off and sends it end of stream. The bus reply, an error or the timer
 * then leads to _finish(), which reports the result and reconciles again. Callbacks on streaming
 * threads leave state changes to posted tasks, which carry a generation number so that a task for
 * an earlier file does nothing. build() has to succeed before a recording can start, because
 * _start() works on the valve and queue it creates.
 */
#include "RecordingBranch.h"

#include "GStreamerHelpers.h"
#include "PipelineDotDumper.h"

#include <QtCore/QFile>

namespace {

// MP4 and MOV recordings are written in fragments of this length.
constexpr int recordingFragmentMs = 1000;

// Returns null for a value outside the three formats, which makes makeFileSink() give up before it
// creates anything.
const char *_muxerFactory(VideoReceiver::FileFormat format)
{
    switch (format) {
    case VideoReceiver::Mkv:
        return "matroskamux";
    case VideoReceiver::Mov:
        return "qtmux";
    case VideoReceiver::Mp4:
        return "mp4mux";
    }
    return nullptr;
}

// Picks the parser from the first H.264 or H.265 structure in the caps. Null is a normal result,
// not an error: makeFileSink() then exposes the muxer's pad directly. ANY and empty caps hold no
// structure to look at, so they give null as well.
const char *_parserFor(GstCaps *caps)
{
    if (!caps || gst_caps_is_any(caps) || gst_caps_is_empty(caps)) {
        return nullptr;
    }
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const gchar *name = gst_structure_get_name(gst_caps_get_structure(caps, i));
        if (g_strcmp0(name, "video/x-h264") == 0) {
            return "h264parse";
        }
        if (g_strcmp0(name, "video/x-h265") == 0) {
            return "h265parse";
        }
    }
    return nullptr;
}

// Factories return floating references. Sinking the reference here makes the smart pointer the
// real owner, so each early return in makeFileSink() frees what was made so far. The result is
// null if the factory is not available.
GStreamer::GstObjectPtr<GstElement> _make(const char *factory, const char *name)
{
    GstElement *element = gst_element_factory_make(factory, name);
    return GStreamer::GstObjectPtr<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

} // namespace

RecordingBranch::RecordingBranch(const BranchContext &context, Listener *listener)
    : _context(context)
    , _listener(listener)
{
    // Limits the wait for a file to close. The timer runs only in the Finalizing state, and
    // _finish() and teardown() stop it.
    _finalizeTimer.setSingleShot(true);
    _finalizeTimer.setInterval(finalizeTimeoutMs);
    (void) QObject::connect(&_finalizeTimer, &QTimer::timeout, [this]() { _onFinalizeTimeout(); });
}

RecordingBranch::~RecordingBranch()
{
    teardown();
}

bool RecordingBranch::build()
{
    if (!_head.build(_context.pipeline, _context.tee, GStreamer::PipelineBranch::Recording, QStringLiteral("recording"))) {
        return false;
    }
    // Zero switches off the time and buffer limits, so the backlog is bounded by bytes alone and
    // "overrun" means that recordingQueueBytes is used up.
    g_object_set(_head.queue, "max-size-time", guint64(0), "max-size-buffers", 0u, "max-size-bytes", recordingQueueBytes, nullptr);
    (void) _head.overrunSignal.connect(_head.queue, "overrun", G_CALLBACK(&RecordingBranch::_onQueueOverrun), this);
    // The closed valve drops buffers but still passes sticky events such as caps and segment. Its
    // source pad therefore knows the format before a recording starts, which _start() needs to
    // choose a parser and the probe needs to compute running time.
    gst_util_set_object_arg(G_OBJECT(_head.valve), "drop-mode", "forward-sticky-events");
    return true;
}

// Builds the bin [parser !] muxer ! filesink with a single ghost pad "sink". The bin stays in a
// smart pointer until the end, so a failure at any step destroys it with everything added so far.
// The caller owns the one reference returned and must release it; null means failure.
GstElement *RecordingBranch::makeFileSink(const QString &path, VideoReceiver::FileFormat format, GstCaps *caps)
{
    const char *muxerFactory = _muxerFactory(format);
    if (!muxerFactory) {
        qCCritical(GstVideoReceiverLog) << "Unsupported file format" << static_cast<int>(format);
        return nullptr;
    }
    GstElement *madeBin = gst_bin_new("sinkbin");
    GStreamer::GstObjectPtr<GstElement> bin(madeBin ? GST_ELEMENT(gst_object_ref_sink(madeBin)) : nullptr);
    if (!bin) {
        qCWarning(GstVideoReceiverLog) << "gst_bin_new('sinkbin') failed";
        return nullptr;
    }
    GstElement *parser = nullptr;
    if (const char *parserFactory = _parserFor(caps)) {
        GStreamer::GstObjectPtr<GstElement> made = _make(parserFactory, "parser");
        if (!made) {
            qCWarning(GstVideoReceiverLog) << "gst_element_factory_make() failed for" << parserFactory;
            return nullptr;
        }
        // With -1 the parser inserts the parameter sets before every IDR frame, so decoding can
        // begin at any of them.
        g_object_set(made.get(), "config-interval", -1, nullptr);
        parser = GStreamer::addToBin(GST_BIN(bin.get()), std::move(made), "parser");
        if (!parser) {
            return nullptr;
        }
    }
    GStreamer::GstObjectPtr<GstElement> madeMuxer = _make(muxerFactory, "muxer");
    GStreamer::GstObjectPtr<GstElement> madeFileSink = _make("filesink", "filesink");
    if (!madeMuxer || !madeFileSink) {
        qCWarning(GstVideoReceiverLog) << "gst_element_factory_make() failed for" << muxerFactory << "or filesink";
        return nullptr;
    }
    if (GST_IS_TAG_SETTER(madeMuxer.get())) {
        GDateTime *now = g_date_time_new_now_utc();
        // Takes over the reference to now, which is why only date is released below.
        GstDateTime *date = gst_date_time_new_from_g_date_time(now);
        const QByteArray comment = recordingComment().toUtf8();
        gst_tag_setter_add_tags(GST_TAG_SETTER(madeMuxer.get()), GST_TAG_MERGE_REPLACE, GST_TAG_DATE_TIME, date, GST_TAG_COMMENT,
                                comment.constData(), nullptr);
        gst_date_time_unref(date);
    }
    if ((format == VideoReceiver::Mov) || (format == VideoReceiver::Mp4)) {
        // A fragment a second: the file plays up to its last second when the station dies while
        // recording, and carries no reserved header space. The muxer's other crash-safe mode
        // reserves a header for a fixed length in advance (about 8 MB for two hours, even for a
        // five-second clip) and fails the recording once that length is exceeded.
        g_object_set(madeMuxer.get(), "fragment-duration", guint(recordingFragmentMs), nullptr);
    }
    // GLib takes file names as UTF-8.
    g_object_set(madeFileSink.get(), "location", path.toUtf8().constData(), "async", FALSE, nullptr);
    GstElement *muxer = GStreamer::addToBin(GST_BIN(bin.get()), std::move(madeMuxer), "muxer");
    GstElement *fileSink = muxer ? GStreamer::addToBin(GST_BIN(bin.get()), std::move(madeFileSink), "filesink") : nullptr;
    if (!muxer || !fileSink || !gst_element_link(muxer, fileSink)) {
        qCWarning(GstVideoReceiverLog) << "Failed to link the muxer and filesink";
        return nullptr;
    }
    // A request pad comes with a reference of its own. Every path from here on has to drop it,
    // either directly or through target.
    GstPad *muxerPad = gst_element_request_pad_simple(muxer, "video_%u");
    if (!muxerPad) {
        qCWarning(GstVideoReceiverLog).nospace() << "gst_element_request_pad_simple(" << muxerFactory << ", video_%u) failed";
        return nullptr;
    }
    (void) gst_pad_add_probe(muxerPad, GST_PAD_PROBE_TYPE_BUFFER, &GStreamer::ptsFromDtsProbe, nullptr, nullptr);
    GstPad *target = muxerPad;
    if (parser) {
        GstPad *parserSrc = gst_element_get_static_pad(parser, "src");
        GstPad *parserSink = gst_element_get_static_pad(parser, "sink");
        if (!parserSrc || !parserSink) {
            qCCritical(GstVideoReceiverLog) << "gst_element_get_static_pad(parser) failed";
            for (GstPad *pad : {parserSrc, parserSink, muxerPad}) {
                if (pad) {
                    gst_object_unref(pad);
                }
            }
            return nullptr;
        }
        const GstPadLinkReturn linked = gst_pad_link(parserSrc, muxerPad);
        gst_object_unref(parserSrc);
        gst_object_unref(muxerPad);
        if (linked != GST_PAD_LINK_OK) {
            qCWarning(GstVideoReceiverLog) << "Failed to link parser and muxer:" << gst_pad_link_get_name(linked);
            gst_object_unref(parserSink);
            return nullptr;
        }
        // target holds exactly one pad reference: the parser's sink pad if there is a parser,
        // otherwise the muxer's request pad. The ghost pad takes its own, so one unref after its
        // creation is right in both cases.
        target = parserSink;
    }
    for (GstElement *element : {bin.get(), parser, muxer, fileSink}) {
        GStreamer::tagPipelineBranch(element, GStreamer::PipelineBranch::Recording);
    }
    GstPad *ghost = gst_ghost_pad_new("sink", target);
    gst_object_unref(target);
    if (!ghost || !gst_element_add_pad(bin.get(), ghost)) {
        qCWarning(GstVideoReceiverLog) << "Failed to add the recording sink's ghost pad";
        return nullptr;
    }
    return bin.release();
}

// Brings the state in line with _request. If the request changes from a.mp4 to b.mp4 while
// recording, _end() closes a.mp4, _finish() later sets Idle and calls this again, and only then
// does b.mp4 start. For the same reason nothing is lost by returning during Finalizing.
void RecordingBranch::_reconcile()
{
    switch (_state) {
    case Finalizing:
        return;
    case Recording:
        if (_request && (_request->path == _currentPath) && (_request->format == _currentFormat)) {
            return;
        }
        _end(QString());
        return;
    case Idle:
        if (_request && _streaming) {
            _start(*_request);
        }
        return;
    }
}

// Prepares the sink completely while the valve is still closed and opens the valve last. Failures
// set _error and go through _finish(), which reports them, drops the request for this path and
// returns to Idle.
void RecordingBranch::_start(const Request &request)
{
    _currentPath = request.path;
    _currentFormat = request.format;
    // Marks this recording. If the counter was 4, this one is 5, and a task still queued for 4
    // finds a different number and returns.
    const quint64 generation = _generation.fetch_add(1) + 1;
    _error.clear();
    _opened.store(false);
    _reported = false;
    _state = Recording;
    qCDebug(GstVideoReceiverLog) << "Starting recording" << _currentPath << _context.name;

    GstPad *valveSrc = gst_element_get_static_pad(_head.valve, "src");
    GstCaps *caps = valveSrc ? gst_pad_get_current_caps(valveSrc) : nullptr;
    if (!caps && valveSrc) {
        // Without negotiated caps, ask what the pad could carry. The answer may be too general to
        // name a codec, and then no parser is used.
        caps = gst_pad_query_caps(valveSrc, nullptr);
    }
    _sinkBin = makeFileSink(_currentPath, _currentFormat, caps);
    if (caps) {
        gst_caps_unref(caps);
    }
    if (!_sinkBin) {
        if (valveSrc) {
            gst_object_unref(valveSrc);
        }
        _error = tr("Unable to create the recording sink.");
        _finish(QString());
        return;
    }
    // A second reference, separate from _sinkBin, that identifies the bin in bus messages. While
    // it is held, no other object can have the same address, so messages from an earlier file
    // cannot be mistaken for this one's.
    _activeSink = GST_ELEMENT(gst_object_ref(_sinkBin));
    _sinkOutcome = SinkOutcome::Pending;
    // Undoes the "upstream" setting that an overrun in an earlier recording may have left on the
    // queue.
    gst_util_set_object_arg(G_OBJECT(_head.queue), "leaky", "no");
    if (!gst_bin_add(GST_BIN(_context.pipeline), _sinkBin) || !gst_element_link(_head.valve, _sinkBin)) {
        if (valveSrc) {
            gst_object_unref(valveSrc);
        }
        qCWarning(GstVideoReceiverLog) << "Failed to add the recording sink" << _context.name;
        _error = tr("Unable to add the recording sink.");
        _finish(QString());
        return;
    }
    // The filesink has "async" off, so this state change does not wait for a first buffer, which
    // can come only after the valve opens.
    if (!gst_element_sync_state_with_parent(_sinkBin)) {
        if (valveSrc) {
            gst_object_unref(valveSrc);
        }
        GStreamer::removeFromBin(_sinkBin, true);
        _error = tr("Unable to start recording to %1.").arg(_currentPath);
        // Waits instead of finishing at once: an error message from inside the sink may still be
        // on the bus, and onBusError() then replaces this general text with the specific one. If
        // none comes, the timer finishes with the text set here.
        _state = Finalizing;
        _finalizeTimer.start();
        return;
    }
    // The context carries the generation to the streaming thread and is deleted by the destroy
    // callback given with the probe.
    auto *probeContext = new ProbeContext{this, generation};
    const bool probed = _keyframeProbeOwner.install(valveSrc, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                                                    &RecordingBranch::_keyframeProbe, probeContext,
                                                    [](gpointer data) { delete static_cast<ProbeContext *>(data); });
    if (valveSrc) {
        gst_object_unref(valveSrc);
    }
    if (!probed) {
        qCCritical(GstVideoReceiverLog) << "Failed to add the keyframe probe" << _context.name;
        _error = tr("Unable to start recording.");
        _finish(QString());
        return;
    }
    // Must come after the probe is installed, or frames that depend on an earlier keyframe could
    // reach the muxer first.
    _head.open();
    if (_context.dotDumper) {
        _context.dotDumper->dump(_context.pipeline, QByteArrayLiteral("pipeline-with-filesink"));
    }
}

// Runs on the streaming thread for buffers and downstream events leaving the valve. Until the file
// is opened it drops every buffer that is not a keyframe with a valid timestamp and a time
// segment; afterwards buffers pass until the format changes.
GstPadProbeReturn RecordingBranch::_keyframeProbe(GstPad *pad, GstPadProbeInfo *info, gpointer context)
{
    auto *probe = static_cast<ProbeContext *>(context);
    RecordingBranch *branch = probe->branch;
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) || probe->formatChanged) {
        return _formatChangeProbe(info, probe);
    }
    if (branch->_opened.load()) {
        return GST_PAD_PROBE_OK;
    }
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        return GST_PAD_PROBE_DROP;
    }
    GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event) {
        return GST_PAD_PROBE_DROP;
    }
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(event, &segment);
    guint64 runningTime = GST_CLOCK_TIME_NONE;
    if (segment && (segment->format == GST_FORMAT_TIME)) {
        // With a segment starting at 0 and a first keyframe at 12 s, the running time is 12 s and
        // the pad offset becomes -12 s, so a frame at 12.04 s lands at 0.04 s in the file.
        runningTime = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    }
    gst_event_unref(event);
    if (!GST_CLOCK_TIME_IS_VALID(runningTime)) {
        return GST_PAD_PROBE_DROP;
    }
    // The file's timestamps start at zero.
    gst_pad_set_offset(pad, -static_cast<gint64>(runningTime));
    // The format this file is committed to. While it is unset, _formatChangeProbe() lets caps
    // events through, since nothing has been written yet.
    probe->fileCaps = gst_pad_get_current_caps(pad);
    branch->_opened.store(true);
    const quint64 generation = probe->generation;
    // The state and generation are checked when the task runs, because the recording may have
    // ended in the meantime. In that case _finish() has already reported the start.
    branch->_context.post([branch, generation]() {
        if ((branch->_generation.load() == generation) && (branch->_state == Recording)) {
            branch->_reportOpened();
        }
    });
    return GST_PAD_PROBE_OK;
}

// Caps equal to the file's own pass, so a repeated caps event does not split the recording. A
// change from 1920x1080 to 1280x720 sets formatChanged, and from then on everything is dropped,
// buffers and events alike, until _end() removes the probe.
GstPadProbeReturn RecordingBranch::_formatChangeProbe(GstPadProbeInfo *info, ProbeContext *probe)
{
    if (probe->formatChanged) {
        // The file is being closed: nothing of the new format reaches its muxer.
        return GST_PAD_PROBE_DROP;
    }
    GstEvent *event = gst_pad_probe_info_get_event(info);
    if (!event || (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) || !probe->fileCaps) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (!caps || gst_caps_is_equal(caps, probe->fileCaps)) {
        return GST_PAD_PROBE_OK;
    }
    // A new picture size or codec setup: no muxer takes that in the middle of a file.
    probe->formatChanged = true;
    RecordingBranch *branch = probe->branch;
    const quint64 generation = probe->generation;
    branch->_context.post([branch, generation]() { branch->_onFormatChanged(generation); });
    return GST_PAD_PROBE_DROP;
}

void RecordingBranch::_onFormatChanged(quint64 generation)
{
    if ((_generation.load() != generation) || (_state != Recording)) {
        return;
    }
    qCDebug(GstVideoReceiverLog) << "The video format changed; closing the recording" << _currentPath;
    // The same request would write the same file again; only the listener's next one continues.
    _request.reset();
    if (_listener) {
        _listener->onRecordingSplit(_currentPath);
    }
    _end(QString());
}

// Called both from the probe's task and from _finish(); _reported makes sure the listener hears of
// each start once.
void RecordingBranch::_reportOpened()
{
    if (_reported) {
        return;
    }
    _reported = true;
    qCDebug(GstVideoReceiverLog) << "Recording started" << _currentPath;
    if (_listener) {
        _listener->onRecordingStarted(_currentPath);
    }
}

// Ends the running recording. A non-empty reason is kept in _error and reaches the listener as a
// failure once _finish() runs; an empty one means a normal end. Calls in other states do nothing.
void RecordingBranch::_end(const QString &reason)
{
    if (_state != Recording) {
        return;
    }
    if (!reason.isEmpty()) {
        _error = reason;
    }
    // The valve closes before the probe goes, so frames the probe was holding back cannot slip
    // through to the muxer.
    _head.close();
    _keyframeProbeOwner.reset();
    // No frame has reached the muxer, so there is nothing to finalize and _finish() can discard
    // the file at once.
    if (!_opened.load()) {
        _finish(QString());
        return;
    }
    GstPad *valveSrc = gst_element_get_static_pad(_head.valve, "src");
    GstPad *peer = valveSrc ? gst_pad_get_peer(valveSrc) : nullptr;
    const bool unlinked = peer && gst_pad_unlink(valveSrc, peer);
    if (valveSrc) {
        gst_object_unref(valveSrc);
    }
    if (!unlinked) {
        if (peer) {
            gst_object_unref(peer);
        }
        qCWarning(GstVideoReceiverLog) << "Unable to unlink the recording sink" << _context.name;
        _finish(notFinalizedText());
        return;
    }
    // The event goes straight to the detached bin, so only this file ends while the tee and the
    // other branch keep running. The muxer completes the file on end of stream, and _finish()
    // waits for onBusElement() to see the result.
    GStreamer::sendPadEventAsync(peer, gst_event_new_eos());
    gst_object_unref(peer);
    _state = Finalizing;
    _finalizeTimer.start();
}

// True for the current bin itself and for anything nested in it. After _finish() has cleared
// _activeSink it is false for everything, which filters out late messages.
bool RecordingBranch::_insideActiveSink(GstObject *object) const
{
    return _activeSink && object && ((object == GST_OBJECT(_activeSink)) || gst_object_has_as_ancestor(object, GST_OBJECT(_activeSink)));
}

// Looks for the end-of-stream message of an element inside the current sink, wrapped in a
// "GstBinForwarded" message. A pipeline posts its own end of stream only when all its sinks are
// done, so one finished recording would not show there while the display runs.
void RecordingBranch::onBusElement(GstMessage *message)
{
    const GstStructure *structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "GstBinForwarded")) {
        return;
    }
    GstMessage *forwarded = nullptr;
    gst_structure_get(structure, "message", GST_TYPE_MESSAGE, &forwarded, nullptr);
    if (!forwarded) {
        return;
    }
    const bool endOfStream = (GST_MESSAGE_TYPE(forwarded) == GST_MESSAGE_EOS) && _insideActiveSink(GST_MESSAGE_SRC(forwarded));
    gst_message_unref(forwarded);
    if (!endOfStream || (_sinkOutcome != SinkOutcome::Pending)) {
        return;
    }
    _sinkOutcome = SinkOutcome::EndOfStream;
    if (_state == Recording) {
        // The stream itself ended.
        _streaming = false;
    }
    qCDebug(GstVideoReceiverLog) << "Recording finalized" << _currentPath;
    _finish(QString());
}

// Only the first error of a sink counts once the file is being finalized; later ones are just
// logged. An error during Finalizing also ends the wait, as no end of stream needs to be awaited
// any more.
void RecordingBranch::onBusError(GstMessage *message, const QString &text, const QString &debug)
{
    if (!_insideActiveSink(GST_MESSAGE_SRC(message))) {
        qCDebug(GstVideoReceiverLog) << "Ignoring an error from an earlier recording:" << text;
        return;
    }
    const bool wasPending = _sinkOutcome == SinkOutcome::Pending;
    if (wasPending) {
        _sinkOutcome = SinkOutcome::Failed;
    }
    if (debug.isEmpty()) {
        qCWarning(GstVideoReceiverLog) << "Recording error:" << text;
    } else {
        qCWarning(GstVideoReceiverLog) << "Recording error:" << text << "-" << debug;
    }
    if (wasPending || (_state == Recording)) {
        _error = text;
        _finish(QString());
    }
}

// Removal comes first so that the pipeline no longer manages the bin's state; the bin must then
// reach NULL before its last reference goes. The unref drops the reference that makeFileSink()
// handed over.
void RecordingBranch::_releaseSinkBin(bool flush)
{
    if (_sinkBin) {
        GStreamer::removeFromBin(_sinkBin, flush);
        (void) gst_element_set_state(_sinkBin, GST_STATE_NULL);
        gst_object_unref(_sinkBin);
        _sinkBin = nullptr;
    }
}

// The common end of every recording, good or bad. It first frees the sink and sets Idle, then
// reports, then lets _reconcile() start whatever is wanted next. An opened file gets started,
// finished and, if _error is set, failed, in that order; one that never opened is removed from
// disk and gets at most the failure.
void RecordingBranch::_finish(const QString &reason)
{
    _finalizeTimer.stop();
    // Repeats the first steps of _end(), because an error or end of stream on the bus can lead
    // here without it.
    _keyframeProbeOwner.reset();
    _head.close();
    if (_activeSink) {
        gst_object_unref(_activeSink);
        _activeSink = nullptr;
    }
    // Whatever is left of the file's link goes, so that the next file links to a free pad.
    if (_sinkBin && _head.valve) {
        GstPad *valveSrc = gst_element_get_static_pad(_head.valve, "src");
        GstPad *peer = valveSrc ? gst_pad_get_peer(valveSrc) : nullptr;
        if (peer) {
            (void) gst_pad_unlink(valveSrc, peer);
            gst_object_unref(peer);
        }
        if (valveSrc) {
            gst_object_unref(valveSrc);
        }
    }
    // Only a sink that has confirmed end of stream is removed without a flush.
    _releaseSinkBin(_sinkOutcome != SinkOutcome::EndOfStream);
    _sinkOutcome = SinkOutcome::Pending;
    _state = Idle;
    if (_context.dotDumper && _context.pipeline) {
        _context.dotDumper->dump(_context.pipeline, QByteArrayLiteral("pipeline-recording-stopped"));
    }
    // Local copies, so that the reports below still describe this file even if a callback leads to
    // a new recording, which overwrites these members.
    const QString path = _currentPath;
    const bool opened = _opened.load();
    if (opened) {
        // The probe may have opened the file while its task is still queued. Reporting here keeps
        // "started" ahead of "finished".
        _reportOpened();
        // The reason wins over _error. If a slow disk ended the recording and finalizing then
        // timed out, "finished" carries the timeout text and "failed" the storage text.
        const QString text = reason.isEmpty() ? _error : reason;
        qCDebug(GstVideoReceiverLog) << "Recording closed" << path << text;
        if (_listener) {
            _listener->onRecordingFinished(path, text);
        }
    } else if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        qCDebug(GstVideoReceiverLog) << "Unable to remove the empty recording" << path;
    }
    if (!_error.isEmpty()) {
        // Without this, _reconcile() below would start the same failing recording again at once. A
        // request for another path stays and is tried next.
        if (_request && (_request->path == path)) {
            _request.reset();
        }
        const QString error = _error;
        _error.clear();
        if (_listener) {
            _listener->onRecordingFailed(path, error, opened);
        }
    }
    _reconcile();
}

// Runs on the thread that found the queue full. Switching to "upstream" makes the queue discard
// new data instead of blocking, since a blocked push would stall the tee and with it the display.
// The recording itself is ended later by the posted task.
void RecordingBranch::_onQueueOverrun(GstElement *queue, gpointer self)
{
    auto *branch = static_cast<RecordingBranch *>(self);
    gst_util_set_object_arg(G_OBJECT(queue), "leaky", "upstream");
    const quint64 generation = branch->_generation.load();
    branch->_context.post([branch, generation]() { branch->_onOverrun(generation); });
}

// Several overruns may be queued for one file: the first ends it, and the rest find another state
// or generation.
void RecordingBranch::_onOverrun(quint64 generation)
{
    if ((_generation.load() != generation) || (_state != Recording)) {
        return;
    }
    qCWarning(GstVideoReceiverLog) << "Recording storage too slow, its backlog is full; ending the recording" << _currentPath;
    _end(tr("The storage is too slow to keep up with the video."));
}

void RecordingBranch::warnNotFinalized() const
{
    qCWarning(GstVideoReceiverLog) << "Recording not finalized within" << finalizeTimeoutMs
                                   << "ms; closing it (MP4/MOV stay playable up to the last moov update)";
}

// The file stays on disk if it was opened, and the listener gets the text as the reason in
// onRecordingFinished().
void RecordingBranch::_onFinalizeTimeout()
{
    if (_state != Finalizing) {
        return;
    }
    warnNotFinalized();
    _finish(notFinalizedText());
}

// Releases everything at once, without waiting for the file to be finalized and without calling
// the listener. To get a properly closed file, end the recording and let it finish first. Calling
// it again is harmless for the sink references, as both pointers are cleared.
void RecordingBranch::teardown()
{
    _finalizeTimer.stop();
    _keyframeProbeOwner.reset();
    _releaseSinkBin(true);
    if (_activeSink) {
        gst_object_unref(_activeSink);
        _activeSink = nullptr;
    }
    _sinkOutcome = SinkOutcome::Pending;
    _state = Idle;
    _head.reset();
}
