/*
 * Turns the frames seen at a video sink into published stream figures. Each valid frame only
 * updates raw counters; the sample timer later feeds them through the rate meter, and _publish
 * signals when a figure differs. Attaching, detaching, a camera start, stop or device change, and
 * a vanished sink all go through _resetStats, which returns both the counters and the published
 * figures to their defaults.
 */
#include "UVCStreamMonitor.h"

#include "UVCCameraController.h"

#include <QtMultimedia/QCamera>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

MOX_LOGGING_CATEGORY(UVCStreamMonitorLog, "Video.UVCStreamMonitor")

namespace {

constexpr int _sampleIntervalMs = 1000;

FrameRateMeter::Clock _orSteadyClock(FrameRateMeter::Clock clock)
{
    return clock ? clock : FrameRateMeter::Clock(&FrameRateMeter::steadyNowMs);
}

} // namespace

// The meter is built from _clock, not from the moved-from argument, which relies on _clock being
// declared before _meter. Uptime and rates therefore use the same clock.
UVCStreamMonitor::UVCStreamMonitor(QObject *parent, FrameRateMeter::Clock clock)
    : QObject(parent)
    , _clock(_orSteadyClock(std::move(clock)))
    , _meter(_clock)
{
    _sampleTimer.setInterval(_sampleIntervalMs);
    (void) connect(&_sampleTimer, &QTimer::timeout, this, &UVCStreamMonitor::_sample);
}

UVCStreamMonitor::~UVCStreamMonitor()
{
    _disconnectAll();
}

void UVCStreamMonitor::_disconnectAll()
{
    // Stored handles are used because the sink or camera may already be destroyed; disconnecting
    // such a handle merely returns false.
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
    _connections.clear();
}

void UVCStreamMonitor::attach(QCamera *camera, QVideoSink *sink)
{
    if (!sink) {
        qCWarning(UVCStreamMonitorLog) << "attach without a video sink";
        return;
    }
    qCDebug(UVCStreamMonitorLog) << "attach" << camera << sink;
    // Old connections go first, otherwise attaching the same sink again would count each frame
    // twice.
    _disconnectAll();
    _sampleTimer.stop();
    _camera.clear();
    _sink.clear();

    _camera = camera;
    _sink = sink;
    _connections.append(connect(sink, &QVideoSink::videoFrameChanged, this, &UVCStreamMonitor::_onVideoFrame));
    if (camera) {
        _connections.append(connect(camera, &QCamera::activeChanged, this, &UVCStreamMonitor::_resetStats));
        _connections.append(connect(camera, &QCamera::cameraDeviceChanged, this, &UVCStreamMonitor::_updateCameraName));
        _connections.append(connect(camera, &QCamera::cameraDeviceChanged, this, &UVCStreamMonitor::_resetStats));
    }
    _resetStats();
    _updateCameraName();
    _sampleTimer.start();
}

void UVCStreamMonitor::detach()
{
    qCDebug(UVCStreamMonitorLog) << "detach" << _sink.data();
    _disconnectAll();
    _camera.clear();
    _sink.clear();
    _sampleTimer.stop();
    _resetStats();
    _updateCameraName();
}

void UVCStreamMonitor::_onVideoFrame(const QVideoFrame &frame)
{
    if (!frame.isValid()) {
        return;
    }
    ++_frames;
    _lastFrameSize = frame.size();
    _pixelFormat = frame.surfaceFormat().pixelFormat();
    _streamFrameRate = frame.surfaceFormat().frameRate();
    _hardwareFrames = (frame.handleType() != QVideoFrame::NoHandle);
}

void UVCStreamMonitor::_sample()
{
    // The QPointer turns null when the sink is destroyed without a detach, so the next tick does
    // the cleanup and stops the timer.
    if (!_sink) {
        _disconnectAll();
        _camera.clear();
        _sampleTimer.stop();
        _resetStats();
        _updateCameraName();
        return;
    }
    // Until a frame arrives the clock start stays unset, so uptime counts from the first sample
    // that sees a frame, not from attach.
    if (_frames == 0) {
        return;
    }
    const qint64 now = _clock();
    if (!_startTimeMs) {
        _startTimeMs = now;
    }
    // Starting from the published figures keeps the last value of whatever is not set below.
    VideoStreamStats stats = _stats;
    stats.codec = UVCCameraController::pixelFormatName(_pixelFormat);
    stats.gpuPath = _hardwareFrames ? QStringLiteral("GPU") : QStringLiteral("CPU");
    stats.uptimeMs = now - *_startTimeMs;

    FrameRateMeter::Sample sample;
    sample.frames = _frames;
    if (_meter.update(sample, stats)) {
        _publish(stats, _lastFrameSize, _streamFrameRate);
    }
}

void UVCStreamMonitor::_resetStats()
{
    _frames = 0;
    _lastFrameSize = QSize();
    _pixelFormat = QVideoFrameFormat::Format_Invalid;
    _streamFrameRate = 0;
    _hardwareFrames = false;
    _meter.reset();
    _startTimeMs.reset();
    _publish(VideoStreamStats(), QSize(), 0);
}

void UVCStreamMonitor::_publish(const VideoStreamStats &stats, QSize size, double rate)
{
    // qFuzzyCompare is relative and unsuitable near 0, so both rates are shifted by 1: 0 against
    // 30 compares 1 with 31.
    if ((stats == _stats) && (size == _videoSize) && qFuzzyCompare(rate + 1.0, _cameraFrameRate + 1.0)) {
        return;
    }
    _stats = stats;
    _videoSize = size;
    _cameraFrameRate = rate;
    emit statsChanged();
}

void UVCStreamMonitor::_updateCameraName()
{
    const QString name = _camera ? _camera->cameraDevice().description() : QString();
    if (name != _cameraName) {
        _cameraName = name;
        emit cameraNameChanged();
    }
}
