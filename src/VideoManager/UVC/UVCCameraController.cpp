/*
 * Runs one USB camera, chosen by its description, through a Qt capture session into a QML video
 * output, and records and takes photos from it. A new device or format and each retry take the
 * camera and its session apart and build both again; _updateVideoOutput() then connects the
 * display and switches the camera on, which needs an output with a sink. Camera errors lead to a
 * limited number of timed retries, counted anew once the monitor has valid figures. Photos come
 * from the image capture or, failing that, from the displayed frame, and are written on a pool
 * thread.
 */
#include "UVCCameraController.h"

#include "GStreamerRuntime.h"
#include "QtVideoRecorder.h"
#include "SettingsProviders.h"
#include "UVCFrameRelay.h"
#include "UVCStreamMonitor.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaRecorder>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>

#include <algorithm>

MOX_LOGGING_CATEGORY(UVCCameraControllerLog, "Video.UVCCameraController")

namespace {

constexpr int _retryIntervalMs = 2000;
constexpr int _maxErrorRetries = 3;

// The list lives inside the function so that it is constructed on first use, whatever the order in
// which static objects are initialised.
UVCCameraController::DeviceList &_installedDeviceList()
{
    static UVCCameraController::DeviceList list;
    return list;
}

// On this system Qt Multimedia's back end is GStreamer, started by the first media object or
// device query: the program's GStreamer setup (its own plugin registry among it) must be in place
// before that, once, on the GUI thread at start-up. The video backend's start prepares it as
// well; whichever comes first does it, the other finds it done.
void _prepareMediaBackend()
{
    if (GStreamer::Runtime::state() == GStreamer::Runtime::State::Unprepared) {
        (void) GStreamer::Runtime::prepare();
    }
}

QList<UVCCameraDevice> _systemDevices()
{
    // The static device queries can run before any controller exists, so the constructor's own
    // preparation is not enough.
    _prepareMediaBackend();
    QList<UVCCameraDevice> devices;
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        devices.append(UVCCameraDevice::fromCameraDevice(device));
    }
    return devices;
}

bool _sameControls(const UVCCameraController::Controls &a, const UVCCameraController::Controls &b)
{
    // Compared as numbers: a stored NaN never equals a given one.
    return (a.whiteBalance == b.whiteBalance) && (a.zoom == b.zoom) && (a.exposureCompensation == b.exposureCompensation)
           && (a.focusMode == b.focusMode);
}

} // namespace

UVCCameraDevice UVCCameraDevice::fromCameraDevice(const QCameraDevice &device)
{
    UVCCameraDevice result;
    result.id = device.id();
    result.description = device.description();
    result.device = device;
    for (const QCameraFormat &format : device.videoFormats()) {
        // The Qt format is kept beside the readable values because _createCamera() hands it back
        // to the camera.
        result.formats.append(UVCCameraFormat{format.resolution(), format.maxFrameRate(), format.pixelFormat(), format});
    }
    return result;
}

// An empty function brings the system's own devices back.
void UVCCameraController::setDeviceList(DeviceList list)
{
    _installedDeviceList() = std::move(list);
}

QList<UVCCameraDevice> UVCCameraController::devices()
{
    const DeviceList &installed = _installedDeviceList();
    return installed ? installed() : _systemDevices();
}

QStringList UVCCameraController::videoInputList()
{
    QStringList names;
    for (const UVCCameraDevice &device : devices()) {
        names.append(device.description);
    }
    return names;
}

QString UVCCameraController::pixelFormatName(QVideoFrameFormat::PixelFormat format)
{
    if (format == QVideoFrameFormat::Format_Invalid) {
        return QString();
    }
    if (format == QVideoFrameFormat::Format_Jpeg) {
        return QStringLiteral("MJPEG");
    }
    return QVideoFrameFormat::pixelFormatToString(format);
}

// The text is also the key of a format: _createCamera() compares it with the chosen one, so a
// change in wording makes earlier choices match nothing. A JPEG format of 1920 by 1080 at 30 gives
// "1920x1080 30 fps MJPEG"; a rate of 29.97003 is shortened to 29.97.
QString UVCCameraController::formatDescription(const UVCCameraFormat &format)
{
    return QStringLiteral("%1x%2 %3 fps %4")
        .arg(format.resolution.width())
        .arg(format.resolution.height())
        .arg(QString::number(format.maxFrameRate, 'g', 4), pixelFormatName(format.pixelFormat));
}

// Largest picture first and, for equal areas, the fastest first; equal entries keep the device's
// order.
QStringList UVCCameraController::formatList(const UVCCameraDevice &device)
{
    QList<UVCCameraFormat> sorted = device.formats;
    std::stable_sort(sorted.begin(), sorted.end(), [](const UVCCameraFormat &a, const UVCCameraFormat &b) {
        // Widened before multiplying, so that the area cannot overflow an int.
        const qint64 areaA = qint64(a.resolution.width()) * a.resolution.height();
        const qint64 areaB = qint64(b.resolution.width()) * b.resolution.height();
        if (areaA != areaB) {
            return areaA > areaB;
        }
        return a.maxFrameRate > b.maxFrameRate;
    });
    QStringList list;
    for (const UVCCameraFormat &format : std::as_const(sorted)) {
        const QString text = formatDescription(format);
        // Formats can differ in details the text leaves out; they share one entry.
        if (!list.contains(text)) {
            list.append(text);
        }
    }
    return list;
}

// The comma expression prepares the media back end while the base class is being initialised,
// which comes before all members. Moved into the body it would run too late, since the
// initialisers already create Qt Multimedia objects. Monitor, relay, image capture and recorder
// are made once and outlive each camera and session.
UVCCameraController::UVCCameraController(QObject *parent)
    : QObject((_prepareMediaBackend(), parent))
    , _monitor(new UVCStreamMonitor(this))
    , _relay(new UVCFrameRelay(this))
    , _mediaDevices(new QMediaDevices(this))
    , _imageCapture(new QImageCapture(this))
    , _recorder(new QtVideoRecorder(this))
{
    _retryTimer.setSingleShot(true);
    _retryTimer.setInterval(_retryIntervalMs);
    (void) connect(_recorder, &QtVideoRecorder::recordingChanged, this, &UVCCameraController::recordingChanged);
    (void) connect(_recorder, &QtVideoRecorder::recordingStarted, this, &UVCCameraController::recordingStarted);
    (void) connect(_recorder, &QtVideoRecorder::recordingFinished, this, &UVCCameraController::recordingFinished);
    (void) connect(_imageCapture, &QImageCapture::imageAvailable, this, &UVCCameraController::_onImageAvailable);
    (void) connect(_imageCapture, &QImageCapture::errorOccurred, this, &UVCCameraController::_onImageCaptureError);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &UVCCameraController::_recreateCamera);
    (void) connect(_monitor, &UVCStreamMonitor::statsChanged, this, [this]() {
        // Valid figures end a series of errors: a later error gets the full number of retries and
        // its message again.
        if (_monitor->stats().valid) {
            _errorRetries = 0;
        }
    });
}

// The camera goes here and not with the other children, because _destroyCamera() still needs the
// monitor, recorder and image capture, which QObject deletes afterwards.
UVCCameraController::~UVCCameraController()
{
    _retryTimer.stop();
    _destroyCamera();
}

QStringList UVCCameraController::recordingCodecs() const
{
    // Asked once per program run; later calls return the same list.
    static const QStringList codecs = QtVideoRecorder::supportedCodecKeys();
    return codecs;
}

bool UVCCameraController::whiteBalanceAdjustable() const
{
    if (!_camera) {
        return false;
    }
    // Automatic and manual mode are left out: the setting counts as adjustable when at least one
    // of these presets works.
    for (QCamera::WhiteBalanceMode mode : {QCamera::WhiteBalanceSunlight, QCamera::WhiteBalanceCloudy, QCamera::WhiteBalanceShade,
                                           QCamera::WhiteBalanceTungsten, QCamera::WhiteBalanceFluorescent, QCamera::WhiteBalanceFlash,
                                           QCamera::WhiteBalanceSunset}) {
        if (_camera->isWhiteBalanceModeSupported(mode)) {
            return true;
        }
    }
    return false;
}

double UVCCameraController::minimumZoom() const
{
    return _camera ? _camera->minimumZoomFactor() : 1.0;
}

double UVCCameraController::maximumZoom() const
{
    // Raised to the minimum if the camera reports less, so the range is never reversed. Without a
    // camera both limits are 1.0, an empty range.
    return _camera ? qMax(_camera->minimumZoomFactor(), _camera->maximumZoomFactor()) : 1.0;
}

bool UVCCameraController::exposureAdjustable() const
{
    return _camera && _camera->supportedFeatures().testFlag(QCamera::Feature::ExposureCompensation);
}

bool UVCCameraController::focusAdjustable() const
{
    return _camera && _camera->isFocusModeSupported(QCamera::FocusModeInfinity);
}

// An empty name closes the camera and, through _createCamera(), empties the format list.
void UVCCameraController::setDevice(const QString &name)
{
    if (name == _deviceName) {
        return;
    }
    qCDebug(UVCCameraControllerLog) << "device" << name;
    // A retry still waiting belongs to the previous device and would rebuild the new one for no
    // reason.
    _retryTimer.stop();
    _errorRetries = 0;
    _deviceName = name;
    _destroyCamera();
    _createCamera();
    emit controlsChanged();
    _updateVideoOutput();
}

void UVCCameraController::setFormat(const QString &format)
{
    if (format == _format) {
        return;
    }
    qCDebug(UVCCameraControllerLog) << "format" << format;
    _format = format;
    // Without a camera the choice is just stored and applies when one is created.
    if (_camera) {
        _destroyCamera();
        _createCamera();
        emit controlsChanged();
        _updateVideoOutput();
    }
}

void UVCCameraController::setControls(const Controls &controls)
{
    // A NaN in either set makes them differ, so such controls are applied again on each call.
    if (_sameControls(controls, _controls)) {
        return;
    }
    _controls = controls;
    _applyControls();
}

// The last registered item wins and replaces the one before it.
void UVCCameraController::registerVideoOutput(QQuickItem *videoOutput)
{
    if (!videoOutput || (videoOutput == _output.data())) {
        return;
    }
    qCDebug(UVCCameraControllerLog) << "video output" << videoOutput;
    _output = videoOutput;
    _updateVideoOutput();
}

void UVCCameraController::unregisterVideoOutput(QQuickItem *videoOutput)
{
    // An item that has already been replaced cannot take the display away from its successor when
    // it unregisters late.
    if (!videoOutput || (videoOutput != _output.data())) {
        return;
    }
    qCDebug(UVCCameraControllerLog) << "video output removed";
    _output.clear();
    _updateVideoOutput();
}

QString UVCCameraController::recordingCodecName(const QString &key) const
{
    return QMediaFormat::videoCodecDescription(QtVideoRecorder::codecFromKey(key));
}

bool UVCCameraController::isRunning() const
{
    // An active camera without a sink to show it does not count as running.
    return _camera && _camera->isActive() && _videoSink();
}

// Of several devices with the same description the first one is taken.
std::optional<UVCCameraDevice> UVCCameraController::_findDevice(const QString &name) const
{
    if (name.isEmpty()) {
        return std::nullopt;
    }
    for (const UVCCameraDevice &device : devices()) {
        if (device.description == name) {
            return device;
        }
    }
    return std::nullopt;
}

bool UVCCameraController::_isDevicePresent() const
{
    // Before a camera is open there is just the name to go by. Afterwards the id decides, so a
    // second camera of the same description does not hide that the open one is gone.
    if (_cameraId.isEmpty()) {
        return _findDevice(_deviceName).has_value();
    }
    const QList<UVCCameraDevice> inputs = devices();
    return std::any_of(inputs.cbegin(), inputs.cend(), [this](const UVCCameraDevice &device) { return device.id == _cameraId; });
}

// Leaves _camera and _session null when no device matches. It expects both to be gone already, so
// callers run _destroyCamera() first, and it does not start the camera: that is left to
// _updateVideoOutput().
void UVCCameraController::_createCamera()
{
    const std::optional<UVCCameraDevice> device = _findDevice(_deviceName);
    const QStringList formats = device ? formatList(*device) : QStringList();
    // Done before the early returns, so that the list also empties when the device is missing or
    // no name is set.
    if (formats != _formats) {
        _formats = formats;
        emit formatsChanged();
    }
    if (_deviceName.isEmpty()) {
        return;
    }
    if (!device) {
        qCWarning(UVCCameraControllerLog) << "No camera named" << _deviceName;
        return;
    }
    // This Qt has no camera permission to ask for: access counts as granted, and the camera
    // reports its own errors when the system refuses it.

    _cameraId = device->id;
    _camera = new QCamera(device->device, this);
    // A chosen format the device does not offer is passed over, and the camera keeps its default.
    if (!_format.isEmpty()) {
        for (const UVCCameraFormat &format : device->formats) {
            if (formatDescription(format) == _format) {
                qCDebug(UVCCameraControllerLog) << "camera format" << _format;
                // A format described by hand has no Qt format behind it and changes nothing on the
                // camera.
                if (!format.cameraFormat.isNull()) {
                    _camera->setCameraFormat(format.cameraFormat);
                }
                break;
            }
        }
    }
    (void) connect(_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &error) { _onCameraError(error); });
    (void) connect(_camera, &QCamera::supportedFeaturesChanged, this, &UVCCameraController::controlsChanged);
    (void) connect(_camera, &QCamera::minimumZoomFactorChanged, this, &UVCCameraController::controlsChanged);
    (void) connect(_camera, &QCamera::maximumZoomFactorChanged, this, &UVCCameraController::controlsChanged);
    (void) connect(_camera, &QCamera::activeChanged, this, [this](bool active) {
        // The call made at creation skips whatever the camera does not support at that moment, so
        // the controls are applied once more when it runs.
        if (active) {
            _applyControls();
            emit controlsChanged();
        }
    });
    _applyControls();

    _session = new QMediaCaptureSession(this);
    _session->setRecorder(_recorder->recorder());
    _session->setImageCapture(_imageCapture);
    // The camera joins a complete session, so that its pipeline is rebuilt once while it streams.
    // A device with no system camera behind it (one described by hand) stays out: Qt would stream
    // a placeholder picture for it as fast as it can through the whole session, and Qt 6.4 can
    // deadlock taking apart a session whose source streams while its display sink prerolls.
    if (!device->device.isNull()) {
        _session->setCamera(_camera);
    }
}

void UVCCameraController::_destroyCamera()
{
    // The table is emptied before anything else, so a late result for one of these ids finds no
    // entry and no photo is saved twice. The waiting photos are taken from the display instead,
    // while its last frame can still be fetched.
    const QHash<int, PendingPhoto> pending = std::exchange(_pendingPhotos, {});
    for (const PendingPhoto &photo : pending) {
        _savePhotoOnDisplay(photo.path, VideoScreenshot::Exif{photo.time, photo.coordinate});
    }
    _monitor->detach();
    if (_session) {
        // The camera leaves first: nothing streams any more while the rest is taken apart.
        _session->setCamera(nullptr);
        _session->setVideoSink(nullptr);
        _session->setRecorder(nullptr);
        _session->setImageCapture(nullptr);
    }
    // The member is null before the delete begins, so code reached from signals during destruction
    // finds no session or camera. The session goes before the camera it was using.
    delete std::exchange(_session, nullptr);
    delete std::exchange(_camera, nullptr);
    _cameraId.clear();
}

// The chosen name, format and controls are kept in members, so the new camera comes up with the
// same settings.
void UVCCameraController::_recreateCamera()
{
    _destroyCamera();
    _createCamera();
    emit controlsChanged();
    _updateVideoOutput();
}

void UVCCameraController::_applyControls()
{
    if (!_camera) {
        return;
    }
    _camera->setWhiteBalanceMode(static_cast<QCamera::WhiteBalanceMode>(_controls.whiteBalance));
    const double minimum = minimumZoom();
    const double maximum = maximumZoom();
    // A camera with a fixed zoom is left alone. With a range of 1 to 4, a zoom of 10 becomes 4.
    if (maximum > minimum) {
        // A NaN zoom cannot be clamped meaningfully: the smallest zoom is used instead.
        const double zoom = std::isnan(_controls.zoom) ? minimum : std::clamp(double(_controls.zoom), minimum, maximum);
        _camera->setZoomFactor(float(zoom));
    }
    // A NaN exposure has no sensible substitute and leaves the camera's present value.
    if (_camera->supportedFeatures().testFlag(QCamera::Feature::ExposureCompensation) && !std::isnan(_controls.exposureCompensation)) {
        _camera->setExposureCompensation(_controls.exposureCompensation);
    }
    const auto focus = static_cast<QCamera::FocusMode>(_controls.focusMode);
    // Support for infinity is the same test focusAdjustable() uses; the wanted mode must be
    // supported as well.
    if (_camera->isFocusModeSupported(QCamera::FocusModeInfinity) && _camera->isFocusModeSupported(focus)) {
        _camera->setFocusMode(focus);
    }
}

// Looked up on each call and not stored, as the item may be gone or have another sink. An item
// without such a property gives null.
QVideoSink *UVCCameraController::_videoSink() const
{
    QQuickItem *output = _output.data();
    if (!output) {
        return nullptr;
    }
    return qvariant_cast<QVideoSink *>(output->property("videoSink"));
}

// Brings relay, session, monitor and camera in line with the present output. It has to run after
// each _createCamera(), because a new session has no video sink and a new camera is not active.
void UVCCameraController::_updateVideoOutput()
{
    QVideoSink *sink = _videoSink();
    _relay->setTarget(sink);
    if (_session) {
        // The session feeds the relay and not the display directly; the relay passes the frames on
        // to the target set above.
        _session->setVideoSink(sink ? _relay->inputSink() : nullptr);
    }
    if (_camera && sink) {
        _monitor->attach(_camera, sink);
    } else {
        _monitor->detach();
    }
    if (_camera) {
        // Comes last, so that the first frames already find the whole path to the display. Without
        // a sink the camera is switched off.
        _camera->setActive(sink != nullptr);
    }
}

// The first three errors in a row each start the timer, and the fourth just shows its message.
// Rebuilding waits for the timer, which also keeps the camera from being deleted inside its own
// error signal.
void UVCCameraController::_onCameraError(const QString &error)
{
    qCWarning(UVCCameraControllerLog) << "Camera error:" << _deviceName << error << "retries" << _errorRetries;
    if (_errorRetries < _maxErrorRetries) {
        // Told once per series, so that repeated failures do not flood the user with messages.
        if (_errorRetries == 0) {
            SettingsProviders::showAppMessage(tr("USB camera %1: %2. Retrying.").arg(_deviceName, error), QString());
        }
        ++_errorRetries;
        _retryTimer.start();
        return;
    }
    SettingsProviders::showAppMessage(tr("USB camera %1: %2").arg(_deviceName, error), QString());
}

void UVCCameraController::_onVideoInputsChanged()
{
    if (_cameraId.isEmpty() || _isDevicePresent()) {
        // An open camera that is still present is not touched, so a change to some other device
        // does not interrupt the picture.
        if (!_deviceName.isEmpty() && !_camera && _isDevicePresent()) {
            _recreateCamera();
        }
    } else {
        qCWarning(UVCCameraControllerLog) << "Camera unplugged:" << _deviceName << _cameraId;
        SettingsProviders::showAppMessage(tr("USB camera %1 was disconnected").arg(_deviceName), QString());
        // A running recording loses its source: stop it so that the file is finished.
        if (_recorder->recorder()->recorderState() != QMediaRecorder::StoppedState) {
            _recorder->requestStop();
        }
        _destroyCamera();
        // May find another device of the same description; otherwise it empties the format list.
        _createCamera();
        emit controlsChanged();
        _updateVideoOutput();
    }
    emit camerasChanged();
}

void UVCCameraController::startRecording(const QString &path, QMediaFormat::FileFormat format, QMediaFormat::VideoCodec codec)
{
    // One recording at a time, and just while the camera is delivering to a display. A refused
    // request is answered through recordingFinished with an error, so the caller does not wait for
    // an end that never comes.
    if ((_recorder->recorder()->recorderState() == QMediaRecorder::StoppedState) && _session && _camera && _camera->isActive()
        && _videoSink()) {
        _recorder->start(path, format, codec);
        return;
    }
    qCWarning(UVCCameraControllerLog) << "Can't record the camera now:" << path;
    emit recordingFinished(path, tr("The USB camera isn't running"));
}

void UVCCameraController::capturePhoto(const QString &path, const VideoScreenshot::Exif &exif)
{
    if (_session && _camera && _camera->isActive() && _videoSink() && _imageCapture->isReadyForCapture()) {
        const int id = _imageCapture->capture();
        // A negative id means that the capture was not accepted; the photo then comes from the
        // display below.
        if (id >= 0) {
            qCDebug(UVCCameraControllerLog) << "photo" << id << path;
            // Path, time and position wait under the capture's id until the image or an error
            // arrives.
            _pendingPhotos.insert(id, PendingPhoto{path, exif.time, exif.coordinate});
            return;
        }
    }
    _savePhotoOnDisplay(path, exif);
}

void UVCCameraController::_onImageAvailable(int id, const QVideoFrame &frame)
{
    const PendingPhoto photo = _pendingPhotos.take(id);
    // An unknown id yields an empty entry, for instance after _destroyCamera() has already dealt
    // with the photo.
    if (photo.path.isEmpty()) {
        return;
    }
    // This frame comes from the camera and has not passed the relay, so the relay's rotation and
    // mirroring are handed over for saving.
    _savePhoto(frame, photo.path, VideoScreenshot::Exif{photo.time, photo.coordinate}, _relay->rotation(), _relay->mirror());
}

void UVCCameraController::_onImageCaptureError(int id, QImageCapture::Error error, const QString &text)
{
    Q_UNUSED(error);
    const PendingPhoto photo = _pendingPhotos.take(id);
    qCWarning(UVCCameraControllerLog) << "Photo capture failed:" << id << photo.path << text;
    if (!photo.path.isEmpty()) {
        // A failed capture still gives a picture, taken from what is on display.
        _savePhotoOnDisplay(photo.path, VideoScreenshot::Exif{photo.time, photo.coordinate});
    }
}

void UVCCameraController::_savePhotoOnDisplay(const QString &path, const VideoScreenshot::Exif &exif)
{
    QVideoSink *sink = _videoSink();
    if (!sink) {
        qCWarning(UVCCameraControllerLog) << "No video output to take a photo from";
        return;
    }
    // The displayed frame already carries the relay's orientation.
    _savePhoto(sink->videoFrame(), path, exif, 0, false);
}

// Saving runs on a pool thread so that the GUI does not wait for it. The lambda holds copies of
// all it needs, since it outlives this call, and the continuation runs on the controller's thread,
// where messages and signals belong.
void UVCCameraController::_savePhoto(const QVideoFrame &frame, const QString &path, const VideoScreenshot::Exif &exif, int rotation,
                                     bool mirror)
{
    const auto angle = static_cast<QVideoFrame::RotationAngle>(rotation);
    QPointer<UVCCameraController> self(this);
    (void) QtConcurrent::run(QThreadPool::globalInstance(), [frame, path, exif, angle, mirror]() {
        return VideoScreenshot::save(frame, path, exif, angle, mirror);
    }).then(this, [self, path](bool ok) {
        if (!self) {
            return;
        }
        if (!ok) {
            qCWarning(UVCCameraControllerLog) << "Photo not saved:" << path;
            SettingsProviders::showAppMessage(tr("Unable to save the photo %1").arg(path), QString());
        }
        emit self->photoSaved(path, ok);
    });
}

namespace UVCCameraControllerDetail {

// The video settings offer the system's video inputs as sources.
const bool videoInputsInstalled = []() {
    // Runs while static objects are initialised; the returned value merely gives the constant
    // something to hold. The function is handed over, not a finished list, so the devices can be
    // read when they are needed.
    SettingsProviders::setVideoInputList(&UVCCameraController::videoInputList);
    return true;
}();

} // namespace UVCCameraControllerDetail
