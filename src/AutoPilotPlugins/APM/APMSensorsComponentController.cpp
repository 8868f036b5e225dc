/*
 * Drives the vehicle's sensor calibrations for the setup page. A start method records the type in
 * _calType, connects the handlers and sends a command; MAVLink messages, status texts and command
 * results then move the calibration on until _finishCalibration undoes the preparations. The
 * handlers test _calType first, so late or foreign messages have no effect. A single-shot timer
 * gives up on a silent vehicle and is stopped while the next step is the user's. The compass
 * calibration starts in two steps, a cancel and then, on its answer, the start command.
 */
#include "APMSensorsComponentController.h"

#include "APMSensorsComponent.h"
#include "AutoPilotPlugin.h"
#include "Fact.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MOXApplication.h"
#include "ParameterManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VehicleTypes.h"

#include <QtCore/QMetaObject>

#include <cmath>

MOX_LOGGING_CATEGORY(APMSensorsComponentControllerLog, "AutoPilotPlugins.APMSensorsComponentController")
MOX_LOGGING_CATEGORY(APMSensorsComponentControllerVerboseLog, "AutoPilotPlugins.APMSensorsComponentController:verbose")

namespace {

// The position arrives in a float parameter. A float holds whole numbers exactly up to 16777216,
// so both values survive the conversion to int and can be compared directly.
constexpr int accelCalPositionSuccess = 16777215;
constexpr int accelCalPositionFailed = 16777216;
constexpr uint8_t magCalSuccess = 4; // MAG_CAL_SUCCESS

// The two arrays run in parallel: index i is also the compass's bit in the calibration mask and
// its slot in the progress and result arrays.
const char *const compassDeviceIds[3] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
const char *const compassUseFlags[3] = {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"};

} // namespace

APMSensorsComponentController::APMSensorsComponentController(QObject *parent)
    : FactPanelController(parent)
{
    _answerTimer.setSingleShot(true);
    _answerTimer.setInterval(defaultAnswerTimeoutMs);
    (void) connect(&_answerTimer, &QTimer::timeout, this, &APMSensorsComponentController::_answerTimedOut);

    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_vehicle);
    if (plugin) {
        for (const QVariant &entry : plugin->vehicleComponents()) {
            // The cast gives null for other components, so the pointer ends up null when the list
            // holds no sensors component; both setup-needed queries then answer false.
            _sensorsComponent = qobject_cast<APMSensorsComponent *>(entry.value<QObject *>());
            if (_sensorsComponent) {
                break;
            }
        }
    }
    if (_sensorsComponent) {
        (void) connect(_sensorsComponent, &VehicleComponent::setupCompleteChanged, this, &APMSensorsComponentController::setupNeededChanged);
    } else {
        qCWarning(APMSensorsComponentControllerLog) << "Sensors component is missing";
    }
}

APMSensorsComponentController::~APMSensorsComponentController()
{
    // Leaving the page in the middle of a calibration: the vehicle is told to stop the onboard
    // compass calibration, and what the calibration changed on the station is put back.
    if (_calType == MOXMAVLink::CalibrationMag) {
        _stopOnboardCompassCalibration(false);
    }
    _disconnectCalibrationSignals();
    _setCommunicationLostEnabled(true);
    _restoreCompassCalFit();
}

void APMSensorsComponentController::setAnswerTimeoutMs(int ms)
{
    // Zero and negative values are ignored. A watch already running starts afresh with the new
    // interval.
    if (ms > 0 && ms != _answerTimer.interval()) {
        _answerTimer.setInterval(ms);
        emit answerTimeoutMsChanged();
    }
}

Fact *APMSensorsComponentController::_fact(const QString &name) const
{
    // Asking for existence first lets callers treat a parameter the vehicle lacks as a null
    // pointer.
    return parameterExists(-1, name) ? getParameterFact(-1, name) : nullptr;
}

bool APMSensorsComponentController::compassSetupNeeded() const
{
    return _sensorsComponent && _sensorsComponent->compassSetupNeeded();
}

bool APMSensorsComponentController::accelSetupNeeded() const
{
    return _sensorsComponent && _sensorsComponent->accelSetupNeeded();
}

bool APMSensorsComponentController::usingUDPLink() const
{
    if (!_vehicle || !_vehicle->vehicleLinkManager()) {
        return false;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    return link && link->linkConfiguration() && link->linkConfiguration()->type() == LinkConfiguration::TypeUdp;
}

void APMSensorsComponentController::_appendStatusLog(const QString &text)
{
    // The log is a page item called by method name, so its "append" must keep that name and take
    // one string.
    if (!_statusLog) {
        qCWarning(APMSensorsComponentControllerLog) << "Status log is not available";
        return;
    }
    (void) QMetaObject::invokeMethod(_statusLog, "append", Q_ARG(QString, text));
}

void APMSensorsComponentController::_setButtonEnabled(QQuickItem *button, bool enabled)
{
    // Page items may be unset; this helper and the two after it then do nothing, and the
    // calibration itself goes on.
    if (button) {
        button->setEnabled(enabled);
    }
}

void APMSensorsComponentController::_setProgress(double value)
{
    if (_progressBar) {
        _progressBar->setProperty("value", value);
    }
}

void APMSensorsComponentController::_setHelpText(const QString &text)
{
    if (_orientationCalAreaHelpText) {
        _orientationCalAreaHelpText->setProperty("text", text);
    }
}

void APMSensorsComponentController::_setShowOrientationCalArea(bool show)
{
    _showOrientationCalArea = show;
    emit showOrientationCalAreaChanged();
}

void APMSensorsComponentController::_setWaitingForCancel(bool waiting)
{
    _waitingForCancel = waiting;
    emit waitingForCancelChanged();
}

void APMSensorsComponentController::_setCommunicationLostEnabled(bool enabled)
{
    VehicleLinkManager *links = _vehicle ? _vehicle->vehicleLinkManager() : nullptr;
    if (!links) {
        return;
    }
    // The flag remembers that this controller switched the detection off. Switching it on acts
    // only in that case, so the destructor and _finishCalibration can ask for it after any
    // calibration, including the compass and simple accelerometer ones, which leave it alone.
    if (!enabled) {
        _communicationLostSwitchedOff = true;
        links->setCommunicationLostEnabled(false);
    } else if (_communicationLostSwitchedOff) {
        _communicationLostSwitchedOff = false;
        links->setCommunicationLostEnabled(true);
    }
}

void APMSensorsComponentController::_sendCommand(int command, bool showError, float p1, float p2, float p3, float p4)
{
    if (_vehicle) {
        _vehicle->sendCommand(_vehicle->defaultComponentId(), command, showError, p1, p2, p3, p4);
    }
}

void APMSensorsComponentController::_stopOnboardCompassCalibration(bool showError)
{
    if (!_vehicle) {
        return;
    }
    // A cancel still on its way (the one sent before every start) stops the vehicle's compass
    // calibration just as well; a second one would be refused as a duplicate and reported.
    if (_vehicle->isMavCommandPending(_vehicle->defaultComponentId(), MAV_CMD_DO_CANCEL_MAG_CAL)) {
        qCDebug(APMSensorsComponentControllerLog) << "Compass calibration cancel already pending";
        return;
    }
    _sendCommand(MAV_CMD_DO_CANCEL_MAG_CAL, showError);
}

void APMSensorsComponentController::_connectCommandResults()
{
    // Both a start and a cancel come through here; the test keeps a single connection, so each
    // result is handled once.
    if (_vehicle && !_commandResultConnection) {
        _commandResultConnection = connect(_vehicle, &Vehicle::mavCommandResult, this, &APMSensorsComponentController::_mavCommandResult);
    }
}

void APMSensorsComponentController::_disconnectCalibrationSignals()
{
    _answerTimer.stop();
    (void) disconnect(_messageConnection);
    (void) disconnect(_textConnection);
    (void) disconnect(_commandResultConnection);
    _messageConnection = {};
    _textConnection = {};
    _commandResultConnection = {};
}

void APMSensorsComponentController::_startAnswerWatch()
{
    // Starting a running timer begins the interval again, so each answer gives the vehicle another
    // full interval.
    _answerTimer.start();
}

void APMSensorsComponentController::_noteVehicleAnswer()
{
    // The vehicle spoke. Where the next step is the user's (placing the vehicle, running the
    // motors) nothing is awaited from the vehicle until the user acts.
    if (_calType == MOXMAVLink::CalibrationAPMCompassMot) {
        _answerTimer.stop();
    } else if (_calType != MOXMAVLink::CalibrationNone) {
        _answerTimer.start();
    }
}

void APMSensorsComponentController::_answerTimedOut()
{
    if (_calType == MOXMAVLink::CalibrationNone) {
        return;
    }
    qCWarning(APMSensorsComponentControllerLog) << "No answer from the vehicle, calibration" << _calType << "given up";
    _appendStatusLog(tr("The vehicle stopped answering the calibration"));
    // A cancel that gets no answer also ends here, as a failure and not as a cancellation.
    _finishCalibration(StopReason::Failed);
}

// Common preparation for all calibrations except the full accelerometer one, which sets itself up.
// It must run before the command is sent, so that the type is set and the handlers are listening
// when the first answer comes.
void APMSensorsComponentController::_beginCalibration(MOXMAVLink::CalibrationType type)
{
    _calType = type;
    _setShowOrientationCalArea(false);
    if (_vehicle && !_textConnection) {
        _textConnection = connect(_vehicle, &Vehicle::textMessageReceived, this, &APMSensorsComponentController::_handleTextMessage);
    }
    emit setAllCalButtonsEnabled(false);
    // Gyro, level and pressure calibrations get neither button: the vehicle's acknowledgement
    // alone ends them.
    _setButtonEnabled(_nextButton, type == MOXMAVLink::CalibrationAccel || type == MOXMAVLink::CalibrationAPMCompassMot);
    _setButtonEnabled(_cancelButton, type == MOXMAVLink::CalibrationMag);
    // The protocol object is shared by the whole program, so the connection is made once per
    // calibration and cut at its end.
    if (!_messageConnection) {
        _messageConnection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                     &APMSensorsComponentController::_mavlinkMessageReceived);
    }
    _startAnswerWatch();
    emit calibrationActiveChanged();
}

// Ends when _handleCommandAck sees the acknowledgement of the calibration command; levelHorizon
// and calibratePressure follow the same path.
void APMSensorsComponentController::calibrateGyro()
{
    _setCommunicationLostEnabled(false);
    _beginCalibration(MOXMAVLink::CalibrationGyro);
    _appendStatusLog(tr("Requesting gyro calibration..."));
    _vehicle->startCalibration(MOXMAVLink::CalibrationGyro);
}

void APMSensorsComponentController::levelHorizon()
{
    _setCommunicationLostEnabled(false);
    _beginCalibration(MOXMAVLink::CalibrationLevel);
    _appendStatusLog(tr("Hold the vehicle in its level flight position."));
    _vehicle->startCalibration(MOXMAVLink::CalibrationLevel);
}

void APMSensorsComponentController::calibratePressure()
{
    _setCommunicationLostEnabled(false);
    _beginCalibration(MOXMAVLink::CalibrationAPMPressureAirspeed);
    _appendStatusLog(tr("Requesting pressure calibration..."));
    _vehicle->startCalibration(MOXMAVLink::CalibrationAPMPressureAirspeed);
}

// No acknowledgement ends this one: the user's Next does, in nextClicked. The first status message
// from the vehicle stops the answer watch, so the user may take as long as the motors need.
void APMSensorsComponentController::calibrateMotorInterference()
{
    _setCommunicationLostEnabled(false);
    _beginCalibration(MOXMAVLink::CalibrationAPMCompassMot);
    _appendStatusLog(tr("Raise the throttle slowly to between 50% ~ 75% (the props will spin!) for 5 ~ 10 seconds."));
    _appendStatusLog(tr("Quickly bring the throttle back down to zero"));
    _appendStatusLog(tr("Press the Next button to complete the calibration"));
    _vehicle->startCalibration(MOXMAVLink::CalibrationAPMCompassMot);
}

void APMSensorsComponentController::calibrateAccel(bool doSimpleAccelCal)
{
    if (doSimpleAccelCal) {
        _beginCalibration(MOXMAVLink::CalibrationAccel);
        // The type is changed after the common preparation. From here on the command's
        // acknowledgement ends the calibration, and position requests, which are accepted for
        // CalibrationAccel only, are ignored.
        _calType = MOXMAVLink::CalibrationAPMAccelSimple;
        _vehicle->startCalibration(MOXMAVLink::CalibrationAPMAccelSimple);
        return;
    }

    // The vehicle leads this calibration by asking for six positions in turn, each confirmed with
    // Next. The buttons start the other way round from _beginCalibration: Cancel on, Next off
    // until the first request. Status texts are not connected, so they neither reach the log nor
    // restart the watch.
    _calType = MOXMAVLink::CalibrationAccel;
    _setCommunicationLostEnabled(false);
    emit setAllCalButtonsEnabled(false);
    _setButtonEnabled(_cancelButton, true);
    _setButtonEnabled(_nextButton, false);
    // Needed for the rotate flags, which _resetSides leaves alone. The done flags set here are
    // cleared again by that call below.
    _markAllSidesDone();
    _setProgress(0);
    if (!_messageConnection) {
        _messageConnection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                     &APMSensorsComponentController::_mavlinkMessageReceived);
    }
    emit calibrationActiveChanged();
    // Cancel stays usable until the vehicle asks for a position: it may never do so.
    _setHelpText(tr("Hold still in the current orientation and press Next when ready"));
    _resetSides(true);
    _setShowOrientationCalArea(true);
    // The watch covers the time until the first position request, which stops it.
    _startAnswerWatch();
    _vehicle->startCalibration(MOXMAVLink::CalibrationAccel);
}

// Starts the onboard calibration of the compasses in use. Nothing but a cancel is sent here; the
// start command follows from _mavCommandResult once that cancel is answered.
void APMSensorsComponentController::calibrateCompass()
{
    _calType = MOXMAVLink::CalibrationMag;
    _magCalStartAcknowledged = false;
    // The success and fitness arrays need no reset: each slot is written, either below or by a
    // report, before all three count as complete and the results are read.
    for (int i = 0; i < 3; ++i) {
        _rgCompassCalProgress[i] = 0;
        _rgCompassCalComplete[i] = false;
    }
    _beginCalibration(MOXMAVLink::CalibrationMag);

    // With compasses 1 and 3 in use the mask becomes 1 + 4 = 5.
    uint8_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        Fact *deviceId = _fact(QLatin1String(compassDeviceIds[i]));
        Fact *use = _fact(QLatin1String(compassUseFlags[i]));
        if (deviceId && deviceId->rawValue().toLongLong() >= 1 && use && use->rawValue().toBool()) {
            mask |= static_cast<uint8_t>(1 << i);
            qCDebug(APMSensorsComponentControllerLog) << "Performing onboard compass cal for compass" << i + 1;
        } else {
            // A compass left out will not send a report that counts. Marking it complete and
            // successful now keeps it from blocking the test for all three in _handleMagCalReport.
            _rgCompassCalComplete[i] = true;
            _rgCompassCalSucceeded[i] = true;
            _rgCompassCalFitness[i] = 0;
        }
    }

    // The user's value has to be read before 100 replaces it. The flag tells _restoreCompassCalFit
    // that there is something to put back, and both _finishCalibration and the destructor call
    // that.
    if (Fact *calFit = _fact(QStringLiteral("COMPASS_CAL_FIT"))) {
        _previousCompassCalFitness = calFit->rawValue().toFloat();
        _restoreCompassCalFitness = true;
        calFit->setRawValue(100.0);
    }

    _appendStatusLog(tr("Rotate the vehicle randomly around all axes until the progress bar fills all the way to the right."));
    // The connection, the mask and the flag must all be in place before the cancel goes out,
    // because its result is what sends the start command.
    _connectCommandResults();
    _compassCalMask = mask;
    _cancelThenStart = true;
    // A cancel still pending (left by the last calibration's ending) clears the vehicle's stale
    // calibration too: its answer starts this one.
    _stopOnboardCompassCalibration(false);
}

// Uses the compass type, but a single command result ends it. The start is never acknowledged
// here, so progress and report messages stay ignored.
void APMSensorsComponentController::calibrateCompassNorth(float lat, float lon, int mask)
{
    _beginCalibration(MOXMAVLink::CalibrationMag);
    _connectCommandResults();
    _sendCommand(MAV_CMD_FIXED_MAG_CAL_YAW, true, 0, static_cast<float>(mask), lat, lon);
}

// Handles what the vehicle's command sender reports, including its own refusals and timeouts,
// while _handleCommandAck reads acknowledgements from the raw message stream. For the calibration
// command _waitingForCancel decides which of the two acts.
void APMSensorsComponentController::_mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode)
{
    Q_UNUSED(component)
    if (!_vehicle || vehicleId != _vehicle->id()) {
        return;
    }
    switch (command) {
    case MAV_CMD_PREFLIGHT_CALIBRATION:
        // The answer to the user's cancel, whatever it is (the vehicle acknowledged it, refused
        // it, or the sender gave up asking; the sender reports a refusal or silence itself):
        // the station stops following the calibration. A vehicle need not also report a failed
        // position for a cancelled accelerometer calibration.
        if (_waitingForCancel && _calType != MOXMAVLink::CalibrationNone && failureCode != VehicleTypes::DuplicateCommand) {
            qCDebug(APMSensorsComponentControllerLog) << "Cancel answered" << result << failureCode;
            _finishCalibration(StopReason::Cancelled);
        }
        break;
    case MAV_CMD_FIXED_MAG_CAL_YAW:
        _noteVehicleAnswer();
        if (result == MAV_RESULT_ACCEPTED) {
            _appendStatusLog(tr("Successfully completed"));
            _finishCalibration(StopReason::Success);
        } else {
            _appendStatusLog(tr("Failed"));
            _finishCalibration(StopReason::Failed);
        }
        break;
    case MAV_CMD_DO_CANCEL_MAG_CAL:
        // The station's own refusal of a repeated cancel is not the vehicle's answer.
        if (_cancelThenStart && failureCode != VehicleTypes::DuplicateCommand) {
            // Cleared before sending, so a second cancel result cannot start the calibration
            // twice. The result is not examined: a vehicle with nothing to cancel may refuse, and
            // the start must follow all the same.
            _cancelThenStart = false;
            _noteVehicleAnswer();
            _sendCommand(MAV_CMD_DO_START_MAG_CAL, true, _compassCalMask, 0, 1, 0);
        }
        break;
    case MAV_CMD_DO_START_MAG_CAL:
        if (_calType != MOXMAVLink::CalibrationMag) {
            break;
        }
        _noteVehicleAnswer();
        if (result == MAV_RESULT_ACCEPTED) {
            // Opens the gate for progress and report messages. Until then, ones still arriving
            // from an earlier calibration are dropped.
            _magCalStartAcknowledged = true;
        } else {
            _appendStatusLog(tr("Failed to start compass calibration"));
            _finishCalibration(StopReason::Failed);
        }
        break;
    default:
        break;
    }
}

void APMSensorsComponentController::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    Q_UNUSED(link)
    if (!_vehicle || message.sysid != _vehicle->id()) {
        return;
    }
    switch (message.msgid) {
    case MAVLINK_MSG_ID_COMMAND_LONG: {
        mavlink_command_long_t commandLong{};
        mavlink_msg_command_long_decode(&message, &commandLong);
        // The direction is reversed for this command: the vehicle sends it to the station to ask
        // for the next position.
        if (commandLong.command == MAV_CMD_ACCELCAL_VEHICLE_POS) {
            _handleAccelCalVehiclePos(static_cast<int>(commandLong.param1));
        }
        break;
    }
    case MAVLINK_MSG_ID_COMMAND_ACK:
        _handleCommandAck(message);
        break;
    case MAVLINK_MSG_ID_MAG_CAL_PROGRESS:
        _handleMagCalProgress(message);
        break;
    case MAVLINK_MSG_ID_MAG_CAL_REPORT:
        _handleMagCalReport(message);
        break;
    case MAVLINK_MSG_ID_COMPASSMOT_STATUS:
        _noteVehicleAnswer();
        break;
    default:
        break;
    }
}

void APMSensorsComponentController::_handleCommandAck(const mavlink_message_t &message)
{
    // While a cancel is out, an acknowledgement of the calibration command is the cancel's own:
    // it comes through the command sender's result.
    if (_waitingForCancel) {
        return;
    }
    // Only these types end with a plain acknowledgement. The full accelerometer, compass and motor
    // interference calibrations have endings of their own, so an acknowledgement must not finish
    // them early.
    switch (_calType) {
    case MOXMAVLink::CalibrationLevel:
    case MOXMAVLink::CalibrationGyro:
    case MOXMAVLink::CalibrationAPMPressureAirspeed:
    case MOXMAVLink::CalibrationAPMAccelSimple:
        break;
    default:
        return;
    }
    mavlink_command_ack_t ack{};
    mavlink_msg_command_ack_decode(&message, &ack);
    if (ack.command != MAV_CMD_PREFLIGHT_CALIBRATION) {
        return;
    }
    _noteVehicleAnswer();
    if (ack.result == MAV_RESULT_ACCEPTED) {
        _appendStatusLog(tr("Successfully completed"));
        // Keeps the calibration open; the call above has already given the vehicle a fresh
        // interval to finish in.
        _finishCalibration(StopReason::Success);
    } else if (ack.result == MAV_RESULT_IN_PROGRESS) {
        _appendStatusLog(tr("In progress"));
    } else {
        _appendStatusLog(tr("Failed"));
        _finishCalibration(StopReason::Failed);
    }
}

void APMSensorsComponentController::_handleMagCalProgress(const mavlink_message_t &message)
{
    if (_calType != MOXMAVLink::CalibrationMag || !_magCalStartAcknowledged) {
        return;
    }
    mavlink_mag_cal_progress_t progress{};
    mavlink_msg_mag_cal_progress_decode(&message, &progress);
    qCDebug(APMSensorsComponentControllerVerboseLog).noquote()
        << QStringLiteral("%1:%2:%3").arg(progress.compass_id).arg(progress.cal_mask).arg(progress.completion_pct);
    _noteVehicleAnswer();

    // Each compass contributes its share of the bar. Two compasses at 50 and 80 percent store 25
    // and 40, which sets the bar to 0.65. Whole-number division loses a little: three compasses at
    // 100 store 33 each and reach 0.99.
    const int compassesInCal = ((progress.cal_mask & 1) ? 1 : 0) + ((progress.cal_mask & 2) ? 1 : 0) + ((progress.cal_mask & 4) ? 1 : 0);
    // Guards the three-element array against a higher compass id, and the division against an
    // empty mask. The bar is then redrawn from the stored shares.
    if (progress.compass_id < 3 && compassesInCal != 0) {
        _rgCompassCalProgress[progress.compass_id] = static_cast<uint8_t>(progress.completion_pct / compassesInCal);
    }
    _setProgress((_rgCompassCalProgress[0] + _rgCompassCalProgress[1] + _rgCompassCalProgress[2]) / 100.0);
}

void APMSensorsComponentController::_handleMagCalReport(const mavlink_message_t &message)
{
    if (_calType != MOXMAVLink::CalibrationMag || !_magCalStartAcknowledged) {
        return;
    }
    mavlink_mag_cal_report_t report{};
    mavlink_msg_mag_cal_report_decode(&message, &report);
    qCDebug(APMSensorsComponentControllerVerboseLog).noquote()
        << QStringLiteral("%1:%2:%3:%4").arg(report.compass_id).arg(report.cal_mask).arg(report.cal_status).arg(report.fitness);
    _noteVehicleAnswer();

    // The first report for a compass counts and repeats are ignored, so the log and the results
    // are written once. The same test drops reports for compasses that were left out at the start.
    if (report.compass_id > 2 || _rgCompassCalComplete[report.compass_id]) {
        return;
    }
    const int compass = report.compass_id;
    // A fitness that is not a number cannot be judged: the compass counts as failed.
    const bool fitnessValid = std::isfinite(report.fitness);
    const bool succeeded = report.cal_status == magCalSuccess && fitnessValid;
    if (succeeded) {
        _appendStatusLog(tr("Compass %1 calibration complete").arg(compass));
    } else {
        _appendStatusLog(tr("Compass %1 calibration below quality threshold").arg(compass));
    }
    _rgCompassCalComplete[compass] = true;
    _rgCompassCalSucceeded[compass] = succeeded;
    // A zero replaces a fitness that is not a number, so the page is never handed one.
    _rgCompassCalFitness[compass] = fitnessValid ? report.fitness : 0.0f;

    // With compasses 1 and 3 in the calibration, the first report stops here and the second goes
    // on, since compass 2 was marked complete at the start.
    if (!(_rgCompassCalComplete[0] && _rgCompassCalComplete[1] && _rgCompassCalComplete[2])) {
        _appendStatusLog(tr("Continue rotating..."));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        qCDebug(APMSensorsComponentControllerLog).noquote()
            << QStringLiteral("Onboard compass call report #%1: succeed:fitness %2:%3").arg(i).arg(_rgCompassCalSucceeded[i]).arg(_rgCompassCalFitness[i]);
    }
    // The page gets the results of all three together, once the last report is in; compasses left
    // out show a fitness of 0 and success.
    emit compass1CalFitnessChanged(_rgCompassCalFitness[0]);
    emit compass2CalFitnessChanged(_rgCompassCalFitness[1]);
    emit compass3CalFitnessChanged(_rgCompassCalFitness[2]);
    emit compass1CalSucceededChanged(_rgCompassCalSucceeded[0]);
    emit compass2CalSucceededChanged(_rgCompassCalSucceeded[1]);
    emit compass3CalSucceededChanged(_rgCompassCalSucceeded[2]);

    if (_rgCompassCalSucceeded[0] && _rgCompassCalSucceeded[1] && _rgCompassCalSucceeded[2]) {
        _appendStatusLog(tr("All compasses calibrated successfully"));
        _appendStatusLog(tr("YOU MUST REBOOT YOUR VEHICLE NOW FOR NEW SETTINGS TO TAKE AFFECT"));
        _finishCalibration(StopReason::Success);
    } else {
        _appendStatusLog(tr("Compass calibration failed"));
        _appendStatusLog(tr("YOU MUST REBOOT YOUR VEHICLE NOW AND RETRY COMPASS CALIBRATION PRIOR TO FLIGHT"));
        // Set here because _finishCalibration asks for a reboot only after a success.
        _vehicle->setRebootRequired(true);
        _finishCalibration(StopReason::Failed);
    }
}

// Turns the vehicle's request for a position into the state of the six sides shown on the page.
// Each request also means that the side before it has been measured. Position 3, for example,
// marks the left side done, puts the right side in progress and moves the bar to 0.34.
void APMSensorsComponentController::_handleAccelCalVehiclePos(int position)
{
    if (_calType != MOXMAVLink::CalibrationAccel) {
        return;
    }
    struct Step {
        bool *previousDone;
        bool *previousInProgress;
        bool *inProgress;
        double progress;
    };
    Step step{};
    switch (position) {
    // The first position has no side before it, and its -1 is never shown: the branch below
    // enables Next instead of moving the bar.
    case 1: step = {nullptr, nullptr, &_orientationCalDownSideInProgress, -1}; break;
    case 2: step = {&_orientationCalDownSideDone, &_orientationCalDownSideInProgress, &_orientationCalLeftSideInProgress, 0.17}; break;
    case 3: step = {&_orientationCalLeftSideDone, &_orientationCalLeftSideInProgress, &_orientationCalRightSideInProgress, 0.34}; break;
    case 4: step = {&_orientationCalRightSideDone, &_orientationCalRightSideInProgress, &_orientationCalNoseDownSideInProgress, 0.51}; break;
    case 5: step = {&_orientationCalNoseDownSideDone, &_orientationCalNoseDownSideInProgress, &_orientationCalTailDownSideInProgress, 0.68}; break;
    case 6: step = {&_orientationCalTailDownSideDone, &_orientationCalTailDownSideInProgress, &_orientationCalUpsideDownSideInProgress, 0.85}; break;
    case accelCalPositionSuccess:
        // No request follows the sixth side, so its done flag is set by _markAllSidesDone during
        // this ending.
        _finishCalibration(StopReason::SuccessShowLog);
        return;
    case accelCalPositionFailed:
        _finishCalibration(StopReason::Failed);
        return;
    default:
        return;
    }
    // A repeated request for the current side changes nothing. In particular it must not stop the
    // watch that nextClicked started for the measurement of this side.
    if (*step.inProgress) {
        return;
    }
    // The vehicle waits for the user to place it and press Next.
    _answerTimer.stop();
    if (step.previousDone) {
        *step.previousDone = true;
        *step.previousInProgress = false;
    }
    *step.inProgress = true;
    if (position == 1) {
        // Next is enabled once and stays so for the remaining positions, until the calibration
        // ends.
        _setButtonEnabled(_nextButton, true);
    } else {
        _setProgress(step.progress);
    }
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesInProgressChanged();
    emit orientationCalSidesRotateChanged();
}

// Used after a successful ending and to clear the page before a new accelerometer calibration: all
// sides done, none in progress or rotating.
void APMSensorsComponentController::_markAllSidesDone()
{
    for (bool *done : {&_orientationCalDownSideDone, &_orientationCalUpsideDownSideDone, &_orientationCalLeftSideDone,
                       &_orientationCalRightSideDone, &_orientationCalNoseDownSideDone, &_orientationCalTailDownSideDone}) {
        *done = true;
    }
    for (bool *flag : {&_orientationCalDownSideInProgress, &_orientationCalUpsideDownSideInProgress, &_orientationCalLeftSideInProgress,
                       &_orientationCalRightSideInProgress, &_orientationCalNoseDownSideInProgress, &_orientationCalTailDownSideInProgress,
                       &_orientationCalDownSideRotate, &_orientationCalUpsideDownSideRotate, &_orientationCalLeftSideRotate,
                       &_orientationCalRightSideRotate, &_orientationCalNoseDownSideRotate, &_orientationCalTailDownSideRotate}) {
        *flag = false;
    }
    emit orientationCalSidesRotateChanged();
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesInProgressChanged();
}

// The first loop clears the in-progress flags as well as the done flags, despite its variable's
// name. The argument affects only whether the sides are shown.
void APMSensorsComponentController::_resetSides(bool visible)
{
    for (bool *done : {&_orientationCalDownSideDone, &_orientationCalUpsideDownSideDone, &_orientationCalLeftSideDone,
                       &_orientationCalRightSideDone, &_orientationCalNoseDownSideDone, &_orientationCalTailDownSideDone,
                       &_orientationCalDownSideInProgress, &_orientationCalUpsideDownSideInProgress, &_orientationCalLeftSideInProgress,
                       &_orientationCalRightSideInProgress, &_orientationCalNoseDownSideInProgress, &_orientationCalTailDownSideInProgress}) {
        *done = false;
    }
    for (bool *shown : {&_orientationCalDownSideVisible, &_orientationCalUpsideDownSideVisible, &_orientationCalLeftSideVisible,
                        &_orientationCalRightSideVisible, &_orientationCalNoseDownSideVisible, &_orientationCalTailDownSideVisible}) {
        *shown = visible;
    }
    emit orientationCalSidesDoneChanged();
    emit orientationCalSidesVisibleChanged();
    emit orientationCalSidesInProgressChanged();
}

void APMSensorsComponentController::_handleTextMessage(uint sysid, int componentid, int severity, const QString &text, const QString &description)
{
    Q_UNUSED(componentid)
    Q_UNUSED(description)
    if (!_vehicle || sysid != _vehicle->id()) {
        return;
    }
    // The comparison is made in lower case, so "PreArm: ..." and "EKF3 ..." are both caught. These
    // routine texts are kept out of the log and do not count as an answer; a vehicle that sends
    // nothing else still times out.
    const QString lower = text.toLower();
    for (const char *prefix : {"prearm:", "ekf", "arm", "initialising"}) {
        if (lower.startsWith(QLatin1String(prefix))) {
            return;
        }
    }
    _noteVehicleAnswer();
    qCDebug(APMSensorsComponentControllerLog) << text << severity;
    _appendStatusLog(text);
}

// Tells the vehicle that the user is ready by sending a bare command acknowledgement on the
// primary link. It bypasses the command sender, so no result comes back for it. Without a vehicle
// or a link the calibration stays where it is.
void APMSensorsComponentController::nextClicked()
{
    if (!_vehicle || !_vehicle->vehicleLinkManager()) {
        return;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        return;
    }
    mavlink_command_ack_t ack{};
    ack.command = 0;
    ack.result = 1;
    mavlink_message_t message{};
    (void) mavlink_msg_command_ack_encode_chan(static_cast<uint8_t>(MAVLinkProtocol::getSystemId()), MAV_COMP_ID_MISSIONPLANNER,
                                               link->mavlinkChannel(), &message, &ack);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);

    if (_calType == MOXMAVLink::CalibrationAPMCompassMot) {
        // For the motor interference calibration Next is the end: the station finishes at once,
        // without waiting for a reply.
        _finishCalibration(StopReason::SuccessShowLog);
    } else if (_calType == MOXMAVLink::CalibrationAccel) {
        // The vehicle measures this side and then asks for the next one.
        _startAnswerWatch();
    }
}

void APMSensorsComponentController::cancelCalibration()
{
    // Disabled at once, so a second press cannot send another cancel while the first is awaited.
    _setButtonEnabled(_cancelButton, false);
    if (_calType == MOXMAVLink::CalibrationMag) {
        // A start that has not gone out yet must not follow the cancel. The compass calibration
        // then ends on the station immediately, without waiting for the vehicle's answer.
        _cancelThenStart = false;
        _stopOnboardCompassCalibration(true);
        _finishCalibration(StopReason::Cancelled);
        return;
    }
    // Set before the command is sent: from here on _handleCommandAck stands back and
    // _mavCommandResult takes the answer as the cancel's. Otherwise an accepted cancel of a gyro
    // calibration would be logged as a success.
    _setWaitingForCancel(true);
    _connectCommandResults();
    _sendCommand(MAV_CMD_PREFLIGHT_CALIBRATION, true);
    if (_calType == MOXMAVLink::CalibrationAPMCompassMot) {
        // The vehicle's answer to the zero calibration command is not one this calibration
        // listens for: the cancel itself ends it.
        _finishCalibration(StopReason::Cancelled);
    } else {
        // The watch may be standing still while the user places the vehicle, so it is started
        // again to limit the wait for the cancel's answer.
        _startAnswerWatch();
    }
}

// The vehicle changes its offsets itself during a calibration, so the station's copies have to be
// read again. This happens after every ending, including failed and cancelled ones.
void APMSensorsComponentController::_refreshCalibrationParameters()
{
    ParameterManager *parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!parameters) {
        return;
    }
    parameters->bulkRefresh(-1, {QStringLiteral("COMPASS_OFS_X"), QStringLiteral("COMPASS_OFS_Y"), QStringLiteral("COMPASS_OFS_Z"),
                                 QStringLiteral("INS_ACCOFFS_X"), QStringLiteral("INS_ACCOFFS_Y"), QStringLiteral("INS_ACCOFFS_Z"),
                                 QStringLiteral("COMPASS_*"), QStringLiteral("INS_*")});
}

void APMSensorsComponentController::_restoreCompassCalFit()
{
    if (!_restoreCompassCalFitness) {
        return;
    }
    // Clearing the flag first makes the restore happen once; later calls do nothing until another
    // compass calibration saves a value.
    _restoreCompassCalFitness = false;
    if (Fact *calFit = _fact(QStringLiteral("COMPASS_CAL_FIT"))) {
        calFit->setRawValue(_previousCompassCalFitness);
    }
}

// The common ending, whatever the cause. It stops the watch and the message handlers, puts the
// page and the changed settings back, and only then reports the outcome. The local copy of the
// type chooses the steps, while _calType itself is cleared last.
void APMSensorsComponentController::_finishCalibration(StopReason reason)
{
    const MOXMAVLink::CalibrationType type = _calType;

    _magCalStartAcknowledged = false;
    _cancelThenStart = false;
    _answerTimer.stop();
    (void) disconnect(_messageConnection);
    _messageConnection = {};
    _setCommunicationLostEnabled(true);
    (void) disconnect(_textConnection);
    _textConnection = {};
    emit setAllCalButtonsEnabled(true);
    _setButtonEnabled(_nextButton, false);
    _setButtonEnabled(_cancelButton, false);

    if (type == MOXMAVLink::CalibrationMag) {
        _restoreCompassCalFit();
        // On a user's cancel the stop command has already been sent, and after a success there is
        // nothing to stop. Only a failure, such as a timeout, has to tell the vehicle here,
        // without showing an error.
        if (reason == StopReason::Failed) {
            _stopOnboardCompassCalibration(false);
            _setProgress(0);
        }
    } else if (reason == StopReason::SuccessShowLog) {
        _markAllSidesDone();
        _setProgress(1);
        if (Fact *learn = _fact(QStringLiteral("COMPASS_LEARN"))) {
            learn->setRawValue(0);
        }
    } else {
        _setProgress(0);
    }

    _setWaitingForCancel(false);
    _refreshCalibrationParameters();

    // Only the compass and full accelerometer calibrations ask for a reboot; the simple
    // accelerometer calibration has its own type and does not.
    if ((reason == StopReason::SuccessShowLog || reason == StopReason::Success)
        && (type == MOXMAVLink::CalibrationMag || type == MOXMAVLink::CalibrationAccel) && _vehicle) {
        _vehicle->setRebootRequired(true);
    }

    switch (reason) {
    case StopReason::SuccessShowLog:
        _setHelpText(tr("Calibration complete"));
        emit resetStatusTextArea();
        emit calibrationComplete(type);
        break;
    case StopReason::Success:
        emit calibrationComplete(type);
        break;
    case StopReason::Cancelled:
        emit resetStatusTextArea();
        _setShowOrientationCalArea(false);
        break;
    // The status log is not reset here, unlike after a cancel, because the message below refers
    // the user to it.
    case StopReason::Failed:
        _setShowOrientationCalArea(false);
        MOX::showAppMessage(tr("Calibration failed. Calibration log will be displayed."));
        break;
    }

    (void) disconnect(_commandResultConnection);
    _commandResultConnection = {};
    // Cleared after the signals above, so whatever reacts to them still finds the calibration
    // active. The final signal then reports that it is over.
    _calType = MOXMAVLink::CalibrationNone;
    emit calibrationActiveChanged();
}
