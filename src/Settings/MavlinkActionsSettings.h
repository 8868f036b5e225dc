/*
 * Gives QML access to the settings that name the action files for the Fly View and for the
 * joystick. Construction can show messages to the user, as the constructor checks for older
 * setups.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class MavlinkActionsSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *flyViewActionsFile READ flyViewActionsFile CONSTANT)
    Q_PROPERTY(Fact *joystickActionsFile READ joystickActionsFile CONSTANT)

public:
    explicit MavlinkActionsSettings(QObject *parent = nullptr);

    SettingsFact *flyViewActionsFile();
    SettingsFact *joystickActionsFile();

private:
    SettingsFact *_flyViewActionsFileFact = nullptr;
    SettingsFact *_joystickActionsFileFact = nullptr;
};
