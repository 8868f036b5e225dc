#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class FirmwareUpgradeSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *defaultFirmwareType READ defaultFirmwareType CONSTANT)
    Q_PROPERTY(Fact *apmChibiOS READ apmChibiOS CONSTANT)
    Q_PROPERTY(Fact *apmVehicleType READ apmVehicleType CONSTANT)

public:
    explicit FirmwareUpgradeSettings(QObject *parent = nullptr);

    SettingsFact *defaultFirmwareType();
    SettingsFact *apmChibiOS();
    SettingsFact *apmVehicleType();

private:
    SettingsFact *_defaultFirmwareTypeFact = nullptr;
    SettingsFact *_apmChibiOSFact = nullptr;
    SettingsFact *_apmVehicleTypeFact = nullptr;
};
