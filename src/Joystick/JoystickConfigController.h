#pragma once

// Calibrates a joystick or gamepad attached to the station: feeds its raw axis values to the
// calibration engine and stores the result in the joystick's own settings.

#include "RemoteControlCalibrationController.h"

#include <QtCore/QPointer>

class Joystick;

Q_MOC_INCLUDE("Joystick.h")

MOX_DECLARE_LOGGING_CATEGORY(JoystickConfigControllerLog)

class JoystickConfigController : public RemoteControlCalibrationController
{
    Q_OBJECT
    Q_PROPERTY(Joystick *joystick READ joystick WRITE _setJoystick NOTIFY joystickChanged)

public:
    explicit JoystickConfigController(QObject *parent = nullptr);
    ~JoystickConfigController() override;

    Joystick *joystick() const { return _joystick; }

    Q_INVOKABLE void start() override;

    static void registerQmlType();

signals:
    void joystickChanged(Joystick *joystick);

private slots:
    void _setJoystick(Joystick *joystick);

protected:
    bool _stickFunctionEnabled(StickFunction function) const override;
    void _saveStoredCalibrationValues() override;
    void _readStoredCalibrationValues() override;

private:
    QPointer<Joystick> _joystick;
};
