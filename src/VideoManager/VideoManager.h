#pragma once

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "MOXLoggingCategory.h"
#include "VideoBackend.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoManagerLog)

class MOXCameraManager;
class QQuickWindow;
class Vehicle;
class VideoReceiver;
class VideoSettings;
class VideoStreamController;
class VideoRecordingService;
class VideoTelemetryOverlay;
class UVCCameraController;
Q_MOC_INCLUDE("VideoStreamController.h")
Q_MOC_INCLUDE("UVCCameraController.h")

/// The one process-wide owner of live video: the primary stream slot "videoContent" and the
/// thermal slot "thermalVideo". It starts the video backend in the background during start-up,
/// gives each slot a receiver once the backend is ready and the main window is known, follows
/// the video settings and the active vehicle (its arming, its loss of communication and its
/// camera's streams), takes screenshots, and starts and stops the video on the user's request.
class VideoManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(VideoStreamController *primaryStream READ primaryStream CONSTANT)
    Q_PROPERTY(VideoStreamController *thermalStream READ thermalStream CONSTANT)
    Q_PROPERTY(UVCCameraController *uvcCamera READ uvcCamera CONSTANT)
    Q_PROPERTY(bool autoStreamConfigured READ autoStreamConfigured NOTIFY autoStreamConfiguredChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hasThermal READ hasThermal NOTIFY hasThermalChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(bool isStreamSource READ isStreamSource NOTIFY isStreamSourceChanged)
    Q_PROPERTY(bool isUvc READ isUvc NOTIFY isUvcChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(double thermalAspectRatio READ thermalAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(QString uvcVideoSourceID READ uvcVideoSourceID NOTIFY uvcVideoSourceIDChanged)
    Q_PROPERTY(QString telemetryOverlayText READ telemetryOverlayText NOTIFY telemetryOverlayTextChanged)
    /// The stream is shown by the painted output (one plain texture a frame), not Qt's VideoOutput:
    /// the windows draw on a CPU rasteriser, where that costs a fraction of Qt's YUV shader.
    Q_PROPERTY(bool paintedOutputPreferred READ paintedOutputPreferred CONSTANT)

public:
    enum class BackendInitState : quint8 {
        NotStarted = 0,
        Initializing = 1,
        Ready = 2,
        Failed = 3,
    };

    using ReceiverFactory = std::function<VideoReceiver *(QObject *parent)>;

    explicit VideoManager(VideoSettings *settings, VideoBackend *backend = VideoBackend::instance(), QObject *parent = nullptr);
    ~VideoManager() override;

    /// Created on first use with the application's video settings; gone with the application.
    static VideoManager *instance();
    /// The video manager when one has been made, else null (never makes one).
    static VideoManager *instanceIfExists();

    VideoStreamController *primaryStream() const { return _primaryStream; }
    VideoStreamController *thermalStream() const { return _thermalStream; }
    UVCCameraController *uvcCamera() const { return _uvcCamera; }
    bool autoStreamConfigured() const { return _autoStreamConfigured; }
    bool decoding() const;
    bool paintedOutputPreferred() const;
    bool fullScreen() const { return _fullScreen; }
    void setFullScreen(bool fullScreen);
    bool hasThermal() const { return _hasThermal; }
    bool hasVideo() const { return _hasVideo; }
    bool isStreamSource() const { return _isStreamSource; }
    bool isUvc() const { return !_uvcVideoSourceID.isEmpty(); }
    bool recording() const;
    double aspectRatio() const;
    double thermalAspectRatio() const;
    QString uvcVideoSourceID() const { return _uvcVideoSourceID; }
    QString telemetryOverlayText() const;
    VideoRecordingService *recordingService() const { return _recordingService; }
    VideoTelemetryOverlay *telemetryOverlay() const { return _telemetryOverlay; }

    BackendInitState backendInitState() const { return _backendInitState; }
    QFuture<bool> backendInitFuture() const { return _backendInitFuture; }
    bool initialized() const { return _initialized; }
    VideoBackend *backend() const { return _backend; }
    Vehicle *activeVehicle() const;

    /// Replaces how receivers are made (the videoBackend setting's choice by default).
    void setReceiverFactory(ReceiverFactory factory) { _receiverFactory = std::move(factory); }

    /// Starts the backend initialisation once.
    void startVideoBackendInit();
    void _onBackendInitComplete(bool ok);
    /// Binds the manager to the main window.
    void init(QQuickWindow *mainWindow);
    /// Both slots without receivers, the USB camera's recording finished (at most 5 s) and the
    /// camera released (application shutdown).
    void cleanup();

    Q_INVOKABLE void grabImage(const QString &imageFile = QString());
    Q_INVOKABLE void startRecording(const QString &baseName = QString());
    Q_INVOKABLE void startVideo();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void stopVideo();

    /// The camera manager a vehicle exposes as its "cameraManager" property, or null.
    static MOXCameraManager *cameraManagerOf(Vehicle *vehicle);

signals:
    void aspectRatioChanged();
    void autoStreamConfiguredChanged();
    void decodingChanged();
    void fullScreenChanged();
    void hasThermalChanged();
    void hasVideoChanged();
    void isStreamSourceChanged();
    void isUvcChanged();
    void recordingChanged(bool recording);
    void telemetryOverlayTextChanged();
    void uvcVideoSourceIDChanged();

private:
    friend class VideoManagerTest;
    friend class VideoRecordingTest;

    void _connectSettings();
    void _createVideoReceivers();
    VideoReceiver *_defaultReceiver(QObject *parent);
    void _watchBackendInit();
    void _updateState();
    void _setActiveVehicle(Vehicle *vehicle);
    void _updateStreamInfo();
    void _onArmedChanged(bool armed);
    void _onStreamError(VideoStreamController *controller, const QString &message);
    void _clearFullScreen();
    void _showOverlayOnSinks();
    void _connectUvcSettings();
    void _applyUvcOrientation();
    void _applyUvcControls();

    VideoSettings *_videoSettings = nullptr;
    VideoBackend *_backend = nullptr;
    VideoStreamController *_primaryStream = nullptr;
    VideoStreamController *_thermalStream = nullptr;
    UVCCameraController *_uvcCamera = nullptr;
    ReceiverFactory _receiverFactory;
    VideoRecordingService *_recordingService = nullptr;
    VideoTelemetryOverlay *_telemetryOverlay = nullptr;
    QPointer<Vehicle> _activeVehicle;
    BackendInitState _backendInitState = BackendInitState::NotStarted;
    QFuture<bool> _backendInitFuture;
    bool _initialized = false;
    bool _fullScreen = false;
    bool _stoppedByUser = false;
    bool _disabledWhileDisarmed = false;
    bool _autoStreamConfigured = false;
    bool _hasThermal = false;
    bool _hasVideo = false;
    bool _isStreamSource = false;
    QString _uvcVideoSourceID;
};
