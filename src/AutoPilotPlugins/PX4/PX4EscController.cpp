/*
 * Runs one ESC calibration as a dialogue fed by the vehicle's text messages. calibrateEsc()
 * subscribes to the texts, starts a single-shot timer and sends the command; each calibration text
 * then restarts the timer and is turned into a signal or a stored warning. Failure, success and
 * silence all end in _stopListening(), which drops the subscription until the next start.
 */
#include "PX4EscController.h"

#include "PX4EscCalibrationText.h"

#include "MOXMAVLink.h"
#include "Vehicle.h"

PX4EscController::PX4EscController(QObject *parent)
    : FactPanelController(parent)
{
    _timeout.setSingleShot(true);
    _timeout.setInterval(defaultCalibrationTimeoutMs);
    (void) connect(&_timeout, &QTimer::timeout, this, &PX4EscController::_timedOut);
}

void PX4EscController::setCalibrationTimeoutMs(int milliseconds)
{
    // Zero and negative values are ignored. A new interval also applies to a timer that is already
    // running, which starts its wait afresh.
    if (milliseconds == _timeout.interval() || milliseconds <= 0) {
        return;
    }
    _timeout.setInterval(milliseconds);
    emit calibrationTimeoutMsChanged();
}

void PX4EscController::calibrateEsc()
{
    // Warnings of an earlier run must not show up in the success signal of this one.
    _warningMessages.clear();
    if (!_vehicle) {
        return;
    }
    (void) connect(_vehicle, &Vehicle::textMessageReceived, this, &PX4EscController::_handleVehicleTextMessage, Qt::UniqueConnection);
    // The subscription and the timer are in place before the command goes out, so an early answer
    // is not missed. The unique connection keeps a repeated call from handling each text twice.
    _timeout.start();
    _vehicle->startCalibration(MOXMAVLink::CalibrationEsc);
}

void PX4EscController::_stopListening()
{
    _timeout.stop();
    if (_vehicle) {
        (void) disconnect(_vehicle, &Vehicle::textMessageReceived, this, &PX4EscController::_handleVehicleTextMessage);
    }
}

void PX4EscController::_timedOut()
{
    // Listening stops before the signal goes out, so a receiver that starts a new calibration at
    // once does not have it cancelled here. The same order holds for the other endings.
    _stopListening();
    emit calibrationFailed(tr("No calibration message from the vehicle for %1 s.").arg(_timeout.interval() / 1000));
}

void PX4EscController::_handleVehicleTextMessage(uint vehicleId, int compId, int severity, const QString &text, const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    using PX4EscCalibrationText::Kind;
    const PX4EscCalibrationText::Message message = PX4EscCalibrationText::parse(text);
    if (!_vehicle || vehicleId != uint(_vehicle->id()) || message.kind == Kind::NotCalibration) {
        return;
    }
    // Only a running timer is restarted: this is a public slot, and a text handed in outside a
    // calibration must not start a timeout.
    if (_timeout.isActive()) {
        _timeout.start();
    }
    switch (message.kind) {
    case Kind::WrongStartForm: emit incorrectFirmwareRevReporting(); break;
    case Kind::ConnectBattery: emit connectBattery(); break;
    case Kind::BatteryConnected: emit batteryConnected(); break;
    case Kind::DisconnectBattery:
        _stopListening();
        emit disconnectBattery();
        break;
    case Kind::Failed:
        _stopListening();
        emit calibrationFailed(message.detail);
        break;
    case Kind::Done:
        _stopListening();
        emit calibrationSuccess(_warningMessages);
        break;
    case Kind::ConfigWarning: _warningMessages.append(message.detail); break;
    case Kind::NotCalibration:
    case Kind::Other: break;
    }
}
