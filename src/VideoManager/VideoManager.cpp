/*
 * Decides which live video runs, joining the settings, the active vehicle's camera streams, the
 * media backend and the USB camera to two stream controllers. Changes of source, arming or stream
 * information end in _updateState(), which recomputes the public flags and emits only for those
 * that differ. Receivers need both a ready backend and a known main window, so init() and the
 * backend's completion handler each check for the other and whichever comes later creates them.
 * Recording and overlay text are left to child objects. The shared instance is made on first use
 * and deleted with the application object.
 */
#include "VideoManager.h"

#include "AppSettings.h"
#include "GraphicsSetup.h"
#include "CameraVideoFeed.h"
#include "MOXCameraManager.h"
#include "MOXCorePlugin.h"
#include "MOXVideoStreamInfo.h"
#include "MavlinkCameraControlInterface.h"
#include "MultiVehicleManager.h"
#include "SettingsManager.h"
#include "SettingsProviders.h"
#include "QtMultimediaVideoReceiver.h"
#include "QtVideoRecorder.h"
#include "UVCCameraController.h"
#include "UVCFrameRelay.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VideoReceiver.h"
#include "VideoRecordingService.h"
#include "VideoScreenshot.h"
#include "VideoSettings.h"
#include "VideoSourceTable.h"
#include "VideoStreamController.h"
#include "VideoTelemetryOverlay.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtCore/QThreadPool>
#include <QtMultimedia/QVideoSink>
#include <QtMultimedia/QMediaDevices>
#include <QtQuick/QQuickWindow>

MOX_LOGGING_CATEGORY(VideoManagerLog, "Video.VideoManager")

namespace VideoManagerDetail {

// Guards the instance pointer below. It is not recursive, and it is held while the manager is
// built and deleted, so nothing the constructor or destructor runs on that thread may call
// instance() or instanceIfExists().
QMutex instanceMutex;
VideoManager *instance = nullptr;

/// The process-wide manager's video as the cameras record and grab it.
class CameraFeed final : public CameraVideoFeed
{
public:
    explicit CameraFeed(VideoManager *manager)
        : CameraVideoFeed(manager)
        , _manager(manager)
    {
        (void) connect(manager, &VideoManager::hasVideoChanged, this, &CameraVideoFeed::hasVideoChanged);
        (void) connect(manager, &VideoManager::decodingChanged, this, &CameraVideoFeed::decodingChanged);
        (void) connect(manager, &VideoManager::recordingChanged, this, &CameraVideoFeed::recordingChanged);
    }

    bool hasVideo() const override { return _manager->hasVideo(); }
    bool decoding() const override { return _manager->decoding(); }
    bool recording() const override { return _manager->recording(); }
    void startRecording() override { _manager->startRecording(); }
    void stopRecording() override { _manager->stopRecording(); }
    // No file name is passed, so the picture goes to the photo folder under a time-stamped name.
    void grabImage() override { _manager->grabImage(); }

private:
    VideoManager *_manager;
};

} // namespace VideoManagerDetail

VideoManager *VideoManager::instanceIfExists()
{
    QMutexLocker locker(&VideoManagerDetail::instanceMutex);
    return VideoManagerDetail::instance;
}

VideoManager *VideoManager::instance()
{
    using namespace VideoManagerDetail;
    QMutexLocker locker(&instanceMutex);
    if (!VideoManagerDetail::instance) {
        SettingsManager *settingsManager = SettingsManager::instance();
        // Null when the settings are not initialised yet. The manager keeps this pointer for life,
        // and without settings it treats streaming as disabled, so the first call has to come
        // after the settings are loaded.
        VideoSettings *settings = (settingsManager && settingsManager->initialized()) ? settingsManager->videoSettings() : nullptr;
        VideoManagerDetail::instance = new VideoManager(settings);
        CameraVideoFeed::publish(new CameraFeed(VideoManagerDetail::instance));
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) QObject::connect(app, &QObject::destroyed, []() {
                // Clearing the pointer under the same lock makes a later instanceIfExists() answer
                // null rather than a dangling pointer.
                QMutexLocker destroyLocker(&instanceMutex);
                delete VideoManagerDetail::instance;
                VideoManagerDetail::instance = nullptr;
            });
        }
    }
    return VideoManagerDetail::instance;
}

// The initialisers run in the order the members are declared in the header. The recording service
// takes both controllers and the USB camera, so those members must stay declared before it.
VideoManager::VideoManager(VideoSettings *settings, VideoBackend *backend, QObject *parent)
    : QObject(parent)
    , _videoSettings(settings)
    , _backend(backend)
    , _primaryStream(new VideoStreamController(0, settings, this))
    , _thermalStream(new VideoStreamController(1, settings, this))
    , _uvcCamera(new UVCCameraController(this))
    , _receiverFactory([this](QObject *receiverParent) { return _defaultReceiver(receiverParent); })
    , _recordingService(new VideoRecordingService(settings, _primaryStream, _thermalStream, uvcCamera(), this))
    , _telemetryOverlay(new VideoTelemetryOverlay(settings ? settings->showTelemetryOverlay() : nullptr, this))
{
    qCDebug(VideoManagerLog) << this;

    (void) connect(_primaryStream, &VideoStreamController::decodingChanged, this, &VideoManager::decodingChanged);
    for (VideoStreamController *controller : {_primaryStream, _thermalStream}) {
        (void) connect(controller, &VideoStreamController::aspectRatioChanged, this, &VideoManager::aspectRatioChanged);
        (void) connect(controller, &VideoStreamController::streamInfoChanged, this, &VideoManager::_updateState);
        (void) connect(controller, &VideoStreamController::errorOccurred, this,
                       [this, controller](const QString &message) { _onStreamError(controller, message); });
        // A stream that starts showing gets the current overlay too.
        (void) connect(controller, &VideoStreamController::streamingChanged, this, &VideoManager::_showOverlayOnSinks);
    }
    (void) connect(_recordingService, &VideoRecordingService::recordingChanged, this, &VideoManager::recordingChanged);
    (void) connect(_telemetryOverlay, &VideoTelemetryOverlay::textChanged, this, &VideoManager::telemetryOverlayTextChanged);
    (void) connect(_telemetryOverlay, &VideoTelemetryOverlay::textChanged, this, &VideoManager::_showOverlayOnSinks);
    (void) connect(_uvcCamera, &UVCCameraController::camerasChanged, this, &VideoManager::_updateState);
    _connectSettings();
    _connectUvcSettings();
    // With the connections in place, this first pass derives the flags from the stored settings.
    // No vehicle is followed until init() runs.
    _updateState();
}

VideoManager::~VideoManager()
{
    qCDebug(VideoManagerLog) << "~VideoManager" << this;
}

VideoReceiver *VideoManager::_defaultReceiver(QObject *parent)
{
    // Without settings the GStreamer choice applies. Any value other than QtMultimedia also goes
    // to the core plugin, so an unknown stored number still yields the plugin's receiver.
    const int choice = _videoSettings ? _videoSettings->videoBackend()->rawValue().toInt() : VideoSettings::VideoBackendGStreamer;
    if (choice == VideoSettings::VideoBackendQtMultimedia) {
        return new QtMultimediaVideoReceiver(parent);
    }
    return MOXCorePlugin::instance()->newVideoReceiver(parent);
}

void VideoManager::_connectSettings()
{
    if (!_videoSettings) {
        return;
    }
    VideoSettings *s = _videoSettings;
    // These settings affect whether and from where a stream plays. The flags and the controllers'
    // enabled state are brought up to date first, so that the apply scheduled afterwards works
    // from current values.
    for (Fact *fact : std::initializer_list<Fact *>{s->videoSource(), s->udpUrl(), s->tcpUrl(), s->rtspUrl(), s->rtspTimeout(),
                                                   s->lowLatencyMode(), s->rtpJitterLatencyMs(), s->rtspAutoReconnect(),
                                                   s->streamEnabled(), s->disableWhenDisarmed()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() {
            _updateState();
            _primaryStream->_scheduleApply();
            _thermalStream->_scheduleApply();
        });
    }
    // These leave the source and the enabled state alone, so there is nothing for _updateState()
    // to recompute; the streams are just restarted under the new value.
    for (Fact *fact : std::initializer_list<Fact *>{s->videoConversionElement(), s->disablePixelAspectRatio(), s->forceCpuVideoPath()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() {
            _primaryStream->restart();
            _thermalStream->restart();
        });
    }
    (void) connect(s->forceVideoDecoder(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        // While a background initialisation is still running the new value is not passed on here;
        // _onBackendInitComplete() reads the setting afresh and applies it.
        if ((_backendInitState == BackendInitState::Ready) && _backend) {
            _backend->setCodecPriorities(value.toInt());
        }
        _primaryStream->restart();
        _thermalStream->restart();
    });
    (void) connect(s->videoBackend(), &Fact::rawValueChanged, this, [this]() {
        // The old receivers must go first, because _createVideoReceivers() skips a controller that
        // already has one. If the backend or the window is not ready yet, creation is left to the
        // usual start-up path.
        _primaryStream->setReceiver(nullptr);
        _thermalStream->setReceiver(nullptr);
        if ((_backendInitState == BackendInitState::Ready) && _initialized) {
            _createVideoReceivers();
        }
    });
}

void VideoManager::_connectUvcSettings()
{
    if (!_videoSettings) {
        return;
    }
    VideoSettings *s = _videoSettings;
    // The stored format is applied once by hand, since rawValueChanged reports only later changes.
    // Orientation and controls below follow the same pattern.
    _uvcCamera->setFormat(s->uvcCameraFormat()->rawValue().toString());
    (void) connect(s->uvcCameraFormat(), &Fact::rawValueChanged, this,
                   [this](const QVariant &value) { _uvcCamera->setFormat(value.toString()); });
    _applyUvcOrientation();
    for (Fact *fact : std::initializer_list<Fact *>{s->uvcCameraRotation(), s->uvcCameraMirror()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &VideoManager::_applyUvcOrientation);
    }
    _applyUvcControls();
    for (Fact *fact : std::initializer_list<Fact *>{s->uvcWhiteBalance(), s->uvcZoom(), s->uvcExposureCompensation(), s->uvcFocusMode()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &VideoManager::_applyUvcControls);
    }
}

// Requires settings: it is called only from _connectUvcSettings() after its null check, or by the
// settings' own signals. Rotation and mirroring are sent together, so a change of one resends the
// other unchanged.
void VideoManager::_applyUvcOrientation()
{
    _uvcCamera->relay()->setOrientation(_videoSettings->uvcCameraRotation()->rawValue().toInt(),
                                        _videoSettings->uvcCameraMirror()->rawValue().toBool());
}

// Reads all four values whichever one changed, so the camera gets a complete set and no control
// falls back to the default of a freshly built Controls. Like the orientation, it relies on the
// settings being present.
void VideoManager::_applyUvcControls()
{
    UVCCameraController::Controls controls;
    controls.whiteBalance = _videoSettings->uvcWhiteBalance()->rawValue().toInt();
    controls.zoom = _videoSettings->uvcZoom()->rawValue().toFloat();
    controls.exposureCompensation = _videoSettings->uvcExposureCompensation()->rawValue().toFloat();
    controls.focusMode = _videoSettings->uvcFocusMode()->rawValue().toInt();
    _uvcCamera->setControls(controls);
}

void VideoManager::startVideoBackendInit()
{
    // Any state but NotStarted returns, including Failed, so a failed initialisation is not
    // retried and init() may call this even when start-up already did.
    if (_backendInitState != BackendInitState::NotStarted) {
        return;
    }
    if (!_backend) {
        _backendInitState = BackendInitState::Failed;
        qCCritical(VideoManagerLog) << "video initialization failed";
        return;
    }
    // Such a backend needs no worker, so it is Ready at once and init() can create the receivers
    // in the same call.
    if (!_backend->capabilities().backgroundInit) {
        _backendInitState = BackendInitState::Ready;
        return;
    }
    _backendInitState = BackendInitState::Initializing;
    VideoBackend::InitRequest request;
    request.arguments = QCoreApplication::arguments();
    // Has to happen here, on the GUI thread, before the worker starts initialize().
    request.environment = _backend->prepareEnvironment();
    const QSettings settings;
    // An absent key leaves the level unset, which the backend can tell apart from a stored 0.
    if (settings.contains(QStringLiteral("gstDebugLevel"))) {
        request.debugLevel = settings.value(QStringLiteral("gstDebugLevel")).toInt();
    }
    // The worker captures only this pointer and a copy of the request, not the manager, so it
    // never touches the manager's members from the pool thread.
    VideoBackend *backend = _backend;
    _backendInitFuture = QtConcurrent::run(QThreadPool::globalInstance(), [backend, request]() { return backend->initialize(request); });
    _watchBackendInit();
}

void VideoManager::_watchBackendInit()
{
    // The finished handler is connected before setFuture(), so an initialisation that has already
    // ended by then is still reported. Its completion arrives through the event loop on the
    // manager's thread, which lets the handler change state without a lock.
    auto *watcher = new QFutureWatcher<bool>(this);
    (void) connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher]() {
        watcher->deleteLater();
        const QFuture<bool> future = watcher->future();
        // A cancelled future or one without a result counts as failure; result() is reached only
        // when there is a value to read.
        const bool ok = !future.isCanceled() && (future.resultCount() > 0) && future.result();
        _onBackendInitComplete(ok);
    });
    watcher->setFuture(_backendInitFuture);
}

void VideoManager::_onBackendInitComplete(bool ok)
{
    // Accepts a single outcome per initialisation: once the state is Ready or Failed, another call
    // changes nothing.
    if (_backendInitState != BackendInitState::Initializing) {
        return;
    }
    if (!ok) {
        _backendInitState = BackendInitState::Failed;
        qCCritical(VideoManagerLog) << "video initialization failed";
        return;
    }
    if (_videoSettings) {
        // The decoder choices are adjusted before the setting is read, and the priorities are set
        // before the state turns Ready, so receivers are created with the decoder choice already
        // in force.
        _videoSettings->_adjustDecoderEnumInfo();
        _backend->setCodecPriorities(_videoSettings->forceVideoDecoder()->rawValue().toInt());
    }
    _backendInitState = BackendInitState::Ready;
    qCDebug(VideoManagerLog) << "video backend ready";
    // If the window is not known yet, init() will find the state Ready and create the receivers
    // itself.
    if (_initialized) {
        _createVideoReceivers();
    }
}

void VideoManager::init(QQuickWindow *mainWindow)
{
    if (_initialized) {
        qCDebug(VideoManagerLog) << "Video Manager already initialized";
        return;
    }
    // Returns before _initialized is set, so a later call with a real window still works.
    if (!mainWindow) {
        qCCritical(VideoManagerLog) << "Failed To Init Video Manager - mainWindow is NULL";
        return;
    }
    if (_backend) {
        _backend->onMainWindowReady(mainWindow);
    }
    if (SettingsManager *settingsManager = SettingsManager::instance(); settingsManager && settingsManager->initialized()) {
        (void) connect(settingsManager->appSettings()->gstDebugLevel(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
            if (_backend) {
                _backend->setDebugLevel(value.toInt());
            }
        });
    }
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    (void) connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this, &VideoManager::_setActiveVehicle);
    // The signal reports only later changes, so a vehicle that is already active has to be picked
    // up by hand.
    _setActiveVehicle(vehicles->activeVehicle());
    // Set before the backend is started, so that the completion handler knows the window is there
    // and creates the receivers.
    _initialized = true;
    startVideoBackendInit();
    if (_backendInitState == BackendInitState::Ready) {
        _createVideoReceivers();
    }
}

// For shutdown only: the chosen USB camera id is kept, so a later _updateState() with the same
// choice sees no change and does not open the camera again.
void VideoManager::cleanup()
{
    _primaryStream->setReceiver(nullptr);
    _thermalStream->setReceiver(nullptr);
    // The recording's end is written before the camera goes (bounded wait).
    _uvcCamera->recorder()->stop();
    _uvcCamera->setDevice(QString());
}

void VideoManager::_createVideoReceivers()
{
    for (VideoStreamController *controller : {_primaryStream, _thermalStream}) {
        // Keeps a working receiver, which makes repeated calls harmless to a running stream. A
        // factory that returns null leaves the slot empty and does not stop the other slot from
        // getting its receiver.
        if (controller->receiver()) {
            continue;
        }
        VideoReceiver *receiver = _receiverFactory ? _receiverFactory(controller) : nullptr;
        if (receiver) {
            controller->setReceiver(receiver);
        } else {
            qCDebug(VideoManagerLog) << "No video receiver for" << controller->name();
        }
    }
}

// Recomputes everything from its inputs and compares with the stored flags, so it can be called at
// any time and repeatedly. Values are first computed, then the controllers are switched, then each
// changed flag is stored and announced in turn; a handler of an early signal may therefore still
// read the old value of a later flag.
void VideoManager::_updateState()
{
    const bool disableWhenDisarmed = _videoSettings && _videoSettings->disableWhenDisarmed()->rawValue().toBool();
    // Turning the setting off lifts a block left by an earlier disarm, without waiting for the
    // vehicle to arm.
    if (!disableWhenDisarmed) {
        _disabledWhileDisarmed = false;
    }
    const bool streamEnabled = _videoSettings && _videoSettings->streamEnabled()->rawValue().toBool();
    const bool videoEnabled = streamEnabled && !_disabledWhileDisarmed;

    MOXVideoStreamInfo *primaryInfo = _primaryStream->streamInfo();
    const bool autoStreamConfigured = primaryInfo && !primaryInfo->uri().isEmpty();
    const QString videoSource = _videoSettings ? _videoSettings->videoSource()->rawValue().toString() : QString();
    // A stream address announced by the camera makes this a stream source whatever the setting
    // says, and so rules out the USB camera below.
    const bool isStreamSource = (VideoSources::findVideoSource(videoSource) != nullptr) || autoStreamConfigured;

    QString uvcChoice;
    // This runs many times, so the unique connection keeps one plug or unplug from being handled
    // more than once.
    if (videoEnabled && !isStreamSource) {
        (void) connect(_uvcCamera->mediaDevices(), &QMediaDevices::videoInputsChanged, _uvcCamera,
                       &UVCCameraController::_onVideoInputsChanged, Qt::UniqueConnection);
        // Only a camera that is currently listed counts. With video enabled and the setting naming
        // a listed camera, uvcChoice is that name and hasVideo is true even without a stream
        // address; once it is unplugged, the next pass leaves uvcChoice empty and releases it.
        if (UVCCameraController::videoInputList().contains(videoSource)) {
            uvcChoice = videoSource;
        }
    }

    const bool hasVideo = videoEnabled && (_primaryStream->streamUri().has_value() || !uvcChoice.isEmpty());
    MOXVideoStreamInfo *thermalInfo = _thermalStream->streamInfo();
    const bool hasThermal = thermalInfo && ((thermalInfo->flags() & VIDEO_STREAM_STATUS_FLAGS_THERMAL) != 0);

    // The user's stop is kept apart from videoEnabled: it disables both streams but leaves
    // hasVideo and the USB camera choice as they are.
    _primaryStream->setEnabled(videoEnabled && !_stoppedByUser);
    _thermalStream->setEnabled(videoEnabled && !_stoppedByUser);

    if (autoStreamConfigured != _autoStreamConfigured) {
        _autoStreamConfigured = autoStreamConfigured;
        emit autoStreamConfiguredChanged();
    }
    if (isStreamSource != _isStreamSource) {
        _isStreamSource = isStreamSource;
        emit isStreamSourceChanged();
    }
    if (uvcChoice != _uvcVideoSourceID) {
        qCDebug(VideoManagerLog) << "UVC changed from [" << _uvcVideoSourceID << "] to [" << uvcChoice << "]";
        _uvcVideoSourceID = uvcChoice;
        _uvcCamera->setDevice(uvcChoice);
        emit uvcVideoSourceIDChanged();
        emit isUvcChanged();
    }
    if (hasVideo != _hasVideo) {
        _hasVideo = hasVideo;
        // _hasVideo is already false here, so a handler of fullScreenChanged that asks for full
        // screen again is refused by setFullScreen().
        if (!hasVideo && _fullScreen) {
            _clearFullScreen();
        }
        emit hasVideoChanged();
    }
    if (hasThermal != _hasThermal) {
        _hasThermal = hasThermal;
        emit hasThermalChanged();
    }
}

MOXCameraManager *VideoManager::cameraManagerOf(Vehicle *vehicle)
{
    if (!vehicle) {
        return nullptr;
    }
    // A missing property or one holding another type ends in a null pointer, so callers need only
    // one null check.
    return qobject_cast<MOXCameraManager *>(vehicle->property("cameraManager").value<QObject *>());
}

// Moves every connection and the camera stream from the old vehicle to the new one. The old
// vehicle, its link manager and its camera manager are disconnected separately because each is a
// sender of its own; otherwise the old vehicle could still end full screen or change the streams.
void VideoManager::_setActiveVehicle(Vehicle *vehicle)
{
    qCDebug(VideoManagerLog) << "new vehicle" << vehicle << "old active vehicle" << _activeVehicle.data();
    if (Vehicle *previous = _activeVehicle.data()) {
        previous->disconnect(this);
        if (VehicleLinkManager *links = previous->vehicleLinkManager()) {
            links->disconnect(this);
        }
        if (MOXCameraManager *cameras = cameraManagerOf(previous)) {
            cameras->disconnect(this);
            if (MavlinkCameraControlInterface *camera = cameras->currentCameraInstance()) {
                camera->stopStream();
            }
        }
    }
    _activeVehicle = vehicle;
    // The block follows armedChanged, so a newly chosen vehicle starts with video allowed even if
    // it is disarmed; its next disarm can turn it off.
    _disabledWhileDisarmed = false;
    if (vehicle) {
        if (VehicleLinkManager *links = vehicle->vehicleLinkManager()) {
            (void) connect(links, &VehicleLinkManager::communicationLostChanged, this, [this](bool lost) {
                if (lost && _fullScreen) {
                    _clearFullScreen();
                }
            });
        }
        (void) connect(vehicle, &Vehicle::armedChanged, this, &VideoManager::_onArmedChanged);
        if (MOXCameraManager *cameras = cameraManagerOf(vehicle)) {
            (void) connect(cameras, &MOXCameraManager::streamChanged, this, &VideoManager::_updateStreamInfo);
            if (MavlinkCameraControlInterface *camera = cameras->currentCameraInstance()) {
                camera->resumeStream();
            }
        }
    } else if (_fullScreen) {
        _clearFullScreen();
    }
    _updateStreamInfo();
}

void VideoManager::_updateStreamInfo()
{
    MOXCameraManager *cameras = cameraManagerOf(_activeVehicle.data());
    if (cameras) {
        MavlinkCameraControlInterface *camera = cameras->currentCameraInstance();
        // No camera manager, or no current camera, clears both slots, so the streams of a previous
        // vehicle do not stay on.
        _primaryStream->setStreamInfo(camera ? camera->currentStreamInstance() : nullptr);
        _thermalStream->setStreamInfo(camera ? camera->thermalStreamInstance() : nullptr);
    } else {
        _primaryStream->setStreamInfo(nullptr);
        _thermalStream->setStreamInfo(nullptr);
    }
    _updateState();
}

void VideoManager::_onArmedChanged(bool armed)
{
    // With the setting on, a disarm gives true and stops the video, and arming gives false and
    // brings it back. With the setting off the result is false either way.
    const bool disabled = !armed && _videoSettings && _videoSettings->disableWhenDisarmed()->rawValue().toBool();
    if (disabled != _disabledWhileDisarmed) {
        qCDebug(VideoManagerLog) << "disabled while disarmed:" << disabled;
        _disabledWhileDisarmed = disabled;
        _updateState();
    }
}

void VideoManager::_onStreamError(VideoStreamController *controller, const QString &message)
{
    qCWarning(VideoManagerLog) << controller->name() << message;
    // The warning is logged in any case, but a message to the user needs a running application.
    if (QCoreApplication::instance()) {
        SettingsProviders::showAppMessage(message, QString());
    }
}

void VideoManager::_clearFullScreen()
{
    _fullScreen = false;
    emit fullScreenChanged();
}

bool VideoManager::paintedOutputPreferred() const
{
    return GraphicsSetup::cpuRasterisedScene();
}

// Covers the primary slot alone, matching the one decodingChanged connection made in the
// constructor; a decoding thermal stream does not count.
bool VideoManager::decoding() const
{
    return _primaryStream->decoding();
}

bool VideoManager::recording() const
{
    return _recordingService->recording();
}

QString VideoManager::telemetryOverlayText() const
{
    return _telemetryOverlay->text();
}

void VideoManager::_showOverlayOnSinks()
{
    // The overlay is the displayed sinks' subtitle; the video views draw it over the picture.
    const QString text = _telemetryOverlay->text();
    // Runs both when the text changes and when a stream starts or stops, because a new sink would
    // otherwise stay blank until the next text change. Sinks already showing the text are left
    // alone.
    for (VideoStreamController *controller : {_primaryStream, _thermalStream}) {
        VideoReceiver *receiver = controller->receiver();
        QVideoSink *sink = receiver ? receiver->videoSink() : nullptr;
        if (sink && (sink->subtitleText() != text)) {
            sink->setSubtitleText(text);
        }
    }
}

double VideoManager::aspectRatio() const
{
    return _primaryStream->aspectRatio();
}

// Shares aspectRatioChanged with the primary slot, so a change in either makes bindings to both
// ratios read again.
double VideoManager::thermalAspectRatio() const
{
    return _thermalStream->aspectRatio();
}

void VideoManager::setFullScreen(bool fullScreen)
{
    // Leaving full screen is granted without conditions. Entering needs video, an active vehicle
    // and a live link; a refused request becomes false, so it even ends a full screen already on.
    if (fullScreen) {
        Vehicle *vehicle = _activeVehicle.data();
        const bool linkLost = vehicle && vehicle->vehicleLinkManager() && vehicle->vehicleLinkManager()->communicationLost();
        fullScreen = _hasVideo && vehicle && !linkLost;
    }
    if (fullScreen != _fullScreen) {
        _fullScreen = fullScreen;
        emit fullScreenChanged();
    }
}

void VideoManager::grabImage(const QString &imageFile)
{
    QString path = imageFile;
    if (path.isEmpty()) {
        const QString folder = AppSettings::savePathSubdirectory(QStringLiteral("Photo"));
        if (folder.isEmpty()) {
            // Never a file at the top of the file system: without a save path nothing is written.
            qCWarning(VideoManagerLog) << "Screenshot refused: no save path";
            SettingsProviders::showAppMessage(tr("Unable to save the screenshot. Photo save path must be specified in Settings."), QString());
            return;
        }
        // The name runs from the year down to milliseconds, so files sort by time and two shots
        // within a second get different names.
        path = folder + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss.zzz")) + QStringLiteral(".jpg");
    }
    VideoScreenshot::Exif exif;
    exif.time = QDateTime::currentDateTime();
    if (Vehicle *vehicle = _activeVehicle.data()) {
        // Without an active vehicle the coordinate keeps its default and the picture is still
        // taken.
        exif.coordinate = vehicle->coordinate();
    }

    const auto showing = [](VideoStreamController *controller) {
        VideoReceiver *receiver = controller->receiver();
        return receiver && (receiver->state() == VideoReceiver::Streaming) && receiver->videoOutput();
    };
    // The primary stream comes before the USB camera, so one of them at most supplies the main
    // picture. The thermal picture is taken as well, under a path its controller derives from the
    // main one.
    if (showing(_primaryStream)) {
        (void) _primaryStream->takeScreenshot(path, exif);
    } else if (_uvcCamera->isRunning()) {
        _uvcCamera->capturePhoto(path, exif);
    } else {
        qCDebug(VideoManagerLog) << "No video on display to take a screenshot from";
    }
    if (showing(_thermalStream)) {
        (void) _thermalStream->takeScreenshot(_thermalStream->filePathFor(path), exif);
    }
}

void VideoManager::startRecording(const QString &baseName)
{
    _recordingService->startRecording(baseName);
}

void VideoManager::stopRecording()
{
    _recordingService->stopRecording();
}

void VideoManager::startVideo()
{
    qCDebug(VideoManagerLog) << "startVideo";
    // Both blocks are lifted before _updateState(), which would otherwise keep the streams
    // disabled and leave the restarts without effect. Video started by hand on a disarmed vehicle
    // thus runs until the next disarm.
    _stoppedByUser = false;
    _disabledWhileDisarmed = false;
    _updateState();
    _primaryStream->restart();
    _thermalStream->restart();
}

void VideoManager::stopVideo()
{
    qCDebug(VideoManagerLog) << "stopVideo";
    // Remembered so that a later _updateState(), caused by a setting or a vehicle change, does not
    // enable the streams again; only startVideo() clears it.
    _stoppedByUser = true;
    for (VideoStreamController *controller : {_primaryStream, _thermalStream}) {
        controller->setEnabled(false);
        controller->_apply();
    }
}

Vehicle *VideoManager::activeVehicle() const
{
    // Null once the vehicle has been destroyed, even if no change of active vehicle was reported.
    return _activeVehicle.data();
}
