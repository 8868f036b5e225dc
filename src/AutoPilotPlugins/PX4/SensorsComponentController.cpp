/*
 * Drives PX4 sensor calibrations from the page's request to their end. A calibrate call clears the
 * last run's log and result, sends the command and listens; the vehicle's start text then sets an
 * in-progress flag, later texts update sides, log and progress, and _endRun closes the run. A
 * cancel uses the same MAVLink command as a start, so _startAnswered, _cancelDeferred and a timer
 * keep the two acknowledgements apart. The large-vehicle compass calibration has its own handlers
 * and timer and shares only the parameter refresh with the runs.
 */
#include "SensorsComponentController.h"

#include "Fact.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "PX4SensorDevice.h"
#include "VehicleLinkManager.h"
#include "MOXApplication.h"
#include "MOXLoggingCategory.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <cmath>

MOX_LOGGING_CATEGORY(SensorsComponentControllerLog, "AutoPilotPlugins.SensorsComponentController")

using PX4SensorsCalibrationText::Kind;
using PX4SensorsCalibrationText::Side;

namespace {

// Six bits, 0 to 5, one for each side, in the layout that _setSidesVisible reads.
constexpr int allSidesMask = 63;
constexpr int parameterRefreshDelayAfterResetMs = 1000;
// How long a cancel waits for the start's acknowledgement before it goes anyway (that one lost).
constexpr int cancelAfterStartAnswerMs = 1500;

} // namespace

SensorsComponentController::SensorsComponentController(QObject *parent)
    : FactPanelController(parent)
{
    // This timer is also the state: largeVehicleCalibrationPending() is simply its isActive(), so
    // starting or stopping it changes the property.
    _largeVehicleTimer.setSingleShot(true);
    _largeVehicleTimer.setInterval(largeVehicleCalibrationTimeoutMs);
    (void) connect(&_largeVehicleTimer, &QTimer::timeout, this, &SensorsComponentController::_largeVehicleCalibrationTimedOut);
    _cancelTimer.setSingleShot(true);
    _cancelTimer.setInterval(cancelTimeoutMs);
    (void) connect(&_cancelTimer, &QTimer::timeout, this, &SensorsComponentController::_cancelTimedOut);
    _deferredCancelTimer.setSingleShot(true);
    _deferredCancelTimer.setInterval(cancelAfterStartAnswerMs);
    (void) connect(&_deferredCancelTimer, &QTimer::timeout, this, &SensorsComponentController::_sendCancel);
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::sensorsParametersResetAck, this, &SensorsComponentController::_handleParametersReset);
    }
}

// The flags are set by the vehicle's start text, not by the calibrate calls, so this stays at None
// between sending a start and hearing that the run has begun.
SensorsComponentController::ActiveCalibration SensorsComponentController::activeCalibration() const
{
    if (_magCalInProgress) {
        return ActiveCalibrationCompass;
    }
    if (_gyroCalInProgress) {
        return ActiveCalibrationGyro;
    }
    if (_accelCalInProgress) {
        return ActiveCalibrationAccel;
    }
    if (_levelCalInProgress) {
        return ActiveCalibrationLevel;
    }
    if (_airspeedCalInProgress) {
        return ActiveCalibrationAirspeed;
    }
    if (_baroCalInProgress) {
        return ActiveCalibrationBaro;
    }
    return ActiveCalibrationNone;
}

void SensorsComponentController::calibrateCompass() { _startRun(MOXMAVLink::CalibrationMag); }
void SensorsComponentController::calibrateGyro() { _startRun(MOXMAVLink::CalibrationGyro); }
void SensorsComponentController::calibrateAccel() { _startRun(MOXMAVLink::CalibrationAccel); }
void SensorsComponentController::calibrateLevel() { _startRun(MOXMAVLink::CalibrationLevel); }
void SensorsComponentController::calibrateAirspeed() { _startRun(MOXMAVLink::CalibrationPX4Airspeed); }
void SensorsComponentController::calibrateBaro() { _startRun(MOXMAVLink::CalibrationPX4Pressure); }

void SensorsComponentController::_startRun(int calibrationType)
{
    // A cancel left over from the previous run must not reach the new one: if the deferred timer
    // fired later, _sendCancel would mark the new start as answered before its acknowledgement
    // came.
    _cancelTimer.stop();
    _deferredCancelTimer.stop();
    _cancelDeferred = false;
    if (_waitingForCancel) {
        // A new run replaces the one whose cancel was never confirmed.
        _waitingForCancel = false;
        emit waitingForCancelChanged();
    }
    _unsupportedVersion = false;
    _failureText.clear();
    _lastPlainText.clear();
    _log.clear();
    _sideAlreadyDone = false;
    emit calibrationLogChanged();
    _result = CalibrationResultNone;
    emit calibrationResultChanged();
    _setProgress(0.0);
    _showOrientationCalArea = false;
    emit showOrientationCalAreaChanged();
    // Without a vehicle the page is still reset to an empty run, but nothing is connected or sent.
    if (!_vehicle) {
        return;
    }
    (void) connect(_vehicle, &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleUASTextMessage, Qt::UniqueConnection);
    // The start goes outside the command queue; its acknowledgement is read here so that a
    // refusal is shown as the vehicle gave it.
    (void) connect(_vehicle, &Vehicle::mavlinkMessageReceived, this, &SensorsComponentController::_handleStartAcknowledgement,
                   Qt::UniqueConnection);
    // Both flags are set before the command goes out, so that an acknowledgement handled from here
    // on is matched to this start.
    _startPending = true;
    _startAnswered = false;
    _vehicle->startCalibration(calibrationType);
}

// Two flags are followed separately. _startPending means a refusal would still be news to the
// user; _startAnswered means the final acknowledgement has come. With "in progress" followed by
// "accepted", the first answer clears _startPending only, and the second sets _startAnswered and
// releases a deferred cancel.
void SensorsComponentController::_handleStartAcknowledgement(const mavlink_message_t &message)
{
    // _endRun leaves this connection in place, so this test is what makes later acknowledgements
    // pass by, such as the answer to a cancel. It lets a message through while either flag still
    // has something to learn.
    if ((!_startPending && _startAnswered) || !_vehicle || message.msgid != MAVLINK_MSG_ID_COMMAND_ACK || message.sysid != _vehicle->id()) {
        return;
    }
    mavlink_command_ack_t ack;
    mavlink_msg_command_ack_decode(&message, &ack);
    if (ack.command != MAV_CMD_PREFLIGHT_CALIBRATION) {
        return;
    }
    const bool startAnswerPending = !_startAnswered;
    // "In progress" is not final: another acknowledgement of the same command can follow, so a
    // deferred cancel goes on waiting.
    if (ack.result != MAV_RESULT_IN_PROGRESS) {
        _startAnswered = true;
    }
    if (startAnswerPending && _startAnswered && _cancelDeferred) {
        // The start is answered: a cancel sent now cannot be taken for answered by it.
        _sendCancel();
    }
    // Once the run has started or a cancel was asked for, a late refusal is no longer shown.
    if (!_startPending) {
        return;
    }
    // Acceptance does not begin the run on the page; that is left to the start text in
    // _handleStart.
    if (ack.result == MAV_RESULT_ACCEPTED || ack.result == MAV_RESULT_IN_PROGRESS) {
        _startPending = false;
        return;
    }
    _startPending = false;
    QString text;
    switch (ack.result) {
    case MAV_RESULT_UNSUPPORTED: text = tr("The vehicle does not support this calibration (it answered: unsupported)."); break;
    case MAV_RESULT_DENIED: text = tr("The vehicle refused the calibration (it answered: denied)."); break;
    case MAV_RESULT_TEMPORARILY_REJECTED:
        text = tr("The vehicle cannot calibrate now (it answered: temporarily rejected). It may be busy or armed.");
        break;
    case MAV_RESULT_CANCELLED: text = tr("The vehicle cancelled the calibration."); break;
    case MAV_RESULT_FAILED: text = tr("The vehicle could not start the calibration (it answered: failed)."); break;
    default: text = tr("The vehicle could not start the calibration (answer %1).").arg(ack.result); break;
    }
    qCDebug(SensorsComponentControllerLog) << "Calibration start refused:" << ack.result;
    emit calibrationStartRefused(text);
}

// The outcome can come as a status text, as a command result or as the timeout. Whichever comes
// first calls _stopWaitingForLargeVehicle, which shuts out the other two, so one request gives one
// finished signal.
void SensorsComponentController::calibrateCompassLargeVehicle(double headingDegrees)
{
    if (!_vehicle) {
        return;
    }
    (void) connect(_vehicle, &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleLargeVehicleCalibrationMessage,
                   Qt::UniqueConnection);
    (void) connect(_vehicle, &Vehicle::mavCommandResult, this, &SensorsComponentController::_handleLargeVehicleCommandResult,
                   Qt::UniqueConnection);
    // Read before start(), which makes the timer active. A second call while one is pending
    // restarts the full 5000 ms and does not announce the pending state again.
    const bool wasPending = largeVehicleCalibrationPending();
    _largeVehicleTimer.start();
    if (!wasPending) {
        emit largeVehicleCalibrationPendingChanged();
    }
    // param2 0: every compass; param3/param4 0: the vehicle uses its own position.
    _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_FIXED_MAG_CAL_YAW, false, static_cast<float>(headingDegrees));
}

void SensorsComponentController::_handleLargeVehicleCalibrationMessage(uint uasId, int compId, int severity, const QString &text,
                                                                        const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!_vehicle || uasId != uint(_vehicle->id())) {
        return;
    }
    bool success = false;
    // Success must be tested first: its text also contains "mag quick cal", which the next branch
    // counts as a failure. A text that matches none of the phrases is ignored and the wait goes
    // on.
    if (text.contains(QLatin1String("Mag quick calibration finished"), Qt::CaseInsensitive)) {
        success = true;
    } else if (!text.contains(QLatin1String("mag quick cal"), Qt::CaseInsensitive)
               && !text.contains(QLatin1String("calibration failed"), Qt::CaseInsensitive)
               && !text.contains(QLatin1String("calibration save failed"), Qt::CaseInsensitive)
               && !text.contains(QLatin1String("cannot open calibration storage"), Qt::CaseInsensitive)) {
        return;
    }
    // Stop waiting before the signal goes out: a slot that starts another calibration in answer to
    // it then keeps its new timer and connections.
    _stopWaitingForLargeVehicle();
    _refreshCalibrationParameters();
    emit largeVehicleCalibrationFinished(success, text);
}

void SensorsComponentController::_handleLargeVehicleCommandResult(uint vehicleId, int targetComponent, int command, int ackResult,
                                                                   int failureCode)
{
    Q_UNUSED(targetComponent)
    if (!_vehicle || vehicleId != uint(_vehicle->id()) || command != MAV_CMD_FIXED_MAG_CAL_YAW) {
        return;
    }
    // An accepted command says nothing yet about the calibration's result, so the text handler and
    // the timer stay in charge.
    if (failureCode == VehicleTypes::CommandResultOnly && (ackResult == MAV_RESULT_ACCEPTED || ackResult == MAV_RESULT_IN_PROGRESS)) {
        return;
    }
    QString message;
    // The default branch takes both a refusal by the vehicle and the remaining failure codes of
    // the queue.
    switch (failureCode) {
    case VehicleTypes::NoResponseToCommand: message = tr("The vehicle did not respond."); break;
    case VehicleTypes::DuplicateCommand: message = tr("A calibration request is already waiting for the vehicle."); break;
    default:
        message = tr("The vehicle did not accept the calibration. It may be armed or busy, or its firmware may not support it.");
        break;
    }
    _stopWaitingForLargeVehicle();
    emit largeVehicleCalibrationFinished(false, message);
}

void SensorsComponentController::_largeVehicleCalibrationTimedOut()
{
    // The outcome is unknown at this point, so the parameters are read again as well; the message
    // sends the user to the compass offsets.
    _stopWaitingForLargeVehicle();
    _refreshCalibrationParameters();
    emit largeVehicleCalibrationFinished(false, tr("No result from the vehicle. Check the compass offsets, or try again."));
}

void SensorsComponentController::_stopWaitingForLargeVehicle()
{
    const bool wasPending = largeVehicleCalibrationPending();
    _largeVehicleTimer.stop();
    if (_vehicle) {
        (void) disconnect(_vehicle, &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleLargeVehicleCalibrationMessage);
        (void) disconnect(_vehicle, &Vehicle::mavCommandResult, this, &SensorsComponentController::_handleLargeVehicleCommandResult);
    }
    if (wasPending) {
        emit largeVehicleCalibrationPendingChanged();
    }
}

// Asks for the end of a run without ending it: the in-progress flags stay set until _endRun is
// reached through the vehicle's text, its acknowledgement or _cancelTimer.
void SensorsComponentController::cancelCalibration()
{
    // The cancel is the same command: its acknowledgement is not the answer to the start.
    _startPending = false;
    _waitingForCancel = true;
    emit waitingForCancelChanged();
    // Started ahead of the checks below, so even a cancel without a vehicle or with a lost answer
    // comes to an end. The time spent on a deferred cancel counts too: after a full 1500 ms delay,
    // 13500 of the default 15000 ms remain.
    _cancelTimer.start();
    if (!_vehicle) {
        return;
    }
    if (!_startAnswered) {
        // A COMMAND_ACK names only the command: the start's acknowledgement, still to come (the
        // calibration's first text may come before it), would be taken for the cancel's answer.
        // The cancel goes once the start is answered, or after a while if that answer is lost.
        _cancelDeferred = true;
        _deferredCancelTimer.start();
        return;
    }
    _sendCancel();
}

// Reached directly from cancelCalibration, from the start's acknowledgement, or from the deferred
// timer when that acknowledgement did not come.
void SensorsComponentController::_sendCancel()
{
    _deferredCancelTimer.stop();
    _cancelDeferred = false;
    // Gives up on a start answer that is still missing; otherwise the acknowledgement of the
    // cancel would be read as that answer.
    _startAnswered = true;
    // _endRun and _startRun clear _waitingForCancel, so no cancel is sent for a run that is
    // already over or replaced.
    if (!_vehicle || !_waitingForCancel) {
        return;
    }
    // The queue keeps the handler data until the vehicle answers; the page may go in between.
    VehicleTypes::MavCmdAckHandlerInfo_s handlerInfo;
    handlerInfo.resultHandler = &SensorsComponentController::_cancelResultHandler;
    // Ownership of this heap-allocated QPointer passes to _cancelResultHandler, which deletes it.
    // It reads as null once the controller has been destroyed.
    handlerInfo.resultHandlerData = new QPointer<SensorsComponentController>(this);
    _vehicle->sendCommandLongWithHandler(&handlerInfo, _vehicle->defaultComponentId(), MAV_CMD_PREFLIGHT_CALIBRATION);
}

void SensorsComponentController::_cancelTimedOut()
{
    if (!_waitingForCancel) {
        return;
    }
    // The vehicle never reported the end of the run: give the run up, so that the page is free
    // again, and say that the vehicle's state is unknown.
    _failureText = tr("The vehicle did not confirm the cancel. Check the vehicle before calibrating again.");
    // _failureText is already set when _endRun emits its signals, since the page reads it in
    // answer to them.
    _appendLog(_failureText);
    _endRun(Outcome::Failed);
}

void SensorsComponentController::_cancelResultHandler(void *resultHandlerData, int /*compId*/, const mavlink_command_ack_t &ack,
                                                      VehicleTypes::MavCmdResultFailureCode_t failureCode)
{
    // The pointer is copied out and the guard deleted before the first return, so each path below
    // frees it. After that only the copy may be used, and it is null if the page has gone.
    auto *guard = static_cast<QPointer<SensorsComponentController> *>(resultHandlerData);
    const QPointer<SensorsComponentController> controller = guard ? *guard : nullptr;
    delete guard;
    // The calibration itself accepts the cancel (the commander, busy with it, may answer
    // "temporarily rejected" first): the run is over, whether or not its "calibration cancelled"
    // text gets through.
    if (failureCode == VehicleTypes::CommandResultOnly && ack.result == MAV_RESULT_ACCEPTED) {
        // If the "cancelled" text came first, the run has already ended and must not be ended a
        // second time.
        if (controller && controller->_waitingForCancel) {
            controller->_endRun(Outcome::Cancelled);
        }
        return;
    }
    // This only informs the user. The controller keeps waiting, and _cancelTimer or a late text
    // still ends the run.
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        MOX::showAppMessage(tr("Vehicle did not respond to the calibration cancel"));
        return;
    }
    if (failureCode == VehicleTypes::DuplicateCommand) {
        MOX::showAppMessage(MavCommandQueue::failureCodeToString(failureCode));
        return;
    }
    // "Temporarily rejected" is passed over in silence because the calibration's own acceptance
    // may still follow it.
    if (ack.result != MAV_RESULT_ACCEPTED && ack.result != MAV_RESULT_TEMPORARILY_REJECTED) {
        MavCommandQueue::showCommandAckError(ack);
    }
}

void SensorsComponentController::resetFactoryParameters()
{
    if (_vehicle) {
        _vehicle->sendCommandLong(_vehicle->defaultComponentId(), MAV_CMD_PREFLIGHT_STORAGE, true, 3.0f, -1.0f);
    }
}

bool SensorsComponentController::usingUDPLink() const
{
    if (!_vehicle || !_vehicle->vehicleLinkManager()) {
        return false;
    }
    // A missing primary link or a link without a configuration counts as not UDP.
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    return link && link->linkConfiguration() && link->linkConfiguration()->type() == LinkConfiguration::TypeUdp;
}

QString SensorsComponentController::deviceDescription(int deviceId) const
{
    // The id arrives as a signed int but is read as 32 plain bits, so -1 becomes 4294967295
    // instead of being rejected.
    return PX4SensorDevice::describe(static_cast<quint32>(deviceId));
}

void SensorsComponentController::_handleParametersReset(bool success)
{
    if (!success) {
        MOX::showAppMessage(tr("Reset failed"));
        return;
    }
    MOX::showAppMessage(tr("Reset successful"));
    // The parameters are read again one second after the vehicle's answer. With this object as the
    // timer's context, the call is dropped if the controller is destroyed in the meantime.
    QTimer::singleShot(parameterRefreshDelayAfterResetMs, this, &SensorsComponentController::_refreshCalibrationParameters);
}

void SensorsComponentController::_handleUASTextMessage(uint uasId, int compId, int severity, const QString &text, const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!_vehicle || uasId != uint(_vehicle->id())) {
        return;
    }
    const PX4SensorsCalibrationText::Message message = PX4SensorsCalibrationText::parse(text);
    // Progress is taken out before the log, so percentages do not fill it. A percent of 45 becomes
    // 0.45, the 0 to 1 scale that _setProgress stores.
    if (message.kind == Kind::Progress) {
        _setProgress(message.percent / 100.0);
        return;
    }
    if (message.kind == Kind::UnreadableProgress) {
        return;
    }
    _appendLog(message.text);
    // After an unsupported start, texts are still logged but no longer move the state, so neither
    // sides nor results change; progress, handled above, still does.
    if (_unsupportedVersion) {
        return;
    }
    switch (message.kind) {
    // Kept because the last plain line before a failure often holds its cause: after "A", a
    // failure with detail "B" is reported as "A: B".
    case Kind::Plain: _lastPlainText = message.text; break;
    case Kind::UnsupportedStart:
        _unsupportedVersion = true;
        _appendLog(tr("Unsupported calibration firmware version, using log"));
        break;
    case Kind::Started: _handleStart(message.detail); break;
    case Kind::OrientationDetected:
    case Kind::SideDone:
        // A text that names no known side has no slot; the states then stay as they are, though
        // the change signal still goes out.
        if (SideCalState *state = _sideStateSlot(message.side)) {
            *state = message.kind == Kind::SideDone ? SideCalStateCompleted : SideCalStateInProgress;
        }
        _sideAlreadyDone = false;
        emit orientationCalSidesStateChanged();
        break;
    case Kind::SideAlreadyCompleted:
        _sideAlreadyDone = true;
        emit orientationCalSidesStateChanged();
        break;
    case Kind::Done: _endRun(Outcome::Success); break;
    // Only a cancel that was asked for here ends quietly. The same text without a request means
    // the vehicle stopped by itself, which is shown as a failed run.
    case Kind::Cancelled: _endRun(_waitingForCancel ? Outcome::Cancelled : Outcome::Failed); break;
    case Kind::Failed:
        _failureText = _lastPlainText.isEmpty() ? message.detail : _lastPlainText + QStringLiteral(": ") + message.detail;
        _endRun(Outcome::Failed);
        break;
    // The two progress kinds have returned above; they are listed so that the switch names them
    // too.
    case Kind::Progress:
    case Kind::UnreadableProgress:
    case Kind::Other: break;
    }
}

void SensorsComponentController::_handleStart(const QString &sensor)
{
    // The start text proves that the vehicle took the command, so a refusal is no longer expected.
    // _startAnswered is left alone, because the acknowledgement itself may still be on its way and
    // a cancel has to wait for it.
    _startPending = false;
    _setAllSides(SideCalStateIncomplete);
    _setProgress(0.0);
    const bool accel = sensor == QLatin1String("accel");
    const bool mag = sensor == QLatin1String("mag");
    const bool gyro = sensor == QLatin1String("gyro");
    if (accel || mag || gyro) {
        if (accel) {
            _accelCalInProgress = true;
            _setSidesVisible(allSidesMask);
        } else if (mag) {
            _magCalInProgress = true;
            _setSidesVisible(_magnetometerSideMask());
        } else {
            _gyroCalInProgress = true;
            // Bit 5 is the "down" side, the only one the gyroscope run shows.
            _setSidesVisible(1 << 5);
        }
        _showOrientationCalArea = true;
        emit showOrientationCalAreaChanged();
    } else if (sensor == QLatin1String("airspeed")) {
        _airspeedCalInProgress = true;
    } else if (sensor == QLatin1String("level")) {
        _levelCalInProgress = true;
    } else if (sensor == QLatin1String("baro")) {
        _baroCalInProgress = true;
    }
    // Sent for an unknown sensor name as well; no flag is set then, and activeCalibration() stays
    // at None.
    emit calibrationActiveChanged();
}

// The first of the two parameters that exists decides, and the second is not looked at. A value of
// 38 (32 + 4 + 2) shows down, left and nose down; 102 gives the same sides, because the mask drops
// bit 6. With neither parameter, all six sides are used.
int SensorsComponentController::_magnetometerSideMask() const
{
    for (const QString &name : {QStringLiteral("SENS_MAG_SIDES"), QStringLiteral("CAL_MAG_SIDES")}) {
        if (!parameterExists(ParameterManager::defaultComponentId, name)) {
            continue;
        }
        const Fact *fact = getParameterFact(ParameterManager::defaultComponentId, name, false);
        if (!fact) {
            qCWarning(SensorsComponentControllerLog) << name << "disappeared while starting calibration";
            return allSidesMask;
        }
        const double value = fact->rawValue().toDouble();
        // Only the six side bits mean anything; a value that is no number uses every side.
        return std::isfinite(value) ? static_cast<int>(static_cast<qint64>(value) & allSidesMask) : allSidesMask;
    }
    return allSidesMask;
}

// Closes a run for each outcome. Success leaves the side pictures visible and marked completed;
// failure and cancel hide them and set the progress back to 0.
void SensorsComponentController::_endRun(Outcome outcome)
{
    _cancelTimer.stop();
    _deferredCancelTimer.stop();
    _cancelDeferred = false;
    // From here on the vehicle's texts are ignored until _startRun connects again, so a repeated
    // "done" or "cancelled" cannot end the run twice.
    if (_vehicle) {
        (void) disconnect(_vehicle, &Vehicle::textMessageReceived, this, &SensorsComponentController::_handleUASTextMessage);
    }
    // Barometer, level and gyroscope runs also report through inlineCalibrationFinished. Which
    // sensor ran is known only from these flags, so they must still be set here.
    const bool inlineRun = _baroCalInProgress || _levelCalInProgress || _gyroCalInProgress;
    const bool success = outcome == Outcome::Success;
    _setAllSides(success ? SideCalStateCompleted : SideCalStateIdle);
    _setProgress(success ? 1.0 : 0.0);
    _waitingForCancel = false;
    emit waitingForCancelChanged();
    _refreshCalibrationParameters();
    if (success) {
        _result = CalibrationResultSuccess;
        emit calibrationResultChanged();
        if (_magCalInProgress) {
            if (_vehicle) {
                _vehicle->setRebootRequired(true);
            }
            emit magCalComplete();
        }
    } else {
        _showOrientationCalArea = false;
        emit showOrientationCalAreaChanged();
        // A cancelled run keeps the CalibrationResultNone set by _startRun, so the page shows
        // neither success nor failure for it.
        if (outcome == Outcome::Failed) {
            _result = CalibrationResultFailed;
            emit calibrationResultChanged();
        }
    }
    // A cancelled run also arrives here with success false; its message is empty, because
    // _startRun cleared _failureText and nothing has filled it since.
    if (inlineRun) {
        emit inlineCalibrationFinished(success, _failureText);
    }
    // Cleared last: the compass branch above needs the flags, and a slot called by the earlier
    // signals can still ask activeCalibration() which sensor has just finished.
    _clearInProgressFlags();
    emit calibrationActiveChanged();
}

void SensorsComponentController::_clearInProgressFlags()
{
    _magCalInProgress = false;
    _gyroCalInProgress = false;
    _accelCalInProgress = false;
    _levelCalInProgress = false;
    _airspeedCalInProgress = false;
    _baroCalInProgress = false;
}

void SensorsComponentController::_refreshCalibrationParameters()
{
    if (!_vehicle) {
        return;
    }
    // The compass ids and rotations first; a vehicle with fewer compasses simply lacks some.
    QStringList names;
    for (const char *name : {"CAL_MAG0_ID", "CAL_MAG1_ID", "CAL_MAG2_ID", "CAL_MAG0_ROT", "CAL_MAG1_ROT", "CAL_MAG2_ROT"}) {
        if (parameterExists(ParameterManager::defaultComponentId, QLatin1String(name))) {
            names.append(QLatin1String(name));
        }
    }
    // The patterns cover the compass names again; listing those separately only puts them ahead of
    // the rest.
    names << QStringLiteral("CAL_*") << QStringLiteral("SENS_*");
    _vehicle->parameterManager()->bulkRefresh(ParameterManager::defaultComponentId, names);
}

void SensorsComponentController::_appendLog(const QString &line)
{
    _log.append(line);
    emit calibrationLogChanged();
    qCDebug(SensorsComponentControllerLog) << line;
}

void SensorsComponentController::_setProgress(double progress)
{
    // Notifies only on a real change, so the same percentage received twice updates the page once.
    // The small tolerance avoids comparing doubles for equality.
    if (std::abs(progress - _progress) > 1e-12) {
        _progress = progress;
        emit calibrationProgressChanged();
    }
}

void SensorsComponentController::_setAllSides(SideCalState state)
{
    _downState = _upsideDownState = _leftState = _rightState = _noseDownState = _tailDownState = state;
    emit orientationCalSidesStateChanged();
}

// Fixes the meaning of the mask bits, from bit 0 for tail down to bit 5 for down. The compass mask
// comes from a vehicle parameter, so reordering these lines' bits would show the wrong sides.
void SensorsComponentController::_setSidesVisible(int sideMask)
{
    _tailDownVisible = sideMask & (1 << 0);
    _noseDownVisible = sideMask & (1 << 1);
    _leftVisible = sideMask & (1 << 2);
    _rightVisible = sideMask & (1 << 3);
    _upsideDownVisible = sideMask & (1 << 4);
    _downVisible = sideMask & (1 << 5);
    emit orientationCalSidesVisibleChanged();
}

// The one mapping from a side to its state, used for writing by the text handler and for reading
// by sideState. Side::None gives null, so callers must test the result.
SensorsComponentController::SideCalState *SensorsComponentController::_sideStateSlot(Side side)
{
    switch (side) {
    case Side::Down: return &_downState;
    case Side::UpsideDown: return &_upsideDownState;
    case Side::Left: return &_leftState;
    case Side::Right: return &_rightState;
    case Side::NoseDown: return &_noseDownState;
    case Side::TailDown: return &_tailDownState;
    case Side::None: break;
    }
    return nullptr;
}

SensorsComponentController::SideCalState SensorsComponentController::sideState(Side side) const
{
    // The cast only allows the shared lookup to be reused; the state is read through a const
    // pointer and nothing is changed.
    const SideCalState *state = const_cast<SensorsComponentController *>(this)->_sideStateSlot(side);
    return state ? *state : SideCalStateIdle;
}

bool SensorsComponentController::sideVisible(Side side) const
{
    switch (side) {
    case Side::Down: return _downVisible;
    case Side::UpsideDown: return _upsideDownVisible;
    case Side::Left: return _leftVisible;
    case Side::Right: return _rightVisible;
    case Side::NoseDown: return _noseDownVisible;
    case Side::TailDown: return _tailDownVisible;
    case Side::None: break;
    }
    return false;
}
