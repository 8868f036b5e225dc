/*
 * Runs one stream through one pipeline: a source feeds a tee, which serves a decoding branch for
 * display and a recording branch. Pad probes and the synchronous bus handler run on GStreamer's
 * threads; they touch atomics or element properties and hand other work to the session's thread
 * through _post(). That thread triages bus messages: an error in the source fails the session,
 * while one in a branch is dealt with by that branch where possible. _runState gates what is still
 * allowed, and shutdown() finalizes a running recording before it stops the elements.
 */
#include "PipelineSession.h"

#include "GStreamerHelpers.h"
#include "GstHwBuffers.h"
#include "GstSourceFactory.h"
#include "PipelineDotDumper.h"

#include <QtCore/QDeadlineTimer>

namespace {

// The longest time shutdown() waits for a recording to be finalized: 3 seconds.
constexpr GstClockTime finalizeWaitNs = 3000000000ULL;
constexpr quint64 sourceFlowLogEvery = 300;

QString _objectPath(GstObject *object)
{
    if (!object) {
        return QStringLiteral("(unknown)");
    }
    gchar *path = gst_object_get_path_string(object);
    const QString text = QString::fromUtf8(path ? path : "(unknown)");
    g_free(path);
    return text;
}

// Errors that come from the installation and not from the stream, so trying again does not cure
// them.
bool _isMissingPluginOrCodec(const GError *error)
{
    return error
           && ((g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN))
               || (g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND)));
}

bool _isOrInside(GstObject *object, GstElement *element)
{
    return element && object && ((object == GST_OBJECT(element)) || gst_object_has_as_ancestor(object, GST_OBJECT(element)));
}

} // namespace

// Creates no GStreamer objects; that is left to start(). The listener, activity and dumper are
// borrowed pointers, and each is checked for null before it is used.
PipelineSession::PipelineSession(const QString &uri, const QString &redactedUri, bool lowLatency, qint32 jitterLatencyMs, Listener *listener,
                                 StreamActivity *activity, const PipelineDotDumper *dumper, QObject *parent)
    : QObject(parent)
    , _uri(uri)
    , _redactedUri(redactedUri)
    , _lowLatency(lowLatency)
    , _jitterLatencyMs(jitterLatencyMs)
    , _listener(listener)
    , _activity(activity)
    , _dumper(dumper)
{
}

// The branches go after shutdown(), which still needs them to finalize a recording and to tear
// down their elements.
PipelineSession::~PipelineSession()
{
    shutdown();
    _display.reset();
    _recording.reset();
}

// Queues a task for the session's thread and may be called from any thread. The state is tested
// when the task runs, not when it is posted, because shutdown() may come in between. With the
// session as context object, calls still queued at its destruction are discarded.
void PipelineSession::_post(std::function<void()> task)
{
    (void) QMetaObject::invokeMethod(
        this,
        [this, task = std::move(task)]() {
            if (_runState != RunState::Stopped) {
                task();
            }
        },
        Qt::QueuedConnection);
}

// A failure inside start() is told by its return value and _failure, without a call to the
// listener. What was built so far stays in the members until shutdown() clears it away.
bool PipelineSession::_startFailed(const Failure &failure)
{
    _runState = RunState::Failed;
    _failure = failure;
    return false;
}

// Builds from the inside out: pipeline, bus handlers, tee, branches and finally the source, so
// everything that receives data is in place before data can flow.
bool PipelineSession::start()
{
    qCDebug(GstVideoReceiverLog) << "Starting" << _redactedUri << "lowLatency" << _lowLatency;
    const QString creationFailed = tr("Unable to create the video pipeline.");
    const QByteArray pipelineName = _dumper ? _dumper->prefix() : QByteArrayLiteral("receiver");
    GstElement *pipeline = gst_pipeline_new(pipelineName.constData());
    if (!pipeline) {
        return _startFailed({QStringLiteral("pipeline creation failed"), creationFailed, true});
    }
    // New elements carry a floating reference; sinking it makes the session an owner. _tee and
    // _source, by contrast, are held by the pipeline and are merely cleared at shutdown.
    _pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    // Attached before any element is added, so that messages posted during construction are
    // handled too.
    if (!_busPump.attach(
            _pipeline, [this](GstMessage *message) { return _onBusSync(message); }, [this](GstMessage *message) { _onBusMessage(message); })) {
        return _startFailed({QStringLiteral("pipeline creation failed"), creationFailed, true});
    }
    // Without this the bin reports the end of stream only once all sinks have reached it.
    // Forwarding wraps the messages of single children in element messages, which _onBusMessage()
    // gives to the recording branch.
    g_object_set(_pipeline, "message-forward", TRUE, nullptr);

    GstElement *madeTee = gst_element_factory_make("tee", nullptr);
    _tee = madeTee ? GStreamer::addToBin(GST_BIN(_pipeline), GStreamer::GstObjectPtr<GstElement>(GST_ELEMENT(gst_object_ref_sink(madeTee))), "tee")
                   : nullptr;
    GstPad *teeSink = _tee ? gst_element_get_static_pad(_tee, "sink") : nullptr;
    // On the tee's sink pad each buffer is seen once, before it is split up between the branches.
    const bool teeProbed = teeSink && _teeSinkProbe.install(teeSink, GST_PAD_PROBE_TYPE_BUFFER, &PipelineSession::_teeProbe, this);
    if (teeSink) {
        gst_object_unref(teeSink);
    }
    if (!teeProbed) {
        return _startFailed({QStringLiteral("tee creation failed"), creationFailed, true});
    }

    BranchContext context;
    context.pipeline = _pipeline;
    context.tee = _tee;
    context.name = _redactedUri;
    context.dotDumper = _dumper;
    context.activity = _activity;
    // Gives the branches the same queue, so their tasks too are dropped once the session has
    // stopped.
    context.post = [this](std::function<void()> task) { _post(std::move(task)); };
    _display = std::make_unique<DecodingBranch>(context, _listener, _lowLatency);
    _recording = std::make_unique<RecordingBranch>(context, _listener);
    if (!_display->build() || !_recording->build()) {
        return _startFailed({QStringLiteral("branch creation failed"), creationFailed, true});
    }
    // Kept apart from the branches as atomics because _onBusSync() reads them on whichever thread
    // posts an error.
    _displayValve = _display->head().valve;
    _recordingValve = _recording->head().valve;

    GStreamer::SourceFactory::Config config;
    config.jitterBuffer = _lowLatency ? 0 : 1;
    config.latencyMs = _jitterLatencyMs;
    // A packet sent again is of use only if it arrives before the jitter buffer gives up on it.
    // With 80 ms retransmission is on, with 30 ms or in low-latency mode it is off.
    config.retransmission = (_jitterLatencyMs >= 40) && !_lowLatency;
    GStreamer::GstObjectPtr<GstPad> ingress;
    GstElement *source = GStreamer::SourceFactory::create(_uri, config, &ingress);
    if (!source || !gst_bin_add(GST_BIN(_pipeline), source)) {
        if (source) {
            gst_object_unref(gst_object_ref_sink(source));
        }
        return _startFailed({QStringLiteral("no source for the URI"),
                             tr("The video stream %1 is not supported, or a GStreamer plugin it needs is missing.").arg(_redactedUri), true});
    }
    _source = source;
    if (ingress) {
        // The session takes over the pad reference and gives it back in shutdown().
        _ingressPad = ingress.release();
        if (!_ingressProbe.install(_ingressPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &PipelineSession::_ingressEosProbe, this)) {
            qCWarning(GstVideoReceiverLog) << "Could not observe the TCP video source closing";
            return _startFailed({QStringLiteral("TCP source probe failed"), creationFailed, true});
        }
    }
    // A source whose pad already exists is linked at once. One that learns its streams only after
    // connecting has no pad yet, so the link waits for "pad-added".
    GstPad *sourcePad = nullptr;
    (void) gst_element_foreach_src_pad(_source, &GStreamer::takeFirstPad, &sourcePad);
    if (sourcePad) {
        _linkSourcePad(sourcePad);
        gst_object_unref(sourcePad);
    } else {
        (void) _sourcePadAdded.connect(_source, "pad-added", G_CALLBACK(&PipelineSession::_onSourcePadAdded), this);
    }
    if (_dumper) {
        _dumper->dump(_pipeline, QByteArrayLiteral("pipeline-initial"));
    }
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // start() must return the reason itself, so the error is taken straight from the bus here
        // instead of waiting for _onBusMessage().
        const QString text = _takeStartError();
        qCWarning(GstVideoReceiverLog) << "Failed to start" << _redactedUri;
        return _startFailed({QStringLiteral("start failure"), tr("Unable to start the video stream: %1").arg(text), false});
    }
    if (_dumper) {
        _dumper->dump(_pipeline, QByteArrayLiteral("pipeline-started"));
    }
    qCDebug(GstVideoReceiverLog) << "Started" << _redactedUri;
    return true;
}

QString PipelineSession::_takeStartError()
{
    GstBus *bus = _busPump.bus();
    // The filtered pop also discards the messages queued ahead of the error, which is acceptable
    // as the start has failed by now.
    GstMessage *message = bus ? gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR) : nullptr;
    if (!message) {
        return tr("unknown error");
    }
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = QString::fromUtf8((error && error->message) ? error->message : "(no message)");
    qCWarning(GstVideoReceiverLog) << "GStreamer error from" << _objectPath(GST_MESSAGE_SRC(message)) << ":" << text;
    if (error) {
        g_error_free(error);
    }
    gst_message_unref(message);
    return text;
}

// Links a source pad to the tee and then watches it for the end of the stream. The tee has a
// single sink pad, so when a source offers a second pad, linking it fails and the first one stays
// in use. A failed link is logged and does not fail the session.
void PipelineSession::_linkSourcePad(GstPad *pad)
{
    GstPad *teeSink = _tee ? gst_element_get_static_pad(_tee, "sink") : nullptr;
    const GstPadLinkReturn result = teeSink ? gst_pad_link(pad, teeSink) : GST_PAD_LINK_WRONG_HIERARCHY;
    if (teeSink) {
        gst_object_unref(teeSink);
    }
    if (result != GST_PAD_LINK_OK) {
        qCWarning(GstVideoReceiverLog) << "Unable to link source:" << gst_pad_link_get_name(result);
        return;
    }
    (void) _sourcePadProbe.install(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &PipelineSession::_sourceEosProbe, this);
    if (_dumper) {
        _dumper->dump(_pipeline, QByteArrayLiteral("pipeline-with-new-source-pad"));
    }
}

// Called on a GStreamer thread, whereas the link is made in a posted task on the session's thread.
// The comparison with _source keeps a pad of an element no longer in use from being linked.
void PipelineSession::_onSourcePadAdded(GstElement *element, GstPad *pad, gpointer self)
{
    auto *session = static_cast<PipelineSession *>(self);
    auto release = GStreamer::holdPadUntilLinked(pad, [session, element](GstPad *held) {
        if (session->_source == element) {
            session->_linkSourcePad(held);
        }
    });
    session->_post([release]() { release(); });
}

// Runs on the thread that posts the message, before the message reaches the queue. It therefore
// does just what cannot wait and leaves the session's state alone.
GstBusSyncReply PipelineSession::_onBusSync(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    // The asking element looks for its context as soon as the post returns, so the answer cannot
    // be left to the session's thread.
    case GST_MESSAGE_NEED_CONTEXT:
        return GstHwBuffers::handleNeedContext(message);
    case GST_MESSAGE_STREAM_COLLECTION: {
        GstStreamCollection *collection = nullptr;
        gst_message_parse_stream_collection(message, &collection);
        GList *streams = nullptr;
        if (collection) {
            for (guint i = 0; i < gst_stream_collection_get_size(collection); ++i) {
                GstStream *stream = gst_stream_collection_get_stream(collection, i);
                if (stream && (gst_stream_get_stream_type(stream) & GST_STREAM_TYPE_VIDEO)) {
                    // The list borrows the id strings from the streams. That is why g_list_free()
                    // releases only the nodes and the collection is unreferenced after the event
                    // has been made. From one video and one audio stream, just the video id is
                    // selected.
                    streams = g_list_append(streams, const_cast<gchar *>(gst_stream_get_stream_id(stream)));
                }
            }
        }
        if (streams) {
            (void) gst_element_send_event(GST_ELEMENT(GST_MESSAGE_SRC(message)), gst_event_new_select_streams(streams));
            g_list_free(streams);
        }
        if (collection) {
            gst_object_unref(collection);
        }
        // With GST_BUS_DROP the message is not queued, and releasing it falls to the handler.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    case GST_MESSAGE_ERROR:
        // A branch in error would return a failing flow to the tee, which passes it up and stops
        // the source for both branches. A closed valve discards buffers and reports success, so
        // the other branch keeps running until the queued error is handled.
        switch (GStreamer::pipelineBranchOf(GST_MESSAGE_SRC(message))) {
        case GStreamer::PipelineBranch::Display:
            if (GstElement *valve = _displayValve.load()) {
                g_object_set(valve, "drop", TRUE, nullptr);
            }
            break;
        case GStreamer::PipelineBranch::Recording:
            if (GstElement *valve = _recordingValve.load()) {
                g_object_set(valve, "drop", TRUE, nullptr);
            }
            break;
        default:
            break;
        }
        return GST_BUS_PASS;
    default:
        return GST_BUS_PASS;
    }
}

// Handles queued messages on the session's thread, and is also called directly by shutdown() while
// it waits for the recording.
void PipelineSession::_onBusMessage(GstMessage *message)
{
    if ((_runState == RunState::Stopped) || !_display || !_recording) {
        return;
    }
    // False while stopping: warnings, state changes and latency no longer matter then, but errors
    // and element messages do, since the finalizing of a recording depends on them.
    const bool live = (_runState == RunState::Running) || (_runState == RunState::Failed);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        _onBusError(message);
        break;
    case GST_MESSAGE_WARNING:
        if (live) {
            const BusWarningThrottle::Decision decision = _warnings.note(GStreamer::steadyNowMs());
            // Left before the message is parsed, so there is nothing to free.
            if (!decision.log) {
                break;
            }
            GError *error = nullptr;
            gchar *debug = nullptr;
            gst_message_parse_warning(message, &error, &debug);
            // One line per warning: the debug text's own line breaks are folded.
            const QString debugText = debug ? QString::fromUtf8(debug).simplified() : QStringLiteral("(none)");
            if (decision.heldBack > 0) {
                qCWarning(GstVideoReceiverLog).noquote() << "GStreamer warning:" << ((error && error->message) ? error->message : "(no message)")
                                                         << "debug:" << debugText << "(" << decision.heldBack << "more since the last one,"
                                                         << _warnings.total() << "in this session)";
            } else {
                qCWarning(GstVideoReceiverLog).noquote() << "GStreamer warning:" << ((error && error->message) ? error->message : "(no message)")
                                                         << "debug:" << debugText;
            }
            if (error) {
                g_error_free(error);
            }
            g_free(debug);
        }
        break;
    case GST_MESSAGE_STATE_CHANGED:
        // Child elements post state changes as well; only the pipeline's own step into PLAYING is
        // wanted.
        if (live && (GST_MESSAGE_SRC(message) == GST_OBJECT(_pipeline))) {
            GstState oldState = GST_STATE_NULL;
            GstState newState = GST_STATE_NULL;
            gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
            if ((newState == GST_STATE_PLAYING) && (oldState != GST_STATE_PLAYING)) {
                _logLatency();
            }
        }
        break;
    case GST_MESSAGE_ELEMENT:
        _recording->onBusElement(message);
        break;
    // An element reports that its latency changed. Until the pipeline distributes a new value, the
    // sinks keep timing by the old one.
    case GST_MESSAGE_LATENCY:
        if (live) {
            (void) gst_bin_recalculate_latency(GST_BIN(_pipeline));
        }
        break;
    default:
        break;
    }
}

void PipelineSession::_logLatency()
{
    GstQuery *query = gst_query_new_latency();
    GstClockTime minimum = 0;
    GstClockTime maximum = 0;
    if (gst_element_query(_pipeline, query)) {
        gst_query_parse_latency(query, nullptr, &minimum, &maximum);
    }
    gst_query_unref(query);
    // Both times are in nanoseconds, so 80000000 is shown as 80 ms. A maximum without limit is not
    // a valid clock time and is shown as 0, as is a failed query.
    qCDebug(GstVideoReceiverLog).noquote() << "Pipeline PLAYING:" << _redactedUri << "min-latency:" << (minimum / GST_MSECOND) << "ms"
                                           << "max-latency:" << (GST_CLOCK_TIME_IS_VALID(maximum) ? maximum / GST_MSECOND : 0) << "ms";
}

// Sorts an error by where it arose, and the order of the tests matters. A known harmless packet
// error is passed over first; recording errors go to their branch in any state short of stopped;
// the rest count only while the session runs. Source errors fail the session, and decoder errors
// normally cost just the decoder.
void PipelineSession::_onBusError(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debugText = nullptr;
    gst_message_parse_error(message, &error, &debugText);
    const QString text = QString::fromUtf8((error && error->message) ? error->message : "(no message)");
    const QString debug = QString::fromUtf8(debugText ? debugText : "");
    GstObject *source = GST_MESSAGE_SRC(message);
    // Each return below has to call this once. The texts were copied into strings before, but
    // error and debugText themselves are used until the end.
    const auto done = [&error, &debugText]() {
        if (error) {
            g_error_free(error);
        }
        g_free(debugText);
    };
    // One such packet must not end the stream. Domain, code, text and the name of the element's
    // factory all have to match, so other format errors are still treated as failures.
    if (error && (error->domain == GST_STREAM_ERROR) && (error->code == GST_STREAM_ERROR_FORMAT)
        && debug.contains(QLatin1String("NAL unit type 50 not supported yet")) && GST_IS_ELEMENT(source)) {
        GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(source));
        if (factory && (g_strcmp0(GST_OBJECT_NAME(factory), "rtph265depay") == 0)) {
            qCWarning(GstVideoReceiverLog) << "Ignoring unsupported H.265 RTP PACI packet from rtph265depay:" << text;
            done();
            return;
        }
    }
    const GStreamer::PipelineBranch branch = GStreamer::pipelineBranchOf(source);
    // Placed before the test for Running, so a recording can still be ended properly after the
    // stream has failed or during shutdown().
    if (branch == GStreamer::PipelineBranch::Recording) {
        _recording->onBusError(message, text, debug);
        done();
        return;
    }
    if (!debug.isEmpty()) {
        qCDebug(GstVideoReceiverLog) << "GStreamer debug:" << debug;
    }
    // The first failure is the one reported; errors that follow from it, or from stopping, are
    // logged and dropped.
    if (_runState != RunState::Running) {
        qCDebug(GstVideoReceiverLog) << "Ignoring an error after the stream ended:" << text;
        done();
        return;
    }
    const bool missing = _isMissingPluginOrCodec(error);
    // Whatever is in neither branch, such as the source or the tee, serves both, so the whole
    // session fails.
    if (branch != GStreamer::PipelineBranch::Display) {
        qCWarning(GstVideoReceiverLog) << "GStreamer error from" << _objectPath(source) << ":" << text;
        GstHwBuffers::noteGstError(error, debugText);
        if (_dumper) {
            _dumper->snapshot(_pipeline, QStringLiteral("pipeline-error"));
        }
        // A server that refuses the credentials refuses them again on every reconnect.
        const bool refused = error && (error->domain == GST_RESOURCE_ERROR) && (error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED);
        _fail({QStringLiteral("pipeline error"), tr("Video stream error: %1").arg(text), missing || refused});
        done();
        return;
    }
    const TeeBranchHead &head = _display->head();
    GstElement *decoder = _display->decoder();
    // After a decoder was exchanged, errors of the old one may still be queued, and acting on them
    // would restart the new one for nothing. Counted are the branch's queue and valve, the present
    // decoder, and the sink while there is a decoder.
    const bool counted = (source == GST_OBJECT(head.queue)) || (source == GST_OBJECT(head.valve)) || _isOrInside(source, decoder)
                         || (decoder && _isOrInside(source, _display->sink()));
    if (!counted) {
        qCDebug(GstVideoReceiverLog) << "Ignoring an error from a replaced decoder:" << text;
        done();
        return;
    }
    qCWarning(GstVideoReceiverLog) << "Decoder error from" << _objectPath(source) << ":" << text;
    GstHwBuffers::noteGstError(error, debugText);
    // Starting the decoder again cannot supply a missing plugin, so this ends the session. In
    // other cases the source stays connected and only the decoder is restarted.
    if (missing) {
        _fail({QStringLiteral("decoder error"), tr("Unable to decode the video: %1").arg(text), true});
    } else {
        _display->restartDecoder(QStringLiteral("decoder error"));
    }
    done();
}

// Lets just the first failure through. The state changes at once, so later errors in the queue are
// ignored, while the listener is called from a task of its own and not from within the bus
// handling. If shutdown() comes first, the listener is not called.
void PipelineSession::_fail(const Failure &failure)
{
    if (_runState != RunState::Running) {
        return;
    }
    _runState = RunState::Failed;
    _failure = failure;
    Listener *listener = _listener;
    _post([listener, failure]() {
        if (listener) {
            listener->onSessionFailed(failure);
        }
    });
}

// Runs on a streaming thread, so the failure is posted. The event itself travels on through the
// tee, which lets both branches see the end of the stream.
GstPadProbeReturn PipelineSession::_sourceEosProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    Q_UNUSED(pad);
    GstEvent *event = gst_pad_probe_info_get_event(info);
    if (event && (GST_EVENT_TYPE(event) == GST_EVENT_EOS)) {
        auto *session = static_cast<PipelineSession *>(self);
        session->_post([session]() { session->_fail({QStringLiteral("end of stream"), tr("The video stream ended."), false}); });
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn PipelineSession::_ingressEosProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    GstEvent *event = gst_pad_probe_info_get_event(info);
    if (event && (GST_EVENT_TYPE(event) == GST_EVENT_EOS)) {
        (void) _sourceEosProbe(pad, info, self);
        // Travels no further: the closed connection is a failure of this session, not an end.
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

// Keeps the times of the latest keyframes and derives their mean distance. The window is used on
// the streaming side alone; only the resulting interval is atomic, as collectStats() reads it.
void PipelineSession::_noteKeyframe(GstBuffer *buffer)
{
    // The decoding time stands in when there is no presentation time; a buffer with neither is not
    // counted.
    GstClockTime time = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(time)) {
        time = GST_BUFFER_DTS(buffer);
    }
    if (!GST_CLOCK_TIME_IS_VALID(time)) {
        return;
    }
    auto &times = _flow.keyframeTimes;
    quint64 &count = _flow.keyframeCount;
    if (count > 0) {
        const quint64 newest = times[count - 1];
        // Several buffers of one picture share a time and count as one keyframe.
        if (time == newest) {
            return;
        }
        // Time ran backwards, as after a restart of the sender. The window begins anew, since the
        // unsigned difference below would otherwise wrap to a huge value.
        if (time < newest) {
            count = 0;
        }
    }
    // A full window drops its oldest time, which makes room for the new one at the end.
    if (count == times.size()) {
        for (size_t i = 1; i < times.size(); ++i) {
            times[i - 1] = times[i];
        }
        --count;
    }
    times[count++] = time;
    if (count >= 2) {
        // Span divided by the number of gaps: keyframes at 0, 2 and 4 seconds give (4 - 0) / 2, an
        // interval of 2 seconds.
        _flow.keyframeIntervalNs.store(static_cast<qint64>((times[count - 1] - times[0]) / (count - 1)), std::memory_order_relaxed);
    }
}

// Measures the flow on the streaming thread, for each buffer, so it does little more than update
// atomics. It leaves the data unchanged and lets it pass.
GstPadProbeReturn PipelineSession::_teeProbe(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    Q_UNUSED(pad);
    auto *session = static_cast<PipelineSession *>(self);
    GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    session->_flow.bytes.fetch_add(gst_buffer_get_size(buffer), std::memory_order_relaxed);
    // A buffer without the delta flag can be decoded without earlier ones, which marks a keyframe.
    if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
        session->_noteKeyframe(buffer);
    }
    if (StreamActivity *activity = session->_activity) {
        activity->lastSourceMs.store(GStreamer::steadyNowMs(), std::memory_order_relaxed);
        // fetch_add() returns the value before the addition, so the first buffer yields 0 + 1 = 1
        // and triggers the start of both branches. Without an activity object this start is not
        // signalled.
        const quint64 count = activity->sourceBuffers.fetch_add(1) + 1;
        if (count == 1) {
            session->_post([session]() { session->_onFirstFrame(); });
        } else if ((count % sourceFlowLogEvery) == 0) {
            qCDebug(GstVideoReceiverLog).nospace() << "Source flow: teeFrames=" << count << " " << session->_redactedUri;
        }
    }
    return GST_PAD_PROBE_OK;
}

// Starts what had to wait for data. Both branches are told that the stream flows before they are
// asked to act on it, and the listener hears of it last.
void PipelineSession::_onFirstFrame()
{
    if (_firstFrame) {
        return;
    }
    _firstFrame = true;
    qCDebug(GstVideoReceiverLog) << "Streaming started" << _redactedUri;
    if (_display) {
        _display->setStreaming();
        // A display sink may have been set before there was data; its decoder is inserted now.
        if (_display->sink() && !_display->decoder()) {
            _display->_insertDecoder();
        }
    }
    if (_recording) {
        _recording->setStreaming();
        // Takes up a recording request that was stored before the stream was flowing.
        _recording->_reconcile();
    }
    if (_listener) {
        _listener->streamingStarted();
    }
}

void PipelineSession::setRecording(const std::optional<RecordingBranch::Request> &request)
{
    // Still accepted after a failure, so a recording can be stopped then; ignored once shutdown()
    // has begun or while the branch does not exist.
    if (((_runState != RunState::Running) && (_runState != RunState::Failed)) || !_recording) {
        return;
    }
    _recording->setRequest(request);
    _recording->_reconcile();
}

// Ends the session in two phases: first a running recording is finalized while the elements still
// work, then everything is stopped and released. It blocks for up to finalizeWaitNs plus the time
// the elements take to stop. A second call does nothing.
void PipelineSession::shutdown()
{
    if (_runState == RunState::Stopped) {
        return;
    }
    // From here on _fail() has no effect and errors outside the recording branch are ignored, but
    // recording messages are still handled.
    _runState = RunState::Stopping;
    if (_recording && _pipeline) {
        _recording->setRequest(std::nullopt);
        if (_recording->state() == RecordingBranch::Recording) {
            // The sink has already reported how it ended, so there is nothing to wait for.
            if (_recording->sinkOutcome() != RecordingBranch::SinkOutcome::Pending) {
                _recording->_finish(QString());
            } else if (_recording->opened()) {
                // The end of stream goes in at the tee, behind the data already sent, so that the
                // file is completed after its last buffer.
                if (GstPad *teeSink = gst_element_get_static_pad(_tee, "sink")) {
                    GStreamer::sendPadEventAsync(teeSink, gst_event_new_eos());
                    gst_object_unref(teeSink);
                }
                _recording->setState(RecordingBranch::Finalizing);
            } else {
                _recording->_end(QString());
            }
        }
        // One deadline covers all messages: if the first takes 1 second, 2 seconds remain for the
        // others.
        const QDeadlineTimer deadline{std::chrono::nanoseconds(finalizeWaitNs)};
        while (_recording->state() == RecordingBranch::Finalizing) {
            GstBus *bus = _busPump.bus();
            const qint64 remaining = deadline.remainingTimeNSecs();
            if (!bus || (remaining <= 0)) {
                break;
            }
            // This loop keeps the session's thread from returning to its event loop, so the
            // messages are fetched by hand. Handling them is what moves the recording out of
            // Finalizing.
            GstMessage *message = gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(remaining),
                                                             static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT));
            if (!message) {
                break;
            }
            // The async handler skips nothing but a stopped session; this one is stopping.
            _onBusMessage(message);
            gst_message_unref(message);
        }
        // Time ran out. If the outcome is known by now the recording ends normally; otherwise it
        // is reported as not finalized.
        if (_recording->state() == RecordingBranch::Finalizing) {
            if (_recording->sinkOutcome() != RecordingBranch::SinkOutcome::Pending) {
                _recording->_finish(QString());
            } else {
                _recording->warnNotFinalized();
                // The flush releases a streaming thread blocked in the queue, which could
                // otherwise hold up the change to NULL below.
                if (GstPad *queueSink = gst_element_get_static_pad(_recording->head().queue, "sink")) {
                    (void) gst_pad_send_event(queueSink, gst_event_new_flush_start());
                    gst_object_unref(queueSink);
                }
                _recording->_finish(RecordingBranch::notFinalizedText());
            }
        }
    }
    // Set before the elements stop, so tasks they have posted or still post find the session
    // stopped and do nothing.
    _runState = RunState::Stopped;
    if (_display) {
        // Read before teardown(), while the branch still has its display elements.
        const DecodingBranch::GpuPathSummary summary = _display->gpuPathSummary();
        if (summary.gpuFrames != 0) {
            qCDebug(GstVideoReceiverLog).noquote() << "GPU path stats" << _redactedUri << summary.text;
        }
    }
    // Going to NULL ends the streaming threads. Only after that are the probes, pads and branches
    // they use taken away.
    if (_pipeline) {
        (void) gst_element_set_state(_pipeline, GST_STATE_NULL);
    }
    _busPump.detach();
    _teeSinkProbe.reset();
    _sourcePadProbe.reset();
    _ingressProbe.reset();
    if (_ingressPad) {
        gst_object_unref(_ingressPad);
        _ingressPad = nullptr;
    }
    _sourcePadAdded.disconnect();
    if (_display) {
        _display->teardown();
    }
    if (_recording) {
        _recording->teardown();
    }
    // The valves belong to the pipeline, so these pointers must not outlive it.
    _displayValve = nullptr;
    _recordingValve = nullptr;
    if (_pipeline) {
        if (_dumper) {
            _dumper->dump(_pipeline, QByteArrayLiteral("pipeline-stopped"));
        }
        qCDebug(GstVideoReceiverLog) << "Stopped" << _redactedUri;
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
        _tee = nullptr;
        _source = nullptr;
    }
}

// Reads the counters as they stand: bytes and packets are totals, not rates. RTP figures are added
// up over the jitter buffers found at any depth in the source.
void PipelineSession::collectStats(FrameRateMeter::Sample &sample, VideoStreamStats &stats)
{
    sample.bytes = _flow.bytes.load(std::memory_order_relaxed);
    bool found = false;
    quint64 pushed = 0, lost = 0, late = 0, duplicates = 0, rtx = 0, rtxSuccess = 0, jitterNs = 0;
    if (_source) {
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(_source));
        GValue item = G_VALUE_INIT;
        bool done = false;
        while (!done) {
            switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK: {
                auto *element = GST_ELEMENT(g_value_get_object(&item));
                GstElementFactory *factory = gst_element_get_factory(element);
                if (factory && (g_strcmp0(GST_OBJECT_NAME(factory), "rtpjitterbuffer") == 0)) {
                    found = true;
                    GstStructure *structure = nullptr;
                    // The getter returns a structure owned by the caller, which is why it is freed
                    // below. It may stay null, and then the values read from it are 0.
                    g_object_get(element, "stats", &structure, nullptr);
                    const auto read = [structure](const char *name) {
                        guint64 value = 0;
                        if (structure) {
                            (void) gst_structure_get_uint64(structure, name, &value);
                        }
                        return static_cast<quint64>(value);
                    };
                    pushed += read("num-pushed");
                    lost += read("num-lost");
                    late += read("num-late");
                    duplicates += read("num-duplicates");
                    rtx += read("rtx-count");
                    rtxSuccess += read("rtx-success-count");
                    // Jitter is not additive, so the worst buffer counts.
                    jitterNs = qMax(jitterNs, read("avg-jitter"));
                    if (structure) {
                        gst_structure_free(structure);
                    }
                }
                g_value_reset(&item);
                break;
            }
            // Elements were added or removed during the walk. It starts over, and so must the
            // sums, or buffers already visited would count twice.
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(it);
                found = false;
                pushed = lost = late = duplicates = rtx = rtxSuccess = jitterNs = 0;
                break;
            default:
                done = true;
                break;
            }
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    // 2500000 ns become 2.5 ms. Without a jitter buffer the values are -1, meaning not available,
    // as distinct from a measured 0.
    if (found) {
        sample.packets = std::make_pair(pushed, lost);
        stats.jitterMs = static_cast<double>(jitterNs) / 1e6;
        stats.packetsLate = static_cast<qint64>(late);
        stats.packetsDuplicate = static_cast<qint64>(duplicates);
        stats.rtxRequested = static_cast<qint64>(rtx);
        stats.rtxRecovered = static_cast<qint64>(rtxSuccess);
    } else {
        sample.packets.reset();
        stats.jitterMs = -1.0;
        stats.packetsLate = stats.packetsDuplicate = stats.rtxRequested = stats.rtxRecovered = -1;
    }
    const qint64 interval = _flow.keyframeIntervalNs.load(std::memory_order_relaxed);
    // A negative interval stands for no value and is passed on as -1.
    stats.keyframeIntervalMs = interval < 0 ? -1.0 : static_cast<double>(interval) / 1e6;
    stats.latencyMs = -1.0;
    if (_pipeline) {
        GstQuery *query = gst_query_new_latency();
        if (gst_element_query(_pipeline, query)) {
            GstClockTime minimum = 0;
            gst_query_parse_latency(query, nullptr, &minimum, nullptr);
            stats.latencyMs = static_cast<double>(minimum) / 1e6;
        }
        gst_query_unref(query);
    }
    stats.codec.clear();
    if (GstPad *teeSink = _tee ? gst_element_get_static_pad(_tee, "sink") : nullptr) {
        // Null as long as no format has been negotiated; codecNameFromCaps() then returns an empty
        // string.
        GstCaps *caps = gst_pad_get_current_caps(teeSink);
        stats.codec = codecNameFromCaps(caps);
        if (caps) {
            gst_caps_unref(caps);
        }
        gst_object_unref(teeSink);
    }
}

QString PipelineSession::codecNameFromCaps(GstCaps *caps)
{
    // Empty and ANY caps have no first structure to read.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
        return QString();
    }
    const GstStructure *structure = gst_caps_get_structure(caps, 0);
    const gchar *name = gst_structure_get_name(structure);
    static const struct
    {
        const char *media;
        const char *codec;
    } names[] = {{"video/x-h264", "H.264"}, {"video/x-h265", "H.265"}, {"video/x-av1", "AV1"},
                 {"video/x-vp8", "VP8"},    {"video/x-vp9", "VP9"},    {"image/jpeg", "MJPEG"}};
    for (const auto &entry : names) {
        if (g_strcmp0(name, entry.media) == 0) {
            return QString::fromLatin1(entry.codec);
        }
    }
    gint version = 0;
    // The MPEG generations share one media type, so the version completes the name: 4 gives
    // "MPEG-4". Without a version, and for types not in the table, the media type itself is
    // returned.
    if ((g_strcmp0(name, "video/mpeg") == 0) && gst_structure_get_int(structure, "mpegversion", &version)) {
        return QStringLiteral("MPEG-%1").arg(version);
    }
    return QString::fromUtf8(name);
}
