/*
 * Answers the camera interface with fixed values and empty actions, leaving a small working core
 * for mode, photo and video recording, which is declared here and implemented in the source file.
 * The inline overrides report no zoom, focus, tracking, storage, streams or parameters, and the
 * matching setters and message handlers do nothing. What the camera can do is asked through
 * capturesPhotos and capturesVideo, from which hasModes is derived. The one piece of state added
 * here is the clock behind the recording time.
 */
#pragma once

#include <QtCore/QElapsedTimer>

#include "MavlinkCameraControlInterface.h"

MOX_DECLARE_LOGGING_CATEGORY(SimulatedCameraControlLog)

/// The camera listed while a vehicle has no MAVLink camera. A photo is the vehicle's simple
/// camera trigger (MAV_CMD_DO_DIGICAM_CONTROL); a video is the ground station's recording of its
/// own video stream. Zoom, focus, storage, streams, tracking, thermal view and settings are absent.
class SimulatedCameraControl : public MavlinkCameraControlInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit SimulatedCameraControl(Vehicle *vehicle, QObject *parent = nullptr);
    ~SimulatedCameraControl() override;

    void setCameraModeVideo() override;
    void setCameraModePhoto() override;
    void toggleCameraMode() override;
    bool takePhoto() override;
    // There is no running series of photos to end, so the request is refused, and false tells the
    // caller that nothing was stopped.
    bool stopTakePhoto() override { return false; }
    bool startVideoRecording() override;
    bool stopVideoRecording() override;
    bool toggleVideoRecording() override;
    void resetSettings() override {}
    void formatCard(int = 1) override {}
    void stepZoom(int) override {}
    void startZoom(int) override {}
    void stopZoom() override {}
    void stepFocus(int) override {}
    void startFocus(int) override {}
    void stopFocus() override {}
    void stopStream() override {}
    void resumeStream() override {}
    void startTrackingRect(QRectF) override {}
    void startTrackingPoint(QPointF, double) override {}
    void stopTracking() override {}

    int version() const override { return 0; }
    QString modelName() const override { return QStringLiteral("Simulated Camera"); }
    QString vendor() const override { return QStringLiteral("Aerivon"); }
    QString firmwareVersion() const override { return QStringLiteral("1.0"); }
    // NaN stands for an unknown value. It compares unequal to everything, itself included, so test
    // it with qIsNaN and not with ==.
    double focalLength() const override { return qQNaN(); }
    QSizeF sensorSize() const override { return QSizeF(qQNaN(), qQNaN()); }
    QSize resolution() const override { return QSize(0, 0); }
    bool capturesVideo() const override;
    bool capturesPhotos() const override;
    // Modes make sense when there is something to switch between: with photos but no video, or
    // video but no photos, this is false.
    bool hasModes() const override { return capturesPhotos() && capturesVideo(); }
    bool hasZoom() const override { return false; }
    bool hasFocus() const override { return false; }
    bool hasTracking() const override { return false; }
    bool supportsTrackingPoint() const override { return false; }
    bool supportsTrackingRect() const override { return false; }
    bool hasVideoStream() const override;
    // The two answers differ on purpose of use: a photo may be taken while in video mode, but
    // recording is not offered in photo mode.
    bool photosInVideoMode() const override { return true; }
    bool videoInPhotoMode() const override { return false; }
    CaptureVideoState captureVideoState() const override;
    CapturePhotosState capturePhotosState() const override;
    // Zero is MAVLink's broadcast component id, so it does not point at a particular camera
    // component on the vehicle.
    int compID() const override { return 0; }
    // Basic means that there is no settings definition. Together with paramComplete() being true,
    // nobody has to wait for parameters that will not arrive.
    bool isBasic() const override { return true; }

    StorageStatus storageStatus() const override { return STORAGE_NOT_SUPPORTED; }
    QStringList activeSettings() const override { return {}; }
    quint32 storageFree() const override { return 0; }
    QString storageFreeStr() const override { return QString(); }
    quint32 storageTotal() const override { return 0; }
    // A negative charge means unknown, which is why the matching text below is empty.
    int batteryRemaining() const override { return -1; }
    QString batteryRemainingStr() const override { return QString(); }
    bool paramComplete() const override { return true; }
    double zoomLevel() const override { return 1.0; }
    double focusLevel() const override { return 1.0; }
    // Null here and in the two instance getters below: callers have to check before they use the
    // result, as they do for the Fact getters further down.
    QmlObjectListModel *streams() override { return nullptr; }
    MOXVideoStreamInfo *currentStreamInstance() override { return nullptr; }
    MOXVideoStreamInfo *thermalStreamInstance() override { return nullptr; }
    int currentStream() const override { return 0; }
    void setCurrentStream(int) override {}
    bool autoStream() const override { return false; }
    quint32 recordTime() const override;
    QString recordTimeStr() const override;
    Fact *exposureMode() override { return nullptr; }
    Fact *ev() override { return nullptr; }
    Fact *iso() override { return nullptr; }
    Fact *shutterSpeed() override { return nullptr; }
    Fact *aperture() override { return nullptr; }
    Fact *wb() override { return nullptr; }
    Fact *mode() override { return nullptr; }
    QStringList streamLabels() const override { return {}; }
    ThermalViewMode thermalMode() const override { return THERMAL_OFF; }
    void setThermalMode(ThermalViewMode) override {}
    double thermalOpacity() const override { return 0.0; }
    void setThermalOpacity(double) override {}
    void setZoomLevel(double) override {}
    void setFocusLevel(double) override {}
    void setCameraMode(CameraMode mode) override;
    void setPhotoCaptureMode(PhotoCaptureMode mode) override;
    void setPhotoLapse(double) override {}
    void setPhotoLapseCount(int) override {}
    bool trackingEnabled() const override { return false; }
    void setTrackingEnabled(bool) override {}
    bool trackingImageIsActive() const override { return false; }
    bool trackingImageIsPoint() const override { return false; }
    QRectF trackingImageRect() const override { return QRectF(); }
    QPointF trackingImagePoint() const override { return QPointF(); }
    double trackingImageRadius() const override { return 0.0; }

    // This and the handlers below ignore their message, so camera traffic that reaches this object
    // changes none of its state.
    void handleBatteryStatus(const mavlink_battery_status_t &) override {}
    void handleCameraCaptureStatus(const mavlink_camera_capture_status_t &) override {}
    void handleCameraSettings(const mavlink_camera_settings_t &) override {}
    void handleStorageInformation(const mavlink_storage_information_t &) override {}
    void handleTrackingImageStatus(const mavlink_camera_tracking_image_status_t &) override {}
    void handleVideoStreamInformation(const mavlink_video_stream_information_t &) override {}
    void handleVideoStreamStatus(const mavlink_video_stream_status_t &) override {}
    void handleParamExtAck(const mavlink_param_ext_ack_t &) override {}
    void handleParamExtValue(const mavlink_param_ext_value_t &) override {}
    void paramChanged(Fact *) override {}
    // Accepts any value unchanged, as there are no setting rules to hold it against; the QVariant
    // is left as it was passed in.
    bool acceptParamValue(Fact *, QVariant &) override { return true; }
    bool acceptParamAckValue(Fact *, QVariant &) override { return true; }

protected slots:
    void _paramDone() override {}

private:
    void _setMode(CameraMode mode);

    // QElapsedTimer normally runs on a monotonic clock, so a change of the system time does not
    // make the recording time jump. It is invalid until started, and elapsed() has no defined
    // result before that.
    QElapsedTimer _videoRecordTimeElapsedTimer;
};
