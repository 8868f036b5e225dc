#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "VideoSourceAddress.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoManagerLog)

class VideoSettings;
class VideoStream;
Q_MOC_INCLUDE("VideoStream.h")

// The process-wide video manager: follows the video settings (source, UDP address, RTSP URL,
// jitter latency, stream enabled) and plays the chosen stream on its primary stream. Only UDP
// RTP H.264 and RTSP (H.264) are played; the other sources of the settings are reported as not
// supported. There is no thermal stream and no USB camera.
class VideoManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(bool isStreamSource READ isStreamSource NOTIFY hasVideoChanged)
    Q_PROPERTY(bool isUvc READ isUvc CONSTANT)
    Q_PROPERTY(bool autoStreamConfigured READ autoStreamConfigured CONSTANT)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(QString sourceError READ sourceError NOTIFY sourceErrorChanged)
    Q_PROPERTY(VideoStream *primaryStream READ primaryStream CONSTANT)
    Q_PROPERTY(QObject *thermalStream READ thermalStream CONSTANT)
    Q_PROPERTY(QObject *uvcCamera READ uvcCamera CONSTANT)

public:
    explicit VideoManager(VideoSettings *settings, QObject *parent = nullptr);
    ~VideoManager() override;

    // Created on first use with the application's video settings; gone with the application.
    static VideoManager *instance();

    bool hasVideo() const { return _source.kind != VideoSourceAddress::Kind::None; }
    bool isStreamSource() const { return hasVideo(); }
    bool isUvc() const { return false; }
    bool autoStreamConfigured() const { return false; }
    bool fullScreen() const { return _fullScreen; }
    void setFullScreen(bool fullScreen);
    bool decoding() const;
    QString sourceError() const { return _sourceError; }
    VideoStream *primaryStream() const { return _primaryStream; }
    QObject *thermalStream() const { return nullptr; }
    QObject *uvcCamera() const { return nullptr; }

    // The stream the settings ask for (None with an error for a source this build cannot play).
    static VideoSourceAddress sourceFromSettings(const QString &videoSource, const QString &udpUrl, const QString &rtspUrl, QString &error);

    Q_INVOKABLE void startVideo();
    Q_INVOKABLE void stopVideo();
    Q_INVOKABLE void restartVideo();

signals:
    void hasVideoChanged();
    void fullScreenChanged();
    void decodingChanged();
    void sourceErrorChanged();

private:
    void _settingsChanged();

    VideoSettings *_settings = nullptr;
    VideoStream *_primaryStream = nullptr;
    VideoSourceAddress _source;
    QString _sourceError;
    bool _fullScreen = false;
    bool _started = false;
};
