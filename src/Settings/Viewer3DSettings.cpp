/*
 * Serves the 3D viewer's facts by handing a member pointer and a setting name to
 * _cachedSettingsFact, so the accessors hold no logic of their own.
 */
#include "Viewer3DSettings.h"

Viewer3DSettings::Viewer3DSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Viewer3D"), QStringLiteral("Viewer3D"), parent)
{
}

SettingsFact *Viewer3DSettings::enabled()
{
    // Pointer and name belong together: reusing another accessor's pointer here would mix up two
    // settings in one cache slot.
    return _cachedSettingsFact(_enabledFact, QStringLiteral("enabled"));
}

SettingsFact *Viewer3DSettings::mapProvider()
{
    return _cachedSettingsFact(_mapProviderFact, QStringLiteral("mapProvider"));
}

SettingsFact *Viewer3DSettings::osmFilePath()
{
    return _cachedSettingsFact(_osmFilePathFact, QStringLiteral("osmFilePath"));
}

SettingsFact *Viewer3DSettings::buildingLevelHeight()
{
    return _cachedSettingsFact(_buildingLevelHeightFact, QStringLiteral("buildingLevelHeight"));
}

SettingsFact *Viewer3DSettings::altitudeBias()
{
    return _cachedSettingsFact(_altitudeBiasFact, QStringLiteral("altitudeBias"));
}

SettingsFact *Viewer3DSettings::keepSceneAlive()
{
    return _cachedSettingsFact(_keepSceneAliveFact, QStringLiteral("keepSceneAlive"));
}
