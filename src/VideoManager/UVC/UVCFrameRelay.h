#pragma once

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(UVCFrameRelayLog)

/// Carries the USB camera's frames from the capture session to the display sink: keeps only the
/// newest frame (a slow GUI thread drops frames instead of queueing them) and delivers it on the
/// relay's thread with the rotation and mirror the settings ask for.
class UVCFrameRelay : public QObject
{
    Q_OBJECT

public:
    explicit UVCFrameRelay(QObject *parent = nullptr);
    ~UVCFrameRelay() override;

    /// The capture session renders into this sink.
    QVideoSink *inputSink() { return &_inputSink; }
    /// Clockwise degrees (0, 90, 180, 270), then a left-right mirror; used from the next frame.
    void setOrientation(int rotation, bool mirror);
    int rotation() const { return _rotation; }
    bool mirror() const { return _mirror; }
    void setTarget(QVideoSink *target) { _target = target; }
    QVideoSink *target() const { return _target.data(); }

    /// The displayed form of `frame` for an orientation: the frame itself when nothing changes.
    static QVideoFrame orient(const QVideoFrame &frame, int rotation, bool mirror);

private:
    void _onFrame(const QVideoFrame &frame);
    void _deliver();

    QVideoSink _inputSink;
    QPointer<QVideoSink> _target;
    int _rotation = 0;
    bool _mirror = false;
    QMutex _mutex;
    QVideoFrame _pending;
    bool _queued = false;
};
