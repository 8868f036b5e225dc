/*
 * Binds the limits for offline map downloads, a zoom range and a tile count, to the OfflineMaps
 * group. Each accessor works alone, so they can be called in any order.
 */
#include "OfflineMapsSettings.h"

OfflineMapsSettings::OfflineMapsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("OfflineMaps"), QStringLiteral("OfflineMaps"), parent)
{
}

SettingsFact *OfflineMapsSettings::minZoomLevelDownload()
{
    return _cachedSettingsFact(_minZoomLevelDownloadFact, QStringLiteral("minZoomLevelDownload"));
}

SettingsFact *OfflineMapsSettings::maxZoomLevelDownload()
{
    return _cachedSettingsFact(_maxZoomLevelDownloadFact, QStringLiteral("maxZoomLevelDownload"));
}

SettingsFact *OfflineMapsSettings::maxTilesForDownload()
{
    return _cachedSettingsFact(_maxTilesForDownloadFact, QStringLiteral("maxTilesForDownload"));
}
