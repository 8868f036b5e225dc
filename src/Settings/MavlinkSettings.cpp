/*
 * Carries renamed MAVLink settings over to their present keys, then hands out the facts for them.
 * The group name passed to the base class is empty, so these settings live at the top level of the
 * store and the migration writes their keys without a prefix. The two forwarding addresses also
 * get a validator when their facts are first created.
 */
#include "MavlinkSettings.h"
#include "HostAddressValidation.h"

#include <QtCore/QSettings>

MavlinkSettings::MavlinkSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Mavlink"), QString(), parent)
{
    // Keys of older versions, moved when the new key is still absent.
    QSettings settings;
    // A value already stored under the new key wins, and the old entry then stays untouched. With
    // only gcsHeartbeatEnabled=false stored, the result is sendGCSHeartbeat=false and no old key.
    const auto moveTopLevel = [&settings](const QString &oldKey, const QString &newKey) {
        if (!settings.contains(newKey) && settings.contains(oldKey)) {
            settings.setValue(newKey, settings.value(oldKey));
            settings.remove(oldKey);
        }
    };
    moveTopLevel(QStringLiteral("gcsHeartbeatEnabled"), QStringLiteral("sendGCSHeartbeat"));
    moveTopLevel(QStringLiteral("noInitialDownloadWhenFlying"), QStringLiteral("noInitialDownloadWhenArmed"));

    // This old key sits inside a group of its own, unlike the two above, so its value moves up to
    // the top level.
    const QString oldSystemIdKey = QStringLiteral("MOX_MAVLINK_PROTOCOL/GCS_SYSTEM_ID");
    if (!settings.contains(QStringLiteral("gcsMavlinkSystemID")) && settings.contains(oldSystemIdKey)) {
        settings.setValue(QStringLiteral("gcsMavlinkSystemID"), settings.value(oldSystemIdKey));
        settings.remove(oldSystemIdKey);
    }
}

SettingsFact *MavlinkSettings::telemetrySave()
{
    return _cachedSettingsFact(_telemetrySaveFact, QStringLiteral("telemetrySave"));
}

SettingsFact *MavlinkSettings::telemetrySaveNotArmed()
{
    return _cachedSettingsFact(_telemetrySaveNotArmedFact, QStringLiteral("telemetrySaveNotArmed"));
}

SettingsFact *MavlinkSettings::apmStartMavlinkStreams()
{
    return _cachedSettingsFact(_apmStartMavlinkStreamsFact, QStringLiteral("apmStartMavlinkStreams"));
}

SettingsFact *MavlinkSettings::saveCsvTelemetry()
{
    return _cachedSettingsFact(_saveCsvTelemetryFact, QStringLiteral("saveCsvTelemetry"));
}

SettingsFact *MavlinkSettings::forwardMavlink()
{
    return _cachedSettingsFact(_forwardMavlinkFact, QStringLiteral("forwardMavlink"));
}

SettingsFact *MavlinkSettings::forwardMavlinkHostName()
{
    // Must be read before the next call, which fills the field; afterwards a new fact could not be
    // told from a cached one.
    const bool created = _forwardMavlinkHostNameFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_forwardMavlinkHostNameFact, QStringLiteral("forwardMavlinkHostName"));
    if (created && fact) {
        // Installed once, on the first request. Later calls return the same fact with the
        // validator already in its meta data.
        fact->metaData()->setCustomCookedValidator(&HostAddressValidation::validateHostAndPort);
    }
    return fact;
}

SettingsFact *MavlinkSettings::forwardMavlinkAPMSupportHostName()
{
    // Same order as in forwardMavlinkHostName: note the null field first, then fetch, then install
    // the validator.
    const bool created = _forwardMavlinkAPMSupportHostNameFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_forwardMavlinkAPMSupportHostNameFact, QStringLiteral("forwardMavlinkAPMSupportHostName"));
    if (created && fact) {
        fact->metaData()->setCustomCookedValidator(&HostAddressValidation::validateHostAndPort);
    }
    return fact;
}

SettingsFact *MavlinkSettings::sendGCSHeartbeat()
{
    return _cachedSettingsFact(_sendGCSHeartbeatFact, QStringLiteral("sendGCSHeartbeat"));
}

SettingsFact *MavlinkSettings::gcsMavlinkSystemID()
{
    return _cachedSettingsFact(_gcsMavlinkSystemIDFact, QStringLiteral("gcsMavlinkSystemID"));
}

SettingsFact *MavlinkSettings::noInitialDownloadWhenArmed()
{
    return _cachedSettingsFact(_noInitialDownloadWhenArmedFact, QStringLiteral("noInitialDownloadWhenArmed"));
}
