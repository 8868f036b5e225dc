#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "MOXLoggingCategory.h"
#include "VideoReceiver.h"
#include "VideoStreamStats.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoStreamControllerLog)

class MOXVideoStreamInfo;
class QQuickItem;
class VideoSettings;
Q_MOC_INCLUDE("MOXVideoStreamInfo.h")

/// One stream slot of the video manager: the primary stream (index 0, "videoContent") or the
/// thermal stream (index 1, "thermalVideo"). It decides the stream's address from the vehicle
/// camera's stream record or, for the primary stream, from the video settings; owns the
/// stream's receiver, hands it the source, the sink options, the QML output item and the enabled
/// state, and republishes the receiver's state to QML.
class VideoStreamController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(VideoStreamStats stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(MOXVideoStreamInfo *streamInfo READ streamInfo NOTIFY streamInfoChanged)
    Q_PROPERTY(QString uri READ uri NOTIFY uriChanged)
    Q_PROPERTY(QString transport READ transport NOTIFY uriChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    VideoStreamController(int index, VideoSettings *settings, QObject *parent = nullptr);
    ~VideoStreamController() override;

    int index() const { return _index; }
    QString name() const;
    /// For the thermal stream "." and the name go before the path's extension.
    QString filePathFor(const QString &path) const;

    VideoReceiver *receiver() const { return _receiver; }
    void setReceiver(VideoReceiver *receiver);
    MOXVideoStreamInfo *streamInfo() const;
    void setStreamInfo(MOXVideoStreamInfo *info);
    /// The source the receiver gets now; none without an address.
    std::optional<VideoReceiver::SourceConfig> streamUri() const;
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    bool streaming() const { return _receiver && _receiver->streaming(); }
    bool decoding() const { return _receiver && _receiver->decoding(); }
    bool reconnecting() const { return _reconnecting; }
    bool recording() const { return _receiver && _receiver->recording(); }
    QSize videoSize() const { return _receiver ? _receiver->videoSize() : QSize(); }
    double aspectRatio() const;
    VideoStreamStats stats() const { return _receiver ? _receiver->stats() : VideoStreamStats(); }
    QString uri() const;
    QString transport() const;
    /// Why the stream does not play yet (the receiver's last failure), empty while it plays.
    QString lastError() const { return _receiver ? _receiver->lastError() : QString(); }

    Q_INVOKABLE void registerVideoOutput(QQuickItem *videoOutput);
    Q_INVOKABLE void unregisterVideoOutput(QQuickItem *videoOutput);
    QQuickItem *videoOutput() const;

    /// Queues one _apply on this thread; any number of calls in one event-loop turn give one.
    void _scheduleApply();
    void _apply();
    /// New sink options; the receiver restarts when active.
    void restart();
    bool takeScreenshot(const QString &path, const VideoScreenshot::Exif &exif) const;

signals:
    void streamingChanged();
    void decodingChanged();
    void reconnectingChanged();
    void recordingChanged(bool recording);
    void videoSizeChanged();
    void aspectRatioChanged();
    void statsChanged();
    void streamInfoChanged();
    void uriChanged();
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);
    void errorOccurred(const QString &message);
    void lastErrorChanged();

private:
    VideoReceiver::SinkOptions _sinkOptions() const;
    void _updateReconnecting();
    void _streamInfoUpdated();

    int _index = 0;
    VideoSettings *_videoSettings = nullptr;
    VideoReceiver *_receiver = nullptr;
    QPointer<MOXVideoStreamInfo> _streamInfo;
    QPointer<QQuickItem> _videoOutput;
    QString _uri;
    bool _enabled = false;
    bool _applyPending = false;
    bool _hasDecoded = false;
    bool _reconnecting = false;
};
