/*
 * Turns each request into at most one running pipeline session and folds what the session, the
 * supervisor and the watchdog report into one status record. A changed request starts, restarts,
 * adjusts or ends the session. A failure tears the session down and goes through _recover, where
 * the supervisor either schedules a retry or halts the stream; a retry that comes due ends in
 * _ensureSession. That method starts nothing while a session exists, so teardown has to come
 * before recovery. The recording state is kept outside the session, which lets the next session go
 * on with it in another part file.
 */
#include "GstReceiverWorker.h"

#include "GstSourceFactory.h"
#include "MOXNetworkHelper.h"
#include "VideoSourceAddress.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QUrl>

namespace {

// Added to the source timeout only while no source buffer has been counted, since an RTSP stream
// has to be negotiated before its first data.
constexpr qint64 rtspStartupGraceMs = 5000;
// Counted in watchdog ticks, so at the default interval of 1000 ms the GPU summary is logged at
// most once in 10 s.
constexpr int gpuSummaryEveryTicks = 10;

// Looks texts up in the context GstVideoReceiver, not under this class's name, so translations
// have to be filed there.
QString _tr(const char *text)
{
    return QCoreApplication::translate("GstVideoReceiver", text);
}

} // namespace

SharedGstElement makeSharedGstElement(GstElement *element)
{
    // The shared pointer takes a reference of its own, so the caller keeps, and still has to drop,
    // the one it came with. Null gives an empty pointer, because gst_object_ref must not be given
    // null.
    if (!element) {
        return {};
    }
    return SharedGstElement(GST_ELEMENT(gst_object_ref(element)), [](GstElement *held) { gst_object_unref(held); });
}

GstReceiverWorker::GstReceiverWorker(const Timing &timing)
    : QObject(nullptr)
    , _timing(timing)
    , _watchdog(new QTimer(this))
    , _supervisor(new StreamSupervisor(this, timing.backoff))
    , _returnProbe(new ServerReturnProbe(this, timing.serverProbeIntervalMs))
{
    // The tracker is a member and is destroyed before the supervisor it is given, which as a
    // QObject child lives until the base destructor.
    _statsTracker = std::make_unique<VideoStatsTracker>(_supervisor);
    // An interval of 0 would fire on every pass of the event loop, hence at least 1 ms.
    _watchdog->setInterval(qMax(1, timing.watchdogIntervalMs));
    (void) connect(_watchdog, &QTimer::timeout, this, &GstReceiverWorker::_onWatchdogTick);
    (void) connect(_supervisor, &StreamSupervisor::stateChanged, this, [this](VideoReceiver::State state) {
        if (state != _status.state) {
            _status.state = state;
            emit statusChanged(_status);
        }
    });
    (void) connect(_supervisor, &StreamSupervisor::reconnectDue, this, &GstReceiverWorker::_onReconnectDue);
    // A server that answers again is joined at once, not at the end of the backoff.
    (void) connect(_returnProbe, &ServerReturnProbe::serverReturned, this, [this]() {
        qCDebug(GstVideoReceiverLog) << "Server answers again, reconnecting now" << _redactedUri();
        _supervisor->reconnectNow();
    });
}

GstReceiverWorker::~GstReceiverWorker()
{
    // The session was given pointers to _activity and _dumper, which are gone by the time QObject
    // deletes its children, so it is shut down while they still exist.
    _teardownSession();
}

QString GstReceiverWorker::_redactedUri() const
{
    return MOXNetworkHelper::redactedUrl(_request.uri);
}

void GstReceiverWorker::applyRequest(const GstReceiverRequest &request)
{
    // The old copy is for comparing and also keeps the previous video sink alive until this method
    // returns, by which time the display branch has been given the new one.
    const GstReceiverRequest old = _request;
    _request = request;
    if (old.active != request.active) {
        // Reset comes before _ensureSession, which refuses to start while the phase is Failed or a
        // reconnect is pending.
        _supervisor->reset();
        _setLastError(QString());
        if (request.active) {
            _dumper.setName(request.name);
            _ensureSession();
        } else {
            _clearRecording();
            _ensureSession();
        }
    } else if (old.restartGeneration != request.restartGeneration) {
        // A restart takes up the whole new request, so an address, latency or sink that changed
        // along with the generation needs no comparing in this branch.
        if (request.active) {
            _restart();
        }
    } else {
        // Means only that the stream settings are equal. It also holds when just the sink or the
        // recording changed, so autoReconnect is compared separately below.
        const bool onlyAutoReconnect = (old.uri == request.uri) && (old.timeoutS == request.timeoutS) && (old.lowLatency == request.lowLatency)
                                       && (old.jitterLatencyMs == request.jitterLatencyMs);
        if (request.active && (old.autoReconnect != request.autoReconnect) && onlyAutoReconnect) {
            switch (_supervisor->applyAutoReconnect(request.autoReconnect)) {
            case StreamSupervisor::PendingReconnectCancelled:
                // With the waiting retry cancelled nothing will start the stream again, so this
                // ends like any other halt, with the recording dropped and the error announced.
                _onHalted(_supervisor->lastError());
                break;
            case StreamSupervisor::FailedBecameStopped:
                _ensureSession();
                break;
            default:
                break;
            }
        } else if (request.active && !onlyAutoReconnect) {
            _setLastError(QString());
            _restart();
        }
        // A new sink is swapped into the live branch without a restart. With no session it waits
        // in _request until _startSession passes it on.
        if ((old.videoSink != request.videoSink) && _session && _session->displayBranch() && !_session->stopping()) {
            _session->displayBranch()->setVideoSink(request.videoSink.get());
        }
    }
    // Recordings are told apart by id, with 0 for none, so posting the same id again leaves a
    // running recording alone. Going from no recording to one with id 0 would go unnoticed.
    const quint64 oldId = old.recording ? old.recording->requestId : 0;
    const quint64 newId = request.recording ? request.recording->requestId : 0;
    if (oldId != newId) {
        if (request.recording) {
            _startRecording(*request.recording);
        } else if (_recording) {
            // The state goes before the session is told, so late reports from the ending file no
            // longer match a recording and leave the status as it is.
            _recording.reset();
            _setRecordingStatus(false);
            if (_session) {
                _session->setRecording(std::nullopt);
            }
        }
    }
}

void GstReceiverWorker::_stopSupervisor()
{
    // The probe stops first, because its signal would ask the supervisor to reconnect.
    _returnProbe->stop();
    _supervisor->stop();
}

void GstReceiverWorker::_ensureSession()
{
    if (!_request.active || _request.uri.isEmpty()) {
        _teardownSession();
        _stopSupervisor();
        return;
    }
    // A running session, a halted stream and a waiting reconnect are all left as they are, so
    // repeated calls neither cut the backoff short nor start a second session.
    if (!_session && (_supervisor->phase() != StreamSupervisor::Phase::Failed) && !_supervisor->reconnectPending()) {
        _startSession();
    }
}

void GstReceiverWorker::_restart()
{
    _returnProbe->stop();
    _supervisor->reset();
    _teardownSession();
    _ensureSession();
}

void GstReceiverWorker::_startSession()
{
    _returnProbe->stop();
    const QString redacted = _redactedUri();
    // An address the station can't play is refused before anything reaches GStreamer.
    const VideoSourceAddress address = VideoSourceAddress::fromUri(_request.uri);
    if (!address.isValid()) {
        // Marked fatal because a retry would meet the same address and be refused again.
        _recover({QStringLiteral("no source for the URI"), _tr("The video address of %1 is not valid: %2").arg(_request.name, address.error), true});
        return;
    }
    _session = new PipelineSession(_request.uri, redacted, _request.lowLatency, _request.jitterLatencyMs, this, &_activity, &_dumper, this);
    // An unknown scheme yields an empty optional, which compares unequal and so counts as not
    // RTSP.
    const bool rtsp = GStreamer::SourceFactory::classifyUri(QUrl(_request.uri, QUrl::TolerantMode)) == GStreamer::SourceFactory::UriKind::Rtsp;
    // The limits have to be set before start(), after which the counters can move. A timeout of 0
    // s is raised to 1000 ms, one of 3 s gives 3000 ms.
    _activity.resetFor(qMax<qint64>(1000, _request.timeoutS * 1000), rtsp ? rtspStartupGraceMs : 0);
    if (!_session->start()) {
        // Copied first, because the teardown clears _session and schedules the object for
        // deletion.
        const PipelineSession::Failure failure = _session->failure();
        _teardownSession();
        _recover(failure);
        return;
    }
    _supervisor->beginAttempt();
    if (_session->displayBranch() && !_session->stopping()) {
        _session->displayBranch()->setVideoSink(_request.videoSink.get());
    }
    // A recording that outlived the previous session goes on here under its current part number.
    if (_recording) {
        _session->setRecording(RecordingBranch::Request{recordingPartPath(_recording->basePath, _recording->part), _recording->format});
    } else {
        _session->setRecording(std::nullopt);
    }
    _tickCount = 0;
    _watchdog->start();
}

void GstReceiverWorker::_teardownSession()
{
    // Without a session there is nothing to do, so stop() followed by the destructor shuts down
    // only once.
    if (!_session) {
        return;
    }
    _watchdog->stop();
    if (_statsTracker->reset()) {
        _setStats(_statsTracker->stats());
    }
    PipelineSession *session = _session;
    // Cleared before shutdown(), so a listener call made from inside it finds no session and
    // cannot enter this teardown again.
    _session = nullptr;
    session->shutdown();
    // Deleted later because the teardown can run inside a callback of this very session, as in
    // onSessionFailed.
    session->deleteLater();
    // A part number is used up only once its file was begun. Several failed connections in a row
    // therefore leave the number alone, while a begun file is not written over by the next
    // session.
    if (_recording && _recording->partStarted) {
        ++_recording->part;
        _recording->partStarted = false;
    }
}

void GstReceiverWorker::_recover(const PipelineSession::Failure &failure)
{
    // Nothing is started from here: the retry arrives later through reconnectDue. The message goes
    // into the status in both cases, but errorOccurred is emitted only on a halt.
    const StreamSupervisor::FailureAction action = _supervisor->reportFailure(failure.message, failure.fatal, _request.autoReconnect);
    _setLastError(failure.message);
    if (action.stopped) {
        _onHalted(failure.message);
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Scheduling reconnect #" << _supervisor->attempts() << "in" << action.delayMs << "ms after" << failure.code
                                 << _redactedUri();
    _watchServer();
}

// RTSP streams: watch for the server to answer again while the reconnect waits. An RTSP server
// takes any number of connections; an MPEG-TS server over TCP often serves one client only (a
// probe would take the stream's place), so its reconnects keep to the backoff.
void GstReceiverWorker::_watchServer()
{
    const VideoSourceAddress address = VideoSourceAddress::fromUri(_request.uri);
    if (!address.isValid() || (address.kind != VideoSourceAddress::Kind::Rtsp)) {
        return;
    }
    const bool secure = address.url.scheme().compare(QLatin1String("rtsps"), Qt::CaseInsensitive) == 0;
    // The default applies only when the address names no port: rtsp gives 554, rtsps gives 322,
    // and an explicit 8554 is used as it is.
    _returnProbe->watch(address.url.host(), static_cast<quint16>(address.url.port(secure ? 322 : 554)));
}

void GstReceiverWorker::_onHalted(const QString &message)
{
    qCWarning(GstVideoReceiverLog) << "Video stream stopped:" << message;
    // A plain teardown keeps the recording for the next session; after a halt none follows by
    // itself, so it is dropped.
    _clearRecording();
    emit errorOccurred(message);
}

void GstReceiverWorker::onSessionFailed(const PipelineSession::Failure &failure)
{
    qCDebug(GstVideoReceiverLog) << "Stream failed:" << failure.code << _redactedUri();
    _teardownSession();
    _recover(failure);
}

void GstReceiverWorker::_onReconnectDue()
{
    // Stopped before the new attempt, or an answer from the server could ask for another reconnect
    // while the session is connecting.
    _returnProbe->stop();
    qCDebug(GstVideoReceiverLog) << "Reconnecting (attempt" << _supervisor->attempts() << ")" << _redactedUri();
    _ensureSession();
}

void GstReceiverWorker::decodingChanged(bool decoding)
{
    if (decoding) {
        _status.lastError.clear();
    }
    if (_status.decoding != decoding) {
        _status.decoding = decoding;
        emit statusChanged(_status);
    }
}

void GstReceiverWorker::decoderChanged(const QString &factoryName)
{
    if (_status.decoderName != factoryName) {
        _status.decoderName = factoryName;
        emit statusChanged(_status);
    }
}

void GstReceiverWorker::decoderFailing()
{
    // Reported as not fatal, so the whole session is rebuilt after the backoff instead of just the
    // decoder.
    onSessionFailed({QStringLiteral("decoder failing"), _tr("The video decoder keeps failing."), false});
}

void GstReceiverWorker::streamingStarted()
{
    _supervisor->markStreaming();
}

void GstReceiverWorker::_startRecording(const GstReceiverRequest::RecordingRequest &recording)
{
    if (!_request.active) {
        return;
    }
    // Refused only after a halt. While the stream is connecting or waiting to reconnect, the
    // recording is kept and _startSession hands it over.
    if (_supervisor->phase() == StreamSupervisor::Phase::Failed) {
        emit errorOccurred(_tr("Unable to record video: the video stream has stopped."));
        return;
    }
    RecordingProgress progress;
    progress.basePath = recording.path;
    progress.format = recording.format;
    _recording = progress;
    _setRecordingStatus(true);
    if (_session) {
        // The first part goes out under the bare path, while later reports are matched against
        // recordingPartPath, so that function has to return the bare path for the initial part
        // number.
        _session->setRecording(RecordingBranch::Request{recording.path, recording.format});
    }
}

void GstReceiverWorker::onRecordingStarted(const QString &path)
{
    // Reports are matched by path, so a late one from an earlier part is still forwarded but does
    // not mark the current part as started.
    if (_recording && (path == recordingPartPath(_recording->basePath, _recording->part))) {
        _recording->partStarted = true;
        // Set by the first part only; later parts keep this start time.
        if (!_recording->startedNs) {
            _recording->startedNs = VideoStatsTracker::steadyNowNs();
        }
    }
    emit recordingStarted(path);
}

void GstReceiverWorker::onRecordingFinished(const QString &path, const QString &error)
{
    emit recordingFinished(path, error);
}

void GstReceiverWorker::onRecordingFailed(const QString &path, const QString &error, bool fileStarted)
{
    // Only a failure of the current part ends the recording; an older file failing late must not
    // stop the one now being written.
    if (_recording && (path == recordingPartPath(_recording->basePath, _recording->part))) {
        _clearRecording();
    }
    if (!fileStarted) {
        emit errorOccurred(_tr("Video recording failed: %1").arg(error));
    }
}

void GstReceiverWorker::onRecordingSplit(const QString &path)
{
    if (!_recording || (path != recordingPartPath(_recording->basePath, _recording->part))) {
        return;
    }
    // Clearing partStarted along with the step to the next number keeps the teardown from counting
    // the same part twice.
    if (_recording->partStarted) {
        ++_recording->part;
        _recording->partStarted = false;
    }
    // With no session, or one that is stopping, the new part number just stays in _recording for
    // the next _startSession.
    if (_session && !_session->stopping()) {
        _session->setRecording(RecordingBranch::Request{recordingPartPath(_recording->basePath, _recording->part), _recording->format});
    }
}

void GstReceiverWorker::_clearRecording()
{
    // The session is not told, so this fits only where it is gone, about to go, or has itself
    // reported the failure.
    if (_recording) {
        _recording.reset();
        _setRecordingStatus(false);
    }
}

void GstReceiverWorker::_setRecordingStatus(bool recording)
{
    // Like the other setters, emits only on a real change, since each signal carries the whole
    // record.
    if (_status.recording != recording) {
        _status.recording = recording;
        emit statusChanged(_status);
    }
}

void GstReceiverWorker::_setLastError(const QString &error)
{
    if (_status.lastError != error) {
        _status.lastError = error;
        emit statusChanged(_status);
    }
}

void GstReceiverWorker::_setStats(const VideoStreamStats &stats)
{
    if (stats != _status.stats) {
        _status.stats = stats;
        emit statusChanged(_status);
    }
}

void GstReceiverWorker::dumpPipelineGraph(const QString &tag)
{
    if (!_session || !_session->pipeline()) {
        qCDebug(GstVideoReceiverLog) << "No running pipeline to dump";
        return;
    }
    _dumper.snapshot(_session->pipeline(), tag);
}

void GstReceiverWorker::stop()
{
    // Set before the teardown, so that anything reaching _ensureSession afterwards starts no new
    // session.
    _request.active = false;
    _teardownSession();
    _stopSupervisor();
    // On the application's main thread quit() would end the application's own event loop, so only
    // a separate thread is told to quit.
    if (QThread *thread = this->thread(); thread && (thread != QCoreApplication::instance()->thread())) {
        thread->quit();
    }
}

void GstReceiverWorker::_onWatchdogTick()
{
    if (!_session) {
        return;
    }
    if (_timing.onTick) {
        _timing.onTick();
    }
    DecodingBranch *display = _session->displayBranch();
    if (++_tickCount >= gpuSummaryEveryTicks) {
        _tickCount = 0;
        if (display) {
            const DecodingBranch::GpuPathSummary summary = display->gpuPathSummary();
            if (summary.gpuFrames != 0) {
                qCDebug(GstVideoReceiverLog).noquote() << "GPU path live" << _redactedUri() << summary.text;
            }
        }
    }
    if (_supervisor->phase() == StreamSupervisor::Phase::Streaming) {
        FrameRateMeter::Sample sample;
        // Starts from the last published values, so fields that nothing fills in this tick keep
        // what they had.
        VideoStreamStats stats = _statsTracker->stats();
        if (display) {
            const DecodingBranch::Stats branch = display->stats();
            sample.frames = branch.framesDelivered;
            sample.dropped = branch.framesDropped;
            stats.gpuPath = branch.lastPath;
            stats.decoder = display->decoderName();
            stats.hardwareDecoder = display->hardwareDecoder();
            stats.gpuFallbacks = static_cast<qint64>(branch.gpuFallbacks);
            stats.decoderRestarts = static_cast<qint64>(branch.decoderRestarts);
        }
        _session->collectStats(sample, stats);
        if (_statsTracker->fill(sample, stats, _recording ? &*_recording : nullptr)) {
            _setStats(_statsTracker->stats());
        }
    }
    const qint64 now = GStreamer::steadyNowMs();
    qint64 lastSource = _activity.lastSourceMs.load(std::memory_order_relaxed);
    // 0 means no source time yet, so the first tick starts the clock. If another thread stores a
    // time in between, the exchange fails and leaves that time in expected, which is then used
    // instead of being overwritten.
    if (lastSource == 0) {
        qint64 expected = 0;
        if (_activity.lastSourceMs.compare_exchange_strong(expected, now)) {
            lastSource = now;
        } else {
            lastSource = expected;
        }
    }
    // With a 3 s timeout, RTSP gets 8000 ms until its first buffer and 3000 ms after that. Exactly
    // 3000 ms still passes, and since this is checked once a tick, the report can come up to one
    // interval late.
    const qint64 limit = (_activity.sourceBuffers.load() > 0) ? _activity.timeoutMs : (_activity.timeoutMs + _activity.startupGraceMs);
    const qint64 elapsed = now - lastSource;
    if (elapsed > limit) {
        qCDebug(GstVideoReceiverLog) << "Stream timeout, no frames for" << elapsed << "ms" << _redactedUri();
        // Taken before the teardown, which removes the pipeline the snapshot shows.
        _dumper.snapshot(_session->pipeline(), QStringLiteral("pipeline-watchdog-timeout"));
        _teardownSession();
        _recover({QStringLiteral("source watchdog"), _tr("No video received for %1 s.").arg(elapsed / 1000), false});
        return;
    }
    const qint64 sinceFrame = now - _activity.lastFrameMs.load(std::memory_order_relaxed);
    // Reached only while the source is within its limit, so data arrives but no pictures come out.
    // After twice the timeout, 6000 ms for 3 s, the decoder alone is restarted and the session
    // with its recording goes on.
    if (display && display->decoder() && (sinceFrame > 2 * _activity.timeoutMs)) {
        qCDebug(GstVideoReceiverLog) << "Video decoder timeout, no frames for" << sinceFrame << "ms" << _redactedUri();
        _dumper.snapshot(_session->pipeline(), QStringLiteral("pipeline-decoder-timeout"));
        if (!_session->stopping()) {
            display->restartDecoder(QStringLiteral("decoder watchdog"));
        }
    }
}
