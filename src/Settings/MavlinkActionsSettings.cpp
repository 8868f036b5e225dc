/*
 * Hands out the two action file settings and, on construction, tells users of the former custom
 * action setups that they must set them up again. The old values are not carried over. The two
 * notices differ in how often they appear: one ends with the removal of its keys, the other lasts
 * as long as a file exists.
 */
#include "MavlinkActionsSettings.h"

#include "SettingsProviders.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

MavlinkActionsSettings::MavlinkActionsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("MavlinkActions"), QStringLiteral("MavlinkActions"), parent)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("FlyView"));
    // Either key alone is enough to trigger the notice. Both are removed before it is shown, so
    // the next start stays silent.
    if (settings.contains(QStringLiteral("enableCustomActions")) || settings.contains(QStringLiteral("customActionsDefinitions"))) {
        settings.remove(QStringLiteral("enableCustomActions"));
        settings.remove(QStringLiteral("customActionsDefinitions"));
        SettingsProviders::showAppMessage(tr("Support for Fly View custom actions has changed. The location of the files has changed. "
                                             "You will need to setup up your settings again from Fly View Settings."),
                                          QString());
    }
    settings.endGroup();

    const QString oldJoystickFile = QStringLiteral("JoystickMavCommands.json");
    // The file is looked up in the working directory of the process and is left in place, so this
    // notice returns at each construction until the user deletes it.
    if (QFileInfo::exists(QDir::current().filePath(oldJoystickFile))) {
        SettingsProviders::showAppMessage(tr("Support for Joystick custom actions has changed. The format and location of the files has changed. "
                                             "New setting is available from Fly View Settings. File format is documented in user guide. "
                                             "Delete the %1 file to disable this warning")
                                              .arg(oldJoystickFile),
                                          QString());
    }
}

SettingsFact *MavlinkActionsSettings::flyViewActionsFile()
{
    return _cachedSettingsFact(_flyViewActionsFileFact, QStringLiteral("flyViewActionsFile"));
}

SettingsFact *MavlinkActionsSettings::joystickActionsFile()
{
    return _cachedSettingsFact(_joystickActionsFileFact, QStringLiteral("joystickActionsFile"));
}
