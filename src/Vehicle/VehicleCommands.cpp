// Vehicle: commands that are not flight actions: acknowledgement reactions, reboot, calibration,
// motor test, bootloader, receiver pairing, log streaming handshake, firmware versions and the
// operator-control request.

#include "Vehicle.h"

#include "FirmwarePlugin.h"
#include "FlyViewSettings.h"
#include "MAVLinkProtocol.h"
#include "MOXAppMessage.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"

#include <QtCore/QSettings>

#include <cstring>

// Works on the acknowledgement alone, whoever sent the command. The ROI flag moves only on
// MAV_RESULT_ACCEPTED, so a refused request leaves isROIEnabled as it was.
void Vehicle::_commandAckReactions(const mavlink_command_ack_t &ack)
{
    switch (ack.command) {
    case MAV_CMD_DO_SET_ROI_LOCATION:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            _isROIEnabled = true;
            emit isROIEnabledChanged();
        }
        break;
    case MAV_CMD_DO_SET_ROI_NONE:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            _isROIEnabled = false;
            emit isROIEnabledChanged();
        }
        break;
    // The signal goes out for every result, with false for anything but accepted, so a listener
    // waiting for the reset also learns that it was refused.
    case MAV_CMD_PREFLIGHT_STORAGE:
        emit sensorsParametersResetAck(ack.result == MAV_RESULT_ACCEPTED);
        break;
    case MAV_CMD_FLASH_BOOTLOADER:
        if (ack.result == MAV_RESULT_ACCEPTED) {
            MOX::showAppMessage(tr("Bootloader flash succeeded"));
        }
        break;
    default:
        break;
    }
}

// The result can arrive after this vehicle is gone, so the handler gets a heap-allocated QPointer
// instead of a bare this. _rebootCommandResultHandler takes ownership of it and deletes it.
void Vehicle::rebootVehicle()
{
    MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &Vehicle::_rebootCommandResultHandler;
    handlerInfo.resultHandlerData = new QPointer<Vehicle>(this);
    sendCommandLongWithHandler(&handlerInfo, _defaultComponentId, MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, 1.0f);
}

void Vehicle::_rebootCommandResultHandler(void *resultHandlerData, int /*compId*/, const mavlink_command_ack_t &ack,
                                          MavCmdResultFailureCode_t failureCode)
{
    auto *guard = static_cast<QPointer<Vehicle> *>(resultHandlerData);
    // Copying the guard before deleting it frees the allocation on every path, including the early
    // return for a destroyed vehicle. The handler must therefore run only once per request, since
    // a second run would use freed memory.
    const QPointer<Vehicle> vehicle = *guard;
    delete guard;
    if (!vehicle) {
        return;
    }
    // An accepted reboot closes the vehicle here at once instead of waiting for its link to fall
    // silent. The result in ack counts only together with CommandResultOnly; the other codes mean
    // that no usable answer came.
    if ((failureCode == CommandResultOnly) && (ack.result == MAV_RESULT_ACCEPTED)) {
        vehicle->vehicleLinkManager()->closeVehicle();
        return;
    }
    switch (failureCode) {
    case CommandResultOnly:
        qCDebug(VehicleLog) << QStringLiteral("MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN error(%1)").arg(ack.result);
        break;
    case NoResponseToCommand:
        qCDebug(VehicleLog) << "MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN failed: no response from vehicle";
        break;
    case DuplicateCommand:
        qCDebug(VehicleLog) << "MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN failed: duplicate command";
        break;
    }
    // Reached by a rejection, a missing response and a duplicate alike. The operator sees one
    // message, and the cause goes only to the debug log.
    MOX::showAppMessage(tr("Vehicle reboot failed."));
}

// Each listed type sets its own slots of MAV_CMD_PREFLIGHT_CALIBRATION and leaves the rest at 0.
// The array counts from 0 and MAVLink from 1, so CalibrationLevel, with params[4] = 2, is sent as
// param5 = 2. The message is packed here and handed to sendStationMessage, not to sendCommandLong
// as in stopCalibration, so no result handler or showError choice goes with it.
void Vehicle::startCalibration(int calibrationType)
{
    // Zero-filled because all seven values are sent whatever the type; a type the switch does not
    // list goes out with only zeros. The packing lambda reads the array by reference, so it has to
    // run before this method returns.
    float params[7] = {};
    switch (calibrationType) {
    case MOXMAVLink::CalibrationRadio: params[3] = 1; break;
    case MOXMAVLink::CalibrationGyro: params[0] = 1; break;
    case MOXMAVLink::CalibrationMag: params[1] = 1; break;
    case MOXMAVLink::CalibrationAccel: params[4] = 1; break;
    case MOXMAVLink::CalibrationLevel: params[4] = 2; break;
    case MOXMAVLink::CalibrationEsc: params[6] = 1; break;
    case MOXMAVLink::CalibrationCopyTrims: params[3] = 2; break;
    case MOXMAVLink::CalibrationAPMCompassMot: params[5] = 1; break;
    case MOXMAVLink::CalibrationAPMPressureAirspeed: params[2] = 1; break;
    case MOXMAVLink::CalibrationAPMPreFlight:
        params[2] = 1;
        // Multirotors and rovers get the gyro slot as well as the pressure slot, so two parameters
        // are set in a single command; other vehicle types get pressure alone.
        if (multiRotor() || rover()) {
            params[0] = 1;
        }
        break;
    case MOXMAVLink::CalibrationPX4Airspeed: params[5] = 2; break;
    case MOXMAVLink::CalibrationPX4Pressure: params[2] = 1; break;
    case MOXMAVLink::CalibrationAPMAccelSimple: params[4] = 4; break;
    default: break;
    }
    (void) sendStationMessage("startCalibration", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_command_long_pack_chan(systemId, compId, channel, message, _id, static_cast<uint8_t>(_defaultComponentId),
                                                  MAV_CMD_PREFLIGHT_CALIBRATION, 0, params[0], params[1], params[2], params[3], params[4],
                                                  params[5], params[6]);
    });
}

// Uses the same command as startCalibration but names no calibration to run, which is how a
// running one is cancelled.
void Vehicle::stopCalibration(bool showError)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_PREFLIGHT_CALIBRATION, showError);
}

// The throttle type is fixed to percent, so percent is sent unscaled and is not limited here.
// motorTest(2, 15, 3, true) sends motor 2, the percent type, 15, 3 seconds, a motor count of 0
// (just the one motor) and board order.
void Vehicle::motorTest(int motor, int percent, int timeoutSecs, bool showError)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_DO_MOTOR_TEST, showError, static_cast<float>(motor), MOTOR_TEST_THROTTLE_PERCENT,
                    static_cast<float>(percent), static_cast<float>(timeoutSecs), 0.0f, MOTOR_TEST_ORDER_BOARD);
}

// On firmware other than ArduPilot nothing is sent and nothing is shown. Success is reported later
// by _commandAckReactions, when the acknowledgement arrives.
void Vehicle::flashBootloader()
{
    if (apmFirmware()) {
        sendCommandLong(_defaultComponentId, MAV_CMD_FLASH_BOOTLOADER, true, 0, 0, 0, 0, 290876.0f);
    }
}

void Vehicle::sendRxPairCommand(int rxType, int rxSubType)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_START_RX_PAIR, true, static_cast<float>(rxType), static_cast<float>(rxSubType));
}

void Vehicle::sendLoggingStop()
{
    sendCommandLong(_defaultComponentId, MAV_CMD_LOGGING_STOP, false);
}

void Vehicle::_ackMavlinkLogData(uint16_t sequence)
{
    (void) sendStationMessage("_ackMavlinkLogData", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_logging_ack_pack_chan(systemId, compId, channel, message, _id, static_cast<uint8_t>(_defaultComponentId), sequence);
    });
}

// Serves both LOGGING_DATA and LOGGING_DATA_ACKED. The acked flag only picks the warning text; the
// signal's last argument is false for both kinds.
void Vehicle::_handleMavlinkLoggingData(const mavlink_message_t &message, bool acked)
{
    mavlink_logging_data_t data;
    mavlink_msg_logging_data_decode(&message, &data);  // LOGGING_DATA_ACKED has the same layout
    // LOGGING_DATA_ACKED is acknowledged once, by the vehicle's log manager, and only when it is
    // addressed to this station; acknowledging here as well made the vehicle see every ack twice.
    if (data.length > MAVLINK_MSG_LOGGING_DATA_FIELD_DATA_LEN) {
        // The length comes from the message, and the copy below reads that many bytes from
        // data.data. A larger value would read past the array, so the whole packet is dropped
        // rather than cut short.
        qCWarning(VehicleLog) << (acked ? "Invalid length for LOGGING_DATA_ACKED, discarding." : "Invalid length for LOGGING_DATA, discarding.")
                              << data.length;
        return;
    }
    // A message with the 32-bit target flag carries the full system id outside the payload;
    // without the flag the id is the payload's own target_system.
    const uint32_t targetSystem = (message.incompat_flags & MAVLINK_IFLAG_TARGET32) ? message.ext_target_system : data.target_system;
    // This QByteArray constructor makes a deep copy, so a receiver may keep the bytes after the
    // local struct is gone.
    emit mavlinkLogData(this, targetSystem, data.target_component, data.sequence, data.first_message_offset,
                        QByteArray(reinterpret_cast<const char *>(data.data), data.length), false);
}

// Needs exactly three parts: "4.5" is logged and gives -1, which a caller cannot tell from "the
// vehicle is older". A part that is not a number becomes 0 through toInt, so "4.x.1" is compared
// as 4.0.1.
int Vehicle::versionCompare(const QString &compare) const
{
    const QStringList parts = compare.split(QLatin1Char('.'));
    if (parts.count() != 3) {
        qCWarning(FirmwarePluginLog) << "Error parsing version number: wrong format";
        return -1;
    }
    return versionCompare(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

// The sign describes the vehicle's firmware relative to the arguments, and the first differing
// part decides. Firmware 4.3.9 against 4.4.0 has equal majors and minor 3 below 4, so the result
// is -1 and the patch is never looked at.
int Vehicle::versionCompare(int majorVersion, int minorVersion, int patchVersion) const
{
    if ((_firmwareMajorVersion == majorVersion) && (_firmwareMinorVersion == minorVersion) && (_firmwarePatchVersion == patchVersion)) {
        return 0;
    }
    if (_firmwareMajorVersion != majorVersion) {
        return (_firmwareMajorVersion > majorVersion) ? 1 : -1;
    }
    if (_firmwareMinorVersion != minorVersion) {
        return (_firmwareMinorVersion > minorVersion) ? 1 : -1;
    }
    return (_firmwarePatchVersion > patchVersion) ? 1 : -1;
}

void Vehicle::setNewStableFirmwareVersion(const QString &version)
{
    if (version != _newStableFirmwareVersion) {
        _newStableFirmwareVersion = version;
        // The new version must be stored first, because newStableFirmwareVersionAcknowledged()
        // compares that member with the settings. The cached flag is refreshed before the signal
        // so that listeners read a matching pair.
        _newStableFirmwareVersionAcknowledged = newStableFirmwareVersionAcknowledged();
        emit newStableFirmwareVersionChanged();
    }
}

// Reads the settings on each call, unlike the cached member of similar name. A comparison result
// of 0 counts as acknowledged, so the acknowledgement holds for that one version and a different
// one asks again.
bool Vehicle::newStableFirmwareVersionAcknowledged() const
{
    if (_newStableFirmwareVersion.isEmpty()) {
        return false;
    }
    const QString stored = QSettings().value(QStringLiteral("AcknowledgedStableFirmware/") + FirmwarePlugin::firmwareVehicleKey(this)).toString();
    return !FirmwarePlugin::compareVersionStrings(_newStableFirmwareVersion, stored);
}

void Vehicle::acknowledgeNewStableFirmwareVersion()
{
    if (_newStableFirmwareVersion.isEmpty() || _newStableFirmwareVersionAcknowledged) {
        return;
    }
    // Stored under the firmware and vehicle key, not the vehicle id, so a single acknowledgement
    // serves every vehicle that shares the key. It must be written before the loop below, which
    // reads it back.
    QSettings().setValue(QStringLiteral("AcknowledgedStableFirmware/") + FirmwarePlugin::firmwareVehicleKey(this), _newStableFirmwareVersion);
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // This vehicle is put in first so that it is updated even without a manager or when the
    // manager does not list it; the loop then skips it to avoid a second entry.
    QList<Vehicle *> vehicles{this};
    if (manager) {
        for (int i = 0; i < manager->vehicles()->count(); ++i) {
            if (Vehicle *vehicle = qobject_cast<Vehicle *>(manager->vehicles()->get(i)); vehicle && (vehicle != this)) {
                vehicles.append(vehicle);
            }
        }
    }
    for (Vehicle *vehicle : std::as_const(vehicles)) {
        // Each vehicle checks the stored value against its own key and version, so those with
        // another key or version are judged on their own entry. The signal is sent only when the
        // flag turns from false to true.
        if (!vehicle->_newStableFirmwareVersionAcknowledged && vehicle->newStableFirmwareVersionAcknowledged()) {
            vehicle->_newStableFirmwareVersionAcknowledged = true;
            emit vehicle->newStableFirmwareVersionChanged();
        }
    }
}

int Vehicle::requestOperatorControlRemainingMsecs() const
{
    return _requestOperatorControlTimer.isActive() ? _requestOperatorControlTimer.remainingTime() : -1;
}

// Sends the request and, for a positive timeout, blocks further requests from this station until
// that time has passed. The numbers below serve until the settings are ready, then the fact's own
// range and default replace them.
void Vehicle::requestOperatorControl(bool allowOverride, int requestTimeoutSecs)
{
    int minimum = 3;
    int maximum = 60;
    int defaultTimeout = 10;
    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->initialized()) {
        Fact *fact = settings->flyViewSettings()->requestControlTimeout();
        minimum = fact->cookedMin().toInt();
        maximum = fact->cookedMax().toInt();
        defaultTimeout = fact->cookedDefaultValue().toInt();
    }
    // An out-of-range value is replaced by the default, not clamped to the nearest limit. With 3,
    // 60 and 10, a request for 5 sends 5, while 0 and 90 both send 10.
    const int sentTimeout = ((requestTimeoutSecs >= minimum) && (requestTimeoutSecs <= maximum)) ? requestTimeoutSecs : defaultTimeout;

    MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &Vehicle::_requestOperatorControlAckHandler;
    // Owned by _requestOperatorControlAckHandler, which deletes it, as with the reboot guard.
    handlerInfo.resultHandlerData = new QPointer<Vehicle>(this);
    sendCommandLongWithHandler(&handlerInfo, _defaultComponentId, MAV_CMD_REQUEST_OPERATOR_CONTROL, 0.0f, 1.0f, allowOverride ? 1.0f : 0.0f,
                               static_cast<float>(sentTimeout));

    // Tests the caller's value, not the one sent: passing 0 still sends the default timeout but
    // leaves sendControlRequestAllowed untouched, as startTimerRevertAllowTakeover relies on.
    if (requestTimeoutSecs > 0) {
        // The local lock-out lasts as long as the timeout actually sent, so that it agrees with
        // what the vehicle was asked for.
        _sendControlRequestAllowed = false;
        emit sendControlRequestAllowedChanged(false);
        // A repeated request starts the full wait again. The old connection is removed before the
        // new one is made; otherwise every request would add another lambda and one timeout would
        // run them all.
        _requestOperatorControlTimer.stop();
        _requestOperatorControlTimer.setSingleShot(true);
        _requestOperatorControlTimer.setInterval(sentTimeout * 1000);
        (void) _requestOperatorControlTimer.disconnect(this);
        (void) connect(&_requestOperatorControlTimer, &QTimer::timeout, this, [this]() {
            _sendControlRequestAllowed = true;
            emit sendControlRequestAllowedChanged(true);
        });
        _requestOperatorControlTimer.start();
    }
}

// Only informs: neither a rejection nor a missing response ends the lock-out started by
// requestOperatorControl, which runs until its timer fires.
void Vehicle::_requestOperatorControlAckHandler(void *resultHandlerData, int /*compId*/, const mavlink_command_ack_t &ack,
                                                MavCmdResultFailureCode_t failureCode)
{
    auto *guard = static_cast<QPointer<Vehicle> *>(resultHandlerData);
    const QPointer<Vehicle> vehicle = *guard;
    delete guard;
    if (!vehicle) {
        return;
    }
    switch (failureCode) {
    case NoResponseToCommand:
        MOX::showAppMessage(tr("No response to operator control request"));
        break;
    case DuplicateCommand:
        MOX::showAppMessage(tr("Waiting for previous operator control request"));
        break;
    case CommandResultOnly:
        qCDebug(VehicleLog) << ((ack.result == MAV_RESULT_ACCEPTED) ? "Operator control request accepted" : "Operator control request rejected");
        break;
    }
}

// Withdraws the permission to take over after operatorControlTakeoverTimeoutMs. Calling it again
// restarts the full period, and the disconnect keeps a single lambda attached to the timer.
void Vehicle::startTimerRevertAllowTakeover()
{
    _revertTakeoverTimer.stop();
    _revertTakeoverTimer.setSingleShot(true);
    _revertTakeoverTimer.setInterval(operatorControlTakeoverTimeoutMs);
    (void) _revertTakeoverTimer.disconnect(this);
    (void) connect(&_revertTakeoverTimer, &QTimer::timeout, this, [this]() {
        // Control is checked when the timer fires, not when it starts, because it may have passed
        // to another station meanwhile; asking then would try to take it back.
        if (_sysid_in_control == MAVLinkProtocol::getSystemId()) {
            requestOperatorControl(false, 0);
        }
    });
    _revertTakeoverTimer.start();
}

void Vehicle::resetCounters()
{
    // All three counters are cleared before the first signal, so a listener that reads the others
    // sees no mix of old and new values.
    _messagesReceived = 0;
    _messagesSent.store(0);
    _messagesLost = 0;
    emit messagesReceivedChanged();
    emit messagesSentChanged();
    emit messagesLostChanged();
}
