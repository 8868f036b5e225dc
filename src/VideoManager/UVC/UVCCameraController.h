#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QCameraFormat>
#include <QtMultimedia/QImageCapture>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QVideoFrameFormat>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "MOXLoggingCategory.h"
#include "VideoScreenshot.h"

MOX_DECLARE_LOGGING_CATEGORY(UVCCameraControllerLog)

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QQuickItem;
class QVideoSink;
class QtVideoRecorder;
class UVCFrameRelay;
class UVCStreamMonitor;
Q_MOC_INCLUDE("UVCStreamMonitor.h")
Q_MOC_INCLUDE("QtVideoRecorder.h")

/// One format a USB camera offers.
struct UVCCameraFormat
{
    QSize resolution;
    float maxFrameRate = 0;
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    QCameraFormat cameraFormat;   ///< the system's format (null for a device described by hand)
};

/// One video input of the system.
struct UVCCameraDevice
{
    QByteArray id;
    QString description;
    QList<UVCCameraFormat> formats;
    QCameraDevice device;         ///< the system's device (null for a device described by hand)

    static UVCCameraDevice fromCameraDevice(const QCameraDevice &device);
};

/// Runs one USB (UVC) camera through Qt Multimedia when the video source names a local camera:
/// finds the device by its description, offers its formats, creates the camera with the chosen
/// format and controls, shows it in the QML output that registers, takes photos and records.
/// GUI thread; photos are encoded on the global thread pool.
class UVCCameraController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(UVCStreamMonitor *monitor READ monitor CONSTANT)
    Q_PROPERTY(QtVideoRecorder *recorder READ recorder CONSTANT)
    Q_PROPERTY(QStringList formats READ formats NOTIFY formatsChanged)
    Q_PROPERTY(QStringList recordingCodecs READ recordingCodecs CONSTANT)
    Q_PROPERTY(bool whiteBalanceAdjustable READ whiteBalanceAdjustable NOTIFY controlsChanged)
    Q_PROPERTY(double minimumZoom READ minimumZoom NOTIFY controlsChanged)
    Q_PROPERTY(double maximumZoom READ maximumZoom NOTIFY controlsChanged)
    Q_PROPERTY(bool exposureAdjustable READ exposureAdjustable NOTIFY controlsChanged)
    Q_PROPERTY(bool focusAdjustable READ focusAdjustable NOTIFY controlsChanged)

public:
    struct Controls
    {
        int whiteBalance = 0;
        float zoom = 1.0F;
        float exposureCompensation = 0.0F;
        int focusMode = 0;
    };

    struct PendingPhoto
    {
        QString path;
        QDateTime time;
        QGeoCoordinate coordinate;
    };

    /// The system's video inputs; replaceable so that tests can describe devices by hand.
    using DeviceList = std::function<QList<UVCCameraDevice>()>;
    static void setDeviceList(DeviceList list);
    static QList<UVCCameraDevice> devices();

    explicit UVCCameraController(QObject *parent = nullptr);
    ~UVCCameraController() override;

    UVCStreamMonitor *monitor() const { return _monitor; }
    UVCFrameRelay *relay() const { return _relay; }
    QtVideoRecorder *recorder() const { return _recorder; }
    QCamera *camera() const { return _camera; }
    QMediaCaptureSession *session() const { return _session; }
    QTimer *retryTimer() { return &_retryTimer; }
    /// Source of the system's video-inputs-changed notification.
    QMediaDevices *mediaDevices() const { return _mediaDevices; }
    QStringList formats() const { return _formats; }
    QStringList recordingCodecs() const;
    bool whiteBalanceAdjustable() const;
    double minimumZoom() const;
    double maximumZoom() const;
    bool exposureAdjustable() const;
    bool focusAdjustable() const;
    QString deviceName() const { return _deviceName; }
    QString format() const { return _format; }
    Controls controls() const { return _controls; }
    int errorRetries() const { return _errorRetries; }
    QByteArray cameraId() const { return _cameraId; }

    void setDevice(const QString &name);
    void setFormat(const QString &format);
    void setControls(const Controls &controls);

    Q_INVOKABLE void registerVideoOutput(QQuickItem *videoOutput);
    Q_INVOKABLE void unregisterVideoOutput(QQuickItem *videoOutput);
    Q_INVOKABLE QString recordingCodecName(const QString &key) const;

    /// A camera exists, runs, and an output shows it.
    Q_INVOKABLE bool isRunning() const;
    void capturePhoto(const QString &path, const VideoScreenshot::Exif &exif);
    Q_INVOKABLE void startRecording(const QString &path, QMediaFormat::FileFormat format, QMediaFormat::VideoCodec codec);

    /// Descriptions of the system's video inputs, in the system's order.
    static QStringList videoInputList();
    /// "1920x1080 30 fps MJPEG".
    static QString formatDescription(const UVCCameraFormat &format);
    /// "MJPEG" for JPEG frames, empty for Invalid, Qt's name otherwise.
    static QString pixelFormatName(QVideoFrameFormat::PixelFormat format);
    /// The device's formats largest first (then fastest first), as descriptions without repeats.
    static QStringList formatList(const UVCCameraDevice &device);

    /// The system's list of video inputs changed (a camera plugged in or out).
    void _onVideoInputsChanged();

signals:
    void camerasChanged();
    void formatsChanged();
    void controlsChanged();
    void recordingChanged(bool recording);
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);
    /// A photo was written (true) or could not be (false).
    void photoSaved(const QString &path, bool ok);

private:
    std::optional<UVCCameraDevice> _findDevice(const QString &name) const;
    bool _isDevicePresent() const;
    void _createCamera();
    void _destroyCamera();
    void _recreateCamera();
    void _applyControls();
    void _updateVideoOutput();
    QVideoSink *_videoSink() const;
    void _onCameraError(const QString &error);
    void _onImageAvailable(int id, const QVideoFrame &frame);
    void _onImageCaptureError(int id, QImageCapture::Error error, const QString &text);
    void _savePhotoOnDisplay(const QString &path, const VideoScreenshot::Exif &exif);
    void _savePhoto(const QVideoFrame &frame, const QString &path, const VideoScreenshot::Exif &exif, int rotation, bool mirror);

    UVCStreamMonitor *_monitor = nullptr;
    UVCFrameRelay *_relay = nullptr;
    QMediaDevices *_mediaDevices = nullptr;
    QTimer _retryTimer;
    QImageCapture *_imageCapture = nullptr;
    QtVideoRecorder *_recorder = nullptr;
    QCamera *_camera = nullptr;
    Controls _controls;
    QMediaCaptureSession *_session = nullptr;
    QPointer<QQuickItem> _output;
    QString _deviceName;
    QString _format;
    QStringList _formats;
    QByteArray _cameraId;
    int _errorRetries = 0;
    QHash<int, PendingPhoto> _pendingPhotos;
};
