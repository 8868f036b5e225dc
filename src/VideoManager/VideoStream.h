#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>

#include "VideoSourceAddress.h"

class GstVideoReceiver;
class VideoStreamStats;
Q_MOC_INCLUDE("VideoStreamStats.h")

// One video stream as the views see it: its receiver, its figures, the size of its frames and
// the newest frame. While it is wanted and the stream fails or ends, it tries again every
// few seconds.
class VideoStream : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(VideoStreamStats *stats READ stats CONSTANT)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(QVariantMap streamInfo READ streamInfo CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    static constexpr int retryIntervalMs = 3000;

    explicit VideoStream(QObject *parent = nullptr);
    ~VideoStream() override;

    VideoStreamStats *stats() const { return _stats; }
    QSize videoSize() const;
    // What the camera advertises of the stream; none is known for a plain network stream.
    QVariantMap streamInfo() const { return {{QStringLiteral("framerate"), 0}}; }
    bool active() const { return _wanted; }
    bool decoding() const { return _decoding; }
    QString lastError() const { return _lastError; }
    QImage latestFrame() const;

    void start(const VideoSourceAddress &source, int jitterLatencyMs);
    void stop();

signals:
    void videoSizeChanged();
    void activeChanged();
    void decodingChanged();
    void lastErrorChanged();
    void frameReady();

private:
    void _startReceiver();
    void _receiverStopped(const QString &error);
    void _setDecoding(bool decoding);
    void _setLastError(const QString &error);

    GstVideoReceiver *_receiver = nullptr;
    VideoStreamStats *_stats = nullptr;
    VideoSourceAddress _source;
    int _jitterLatencyMs = 0;
    bool _wanted = false;
    bool _decoding = false;
    QString _lastError;
    QTimer _retryTimer;
};
