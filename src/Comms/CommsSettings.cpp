/*
 * Reads link and MAVLink settings from their groups and turns them into plain values that callers
 * can use without null or range checks. Each getter looks up its group, lets read() fetch the raw
 * value or a default, and converts the result; ports and the system ID also pass a range test.
 * Nothing is cached between calls.
 */
#include "CommsSettings.h"

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "MavlinkSettings.h"
#include "SettingsManager.h"

namespace CommsSettingsDetail {

AutoConnectSettings *autoConnect()
{
    // Looked up on each call, so no group pointer is kept beyond the life of the manager.
    SettingsManager *const manager = SettingsManager::instance();
    return manager ? manager->autoConnectSettings() : nullptr;
}

MavlinkSettings *mavlink()
{
    SettingsManager *const manager = SettingsManager::instance();
    return manager ? manager->mavlinkSettings() : nullptr;
}

AppSettings *app()
{
    SettingsManager *const manager = SettingsManager::instance();
    return manager ? manager->appSettings() : nullptr;
}

// The raw value of the group's setting, or the default when the group does not exist.
template<typename Group>
QVariant read(Group *group, SettingsFact *(Group::*accessor)(), const QVariant &defaultValue)
{
    // Only the group may be null; the accessor has to return a valid fact, as its result is
    // dereferenced at once.
    return group ? (group->*accessor)()->rawValue() : defaultValue;
}

uint16_t toPort(const QVariant &value, uint16_t defaultValue)
{
    bool ok = false;
    const uint port = value.toUInt(&ok);
    // The range is tested before narrowing: 70000 gives the default, where a bare cast would give
    // 4464. Text that is not a number clears ok and also gives the default.
    return (ok && port >= 1 && port <= 65535) ? static_cast<uint16_t>(port) : defaultValue;
}

} // namespace CommsSettingsDetail

namespace CommsSettings {

bool autoConnectUDP()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::autoConnect(), &AutoConnectSettings::autoConnectUDP, true).toBool();
}

uint16_t udpListenPort()
{
    // The first 14550 covers a missing group, the second an unusable stored value; keep the two
    // equal.
    return CommsSettingsDetail::toPort(CommsSettingsDetail::read(CommsSettingsDetail::autoConnect(), &AutoConnectSettings::udpListenPort, 14550), 14550);
}

QString udpTargetHostIP()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::autoConnect(), &AutoConnectSettings::udpTargetHostIP, QString()).toString().trimmed();
}

uint16_t udpTargetHostPort()
{
    return CommsSettingsDetail::toPort(CommsSettingsDetail::read(CommsSettingsDetail::autoConnect(), &AutoConnectSettings::udpTargetHostPort, 14550), 14550);
}

bool forwardMavlink()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::forwardMavlink, false).toBool();
}

QString forwardMavlinkHostName()
{
    // The fallback host applies only when the group is missing; a stored empty text comes back
    // empty.
    return CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::forwardMavlinkHostName, QStringLiteral("localhost:14445")).toString().trimmed();
}

QString forwardMavlinkAPMSupportHostName()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::forwardMavlinkAPMSupportHostName, QString()).toString().trimmed();
}

bool telemetrySave()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::telemetrySave, true).toBool();
}

bool telemetrySaveNotArmed()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::telemetrySaveNotArmed, false).toBool();
}

uint32_t gcsMavlinkSystemID()
{
    bool ok = false;
    const qulonglong value = CommsSettingsDetail::read(CommsSettingsDetail::mavlink(), &MavlinkSettings::gcsMavlinkSystemID, 255).toULongLong(&ok);
    // The 64-bit value lets 4294967296 fail the test instead of being narrowed to 0. Zero and text
    // that is not a number also give 255.
    return (ok && value >= 1 && value <= 0xFFFFFFFFull) ? static_cast<uint32_t>(value) : 255u;
}

bool disableAllPersistence()
{
    return CommsSettingsDetail::read(CommsSettingsDetail::app(), &AppSettings::disableAllPersistence, false).toBool();
}

QString savePathSubdirectory(const QString &folderName)
{
    // A static call, so there is no group pointer to test here.
    return AppSettings::savePathSubdirectory(folderName);
}

} // namespace CommsSettings
