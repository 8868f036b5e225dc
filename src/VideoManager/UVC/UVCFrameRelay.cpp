/*
 * Passes frames from whichever thread emits them to the target sink on the relay's thread.
 * _onFrame and _deliver share one pending slot and a queued flag under the mutex, so frames
 * arriving before a delivery runs replace each other and the last one is shown.
 */
#include "UVCFrameRelay.h"

#include "SharedVideoFrame.h"

#include <QtCore/QThread>

MOX_LOGGING_CATEGORY(UVCFrameRelayLog, "Video.UVCFrameRelay")

UVCFrameRelay::UVCFrameRelay(QObject *parent)
    : QObject(parent)
{
    (void) connect(&_inputSink, &QVideoSink::videoFrameChanged, this, &UVCFrameRelay::_onFrame, Qt::DirectConnection);
}

UVCFrameRelay::~UVCFrameRelay()
{
    // Members are destroyed in reverse order, so the sink outlives the mutex and the pending frame
    // that _onFrame uses.
    _inputSink.disconnect(this);
}

void UVCFrameRelay::setOrientation(int rotation, bool mirror)
{
    // Negative angles wrap and odd ones round down: -90 gives 270, 100 gives 90.
    const int normalized = ((rotation % 360) + 360) % 360;
    _rotation = (normalized / 90) * 90;
    _mirror = mirror;
}

void UVCFrameRelay::_onFrame(const QVideoFrame &frame)
{
    QMutexLocker locker(&_mutex);
    _pending = frame;
    if (_queued) {
        return;
    }
    _queued = true;
    locker.unlock();
    if (QThread::currentThread() == thread()) {
        _deliver();
    } else {
        (void) QMetaObject::invokeMethod(this, &UVCFrameRelay::_deliver, Qt::QueuedConnection);
    }
}

void UVCFrameRelay::_deliver()
{
    QMutexLocker locker(&_mutex);
    const QVideoFrame frame = std::exchange(_pending, QVideoFrame());
    // Cleared under the same lock that empties the slot, so a frame arriving during setVideoFrame
    // queues its own delivery.
    _queued = false;
    locker.unlock();

    QVideoSink *target = _target.data();
    if (!target) {
        return;
    }
    target->setVideoFrame(frame.isValid() ? orient(frame, _rotation, _mirror) : frame);
}

QVideoFrame UVCFrameRelay::orient(const QVideoFrame &frame, int rotation, bool mirror)
{
    const int own = static_cast<int>(frame.rotationAngle());
    // An existing mirror reverses the turn: a mirrored frame at 0 asked for 90 stores 270.
    const int turned = (((frame.mirrored() ? 360 - rotation : rotation) + own) % 360);
    const bool mirrored = (mirror != frame.mirrored());
    if ((turned == own) && (mirrored == frame.mirrored())) {
        return frame;
    }
    // Metadata is shared between copies of a frame: the turned frame gets its own.
    QVideoFrame shown = shareVideoFrame(frame);
    shown.setRotationAngle(static_cast<QVideoFrame::RotationAngle>(turned));
    shown.setMirrored(mirrored);
    return shown;
}
