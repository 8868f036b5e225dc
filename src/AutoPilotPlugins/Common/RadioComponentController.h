#pragma once

// Calibrates the pilot's RC transmitter as the vehicle sees it: the vehicle's RC channel values
// drive the stick calibration engine, and the result is stored in the vehicle's RC parameters
// (range, trim, direction of every channel and which channel drives roll, pitch, yaw and
// throttle).

#include "RemoteControlCalibrationController.h"

#include <QtCore/QSet>

MOX_DECLARE_LOGGING_CATEGORY(RadioComponentControllerLog)

class RadioComponentController : public RemoteControlCalibrationController
{
    Q_OBJECT

public:
    enum BindModes {
        DSM2 = 0,
        DSMX7 = 1,
        DSMX8 = 2,
    };
    Q_ENUM(BindModes)

    explicit RadioComponentController(QObject *parent = nullptr);
    ~RadioComponentController() override;

    Q_INVOKABLE void start() override;
    Q_INVOKABLE void spektrumBindMode(int mode);
    Q_INVOKABLE void crsfBindMode();

    static void registerQmlType();

signals:
    /// A multirotor or helicopter of non-PX4 firmware was calibrated with its throttle reversed:
    /// nothing was stored.
    void throttleReversedCalFailure();

protected:
    void _saveStoredCalibrationValues() override;
    void _readStoredCalibrationValues() override;

    QString _stickFunctionToParamName(StickFunction function) const;
    bool _channelReversedParamValue(int channel) const;

private:
    bool _px4() const;
    Fact *_parameter(const QString &name, bool logMissing = true) const;

    QString _revParamFormat;
    bool _revParamIsBool = false;
    mutable QSet<QString> _missingLogged;
};
