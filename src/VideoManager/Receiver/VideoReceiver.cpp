/*
 * Checks the requests made to a video receiver, stores them and passes them to the
 * implementation's hooks; the protected setters carry results the other way and emit only on a
 * change. Values are stored before the hook or signal runs, so whoever reads the getters from
 * there sees the new value. Recording and screenshots go through here too, the latter read
 * straight from the output's sink without involving the implementation.
 */
#include "VideoReceiver.h"

#include <QtCore/QCoreApplication>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>

MOX_LOGGING_CATEGORY(VideoReceiverLog, "Video.VideoReceiver")

VideoReceiver::VideoReceiver(QObject *parent)
    : QObject(parent)
{
}

VideoReceiver::~VideoReceiver()
{
    // The connected lambda calls a pure virtual hook, and the derived part is already gone here,
    // so an item destroyed from now on must not reach it.
    QObject::disconnect(_outputConnection);
}

void VideoReceiver::setSource(const SourceConfig &source)
{
    if (source == _source) {
        return;
    }
    _source = source;
    onSourceChanged();
}

void VideoReceiver::setActive(bool active)
{
    if (active == _active) {
        return;
    }
    _active = active;
    onActiveChanged();
}

void VideoReceiver::restart()
{
    // An inactive receiver ignores this; changed options are picked up when it is next activated.
    if (_active) {
        onRestart();
    }
}

void VideoReceiver::setVideoOutput(QQuickItem *item)
{
    // Removing an output when none is registered, or when the item has already been destroyed, is
    // no change and does not reach the implementation.
    if (!item && !_videoOutput) {
        return;
    }
    if (item != _videoOutput) {
        // Without this, the destruction of the previous item would clear the pointer to the new
        // one.
        QObject::disconnect(_outputConnection);
        _outputConnection = {};
        _videoOutput = item;
        if (item) {
            _outputConnection = connect(item, &QObject::destroyed, this, [this]() {
                _videoOutput.clear();
                onVideoOutputChanged();
            });
        }
    }
    // Also for the same item again: the implementation re-attaches its sink.
    onVideoOutputChanged();
}

QQuickItem *VideoReceiver::videoOutput() const
{
    return _videoOutput.data();
}

QVideoSink *VideoReceiver::videoSink() const
{
    if (!_videoOutput) {
        return nullptr;
    }
    // An item without such a property yields an invalid QVariant, which converts to null, so
    // callers need only one null check.
    return _videoOutput->property("videoSink").value<QVideoSink *>();
}

// Refuses with errorOccurred and leaves the implementation untouched. The active check comes
// first, so an inactive stream with an empty path reports the inactive stream.
void VideoReceiver::startRecording(const QString &path, FileFormat format)
{
    QString message;
    if (!_active) {
        qCWarning(VideoReceiverLog) << "Not recording" << _name << "- the stream is not active";
        message = tr("Unable to record video: the video stream is not active.");
    } else if (path.isEmpty()) {
        qCWarning(VideoReceiverLog) << "Not recording" << _name << "- no file name";
        message = tr("Unable to record video: no file name.");
    }
    if (!message.isEmpty()) {
        emit errorOccurred(message);
        return;
    }
    onStartRecording(path, format);
}

void VideoReceiver::stopRecording()
{
    onStopRecording();
}

bool VideoReceiver::takeScreenshot(const QString &path, const VideoScreenshot::Exif &exif) const
{
    QVideoSink *sink = videoSink();
    if (!sink) {
        qCWarning(VideoReceiverLog) << "No video output to take a screenshot from" << _name;
        return false;
    }
    return VideoScreenshot::save(sink->videoFrame(), path, exif);
}

QSize VideoReceiver::displaySize(const QVideoFrame &frame)
{
    if (!frame.isValid()) {
        return QSize();
    }
    const QRect viewport = frame.surfaceFormat().viewport();
    // For example, a 1920x1088 frame with a 1920x1080 viewport turned by 90 gives 1080x1920; by
    // 270, 270 % 180 = 90 swaps the sides as well, while 180 keeps 1920x1080.
    QSize size = viewport.isValid() ? viewport.size() : frame.size();
    // This Qt's frame format carries no rotation of its own; only the frame's counts.
    if ((static_cast<int>(frame.rotationAngle()) % 180) != 0) {
        size.transpose();
    }
    return size;
}

QString VideoReceiver::fileFormatExtension(FileFormat format)
{
    switch (format) {
    case Mov:
        return QStringLiteral("mov");
    case Mp4:
        return QStringLiteral("mp4");
    case Mkv:
    default:
        return QStringLiteral("mkv");
    }
}

// Connecting to Streaming emits both signals, Connecting to Reconnecting only stateChanged. The
// old streaming flag has to be read before _state is overwritten.
void VideoReceiver::_setState(State state)
{
    if (state == _state) {
        return;
    }
    const bool wasStreaming = (_state == Streaming);
    _state = state;
    emit stateChanged(state);
    if (wasStreaming != (state == Streaming)) {
        emit streamingChanged(state == Streaming);
    }
}

void VideoReceiver::_setRecording(bool recording)
{
    if (recording != _recording) {
        _recording = recording;
        emit recordingChanged(recording);
    }
}

void VideoReceiver::_setVideoSize(QSize size)
{
    if (size != _videoSize) {
        _videoSize = size;
        emit videoSizeChanged(size);
    }
}

void VideoReceiver::_setStats(const VideoStreamStats &stats)
{
    if (stats != _stats) {
        _stats = stats;
        emit statsChanged(stats);
    }
}

void VideoReceiver::_setDecoding(bool decoding)
{
    if (decoding != _decoding) {
        _decoding = decoding;
        emit decodingChanged(decoding);
    }
}

void VideoReceiver::_setLastError(const QString &error)
{
    if (error != _lastError) {
        _lastError = error;
        emit lastErrorChanged(error);
    }
}

QString recordingComment()
{
    // Both values go into one arg() call, so a "%2" inside the application name is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
}
