#include "PX4EscController.h"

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
    if (milliseconds == _timeout.interval() || milliseconds <= 0) {
        return;
    }
    _timeout.setInterval(milliseconds);
    emit calibrationTimeoutMsChanged();
}

void PX4EscController::calibrateEsc()
{
    _warningMessages.clear();
    if (!_vehicle) {
        return;
    }
    (void) connect(_vehicle, &Vehicle::textMessageReceived, this, &PX4EscController::_handleVehicleTextMessage, Qt::UniqueConnection);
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
    _stopListening();
    emit calibrationFailed(tr("No calibration message from the vehicle for %1 s.").arg(_timeout.interval() / 1000));
}

void PX4EscController::_handleVehicleTextMessage(uint vehicleId, int compId, int severity, const QString &text, const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    const QLatin1String prefix("[cal] ");
    if (!_vehicle || vehicleId != uint(_vehicle->id()) || !text.startsWith(prefix)) {
        return;
    }
    QString rest = text.mid(prefix.size());
    if (_timeout.isActive()) {
        _timeout.start();
    }
    const QLatin1String started("calibration started: ");
    if (rest.startsWith(started)) {
        rest = rest.mid(started.size());
        if (rest.split(QLatin1Char(' ')).count() != 2) {
            emit incorrectFirmwareRevReporting();
            return;
        }
    }
    if (rest == QLatin1String("Connect battery now")) {
        emit connectBattery();
    } else if (rest == QLatin1String("Battery connected")) {
        emit batteryConnected();
    } else if (rest.startsWith(QLatin1String("calibration failed: "))) {
        _stopListening();
        const QString reason = rest.mid(int(qstrlen("calibration failed: ")));
        if (reason.startsWith(QLatin1String("Disconnect battery"))) {
            emit disconnectBattery();
        } else {
            emit calibrationFailed(reason);
        }
    } else if (rest.startsWith(QLatin1String("calibration done:"))) {
        _stopListening();
        emit calibrationSuccess(_warningMessages);
    } else if (rest.startsWith(QLatin1String("config warning: "))) {
        _warningMessages.append(rest.mid(int(qstrlen("config warning: "))));
    }
}
