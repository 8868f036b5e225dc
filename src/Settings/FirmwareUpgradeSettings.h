/*
 * Declares the firmware upgrade settings as facts that QML reads through constant properties,
 * while C++ uses the getters directly.
 */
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
    Q_PROPERTY(Fact *px4FirmwareServer READ px4FirmwareServer CONSTANT)
    Q_PROPERTY(Fact *px4ReleasesServer READ px4ReleasesServer CONSTANT)
    Q_PROPERTY(Fact *apmFirmwareServer READ apmFirmwareServer CONSTANT)

public:
    /* Pass a parent to tie the lifetime of the group to another object; with the default null the
       creator has to delete it. */
    explicit FirmwareUpgradeSettings(QObject *parent = nullptr);

    SettingsFact *defaultFirmwareType();
    SettingsFact *apmChibiOS();
    SettingsFact *apmVehicleType();
    SettingsFact *px4FirmwareServer();
    SettingsFact *px4ReleasesServer();
    SettingsFact *apmFirmwareServer();

private:
    /* Null until the getter of the same name runs, so other code in the class should call the
       getter instead of using the pointer. */
    SettingsFact *_defaultFirmwareTypeFact = nullptr;
    SettingsFact *_apmChibiOSFact = nullptr;
    SettingsFact *_apmVehicleTypeFact = nullptr;
    SettingsFact *_px4FirmwareServerFact = nullptr;
    SettingsFact *_px4ReleasesServerFact = nullptr;
    SettingsFact *_apmFirmwareServerFact = nullptr;
};
