/*
 * Holds the last known state of one camera in plain members and gives it out through short
 * getters; the inline ones answer from memory and send nothing. Capabilities such as modes, zoom
 * and focus are read from the flag bits of the stored CAMERA_INFORMATION at each call. The handle
 * methods take the MAVLink messages that bring new state, the set, start and stop methods take the
 * operator's wishes, and timers with retry counters serve the requests. A definition enters
 * through applyDefinition(), and the names held in _settings decide whether the camera still
 * counts as basic.
 */
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QTime>
#include <QtCore/QTimer>

#include "CameraDefinition.h"
#include "CameraSettingRules.h"
#include "MavlinkCameraControlInterface.h"
#include "QmlObjectListModel.h"

// Only pointers to these two classes appear below, so the forward declarations are enough; a
// source file that uses the objects has to include their headers itself.
class MOXCameraParamIO;
class QNetworkAccessManager;

MOX_DECLARE_LOGGING_CATEGORY(VehicleCameraControlLog)

/// A camera that speaks the MAVLink camera protocol: built from its CAMERA_INFORMATION, it keeps
/// its settings, storage and capture status current with bounded polling, carries out the
/// operator's actions as commands to the camera component, follows the command answers and
/// announces the camera's video streams. Lives on the GUI thread; owned by the camera manager.
class VehicleCameraControl : public MavlinkCameraControlInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    static constexpr int maxSettingsRequests = 6;
    static constexpr int maxStorageRequests = 6;

    VehicleCameraControl(const mavlink_camera_information_t &info, Vehicle *vehicle, int compID, QObject *parent = nullptr);
    ~VehicleCameraControl() override;

    /// "major.minor.patch" or "major.minor.patch.dev" of MAVLink's firmware_version encoding;
    /// empty for 0.
    static QString firmwareVersionText(uint32_t firmwareVersion);

    void setCameraModeVideo() override;
    void setCameraModePhoto() override;
    void toggleCameraMode() override;
    bool takePhoto() override;
    bool stopTakePhoto() override;
    bool startVideoRecording() override;
    bool stopVideoRecording() override;
    bool toggleVideoRecording() override;
    void resetSettings() override;
    // C++ takes a default argument from the type a call is made through, not from the object, so
    // the 1 given here counts only for calls through this class. MAVLink numbers storage devices
    // from 1.
    void formatCard(int id = 1) override;
    void stepZoom(int direction) override;
    void startZoom(int direction) override;
    void stopZoom() override;
    void stepFocus(int direction) override;
    void startFocus(int direction) override;
    void stopFocus() override;
    void stopStream() override;
    void resumeStream() override;
    void startTrackingRect(QRectF rec) override;
    void startTrackingPoint(QPointF point, double radius) override;
    void stopTracking() override;

    int version() const override { return _version; }
    QString modelName() const override { return _modelName; }
    QString vendor() const override { return _vendor; }
    // Decoded anew from the raw number at each call. MAVLink packs the major version into the
    // lowest byte, so 0x00030201 stands for 1.2.3.
    QString firmwareVersion() const override { return firmwareVersionText(_info.firmware_version); }
    // MAVLink gives millimetres as a float; it is only widened here, so a NaN sent for an unknown
    // length reaches the caller as NaN.
    double focalLength() const override { return _info.focal_length; }
    // Horizontal becomes width and vertical becomes height, in millimetres. An unknown side passes
    // through unchanged, as with the focal length.
    QSizeF sensorSize() const override { return QSizeF(_info.sensor_size_h, _info.sensor_size_v); }
    // In pixels. MAVLink sends 0 for an unknown resolution, which makes the returned QSize empty.
    QSize resolution() const override { return QSize(_info.resolution_h, _info.resolution_v); }
    bool capturesVideo() const override;
    bool capturesPhotos() const override;
    // The bit left by the mask converts to bool. Flags of 71 (64 + 4 + 2 + 1) therefore answer
    // true here (4) and for zoom (64), but false for focus (128).
    bool hasModes() const override { return _info.flags & CAMERA_CAP_FLAGS_HAS_MODES; }
    bool hasZoom() const override { return _info.flags & CAMERA_CAP_FLAGS_HAS_BASIC_ZOOM; }
    bool hasFocus() const override { return _info.flags & CAMERA_CAP_FLAGS_HAS_BASIC_FOCUS; }
    bool hasTracking() const override { return _trackingPoint || _trackingRect; }
    bool supportsTrackingPoint() const override { return _trackingPoint; }
    bool supportsTrackingRect() const override { return _trackingRect; }
    bool hasVideoStream() const override { return _info.flags & CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM; }
    // A capability from CAMERA_INFORMATION, independent of the mode the camera is in at the
    // moment; videoInPhotoMode() is its counterpart, and a camera may have both, one or neither.
    bool photosInVideoMode() const override { return _info.flags & CAMERA_CAP_FLAGS_CAN_CAPTURE_IMAGE_IN_VIDEO_MODE; }
    bool videoInPhotoMode() const override { return _info.flags & CAMERA_CAP_FLAGS_CAN_CAPTURE_VIDEO_IN_IMAGE_MODE; }
    CaptureVideoState captureVideoState() const override;
    CapturePhotosState capturePhotosState() const override;
    int compID() const override { return _compID; }
    /// A camera without settings from a definition file: MAVLink messages only.
    bool isBasic() const override { return _settings.isEmpty(); }

    StorageStatus storageStatus() const override { return _storageStatus; }
    QStringList activeSettings() const override { return _activeSettings; }
    quint32 storageFree() const override { return _storageFree; }
    QString storageFreeStr() const override;
    quint32 storageTotal() const override { return _storageTotal; }
    int batteryRemaining() const override { return _batteryRemaining; }
    QString batteryRemainingStr() const override;
    bool paramComplete() const override { return _paramComplete; }
    double zoomLevel() const override { return _zoomLevel; }
    double focusLevel() const override { return _focusLevel; }
    // Points at a member, so the list lives exactly as long as the camera and a caller must not
    // delete it.
    QmlObjectListModel *streams() override { return &_streams; }
    MOXVideoStreamInfo *currentStreamInstance() override;
    MOXVideoStreamInfo *thermalStreamInstance() override;
    int currentStream() const override { return _currentStream; }
    void setCurrentStream(int index) override;
    bool autoStream() const override;
    quint32 recordTime() const override { return _recordTime; }
    QString recordTimeStr() const override;
    // Looked up by setting name through _activeFact() at each call instead of from a kept pointer.
    // The five getters that follow work the same way, each with its own CAM_ name, so a definition
    // has to use exactly these names for its settings to show up here.
    Fact *exposureMode() override { return _activeFact(QStringLiteral("CAM_EXPMODE")); }
    Fact *ev() override { return _activeFact(QStringLiteral("CAM_EV")); }
    Fact *iso() override { return _activeFact(QStringLiteral("CAM_ISO")); }
    Fact *shutterSpeed() override { return _activeFact(QStringLiteral("CAM_SHUTTERSPD")); }
    Fact *aperture() override { return _activeFact(QStringLiteral("CAM_APERTURE")); }
    Fact *wb() override { return _activeFact(QStringLiteral("CAM_WBMODE")); }
    Fact *mode() override;
    QStringList streamLabels() const override { return _streamLabels; }
    ThermalViewMode thermalMode() const override { return _thermalMode; }
    void setThermalMode(ThermalViewMode mode) override;
    double thermalOpacity() const override { return _thermalOpacity; }
    void setThermalOpacity(double opacity) override;
    void setZoomLevel(double level) override;
    void setFocusLevel(double level) override;
    void setCameraMode(CameraMode mode) override;
    void setPhotoCaptureMode(PhotoCaptureMode mode) override;
    void setPhotoLapse(double interval) override;
    void setPhotoLapseCount(int count) override;
    bool trackingEnabled() const override { return _trackingEnabled; }
    void setTrackingEnabled(bool enabled) override;
    bool trackingImageIsActive() const override { return _trackingImageIsActive; }
    bool trackingImageIsPoint() const override { return _trackingImageIsPoint; }
    QRectF trackingImageRect() const override { return _trackingImageRect; }
    QPointF trackingImagePoint() const override { return _trackingImagePoint; }
    double trackingImageRadius() const override { return _trackingImageRadius; }

    void handleBatteryStatus(const mavlink_battery_status_t &bs) override;
    void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &cameraCaptureStatus) override;
    void handleCameraSettings(const mavlink_camera_settings_t &settings) override;
    void handleStorageInformation(const mavlink_storage_information_t &storageInformation) override;
    void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &trackingImageStatus) override;
    void handleVideoStreamInformation(const mavlink_video_stream_information_t &videoStreamInformation) override;
    void handleVideoStreamStatus(const mavlink_video_stream_status_t &videoStreamStatus) override;
    // In MAVLink's extended parameter protocol this message answers an attempt to set a value and
    // carries a result, which may also say that the change failed or is still in progress. It is
    // therefore handled apart from handleParamExtValue().
    void handleParamExtAck(const mavlink_param_ext_ack_t &ack) override;
    // Brings the value of one parameter in answer to a read or list request, with no result code
    // as in the acknowledgement.
    void handleParamExtValue(const mavlink_param_ext_value_t &value) override;

    void paramChanged(Fact *fact) override;
    // Accepts each value and leaves it untouched. As a virtual method taking the value by
    // reference, it lets a subclass refuse a value or change it in place.
    bool acceptParamValue(Fact *, QVariant &) override { return true; }
    bool acceptParamAckValue(Fact *, QVariant &) override { return true; }

    bool isResetting() const { return _resetting; }

    /// "<vendor>_<model>_<8 hex digits of a digest of both>_<version, 3 digits or more>".
    static QString cameraDefinitionCacheName(const QString &vendor, const QString &model, int definitionVersion);
    /// Letters, digits, "-", "." and "_" kept, anything else "_"; no leading or trailing ".";
    /// "unknown" when nothing is left.
    static QString sanitizeCacheNamePart(const QString &text);
    /// Where the definition is kept between connections; empty when there is no save folder.
    QString cacheFile() const { return _cacheFile; }
    /// The names of the definition's settings that have control, in document order.
    QStringList settings() const { return _settings; }
    /// The settings to request again when the named one changes.
    QStringList updatesFor(const QString &name) const { return _requestUpdates.value(name); }
    /// The options, exclusions and ranges of each setting, as the definition gives them.
    const QList<CameraDefinition::Parameter> &definitionParameters() const { return _definitionParameters; }
    // Tells of the origin of the definition through _cached; _readingCache is a separate flag that
    // concerns only a read of the cached copy.
    bool definitionFromCache() const { return _cached; }
    /// The exclusions and option ranges of the settings.
    const CameraSettingRules &settingRules() const { return _rules; }
    /// The exchange object of a setting, or null.
    MOXCameraParamIO *paramIO(const QString &name) const { return _paramIO.value(name, nullptr); }
    /// True while the definition is being read (off the GUI thread).
    bool definitionLoading() const { return _definitionLoading; }
    /// Turns a read definition into the camera's identity and settings (GUI thread); false when
    /// it gave no usable settings. The original bytes go to the cache unless they came from it.
    bool applyDefinition(const CameraDefinition &definition, const QByteArray &original) { return _loadCameraDefinitionFile(definition, original); }

    /// The interval after which the capture status is polled next (0: none).
    int captureStatusPollMs() const { return _captureStatusTimer.isActive() ? _captureStatusTimer.interval() : 0; }

signals:
    /// The camera definition's bytes (empty when none could be had).
    void dataReady(const QByteArray &data);

protected slots:
    void _initWhenReady();
    void _requestAllParameters();
    void _requestParamUpdates();
    void _paramDone() override;
    void _downloadFinished();
    void _ftpDownloadComplete(const QString &fileName, const QString &errorMsg);
    void _dataReady(const QByteArray &data);
    void _requestCameraSettings();
    void _requestCaptureStatus();
    void _requestStorageInfo();
    void _mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode);
    void _streamInfoTimeout();
    void _streamStatusTimeout();
    void _cameraSettingsTimeout();
    void _storageInfoTimeout();
    void _recTimerHandler();
    void _checkForVideoStreams();
    void _onVideoManagerRecordingChanged(bool recording);

protected:
    // A subclass can replace the virtual methods from here to _findStream(). While the constructor
    // or destructor of this class runs, a call to them still reaches the version of this class, as
    // C++ dispatch works that way.
    virtual void _setVideoCaptureStatus(VideoCaptureStatus status);
    virtual void _setPhotoCaptureStatus(PhotoCaptureStatus status);
    virtual void _applyCameraMode(CameraMode mode);
    // MAVLink counts video streams from 1, and 0 in such a request asks for all streams. The same
    // holds for the status request below.
    virtual void _requestStreamInfo(uint8_t streamID);
    virtual void _requestStreamStatus(uint8_t streamID);
    virtual void _requestTrackingImageStatus();
    virtual MOXVideoStreamInfo *_findStreamByName(const QString &name) const;
    virtual MOXVideoStreamInfo *_findStream(uint8_t streamID, bool report) const;

private:
    Fact *_activeFact(const QString &name);
    void _updateActiveList();
    void _definitionParsed(const CameraDefinition &definition, const QByteArray &original);
    static QString _cacheFilePath(const QString &cacheName);
    void _handleDefinitionFile(const QString &uri);
    void _httpRequest(const QString &uri);
    bool _loadCameraDefinitionFile(const CameraDefinition &definition, const QByteArray &original);
    bool _loadSettings(const CameraDefinition &definition);
    void _dropUnusableCache();
    // Carries the first four command parameters at most; those left out of a call are 0, so a
    // command for which 0 has a meaning needs its value written out.
    void _sendCommand(MAV_CMD command, bool showError, float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0);
    // The first two arguments are both int, so retries and messageId given in the wrong order
    // still compile.
    void _sendRequest(int retries, int messageId, MAV_CMD legacyCommand, float legacyP1, float legacyP2 = 0, float messageP2 = 0);
    void _emitManagerStreamChanged();
    void _imageCaptureFailed();

    // Held by value, so the capability getters stay valid after the message given to the
    // constructor is gone. The empty braces zero it, which reads as no capabilities until it is
    // filled.
    mavlink_camera_information_t _info{};
    int _compID = 0;
    QString _vendor;
    QString _modelName;
    QString _definitionUri;
    int _version = 0;
    QString _cacheFile;
    // Read by definitionFromCache(); starts false, so a camera without a definition does not claim
    // a cached one.
    bool _cached = false;
    bool _initialized = false;
    QNetworkAccessManager *_netManager = nullptr;
    QByteArray _downloadBytes;  ///< the definition downloaded so far
    // Also the test behind isBasic(): the camera counts as basic as long as this list is empty, so
    // a definition must not be treated as in force before its names are here.
    QStringList _settings;
    QStringList _activeSettings;
    // Maps a setting to the settings to request again after it changes. updatesFor() reads it with
    // value(), so an unknown name gives an empty list and adds no entry.
    QHash<QString, QStringList> _requestUpdates;
    QList<CameraDefinition::Parameter> _definitionParameters;
    // Iterating goes by name, not by place in the definition; the document order is kept in
    // _settings. paramIO() returns null for a name that has no entry.
    QMap<QString, MOXCameraParamIO *> _paramIO;
    CameraSettingRules _rules;
    QStringList _updatesPending;
    bool _definitionLoading = false;
    bool _offlineDefinition = false;
    bool _readingCache = false; ///< the definition being read is the cached copy found at start
    bool _paramComplete = false;
    bool _resetting = false;

    double _zoomLevel = 0.0;
    double _focusLevel = 0.0;
    // Unsigned whole numbers, whereas MAVLink's STORAGE_INFORMATION carries sizes as floats; a
    // fraction, a negative value or NaN has no representation here.
    quint32 _storageFree = 0;
    quint32 _storageTotal = 0;
    StorageStatus _storageStatus = STORAGE_NOT_SUPPORTED;
    // -1 is MAVLink's value for a charge that is not estimated, so before the first battery report
    // the camera reads as unknown and not as empty (0).
    int _batteryRemaining = -1;

    // One counter for each kind of request, so that unanswered storage requests, for example, do
    // not use up the attempts left for the camera settings.
    int _cameraSettingsRetries = 0;
    int _captureStatusRetries = 0;
    int _storageInfoRetries = 0;
    int _imageCaptureRetries = 0;
    int _streamInfoRetries = 0;
    int _streamStatusRetries = 0;

    // A time of day without a date, so a difference taken across midnight is negative: from
    // 23:59:50 to 00:00:10 secsTo() gives -86380, and adding a day of 86400 gives the 20 seconds
    // that passed.
    QTime _recordStart;
    quint32 _recordTime = 0;
    // captureStatusPollMs() reports the interval only while this timer is active; a stopped timer
    // reads as 0 although its interval is still set.
    QTimer _captureStatusTimer;
    // The timers are members held by value and are destroyed with the camera, so none of them can
    // fire after it is gone.
    QTimer _cameraSettingsTimer;
    QTimer _storageInfoTimer;
    QTimer _settleTimer;
    QTimer _streamInfoTimer;
    QTimer _streamStatusTimer;

    ThermalViewMode _thermalMode = THERMAL_BLEND;
    double _thermalOpacity = 85.0;

    // What the camera is able to track; either flag is enough for hasTracking(). Whether tracking
    // is switched on is kept apart in _trackingEnabled.
    bool _trackingPoint = false;
    bool _trackingRect = false;
    bool _trackingEnabled = false;
    bool _trackingImageIsActive = false;
    bool _trackingImageIsPoint = false;
    // The shape last tracked, as a rectangle or as a point with a radius; _trackingImageIsPoint
    // tells a reader which of the two applies.
    QRectF _trackingImageRect;
    QPointF _trackingImagePoint;
    double _trackingImageRadius = 0.0;

    QmlObjectListModel _streams;
    QStringList _streamLabels;
    // Set by index through setCurrentStream(), unlike the MAVLink stream id that _findStream()
    // takes; the two must not be mixed.
    int _currentStream = 0;
    // VIDEO_STREAM_INFORMATION itself carries the number of streams, so one is assumed until the
    // first of these messages has come.
    int _expectedStreamCount = 1;
};
