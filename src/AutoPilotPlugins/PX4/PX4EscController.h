#pragma once

// The controller of the PX4 ESC page: runs the PWM ESC calibration by following the vehicle's
// "[cal] " status texts (connect the battery, battery seen, failed, done, configuration warnings).
// A vehicle that falls silent ends the calibration with a failure after `calibrationTimeoutMs`
// without a calibration message, so the dialog never waits for ever.

#include "FactPanelController.h"

#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class PX4EscController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int calibrationTimeoutMs READ calibrationTimeoutMs WRITE setCalibrationTimeoutMs NOTIFY calibrationTimeoutMsChanged)

public:
    static constexpr int defaultCalibrationTimeoutMs = 60000;

    explicit PX4EscController(QObject *parent = nullptr);

    Q_INVOKABLE void calibrateEsc();

    int calibrationTimeoutMs() const { return _timeout.interval(); }
    void setCalibrationTimeoutMs(int milliseconds);
    QStringList warningMessages() const { return _warningMessages; }

signals:
    void connectBattery();
    void batteryConnected();
    void disconnectBattery();
    void calibrationFailed(const QString &errorMessage);
    void calibrationSuccess(const QStringList &warningMessages);
    void incorrectFirmwareRevReporting();
    void calibrationTimeoutMsChanged();

public slots:
    void _handleVehicleTextMessage(uint vehicleId, int compId, int severity, const QString &text, const QString &description);

private:
    void _stopListening();
    void _timedOut();

    QStringList _warningMessages;
    QTimer _timeout;
};
