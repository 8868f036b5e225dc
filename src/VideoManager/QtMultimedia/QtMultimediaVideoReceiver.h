#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtMultimedia/QMediaPlayer>

#include <optional>

#include "MOXLoggingCategory.h"
#include "QtMultimediaSource.h"
#include "VideoReceiver.h"
#include "VideoStatsTracker.h"

MOX_DECLARE_LOGGING_CATEGORY(QtMultimediaVideoReceiverLog)

class QVideoSink;
class StreamSupervisor;

/// Plays a network video stream with Qt Multimedia's media player instead of GStreamer
/// pipelines of its own: turns the address into something the player accepts (a generated SDP
/// description for RTP over UDP, udp:// for MPEG-TS), shows the frames in the registered output,
/// fails a stream that stops delivering, reconnects with the supervisor's backoff and publishes
/// statistics once a second. GUI thread only.
class QtMultimediaVideoReceiver : public VideoReceiver
{
    Q_OBJECT

public:
    using Source = QtMultimediaSource;

    explicit QtMultimediaVideoReceiver(QObject *parent = nullptr);
    ~QtMultimediaVideoReceiver() override;

    static std::optional<Source> _resolveSource(const QString &uri) { return QtMultimediaSource::resolve(uri); }

    QMediaPlayer *player() const { return _player; }
    StreamSupervisor *supervisor() const { return _supervisor; }
    QTimer *watchdog() { return &_watchdog; }
    /// One watchdog round (the watchdog timer runs it every second).
    void _onWatchdog();

protected:
    void onSourceChanged() override;
    void onActiveChanged() override;
    void onRestart() override;
    void onVideoOutputChanged() override;
    void onStartRecording(const QString &path, VideoReceiver::FileFormat format) override;
    void onStopRecording() override;

private:
    void _start();
    void _open();
    void _close();
    void _fail(const QString &reason);
    void _bindVideoSink();
    void _onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void _onVideoFrame(const QVideoFrame &frame);
    QString _safeUri() const;

    QMediaPlayer *_player = nullptr;
    bool _openQueued = false;
    bool _destroying = false;
    SourceConfig _openedSource;
    QPointer<QVideoSink> _frameSink;
    QMetaObject::Connection _frameConnection;
    StreamSupervisor *_supervisor = nullptr;
    QTimer _watchdog;
    QElapsedTimer _lastFrame;
    VideoStatsTracker _statsTracker;
    qint64 _frameCount = 0;
    bool _hardwareFrame = false;
};
