/*
 * Keeps a receiver on the GUI thread and a worker on its own thread in step. Changes of source,
 * activity, output and recording are gathered in _request and posted as a complete copy rather
 * than as single changes. Status comes back through queued signals and is written into the
 * receiver's properties. The display sink bin and its controller are built, pointed at another
 * output or released here, before the request that carries the bin is posted.
 */
#include "GstVideoReceiver.h"

#include "GStreamer.h"
#include "MOXQVideoSinkController.h"

#include <QtCore/QDeadlineTimer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>

#include <gst/gst.h>

Q_DECLARE_LOGGING_CATEGORY(MOXQVideoSinkControllerLog)

GstVideoReceiver::GstVideoReceiver(QObject *parent)
    : GstVideoReceiver(GstReceiverWorker::Timing(), parent)
{
}

GstVideoReceiver::GstVideoReceiver(const GstReceiverWorker::Timing &timing, QObject *parent)
    : VideoReceiver(parent)
    , _thread(new QThread(this))
    , _worker(new GstReceiverWorker(timing))
{
    // Status crosses from the worker's thread to this one in a queued call, which needs the type
    // registered.
    qRegisterMetaType<GstReceiverStatus>();
    qCDebug(GstVideoReceiverLog) << "Created" << this;
    (void) connect(_worker, &GstReceiverWorker::statusChanged, this, &GstVideoReceiver::_onWorkerStatus);
    (void) connect(_worker, &GstReceiverWorker::recordingStarted, this, &VideoReceiver::recordingStarted);
    (void) connect(_worker, &GstReceiverWorker::recordingFinished, this, &VideoReceiver::recordingFinished);
    (void) connect(_worker, &GstReceiverWorker::errorOccurred, this, &VideoReceiver::errorOccurred);
    _thread->setObjectName(QStringLiteral("GstVideoReceiver"));
    // The worker is created without a parent because an object that has one cannot be moved to
    // another thread. Its deletion is tied to the thread's end instead.
    _worker->moveToThread(_thread);
    (void) connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start(QThread::InheritPriority);
}

GstVideoReceiver::~GstVideoReceiver()
{
    // Nothing here calls quit(), so the wait below relies on stop() to end the thread.
    _invoke([](GstReceiverWorker *worker) { worker->stop(); });
    if (_thread->wait(QDeadlineTimer(workerStopTimeoutMs))) {
        qCDebug(GstVideoReceiverLog) << "Destroyed" << this;
    } else {
        qCWarning(GstVideoReceiverLog) << "Worker still busy after" << workerStopTimeoutMs << "ms; leaving it to finish on its own";
        QThread *thread = _thread;
        // As a child the thread would be deleted with this object, and destroying a QThread that
        // still runs aborts the program.
        thread->setParent(nullptr);
        (void) connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // If the thread finished before the connection above was made, no signal is left to delete
        // it.
        if (thread->isFinished()) {
            delete thread;
        }
    }
    _thread = nullptr;
    QObject::disconnect(_frameConnection);
    if (_controller) {
        _controller->prepareForRelease();
    }
    if (_sinkBin) {
        gst_object_unref(_sinkBin);
        _sinkBin = nullptr;
    }
}

void GstVideoReceiver::_invoke(std::function<void(GstReceiverWorker *)> function)
{
    // The lambda captures the worker and not this, so a call still queued does not touch a
    // receiver that is already destroyed.
    GstReceiverWorker *worker = _worker;
    (void) QMetaObject::invokeMethod(
        worker, [worker, function = std::move(function)]() { function(worker); }, Qt::QueuedConnection);
}

void GstVideoReceiver::_postRequest()
{
    _request.active = active();
    _request.name = name();
    const SourceConfig &config = source();
    _request.uri = config.uri;
    _request.timeoutS = config.timeoutS;
    _request.lowLatency = config.lowLatency;
    _request.jitterLatencyMs = config.jitterLatencyMs;
    _request.autoReconnect = config.autoReconnect;
    // The bin is handed over only while there is an output to show it on; without one the request
    // carries null although _sinkBin is kept for later.
    GstElement *shown = (_sinkBin && videoSink()) ? _sinkBin : nullptr;
    // The shared holder is replaced only when the element changes, so successive requests for one
    // bin share the same holder.
    if (shown != _request.videoSink.get()) {
        _request.videoSink = makeSharedGstElement(shown);
    }
    const GstReceiverRequest copy = _request;
    _invoke([copy](GstReceiverWorker *worker) { worker->applyRequest(copy); });
}

void GstVideoReceiver::onSourceChanged()
{
    _postRequest();
}

void GstVideoReceiver::onActiveChanged()
{
    _postRequest();
}

void GstVideoReceiver::_releaseDisplaySink()
{
    if (_controller) {
        if (_controller->thread() == QThread::currentThread()) {
            _controller->prepareForRelease();
        } else {
            qCCritical(MOXQVideoSinkControllerLog) << "called from wrong thread";
        }
        _controller->deleteLater();
        _controller = nullptr;
    }
    // Clearing both pointers makes the next _attachVideoSink() build a new bin instead of reusing
    // this one.
    if (_sinkBin) {
        gst_object_unref(_sinkBin);
        _sinkBin = nullptr;
    }
}

void GstVideoReceiver::onRestart()
{
    QObject::disconnect(_frameConnection);
    _releaseDisplaySink();
    if (QVideoSink *sink = videoSink()) {
        (void) _attachVideoSink(sink);
    }
    // The raised number sets this request apart from the one before, even when all settings are
    // equal.
    ++_request.restartGeneration;
    _postRequest();
}

void GstVideoReceiver::onVideoOutputChanged()
{
    QObject::disconnect(_frameConnection);
    if (QVideoSink *sink = videoSink()) {
        (void) _attachVideoSink(sink);
    } else {
        if (QQuickItem *item = videoOutput()) {
            qCWarning(GstVideoReceiverLog) << "Video output" << item << "has no videoSink; not displaying";
        }
        // The bin stays alive but is detached from its old output, ready for the next one.
        if (_controller) {
            _controller->setVideoSink(QPointer<QVideoSink>());
            _controller->setOutputItem(nullptr);
        }
    }
    _postRequest();
}

bool GstVideoReceiver::_attachVideoSink(QVideoSink *sink)
{
    QObject::disconnect(_frameConnection);
    if (_sinkBin && _controller) {
        _controller->setVideoSink(QPointer<QVideoSink>(sink));
    } else if (!_buildDisplaySink(sink)) {
        return false;
    }
    _controller->setOutputItem(videoOutput());
    _frameConnection = connect(sink, &QVideoSink::videoFrameChanged, this, &GstVideoReceiver::_onVideoFrameChanged);
    // The sink may already hold a frame, for which no change signal will come.
    const QSize size = displaySize(sink->videoFrame());
    if (size.isValid()) {
        _setVideoSize(size);
    }
    return true;
}

bool GstVideoReceiver::_buildDisplaySink(QVideoSink *sink)
{
    GStreamer::VideoSinkConfig config;
    config.conversionElement = sinkOptions().conversionElement;
    config.disablePar = sinkOptions().disablePar;
    config.gpuZeroCopy = sinkOptions().gpuZeroCopy;
    GstElement *bin = GStreamer::createVideoSink(config);
    MOXQVideoSinkController *controller = bin ? GStreamer::setupQVideoSinkElement(bin, sink, this) : nullptr;
    // The old pair is released only once the new one is complete; a failure leaves the members as
    // they were.
    if (bin && controller) {
        _releaseDisplaySink();
        _sinkBin = bin;
        _controller = controller;
        return true;
    }
    qCWarning(GstVideoReceiverLog) << "Unable to create the video sink for" << name();
    emit errorOccurred(tr("Unable to display video: the video sink could not be created."));
    if (bin) {
        gst_object_unref(bin);
    }
    return false;
}

void GstVideoReceiver::_onVideoFrameChanged(const QVideoFrame &frame)
{
    const QSize size = displaySize(frame);
    // An invalid size, as from an empty frame, is skipped, so the last known size stays.
    if (size.isValid() && (size != videoSize())) {
        _setVideoSize(size);
    }
}

void GstVideoReceiver::onStartRecording(const QString &path, VideoReceiver::FileFormat format)
{
    // A start while a recording is still wished for takes the next number, 1 and then 2, so the
    // requests differ even for the same path.
    const quint64 previous = _request.recording ? _request.recording->requestId : 0;
    _request.recording = GstReceiverRequest::RecordingRequest{path, format, previous + 1};
    _postRequest();
}

void GstVideoReceiver::onStopRecording()
{
    _request.recording.reset();
    _postRequest();
}

void GstVideoReceiver::_onWorkerStatus(const GstReceiverStatus &status)
{
    _setState(status.state);
    if (status.decoding != decoding()) {
        // Read before _setDecoding() changes it: the held frame is released only when decoding
        // goes from on to off.
        const bool wasDecoding = decoding();
        _setDecoding(status.decoding);
        if (wasDecoding && !status.decoding && _controller) {
            _controller->releaseFrame();
        }
    }
    if (status.decoderName != _decoderName) {
        _decoderName = status.decoderName;
        emit decoderNameChanged();
    }
    _setRecording(status.recording);
    _setStats(status.stats);
    _setLastError(status.lastError);
}

void GstVideoReceiver::dumpPipelineGraph(const QString &tag)
{
    _invoke([tag](GstReceiverWorker *worker) { worker->dumpPipelineGraph(tag); });
}
