/*
 * Follows a vehicle's gimbals from MAVLink messages and sends them angle, rate and control
 * commands. Incoming messages pass through one dispatcher, which ignores them until the vehicle's
 * initial connection is complete. Heartbeats start the search for gimbal managers; the
 * information, status and attitude handlers then fill a Gimbal per manager and device pair, and
 * _checkComplete requests what is lacking and publishes the gimbal once all three have arrived.
 * Outgoing motion requests act on the active gimbal and first pass _tryGetGimbalControl. Button
 * rates live in the Gimbal and are repeated by a timer, which the angle commands stop.
 */
#include "GimbalController.h"

#include <QtCore/QDateTime>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "Gimbal.h"
#include "GimbalControllerFactory.h"
#include "GimbalControllerSettings.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MOXApplication.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(GimbalControllerLog, "Gimbal.GimbalController")

// Every vehicle gets its controller through the factory the vehicle knows.
namespace {
// The value is not read anywhere. Its initializer performs the registration during static
// initialisation, so no other code has to call into this file to make the controller available.
[[maybe_unused]] const bool gimbalControllerFactoryRegistered = GimbalControllerFactory::registerFunction(
    [](Vehicle *vehicle) -> QObject * { return new GimbalController(vehicle); });
}

namespace {

constexpr float kRadToDeg = 57.29578f;
// Stands for "not specified" in the MAVLink commands below, where a zero would be a real angle or
// rate, and marks an unavailable delta yaw in the Gimbal.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the payload into a zeroed struct of the caller's type. MAVLink 2 drops trailing zero
// bytes, so message.len can be shorter than the struct, and the bytes not received must read as 0.
// A payload longer than the struct is cut at sizeof(T). T has to match the message id, as nothing
// here checks it.
template<typename T>
T payloadOf(const mavlink_message_t &message)
{
    T out{};
    std::memcpy(&out, _MAV_PAYLOAD(&message), std::min<size_t>(message.len, sizeof(T)));
    return out;
}

GimbalControllerSettings *gimbalSettings()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings ? settings->gimbalControllerSettings() : nullptr;
}

// Reads one setting as a double through a pointer to its getter. The fallback is used only when
// the settings object itself is unavailable, not when the setting holds an unusual value.
double settingValue(SettingsFact *(GimbalControllerSettings::*getter)(), double fallback)
{
    GimbalControllerSettings *settings = gimbalSettings();
    return settings ? (settings->*getter)()->rawValue().toDouble() : fallback;
}

// Roll, pitch and yaw (radians) of a unit quaternion w, x, y, z.
void quaternionToEuler(const float q[4], float &roll, float &pitch, float &yaw)
{
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // For example w = x = 0.7071 and y = z = 0 gives atan2(1, 0), a roll of 90 degrees, while
    // pitch and yaw stay 0.
    roll = static_cast<float>(std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y)));
    // Rounding can push the sine slightly beyond 1 near straight up or down, and asin would then
    // return not-a-number. The clamp turns such a value into exactly 90 or -90 degrees.
    const double sinPitch = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    pitch = static_cast<float>(std::asin(sinPitch));
    yaw = static_cast<float>(std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z)));
}

} // namespace

// The cast also yields null when the vehicle's controller is an object of some other type, so
// callers have to check the result in every case.
GimbalController *GimbalController::forVehicle(const Vehicle *vehicle)
{
    return vehicle ? qobject_cast<GimbalController *>(vehicle->gimbalController()) : nullptr;
}

GimbalController::GimbalController(Vehicle *vehicle)
    : VehicleGimbalControl(vehicle)
    , _vehicle(vehicle)
{
    // With a null vehicle nothing is connected or watched, so no gimbal is discovered. The methods
    // that use _vehicle test it for this case.
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::initialConnectComplete, this, &GimbalController::_initialConnectCompleted, Qt::UniqueConnection);
        (void) _vehicle->watchMessages(this,
                                       {MAVLINK_MSG_ID_HEARTBEAT, MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION, MAVLINK_MSG_ID_GIMBAL_MANAGER_STATUS,
                                        MAVLINK_MSG_ID_GIMBAL_DEVICE_INFORMATION, MAVLINK_MSG_ID_GIMBAL_DEVICE_ATTITUDE_STATUS},
                                       [this](const mavlink_message_t &message) { _mavlinkMessageReceived(message); });
        // Nothing is asked of the vehicle's components before it announces its connection
        // sequence complete.
    }
    // Only the interval is set here. The timer starts when a non-zero rate is sent, so an idle
    // controller sends nothing periodically.
    _rateSenderTimer.setInterval(rateResendMs);
    (void) connect(&_rateSenderTimer, &QTimer::timeout, this, &GimbalController::_rateSenderTimeout);
}

GimbalController::~GimbalController()
{
    _rateSenderTimer.stop();
}

// The only place that writes _activeGimbal. Because null is refused, the pointer stays non-null
// once a first gimbal has been chosen. Setting the same gimbal again emits no signal.
void GimbalController::setActiveGimbal(Gimbal *gimbal)
{
    if (!gimbal) {
        qCCritical(GimbalControllerLog) << "Set active gimbal: attempted to set a nullptr, returning";
        return;
    }
    if (gimbal != _activeGimbal) {
        _activeGimbal = gimbal;
        emit activeGimbalChanged();
    }
}

void GimbalController::_initialConnectCompleted()
{
    _initialConnectComplete = true;
}

// Drops messages that arrive before the initial connection is complete or that carry another
// system id. A dropped message is not stored, so discovery relies on later ones, beginning with
// the next heartbeat.
void GimbalController::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (!_initialConnectComplete || !_vehicle || (message.sysid != _vehicle->id())) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION:
        _handleGimbalManagerInformation(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_MANAGER_STATUS:
        _handleGimbalManagerStatus(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_DEVICE_INFORMATION:
        _handleGimbalDeviceInformation(message);
        break;
    case MAVLINK_MSG_ID_GIMBAL_DEVICE_ATTITUDE_STATUS:
        _handleGimbalDeviceAttitudeStatus(message);
        break;
    default:
        break;
    }
}

// ---- Discovery ----------------------------------------------------------------------------------

void GimbalController::_handleHeartbeat(const mavlink_message_t &message)
{
    if (!_potentialGimbalManagers.contains(message.compid)) {
        qCDebug(GimbalControllerLog) << "new potential gimbal manager component:" << message.compid;
    }
    // The subscript creates the entry with its full number of retries when the component is seen
    // for the first time. Any component that sends a heartbeat is treated as a possible gimbal
    // manager until its retries run out.
    PotentialGimbalManager &manager = _potentialGimbalManagers[message.compid];
    // The request comes last in the condition, so it is sent only while information is lacking and
    // tries remain. A try is used up only if the request really started: with another one in
    // flight the call returns false and the count stays, so many components can take turns without
    // losing tries.
    if (!manager.receivedGimbalManagerInformation && (manager.requestGimbalManagerInformationRetries > 0)
        && _requestGimbalInformation(message.compid)) {
        manager.requestGimbalManagerInformationRetries--;
    }
}

// Allows one information request at a time across all components, and returns true only if a new
// one was started. Both the heartbeat handler and _checkComplete come through here and count their
// own retries from the result.
bool GimbalController::_requestGimbalInformation(uint8_t compId)
{
    if (!_vehicle) {
        return false;
    }
    if (_requestInFlightCompId != -1) {
        qCDebug(GimbalControllerLog) << "_requestGimbalInformation: request already in flight for compid" << _requestInFlightCompId;
        return false;
    }
    // Set before the request is made, so that a result handler running within the call would still
    // leave the marker cleared.
    _requestInFlightCompId = compId;
    _vehicle->requestMessageCoordinator()->requestMessage(&GimbalController::_requestMessageResultHandler, this, compId,
                                                          MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION);
    return true;
}

// Frees the single request slot on success and on failure alike; otherwise one failed request
// would block all later ones. The message itself is not used here, since the information is taken
// in by _handleGimbalManagerInformation. The data pointer is the controller passed along with the
// request.
void GimbalController::_requestMessageResultHandler(void *data, MAV_RESULT commandResult,
                                                    VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &)
{
    auto *controller = static_cast<GimbalController *>(data);
    controller->_requestInFlightCompId = -1;
    if (commandResult != MAV_RESULT_ACCEPTED) {
        qCDebug(GimbalControllerLog) << "GIMBAL_MANAGER_INFORMATION request failed - result:" << commandResult << "failureCode:" << failureCode;
    }
}

// Only logs a failure. The device information supplies a name and is not needed for a gimbal to be
// complete, so there is no retry and no state to reset.
void GimbalController::_requestDeviceInformationResultHandler(void *, MAV_RESULT commandResult,
                                                              VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                              const mavlink_message_t &)
{
    if (commandResult != MAV_RESULT_ACCEPTED) {
        qCDebug(GimbalControllerLog) << "GIMBAL_DEVICE_INFORMATION request failed - result:" << commandResult << "failureCode:" << failureCode;
    }
}

// Returns the Gimbal for a pair and creates it on first use, so the handlers work whichever
// message comes first. The result is never null. Entries stay in the map for the controller's
// lifetime, and a repeated message finds the same object.
Gimbal *GimbalController::_gimbalFor(const GimbalPairId &pair)
{
    Gimbal *gimbal = _potentialGimbals.value(pair);
    if (!gimbal) {
        gimbal = new Gimbal(this);
        _potentialGimbals.insert(pair, gimbal);
    }
    return gimbal;
}

void GimbalController::_handleGimbalManagerInformation(const mavlink_message_t &message)
{
    const auto info = payloadOf<mavlink_gimbal_manager_information_t>(message);
    // Device id 0 names no device, and storing it would create a pair that the lookups by device
    // id could not use.
    if (info.gimbal_device_id == 0) {
        qCWarning(GimbalControllerLog) << "_handleGimbalManagerInformation for invalid gimbal device:" << info.gimbal_device_id << "from"
                                       << message.compid;
        return;
    }
    const GimbalPairId pair{message.compid, info.gimbal_device_id};
    Gimbal *gimbal = _gimbalFor(pair);
    gimbal->managerCompid()->setRawValue(message.compid);
    gimbal->deviceId()->setRawValue(info.gimbal_device_id);
    gimbal->setCapabilityFlags(info.cap_flags);
    gimbal->_receivedGimbalManagerInformation = true;
    // Ends the requests driven by heartbeats for this component. If the manager has further
    // devices, their own pairs still ask through _checkComplete when their information is lacking.
    _potentialGimbalManagers[message.compid].receivedGimbalManagerInformation = true;
    _checkComplete(gimbal, pair);
}

void GimbalController::_handleGimbalManagerStatus(const mavlink_message_t &message)
{
    const auto status = payloadOf<mavlink_gimbal_manager_status_t>(message);
    if (status.gimbal_device_id == 0) {
        qCDebug(GimbalControllerLog) << "gimbal manager with compId:" << message.compid << "reported status of gimbal device id:"
                                     << status.gimbal_device_id << "which is not a valid gimbal device id";
        return;
    }
    const GimbalPairId pair{message.compid, status.gimbal_device_id};
    Gimbal *gimbal = _gimbalFor(pair);
    const uint deviceId = gimbal->deviceId()->rawValue().toUInt();
    // A status may arrive before the manager information, in which case the new Gimbal has no ids
    // yet. They are filled in here because _sendCommand addresses the gimbal by them.
    if (deviceId == 0) {
        gimbal->deviceId()->setRawValue(status.gimbal_device_id);
    } else if (deviceId != status.gimbal_device_id) {
        qCWarning(GimbalControllerLog) << "conflicting GIMBAL_MANAGER_STATUS.gimbal_device_id:" << status.gimbal_device_id;
    }
    const uint managerId = gimbal->managerCompid()->rawValue().toUInt();
    if (managerId == 0) {
        gimbal->managerCompid()->setRawValue(message.compid);
    } else if (managerId != message.compid) {
        qCWarning(GimbalControllerLog) << "conflicting GIMBAL_MANAGER_STATUS compid:" << message.compid;
    }
    gimbal->_receivedGimbalManagerStatus = true;
    // Both ids must match this station. Our system id with a different component id counts as
    // someone else, and if either reported id is 0 and they are not ours, nobody is in control.
    // Thus both flags can be false, which _tryGetGimbalControl takes as free to acquire, but they
    // are never both true.
    const bool haveControl = (status.primary_control_sysid == MAVLinkProtocol::getSystemId()) && (status.primary_control_compid == stationComponentId);
    const bool othersHaveControl = !haveControl && (status.primary_control_sysid != 0) && (status.primary_control_compid != 0);
    gimbal->setHaveControl(haveControl);
    gimbal->setOthersHaveControl(othersHaveControl);
    _checkComplete(gimbal, pair);
}

void GimbalController::_handleGimbalDeviceAttitudeStatus(const mavlink_message_t &message)
{
    const auto attitude = payloadOf<mavlink_gimbal_device_attitude_status_t>(message);
    GimbalPairId pair;
    // Ids 1 to 6 mean that the manager reports for a device that is not a MAVLink component
    // itself, so the sender is the manager. Id 0 means that the device is a component and sent the
    // message, so its component id is the device id and the manager has to be looked up.
    if ((attitude.gimbal_device_id >= 1) && (attitude.gimbal_device_id <= 6)) {
        pair = {message.compid, attitude.gimbal_device_id};
    } else if (attitude.gimbal_device_id > 6) {
        qCDebug(GimbalControllerLog) << "_handleGimbalDeviceAttitudeStatus for invalid device id: " << attitude.gimbal_device_id << "from"
                                     << message.compid;
        return;
    } else {
        bool found = false;
        // Finds the pair whose device id equals the sender. With a known pair of manager 1 and
        // device 154, a message from component 154 yields {1, 154}. If several managers list the
        // same device, the lowest manager id wins, because the map is sorted by it. An unknown
        // sender creates no gimbal.
        for (auto it = _potentialGimbals.cbegin(); it != _potentialGimbals.cend(); ++it) {
            if (it.value()->deviceId()->rawValue().toUInt() == message.compid) {
                pair = {it.key().managerCompId, message.compid};
                found = true;
                break;
            }
        }
        if (!found) {
            qCDebug(GimbalControllerLog) << "_handleGimbalDeviceAttitudeStatus for unknown device id:" << message.compid;
            return;
        }
    }
    Gimbal *gimbal = _gimbalFor(pair);
    // A local copy, because conflicting frame flags are cleared from it further down. The retract,
    // lock and neutral states are taken over even if the quaternion turns out to be invalid.
    uint32_t flags = attitude.flags;
    gimbal->setRetracted(flags & GIMBAL_DEVICE_FLAGS_RETRACT);
    gimbal->setYawLock(flags & GIMBAL_DEVICE_FLAGS_YAW_LOCK);
    gimbal->_neutral = flags & GIMBAL_DEVICE_FLAGS_NEUTRAL;

    const bool finite = std::isfinite(attitude.q[0]) && std::isfinite(attitude.q[1]) && std::isfinite(attitude.q[2]) && std::isfinite(attitude.q[3]);
    if (!finite) {
        // A device without an attitude estimate yet: keep the last angles (told once per change).
        if (!gimbal->_invalidAttitude) {
            qCWarning(GimbalControllerLog) << "GIMBAL_DEVICE_ATTITUDE_STATUS without a valid attitude (not-a-number quaternion) from device:"
                                           << pair.deviceId;
        }
        gimbal->_invalidAttitude = true;
    } else {
        gimbal->_invalidAttitude = false;
        float roll = 0, pitch = 0, yaw = 0;
        quaternionToEuler(attitude.q, roll, pitch, yaw);
        gimbal->absoluteRoll()->setRawValue(roll * kRadToDeg);
        gimbal->absolutePitch()->setRawValue(pitch * kRadToDeg);

        const uint32_t bothFrames = GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME | GIMBAL_DEVICE_FLAGS_YAW_IN_EARTH_FRAME;
        const bool conflict = (flags & bothFrames) == bothFrames;
        // A yaw cannot be in both frames. With both flags set neither can be believed, so both are
        // cleared and the yaw lock flag decides the frame below. The stored conflict state limits
        // the warning to once per change.
        if (conflict) {
            if (!gimbal->_yawFrameFlagsConflict) {
                qCWarning(GimbalControllerLog) << "GIMBAL_DEVICE_ATTITUDE_STATUS has both yaw frame flags set, ignoring them for device:" << pair.deviceId;
            }
            flags &= ~bothFrames;
        }
        gimbal->_yawFrameFlagsConflict = conflict;

        const bool oneFrame = flags & bothFrames;
        // The delta is used only with exactly one frame flag set. A message sent without this
        // field reads as 0 through payloadOf, which is finite, so the finite test alone would take
        // a lacking value for a true heading of 0.
        const bool haveDelta = oneFrame && std::isfinite(attitude.delta_yaw);
        // Wraps the angle to -180..180, so 190 degrees becomes -170. Not-a-number records that the
        // device supplied no usable delta.
        const float delta = haveDelta ? static_cast<float>(std::remainder(attitude.delta_yaw * kRadToDeg, 360.0)) : kNaN;
        if (haveDelta != gimbal->_haveDeltaYaw) {
            qCDebug(GimbalControllerLog) << "delta_yaw heading source" << (haveDelta ? "available" : "unavailable") << "for device:" << pair.deviceId;
            gimbal->_haveDeltaYaw = haveDelta;
        }
        gimbal->deltaYaw()->setRawValue(delta);
        // The angle between the vehicle frame and the earth frame: the device's own delta if there
        // is one, else the vehicle heading, else 0.
        const double offset = haveDelta ? delta : (_vehicle ? _vehicle->heading()->rawValue().toDouble() : 0.0);
        const double yawDeg = yaw * kRadToDeg;
        // An explicit frame flag decides. With none, an unlocked yaw is relative to the vehicle
        // and a locked one to the earth. _sendGimbalAttitudeFlags picks its yaw by the same rule,
        // and the two have to stay in step.
        const bool vehicleFrame = (flags & GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME)
                                  || (!(flags & GIMBAL_DEVICE_FLAGS_YAW_IN_EARTH_FRAME) && !(flags & GIMBAL_DEVICE_FLAGS_YAW_LOCK));
        // One yaw is measured and the other is derived, wrapped to -180..180. In the vehicle
        // frame, yaw 30 with offset 350 gives remainder(380, 360) = 20 absolute. In the earth
        // frame, yaw 10 with offset 350 gives remainder(-340, 360) = 20 relative to the body.
        if (vehicleFrame) {
            gimbal->bodyYaw()->setRawValue(static_cast<float>(yawDeg));
            gimbal->absoluteYaw()->setRawValue(static_cast<float>(std::remainder(yawDeg + offset, 360.0)));
        } else {
            gimbal->bodyYaw()->setRawValue(static_cast<float>(std::remainder(yawDeg - offset, 360.0)));
            gimbal->absoluteYaw()->setRawValue(static_cast<float>(yawDeg));
        }
    }
    // Set for an invalid quaternion too, so a gimbal whose estimate is not ready can still be
    // completed and controlled.
    gimbal->_receivedGimbalDeviceAttitudeStatus = true;
    _checkComplete(gimbal, pair);
}

void GimbalController::_handleGimbalDeviceInformation(const mavlink_message_t &message)
{
    const auto info = payloadOf<mavlink_gimbal_device_information_t>(message);
    // A name that fills its whole field has no terminating zero. The search is therefore bounded
    // by the field size, and the full size is used as the length when no zero is found.
    const auto text = [](const char *field, size_t size) {
        const void *end = std::memchr(field, 0, size);
        const qsizetype length = end ? static_cast<const char *>(end) - field : static_cast<qsizetype>(size);
        return QString::fromLatin1(field, length).trimmed();
    };
    QString name = text(info.custom_name, sizeof(info.custom_name));
    // The custom name goes first, then vendor and model. The outer trim removes the separating
    // space if one of these is empty, and also lets the result become empty if both are, which
    // leaves the gimbal's name untouched.
    if (name.isEmpty()) {
        name = QStringLiteral("%1 %2").arg(text(info.vendor_name, sizeof(info.vendor_name)), text(info.model_name, sizeof(info.model_name))).trimmed();
    }
    if (name.isEmpty()) {
        return;
    }
    Gimbal *gimbal = nullptr;
    // Looks up the gimbal by the same split as the attitude handler: a non-zero id belongs to the
    // sending manager, and 0 means that the sender is the device. Information for an unknown
    // gimbal is dropped rather than creating one.
    if (info.gimbal_device_id != 0) {
        gimbal = _potentialGimbals.value(GimbalPairId{message.compid, info.gimbal_device_id});
    } else {
        for (Gimbal *each : std::as_const(_potentialGimbals)) {
            if (each->deviceId()->rawValue().toUInt() == message.compid) {
                gimbal = each;
                break;
            }
        }
    }
    if (!gimbal) {
        return;
    }
    gimbal->setDeviceName(name);
    gimbal->_receivedGimbalDeviceInformation = true;
    qCDebug(GimbalControllerLog) << "gimbal device name:" << name << "for compid:" << message.compid;
}

// Run after each information, status and attitude message of a pair. It requests whatever is still
// lacking, within the retry limits kept in the Gimbal, and publishes the gimbal the first time all
// three have been received. It has no timer of its own, so requests are repeated only as further
// messages arrive.
void GimbalController::_checkComplete(Gimbal *gimbal, const GimbalPairId &pair)
{
    if (gimbal->_isComplete || !_vehicle) {
        return;
    }
    if (!gimbal->_receivedGimbalManagerInformation && (gimbal->_requestInformationRetries > 0) && _requestGimbalInformation(pair.managerCompId)) {
        gimbal->_requestInformationRetries--;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At least a second has to pass between status requests, as attitude messages can call this
    // many times a second. While more than two tries remain, interval 0 asks for the component's
    // default rate; the last two ask for one message every 5,000,000 microseconds, that is 5
    // seconds.
    if (!gimbal->_receivedGimbalManagerStatus && (gimbal->_requestStatusRetries > 0) && ((now - gimbal->_lastStatusRequestMs) > 1000)) {
        gimbal->_lastStatusRequestMs = now;
        _vehicle->mavCommandQueue()->sendCommandLong(pair.managerCompId, MAV_CMD_SET_MESSAGE_INTERVAL, false, MAVLINK_MSG_ID_GIMBAL_MANAGER_STATUS,
                                                     gimbal->_requestStatusRetries > 2 ? 0.0f : 5000000.0f);
        gimbal->_requestStatusRetries--;
    }
    // Up to id 6 the manager speaks for the device, so requests go to the manager. A higher id is
    // the device's own component id: for the pair {1, 154} the target is 154, for {1, 2} it is 1.
    const uint8_t attitudeTarget = (pair.deviceId <= 6) ? pair.managerCompId : pair.deviceId;
    if (!gimbal->_receivedGimbalDeviceAttitudeStatus && (gimbal->_requestAttitudeRetries > 0)) {
        // The attitude is not requested before the manager information is known. Returning early
        // loses nothing, since the gimbal could not be complete without that information anyway.
        if (!gimbal->_receivedGimbalManagerInformation) {
            return;
        }
        if (pair.deviceId != 0) {
            _vehicle->mavCommandQueue()->sendCommandLong(attitudeTarget, MAV_CMD_SET_MESSAGE_INTERVAL, false,
                                                         MAVLINK_MSG_ID_GIMBAL_DEVICE_ATTITUDE_STATUS, 0.0f);
            gimbal->_requestAttitudeRetries--;
        }
    }
    if (!(gimbal->_receivedGimbalManagerInformation && gimbal->_receivedGimbalManagerStatus && gimbal->_receivedGimbalDeviceAttitudeStatus)) {
        return;
    }
    // Set before the steps below so that they happen once per gimbal; a second pass would append
    // it to the list again.
    gimbal->_isComplete = true;
    _vehicle->requestMessageCoordinator()->requestMessage(&GimbalController::_requestDeviceInformationResultHandler, this, attitudeTarget,
                                                          MAVLINK_MSG_ID_GIMBAL_DEVICE_INFORMATION);
    // The first complete gimbal becomes active and later ones leave the choice alone.
    // activeGimbalChanged is emitted before the gimbal is in the list, so a receiver of that
    // signal cannot yet expect to find it there.
    if (!_activeGimbal) {
        setActiveGimbal(gimbal);
    }
    _gimbals.append(gimbal);
    _vehicle->registerTelemetryFactGroup(QStringLiteral("gimbal%1%2").arg(pair.managerCompId).arg(pair.deviceId), gimbal);
}

// ---- Control and commands -----------------------------------------------------------------------

bool GimbalController::_systemIdTooHigh() const
{
    return MAVLinkProtocol::getSystemId() > 255;
}

// Gate for the motion commands: true means that the caller may send. True is returned right after
// an acquire command went out, without waiting for its result, so the first motion command is not
// lost. Until a manager status reports us in control, each further call acquires again. When
// someone else is in control it only asks the user through the signal and returns false.
bool GimbalController::_tryGetGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "_tryGetGimbalControl: active gimbal is nullptr, returning";
        return false;
    }
    if (_systemIdTooHigh()) {
        // The timer and the buttons come through here repeatedly, so the message is shown once per
        // controller. acquireGimbalControl shows it on every call instead.
        if (!_notifiedSysIdTooHigh) {
            _notifiedSysIdTooHigh = true;
            MOX::showAppMessage(tr("Gimbal control unavailable. The gimbal can only identify a ground station with a system ID from 1 to 255, "
                                   "but this one uses ID %1. Change MAVLink System ID in Application Settings > Telemetry to 255 or lower to "
                                   "control the gimbal.")
                                    .arg(MAVLinkProtocol::getSystemId()));
        }
        return false;
    }
    if (_activeGimbal->gimbalOthersHaveControl()) {
        qCDebug(GimbalControllerLog) << "Others in control, showing popup for user to confirm control..";
        emit showAcquireGimbalControlPopup();
        return false;
    }
    if (_activeGimbal->gimbalHaveControl()) {
        return true;
    }
    qCDebug(GimbalControllerLog) << "Nobody in control, acquiring control ourselves..";
    acquireGimbalControl();
    return true;
}

// Sends to the component of the active gimbal's manager, with the device id as the seventh
// parameter to select among its devices. Callers thus supply six parameters. Without a vehicle or
// active gimbal the command is dropped silently.
void GimbalController::_sendCommand(MAV_CMD command, bool showError, float p1, float p2, float p3, float p4, float p5, float p6)
{
    if (!_vehicle || !_activeGimbal) {
        return;
    }
    _vehicle->mavCommandQueue()->sendCommandLong(_activeGimbal->managerCompid()->rawValue().toInt(), command, showError, p1, p2, p3, p4, p5, p6,
                                                 _activeGimbal->deviceId()->rawValue().toFloat());
}

void GimbalController::acquireGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "acquireGimbalControl: active gimbal is nullptr, returning";
        return;
    }
    if (_systemIdTooHigh()) {
        MOX::showAppMessage(tr("Gimbal control unavailable. The gimbal can only identify a ground station with a system ID from 1 to 255, "
                               "but this one uses ID %1. Change MAVLink System ID in Application Settings > Telemetry to 255 or lower to "
                               "control the gimbal.")
                                .arg(MAVLinkProtocol::getSystemId()));
        return;
    }
    // Claims primary control for this station's system and component ids, the same two that
    // _handleGimbalManagerStatus compares. The two -1 values leave the secondary controller as it
    // is.
    _sendCommand(MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE, true, static_cast<float>(MAVLinkProtocol::getSystemId()), stationComponentId, -1, -1, kNaN, kNaN);
}

void GimbalController::releaseGimbalControl()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "releaseGimbalControl: active gimbal is nullptr, returning";
        return;
    }
    // -3 gives up control only if this station holds it, so the command does not take control away
    // from anyone else. The flags in the Gimbal change later, when the manager reports its new
    // status.
    _sendCommand(MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE, true, -3, -3, -1, -1, kNaN, kNaN);
}

// Corrects by one turn at most: 190 becomes -170 and -190 becomes 170, while exactly 180 and -180
// stay. The input must therefore lie within -540..540, which holds for a yaw of -180..180 plus a
// step of up to a turn.
float GimbalController::normalizedYaw(float yaw)
{
    if (yaw > 180.0f) {
        yaw -= 360.0f;
    }
    if (yaw < -180.0f) {
        yaw += 360.0f;
    }
    return yaw;
}

void GimbalController::sendPitchBodyYaw(float pitch, float yaw, bool showError)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    // A running resend would replace the angle with a rate at its next tick, so the timer is
    // stopped before the angle is sent.
    _rateSenderTimer.stop();
    _activeGimbal->setYawRate(0.0f);
    // The measured attitude stays as the gimbal reported it; the setpoint is kept on its own.
    _activeGimbal->setCommanded(pitch, yaw);
    // The yaw is relative to the vehicle's nose, and the frame is stated explicitly. The two
    // not-a-number values are the rates, left unspecified so that only the angles apply.
    _sendCommand(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, showError, pitch, yaw, kNaN, kNaN,
                 GIMBAL_MANAGER_FLAGS_ROLL_LOCK | GIMBAL_MANAGER_FLAGS_PITCH_LOCK | GIMBAL_MANAGER_FLAGS_YAW_IN_VEHICLE_FRAME, 0);
}

void GimbalController::sendPitchAbsoluteYaw(float pitch, float yaw, bool showError)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    // Brings the target into -180..180 before it is stored and sent, since a measured yaw of 170
    // plus a step of 20 arrives as 190.
    yaw = normalizedYaw(yaw);
    _rateSenderTimer.stop();
    _activeGimbal->setYawRate(0.0f);
    _activeGimbal->setCommanded(pitch, yaw);
    _sendCommand(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, showError, pitch, yaw, kNaN, kNaN,
                 GIMBAL_MANAGER_FLAGS_ROLL_LOCK | GIMBAL_MANAGER_FLAGS_PITCH_LOCK | GIMBAL_MANAGER_FLAGS_YAW_LOCK | GIMBAL_MANAGER_FLAGS_YAW_IN_EARTH_FRAME,
                 0);
}

// Changes the flags by sending the measured angles back along with them, because the command
// carries both and the gimbal should hold its present direction. Flags without a frame are read as
// in the attitude handler: with yaw lock the absolute yaw is sent, otherwise the body yaw. The
// wrong one would make the gimbal swing by the vehicle's heading.
void GimbalController::_sendGimbalAttitudeFlags(uint32_t flags)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    const bool bodyYaw = (flags & GIMBAL_MANAGER_FLAGS_YAW_IN_VEHICLE_FRAME)
                         || (!(flags & GIMBAL_MANAGER_FLAGS_YAW_IN_EARTH_FRAME) && !(flags & GIMBAL_MANAGER_FLAGS_YAW_LOCK));
    const float yaw = (bodyYaw ? _activeGimbal->bodyYaw() : _activeGimbal->absoluteYaw())->rawValue().toFloat();
    _sendCommand(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, true, _activeGimbal->absolutePitch()->rawValue().toFloat(), yaw, kNaN, kNaN,
                 static_cast<float>(flags), 0);
}

void GimbalController::setGimbalRetract(bool set)
{
    _sendGimbalAttitudeFlags(set ? GIMBAL_MANAGER_FLAGS_RETRACT : 0);
}

void GimbalController::setGimbalYawLock(bool set)
{
    // No frame flag is given, so the lock flag itself selects the frame and with it the yaw sent:
    // absolute when locking, relative to the vehicle when unlocking.
    _sendGimbalAttitudeFlags(set ? (GIMBAL_MANAGER_FLAGS_ROLL_LOCK | GIMBAL_MANAGER_FLAGS_PITCH_LOCK | GIMBAL_MANAGER_FLAGS_YAW_LOCK)
                                 : (GIMBAL_MANAGER_FLAGS_ROLL_LOCK | GIMBAL_MANAGER_FLAGS_PITCH_LOCK));
}

void GimbalController::gimbalYawLock(bool yawLock)
{
    setGimbalYawLock(yawLock);
}

void GimbalController::centerGimbal()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalYawStep: active gimbal is nullptr, returning";
        return;
    }
    sendPitchBodyYaw(0.0f, 0.0f, true);
}

void GimbalController::gimbalPitchStart(int direction)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalPitchStart: active gimbal is nullptr, returning";
        return;
    }
    // The speed setting is cut to a whole number before it is multiplied: 20.7 with direction -1
    // gives -20 degrees per second, and a setting below 1 gives no motion. The yaw rate is left
    // alone, so both axes can move together.
    _activeGimbal->setPitchRate(static_cast<float>(direction * static_cast<int>(settingValue(&GimbalControllerSettings::joystickButtonsSpeed, 20))));
    sendRate();
}

void GimbalController::gimbalYawStart(int direction)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalYawStart: active gimbal is nullptr, returning";
        return;
    }
    _activeGimbal->setYawRate(static_cast<float>(direction * static_cast<int>(settingValue(&GimbalControllerSettings::joystickButtonsSpeed, 20))));
    sendRate();
}

void GimbalController::gimbalPitchStop()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalPitchStop: active gimbal is nullptr, returning";
        return;
    }
    // Clears this axis only. sendRate then sends the zero, which halts the pitch, and keeps the
    // timer running if the yaw is still moving.
    _activeGimbal->setPitchRate(0.0f);
    sendRate();
}

void GimbalController::gimbalYawStop()
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalYawStop: active gimbal is nullptr, returning";
        return;
    }
    _activeGimbal->setYawRate(0.0f);
    sendRate();
}

void GimbalController::_rateSenderTimeout()
{
    sendRate();
}

// Sends the rates stored in the active gimbal and keeps the timer in step with them. The sending
// comes before the zero test, so a stop is transmitted once before the repeats end.
void GimbalController::sendRate()
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    _sendGimbalAttitudeRates(_activeGimbal->pitchRate(), _activeGimbal->yawRate());
    if ((_activeGimbal->pitchRate() == 0.0f) && (_activeGimbal->yawRate() == 0.0f)) {
        // Starting an active timer would restart its interval, and frequent calls could then push
        // the next resend back again and again.
        _rateSenderTimer.stop();
    } else if (!_rateSenderTimer.isActive()) {
        _rateSenderTimer.start();
    }
}

void GimbalController::sendGimbalRate(float pitch_rate_deg_s, float yaw_rate_deg_s)
{
    if (!_tryGetGimbalControl()) {
        return;
    }
    _sendGimbalAttitudeRates(pitch_rate_deg_s, yaw_rate_deg_s);
    if ((pitch_rate_deg_s == 0.0f) && (yaw_rate_deg_s == 0.0f)) {
        _rateSenderTimer.stop();
    } else if (!_rateSenderTimer.isActive()) {
        _rateSenderTimer.start();
    }
}

// Sends a rate setpoint as a plain message on the primary link, not through the command queue. The
// active gimbal must not be null, which callers ensure through _tryGetGimbalControl. Without a
// link this one setpoint is dropped, and a running timer tries again at its next tick.
void GimbalController::_sendGimbalAttitudeRates(float pitchRateDegS, float yawRateDegS)
{
    if (!_vehicle || !_vehicle->vehicleLinkManager()) {
        return;
    }
    SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        qCDebug(GimbalControllerLog) << "_sendGimbalAttitudeRates: primary link gone!";
        return;
    }
    const uint32_t flags = GIMBAL_MANAGER_FLAGS_ROLL_LOCK | GIMBAL_MANAGER_FLAGS_PITCH_LOCK | GIMBAL_MANAGER_FLAGS_YAW_IN_VEHICLE_FRAME
                           | (_activeGimbal->yawLock() ? GIMBAL_MANAGER_FLAGS_YAW_LOCK : 0);
    // A not-a-number quaternion tells the manager that no attitude is requested, so only the rates
    // count. The rates are converted to radians, 20 degrees per second becoming about 0.349.
    const float q[4] = {kNaN, kNaN, kNaN, kNaN};
    mavlink_message_t message{};
    (void) mavlink_msg_gimbal_manager_set_attitude_pack_chan(
        static_cast<uint8_t>(MAVLinkProtocol::getSystemId()), stationComponentId, link->mavlinkChannel(), &message,
        static_cast<uint8_t>(std::min<uint>(_vehicle->id(), 255u)), static_cast<uint8_t>(_activeGimbal->managerCompid()->rawValue().toUInt()),
        flags, static_cast<uint8_t>(_activeGimbal->deviceId()->rawValue().toUInt()), q, kNaN, pitchRateDegS * static_cast<float>(M_PI / 180.0),
        yawRateDegS * static_cast<float>(M_PI / 180.0));
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void GimbalController::gimbalOnScreenControl(float panpct, float tiltpct, bool clickAndPoint, bool clickAndDrag, bool, bool, bool, bool)
{
    if (!_activeGimbal) {
        qCCritical(GimbalControllerLog) << "gimbalOnScreenControl: active gimbal is nullptr, returning";
        return;
    }
    float yawStep = 0.0f;
    float pitchStep = 0.0f;
    // Pointing has precedence if both modes are set. An offset of 1 is the edge of the picture,
    // half the field of view from its centre: 0.5 with a field of 70 degrees gives a step of 17.5
    // degrees.
    if (clickAndPoint) {
        yawStep = panpct * static_cast<float>(settingValue(&GimbalControllerSettings::cameraHFov, 70.0)) * 0.5f;
        pitchStep = tiltpct * static_cast<float>(settingValue(&GimbalControllerSettings::cameraVFov, 70.0)) * 0.5f;
    } else if (clickAndDrag) {
        // Dragging uses much smaller steps that do not depend on the field of view: offset 0.5 at
        // speed 1 gives 0.05 degrees per call.
        const float speed = static_cast<float>(settingValue(&GimbalControllerSettings::cameraSlideSpeed, 1.0));
        yawStep = panpct * speed * 0.1f;
        pitchStep = tiltpct * speed * 0.1f;
    } else {
        return;
    }
    // Steps are added to the measured attitude and not to the last commanded one, so calls made
    // before the gimbal has moved do not add up. The yaw has to be taken from the same frame as
    // the command that is sent, hence the two branches.
    const float newPitch = _activeGimbal->absolutePitch()->rawValue().toFloat() + pitchStep;
    if (_activeGimbal->yawLock()) {
        sendPitchAbsoluteYaw(newPitch, _activeGimbal->absoluteYaw()->rawValue().toFloat() + yawStep, false);
    } else {
        sendPitchBodyYaw(newPitch, _activeGimbal->bodyYaw()->rawValue().toFloat() + yawStep, false);
    }
}
