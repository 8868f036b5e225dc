/*
 * Sets the contract between the users of a camera and its implementations: commands and setters go
 * in, MAVLink messages arrive through the handle functions, and results come out as getters paired
 * with change signals. Nearly all of it is pure virtual; the base itself holds the mode, the
 * capture statuses, the time-lapse values, a timer and the vehicle pointer. An implementation
 * changes such state first and emits the matching signal afterwards, because QML bindings read a
 * property again only on its NOTIFY signal.
 */
#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include "FactGroup.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MavlinkCameraControlInterfaceLog)

class Fact;
class MOXVideoStreamInfo;
class QmlObjectListModel;
class Vehicle;
// Properties below point to classes that are only forward-declared here. The code moc generates
// needs the full types, and these lines add the includes there without loading them into every
// user of this header.
Q_MOC_INCLUDE("MOXVideoStreamInfo.h")
Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("Fact.h")

/// The abstract camera of the system. The fly view, the camera manager and the video manager
/// talk only to this; the MAVLink camera (VehicleCameraControl) and the stand-in camera of a
/// vehicle without one (SimulatedCameraControl) implement it. It is a fact group so a camera's
/// adjustable settings are facts found by the camera's own names (no case change).
class MavlinkCameraControlInterface : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *exposureMode READ exposureMode NOTIFY parametersReady)
    Q_PROPERTY(Fact *ev READ ev NOTIFY parametersReady)
    Q_PROPERTY(Fact *iso READ iso NOTIFY parametersReady)
    Q_PROPERTY(Fact *shutterSpeed READ shutterSpeed NOTIFY parametersReady)
    Q_PROPERTY(Fact *aperture READ aperture NOTIFY parametersReady)
    Q_PROPERTY(Fact *wb READ wb NOTIFY parametersReady)
    Q_PROPERTY(Fact *mode READ mode NOTIFY parametersReady)
    Q_PROPERTY(bool paramComplete READ paramComplete NOTIFY parametersReady)

    Q_PROPERTY(int version READ version NOTIFY infoChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY infoChanged)
    Q_PROPERTY(QString vendor READ vendor NOTIFY infoChanged)
    Q_PROPERTY(QString firmwareVersion READ firmwareVersion NOTIFY infoChanged)
    Q_PROPERTY(double focalLength READ focalLength NOTIFY infoChanged)
    Q_PROPERTY(QSizeF sensorSize READ sensorSize NOTIFY infoChanged)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY infoChanged)
    Q_PROPERTY(bool capturesVideo READ capturesVideo NOTIFY infoChanged)
    Q_PROPERTY(bool capturesPhotos READ capturesPhotos NOTIFY infoChanged)
    Q_PROPERTY(bool hasModes READ hasModes NOTIFY infoChanged)
    Q_PROPERTY(bool hasZoom READ hasZoom NOTIFY infoChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus NOTIFY infoChanged)
    Q_PROPERTY(bool hasTracking READ hasTracking NOTIFY infoChanged)
    Q_PROPERTY(bool supportsTrackingPoint READ supportsTrackingPoint NOTIFY infoChanged)
    Q_PROPERTY(bool supportsTrackingRect READ supportsTrackingRect NOTIFY infoChanged)
    Q_PROPERTY(bool hasVideoStream READ hasVideoStream NOTIFY infoChanged)
    Q_PROPERTY(bool photosInVideoMode READ photosInVideoMode NOTIFY infoChanged)
    Q_PROPERTY(bool videoInPhotoMode READ videoInPhotoMode NOTIFY infoChanged)
    Q_PROPERTY(bool isBasic READ isBasic NOTIFY infoChanged)

    Q_PROPERTY(CameraMode cameraMode READ cameraMode WRITE setCameraMode NOTIFY cameraModeChanged)
    Q_PROPERTY(uint storageFree READ storageFree NOTIFY storageFreeChanged)
    Q_PROPERTY(QString storageFreeStr READ storageFreeStr NOTIFY storageFreeChanged)
    Q_PROPERTY(uint storageTotal READ storageTotal NOTIFY storageTotalChanged)
    Q_PROPERTY(StorageStatus storageStatus READ storageStatus NOTIFY storageStatusChanged)
    Q_PROPERTY(int batteryRemaining READ batteryRemaining NOTIFY batteryRemainingChanged)
    Q_PROPERTY(QString batteryRemainingStr READ batteryRemainingStr NOTIFY batteryRemainingChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double focusLevel READ focusLevel WRITE setFocusLevel NOTIFY focusLevelChanged)
    Q_PROPERTY(QStringList activeSettings READ activeSettings NOTIFY activeSettingsChanged)
    Q_PROPERTY(PhotoCaptureMode photoCaptureMode READ photoCaptureMode WRITE setPhotoCaptureMode NOTIFY photoCaptureModeChanged)
    Q_PROPERTY(double photoLapse READ photoLapse WRITE setPhotoLapse NOTIFY photoLapseChanged)
    Q_PROPERTY(int photoLapseCount READ photoLapseCount WRITE setPhotoLapseCount NOTIFY photoLapseCountChanged)
    Q_PROPERTY(int currentStream READ currentStream WRITE setCurrentStream NOTIFY currentStreamChanged)
    Q_PROPERTY(MOXVideoStreamInfo *currentStreamInstance READ currentStreamInstance NOTIFY currentStreamChanged)
    Q_PROPERTY(MOXVideoStreamInfo *thermalStreamInstance READ thermalStreamInstance NOTIFY thermalStreamChanged)
    Q_PROPERTY(QmlObjectListModel *streams READ streams NOTIFY streamsChanged)
    Q_PROPERTY(bool autoStream READ autoStream NOTIFY autoStreamChanged)
    Q_PROPERTY(QStringList streamLabels READ streamLabels NOTIFY streamLabelsChanged)
    Q_PROPERTY(quint32 recordTime READ recordTime NOTIFY recordTimeChanged)
    Q_PROPERTY(QString recordTimeStr READ recordTimeStr NOTIFY recordTimeChanged)
    Q_PROPERTY(ThermalViewMode thermalMode READ thermalMode WRITE setThermalMode NOTIFY thermalModeChanged)
    Q_PROPERTY(double thermalOpacity READ thermalOpacity WRITE setThermalOpacity NOTIFY thermalOpacityChanged)
    Q_PROPERTY(bool trackingEnabled READ trackingEnabled WRITE setTrackingEnabled NOTIFY trackingEnabledChanged)
    Q_PROPERTY(bool trackingImageIsActive READ trackingImageIsActive NOTIFY trackingImageIsActiveChanged)
    Q_PROPERTY(bool trackingImageIsPoint READ trackingImageIsPoint NOTIFY trackingImageIsPointChanged)
    Q_PROPERTY(QRectF trackingImageRect READ trackingImageRect NOTIFY trackingImageRectChanged)
    Q_PROPERTY(QPointF trackingImagePoint READ trackingImagePoint NOTIFY trackingImagePointChanged)
    Q_PROPERTY(double trackingImageRadius READ trackingImageRadius NOTIFY trackingImageRadiusChanged)
    Q_PROPERTY(CaptureVideoState captureVideoState READ captureVideoState NOTIFY captureVideoStateChanged)
    Q_PROPERTY(CapturePhotosState capturePhotosState READ capturePhotosState NOTIFY capturePhotosStateChanged)

public:
    // Undefined is negative, apart from the real modes, and is the starting value until an
    // implementation picks one. Comparisons with photo or video fail while it holds, which is how
    // the simulated camera's takePhoto() refuses.
    enum CameraMode {
        CAM_MODE_UNDEFINED = -1,
        CAM_MODE_PHOTO = 0,
        CAM_MODE_VIDEO = 1,
        // The simulated camera's setCameraMode() refuses this value, as it takes just photo and
        // video.
        CAM_MODE_SURVEY = 2,
    };
    // Registers the names with Qt's meta-object system, so QML can use them and debug output
    // prints the name in place of the number.
    Q_ENUM(CameraMode)

    enum StorageStatus {
        // The values are taken from MAVLink's own constants, so a status received in a message
        // converts with a plain cast. Separate numbering could break that match.
        STORAGE_EMPTY = STORAGE_STATUS_EMPTY,
        STORAGE_UNFORMATTED = STORAGE_STATUS_UNFORMATTED,
        STORAGE_READY = STORAGE_STATUS_READY,
        STORAGE_NOT_SUPPORTED = STORAGE_STATUS_NOT_SUPPORTED,
    };
    Q_ENUM(StorageStatus)

    enum PhotoCaptureMode {
        PHOTO_CAPTURE_SINGLE = 0,
        PHOTO_CAPTURE_TIMELAPSE = 1,
    };
    Q_ENUM(PhotoCaptureMode)

    enum ThermalViewMode {
        THERMAL_OFF = 0,
        THERMAL_BLEND = 1,
        THERMAL_FULL = 2,
        THERMAL_PIP = 3,
    };
    Q_ENUM(ThermalViewMode)

    enum CaptureVideoState {
        // A state tells a view what can be done now and is worked out from capability and status,
        // while the status enums further down hold what was reported. Disabled covers a camera
        // without video as well as a busy one: the simulated camera returns it while a photo is
        // being taken.
        CaptureVideoStateDisabled = 0,
        CaptureVideoStateIdle = 1,
        CaptureVideoStateCapturing = 2,
    };
    Q_ENUM(CaptureVideoState)

    enum CapturePhotosState {
        CapturePhotosStateDisabled = 0,
        CapturePhotosStateIdle = 1,
        // Single and multiple are kept apart because a series goes on after its first photo. The
        // simulated camera uses just this one, as it refuses time lapse.
        CapturePhotosStateCapturingSinglePhoto = 2,
        CapturePhotosStateCapturingMultiplePhotos = 3,
    };
    Q_ENUM(CapturePhotosState)

    /// image_status of CAMERA_CAPTURE_STATUS, plus 255 for "not known".
    enum PhotoCaptureStatus {
        // The numbers have to stay equal to those of the message field. Values 2 and 3 both belong
        // to interval capture: 2 waits between photos and 3 is taking one, so a test for a free
        // camera must compare with 0 and not merely rule out 1.
        PhotoCaptureIdle = 0,
        PhotoCaptureInProgress = 1,
        PhotoCaptureIntervalIdle = 2,
        PhotoCaptureIntervalInProgress = 3,
        // Lies at the top of the field's 8-bit range, clear of the reported values, so it cannot
        // be mistaken for idle.
        PhotoCaptureUndefined = 255,
    };

    /// video_status of CAMERA_CAPTURE_STATUS, plus 255 for "not known".
    enum VideoCaptureStatus {
        // Not registered with Q_ENUM, like the photo statuses above; QML gets the derived
        // captureVideoState instead.
        VideoCaptureStopped = 0,
        VideoCaptureRunning = 1,
        VideoCaptureUndefined = 255,
    };

    // The parent governs lifetime through Qt's object ownership, while the vehicle is a plain
    // pointer that this class uses but does not delete.
    explicit MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent = nullptr);
    ~MavlinkCameraControlInterface() override;

    // Returns what the constructor was given, so it is null if null was passed; the simulated
    // camera checks it before sending a command.
    Vehicle *vehicle() const { return _vehicle; }

    // Actions
    Q_INVOKABLE virtual void setCameraModeVideo() = 0;
    Q_INVOKABLE virtual void setCameraModePhoto() = 0;
    Q_INVOKABLE virtual void toggleCameraMode() = 0;
    // The result tells whether the request was taken, not whether the capture is finished. The
    // simulated camera returns true while the photo is still in progress, and its end shows later
    // through capturePhotosState.
    Q_INVOKABLE virtual bool takePhoto() = 0;
    Q_INVOKABLE virtual bool stopTakePhoto() = 0;
    Q_INVOKABLE virtual bool startVideoRecording() = 0;
    Q_INVOKABLE virtual bool stopVideoRecording() = 0;
    Q_INVOKABLE virtual bool toggleVideoRecording() = 0;
    Q_INVOKABLE virtual void resetSettings() = 0;
    // C++ takes a default argument from the static type of the call. An override with another
    // default would see 1 whenever it is called through this interface, so overrides have to keep
    // the same value.
    Q_INVOKABLE virtual void formatCard(int id = 1) = 0;
    /// -1 wide, 1 tele.
    Q_INVOKABLE virtual void stepZoom(int direction) = 0;
    Q_INVOKABLE virtual void startZoom(int direction) = 0;
    Q_INVOKABLE virtual void stopZoom() = 0;
    Q_INVOKABLE virtual void stepFocus(int direction) = 0;
    Q_INVOKABLE virtual void startFocus(int direction) = 0;
    Q_INVOKABLE virtual void stopFocus() = 0;
    /// MAV_CMD_VIDEO_STOP_STREAMING / MAV_CMD_VIDEO_START_STREAMING for the current stream.
    Q_INVOKABLE virtual void stopStream() = 0;
    Q_INVOKABLE virtual void resumeStream() = 0;
    Q_INVOKABLE virtual void startTrackingRect(QRectF rec) = 0;
    Q_INVOKABLE virtual void startTrackingPoint(QPointF point, double radius) = 0;
    Q_INVOKABLE virtual void stopTracking() = 0;

    // Camera information
    virtual int version() const = 0;
    virtual QString modelName() const = 0;
    virtual QString vendor() const = 0;
    virtual QString firmwareVersion() const = 0;
    virtual double focalLength() const = 0;
    virtual QSizeF sensorSize() const = 0;
    virtual QSize resolution() const = 0;
    virtual bool capturesVideo() const = 0;
    virtual bool capturesPhotos() const = 0;
    // Guards the mode changes: when this is false the simulated camera logs a warning and leaves
    // the mode alone. A mode can still be set then, because its constructor picks one without
    // asking here.
    virtual bool hasModes() const = 0;
    virtual bool hasZoom() const = 0;
    virtual bool hasFocus() const = 0;
    virtual bool hasTracking() const = 0;
    virtual bool supportsTrackingPoint() const = 0;
    virtual bool supportsTrackingRect() const = 0;
    virtual bool hasVideoStream() const = 0;
    virtual bool photosInVideoMode() const = 0;
    virtual bool videoInPhotoMode() const = 0;
    // Depends on several inputs, so an implementation has to emit captureVideoStateChanged when
    // one of them changes, not just when the capture status does. The simulated camera chains
    // signals of the feed, both statuses and the mode to it.
    virtual CaptureVideoState captureVideoState() const = 0;
    virtual CapturePhotosState capturePhotosState() const = 0;
    /// The camera's MAVLink component id (0 for a camera that is not a MAVLink component).
    virtual int compID() const = 0;
    virtual bool isBasic() const = 0;

    // State and settings
    virtual PhotoCaptureMode photoCaptureMode() const { return _photoCaptureMode; }
    // The getters from photoCaptureMode() to cameraMode() read the protected fields, but their
    // setters are pure. An implementation that keeps such a value elsewhere must override the
    // getter too, or callers go on reading the base field.
    virtual double photoLapse() const { return _photoLapse; }
    virtual int photoLapseCount() const { return _photoLapseCount; }
    virtual CameraMode cameraMode() const { return _cameraMode; }
    virtual StorageStatus storageStatus() const = 0;
    virtual QStringList activeSettings() const = 0;
    virtual quint32 storageFree() const = 0;
    virtual QString storageFreeStr() const = 0;
    virtual quint32 storageTotal() const = 0;
    virtual int batteryRemaining() const = 0;
    virtual QString batteryRemainingStr() const = 0;
    // Shares parametersReady with the setting facts, so it must already be true when that signal
    // goes out; otherwise a binding keeps the old answer until the next emission.
    virtual bool paramComplete() const = 0;
    virtual double zoomLevel() const = 0;
    virtual double focusLevel() const = 0;
    virtual QmlObjectListModel *streams() = 0;
    /// The record at the camera's current stream index, or null.
    virtual MOXVideoStreamInfo *currentStreamInstance() = 0;
    /// The first of the camera's streams that is thermal, or null.
    virtual MOXVideoStreamInfo *thermalStreamInstance() = 0;
    virtual int currentStream() const = 0;
    virtual void setCurrentStream(int index) = 0;
    virtual bool autoStream() const = 0;
    // In milliseconds, as the simulated camera's recordTimeStr() shows by adding it to a QTime
    // with addMSecs(). The 32 bits last for about 49 days.
    virtual quint32 recordTime() const = 0;
    virtual QString recordTimeStr() const = 0;
    // The setting getters from here to mode() are tied to parametersReady. A pointer read before
    // that signal may not be the final one: QML reads it again by itself, while C++ callers have
    // to ask again.
    virtual Fact *exposureMode() = 0;
    virtual Fact *ev() = 0;
    virtual Fact *iso() = 0;
    virtual Fact *shutterSpeed() = 0;
    virtual Fact *aperture() = 0;
    virtual Fact *wb() = 0;
    virtual Fact *mode() = 0;
    virtual QStringList streamLabels() const = 0;
    virtual ThermalViewMode thermalMode() const = 0;
    virtual void setThermalMode(ThermalViewMode mode) = 0;
    virtual double thermalOpacity() const = 0;
    virtual void setThermalOpacity(double opacity) = 0;
    virtual void setZoomLevel(double level) = 0;
    virtual void setFocusLevel(double level) = 0;
    // The setters return nothing, so a refused value shows to the caller just by the missing
    // change signal, as with a survey mode given to the simulated camera.
    virtual void setCameraMode(CameraMode mode) = 0;
    virtual void setPhotoCaptureMode(PhotoCaptureMode mode) = 0;
    virtual void setPhotoLapse(double interval) = 0;
    virtual void setPhotoLapseCount(int count) = 0;
    virtual bool trackingEnabled() const = 0;
    virtual void setTrackingEnabled(bool enabled) = 0;
    virtual bool trackingImageIsActive() const = 0;
    virtual bool trackingImageIsPoint() const = 0;
    virtual QRectF trackingImageRect() const = 0;
    virtual QPointF trackingImagePoint() const = 0;
    virtual double trackingImageRadius() const = 0;

    // Message handlers: the camera manager calls them with messages of this camera's component.
    virtual void handleBatteryStatus(const mavlink_battery_status_t &bs) = 0;
    // Messages come as const references, so whatever is needed after the call has to be copied, as
    // MOXVideoStreamInfo does with its record.
    virtual void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &cameraCaptureStatus) = 0;
    virtual void handleCameraSettings(const mavlink_camera_settings_t &settings) = 0;
    virtual void handleStorageInformation(const mavlink_storage_information_t &storageInformation) = 0;
    virtual void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &trackingImageStatus) = 0;
    virtual void handleVideoStreamInformation(const mavlink_video_stream_information_t &videoStreamInformation) = 0;
    // MOXVideoStreamInfo::update() takes the information struct, not this one, so status fields
    // have to be put into a complete information record before it can be used.
    virtual void handleVideoStreamStatus(const mavlink_video_stream_status_t &videoStreamStatus) = 0;
    // MOXCameraParamIO has handlers for this struct and the value struct below, but each of its
    // objects serves one setting. An implementation has to pick the object whose setting is named
    // in param_id.
    virtual void handleParamExtAck(const mavlink_param_ext_ack_t &ack) = 0;
    virtual void handleParamExtValue(const mavlink_param_ext_value_t &value) = 0;

    // Setting hooks of the per-setting parameter exchange (MOXCameraParamIO).
    /// A setting's value changed, set by the operator or taken over from the camera.
    virtual void paramChanged(Fact *fact) = 0;
    /// Asked before a value reported by the camera is taken over; false leaves the setting alone.
    virtual bool acceptParamValue(Fact *fact, QVariant &value) = 0;
    /// Asked before the camera's own value, sent back with a write it did not accept, is taken over.
    virtual bool acceptParamAckValue(Fact *fact, QVariant &value) = 0;

signals:
    // One emission refreshes the whole group of properties from version to isBasic. The simulated
    // camera emits it when its feed gains or loses video and when the photo setting changes.
    void infoChanged();
    // No property names this signal or the photo one below. An implementation has to pass them on
    // to the capture state signals, or views would not notice the change.
    void videoCaptureStatusChanged();
    void photoCaptureStatusChanged();
    void photoCaptureModeChanged();
    void photoLapseChanged();
    void photoLapseCountChanged();
    void cameraModeChanged();
    void activeSettingsChanged();
    // Covers the number and its text together, as batteryRemainingChanged and recordTimeChanged
    // do, so a view does not show one without the other.
    void storageFreeChanged();
    void storageTotalChanged();
    void batteryRemainingChanged();
    /// The bytes of a camera definition file (empty when none could be obtained).
    void dataReady(const QByteArray &data);
    void parametersReady();
    void zoomLevelChanged();
    void focusLevelChanged();
    void streamsChanged();
    // Stands for the index and for the record behind it, so it is also needed when the index stays
    // and another record takes that place.
    void currentStreamChanged();
    void thermalStreamChanged();
    void autoStreamChanged();
    // In the simulated camera a one-second timer emits this, and the getter works out the time at
    // the moment it is read.
    void recordTimeChanged();
    void streamLabelsChanged();
    void trackingEnabledChanged();
    void trackingImageIsActiveChanged();
    void trackingImageIsPointChanged();
    void trackingImageRectChanged();
    void trackingImagePointChanged();
    void trackingImageRadiusChanged();
    void thermalModeChanged();
    void thermalOpacityChanged();
    void storageStatusChanged();
    void captureVideoStateChanged();
    void capturePhotosStateChanged();

protected slots:
    /// A setting's first read has ended (answered or given up).
    virtual void _paramDone() = 0;

protected:
    // Gives the parameter exchange access to the protected _paramDone() slot. Friendship is not
    // inherited, so an implementation's override is reached through this base class, by virtual
    // dispatch.
    friend class MOXCameraParamIO;

    CameraMode _cameraMode = CAM_MODE_UNDEFINED;
    VideoCaptureStatus _videoCaptureStatus = VideoCaptureStopped;
    // Must start as idle: the simulated takePhoto() refuses any other value, so starting as
    // undefined would block the first photo.
    PhotoCaptureStatus _photoCaptureStatus = PhotoCaptureIdle;
    PhotoCaptureMode _photoCaptureMode = PHOTO_CAPTURE_SINGLE;
    double _photoLapse = 1.0;
    int _photoLapseCount = 0;
    // Has no interval yet, and Qt's default of 0 fires on each pass of the event loop, so an
    // implementation has to set one before start(). The simulated camera uses 1000 ms and also
    // takes isActive() as the sign that a recording time exists.
    QTimer _recTimer;

private:
    // Private, so implementations read it through vehicle() and cannot point the camera at another
    // vehicle later.
    Vehicle *_vehicle = nullptr;
};

/// Texts of the capture, storage and mode values, for log lines.
QString photoCaptureStatusText(int status);
QString storageStatusText(int status);
// Takes an int like the two functions above, so a raw message number needs no cast and a
// CameraMode converts by itself.
QString cameraModeText(int mode);
