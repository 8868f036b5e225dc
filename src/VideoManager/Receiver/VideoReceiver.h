#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "VideoScreenshot.h"
#include "VideoStreamStats.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoReceiverLog)

class QQuickItem;
class QVideoFrame;
class QVideoSink;

/// The receiver of one network video stream. A stream controller owns it and feeds it the
/// source, the sink options, the QML output item and the active flag; the receiver reports its
/// state, decoding, recording, video size and statistics. Implementations drive the state; the
/// base only checks the requests, stores the values and emits.
class VideoReceiver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(VideoStreamStats stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum State : quint8 {
        Stopped = 0,
        Connecting = 1,
        Streaming = 2,
        Reconnecting = 3,
    };
    Q_ENUM(State)

    enum FileFormat {
        Mkv = 0,
        Mov = 1,
        Mp4 = 2,
    };
    Q_ENUM(FileFormat)

    struct SourceConfig
    {
        QString uri;
        qint64 timeoutS = 3;
        bool lowLatency = false;
        qint32 jitterLatencyMs = 80;
        bool autoReconnect = true;

        friend bool operator==(const SourceConfig &, const SourceConfig &) = default;
    };

    struct SinkOptions
    {
        QByteArray conversionElement;
        bool disablePar = false;
        bool gpuZeroCopy = true;

        friend bool operator==(const SinkOptions &, const SinkOptions &) = default;
    };

    explicit VideoReceiver(QObject *parent = nullptr);
    ~VideoReceiver() override;

    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    const SourceConfig &source() const { return _source; }
    const SinkOptions &sinkOptions() const { return _sinkOptions; }
    bool active() const { return _active; }
    State state() const { return _state; }
    bool streaming() const { return _state == Streaming; }
    bool decoding() const { return _decoding; }
    bool recording() const { return _recording; }
    QSize videoSize() const { return _videoSize; }
    VideoStreamStats stats() const { return _stats; }
    QQuickItem *videoOutput() const;
    /// Why the stream is not playing: the last failure of the current source, empty once frames
    /// are decoded, for a new source and while switched off.
    QString lastError() const { return _lastError; }

    /// Stores a changed source and lets the implementation react; an equal one changes nothing.
    void setSource(const SourceConfig &source);
    void setActive(bool active);
    void setSinkOptions(const SinkOptions &options) { _sinkOptions = options; }
    /// The implementation restarts, when active (new sink options, decoder, startVideo).
    void restart();
    /// Registers the QML output item (null removes it); the same item again re-attaches.
    void setVideoOutput(QQuickItem *item);
    /// The QVideoSink of the registered output item's "videoSink" property, or null.
    QVideoSink *videoSink() const;

    void startRecording(const QString &path, FileFormat format);
    void stopRecording();

    /// The frame on the display sink written with VideoScreenshot::save.
    bool takeScreenshot(const QString &path, const VideoScreenshot::Exif &exif) const;

    /// The displayed size of a frame: its viewport (or size), turned by its rotation.
    static QSize displaySize(const QVideoFrame &frame);
    static QString fileFormatExtension(FileFormat format);

signals:
    void stateChanged(VideoReceiver::State state);
    void streamingChanged(bool streaming);
    void decodingChanged(bool decoding);
    void recordingChanged(bool recording);
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);
    void videoSizeChanged(QSize size);
    void statsChanged(const VideoStreamStats &stats);
    void errorOccurred(const QString &message);
    void lastErrorChanged(const QString &error);

protected:
    virtual void onSourceChanged() = 0;
    virtual void onActiveChanged() = 0;
    virtual void onRestart() = 0;
    virtual void onVideoOutputChanged() = 0;
    virtual void onStartRecording(const QString &path, VideoReceiver::FileFormat format) = 0;
    virtual void onStopRecording() = 0;

    void _setState(State state);
    void _setRecording(bool recording);
    void _setVideoSize(QSize size);
    void _setStats(const VideoStreamStats &stats);
    /// Implementations set `decoding` themselves through this (emits on a change).
    void _setDecoding(bool decoding);
    void _setLastError(const QString &error);

private:
    QString _name;
    SourceConfig _source;
    SinkOptions _sinkOptions;
    bool _active = false;
    QPointer<QQuickItem> _videoOutput;
    QMetaObject::Connection _outputConnection;
    State _state = Stopped;
    bool _decoding = false;
    bool _recording = false;
    QSize _videoSize;
    VideoStreamStats _stats;
    QString _lastError;
};

/// "<application name> <version>": the comment tag recorders write into recordings.
QString recordingComment();
