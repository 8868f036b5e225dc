/*
 * Owns the VideoReceiver of one stream and supplies it with a source, sink options and a video
 * output. Changes to the enabled flag or the camera's stream info are gathered into one queued
 * _apply, which works out the address and switches the receiver on or off. Receiver signals are
 * forwarded as the controller's own, so listeners stay connected when setReceiver swaps the
 * receiver. _hasDecoded, together with the receiver's state, tells a stream that broke off from
 * one that has not shown a picture yet.
 */
#include "VideoStreamController.h"

#include "MOXNetworkHelper.h"
#include "MOXVideoStreamInfo.h"
#include "VideoSettings.h"
#include "VideoSourceTable.h"

#include <QtQuick/QQuickItem>

MOX_LOGGING_CATEGORY(VideoStreamControllerLog, "Video.VideoStreamController")

VideoStreamController::VideoStreamController(int index, VideoSettings *settings, QObject *parent)
    : QObject(parent)
    , _index(index)
    , _videoSettings(settings)
{
    // Only index 0 falls back to the aspect ratio setting in aspectRatio(), so only it has to
    // report changes of that setting.
    if ((_index == 0) && _videoSettings) {
        (void) connect(_videoSettings->aspectRatio(), &Fact::rawValueChanged, this, &VideoStreamController::aspectRatioChanged);
    }
}

// The receiver is deleted here rather than left to QObject's child cleanup, which runs after this
// class's members are gone. Clearing the member and disconnecting first keeps its last signals
// from reaching a controller that is being destroyed.
VideoStreamController::~VideoStreamController()
{
    if (VideoReceiver *receiver = _receiver) {
        _receiver = nullptr;
        receiver->disconnect(this);
        delete receiver;
    }
}

QString VideoStreamController::name() const
{
    return _index == 0 ? QStringLiteral("videoContent") : QStringLiteral("thermalVideo");
}

// Keeps the two streams from writing to the same file: "/video/flight.mp4" stays as it is for
// index 0 and becomes "/video/flight.thermalVideo.mp4" for the other.
QString VideoStreamController::filePathFor(const QString &path) const
{
    if (_index == 0) {
        return path;
    }
    const QString suffix = QLatin1Char('.') + name();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot counts as the start of an extension only after the last slash. In "/a.b/clip" the dot
    // is at 2 and the slash at 4, so the suffix goes at the end; the same happens when both are
    // -1.
    if (dot > slash) {
        return path.left(dot) + suffix + path.mid(dot);
    }
    return path + suffix;
}

MOXVideoStreamInfo *VideoStreamController::streamInfo() const
{
    return _streamInfo.data();
}

// A camera address takes precedence over the settings. Without one, only index 0 uses the
// configured source and other streams get nullopt. Timeout and latency come from the settings in
// both cases.
std::optional<VideoReceiver::SourceConfig> VideoStreamController::streamUri() const
{
    const VideoSourceSettings settings = VideoSources::readVideoSourceSettings(_videoSettings);
    QString uri;
    MOXVideoStreamInfo *info = _streamInfo.data();
    if (info && !info->uri().isEmpty()) {
        uri = VideoSources::cameraStreamUri(info->uri(), info->type(), info->encoding());
    } else if (_index == 0) {
        uri = VideoSources::sourceUriFor(settings);
    }
    return VideoSources::sourceConfigFor(uri, settings);
}

VideoReceiver::SinkOptions VideoStreamController::_sinkOptions() const
{
    const VideoSourceSettings settings = VideoSources::readVideoSourceSettings(_videoSettings);
    VideoReceiver::SinkOptions options;
    options.conversionElement = settings.videoConversionElement;
    options.disablePar = settings.disablePixelAspectRatio;
    // Either setting alone is enough to turn zero copy off.
    options.gpuZeroCopy = !settings.forceCpuVideoPath && (settings.forceVideoDecoder != 1);
    return options;
}

void VideoStreamController::setEnabled(bool enabled)
{
    if (enabled != _enabled) {
        _enabled = enabled;
        _scheduleApply();
    }
}

// Several changes before control returns to the event loop lead to a single _apply that sees their
// final values, so the receiver is not switched for values in between.
void VideoStreamController::_scheduleApply()
{
    if (_applyPending) {
        return;
    }
    _applyPending = true;
    (void) QMetaObject::invokeMethod(this, &VideoStreamController::_apply, Qt::QueuedConnection);
}

void VideoStreamController::_apply()
{
    // Cleared before anything is emitted, so a change made by a listener during this run can queue
    // another one.
    _applyPending = false;
    const std::optional<VideoReceiver::SourceConfig> source = streamUri();
    const QString uri = source ? source->uri : QString();
    if (uri != _uri) {
        _uri = uri;
        // A picture decoded from the previous address must not make the new one count as
        // reconnecting.
        _hasDecoded = false;
        _updateReconnecting();
        emit uriChanged();
    }
    // The address is worked out even without a receiver, so uri() and transport() stay current.
    if (!_receiver) {
        return;
    }
    const bool active = _enabled && source.has_value();
    if (!active) {
        _hasDecoded = false;
        _updateReconnecting();
    }
    qCDebug(VideoStreamControllerLog) << name() << "active:" << active << "uri:" << (source ? MOXNetworkHelper::redactedUrl(source->uri) : QString());
    if (active) {
        // The source goes in before activation, so the receiver starts with the new address. The
        // other branch reverses the order, so that an active receiver is switched off before it
        // gets another source.
        _receiver->setSource(*source);
        _receiver->setActive(true);
    } else {
        _receiver->setActive(false);
        if (source) {
            _receiver->setSource(*source);
        }
    }
}

void VideoStreamController::restart()
{
    if (!_receiver) {
        return;
    }
    // An inactive receiver gets the new options too, but is not started by this call.
    _receiver->setSinkOptions(_sinkOptions());
    if (_receiver->active()) {
        _receiver->restart();
    }
}

// Takes ownership of the receiver and deletes the previous one; null only removes it. The old
// values are read before the swap and compared at the end, so a replacement that looks the same
// causes no change signals from those comparisons.
void VideoStreamController::setReceiver(VideoReceiver *receiver)
{
    if (receiver == _receiver) {
        return;
    }
    const bool wasStreaming = streaming();
    const bool wasDecoding = decoding();
    const bool wasRecording = recording();
    const QSize oldSize = videoSize();
    const VideoStreamStats oldStats = stats();
    const QString oldError = lastError();

    if (VideoReceiver *old = _receiver) {
        // The member is cleared first: whatever runs while the old receiver goes away (its
        // destructor may wait for its threads) sees no half-destroyed receiver here.
        _receiver = nullptr;
        // Signals sent during deletion are not forwarded; the comparisons below report the outcome
        // instead.
        old->disconnect(this);
        delete old;
    }
    _hasDecoded = false;

    if (receiver) {
        _receiver = receiver;
        receiver->setParent(this);
        receiver->setName(name());
        (void) connect(receiver, &VideoReceiver::streamingChanged, this, &VideoStreamController::streamingChanged);
        (void) connect(receiver, &VideoReceiver::decodingChanged, this, [this](bool decoding) {
            // Only set here, never cleared, because a loss of decoding after a first picture is
            // just what _updateReconnecting has to recognise.
            if (decoding) {
                _hasDecoded = true;
            }
            _updateReconnecting();
            emit decodingChanged();
        });
        (void) connect(receiver, &VideoReceiver::stateChanged, this, [this](VideoReceiver::State state) {
            // A stopped receiver ends the episode: the next start counts as a first connection
            // until a picture is decoded.
            if (state == VideoReceiver::Stopped) {
                _hasDecoded = false;
            }
            _updateReconnecting();
        });
        (void) connect(receiver, &VideoReceiver::recordingChanged, this, &VideoStreamController::recordingChanged);
        (void) connect(receiver, &VideoReceiver::videoSizeChanged, this, [this](QSize size) {
            qCDebug(VideoStreamControllerLog) << name() << "video size" << size;
            emit videoSizeChanged();
            // aspectRatio() is derived from the video size, so both change together.
            emit aspectRatioChanged();
        });
        (void) connect(receiver, &VideoReceiver::statsChanged, this, &VideoStreamController::statsChanged);
        (void) connect(receiver, &VideoReceiver::recordingStarted, this, &VideoStreamController::recordingStarted);
        (void) connect(receiver, &VideoReceiver::recordingFinished, this, &VideoStreamController::recordingFinished);
        (void) connect(receiver, &VideoReceiver::errorOccurred, this, &VideoStreamController::errorOccurred);
        (void) connect(receiver, &VideoReceiver::lastErrorChanged, this, &VideoStreamController::lastErrorChanged);
        // Options and output are handed over before _apply, which may activate the receiver at
        // once.
        receiver->setSinkOptions(_sinkOptions());
        receiver->setVideoOutput(_videoOutput.data());
        _apply();
    }

    if (streaming() != wasStreaming) {
        emit streamingChanged();
    }
    if (decoding() != wasDecoding) {
        emit decodingChanged();
    }
    if (recording() != wasRecording) {
        emit recordingChanged(recording());
    }
    if (videoSize() != oldSize) {
        emit videoSizeChanged();
        emit aspectRatioChanged();
    }
    if (stats() != oldStats) {
        emit statsChanged();
    }
    if (lastError() != oldError) {
        emit lastErrorChanged();
    }
    _updateReconnecting();
}

// True only when a picture was decoded earlier, none is being decoded now and the receiver is not
// stopped. A first connection attempt gives false because _hasDecoded is still unset; the same
// state after a dropped stream gives true.
void VideoStreamController::_updateReconnecting()
{
    const bool reconnecting = _hasDecoded && _receiver && !_receiver->decoding() && (_receiver->state() != VideoReceiver::Stopped);
    if (reconnecting != _reconnecting) {
        _reconnecting = reconnecting;
        qCDebug(VideoStreamControllerLog) << name() << "reconnecting" << reconnecting;
        emit reconnectingChanged();
    }
}

void VideoStreamController::_streamInfoUpdated()
{
    emit streamInfoChanged();
    emit aspectRatioChanged();
    // Also reached when the info object is destroyed. As the call is queued, the address is looked
    // up later and not in the middle of that destruction.
    _scheduleApply();
}

void VideoStreamController::setStreamInfo(MOXVideoStreamInfo *info)
{
    if (info == _streamInfo.data()) {
        return;
    }
    // Without the disconnect, later changes or the destruction of the replaced info would still
    // trigger updates here.
    if (MOXVideoStreamInfo *old = _streamInfo.data()) {
        old->disconnect(this);
    }
    _streamInfo = info;
    if (info) {
        (void) connect(info, &MOXVideoStreamInfo::infoChanged, this, &VideoStreamController::_streamInfoUpdated);
        (void) connect(info, &QObject::destroyed, this, &VideoStreamController::_streamInfoUpdated);
    }
    _streamInfoUpdated();
}

void VideoStreamController::registerVideoOutput(QQuickItem *videoOutput)
{
    if (!videoOutput) {
        return;
    }
    if (videoOutput == _videoOutput) {
        qCDebug(VideoStreamControllerLog) << name() << "re-attaching video output" << videoOutput;
    } else {
        qCDebug(VideoStreamControllerLog) << name() << "video output" << videoOutput;
        _videoOutput = videoOutput;
    }
    // Registering the same item again still passes it on, which attaches it anew. Without a
    // receiver the item is only remembered, and setReceiver hands it over.
    if (_receiver) {
        _receiver->setVideoOutput(videoOutput);
    }
}

QQuickItem *VideoStreamController::videoOutput() const
{
    return _videoOutput.data();
}

void VideoStreamController::unregisterVideoOutput(QQuickItem *videoOutput)
{
    // Only the current output can be removed. If a new item registers before the old one
    // unregisters, the late call is ignored and the new item stays attached.
    if (!videoOutput || (videoOutput != _videoOutput)) {
        return;
    }
    qCDebug(VideoStreamControllerLog) << name() << "video output removed" << videoOutput;
    _videoOutput.clear();
    if (_receiver) {
        _receiver->setVideoOutput(nullptr);
    }
}

// Takes the first source available: the decoded size, the camera's info, the setting for index 0,
// then 1.0. A size of 1920 by 1080 gives about 1.78; the empty check also rules out a division by
// zero.
double VideoStreamController::aspectRatio() const
{
    const QSize size = videoSize();
    if (!size.isEmpty()) {
        return static_cast<double>(size.width()) / static_cast<double>(size.height());
    }
    if (MOXVideoStreamInfo *info = _streamInfo.data()) {
        return info->aspectRatio();
    }
    if ((_index == 0) && _videoSettings) {
        return _videoSettings->aspectRatio()->rawValue().toDouble();
    }
    return 1.0;
}

QString VideoStreamController::uri() const
{
    return _uri.isEmpty() ? QString() : MOXNetworkHelper::redactedUrl(_uri);
}

QString VideoStreamController::transport() const
{
    // Uses the stored address directly, since the label reveals no more than the scheme.
    return VideoSources::transportLabel(_uri);
}

// False without a receiver; otherwise the receiver's own result is returned.
bool VideoStreamController::takeScreenshot(const QString &path, const VideoScreenshot::Exif &exif) const
{
    if (!_receiver) {
        return false;
    }
    return _receiver->takeScreenshot(path, exif);
}
