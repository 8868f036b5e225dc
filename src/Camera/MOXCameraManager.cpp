/*
 * Finds the cameras of one vehicle and keeps a list of their controls, with a simulated camera
 * standing in while no real one is listed. A camera's first heartbeat creates a record and starts
 * requests for its information, with retries and back-off; the answer builds the control, and
 * later messages are routed to it by component id. A repeating timer drops cameras that have gone
 * silent. Joystick signals act on the current camera while this vehicle is the active one. Request
 * callbacks look records up by component id and do nothing when one is gone.
 */
#include "MOXCameraManager.h"

#include <QtCore/QThread>

#include <algorithm>

#include <cmath>
#include <cstring>

#include "CameraMetaData.h"
#include "CameraTiming.h"
#include "FirmwarePlugin.h"
#include "GimbalControllerSettings.h"
#include "Joystick.h"
#include "JoystickManager.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "MavlinkCameraControlInterface.h"
#include "MultiVehicleManager.h"
#include "RequestMessageCoordinator.h"
#include "SettingsManager.h"
#include "SimulatedCameraControl.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(MOXCameraManagerLog, "Camera.MOXCameraManager")

namespace {

QString compName(int compId)
{
    return MOXMAVLink::compIdToString(static_cast<uint8_t>(compId));
}

// The payload of a message, zero-extended to the full size of its current layout (a sender may
// trim trailing zero bytes or speak an older, shorter layout).
template<typename T>
T payloadOf(const mavlink_message_t &message)
{
    // Value-initialised, so the fields a short payload does not reach read as zero. The copy
    // length is also capped at the struct's size, so a longer payload cannot write past it.
    T out{};
    const size_t length = std::min<size_t>(message.len, sizeof(T));
    std::memcpy(&out, _MAV_PAYLOAD(&message), length);
    return out;
}

bool isCameraComponent(int compId)
{
    return (compId >= MAV_COMP_ID_CAMERA) && (compId <= MAV_COMP_ID_CAMERA6);
}

} // namespace

MOXCameraManager::MOXCameraManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    // The vehicle's known cameras travel inside QVariants.
    (void) qRegisterMetaType<CameraMetaData *>("CameraMetaData*");
    // The simulated camera goes in first, so the list has an entry before any real camera answers.
    // It is this manager's child and stays alive when a real camera takes its place.
    _simulatedCameraControl = new SimulatedCameraControl(vehicle, this);
    _addCameraControlToLists(_simulatedCameraControl);

    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::initialConnectComplete, this, &MOXCameraManager::_initialConnectCompleted, Qt::UniqueConnection);
        // The ids _mavlinkMessageReceived reads: camera heartbeats, a camera's information and
        // field of view, and the camera control messages (isCameraControlMessage).
        (void) _vehicle->watchMessages(this,
                                       {MAVLINK_MSG_ID_HEARTBEAT, MAVLINK_MSG_ID_CAMERA_INFORMATION, MAVLINK_MSG_ID_CAMERA_FOV_STATUS,
                                        MAVLINK_MSG_ID_BATTERY_STATUS, MAVLINK_MSG_ID_CAMERA_SETTINGS, MAVLINK_MSG_ID_STORAGE_INFORMATION,
                                        MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS, MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION,
                                        MAVLINK_MSG_ID_VIDEO_STREAM_STATUS, MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS,
                                        MAVLINK_MSG_ID_PARAM_EXT_VALUE, MAVLINK_MSG_ID_PARAM_EXT_ACK},
                                       [this](const mavlink_message_t &message) { _mavlinkMessageReceived(message); });
        // Nothing is asked of the vehicle's components before it announces its connection
        // sequence complete.
    }
    if (MultiVehicleManager *vehicles = MultiVehicleManager::instance()) {
        (void) connect(vehicles, &MultiVehicleManager::parameterReadyVehicleAvailableChanged, this, &MOXCameraManager::_vehicleReady);
        // Only the active vehicle's cameras follow the joystick: another vehicle taking over
        // disconnects this manager, and becoming active again (with parameters ready) reconnects it.
        (void) connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this, [this, vehicles](Vehicle *active) {
            // When this vehicle becomes active before its parameters are ready, nothing is
            // connected here; parameterReadyVehicleAvailableChanged calls _vehicleReady later.
            if (active != _vehicle) {
                if (_activeJoystick) {
                    _activeJoystickChanged(nullptr);
                }
                if (JoystickManager *joysticks = JoystickManager::instanceIfExists()) {
                    (void) disconnect(joysticks, &JoystickManager::activeJoystickChanged, this, nullptr);
                }
            } else if (vehicles->parameterReadyVehicleAvailable()) {
                _vehicleReady(true);
            }
        });
    }
    (void) connect(&_camerasLostHeartbeatTimer, &QTimer::timeout, this, &MOXCameraManager::_checkForLostCameras);

    // The step handlers read elapsed(), which needs a started timer. A step that comes within the
    // first 40 ms (zoom, focus) or 1000 ms (camera, stream) is therefore dropped.
    _lastZoomChange.start();
    _lastFocusChange.start();
    _lastCameraChange.start();
    _camerasLostHeartbeatTimer.setSingleShot(false);
    // The scale is read once here, so a later CameraTiming::setScale does not change this
    // interval, while the silence limit and the back-off read the scale each time they are used.
    _camerasLostHeartbeatTimer.setInterval(CameraTiming::ms(500));
    // The lost-camera check ticks only while a camera has been heard from (see the heartbeat).
}

// Null for a null vehicle, and also when the vehicle's camera manager is not a MOXCameraManager.
MOXCameraManager *MOXCameraManager::forVehicle(const Vehicle *vehicle)
{
    return vehicle ? qobject_cast<MOXCameraManager *>(vehicle->cameraManager()) : nullptr;
}

MOXCameraManager::~MOXCameraManager()
{
    _camerasLostHeartbeatTimer.stop();
    if (_activeJoystick) {
        _activeJoystick->disconnect(this);
    }
    // The records are held by raw pointer and owned by the map. Each back-off timer is stopped and
    // disconnected first, so no retry can start during the teardown.
    for (CameraStruct *record : std::as_const(_cameraInfoRequest)) {
        if (record) {
            record->backoffTimer.stop();
            record->backoffTimer.disconnect();
        }
        delete record;
    }
    _cameraInfoRequest.clear();
    // The contexts were handed to the request queues as raw callback data and are freed only here,
    // not when a camera is lost.
    qDeleteAll(_requestContexts);
    _requestContexts.clear();
}

SimulatedCameraControl *MOXCameraManager::simulatedCamera() const
{
    return _simulatedCameraControl.data();
}

void MOXCameraManager::setCurrentCamera(int index)
{
    // An index out of range leaves the selection as it is, and choosing the current camera again
    // emits nothing.
    if ((index == _currentCameraIndex) || (index < 0) || (index >= _cameras.count())) {
        return;
    }
    _currentCameraIndex = index;
    emit currentCameraChanged();
    // The streams on offer belong to the current camera, so they change with it.
    emit streamChanged();
}

// Null when the index is outside the list; the joystick handlers rely on this and test the result
// before each use.
MavlinkCameraControlInterface *MOXCameraManager::currentCameraInstance()
{
    if ((_currentCameraIndex < 0) || (_currentCameraIndex >= _cameras.count())) {
        return nullptr;
    }
    return qobject_cast<MavlinkCameraControlInterface *>(_cameras.get(_currentCameraIndex));
}

void MOXCameraManager::_initialConnectCompleted()
{
    // Opens the gate in _mavlinkMessageReceived. Heartbeats that came earlier were dropped, so a
    // camera is discovered by the first one it sends after this point.
    _initialConnectComplete = true;
}

// Also invoked by name from _mavlinkMessageReceived, so a rename must change that string too; the
// compiler does not check it.
void MOXCameraManager::_setCurrentZoomLevel(int level)
{
    if (level != _currentZoomLevel) {
        _currentZoomLevel = level;
        emit currentZoomLevelChanged();
    }
}

namespace {

/// The messages a camera control handles once its camera is found.
/// Keep the message ids the manager watches (constructor) in step with this list.
bool isCameraControlMessage(uint32_t messageId)
{
    // An id has an effect only if it is watched in the constructor, listed here and given a case
    // in the second switch of _mavlinkMessageReceived.
    switch (messageId) {
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_CAMERA_SETTINGS:
    case MAVLINK_MSG_ID_STORAGE_INFORMATION:
    case MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS:
    case MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION:
    case MAVLINK_MSG_ID_VIDEO_STREAM_STATUS:
    case MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS:
    case MAVLINK_MSG_ID_PARAM_EXT_VALUE:
    case MAVLINK_MSG_ID_PARAM_EXT_ACK:
        return true;
    default:
        return false;
    }
}

} // namespace

// Searches the list in order and returns the first control with this component id, or null. The
// simulated camera takes part while it is listed.
MavlinkCameraControlInterface *MOXCameraManager::_findCamera(int compId)
{
    for (int i = 0; i < _cameras.count(); ++i) {
        auto *camera = qobject_cast<MavlinkCameraControlInterface *>(_cameras.get(i));
        if (!camera) {
            qCCritical(MOXCameraManagerLog) << "Invalid MavlinkCameraControlInterface instance";
            continue;
        }
        if (camera->compID() == compId) {
            return camera;
        }
    }
    return nullptr;
}

// Appends the control and its label at the same index; the two lists must stay in step because
// _checkForLostCameras removes from both by one index. The label is the model name at this moment.
void MOXCameraManager::_addCameraControlToLists(MavlinkCameraControlInterface *camera)
{
    const bool simulated = qobject_cast<SimulatedCameraControl *>(camera) != nullptr;
    qCDebug(MOXCameraManagerLog) << (simulated ? "Adding simulated camera to list"
                                               : "Adding real camera to list - simulated camera will be removed if present");
    _cameras.append(camera);
    _cameraLabels.append(camera->modelName());
    emit camerasChanged();
    emit cameraLabelsChanged();
    // The first real camera pushes out the simulated one. With the simulated camera at 0 and the
    // real one at 1, removing entry 0 moves the real one to 0: the current index may stay the same
    // while the camera behind it differs, hence the extra signals.
    if ((_cameras.count() == 2) && (_cameras.get(0) == _simulatedCameraControl)) {
        (void) _cameras.removeAt(0);
        _cameraLabels.removeAt(0);
        emit camerasChanged();
        emit cameraLabelsChanged();
        emit currentCameraChanged();
        emit streamChanged();
    }
}

// ---- Message routing ----------------------------------------------------------------------------

void MOXCameraManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Messages from other vehicles, and those that come before the connection sequence is
    // complete, are dropped and not kept for later.
    if (!_initialConnectComplete || !_vehicle || (message.sysid != _vehicle->id())) {
        return;
    }
    const int compId = message.compid;
    if ((compId != MAV_COMP_ID_AUTOPILOT1) && !isCameraComponent(compId)) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        // An autopilot heartbeat passes the component filter above but must not create a camera
        // record.
        if (isCameraComponent(compId)) {
            _handleHeartbeat(message);
        }
        return;
    case MAVLINK_MSG_ID_CAMERA_INFORMATION:
        _handleCameraInfo(message);
        return;
    case MAVLINK_MSG_ID_CAMERA_FOV_STATUS:
        _handleCameraFovStatus(message);
        return;
    default:
        break;
    }

    // Most of the autopilot's messages are telemetry no camera takes: they leave before the
    // camera list is searched.
    if (!isCameraControlMessage(message.msgid)) {
        return;
    }
    // No control exists until CAMERA_INFORMATION has been handled, so control messages that arrive
    // earlier than that are dropped.
    MavlinkCameraControlInterface *camera = _findCamera(compId);
    if (!camera) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        camera->handleBatteryStatus(payloadOf<mavlink_battery_status_t>(message));
        break;
    case MAVLINK_MSG_ID_CAMERA_SETTINGS: {
        const auto settings = payloadOf<mavlink_camera_settings_t>(message);
        camera->handleCameraSettings(settings);
        // Converting a float outside the range of int is undefined, so NaN, infinities and huge
        // values are refused first. The fraction is cut off: 2.7 becomes level 2.
        if (std::isfinite(settings.zoomLevel) && (std::fabs(settings.zoomLevel) < 1e9f)) {
            const int level = static_cast<int>(settings.zoomLevel);
            // The level and its signal belong to this object's thread; from another thread the
            // update is queued to the event loop there.
            if (QThread::currentThread() == thread()) {
                _setCurrentZoomLevel(level);
            } else {
                (void) QMetaObject::invokeMethod(this, "_setCurrentZoomLevel", Qt::QueuedConnection, Q_ARG(int, level));
            }
        }
        // A zoom change alters the field of view, so each settings message asks for the angles
        // again. They come back as CAMERA_FOV_STATUS and are read by _handleCameraFovStatus.
        requestCameraFovForComp(compId);
        break;
    }
    case MAVLINK_MSG_ID_STORAGE_INFORMATION:
        camera->handleStorageInformation(payloadOf<mavlink_storage_information_t>(message));
        break;
    case MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS:
        camera->handleCameraCaptureStatus(payloadOf<mavlink_camera_capture_status_t>(message));
        break;
    case MAVLINK_MSG_ID_VIDEO_STREAM_INFORMATION:
        camera->handleVideoStreamInformation(payloadOf<mavlink_video_stream_information_t>(message));
        // The information may add or change a stream of this camera, so listeners are told to read
        // the streams again.
        emit streamChanged();
        break;
    case MAVLINK_MSG_ID_VIDEO_STREAM_STATUS:
        camera->handleVideoStreamStatus(payloadOf<mavlink_video_stream_status_t>(message));
        break;
    case MAVLINK_MSG_ID_CAMERA_TRACKING_IMAGE_STATUS:
        camera->handleTrackingImageStatus(payloadOf<mavlink_camera_tracking_image_status_t>(message));
        break;
    case MAVLINK_MSG_ID_PARAM_EXT_VALUE:
        camera->handleParamExtValue(payloadOf<mavlink_param_ext_value_t>(message));
        break;
    case MAVLINK_MSG_ID_PARAM_EXT_ACK:
        camera->handleParamExtAck(payloadOf<mavlink_param_ext_ack_t>(message));
        break;
    default:
        break;
    }
}

// ---- Discovery ----------------------------------------------------------------------------------

void MOXCameraManager::_handleHeartbeat(const mavlink_message_t &message)
{
    // The key is the component id in decimal, 100 giving "100". The retry callback, the context
    // lookup and _handleCameraInfo build the same text to find the record.
    const QString key = QString::number(message.compid);
    if (_cameraInfoRequest.contains(key)) {
        CameraStruct *record = _cameraInfoRequest.value(key);
        if (!record) {
            qCWarning(MOXCameraManagerLog) << key << "is null";
            return;
        }
        // In the usual case the heartbeat only renews the silence clock: either the information is
        // already here, or the camera has not been silent and its requests are still running or
        // used up.
        if (record->infoReceived || (record->lastHeartbeat.isValid() && (record->lastHeartbeat.elapsed() <= CameraTiming::ms(lostCameraMs)))) {
            record->lastHeartbeat.restart();
            return;
        }
        qCDebug(MOXCameraManagerLog) << "Camera" << compName(message.compid)
                                     << "reappeared after being silent. Resetting retry count and requesting info.";
        // Without the reset, a record that had used up its attempts would be turned away at once
        // by _requestCameraInfoHelper. Stopping the timer keeps a pending back-off from sending a
        // second request beside the new one.
        record->retryCount = 0;
        record->backoffTimer.stop();
        record->lastHeartbeat.restart();
        _requestCameraInfoHelper(this, record);
        return;
    }
    qCDebug(MOXCameraManagerLog) << "Heartbeat from" << compName(message.compid);
    auto *record = new CameraStruct;
    record->compID = message.compid;
    record->vehicle = _vehicle;
    record->manager = this;
    record->backoffTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, which would cut the back-off short.
    record->backoffTimer.setTimerType(Qt::PreciseTimer);
    record->lastHeartbeat.start();
    // Inserted before the request goes out, because the result handlers find the record through
    // this map.
    _cameraInfoRequest.insert(key, record);
    // The check stops itself once the map is empty, so the first record after that has to start it
    // again.
    if (!_camerasLostHeartbeatTimer.isActive()) {
        _camerasLostHeartbeatTimer.start();
    }
    _requestCameraInfoHelper(this, record);
}

// Returns the one context of a component, made on first use and reused by later requests. It holds
// the id and not the record, so a reply that arrives after the camera was dropped still has valid
// data to work with.
MOXCameraManager::RequestContext *MOXCameraManager::_contextFor(uint8_t compId)
{
    RequestContext *context = _requestContexts.value(compId);
    if (!context) {
        context = new RequestContext{this, compId};
        _requestContexts.insert(compId, context);
    }
    return context;
}

// Turns callback data back into the live record. Null is a normal result: the camera may have been
// removed while its request was under way, and the callers then stop.
MOXCameraManager::CameraStruct *MOXCameraManager::_cameraStructFromContext(void *data) const
{
    auto *context = static_cast<RequestContext *>(data);
    if (!context || !context->manager) {
        return nullptr;
    }
    CameraStruct *record = context->manager->_cameraInfoRequest.value(QString::number(context->compID));
    if (!record) {
        qCDebug(MOXCameraManagerLog) << "Camera info request callback for removed camera. compId" << compName(context->compID);
    }
    return record;
}

// Sends one request for the camera's information. It does not count attempts itself:
// _handleCameraInfoRetry raises retryCount after a failure, and a heartbeat after silence sets it
// back to zero.
void MOXCameraManager::_requestCameraInfoHelper(MOXCameraManager *manager, CameraStruct *record)
{
    if (!manager || !record || !record->vehicle) {
        return;
    }
    // The sequence ends here without a timer. The record stays in the map, so only a heartbeat
    // after a silence longer than the limit starts the requests again.
    if (record->retryCount >= maxInfoRequests) {
        qCDebug(MOXCameraManagerLog) << "Giving up requesting camera info after" << record->retryCount << "attempts for compId"
                                     << compName(record->compID);
        return;
    }
    Vehicle *vehicle = record->vehicle;
    RequestContext *context = manager->_contextFor(record->compID);
    // The two ways of asking alternate, so a camera that supports just one of them is still
    // reached: counts 0, 2 and 4 use the general message request, counts 1, 3 and 5 the dedicated
    // camera command.
    if ((record->retryCount % 2) == 1) {
        VehicleTypes::MavCmdAckHandlerInfo_s handler;
        handler.resultHandler = &MOXCameraManager::_requestCameraInfoCommandResultHandler;
        handler.resultHandlerData = context;
        vehicle->mavCommandQueue()->sendWorker(false, false, &handler, record->compID, MAV_CMD_REQUEST_CAMERA_INFORMATION, MAV_FRAME_GLOBAL, 1, 0, 0,
                                               0, 0, 0, 0);
    } else {
        vehicle->requestMessageCoordinator()->requestMessage(&MOXCameraManager::_requestCameraInfoMessageResultHandler, context, record->compID,
                                                             MAVLINK_MSG_ID_CAMERA_INFORMATION);
    }
}

// Static, because the command queue calls it through a plain function pointer; the manager is
// reached through the context.
void MOXCameraManager::_requestCameraInfoCommandResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                             VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    auto *context = static_cast<RequestContext *>(resultHandlerData);
    if (!context || !context->manager) {
        return;
    }
    CameraStruct *record = context->manager->_cameraStructFromContext(context);
    // An accepted command needs no action here: the information comes as its own message, and
    // _handleCameraInfo marks the record. Any other result counts as a failed attempt.
    if (!record || (ack.result == MAV_RESULT_ACCEPTED)) {
        return;
    }
    qCDebug(MOXCameraManagerLog) << "MAV_CMD_REQUEST_CAMERA_INFORMATION failed for compId" << compName(compId) << "result:"
                                 << MOXMAVLink::mavResultToString(ack.result) << "failure:" << MavCommandQueue::failureCodeToString(failureCode)
                                 << "retries:" << record->retryCount;
    _handleCameraInfoRetry(record);
}

// The counterpart for the general message request. The message it is given goes unused, since the
// watched CAMERA_INFORMATION is what _handleCameraInfo works on.
void MOXCameraManager::_requestCameraInfoMessageResultHandler(void *resultHandlerData, MAV_RESULT commandResult,
                                                             VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                             const mavlink_message_t &)
{
    auto *context = static_cast<RequestContext *>(resultHandlerData);
    if (!context || !context->manager) {
        return;
    }
    CameraStruct *record = context->manager->_cameraStructFromContext(context);
    // Both values must report success; an accepted command with a failure code, such as one whose
    // message never came, is retried.
    if (!record || ((commandResult == MAV_RESULT_ACCEPTED) && (failureCode == VehicleTypes::NoFailure))) {
        return;
    }
    qCDebug(MOXCameraManagerLog) << "Request of CAMERA_INFORMATION failed for compId" << compName(context->compID) << "result:"
                                 << MOXMAVLink::mavResultToString(commandResult) << "failure:" << RequestMessageCoordinator::failureCodeToString(failureCode)
                                 << "retries:" << record->retryCount;
    _handleCameraInfoRetry(record);
}

// Counts the failure, then either asks again at once or waits. Odd counts go straight to the other
// way of asking; even counts mean both ways have failed and start a back-off.
void MOXCameraManager::_handleCameraInfoRetry(CameraStruct *record)
{
    if (!record->manager) {
        qCDebug(MOXCameraManagerLog) << "manager is unavailable for compId" << compName(record->compID);
        return;
    }
    const int n = ++record->retryCount;
    if ((n < 2) || ((n % 2) == 1)) {
        _requestCameraInfoHelper(record->manager, record);
        return;
    }
    // The wait doubles with each failed pair: n = 2 gives 1 << 1 = 2 seconds, n = 4 gives 4 and n
    // = 6 gives 8. The attempt limit is tested only after the wait, when the request helper runs.
    const int seconds = 1 << (n / 2);
    record->backoffTimer.stop();
    // Each wait connects a new callback. Without this disconnect the earlier ones would remain,
    // and one timeout would send several requests.
    record->backoffTimer.disconnect();
    // The callback takes a guarded manager pointer and the component id, not the record, and looks
    // the record up when the timer fires.
    const QPointer<MOXCameraManager> manager = record->manager;
    const uint8_t compId = record->compID;
    (void) connect(&record->backoffTimer, &QTimer::timeout, manager, [manager, compId]() {
        if (!manager) {
            return;
        }
        if (CameraStruct *again = manager->_cameraInfoRequest.value(QString::number(compId))) {
            _requestCameraInfoHelper(manager, again);
        }
    });
    qCDebug(MOXCameraManagerLog) << "Waiting" << seconds << "seconds before retry for compId" << compName(compId);
    // The scale applies to the whole wait: at scale 0.01 the 2 second back-off lasts 20 ms.
    record->backoffTimer.start(CameraTiming::ms(1000 * seconds));
}

void MOXCameraManager::_handleCameraInfo(const mavlink_message_t &message)
{
    const QString key = QString::number(message.compid);
    CameraStruct *record = _cameraInfoRequest.value(key);
    // Records are made only by camera heartbeats, so information from a component that has sent
    // none is ignored, and so is any from the autopilot.
    if (!record) {
        qCDebug(MOXCameraManagerLog) << "Ignoring - Camera info not requested for component" << compName(message.compid);
        return;
    }
    // Cameras may send their information more than once; a second control for the same component
    // must not be listed.
    if (record->infoReceived) {
        qCDebug(MOXCameraManagerLog) << "Ignoring - Already received camera info for component" << compName(message.compid);
        return;
    }
    const auto info = payloadOf<mavlink_camera_information_t>(message);
    // A name that fills the whole array has no terminating zero, so its length is bounded by the
    // array size instead of being left to a string function.
    const void *end = std::memchr(info.model_name, 0, sizeof(info.model_name));
    const qsizetype modelLength = end ? static_cast<const uint8_t *>(end) - info.model_name : static_cast<qsizetype>(sizeof(info.model_name));
    qCDebug(MOXCameraManagerLog) << "Camera information received from" << compName(message.compid) << "Model:"
                                 << QString::fromUtf8(reinterpret_cast<const char *>(info.model_name), modelLength);

    MavlinkCameraControlInterface *camera = nullptr;
    if (_vehicle && _vehicle->firmwarePlugin()) {
        // The firmware plugin chooses the control class and may return null. The info pointer
        // refers to a local copy that ends with this method.
        camera = _vehicle->firmwarePlugin()->makeCameraControl(&info, _vehicle, message.compid, this);
    }
    if (camera) {
        _addCameraControlToLists(camera);
        // Set only once a control exists. If none was made, the record stays open, so a later
        // information message can try again; the silence check also passes over it.
        record->infoReceived = true;
        record->retryCount = 0;
        record->backoffTimer.stop();
        qCDebug(MOXCameraManagerLog) << "Success for compId" << compName(message.compid) << "- reset retry counter";
    }

    // Height divided by width, as the field of view calculation needs it: 1920 x 1080 gives
    // 0.5625. The resolution is preferred, the sensor size is the substitute, and NaN means
    // neither was usable.
    double shape = qQNaN();
    if ((info.resolution_h != 0) && (info.resolution_v != 0)) {
        shape = static_cast<double>(info.resolution_v) / static_cast<double>(info.resolution_h);
    } else if ((info.sensor_size_h > 0) && (info.sensor_size_v > 0)) {
        shape = static_cast<double>(info.sensor_size_v) / static_cast<double>(info.sensor_size_h);
    }
    // Stored even when no control was made, and replaced if the camera is discovered again.
    _aspectRatios.insert(message.compid, shape);
}

// Runs on the repeating timer and removes the cameras whose last heartbeat is older than the
// limit. Taking the record out of the map lets the next heartbeat start discovery from the
// beginning.
void MOXCameraManager::_checkForLostCameras()
{
    if (_cameraInfoRequest.isEmpty()) {
        // No camera heard from: nothing to lose until one is (a vehicle without cameras is the usual case).
        _camerasLostHeartbeatTimer.stop();
        return;
    }
    // The keys are collected first, because taking entries out of the hash while iterating over it
    // would invalidate the iterator.
    QStringList lost;
    for (auto it = _cameraInfoRequest.cbegin(); it != _cameraInfoRequest.cend(); ++it) {
        const CameraStruct *record = it.value();
        // Records without information are kept however long they are silent: they have no listed
        // control to remove, and _handleHeartbeat needs them to notice a camera that reappears.
        if (record && record->infoReceived && record->lastHeartbeat.isValid() && (record->lastHeartbeat.elapsed() > CameraTiming::ms(lostCameraMs))) {
            lost.append(it.key());
        }
    }
    bool removed = false;
    for (const QString &key : std::as_const(lost)) {
        CameraStruct *record = _cameraInfoRequest.take(key);
        if (!record) {
            continue;
        }
        if (MavlinkCameraControlInterface *camera = _findCamera(record->compID)) {
            const int index = static_cast<int>(_cameras.objectList().indexOf(camera));
            if (index >= 0) {
                qCDebug(MOXCameraManagerLog) << "Removing lost camera" << compName(record->compID);
                // The index was found before either removal and is valid for both lists, which
                // hold a camera and its label at the same place.
                _cameraLabels.removeAt(index);
                (void) _cameras.removeAt(index);
                // Deletion waits for the event loop, so code further up the call stack or slots
                // still handling the list change do not meet a destroyed object.
                camera->deleteLater();
                removed = true;
            }
        }
        record->backoffTimer.stop();
        delete record;
    }
    // A lost record whose control was not in the list changes nothing that listeners can see.
    if (!removed) {
        return;
    }
    // The simulated camera returns only when the last real one has gone. It becomes the sole
    // entry, so the replacement branch in _addCameraControlToLists is not taken.
    if (_cameras.count() == 0) {
        _addCameraControlToLists(_simulatedCameraControl);
    }
    emit cameraLabelsChanged();
    emit camerasChanged();
    // The selection falls back to the first entry even if the removed camera was not the current
    // one. setCurrentCamera would not do here, as it stays silent when the index is already 0.
    if (_currentCameraIndex != 0) {
        _currentCameraIndex = 0;
    }
    // The entry at the current index changed either way.
    emit currentCameraChanged();
    emit streamChanged();
}

// ---- Field of view ------------------------------------------------------------------------------

void MOXCameraManager::requestCameraFovForComp(int compId)
{
    if (!_vehicle) {
        qCWarning(MOXCameraManagerLog) << "requestCameraFovForComp: vehicle is null";
        return;
    }
    _vehicle->requestMessageCoordinator()->requestMessage(&MOXCameraManager::_requestFovOnZoomHandler, this, compId, MAVLINK_MSG_ID_CAMERA_FOV_STATUS);
}

// Only logs the outcome. The angles are taken from the watched message in _handleCameraFovStatus,
// which also serves status messages nobody asked for.
void MOXCameraManager::_requestFovOnZoomHandler(void *, MAV_RESULT commandResult, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                const mavlink_message_t &message)
{
    if ((commandResult != MAV_RESULT_ACCEPTED) || (failureCode != VehicleTypes::NoFailure)) {
        qCDebug(MOXCameraManagerLog) << "CAMERA_FOV_STATUS request failed, result:" << commandResult << "failure:" << failureCode;
        return;
    }
    if (message.msgid != MAVLINK_MSG_ID_CAMERA_FOV_STATUS) {
        qCDebug(MOXCameraManagerLog) << "Unexpected msg id:" << message.msgid;
    }
}

void MOXCameraManager::_handleCameraFovStatus(const mavlink_message_t &message)
{
    const auto fov = payloadOf<mavlink_camera_fov_status_t>(message);
    const double hfov = fov.hfov;
    // The formula below takes the tangent of half the angle, which grows without bound towards 180
    // degrees; zero, negative and NaN values describe no view.
    if (!std::isfinite(hfov) || (hfov <= 0.0) || (hfov >= 180.0)) {
        return;
    }
    double shape = _aspectRatios.value(message.compid, qQNaN());
    // Covers both a component with no stored entry and one stored as NaN; a 16:9 picture is
    // assumed.
    if (!std::isfinite(shape) || (shape <= 0.0)) {
        shape = 9.0 / 16.0;
    }
    // The half angles are related through their tangents, not directly. For 90 degrees and a shape
    // of 0.5625: tan(45°) = 1, times 0.5625, atan gives about 29.4°, doubled about 58.7°. Scaling
    // the angle itself would give 50.6°.
    const double vfov = 2.0 * std::atan(std::tan(hfov * M_PI / 180.0 * 0.5) * shape) * 180.0 / M_PI;
    if (!std::isfinite(vfov) || (vfov <= 0.0) || (vfov >= 180.0)) {
        qCWarning(MOXCameraManagerLog) << "Invalid calculated VFOV:" << vfov << "hfov:" << hfov << "aspect:" << shape << "compId:" << message.compid;
        return;
    }
    SettingsManager *settings = SettingsManager::instance();
    if (!settings || !settings->gimbalControllerSettings()) {
        return;
    }
    // Both angles are written from the same message, so the stored pair stays consistent; a status
    // refused above leaves the earlier pair in place.
    settings->gimbalControllerSettings()->cameraHFov()->setRawValue(hfov);
    settings->gimbalControllerSettings()->cameraVFov()->setRawValue(vfov);
}

// ---- Joystick -----------------------------------------------------------------------------------

void MOXCameraManager::_vehicleReady(bool ready)
{
    if (!ready) {
        return;
    }
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    if (!vehicles || (vehicles->activeVehicle() != _vehicle)) {
        return;
    }
    if (JoystickManager *joysticks = JoystickManager::instance()) {
        // The present joystick is adopted directly, since the signal reports only later changes.
        // The disconnect that follows is needed because this method can run many times and Qt
        // cannot recognise a repeated lambda connection.
        _activeJoystickChanged(joysticks->activeJoystick());
        (void) disconnect(joysticks, &JoystickManager::activeJoystickChanged, this, nullptr);
        (void) connect(joysticks, &JoystickManager::activeJoystickChanged, this, [this](Joystick *joystick) { _activeJoystickChanged(joystick); });
    }
}

// Moves the control signals from the old joystick to the new one; null just releases the old one.
// Calling it again with the same joystick is harmless, because its connections are dropped first.
void MOXCameraManager::_activeJoystickChanged(Joystick *joystick)
{
    qCDebug(MOXCameraManagerLog) << "Joystick changed";
    if (_activeJoystick) {
        (void) disconnect(_activeJoystick, nullptr, this, nullptr);
    }
    _activeJoystick = joystick;
    if (!joystick) {
        return;
    }
    (void) connect(joystick, &Joystick::stepZoom, this, &MOXCameraManager::_stepZoom, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::startContinuousZoom, this, &MOXCameraManager::_startZoom, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stopContinuousZoom, this, &MOXCameraManager::_stopZoom, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stepFocus, this, &MOXCameraManager::_stepFocus, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::startContinuousFocus, this, &MOXCameraManager::_startFocus, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stopContinuousFocus, this, &MOXCameraManager::_stopFocus, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stepCamera, this, &MOXCameraManager::_stepCamera, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stepStream, this, &MOXCameraManager::_stepStream, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::triggerCamera, this, &MOXCameraManager::_triggerCamera, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::startVideoRecord, this, &MOXCameraManager::_startVideoRecording, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::stopVideoRecord, this, &MOXCameraManager::_stopVideoRecording, Qt::UniqueConnection);
    (void) connect(joystick, &Joystick::toggleVideoRecord, this, &MOXCameraManager::_toggleVideoRecording, Qt::UniqueConnection);
}

void MOXCameraManager::_stepZoom(int direction)
{
    // Steps that come too soon are dropped, not queued, and the clock restarts only on an accepted
    // one. With steps every 25 ms, those at 0 and 50 ms pass and the one at 25 ms does not.
    if (_lastZoomChange.elapsed() > 40) {
        _lastZoomChange.start();
        qCDebug(MOXCameraManagerLog) << "Step Camera Zoom" << direction;
        if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
            camera->stepZoom(direction);
        }
    }
}

// Start and stop are not rate limited, unlike the steps: a dropped stop would leave the zoom
// running.
void MOXCameraManager::_startZoom(int direction)
{
    qCDebug(MOXCameraManagerLog) << "Start Camera Zoom" << direction;
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        camera->startZoom(direction);
    }
}

void MOXCameraManager::_stopZoom()
{
    qCDebug(MOXCameraManagerLog) << "Stop Camera Zoom";
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        camera->stopZoom();
    }
}

void MOXCameraManager::_stepFocus(int direction)
{
    // The same 40 ms limit as for zoom but on its own clock, so zooming does not hold back focus
    // steps.
    if (_lastFocusChange.elapsed() > 40) {
        _lastFocusChange.start();
        qCDebug(MOXCameraManagerLog) << "Step Camera Focus" << direction;
        if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
            camera->stepFocus(direction);
        }
    }
}

void MOXCameraManager::_startFocus(int direction)
{
    qCDebug(MOXCameraManagerLog) << "Start Camera Focus" << direction;
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        camera->startFocus(direction);
    }
}

// Sent to the camera that is current now; if the selection changed since the start, that is a
// different one.
void MOXCameraManager::_stopFocus()
{
    qCDebug(MOXCameraManagerLog) << "Stop Camera Focus";
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        camera->stopFocus();
    }
}

// Moves the selection and wraps at both ends: with three cameras, +1 from index 2 gives 0 and -1
// from index 0 gives 2. With a single camera the result is the same index, and setCurrentCamera
// does nothing.
void MOXCameraManager::_stepCamera(int direction)
{
    // The clock is shared with _stepStream, so a camera step and a stream step also have to be
    // more than a second apart.
    if (_lastCameraChange.elapsed() <= 1000) {
        return;
    }
    _lastCameraChange.start();
    qCDebug(MOXCameraManagerLog) << "Step Camera" << direction;
    const int count = _cameras.count();
    if (count == 0) {
        return;
    }
    int next = _currentCameraIndex + direction;
    if (next < 0) {
        next = count - 1;
    } else if (next >= count) {
        next = 0;
    }
    setCurrentCamera(next);
}

void MOXCameraManager::_stepStream(int direction)
{
    if (_lastCameraChange.elapsed() <= 1000) {
        return;
    }
    // Restarted before the camera is looked up, so a step that finds no camera or no streams still
    // uses up the interval.
    _lastCameraChange.start();
    MavlinkCameraControlInterface *camera = currentCameraInstance();
    if (!camera || !camera->streams()) {
        return;
    }
    qCDebug(MOXCameraManagerLog) << "Step Camera Stream" << direction;
    const int count = camera->streams()->count();
    if (count == 0) {
        return;
    }
    // Wraps like the camera step, within the streams of the current camera: with two streams, +1
    // from stream 1 gives 0.
    int next = camera->currentStream() + direction;
    if (next < 0) {
        next = count - 1;
    } else if (next >= count) {
        next = 0;
    }
    camera->setCurrentStream(next);
}

// The result of the request is dropped on purpose here and in the recording handlers below; a
// joystick button has no caller to report to.
void MOXCameraManager::_triggerCamera()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void) camera->takePhoto();
    }
}

void MOXCameraManager::_startVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void) camera->startVideoRecording();
    }
}

void MOXCameraManager::_stopVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void) camera->stopVideoRecording();
    }
}

// Whether this starts or stops is decided by the camera control; the manager keeps no recording
// state of its own.
void MOXCameraManager::_toggleVideoRecording()
{
    if (MavlinkCameraControlInterface *camera = currentCameraInstance()) {
        (void) camera->toggleVideoRecording();
    }
}
