// Message intake of Vehicle: the filters every received message passes, the order in which the
// vehicle's managers and fact groups see it, and the vehicle's own handlers by message id.

#include "Vehicle.h"

#include <QtCore/QMetaMethod>

#include "DisplayUpdates.h"
#include "VehicleCameraTriggerPoints.h"
#include "EventHandler.h"
#include "MAVLinkEventManager.h"
#include "MOXMapCircle.h"
#include "TerrainProtocolHandler.h"
#include "TerrainQueryCoordinator.h"
#include "VehicleDerivedTelemetry.h"

#include "ADSBVehicleManager.h"
#include "AudioOutput.h"
#include "FirmwarePlugin.h"
#include "MAVLinkProtocol.h"
#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "FTPManager.h"
#include "GeoFenceManager.h"
#include "MissionManager.h"
#include "RallyPointManager.h"
#include "VehicleObjectAvoidance.h"
#include "MavCommandQueue.h"
#include "MessageIntervalManager.h"
#include "ParameterManager.h"
#include "RemoteIDManager.h"
#include "RequestMessageCoordinator.h"
#include "StandardModes.h"
#include "VehicleLinkManager.h"
#include "VehicleNotices.h"
#include "VehicleStatusTexts.h"
#include "ImageProtocolManager.h"
#include "MAVLinkStreamConfig.h"
#include "MOXQGeoCoordinate.h"
#include "QmlObjectListModel.h"
#include "SysStatusSensorInfo.h"
#include "TelemetryListModels.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVarLengthArray>

#include <cmath>
#include <limits>

namespace VehicleMessageIntakeDetail {

/// QML hears that the message counters and the link figures may have moved.
void announceCounters(Vehicle *vehicle)
{
    emit vehicle->messagesReceivedChanged();
    emit vehicle->messagesLostChanged();
    emit vehicle->mavlinkStatusChanged();
}

} // namespace VehicleMessageIntakeDetail

// A frame without the flag has no target in its header and passes here. Where the payload names a
// target, the handler has to look at it, as _handlePing and _handleCommandLong do.
bool Vehicle::_passesTargetFilter(const mavlink_message_t &message) const
{
    if (!(message.incompat_flags & MAVLINK_IFLAG_TARGET32)) {
        return true;
    }
    return mavlink_msg_is_addressed_to(&message, MAVLinkProtocol::getSystemId(), MAV_COMP_ID_MISSIONPLANNER);
}

// Passes one message through the numbered steps below; the order matters. Link supervision and
// counting come before the plugin filters, so a message that a plugin rejects still proves the
// link alive and is not taken for a lost one. Managers and fact groups come before the vehicle's
// own handlers, and outside listeners come last, when the vehicle's state is already up to date.
void Vehicle::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &received)
{
    // 0. A vehicle whose links are all gone awaits its deletion; a new vehicle with the same id
    // may already be heard on another link.
    if (_vehicleLinkManager->allLinksRemovedSignalled()) {
        return;
    }

    // 1. Frames addressed to another station or another component of this one.
    if (!_passesTargetFilter(received)) {
        return;
    }

    // 2. Only this vehicle's messages. RADIO_STATUS of a radio, and anything sent with the
    // (invalid) sender id 0, is taken only when it arrives on one of the vehicle's own links, so
    // that no foreign device can feed the vehicle or attach a link to it.
    if (received.sysid != _id) {
        // For vehicle 5, a HEARTBEAT from system 7 is dropped on any link, while a RADIO_STATUS
        // from system 51 goes on if it came in on a link that vehicle 5 already holds.
        const bool fromLinkPeer = (received.msgid == MAVLINK_MSG_ID_RADIO_STATUS) || (received.sysid == 0);
        if (!fromLinkPeer || !_vehicleLinkManager->containsLink(link)) {
            return;
        }
    }

    // Messages arrive by reference; the vehicle's own are copied, as the firmware plugin may
    // adjust them.
    mavlink_message_t message = received;

    // 3. Link supervision.
    if (message.sysid == _id) {
        // A new link is attached here, before any handler runs that needs a primary link to answer
        // on. Messages from another sender id skip this step, so they neither attach a link nor
        // refresh its silence clock.
        _vehicleLinkManager->mavlinkMessageReceived(link, message);
    }

    // 4. Counters.
    ++_messagesReceived;
    _noteCountersChanged();

    // 5. Sequence tracking on the component of the first HEARTBEAT.
    if (!_messageSeqStarted) {
        // Nothing counts as lost before the first heartbeat, because there is no expected number
        // yet. Each component numbers its own messages, so a single one is followed.
        if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
            _messageSeqStarted = true;
            _compID = message.compid;
            _messageSeq = static_cast<uint8_t>(message.seq + 1);
        }
    } else if (message.compid == _compID) {
        // The 8-bit subtraction takes care of the wrap after 255. With 254 expected and 1
        // received, the result is 3, for the numbers 254, 255 and 0; the next number expected is
        // 2.
        const uint8_t lost = static_cast<uint8_t>(message.seq - _messageSeq);
        _messageSeq = static_cast<uint8_t>(message.seq + 1);
        if (lost != 0) {
            _messagesLost += lost;
            _noteCountersChanged();
        }
    }

    // 6., 7. Plugin filters.
    if (!_firmwarePlugin->filterIncomingMessage(this, &message)) {
        return;
    }
    if (MOXCorePlugin *corePlugin = MOXCorePlugin::instance()) {
        if (!corePlugin->acceptMavlinkMessage(this, link, message)) {
            return;
        }
    }

    // 8. The terrain protocol handler takes TERRAIN_REQUEST and TERRAIN_REPORT; nobody else
    // sees them.
    if ((message.msgid == MAVLINK_MSG_ID_TERRAIN_REQUEST) || (message.msgid == MAVLINK_MSG_ID_TERRAIN_REPORT)) {
        // The return below applies without a handler as well: terrain messages then end here
        // unread.
        if (_terrainProtocolHandler) {
            (void) _terrainProtocolHandler->handleMessage(message);
        }
        return;
    }

    // 9. Managers and fact groups.
    _ftpManager->_mavlinkMessageReceived(message);
    _parameterManager->mavlinkMessageReceived(message);
    // Image transfer uses two message ids, and testing them here spares the call for all other
    // messages.
    if ((message.msgid == MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE) || (message.msgid == MAVLINK_MSG_ID_ENCAPSULATED_DATA)) {
        _imageProtocolManager->mavlinkMessageReceived(message);
    }
    if (message.msgid == MAVLINK_MSG_ID_OPEN_DRONE_ID_ARM_STATUS) {
        _remoteIDManager->_handleArmStatus(message);
    }
    _requestMessageCoordinator->handleReceivedMessage(message);
    _telemetryGroups->handleListMessages(this, message);
    for (const MessageConsumer &consumer : std::as_const(_messageConsumers)) {
        consumer(this, message);
    }
    // A message whose whole state a later one of the same received block replaces (a busy
    // link's block holds dozens of attitudes) is left to that one by what keeps only the latest
    // state: the fact groups and the vehicle's own position. Everything else below still hears
    // of every message.
    const bool superseded = MAVLinkProtocol::deliveringSupersededState();
    if (!superseded) {
        // Only the groups that take this message id. A copy: a handler may register another
        // group meanwhile (it takes messages from the next one on).
        const std::span<FactGroup *const> routed = _factGroupRoutes.groupsFor(*this, message.msgid);
        const QVarLengthArray<FactGroup *, 8> groups(routed.begin(), routed.end());
        for (FactGroup *group : groups) {
            group->handleMessage(this, message);
        }
        // The vehicle is a fact group itself. The qualified call runs the base class's handling
        // for the vehicle's own facts, after the routed groups have had theirs.
        VehicleFactGroup::handleMessage(this, message);
    }

    // 10. The vehicle's own handlers.
    switch (message.msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
        _handleHeartbeat(message);
        break;
    case MAVLINK_MSG_ID_SYS_STATUS:
        _handleSysStatus(message);
        break;
    // The link is passed on because the answer has to go back the way the ping came.
    case MAVLINK_MSG_ID_PING:
        _handlePing(link, message);
        break;
    case MAVLINK_MSG_ID_GPS_RAW_INT:
        // A position that a newer one in the same block replaces would cost a full round of
        // announcements for nothing.
        if (!superseded) {
            _handleGpsRawInt(message);
        }
        break;
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
        if (!superseded) {
            _handleGlobalPositionInt(message);
        }
        break;
    case MAVLINK_MSG_ID_SERVO_OUTPUT_RAW:
        _handleServoOutputRaw(message);
        break;
    case MAVLINK_MSG_ID_RC_CHANNELS:
        _handleRCChannels(message);
        break;
    case MAVLINK_MSG_ID_COMMAND_LONG:
        _handleCommandLong(message);
        break;
    case MAVLINK_MSG_ID_COMMAND_ACK:
        _handleCommandAck(message);
        break;
    case MAVLINK_MSG_ID_LOG_ENTRY:
        _handleLogEntry(message);
        break;
    case MAVLINK_MSG_ID_LOG_DATA:
        _handleLogData(message);
        break;
    case MAVLINK_MSG_ID_SERIAL_CONTROL:
        _handleSerialControl(message);
        break;
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        _handleBatteryStatus(message);
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
        _handleHighLatency(message);
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        _handleHighLatency2(message);
        break;
    case MAVLINK_MSG_ID_HOME_POSITION:
        _handleHomePosition(message);
        break;
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE:
        _handleExtendedSysState(message);
        break;
    case MAVLINK_MSG_ID_CURRENT_MODE:
        _handleCurrentMode(message);
        break;
    case MAVLINK_MSG_ID_MESSAGE_INTERVAL:
        _messageIntervalManager->handleMessageInterval(message);
        break;
    case MAVLINK_MSG_ID_AVAILABLE_MODES_MONITOR:
        _handleAvailableModesMonitor(message);
        break;
    case MAVLINK_MSG_ID_ORBIT_EXECUTION_STATUS:
        _handleOrbitExecutionStatus(message);
        break;
    case MAVLINK_MSG_ID_LOGGING_DATA:
        // The flag tells the two message kinds apart: true marks data that the vehicle wants
        // acknowledged.
        _handleMavlinkLoggingData(message, false);
        break;
    case MAVLINK_MSG_ID_LOGGING_DATA_ACKED:
        _handleMavlinkLoggingData(message, true);
        break;
    case MAVLINK_MSG_ID_CONTROL_STATUS:
        _handleControlStatus(message);
        break;
    case MAVLINK_MSG_ID_STATUSTEXT:
        // Whole texts and the chunks of long ones: the status-text handler joins them.
        _statusTexts->handleStatusText(message);
        break;
    case MAVLINK_MSG_ID_FENCE_STATUS:
        _statusTexts->handleFenceStatus(message);
        break;
    case MAVLINK_MSG_ID_EVENT:
    case MAVLINK_MSG_ID_CURRENT_EVENT_SEQUENCE:
    case MAVLINK_MSG_ID_RESPONSE_EVENT_ERROR:
        // Each component numbers its events separately, so the handler is picked by the sender's
        // component id.
        if (_eventManager) {
            _eventManager->eventHandlerForCompId(message.compid)->handleEvents(message);
        }
        break;
    case MAVLINK_MSG_ID_ADSB_VEHICLE:
        ADSBVehicleManager::instance()->mavlinkMessageReceived(message);
        break;
    case MAVLINK_MSG_ID_CAMERA_FEEDBACK:
    case MAVLINK_MSG_ID_CAMERA_IMAGE_CAPTURED:
        _cameraTriggerPoints->handleMessage(message);
        break;
    default:
        // MESSAGE_INTERVAL, OBSTACLE_DISTANCE,
        // ORBIT_EXECUTION_STATUS and AVAILABLE_MODES_MONITOR reach their
        // handlers once those exist. LOGGING_DATA(_ACKED) is taken by the log manager from
        // mavlinkMessageReceived.
        break;
    }

    // 11. Object avoidance and plan transfer, called directly (with many vehicles a connection
    // per manager costs more than the few messages they take).
    if (message.msgid == MAVLINK_MSG_ID_OBSTACLE_DISTANCE) {
        _objectAvoidance->mavlinkMessageReceived(message);
    }
    // Asked once on behalf of all three managers, so a message that has no part in a plan transfer
    // costs one test instead of three calls.
    if (PlanManager::takesMessage(message.msgid)) {
        for (PlanManager *manager : {static_cast<PlanManager *>(_missionManager), static_cast<PlanManager *>(_geoFenceManager),
                                     static_cast<PlanManager *>(_rallyPointManager)}) {
            manager->mavlinkMessageReceived(message);
        }
    }
    // 12. The watchers of a few ids, then everyone connected.
    _messageWatchers.deliver(message);
    // Without listeners the emission is skipped altogether. The count behind this test is kept by
    // connectNotify and disconnectNotify.
    if (_messageSignalListeners.any()) {
        emit mavlinkMessageReceived(message);
    }
}

// Qt calls this whenever something connects to a signal of the vehicle. It keeps the listener
// count that decides whether mavlinkMessageReceived is emitted at all; if a connection were missed
// here, its slot might not be called.
void Vehicle::connectNotify(const QMetaMethod &signal)
{
    _messageSignalListeners.connected(signal, _messageSignal());
    QObject::connectNotify(signal);
}

void Vehicle::disconnectNotify(const QMetaMethod &signal)
{
    // A disconnection does not always tell how many listeners are left, for instance when all
    // signals are disconnected at once. They are then counted anew with receivers(). Qt may hold
    // an internal lock during this call and forbids re-entering QObject functions, so the count is
    // queued and runs later in the vehicle's own thread.
    if (_messageSignalListeners.disconnected(signal, _messageSignal()) == SignalListeners::Recount) {
        (void) QMetaObject::invokeMethod(
            this, [this]() { _messageSignalListeners.setCount(receivers(SIGNAL(mavlinkMessageReceived(mavlink_message_t)))); },
            Qt::QueuedConnection);
    }
    QObject::disconnectNotify(signal);
}

// Merges any number of changes into one announcement: of thirty messages between two display
// updates, the first queues the callback and the other twenty-nine return at the pending flag.
void Vehicle::_noteCountersChanged()
{
    // The counters and the link figures change with every message or every few dozen; whoever
    // shows them reads them a few times a second (an emission per message, though nothing
    // listens, still asks QML whether anything does).
    if (_countersPending) {
        return;
    }
    if (DisplayUpdates *updates = DisplayUpdates::forObject(this)) {
        _countersPending = true;
        updates->noteChanged(
            this,
            [](QObject *vehicle) {
                auto *self = static_cast<Vehicle *>(vehicle);
                // Cleared before the signals go out, so that a change made while they are
                // delivered can queue the next announcement.
                self->_countersPending = false;
                VehicleMessageIntakeDetail::announceCounters(self);
            },
            DisplayUpdates::Lane::Slow);
    } else {
        // Without a display scheduler there is nothing to wait for, and each change is announced
        // at once.
        VehicleMessageIntakeDetail::announceCounters(this);
    }
}

// Spreads a new position at two rates. The height above terrain and coordinateChanged follow each
// position; the distances and the displayed coordinate follow the display where a scheduler
// exists. The caller must have stored the new value in _coordinate first.
void Vehicle::_announceCoordinate()
{
    // The vehicle's own followers of its position are called directly (with many vehicles a
    // connection per follower costs several cache misses per update), before everyone connected.
    DisplayUpdates *const updates = DisplayUpdates::forObject(this);
    if (!updates || slowDisplay()) {
        _derivedTelemetry->updateDistanceHeadingHome();
        _derivedTelemetry->updateDistanceHeadingGCS();
    } else if (!_derivedForFrame) {
        // The distances and headings to home and the station are read by the display alone:
        // made from the latest position just before the next frame, not from each of a fast
        // stream's positions (three great-circle solutions apiece). A vehicle shown in the slow
        // lane sends its positions less often than frames are drawn: made at once.
        _derivedForFrame = true;
        updates->prepareForFrame(this, [](QObject *vehicle) {
            auto *self = static_cast<Vehicle *>(vehicle);
            // Cleared first, so that a position arriving from here on asks for a new calculation.
            // The callback reads the vehicle's current position and not the one that queued it.
            self->_derivedForFrame = false;
            self->_derivedTelemetry->updateDistanceHeadingHome();
            self->_derivedTelemetry->updateDistanceHeadingGCS();
        });
    }
    _terrainQueryCoordinator->updateAltitudeAboveTerrain();
    emit coordinateChanged(_coordinate);
    // An update is already queued and will show the latest position when it runs, so this one
    // needs no entry of its own.
    if (_displayedCoordinatePending) {
        return;
    }
    if (updates) {
        _displayedCoordinatePending = true;
        updates->noteChanged(
            this,
            [](QObject *vehicle) {
                auto *self = static_cast<Vehicle *>(vehicle);
                self->_displayedCoordinatePending = false;
                self->_announceDisplayedCoordinate();
            },
            slowDisplay() ? DisplayUpdates::Lane::Slow : DisplayUpdates::Lane::Frame);
    } else {
        _announceDisplayedCoordinate();
    }
}

// Compares validity with what was last shown, so coordinateValidChanged comes out when a first
// position arrives but not with the ones after it.
void Vehicle::_announceDisplayedCoordinate()
{
    const bool valid = _coordinate.isValid();
    if (valid != _displayedCoordinateValid) {
        _displayedCoordinateValid = valid;
        emit coordinateValidChanged();
    }
    emit displayedCoordinateChanged();
}

// The caller must take both old values before it writes the new modes, or the comparison finds no
// change. Name and number are compared separately: two custom modes with the same name lead to
// effectiveCustomModeChanged but not to flightModeChanged.
void Vehicle::_updateFlightModeAndEmit(const QString &oldText, uint32_t oldEffectiveCustomMode)
{
    const QString newText = _firmwarePlugin->flightMode(this, _base_mode, _custom_mode);
    if (newText != oldText) {
        emit flightModeChanged(newText);
    }
    if (effectiveCustomMode() != oldEffectiveCustomMode) {
        emit effectiveCustomModeChanged();
    }
}

// Answers true when the parameter exists and is 0. An unknown parameter gives false, so the
// heartbeat goes on deciding the armed state.
bool Vehicle::_armingRequireParamIsZero() const
{
    // ArduPilot with ARMING_REQUIRE 0 has no arming step: its motor outputs say whether it is
    // armed, not the heartbeat. Asked for every HEARTBEAT and SYS_STATUS: once the parameters are
    // ready the fact is looked up (by name, renamed for the firmware version) only once.
    if (_armingRequireLookedUp && (_armingRequireFact || !_armingRequireFound)) {
        return _armingRequireFact && (_armingRequireFact->rawValue().toInt() == 0);
    }
    static const QString armingRequire = QStringLiteral("ARMING_REQUIRE");
    Fact *fact = nullptr;
    if (_parameterManager && _parameterManager->parameterExists(ParameterManager::defaultComponentId, armingRequire)) {
        fact = _parameterManager->getParameter(ParameterManager::defaultComponentId, armingRequire);
    }
    // Until all parameters are in, the parameter may still arrive, so a failed search must not be
    // remembered yet.
    if (_parameterManager && _parameterManager->parametersReady()) {
        _armingRequireLookedUp = true;
        _armingRequireFound = (fact != nullptr);
        _armingRequireFact = fact;
    }
    return fact && (fact->rawValue().toInt() == 0);
}

// Makes the next question search again. The three members are reset together, because the shortcut
// in _armingRequireParamIsZero relies on their agreement.
void Vehicle::_forgetArmingRequireParam()
{
    _armingRequireLookedUp = false;
    _armingRequireFound = false;
    _armingRequireFact.clear();
}

// Takes the armed state and the flight mode from the autopilot's heartbeat.
void Vehicle::_handleHeartbeat(const mavlink_message_t &message)
{
    // Cameras, gimbals and other components send heartbeats as well, and their mode fields say
    // nothing about the flight mode.
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_heartbeat_t heartbeat;
    mavlink_msg_heartbeat_decode(&message, &heartbeat);

    // The firmware plugin, modes and parameters were chosen for the autopilot of the first
    // heartbeat; a vehicle that reports another one keeps them and says so once.
    if ((heartbeat.autopilot != _firmwareType) && (heartbeat.autopilot != MAV_AUTOPILOT_INVALID) && !_autopilotChangeReported) {
        _autopilotChangeReported = true;
        qCWarning(VehicleLog) << "Vehicle" << _id << "now reports autopilot type" << heartbeat.autopilot << "instead of" << _firmwareType
                              << "- reconnect the vehicle to identify it again";
    }

    // Three conditions must hold together for the heartbeat to lose its say: ArduPilot,
    // ARMING_REQUIRE at 0, and motor outputs among the sensors present. _handleSysStatus then sets
    // the armed state from the motor output bit.
    if (!(apmFirmware() && _armingRequireParamIsZero() && (_onboardControlSensorsPresent & MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS))) {
        _applyArmedState(heartbeat.base_mode & MAV_MODE_FLAG_SAFETY_ARMED);
    }

    // The common case, a repeated mode, ends here without asking the plugin for mode names.
    if ((heartbeat.base_mode == _base_mode) && (heartbeat.custom_mode == _custom_mode)) {
        return;
    }
    // Two zeros mean that no mode has been received so far. The empty old name makes the first
    // named mode count as a change.
    const QString oldText = (_base_mode || _custom_mode) ? _firmwarePlugin->flightMode(this, _base_mode, _custom_mode) : QString();
    const uint32_t oldEffective = effectiveCustomMode();
    _base_mode = heartbeat.base_mode;
    _custom_mode = heartbeat.custom_mode;
    _updateFlightModeAndEmit(oldText, oldEffective);
}

// Compares the sensor masks with the stored ones and emits a signal for those that differ. The
// masks also yield readiness to fly, overall health and, for some ArduPilot vehicles, the armed
// state.
void Vehicle::_handleSysStatus(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_sys_status_t sysStatus;
    mavlink_msg_sys_status_decode(&message, &sysStatus);
    _sysStatusSensorInfo->update(sysStatus);
    const int present = static_cast<int>(sysStatus.onboard_control_sensors_present);
    const int enabled = static_cast<int>(sysStatus.onboard_control_sensors_enabled);
    const int health = static_cast<int>(sysStatus.onboard_control_sensors_health);

    // The enabled bit says that the vehicle reports its pre-arm check at all, the health bit that
    // the check is passed. When the enabled bit goes away, readiness falls back to false too, so
    // that no old approval remains on display.
    if (enabled & MAV_SYS_STATUS_PREARM_CHECK) {
        if (!_readyToFlyAvailable) {
            _readyToFlyAvailable = true;
            emit readyToFlyAvailableChanged(true);
        }
        const bool readyToFly = health & MAV_SYS_STATUS_PREARM_CHECK;
        if (readyToFly != _readyToFly) {
            _readyToFly = readyToFly;
            emit readyToFlyChanged(readyToFly);
        }
    } else if (_readyToFlyAvailable) {
        _readyToFlyAvailable = false;
        emit readyToFlyAvailableChanged(false);
        if (_readyToFly) {
            _readyToFly = false;
            emit readyToFlyChanged(false);
        }
    }

    // Sensors that are not enabled do not count. With enabled 0111 and health 0101 in binary, the
    // result is 0101, which differs from 0111, so not all are healthy; the unhealthy mask further
    // down becomes 0010. With nothing enabled, all count as healthy.
    const bool allHealthy = (enabled & health) == enabled;
    if (allHealthy != _allSensorsHealthy) {
        _allSensorsHealthy = allHealthy;
        emit allSensorsHealthyChanged(allHealthy);
    }
    if (present != _onboardControlSensorsPresent) {
        _onboardControlSensorsPresent = present;
        // Sent after the mask is stored, so a listener that reads the vehicle back sees the new
        // bits.
        emit sensorsPresentBitsChanged(present);
        emit requiresGpsFixChanged();
    }
    if (enabled != _onboardControlSensorsEnabled) {
        _onboardControlSensorsEnabled = enabled;
        emit sensorsEnabledBitsChanged(enabled);
    }
    if (health != _onboardControlSensorsHealth) {
        _onboardControlSensorsHealth = health;
        emit sensorsHealthBitsChanged(health);
    }
    // The counterpart of the test in _handleHeartbeat: without an arming step, enabled motor
    // outputs mean armed.
    if (apmFirmware() && _armingRequireParamIsZero()) {
        _applyArmedState(enabled & MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS);
    }
    const int unhealthy = enabled & ~health;
    if (unhealthy != _onboardControlSensorsUnhealthy) {
        _onboardControlSensorsUnhealthy = unhealthy;
        emit sensorsUnhealthyBitsChanged(unhealthy);
    }
}

// Answers a ping request on the link it came in on. Time stamp and sequence number go back
// unchanged, so the sender can match the answer and work out the round trip.
void Vehicle::_handlePing(LinkInterface *link, const mavlink_message_t &message)
{
    const SharedLinkInterfacePtr primaryLink = _vehicleLinkManager->primaryLink();
    if (!primaryLink) {
        qCDebug(VehicleLog) << "_handlePing: primary link gone!";
        return;
    }
    mavlink_ping_t ping;
    mavlink_msg_ping_decode(&message, &ping);
    // With the flag set, the target in the extended header takes the place of the one in the
    // payload.
    const uint32_t targetSystem = (message.incompat_flags & MAVLINK_IFLAG_TARGET32) ? message.ext_target_system : ping.target_system;
    // A request has both targets at 0; anything else is an answer to somebody's ping. Replying to
    // answers would let two systems ping each other without end.
    if ((targetSystem != 0) || (ping.target_component != 0)) {
        return;
    }
    mavlink_message_t reply;
    (void) mavlink_msg_ping_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), primaryLink->mavlinkChannel(),
                                      &reply, ping.time_usec, ping.seq, message.sysid, message.compid);
    (void) sendMessageOnLinkThreadSafe(link, reply);
}

// Supplies the position as long as no usable GLOBAL_POSITION_INT has arrived; from then on this
// raw GPS position is ignored.
void Vehicle::_handleGpsRawInt(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_gps_raw_int_t gpsRawInt;
    mavlink_msg_gps_raw_int_decode(&message, &gpsRawInt);
    if ((gpsRawInt.fix_type < GPS_FIX_TYPE_3D_FIX) || _globalPositionIntMessageAvailable) {
        return;
    }
    // MAVLink sends degrees times ten million and millimetres: 473977420 becomes 47.397742
    // degrees, and 488000 becomes 488 m.
    const QGeoCoordinate coordinate(gpsRawInt.lat / 1e7, gpsRawInt.lon / 1e7, gpsRawInt.alt / 1000.0);
    if (coordinate != _coordinate) {
        _coordinate = coordinate;
        _announceCoordinate();
    }
    // Once the vehicle sends the separate altitude message, that one supplies the altitude, and
    // writing here as well would make the reading jump between two sources.
    if (!altitudeMessageAvailable()) {
        _setReading(*altitudeAMSL(), gpsRawInt.alt / 1000.0);
    }
}

void Vehicle::_handleGlobalPositionInt(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_global_position_int_t globalPositionInt;
    mavlink_msg_global_position_int_decode(&message, &globalPositionInt);
    // The altitudes are taken before the position is tested, so a vehicle without a position still
    // shows its height.
    if (!altitudeMessageAvailable()) {
        _setReading(*altitudeRelative(), globalPositionInt.relative_alt / 1000.0);
        _setReading(*altitudeAMSL(), globalPositionInt.alt / 1000.0);
    }
    // Latitude and longitude both 0 mean that there is no position yet. The flag below then stays
    // unset, and _handleGpsRawInt may go on supplying one.
    if ((globalPositionInt.lat == 0) && (globalPositionInt.lon == 0)) {
        return;
    }
    _globalPositionIntMessageAvailable = true;
    const QGeoCoordinate coordinate(globalPositionInt.lat / 1e7, globalPositionInt.lon / 1e7, globalPositionInt.alt / 1000.0);
    // An unchanged position is not announced, which spares a standing vehicle the work behind
    // _announceCoordinate.
    if (coordinate != _coordinate) {
        _coordinate = coordinate;
        _announceCoordinate();
    }
}

void Vehicle::_handleServoOutputRaw(const mavlink_message_t &message)
{
    mavlink_servo_output_raw_t servos;
    mavlink_msg_servo_output_raw_decode(&message, &servos);
    const uint16_t values[16] = {servos.servo1_raw,  servos.servo2_raw,  servos.servo3_raw,  servos.servo4_raw,
                                 servos.servo5_raw,  servos.servo6_raw,  servos.servo7_raw,  servos.servo8_raw,
                                 servos.servo9_raw,  servos.servo10_raw, servos.servo11_raw, servos.servo12_raw,
                                 servos.servo13_raw, servos.servo14_raw, servos.servo15_raw, servos.servo16_raw};
    for (int i = 0; i < 16; ++i) {
        // UINT16_MAX marks an output without a value and becomes -1, so 65535 is not shown as a
        // pulse width; 1500 stays 1500.
        _servoOutputs[i] = (values[i] == UINT16_MAX) ? -1 : values[i];
    }
    emit servoOutputsChanged(_servoOutputs);
}

// Publishes the channels in use, which must form an unbroken run from channel 1.
void Vehicle::_handleRCChannels(const mavlink_message_t &message)
{
    mavlink_rc_channels_t channels;
    mavlink_msg_rc_channels_decode(&message, &channels);
    const uint16_t values[18] = {channels.chan1_raw,  channels.chan2_raw,  channels.chan3_raw,  channels.chan4_raw,  channels.chan5_raw,
                                 channels.chan6_raw,  channels.chan7_raw,  channels.chan8_raw,  channels.chan9_raw,  channels.chan10_raw,
                                 channels.chan11_raw, channels.chan12_raw, channels.chan13_raw, channels.chan14_raw, channels.chan15_raw,
                                 channels.chan16_raw, channels.chan17_raw, channels.chan18_raw};
    int count = 0;
    bool gapSeen = false;
    for (const uint16_t value : values) {
        // UINT16_MAX marks an unused channel. Eight values followed by ten such marks give a count
        // of 8. For 1500, 65535, 1500 the third value comes after a gap, and the whole message is
        // dropped, because a shortened list would give channels the wrong numbers.
        if (value == UINT16_MAX) {
            gapSeen = true;
            continue;
        }
        if (gapSeen) {
            qCWarning(VehicleLog) << "Non-contiguous RC channels detected. Not publishing data from RC_CHANNELS.";
            return;
        }
        ++count;
    }
    // Comes after the gap test, so a rejected message leaves the signal strength as it was.
    updateRcRSSI(channels.rssi);
    // The channel lists are for the setup pages that show the sticks; in flight nobody listens,
    // and the message comes several times a second.
    static const QMetaMethod rawSignal = QMetaMethod::fromSignal(&Vehicle::rcChannelsRawChanged);
    // Static, so the signal is looked up once and not for each message.
    static const QMetaMethod clampedSignal = QMetaMethod::fromSignal(&Vehicle::rcChannelsClampedChanged);
    if (isSignalConnected(rawSignal)) {
        QList<int> raw;
        raw.reserve(count);
        for (int i = 0; i < count; ++i) {
            raw.append(values[i]);
        }
        emit rcChannelsRawChanged(raw);
    }
    if (isSignalConnected(clampedSignal)) {
        QList<int> clamped;
        clamped.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Keeps the value within the usual pulse range: 980 becomes 1000 and 2100 becomes
            // 2000, while the raw list above shows both as received.
            clamped.append(qBound(1000, static_cast<int>(values[i]), 2000));
        }
        emit rcChannelsClampedChanged(clamped);
    }
}

// Reacts to a single command, the request for operator control, and only if it names this station
// as its target.
void Vehicle::_handleCommandLong(const mavlink_message_t &message)
{
    mavlink_command_long_t commandLong;
    mavlink_msg_command_long_decode(&message, &commandLong);
    uint32_t targetSystem = 0;
    // As with a ping, the extended header takes precedence over the target in the payload when the
    // flag is set.
    if (message.incompat_flags & MAVLINK_IFLAG_TARGET32) {
        targetSystem = message.ext_target_system;
    } else {
        targetSystem = commandLong.target_system;
    }
    if ((targetSystem == MAVLinkProtocol::getSystemId()) && (commandLong.command == MAV_CMD_REQUEST_OPERATOR_CONTROL)) {
        emit requestOperatorControlReceived(static_cast<int>(commandLong.param1), static_cast<int>(commandLong.param3),
                                            static_cast<int>(commandLong.param4));
    }
}

// Shows an acknowledgement to the vehicle's own reactions first, then to the command queue, and
// last to the stream configuration if it concerns a message interval.
void Vehicle::_handleCommandAck(const mavlink_message_t &message)
{
    mavlink_command_ack_t ack;
    mavlink_msg_command_ack_decode(&message, &ack);
    qCDebug(VehicleLog) << "COMMAND_ACK" << MavCommandQueue::rawCommandName(static_cast<MAV_CMD>(ack.command))
                        << MOXMAVLink::mavResultToString(ack.result);
    _commandAckReactions(ack);
    _mavCommandQueue->handleCommandAck(message, ack);
    if (ack.command == MAV_CMD_SET_MESSAGE_INTERVAL) {
        // Whatever the result, the rate sequence goes on with its next request.
        _mavlinkStreamConfig->onSetMessageIntervalAck();
    }
}

void Vehicle::_handleLogEntry(const mavlink_message_t &message)
{
    mavlink_log_entry_t entry;
    mavlink_msg_log_entry_decode(&message, &entry);
    emit logEntry(entry.time_utc, entry.size, entry.id, entry.num_logs, entry.last_log_num);
}

void Vehicle::_handleLogData(const mavlink_message_t &message)
{
    mavlink_log_data_t data;
    mavlink_msg_log_data_decode(&message, &data);
    // The count comes from the wire. A value larger than the array would send listeners reading
    // past its end, so such a message is dropped whole.
    if (data.count > sizeof(data.data)) {
        qCWarning(VehicleLog) << "Invalid count for LOG_DATA, discarding." << data.count;
        return;
    }
    // The last argument refers to the local array, which is gone after this method. A slot must be
    // connected directly and copy the bytes if it wants to keep them.
    emit logData(data.ofs, data.id, data.count, data.data);
}

void Vehicle::_handleSerialControl(const mavlink_message_t &message)
{
    mavlink_serial_control_t serialControl;
    mavlink_msg_serial_control_decode(&message, &serialControl);
    // The byte array below is built from this count, so it must not exceed the size of the field.
    if (serialControl.count > sizeof(serialControl.data)) {
        qCWarning(VehicleLog) << "Invalid count for SERIAL_CONTROL, discarding." << serialControl.count;
        return;
    }
    // Here the bytes are copied, so a listener may keep them for as long as it likes.
    emit mavlinkSerialControl(serialControl.device, serialControl.flags, serialControl.timeout, serialControl.baudrate,
                              QByteArray(reinterpret_cast<const char *>(serialControl.data), serialControl.count));
}

// Speaks a warning when a battery's state gets worse than the worst one known for it. The map
// holds that state per battery id, and the comparison relies on the MAVLink values rising from OK
// through low, critical, emergency and failed to unhealthy.
void Vehicle::_handleBatteryStatus(const mavlink_message_t &message)
{
    mavlink_battery_status_t batteryStatus;
    mavlink_msg_battery_status_decode(&message, &batteryStatus);

    // The first report of a battery is stored without a word: a battery that is already low on
    // connection is announced once it gets worse.
    if (!_lowestBatteryChargeStateAnnouncedMap.contains(batteryStatus.id)) {
        _lowestBatteryChargeStateAnnouncedMap[batteryStatus.id] = batteryStatus.charge_state;
        return;
    }

    QString batteryMessage;
    switch (batteryStatus.charge_state) {
    case MAV_BATTERY_CHARGE_STATE_OK:
        // A battery that is OK again starts afresh. For OK, low, critical, low, OK, low, the
        // warnings are low, critical and low: the second low is silent, as critical had been
        // announced, and the last one is spoken after the reset.
        _lowestBatteryChargeStateAnnouncedMap[batteryStatus.id] = batteryStatus.charge_state;
        return;
    case MAV_BATTERY_CHARGE_STATE_LOW:
        batteryMessage = tr("battery %1 level low");
        break;
    case MAV_BATTERY_CHARGE_STATE_CRITICAL:
        batteryMessage = tr("battery %1 level is critical");
        break;
    case MAV_BATTERY_CHARGE_STATE_EMERGENCY:
        batteryMessage = tr("battery %1 level emergency");
        break;
    case MAV_BATTERY_CHARGE_STATE_FAILED:
        batteryMessage = tr("battery %1 failed");
        break;
    case MAV_BATTERY_CHARGE_STATE_UNHEALTHY:
        batteryMessage = tr("battery %1 unhealthy");
        break;
    default:
        // States such as undefined or charging say nothing about a worsening and leave the stored
        // one alone.
        return;
    }
    // An equal state is silent as well, because a battery repeats its status all the time.
    if (_lowestBatteryChargeStateAnnouncedMap[batteryStatus.id] >= batteryStatus.charge_state) {
        return;
    }
    _lowestBatteryChargeStateAnnouncedMap[batteryStatus.id] = batteryStatus.charge_state;
    // The battery is named only when there is more than one.
    const QString batteryText = batteryMessage.arg((batteries()->count() > 1) ? QString::number(batteryStatus.id) : QString());
    VehicleNotices::say(tr("warning").toLower());
    VehicleNotices::say(QStringLiteral("%1 %2 ").arg(_vehicleIdSpeech(), batteryText).toLower());
}

// Fills mode, armed state, position and speeds from one summary message, as a high-latency link
// does not carry the separate messages.
void Vehicle::_handleHighLatency(const mavlink_message_t &message)
{
    mavlink_high_latency_t highLatency;
    mavlink_msg_high_latency_decode(&message, &highLatency);

    const QString oldText = (_base_mode || _custom_mode) ? _firmwarePlugin->flightMode(this, _base_mode, _custom_mode) : QString();
    const uint32_t oldEffective = effectiveCustomMode();
    // The custom mode is set together with the flag that declares it valid, so the plugin names
    // the mode from _custom_mode.
    _base_mode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
    // The message brings a shortened mode of 16 bits, which the plugin turns back into the full
    // number of its firmware.
    _custom_mode = _firmwarePlugin->expandHighLatencyCustomMode(static_cast<uint16_t>(highLatency.custom_mode & 0xFFFF));
    _updateFlightModeAndEmit(oldText, oldEffective);

    // Armed from the message's own base mode (a disarmed vehicle must not show as armed).
    _applyArmedState(highLatency.base_mode & MAV_MODE_FLAG_SAFETY_ARMED);

    _coordinate.setLatitude(highLatency.latitude / 1e7);
    _coordinate.setLongitude(highLatency.longitude / 1e7);
    // The altitude is in whole metres already and needs no scaling, unlike latitude and longitude.
    _coordinate.setAltitude(highLatency.altitude_amsl);
    _announceCoordinate();

    _setReading(*airSpeed(), static_cast<double>(highLatency.airspeed));
    _setReading(*groundSpeed(), static_cast<double>(highLatency.groundspeed));
    _setReading(*climbRate(), static_cast<double>(highLatency.climb_rate));
    // Sent in hundredths of a degree: 9000 is 90 degrees.
    _setReading(*heading(), highLatency.heading / 100.0);
    // The message has no height above home. NaN clears the reading, which would otherwise go on
    // showing a value from an earlier link.
    altitudeRelative()->setRawValue(std::numeric_limits<double>::quiet_NaN());
    _setReading(*altitudeAMSL(), static_cast<double>(highLatency.altitude_amsl));
}

// Does the same for the second version of the message, whose fields are packed more tightly and
// which also reports failures.
void Vehicle::_handleHighLatency2(const mavlink_message_t &message)
{
    mavlink_high_latency2_t highLatency2;
    mavlink_msg_high_latency2_decode(&message, &highLatency2);

    const QString oldText = (_base_mode || _custom_mode) ? _firmwarePlugin->flightMode(this, _base_mode, _custom_mode) : QString();
    const uint32_t oldEffective = effectiveCustomMode();
    // This message has no field for the base mode. ArduPilot puts its own into custom0; for other
    // autopilots the flag for a valid custom mode stands in.
    _base_mode = (highLatency2.autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA) ? static_cast<uint8_t>(highLatency2.custom0)
                                                                          : static_cast<uint8_t>(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED);
    _custom_mode = _firmwarePlugin->expandHighLatencyCustomMode(highLatency2.custom_mode);
    _updateFlightModeAndEmit(oldText, oldEffective);

    // The armed flag is known from ArduPilot's custom0 alone. Any other autopilot counts as armed
    // while it sends this message.
    _applyArmedState((highLatency2.autopilot != MAV_AUTOPILOT_ARDUPILOTMEGA) || (_base_mode & MAV_MODE_FLAG_SAFETY_ARMED));

    _coordinate.setLatitude(highLatency2.latitude / 1e7);
    _coordinate.setLongitude(highLatency2.longitude / 1e7);
    _coordinate.setAltitude(highLatency2.altitude);
    _announceCoordinate();

    // Speeds come in fifths of a metre per second, the climb rate in tenths and the heading in
    // steps of two degrees: 75 is 15 m/s, 25 is 2.5 m/s and 135 is 270 degrees.
    _setReading(*airSpeed(), highLatency2.airspeed / 5.0);
    _setReading(*groundSpeed(), highLatency2.groundspeed / 5.0);
    _setReading(*climbRate(), highLatency2.climb_rate / 10.0);
    _setReading(*heading(), highLatency2.heading * 2.0);
    altitudeRelative()->setRawValue(std::numeric_limits<double>::quiet_NaN());
    _setReading(*altitudeAMSL(), static_cast<double>(highLatency2.altitude));

    // Pairs a failure flag of this message with the SYS_STATUS bit of the same sensor, as the two
    // use different bit positions.
    struct FailureBit {
        uint16_t failureFlag;
        int sensorBit;
    };
    static const FailureBit failureBits[] = {
        {HL_FAILURE_FLAG_GPS, MAV_SYS_STATUS_SENSOR_GPS},
        {HL_FAILURE_FLAG_DIFFERENTIAL_PRESSURE, MAV_SYS_STATUS_SENSOR_DIFFERENTIAL_PRESSURE},
        {HL_FAILURE_FLAG_ABSOLUTE_PRESSURE, MAV_SYS_STATUS_SENSOR_ABSOLUTE_PRESSURE},
        {HL_FAILURE_FLAG_3D_ACCEL, MAV_SYS_STATUS_SENSOR_3D_ACCEL},
        {HL_FAILURE_FLAG_3D_GYRO, MAV_SYS_STATUS_SENSOR_3D_GYRO},
        {HL_FAILURE_FLAG_3D_MAG, MAV_SYS_STATUS_SENSOR_3D_MAG},
    };
    int sensorBits = 0;
    for (const FailureBit &bit : failureBits) {
        if (highLatency2.failure_flags & bit.failureFlag) {
            sensorBits |= bit.sensorBit;
        }
    }
    if (sensorBits != _onboardControlSensorsEnabled) {
        _onboardControlSensorsPresent = sensorBits;
        _onboardControlSensorsEnabled = sensorBits;
        _onboardControlSensorsUnhealthy = 0;
    }
}

void Vehicle::_handleHomePosition(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_home_position_t homePosition;
    mavlink_msg_home_position_decode(&message, &homePosition);
    // Latitude and longitude are scaled as in the position messages, and the altitude comes in
    // millimetres.
    _setHomePosition(QGeoCoordinate(homePosition.latitude / 1e7, homePosition.longitude / 1e7, homePosition.altitude / 1000.0));
}

// Derives two states from the landed state: on the ground neither is set, in take-off and in the
// air the vehicle is underway, and while landing it is both underway and landing.
void Vehicle::_handleExtendedSysState(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_extended_sys_state_t extendedState;
    mavlink_msg_extended_sys_state_decode(&message, &extendedState);
    switch (extendedState.landed_state) {
    case MAV_LANDED_STATE_ON_GROUND:
        _setUnderway(false);
        _setLanding(false);
        break;
    case MAV_LANDED_STATE_TAKEOFF:
    case MAV_LANDED_STATE_IN_AIR:
        _setUnderway(true);
        _setLanding(false);
        break;
    case MAV_LANDED_STATE_LANDING:
        _setUnderway(true);
        _setLanding(true);
        break;
    // An undefined state leaves both as they were, so a gap in the vehicle's knowledge does not
    // look like a landing.
    default:
        break;
    }
    if (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicleType)) == MOXMAVLink::VehicleClassVTOL) {
        // Only the finished fixed-wing state counts as forward flight; during a transition, and
        // while hovering, the value is false.
        const bool inFwdFlight = extendedState.vtol_state == MAV_VTOL_STATE_FW;
        if (inFwdFlight != _vtolInFwdFlight) {
            _vtolInFwdFlight = inFwdFlight;
            emit vtolInFwdFlightChanged(inFwdFlight);
        }
    }
}

// Takes over the mode that was asked of the vehicle, which may differ from the one it is in.
void Vehicle::_handleCurrentMode(const mavlink_message_t &message)
{
    if (message.compid != _defaultComponentId) {
        return;
    }
    mavlink_current_mode_t currentMode;
    mavlink_msg_current_mode_decode(&message, &currentMode);
    // An intended mode of 0 means that the vehicle does not know it, so nothing is stored.
    if (currentMode.intended_custom_mode == 0) {
        return;
    }
    // Both old values must be read before the two members below change, since the mode name and
    // the effective mode may depend on them.
    const uint32_t oldEffective = effectiveCustomMode();
    const QString oldText = _firmwarePlugin->flightMode(this, _base_mode, _custom_mode);
    _currentModeSeen = true;
    if (currentMode.intended_custom_mode != _intendedCustomMode) {
        _intendedCustomMode = currentMode.intended_custom_mode;
        const QString newText = _firmwarePlugin->flightMode(this, _base_mode, _custom_mode);
        if (newText != oldText) {
            emit flightModeChanged(newText);
        }
    }
    // Tested outside the block above, because the first CURRENT_MODE can change the effective mode
    // through _currentModeSeen even when the intended number stays the same.
    if (effectiveCustomMode() != oldEffective) {
        emit effectiveCustomModeChanged();
    }
}

void Vehicle::_handleControlStatus(const mavlink_message_t &message)
{
    // MAVLink 2 cuts zero bytes off the end of a payload, so a byte beyond the received length
    // stands for 0. The first byte holds the flags, the second the id of the system in control.
    const uint8_t flags = message.len > 0 ? _MAV_PAYLOAD(&message)[0] : 0;
    const uint8_t sysidInControl = message.len > 1 ? static_cast<uint8_t>(_MAV_PAYLOAD(&message)[1]) : 0;

    bool changed = false;
    if (flags != _gcsControlStatusFlags) {
        _gcsControlStatusFlags = flags;
        // Bit 0 and bit 1 are unpacked into separate members: flags of 3 set both, flags of 2
        // allow a takeover without the system manager bit.
        _gcsControlStatusFlags_SystemManager = flags & 0x01;
        _gcsControlStatusFlags_TakeoverAllowed = flags & 0x02;
        changed = true;
    }
    if (sysidInControl != _sysid_in_control) {
        _sysid_in_control = sysidInControl;
        changed = true;
    }
    // The first message is announced even if its values equal the initial ones, so listeners learn
    // that the status is now known.
    if (!_firstControlStatusReceived) {
        _firstControlStatusReceived = true;
        changed = true;
    }
    if (changed) {
        emit gcsControlStatusChanged();
    }
    if (!_sendControlRequestAllowed && _gcsControlStatusFlags_TakeoverAllowed) {
        // The vehicle allows a takeover again: the local lock-out of requests ends now.
        _requestOperatorControlTimer.stop();
        (void) _requestOperatorControlTimer.disconnect(this);
        // Tied to the flag's current value and not to a change of it, so the lock-out also ends
        // when a message merely repeats that a takeover is allowed.
        _sendControlRequestAllowed = true;
        emit sendControlRequestAllowedChanged(true);
    }
}

void Vehicle::_handleAvailableModesMonitor(const mavlink_message_t &message)
{
    // Until the initial connection is complete, a monitor message is dropped. The number passed on
    // below changes when the vehicle's list of modes does.
    if (!isInitialConnectComplete()) {
        return;
    }
    mavlink_available_modes_monitor_t monitor;
    mavlink_msg_available_modes_monitor_decode(&message, &monitor);
    _standardModes->availableModesMonitorReceived(monitor.seq);
}

// Draws the orbit that the vehicle reports and keeps it marked as active.
void Vehicle::_handleOrbitExecutionStatus(const mavlink_message_t &message)
{
    mavlink_orbit_execution_status_t status;
    mavlink_msg_orbit_execution_status_decode(&message, &status);
    // Only a global centre can be drawn on the map; a local one still marks the orbit active.
    const bool globalFrame = (status.frame == MAV_FRAME_GLOBAL) || (status.frame == MAV_FRAME_GLOBAL_INT)
                             || (status.frame == MAV_FRAME_GLOBAL_RELATIVE_ALT) || (status.frame == MAV_FRAME_GLOBAL_RELATIVE_ALT_INT)
                             || (status.frame == MAV_FRAME_GLOBAL_TERRAIN_ALT) || (status.frame == MAV_FRAME_GLOBAL_TERRAIN_ALT_INT);
    const QGeoCoordinate center(status.x / 1e7, status.y / 1e7);
    // A radius that is zero, infinite or NaN gives no circle to draw; the one on the map then
    // stays as it was.
    if (globalFrame && center.isValid() && std::isfinite(status.radius) && (status.radius != 0.0f)) {
        MOXMapCircle *circle = orbitMapCircle();
        circle->setCenter(center);
        // The sign of the radius holds the direction: -50 gives a circle of 50 m flown
        // counter-clockwise, 50 the same circle clockwise.
        circle->radius()->setRawValue(std::fabs(status.radius));
        circle->setClockwiseRotation(status.radius > 0);
    }
    if (!_orbitActive) {
        _orbitActive = true;
        emit orbitActiveChanged(true);
    }
    // Started again with each status, so the timer's interval counts from the latest message and
    // does not run out while they keep coming.
    _orbitTelemetryTimer.start();
}

