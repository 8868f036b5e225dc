/*
 * Moves two cache sizes from top-level keys into the Maps group on construction, then hands them
 * out as facts.
 */
#include "MapsSettings.h"

#include <QtCore/QSettings>

MapsSettings::MapsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Maps"), QStringLiteral("Maps"), parent)
{
    // Sizes that older versions kept at the top level of the store; an old value replaces a newer one.
    QSettings settings;
    const auto move = [&settings, this](const QString &oldKey, const QString &newKey) {
        if (settings.contains(oldKey)) {
            const uint value = settings.value(oldKey).toUInt();
            // Removing the old key makes the move happen once. A stored MaxDiskCache of 2048
            // becomes maxCacheDiskSize 2048 in this group, and the next start finds no old key and
            // leaves the new one alone.
            settings.remove(oldKey);
            settings.setValue(_settingsGroup + QLatin1Char('/') + newKey, value);
        }
    };
    move(QStringLiteral("MaxDiskCache"), QStringLiteral("maxCacheDiskSize"));
    move(QStringLiteral("MaxMemoryCache"), QStringLiteral("maxCacheMemorySize"));
}

SettingsFact *MapsSettings::maxCacheDiskSize()
{
    return _cachedSettingsFact(_maxCacheDiskSizeFact, QStringLiteral("maxCacheDiskSize"));
}

SettingsFact *MapsSettings::maxCacheMemorySize()
{
    return _cachedSettingsFact(_maxCacheMemorySizeFact, QStringLiteral("maxCacheMemorySize"));
}
