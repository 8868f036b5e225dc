/*
 * Sets up the auto-connect settings and first carries over values stored under an older group
 * name. The constructor does this move before it returns, and it creates no fact itself, so the
 * getters below run only after the store is in its new form. Each getter passes its own member and
 * key to the shared helper.
 */
#include "AutoConnectSettings.h"

#include <QtCore/QSettings>

AutoConnectSettings::AutoConnectSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("AutoConnect"), QStringLiteral("AutoConnect"), parent)
{
    // The oldest versions kept these settings in the group "LinkManager": move them here, replacing
    // values already present.
    QSettings settings;
    // The old group is removed below, so the move happens once and later constructions leave here.
    if (!settings.childGroups().contains(QStringLiteral("LinkManager"))) {
        return;
    }
    settings.beginGroup(QStringLiteral("LinkManager"));
    // The values are held in memory because QSettings works relative to its current group: opening
    // the new group inside the old one would write to LinkManager/AutoConnect.
    QList<QPair<QString, QVariant>> values;
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        values.append({ key, settings.value(key) });
    }
    // The group has to be closed before remove(), whose key is relative too; otherwise it would
    // aim at LinkManager/LinkManager.
    settings.endGroup();
    settings.remove(QStringLiteral("LinkManager"));
    settings.beginGroup(_settingsGroup);
    for (const auto &[key, value] : std::as_const(values)) {
        settings.setValue(key, value);
    }
    settings.endGroup();
}

SettingsFact *AutoConnectSettings::autoConnectUDP()
{
    return _cachedSettingsFact(_autoConnectUDPFact, QStringLiteral("autoConnectUDP"));
}

SettingsFact *AutoConnectSettings::autoConnectPixhawk()
{
    return _cachedSettingsFact(_autoConnectPixhawkFact, QStringLiteral("autoConnectPixhawk"));
}

SettingsFact *AutoConnectSettings::autoConnectSiKRadio()
{
    return _cachedSettingsFact(_autoConnectSiKRadioFact, QStringLiteral("autoConnectSiKRadio"));
}

SettingsFact *AutoConnectSettings::autoConnectLibrePilot()
{
    return _cachedSettingsFact(_autoConnectLibrePilotFact, QStringLiteral("autoConnectLibrePilot"));
}

SettingsFact *AutoConnectSettings::udpListenPort()
{
    return _cachedSettingsFact(_udpListenPortFact, QStringLiteral("udpListenPort"));
}

SettingsFact *AutoConnectSettings::udpTargetHostIP()
{
    return _cachedSettingsFact(_udpTargetHostIPFact, QStringLiteral("udpTargetHostIP"));
}

SettingsFact *AutoConnectSettings::udpTargetHostPort()
{
    return _cachedSettingsFact(_udpTargetHostPortFact, QStringLiteral("udpTargetHostPort"));
}
