// Vehicle: flight modes, data streams, repeated messages, the parameters-ready flow and the load
// progress shown while a vehicle connects.

#include "Vehicle.h"
#include "MAVLinkStreamConfig.h"

#include "Fact.h"
#include "FirmwarePlugin.h"
#include "InitialConnectStateMachine.h"
#include "MAVLinkProtocol.h"
#include "MAVLinkTables.h"
#include "MOXAppMessage.h"
#include "MavCommandQueue.h"
#include "ParameterManager.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDateTime>

// Common path for messages the station packs itself: find the primary link, let the packer fill
// the message for that link's channel, then send it. The packer runs before this method returns,
// so a lambda passed here may capture locals by reference. The operation text is used only in the
// log.
bool Vehicle::sendStationMessage(const char *operation, const MessagePacker &packer)
{
    // The shared pointer is held to the end of the method, so the link cannot be destroyed between
    // packing and sending. A missing link manager is treated like a missing link.
    const SharedLinkInterfacePtr link = _vehicleLinkManager ? _vehicleLinkManager->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        qCDebug(VehicleLog).noquote() << QStringLiteral("%1: primary link gone!").arg(QString::fromLatin1(operation));
        return false;
    }
    mavlink_message_t message{};
    packer(link->mavlinkChannel(), MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), &message);
    return sendMessageOnLinkThreadSafe(link.get(), message);
}

// Gives an empty list, not an error, while there is no firmware plugin. The const_cast is needed
// because the plugin call takes a non-const vehicle.
QStringList Vehicle::flightModes() const
{
    return _firmwarePlugin ? _firmwarePlugin->flightModes(const_cast<Vehicle *>(this)) : QStringList();
}

bool Vehicle::flightModeSetAvailable() const
{
    return _firmwarePlugin && _firmwarePlugin->hasCapabilities(this, FirmwarePlugin::FlightModeSetBit);
}

// The mode of each role under the vehicle's own name, empty when the vehicle does not offer it:
// an action that needs the mode is then not offered either.
QString Vehicle::_offeredRoleMode(QString (FirmwarePlugin::*role)() const) const
{
    // The pointer to member picks which plugin getter to ask, which lets the role methods below
    // share this one check. The getter supplies the firmware's name for the role, and
    // offeredFlightMode then settles it for this particular vehicle.
    return _firmwarePlugin ? _firmwarePlugin->offeredFlightMode(this, (_firmwarePlugin->*role)()) : QString();
}

QString Vehicle::missionFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::missionFlightMode); }
QString Vehicle::pauseFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::pauseFlightMode); }
QString Vehicle::rtlFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::rtlFlightMode); }
QString Vehicle::smartRTLFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::smartRTLFlightMode); }
QString Vehicle::landFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::landFlightMode); }
QString Vehicle::takeControlFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::takeControlFlightMode); }
QString Vehicle::followFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::followFlightMode); }
QString Vehicle::motorDetectionFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::motorDetectionFlightMode); }
QString Vehicle::stabilizedFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::stabilizedFlightMode); }
QString Vehicle::gotoFlightMode() const { return _offeredRoleMode(&FirmwarePlugin::gotoFlightMode); }

// Switches mode in two stages: the plugin turns the name into a base mode and a custom mode, then
// the result goes out either as a command or as a SET_MODE message. An unknown name is reported to
// the user, while a lost link is only logged. Nothing here updates the vehicle's own mode.
void Vehicle::setFlightMode(const QString &flightMode)
{
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    if (!_firmwarePlugin || !_firmwarePlugin->setFlightMode(this, flightMode, &baseMode, &customMode)) {
        qCWarning(VehicleLog) << "FirmwarePlugin::setFlightMode failed, flightMode:" << flightMode;
        MOX::showAppMessage(FirmwarePlugin::flightModeChangeFailureText(flightMode, true));
        return;
    }
    const SharedLinkInterfacePtr link = _vehicleLinkManager->primaryLink();
    if (!link) {
        qCDebug(VehicleLog) << "setFlightMode: primary link gone!";
        return;
    }
    // Keeps the current base mode bits apart from the custom mode flag, then adds what the plugin
    // asked for. With _base_mode 129 (armed 128 + custom 1) and a plugin value of 1: 129 becomes
    // 128, then 129 again. Sending the plugin's 1 alone would drop the armed bit.
    const uint8_t newBaseMode = static_cast<uint8_t>((_base_mode & ~MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) | baseMode);
    // The command branch must return, or the vehicle would get the same change a second time as
    // SET_MODE. It sends only the custom mode flag and the mode number; newBaseMode serves the
    // message branch alone.
    if (_firmwarePlugin->setsModeByCommand()) {
        sendCommandLong(_defaultComponentId, MAV_CMD_DO_SET_MODE, true, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, static_cast<float>(customMode));
        return;
    }
    (void) sendStationMessage("setFlightMode", [this, newBaseMode, customMode](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                              mavlink_message_t *message) {
        (void) mavlink_msg_set_mode_pack_chan(systemId, compId, channel, message, _id, newBaseMode, customMode);
    });
}

void Vehicle::requestDataStream(MAV_DATA_STREAM stream, uint16_t rate, bool sendMultiple)
{
    Q_UNUSED(sendMultiple);  // every request is repeated
    const SharedLinkInterfacePtr link = _vehicleLinkManager->primaryLink();
    if (!link) {
        qCDebug(VehicleLog) << "requestDataStream: primary link gone!";
        return;
    }
    // Packed once, for the channel of the present primary link. The repeats look up the primary
    // link again when they are sent.
    mavlink_message_t message{};
    (void) mavlink_msg_request_data_stream_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(),
                                                     link->mavlinkChannel(), &message, _id, static_cast<uint8_t>(_defaultComponentId),
                                                     static_cast<uint8_t>(stream), rate, 1);
    sendMessageMultiple(message);
}

// Queues a copy of the message; the sending is left to the timer. The number is the total of
// sends, not of extra ones: 2 means two sends, and 0 or less still gives one. Once command
// processing has stopped, an entry is queued but the timer is not started for it.
void Vehicle::sendMessageMultiple(const mavlink_message_t &message, int retries)
{
    _sendMessageMultipleList.append(SendMultipleEntry{message, retries});
    if (!_commandProcessingStopped && !_sendMultipleTimer.isActive()) {
        _sendMultipleTimer.start();
    }
}

// Sends one queued message per timer tick, going round the list so that no message holds up the
// others. With A due twice and B once, the ticks send A, B, A: B is removed on the second tick,
// the index wraps to 0, and the third tick empties the list and stops the timer.
void Vehicle::_sendMessageMultipleNext()
{
    if (_nextSendMessageMultipleIndex < _sendMessageMultipleList.count()) {
        SendMultipleEntry &entry = _sendMessageMultipleList[_nextSendMessageMultipleIndex];
        if (VehicleLog().isDebugEnabled()) {
            const mavlink_message_info_t *info = mavlink_get_message_info_by_id(entry.message.msgid);
            qCDebug(VehicleLog) << "_sendMessageMultipleNext:" << (info ? QString::fromLatin1(info->name) : QString::number(entry.message.msgid));
        }
        if (const SharedLinkInterfacePtr link = _vehicleLinkManager->primaryLink()) {
            (void) sendMessageOnLinkThreadSafe(link.get(), entry.message);
        }
        // The count drops even when there was no link to send on, so entries cannot pile up while
        // the link is down. After removal the next entry has moved into this index, so it is
        // advanced only when the entry stays. The entry reference is invalid after removeAt.
        if (--entry.retryCount <= 0) {
            _sendMessageMultipleList.removeAt(_nextSendMessageMultipleIndex);
        } else {
            ++_nextSendMessageMultipleIndex;
        }
    }
    if (_nextSendMessageMultipleIndex >= _sendMessageMultipleList.count()) {
        _nextSendMessageMultipleIndex = 0;
    }
    if (_sendMessageMultipleList.isEmpty()) {
        _sendMultipleTimer.stop();
    }
}

void Vehicle::_sendMOXTimeToVehicle()
{
    // SYSTEM_TIME wants microseconds since the Unix epoch, and Qt gives milliseconds, hence the
    // factor 1000. The 0 passed when packing fills the time-since-boot field.
    const uint64_t nowUs = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000;
    (void) sendStationMessage("_sendMOXTimeToVehicle", [nowUs](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_system_time_pack_chan(systemId, compId, channel, message, nowUs, 0);
    });
}

// Ties autoDisarmChanged to the firmware's disarm delay parameter. It can only work once the
// parameters are loaded, since a name that is empty or not found ends it without a connection.
void Vehicle::_connectAutoDisarm()
{
    if (!_firmwarePlugin || !_parameterManager) {
        return;
    }
    const QString name = _firmwarePlugin->disarmDelayParameterName(this);
    if (name.isEmpty() || !_parameterManager->parameterExists(ParameterManager::defaultComponentId, name)) {
        return;
    }
    (void) disconnect(_autoDisarmConnection);
    // The old connection is dropped first, or a second call would make one parameter change signal
    // twice. The signal below is sent at once because autoDisarm() may already give another answer
    // now that the parameter exists.
    _autoDisarmConnection = connect(_parameterManager->getParameter(ParameterManager::defaultComponentId, name), &Fact::rawValueChanged, this,
                                    &Vehicle::autoDisarmChanged);
    emit autoDisarmChanged();
}

// True only when the disarm delay parameter exists and is above zero: a delay of 10 gives true, 0
// or -1 gives false. Existence is checked before the value is fetched.
bool Vehicle::autoDisarm() const
{
    if (!_firmwarePlugin || !_parameterManager) {
        return false;
    }
    const QString name = _firmwarePlugin->disarmDelayParameterName(const_cast<Vehicle *>(this));
    return !name.isEmpty() && _parameterManager->parameterExists(ParameterManager::defaultComponentId, name)
           && (_parameterManager->getParameter(ParameterManager::defaultComponentId, name)->rawValue().toDouble() > 0.0);
}

// Runs with true and with false. The auto-disarm connection is made once, on the first true, while
// the speed limit flags are read again on each call. They are stored before the signals go out, so
// listeners read the new values.
void Vehicle::_parametersReady(bool parametersReady)
{
    qCDebug(VehicleLog) << "_parametersReady" << parametersReady;
    // The time goes to the vehicle once per change here; the connect sequence does not send it
    // again, so a vehicle gets it twice in a row, not four times.
    _sendMOXTimeToVehicle();
    _sendMOXTimeToVehicle();
    if (parametersReady && !_parametersReadyHandled) {
        _parametersReadyHandled = true;
        _connectAutoDisarm();
    }
    _haveMRSpeedLimits = _firmwarePlugin && _firmwarePlugin->haveMRSpeedLimits(this);
    _haveFWSpeedLimits = _firmwarePlugin && _firmwarePlugin->haveFWSpeedLimits(this);
    emit haveMRSpeedLimChanged();
    emit haveFWSpeedLimChanged();
    emit hasGripperChanged();
}

// Merges several progress sources into one value. It relies on sender(), so it has to be reached
// through a signal connection and not by a direct call.
void Vehicle::_gotProgressUpdate(float progressValue)
{
    const bool fromMachine = (sender() == _initialConnectStateMachine);
    const bool machineRunning = _initialConnectStateMachine && _initialConnectStateMachine->inProgress();
    // While the connect sequence runs, its own progress counts and that of others is dropped, or
    // the bar would jump back and forth.
    if (!fromMachine && machineRunning) {
        return;
    }
    // The machine's last update arrives when it is no longer in progress. A final 1.0 is therefore
    // turned into 0.0, which puts the shown progress back to its idle value.
    if (fromMachine && !machineRunning) {
        progressValue = 0.0f;
    }
    _loadProgress = progressValue;
    emit loadProgressChanged(progressValue);
}

// Means "not connecting at the moment": it is also true when there is no state machine or when the
// machine exists but is not running.
bool Vehicle::isInitialConnectComplete() const
{
    return !_initialConnectStateMachine || !_initialConnectStateMachine->inProgress();
}

// Works as a one-way latch: later calls change nothing and send no second signal.
void Vehicle::setInitialPlanRequestComplete()
{
    if (!_initialPlanRequestComplete) {
        _initialPlanRequestComplete = true;
        emit initialPlanRequestCompleteChanged(true);
    }
}

// The mode signal is sent only on a real change, but the live updates and stream rates below are
// applied on each call. Calling it again with the same mode thus repeats the rate requests.
void Vehicle::setPIDTuningTelemetryMode(PIDTuningTelemetryMode mode)
{
    if (mode != _pidTuningTelemetryMode) {
        _pidTuningTelemetryMode = mode;
        emit pidTuningTelemetryModeChanged(mode);
    }
    const bool liveUpdates = (mode != ModeDisabled);
    setLiveUpdates(liveUpdates);
    for (const char *name : {"setpoint", "localPosition", "localPositionSetpoint"}) {
        // A group this vehicle does not have is skipped, so the others are still switched.
        if (FactGroup *group = getFactGroup(QString::fromLatin1(name))) {
            group->setLiveUpdates(liveUpdates);
        }
    }

    // 100 Hz for the messages the tuning charts follow; the stream config sends one request at a
    // time and first puts back every rate it raised before.
    static constexpr int tuningIntervalUs = 10000;
    switch (mode) {
    case ModeDisabled:
        _mavlinkStreamConfig->requestDefaults();
        break;
    case ModeRateAndAttitude:
        _mavlinkStreamConfig->requestRates({{MAVLINK_MSG_ID_ATTITUDE_QUATERNION, tuningIntervalUs}, {MAVLINK_MSG_ID_ATTITUDE_TARGET, tuningIntervalUs}});
        break;
    case ModeVelocityAndPosition:
        _mavlinkStreamConfig->requestRates({{MAVLINK_MSG_ID_LOCAL_POSITION_NED, tuningIntervalUs}, {MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED, tuningIntervalUs}});
        break;
    case ModeAltitudeAndAirspeed:
        _mavlinkStreamConfig->requestRates({{MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT, tuningIntervalUs}, {MAVLINK_MSG_ID_VFR_HUD, tuningIntervalUs}});
        break;
    }
}
