/*
 * Plays a camera out of three parts: the current video feed decides about video, a fly view
 * setting decides about photos, and the vehicle gets the shutter command. A recording request goes
 * to the feed and comes back through recordingChanged, which sets the video status. A photo is a
 * timed pass from idle to in progress and back, with no report awaited from the vehicle. Feed,
 * status and mode signals are chained to the capture state signals, so views re-read states that
 * are computed on demand.
 */
#include "SimulatedCameraControl.h"

#include <QtCore/QTime>
#include <QtCore/QTimer>

#include "CameraTiming.h"
#include "CameraVideoFeed.h"
#include "FlyViewSettings.h"
#include "MavCommandQueue.h"
#include "SettingsManager.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(SimulatedCameraControlLog, "Camera.SimulatedCameraControl")

namespace {

// Null when the settings or their fly view group do not exist; callers take that as no photo
// support.
Fact *showSimpleCameraControlFact()
{
    SettingsManager *settings = SettingsManager::instance();
    return (settings && settings->flyViewSettings()) ? settings->flyViewSettings()->showSimpleCameraControl() : nullptr;
}

} // namespace

SimulatedCameraControl::SimulatedCameraControl(Vehicle *vehicle, QObject *parent)
    : MavlinkCameraControlInterface(vehicle, parent)
{
    // The status handler is connected before the state signals. Qt calls slots in connection
    // order, so a view reading captureVideoState() on the signal finds the new status.
    if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        (void) connect(video, &CameraVideoFeed::recordingChanged, this, [this](bool recording) {
            _videoCaptureStatus = recording ? VideoCaptureRunning : VideoCaptureStopped;
            emit videoCaptureStatusChanged();
        });
        (void) connect(video, &CameraVideoFeed::hasVideoChanged, this, &SimulatedCameraControl::infoChanged);
        (void) connect(video, &CameraVideoFeed::decodingChanged, this, &SimulatedCameraControl::infoChanged);
        (void) connect(video, &CameraVideoFeed::hasVideoChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
        (void) connect(video, &CameraVideoFeed::decodingChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
        (void) connect(video, &CameraVideoFeed::recordingChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
    }
    (void) connect(this, &SimulatedCameraControl::videoCaptureStatusChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
    (void) connect(this, &SimulatedCameraControl::photoCaptureStatusChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
    (void) connect(this, &SimulatedCameraControl::cameraModeChanged, this, &SimulatedCameraControl::captureVideoStateChanged);
    (void) connect(this, &SimulatedCameraControl::photoCaptureStatusChanged, this, &SimulatedCameraControl::capturePhotosStateChanged);
    (void) connect(this, &SimulatedCameraControl::cameraModeChanged, this, &SimulatedCameraControl::capturePhotosStateChanged);
    if (Fact *fact = showSimpleCameraControlFact()) {
        (void) connect(fact, &Fact::rawValueChanged, this, &SimulatedCameraControl::infoChanged);
    }

    // Video wins when both are available. The mode is written without cameraModeChanged, as nobody
    // outside can be connected yet.
    if (capturesVideo()) {
        _cameraMode = CAM_MODE_VIDEO;
    } else if (capturesPhotos()) {
        _cameraMode = CAM_MODE_PHOTO;
    } else {
        _cameraMode = CAM_MODE_UNDEFINED;
    }

    _recTimer.setInterval(1000);
    // Each tick just prompts a new read; the time comes from the elapsed timer, so late ticks add
    // no error.
    _recTimer.setSingleShot(false);
    (void) connect(&_recTimer, &QTimer::timeout, this, &SimulatedCameraControl::recordTimeChanged);
}

SimulatedCameraControl::~SimulatedCameraControl() = default;

bool SimulatedCameraControl::capturesVideo() const
{
    // The feed is looked up at each call and may be null, which counts as no video.
    CameraVideoFeed *video = CameraVideoFeed::current();
    return video && video->hasVideo();
}

bool SimulatedCameraControl::capturesPhotos() const
{
    Fact *fact = showSimpleCameraControlFact();
    return fact && fact->rawValue().toBool();
}

bool SimulatedCameraControl::hasVideoStream() const
{
    CameraVideoFeed *video = CameraVideoFeed::current();
    return video && video->decoding();
}

SimulatedCameraControl::CaptureVideoState SimulatedCameraControl::captureVideoState() const
{
    if (!capturesVideo()) {
        return CaptureVideoStateDisabled;
    }
    CameraVideoFeed *video = CameraVideoFeed::current();
    // The feed is asked as well because the status follows just its change signal: a recording
    // already running when this object was built would otherwise show as idle.
    if ((_videoCaptureStatus == VideoCaptureRunning) || (video && video->recording())) {
        return CaptureVideoStateCapturing;
    }
    // A photo in progress blocks the start of a recording, but it does not hide one that is
    // running, since that was tested first.
    return (_photoCaptureStatus == PhotoCaptureIdle) ? CaptureVideoStateIdle : CaptureVideoStateDisabled;
}

SimulatedCameraControl::CapturePhotosState SimulatedCameraControl::capturePhotosState() const
{
    // Tested before the capability, so a photo under way stays visible even if the setting is
    // switched off meanwhile.
    if (_photoCaptureStatus == PhotoCaptureInProgress) {
        return CapturePhotosStateCapturingSinglePhoto;
    }
    return capturesPhotos() ? CapturePhotosStateIdle : CapturePhotosStateDisabled;
}

void SimulatedCameraControl::_setMode(CameraMode mode)
{
    // Setting the same mode again emits nothing. The new value is stored first because the signal
    // makes views read both capture states.
    if (mode != _cameraMode) {
        _cameraMode = mode;
        emit cameraModeChanged();
    }
}

void SimulatedCameraControl::setCameraModeVideo()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not support modes";
        return;
    }
    _setMode(CAM_MODE_VIDEO);
}

void SimulatedCameraControl::setCameraModePhoto()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not support modes";
        return;
    }
    _setMode(CAM_MODE_PHOTO);
}

void SimulatedCameraControl::toggleCameraMode()
{
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Toggle camera mode denied - camera does not support modes";
        return;
    }
    // An undefined mode matches neither branch and stays as it is.
    if (_cameraMode == CAM_MODE_PHOTO) {
        setCameraModeVideo();
    } else if (_cameraMode == CAM_MODE_VIDEO) {
        setCameraModePhoto();
    }
}

void SimulatedCameraControl::setCameraMode(CameraMode mode)
{
    qCDebug(SimulatedCameraControlLog) << "setCameraMode" << cameraModeText(mode);
    if (!hasModes()) {
        qCWarning(SimulatedCameraControlLog) << "Set camera mode denied - camera does not support modes";
        return;
    }
    // Survey and undefined end here, so callers cannot put the camera back to undefined.
    if ((mode != CAM_MODE_PHOTO) && (mode != CAM_MODE_VIDEO)) {
        qCWarning(SimulatedCameraControlLog) << "Invalid mode" << mode;
        return;
    }
    _setMode(mode);
}

void SimulatedCameraControl::setPhotoCaptureMode(PhotoCaptureMode mode)
{
    if (mode == PHOTO_CAPTURE_TIMELAPSE) {
        qCWarning(SimulatedCameraControlLog) << "Time lapse capture not supported by simulated camera";
        return;
    }
    if (mode != _photoCaptureMode) {
        _photoCaptureMode = mode;
        emit photoCaptureModeChanged();
    }
}

bool SimulatedCameraControl::takePhoto()
{
    if (!capturesPhotos()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not handle image capture";
        return false;
    }
    // One photo at a time: a second call is refused until the timer below has restored idle.
    if (_photoCaptureStatus != PhotoCaptureIdle) {
        qCWarning(SimulatedCameraControlLog) << "Camera not idle";
        return false;
    }
    if (_cameraMode != CAM_MODE_PHOTO) {
        qCWarning(SimulatedCameraControlLog) << "Camera not in correct mode:" << cameraModeText(_cameraMode);
        return false;
    }
    // The last 1 is the command's fifth parameter, MAVLink's shoot request. Without a vehicle or
    // queue nothing is sent, yet the photo cycle below still runs.
    if (Vehicle *v = vehicle(); v && v->mavCommandQueue()) {
        v->mavCommandQueue()->sendCommandLong(v->defaultComponentId(), MAV_CMD_DO_DIGICAM_CONTROL, true, 0, 0, 0, 0, 1);
    }
    _photoCaptureStatus = PhotoCaptureInProgress;
    emit photoCaptureStatusChanged();
    // With this object as context, Qt drops the callback if the camera is destroyed first.
    QTimer::singleShot(CameraTiming::ms(500), this, [this]() {
        _photoCaptureStatus = PhotoCaptureIdle;
        emit photoCaptureStatusChanged();
    });
    return true;
}

bool SimulatedCameraControl::startVideoRecording()
{
    if (!capturesVideo()) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not handle video capture";
        return false;
    }
    // Just photo mode is refused; an undefined mode may record.
    if (_cameraMode == CAM_MODE_PHOTO) {
        qCWarning(SimulatedCameraControlLog) << "Camera does not take video in photo mode";
        return false;
    }
    if (_videoCaptureStatus == VideoCaptureRunning) {
        qCWarning(SimulatedCameraControlLog) << "Camera already recording";
        return false;
    }
    // The status is not set here but when the feed reports the recording, so true means that the
    // request was passed on.
    _recTimer.start();
    _videoRecordTimeElapsedTimer.start();
    if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        video->startRecording();
    }
    return true;
}

bool SimulatedCameraControl::stopVideoRecording()
{
    // Relies on the status the feed has reported, so a stop is refused until the start has been
    // confirmed.
    if (_videoCaptureStatus != VideoCaptureRunning) {
        qCWarning(SimulatedCameraControlLog) << "Camera not recording";
        return false;
    }
    _recTimer.stop();
    if (CameraVideoFeed *video = CameraVideoFeed::current()) {
        video->stopRecording();
    }
    return true;
}

bool SimulatedCameraControl::toggleVideoRecording()
{
    return (_videoCaptureStatus == VideoCaptureRunning) ? stopVideoRecording() : startVideoRecording();
}

quint32 SimulatedCameraControl::recordTime() const
{
    // Gives 0 once the tick timer is stopped, even though the elapsed timer still holds its start
    // time.
    return (_recTimer.isActive() && _videoRecordTimeElapsedTimer.isValid()) ? static_cast<quint32>(_videoRecordTimeElapsedTimer.elapsed()) : 0;
}

QString SimulatedCameraControl::recordTimeStr() const
{
    // 3725000 ms reads 01:02:05. QTime wraps at midnight, so the text starts again from 00:00:00
    // after 24 hours.
    return QTime(0, 0).addMSecs(static_cast<int>(recordTime())).toString(QStringLiteral("hh:mm:ss"));
}
