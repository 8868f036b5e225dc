#include "VideoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>

#include "SettingsManager.h"
#include "VideoSettings.h"
#include "VideoStream.h"

MOX_LOGGING_CATEGORY(VideoManagerLog, "Video.VideoManager")

namespace VideoManagerDetail {

QMutex instanceMutex;
VideoManager *instance = nullptr;

} // namespace VideoManagerDetail

VideoManager *VideoManager::instance()
{
    using namespace VideoManagerDetail;
    QMutexLocker locker(&instanceMutex);
    if (!VideoManagerDetail::instance) {
        SettingsManager *settingsManager = SettingsManager::instance();
        VideoSettings *settings = (settingsManager && settingsManager->initialized()) ? settingsManager->videoSettings() : nullptr;
        VideoManagerDetail::instance = new VideoManager(settings);
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, []() {
                QMutexLocker destroyLocker(&instanceMutex);
                delete VideoManagerDetail::instance;
                VideoManagerDetail::instance = nullptr;
            });
        }
    }
    return VideoManagerDetail::instance;
}

VideoManager::VideoManager(VideoSettings *settings, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _primaryStream(new VideoStream(this))
{
    (void) connect(_primaryStream, &VideoStream::decodingChanged, this, &VideoManager::decodingChanged);
    if (_settings) {
        for (Fact *fact : {static_cast<Fact *>(_settings->videoSource()), static_cast<Fact *>(_settings->udpUrl()),
                           static_cast<Fact *>(_settings->rtspUrl()), static_cast<Fact *>(_settings->rtpJitterLatencyMs()),
                           static_cast<Fact *>(_settings->streamEnabled())}) {
            (void) connect(fact, &Fact::rawValueChanged, this, &VideoManager::_settingsChanged);
        }
    }
    _settingsChanged();
}

VideoManager::~VideoManager()
{
    _primaryStream->stop();
}

bool VideoManager::decoding() const
{
    return _primaryStream->decoding();
}

void VideoManager::setFullScreen(bool fullScreen)
{
    // Full screen only makes sense with something to show.
    fullScreen = fullScreen && hasVideo();
    if (_fullScreen != fullScreen) {
        _fullScreen = fullScreen;
        emit fullScreenChanged();
    }
}

VideoSourceAddress VideoManager::sourceFromSettings(const QString &videoSource, const QString &udpUrl, const QString &rtspUrl, QString &error)
{
    error.clear();
    VideoSourceAddress source;
    if (videoSource == VideoSettings::udp264VideoSource()) {
        source = VideoSourceAddress::fromUdp(udpUrl);
    } else if (videoSource == VideoSettings::rtspVideoSource()) {
        source = VideoSourceAddress::fromRtsp(rtspUrl);
    } else if (videoSource.isEmpty() || (videoSource == VideoSettings::disabledVideoSource())) {
        return source;
    } else {
        error = tr("%1 is not supported by this build").arg(videoSource);
        return source;
    }
    if (!source.isValid()) {
        error = source.error;
        return VideoSourceAddress();
    }
    return source;
}

void VideoManager::_settingsChanged()
{
    const bool hadVideo = hasVideo();
    QString error;
    if (_settings && _settings->streamEnabled()->rawValue().toBool()) {
        _source = sourceFromSettings(_settings->videoSource()->rawValue().toString(), _settings->udpUrl()->rawValue().toString(),
                                     _settings->rtspUrl()->rawValue().toString(), error);
    } else {
        _source = VideoSourceAddress();
    }
    // A half-typed address is an ordinary state of the settings page: the reason is shown over
    // the video, not logged as a warning.
    if (!error.isEmpty()) {
        qCDebug(VideoManagerLog) << error;
    }
    if (_sourceError != error) {
        _sourceError = error;
        emit sourceErrorChanged();
    }
    if (hadVideo != hasVideo()) {
        emit hasVideoChanged();
    }
    if (!hasVideo()) {
        setFullScreen(false);
    }
    if (_started) {
        restartVideo();
    }
}

void VideoManager::startVideo()
{
    _started = true;
    if (!hasVideo()) {
        _primaryStream->stop();
        return;
    }
    const int latency = _settings ? _settings->rtpJitterLatencyMs()->rawValue().toInt() : 0;
    qCDebug(VideoManagerLog) << "Starting video";
    _primaryStream->start(_source, latency);
}

void VideoManager::stopVideo()
{
    _started = false;
    _primaryStream->stop();
}

void VideoManager::restartVideo()
{
    _primaryStream->stop();
    startVideo();
}
