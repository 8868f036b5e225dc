#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtMultimedia/QVideoFrameFormat>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "FrameRateMeter.h"
#include "MOXLoggingCategory.h"
#include "VideoStreamStats.h"

MOX_DECLARE_LOGGING_CATEGORY(UVCStreamMonitorLog)

class QCamera;
class QVideoFrame;
class QVideoSink;

/// Counts the USB camera frames that reach the display sink and, once a second, publishes frame
/// rate, picture size, pixel format, memory kind, uptime and the camera's own frame rate.
class UVCStreamMonitor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(VideoStreamStats stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY statsChanged)
    Q_PROPERTY(double cameraFrameRate READ cameraFrameRate NOTIFY statsChanged)
    Q_PROPERTY(QString cameraName READ cameraName NOTIFY cameraNameChanged)

public:
    /// `clock` gives steady milliseconds (the steady clock when empty).
    explicit UVCStreamMonitor(QObject *parent = nullptr, FrameRateMeter::Clock clock = {});
    ~UVCStreamMonitor() override;

    VideoStreamStats stats() const { return _stats; }
    QSize videoSize() const { return _videoSize; }
    double cameraFrameRate() const { return _cameraFrameRate; }
    QString cameraName() const { return _cameraName; }

    /// Measures the frames of `sink`; `camera` (may be null) resets the figures when it stops
    /// or changes device. A null sink only logs a warning.
    void attach(QCamera *camera, QVideoSink *sink);
    void detach();
    bool attached() const { return !_sink.isNull(); }

    /// One sample of the counters (the sample timer calls it every second).
    void _sample();

signals:
    void statsChanged();
    void cameraNameChanged();

private:
    void _disconnectAll();
    void _onVideoFrame(const QVideoFrame &frame);
    void _resetStats();
    void _publish(const VideoStreamStats &stats, QSize size, double rate);
    void _updateCameraName();

    FrameRateMeter::Clock _clock;
    FrameRateMeter _meter;
    QTimer _sampleTimer;
    QPointer<QCamera> _camera;
    QPointer<QVideoSink> _sink;
    QList<QMetaObject::Connection> _connections;
    quint64 _frames = 0;
    QSize _lastFrameSize;
    QVideoFrameFormat::PixelFormat _pixelFormat = QVideoFrameFormat::Format_Invalid;
    double _streamFrameRate = 0;
    bool _hardwareFrames = false;
    std::optional<qint64> _startTimeMs;
    VideoStreamStats _stats;
    QSize _videoSize;
    double _cameraFrameRate = 0;
    QString _cameraName;
};
