/*
 * Plays the receiver's source through a QMediaPlayer and tries again when the stream fails.
 * _start() closes the current player, checks the address and queues _open(), which creates the new
 * player and binds the video sink. Arriving frames restart a clock that the watchdog compares with
 * the timeout. Player errors, the end of the stream and missing frames all lead to _fail(), which
 * closes the player and reports to the supervisor; its reconnectDue signal runs _start() again.
 */
#include "QtMultimediaVideoReceiver.h"

#include "MOXNetworkHelper.h"
#include "StreamSupervisor.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaMetaData>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

MOX_LOGGING_CATEGORY(QtMultimediaVideoReceiverLog, "Video.QtMultimediaVideoReceiver")

namespace {

constexpr int _watchdogIntervalMs = 1000;
// Added to the configured timeout only until the first frame, as connecting takes longer than the
// gap between frames.
constexpr qint64 _firstFrameGraceMs = 5000;

} // namespace

QtMultimediaVideoReceiver::QtMultimediaVideoReceiver(QObject *parent)
    : VideoReceiver(parent)
    , _supervisor(new StreamSupervisor(this, ExponentialBackoff(1000, 2.0, 30000)))
    , _statsTracker(_supervisor)
{
    (void) connect(_supervisor, &StreamSupervisor::stateChanged, this, &QtMultimediaVideoReceiver::_setState);
    (void) connect(_supervisor, &StreamSupervisor::reconnectDue, this, &QtMultimediaVideoReceiver::_start);
    _watchdog.setInterval(_watchdogIntervalMs);
    (void) connect(&_watchdog, &QTimer::timeout, this, &QtMultimediaVideoReceiver::_onWatchdog);
}

// The player is disconnected before its sink and source are cleared, so that those changes cannot
// call back into an object being destroyed. As a child of this object, the player is deleted by
// QObject afterwards.
QtMultimediaVideoReceiver::~QtMultimediaVideoReceiver()
{
    _destroying = true;
    _watchdog.stop();
    (void) disconnect(_frameConnection);
    if (_player) {
        _player->disconnect(this);
        _player->setVideoSink(nullptr);
        _player->setSource(QUrl());
    }
}

QString QtMultimediaVideoReceiver::_safeUri() const
{
    return MOXNetworkHelper::redactedUrl(source().uri);
}

// Compares with the settings the player was opened with. A change of autoReconnect alone is
// applied without interrupting the picture, while a new address, timeout or latency setting
// restarts the stream.
void QtMultimediaVideoReceiver::onSourceChanged()
{
    const SourceConfig &now = source();
    const bool sameStream = (now.uri == _openedSource.uri) && (now.timeoutS == _openedSource.timeoutS)
                            && (now.lowLatency == _openedSource.lowLatency) && (now.jitterLatencyMs == _openedSource.jitterLatencyMs);
    if ((_player || _supervisor->reconnectPending()) && sameStream) {
        (void) _supervisor->applyAutoReconnect(now.autoReconnect);
        _openedSource.autoReconnect = now.autoReconnect;
        return;
    }
    onRestart();
}

// Serves both directions: when active() is false, _start() closes the player and stops the
// supervisor without opening anything.
void QtMultimediaVideoReceiver::onActiveChanged()
{
    _supervisor->reset();
    _start();
}

void QtMultimediaVideoReceiver::onRestart()
{
    _supervisor->reset();
    _start();
}

// Losing the sink during playback restarts the stream. The restart has already cleared _player, so
// the binding below then only updates the frame connection, and the queued _open() binds the new
// player.
void QtMultimediaVideoReceiver::onVideoOutputChanged()
{
    if (_player && _player->videoSink() && !videoSink()) {
        onRestart();
    }
    _bindVideoSink();
    _lastFrame.restart();
}

// Answers at once with recordingFinished, so a caller waiting for the end of the recording is not
// left hanging.
void QtMultimediaVideoReceiver::onStartRecording(const QString &path, VideoReceiver::FileFormat format)
{
    Q_UNUSED(format);
    // This Qt cannot feed decoded frames into a recorder (no frame input for capture sessions).
    qCWarning(QtMultimediaVideoReceiverLog) << "Not recording" << name() << "to" << path << "- not supported by this receiver";
    emit recordingFinished(path, tr("Recording is not supported with the Qt Multimedia video backend. Choose GStreamer to record."));
}

void QtMultimediaVideoReceiver::onStopRecording()
{
}

// The address is resolved here only to report a bad one early; _open() resolves it again, because
// the source may change before it runs.
void QtMultimediaVideoReceiver::_start()
{
    _close();
    if (!active() || source().uri.isEmpty()) {
        _supervisor->stop();
        return;
    }
    if (!_resolveSource(source().uri)) {
        qCWarning(QtMultimediaVideoReceiverLog) << name() << "can't play" << _safeUri();
        _supervisor->stop();
        emit errorOccurred(tr("Unable to play the video stream %1.").arg(_safeUri()));
        return;
    }
    _supervisor->beginAttempt();
    // Several calls before the event loop runs lead to one _open(), which reads the latest source.
    // Queuing also puts it behind the deletion posted by _close(), so the old player is gone
    // before the new one opens its stream.
    if (!_openQueued) {
        _openQueued = true;
        (void) QMetaObject::invokeMethod(this, &QtMultimediaVideoReceiver::_open, Qt::QueuedConnection);
    }
}

void QtMultimediaVideoReceiver::_open()
{
    _openQueued = false;
    const std::optional<Source> resolved = _resolveSource(source().uri);
    // The receiver may have been deactivated or given another address since the call was queued,
    // so the conditions are checked again.
    if (_player || !active() || !resolved || _destroying) {
        return;
    }
    // The snapshot that onSourceChanged() compares with; it must describe the settings this player
    // really uses.
    _openedSource = source();
    _player = new QMediaPlayer(this);
    (void) connect(_player, &QMediaPlayer::mediaStatusChanged, this, &QtMultimediaVideoReceiver::_onMediaStatusChanged);
    (void) connect(_player, &QMediaPlayer::errorOccurred, this,
                   [this](QMediaPlayer::Error, const QString &errorString) { _fail(errorString); });
    _bindVideoSink();

    if (resolved->sdp.isEmpty()) {
        _player->setSource(resolved->url);
    } else {
        // This Qt's GStreamer player finds no demuxer for a description read from a device; it
        // opens the description as a file through the "sdp" scheme instead. The file lives as
        // long as the player.
        auto *file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/mox-stream-XXXXXX.sdp"), _player);
        // The flush is needed because the player opens the file by name while this object still
        // has unwritten data in its buffer. If any step fails, the description is offered from
        // memory instead.
        if (!file->open() || (file->write(resolved->sdp) != resolved->sdp.size()) || !file->flush()) {
            qCWarning(QtMultimediaVideoReceiverLog) << name() << "can't write the stream description:" << file->errorString();
            auto *buffer = new QBuffer(_player);
            buffer->setData(resolved->sdp);
            (void) buffer->open(QIODevice::ReadOnly);
            _player->setSourceDevice(buffer, resolved->url);
        } else {
            // "sdp://" with an empty authority, then the absolute path.
            _player->setSource(QUrl(QStringLiteral("sdp://") + QFileInfo(file->fileName()).absoluteFilePath()));
        }
    }
    qCDebug(QtMultimediaVideoReceiverLog) << name() << "playing" << _safeUri();
    // The wait for the first frame counts from here, so the clock must run before the watchdog
    // does.
    _lastFrame.start();
    _watchdog.start();
    _player->play();
}

// Clears _player before anything else happens to it, so late frames, watchdog ticks and repeated
// failures find null and return. The queued deletion uses the player as its context and is dropped
// if the player has already been deleted with its parent.
void QtMultimediaVideoReceiver::_close()
{
    _watchdog.stop();
    if (QMediaPlayer *player = std::exchange(_player, nullptr)) {
        player->disconnect(this);
        // Never deleted inside one of its own signal handlers.
        (void) QMetaObject::invokeMethod(player, [player]() {
            player->setVideoSink(nullptr);
            player->setSource(QUrl());
            delete player;
        }, Qt::QueuedConnection);
    }
    (void) _statsTracker.reset();
    _frameCount = 0;
    _hardwareFrame = false;
    _setDecoding(false);
    _setStats(_statsTracker.stats());
}

// The frame signal is reconnected only when the sink changes, since a second connection would
// count each frame twice. The player is given the sink every time, because a new player needs it
// even if the sink is the same.
void QtMultimediaVideoReceiver::_bindVideoSink()
{
    QVideoSink *sink = videoSink();
    if (sink != _frameSink.data()) {
        (void) disconnect(_frameConnection);
        _frameSink = sink;
        if (sink) {
            _frameConnection = connect(sink, &QVideoSink::videoFrameChanged, this, &QtMultimediaVideoReceiver::_onVideoFrame);
        }
    }
    if (_player) {
        _player->setVideoSink(sink);
    }
    // Without a sink no frame can arrive to update the decoding state.
    if (!sink) {
        _setDecoding(false);
    }
}

void QtMultimediaVideoReceiver::_onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::BufferedMedia:
        _supervisor->markStreaming();
        break;
    // The end of the media counts as a failure, so the stream can be reconnected.
    case QMediaPlayer::EndOfMedia:
        _fail(tr("the stream ended"));
        break;
    case QMediaPlayer::InvalidMedia:
        _fail(_player ? _player->errorString() : QString());
        break;
    default:
        break;
    }
}

void QtMultimediaVideoReceiver::_onVideoFrame(const QVideoFrame &frame)
{
    // The sink outlives the player and its connection survives _close(), so a frame may still
    // arrive when there is no player.
    if (!_player || !frame.isValid()) {
        return;
    }
    _lastFrame.restart();
    ++_frameCount;
    _hardwareFrame = (frame.handleType() != QVideoFrame::NoHandle);
    _setVideoSize(displaySize(frame));
    _supervisor->markStreaming();
    _setDecoding(true);
}

void QtMultimediaVideoReceiver::_onWatchdog()
{
    if (!_player) {
        return;
    }
    // With a timeout of 3 s, the first frame may take 3 * 1000 + 5000 = 8000 ms and each later one
    // 3000 ms.
    const qint64 limitMs = source().timeoutS * 1000 + ((_frameCount == 0) ? _firstFrameGraceMs : 0);
    // Without a sink no frames are expected, so their absence is not a failure.
    if (_frameSink && _lastFrame.isValid() && (_lastFrame.elapsed() > limitMs)) {
        _fail(tr("no video for %1 s").arg(limitMs / 1000));
        return;
    }
    if (_frameCount <= 0) {
        return;
    }
    // Starts from the current values, so fields not set here keep what they had.
    VideoStreamStats stats = _statsTracker.stats();
    stats.decoder = QStringLiteral("Qt Multimedia");
    stats.gpuPath = _hardwareFrame ? QStringLiteral("GPU") : QStringLiteral("CPU");
    const auto codec = _player->metaData().value(QMediaMetaData::VideoCodec).value<QMediaFormat::VideoCodec>();
    stats.codec = (codec == QMediaFormat::VideoCodec::Unspecified) ? QString() : QMediaFormat::videoCodecDescription(codec);
    FrameRateMeter::Sample sample;
    sample.frames = static_cast<quint64>(_frameCount);
    if (_statsTracker.fill(sample, stats, nullptr)) {
        _setStats(_statsTracker.stats());
    }
}

// The player may report one problem both as an error and as invalid media. The first call clears
// _player through _close(), so the second returns and the failure is counted once.
void QtMultimediaVideoReceiver::_fail(const QString &reason)
{
    if (!_player) {
        return;
    }
    _close();
    // The player's own text may contain the stream address, so it is redacted before it reaches
    // the supervisor, the log or the user.
    const QString safeReason = MOXNetworkHelper::redactUrlInText(reason, QUrl(source().uri));
    const StreamSupervisor::FailureAction action = _supervisor->reportFailure(safeReason, false, source().autoReconnect);
    // While a retry is pending only the log hears of the failure; errorOccurred is kept for when
    // the supervisor has stopped.
    if (!action.stopped) {
        qCDebug(QtMultimediaVideoReceiverLog) << name() << "failed, reconnecting in" << action.delayMs << "ms:" << safeReason;
        return;
    }
    qCDebug(QtMultimediaVideoReceiverLog) << name() << "failed:" << safeReason;
    emit errorOccurred(tr("Video stream failed: %1").arg(safeReason));
}
