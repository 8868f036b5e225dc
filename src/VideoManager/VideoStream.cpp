/*
 * Keeps a receiver running for as long as the stream is wanted. start() and stop() record that
 * wish in _wanted. A failed start, a receiver error and the end of the stream all meet in
 * _receiverStopped(), which clears the figures and arms a single-shot timer that leads back to
 * _startReceiver().
 */
#include "VideoStream.h"

#include "GstVideoReceiver.h"
#include "VideoStreamStats.h"

VideoStream::VideoStream(QObject *parent)
    : QObject(parent)
    , _receiver(new GstVideoReceiver(this))
    , _stats(new VideoStreamStats(this))
{
    _retryTimer.setSingleShot(true);
    _retryTimer.setInterval(retryIntervalMs);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &VideoStream::_startReceiver);
    (void) connect(_receiver, &GstVideoReceiver::frameReady, this, [this]() {
        // Decoding is reported from the first frame on; a successful start alone does not set it.
        _setDecoding(true);
        emit frameReady();
    });
    (void) connect(_receiver, &GstVideoReceiver::videoSizeChanged, this, &VideoStream::videoSizeChanged);
    (void) connect(_receiver, &GstVideoReceiver::statsUpdated, _stats, &VideoStreamStats::update);
    (void) connect(_receiver, &GstVideoReceiver::errorOccurred, this, &VideoStream::_receiverStopped);
    (void) connect(_receiver, &GstVideoReceiver::streamEnded, this, [this]() { _receiverStopped(tr("The video stream ended")); });
}

VideoStream::~VideoStream()
{
    _receiver->stop();
}

QSize VideoStream::videoSize() const
{
    return _receiver->videoSize();
}

QImage VideoStream::latestFrame() const
{
    return _receiver->latestFrame();
}

void VideoStream::start(const VideoSourceAddress &source, int jitterLatencyMs)
{
    _source = source;
    _jitterLatencyMs = jitterLatencyMs;
    // A second start() swaps the source and latency without announcing activeChanged again.
    if (!_wanted) {
        _wanted = true;
        emit activeChanged();
    }
    _startReceiver();
}

void VideoStream::stop()
{
    _retryTimer.stop();
    _receiver->stop();
    _stats->reset();
    _setDecoding(false);
    if (_wanted) {
        _wanted = false;
        emit activeChanged();
    }
}

void VideoStream::_startReceiver()
{
    // A retry that fires after stop() must not bring the receiver back.
    if (!_wanted) {
        return;
    }
    if (_receiver->start(_source, _jitterLatencyMs)) {
        // Clears the message left by an earlier failed attempt.
        _setLastError(QString());
    } else {
        _receiverStopped(_receiver->lastError());
    }
}

void VideoStream::_receiverStopped(const QString &error)
{
    _stats->reset();
    _setDecoding(false);
    _setLastError(error);
    // A refused address will not get better by waiting; anything else is tried again.
    if (_wanted && _source.isValid()) {
        // Starting a running timer restarts it, so several failures in a row leave one pending
        // retry.
        _retryTimer.start();
    }
}

void VideoStream::_setDecoding(bool decoding)
{
    if (_decoding != decoding) {
        _decoding = decoding;
        emit decodingChanged();
    }
}

void VideoStream::_setLastError(const QString &error)
{
    if (_lastError != error) {
        _lastError = error;
        emit lastErrorChanged();
    }
}
