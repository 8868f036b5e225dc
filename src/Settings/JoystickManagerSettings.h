#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class JoystickManagerSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *activeJoystickName READ activeJoystickName CONSTANT)
    Q_PROPERTY(Fact *joystickEnabledVehiclesIds READ joystickEnabledVehiclesIds CONSTANT)

public:
    explicit JoystickManagerSettings(QObject *parent = nullptr);

    SettingsFact *activeJoystickName();
    SettingsFact *joystickEnabledVehiclesIds();

private:
    SettingsFact *_activeJoystickNameFact = nullptr;
    SettingsFact *_joystickEnabledVehiclesIdsFact = nullptr;
};
