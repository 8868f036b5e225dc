#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "QmlObjectListModel.h"
#include "VehicleTypes.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCameraManagerLog)

class Joystick;
class MavlinkCameraControlInterface;
class SimulatedCameraControl;
class Vehicle;
Q_MOC_INCLUDE("MavlinkCameraControlInterface.h")

/// The per-vehicle owner of the vehicle's cameras. It finds MAVLink camera components by their
/// heartbeats, asks each for CAMERA_INFORMATION on a bounded back-off schedule, lists a camera
/// control for each camera that answers (the simulated camera while there is none), routes the
/// camera messages of the vehicle to their camera, drops cameras that fall silent, derives the
/// vertical field of view for the gimbal's click-to-point control and turns the active
/// joystick's camera actions into calls on the current camera. GUI thread.
class MOXCameraManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *cameras READ cameras NOTIFY camerasChanged)
    Q_PROPERTY(QStringList cameraLabels READ cameraLabels NOTIFY cameraLabelsChanged)
    Q_PROPERTY(MavlinkCameraControlInterface *currentCameraInstance READ currentCameraInstance NOTIFY currentCameraChanged)
    Q_PROPERTY(int currentCamera READ currentCamera WRITE setCurrentCamera NOTIFY currentCameraChanged)
    Q_PROPERTY(int currentZoomLevel READ currentZoomLevel NOTIFY currentZoomLevelChanged)

public:
    static constexpr int lostCameraMs = 5000;
    static constexpr int maxInfoRequests = 10;

    struct CameraStruct {
        bool infoReceived = false;
        uint8_t compID = 0;
        int retryCount = 0;
        QElapsedTimer lastHeartbeat;
        QTimer backoffTimer;
        Vehicle *vehicle = nullptr;
        QPointer<MOXCameraManager> manager;
    };

    explicit MOXCameraManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~MOXCameraManager() override;

    /// The vehicle's camera manager; null for none (or no vehicle).
    static MOXCameraManager *forVehicle(const Vehicle *vehicle);

    Vehicle *vehicle() const { return _vehicle; }
    QmlObjectListModel *cameras() { return &_cameras; }
    QStringList cameraLabels() const { return _cameraLabels; }
    int currentCamera() const { return _currentCameraIndex; }
    void setCurrentCamera(int index);
    /// The camera at the current index, or null when the index is out of range.
    MavlinkCameraControlInterface *currentCameraInstance();
    int currentZoomLevel() const { return _currentZoomLevel; }
    SimulatedCameraControl *simulatedCamera() const;

    Q_INVOKABLE void requestCameraFovForComp(int compId);

    /// Moves the camera actions to another joystick (null: none).
    void _activeJoystickChanged(Joystick *joystick);

signals:
    void camerasChanged();
    void cameraLabelsChanged();
    void currentCameraChanged();
    /// The current camera's current or thermal stream changed.
    void streamChanged();
    void currentZoomLevelChanged();

public slots:
    void _vehicleReady(bool ready);
    void _mavlinkMessageReceived(const mavlink_message_t &message);
    void _stepZoom(int direction);
    void _startZoom(int direction);
    void _stopZoom();
    void _stepFocus(int direction);
    void _startFocus(int direction);
    void _stopFocus();
    void _stepCamera(int direction);
    void _stepStream(int direction);
    void _checkForLostCameras();
    void _triggerCamera();
    void _startVideoRecording();
    void _stopVideoRecording();
    void _toggleVideoRecording();
    void _initialConnectCompleted();
    void _setCurrentZoomLevel(int level);

private:
    struct RequestContext {
        QPointer<MOXCameraManager> manager;
        uint8_t compID = 0;
    };

    MavlinkCameraControlInterface *_findCamera(int compId);
    void _addCameraControlToLists(MavlinkCameraControlInterface *camera);
    void _handleHeartbeat(const mavlink_message_t &message);
    void _handleCameraInfo(const mavlink_message_t &message);
    void _handleCameraFovStatus(const mavlink_message_t &message);
    RequestContext *_contextFor(uint8_t compId);
    CameraStruct *_cameraStructFromContext(void *context) const;
    static void _requestCameraInfoHelper(MOXCameraManager *manager, CameraStruct *record);
    static void _handleCameraInfoRetry(CameraStruct *record);
    static void _requestCameraInfoCommandResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                       VehicleTypes::MavCmdResultFailureCode_t failureCode);
    static void _requestCameraInfoMessageResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                                       VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                       const mavlink_message_t &message);
    static void _requestFovOnZoomHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                         VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                         const mavlink_message_t &message);

    int _currentZoomLevel = 0;
    Vehicle *_vehicle = nullptr;
    QPointer<SimulatedCameraControl> _simulatedCameraControl;
    QPointer<Joystick> _activeJoystick;
    QmlObjectListModel _cameras;
    QStringList _cameraLabels;
    int _currentCameraIndex = 0;
    QElapsedTimer _lastZoomChange;
    QElapsedTimer _lastFocusChange;
    QElapsedTimer _lastCameraChange;
    QTimer _camerasLostHeartbeatTimer;
    QMap<QString, CameraStruct *> _cameraInfoRequest;
    QHash<uint8_t, RequestContext *> _requestContexts;
    bool _initialConnectComplete = false;
    QHash<uint8_t, double> _aspectRatios;
};
