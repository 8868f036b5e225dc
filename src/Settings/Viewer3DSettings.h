/*
 * Declares the 3D viewer's settings as constant Fact properties for QML, which can read them from
 * an existing instance but cannot create one.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class Viewer3DSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *enabled READ enabled CONSTANT)
    Q_PROPERTY(Fact *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(Fact *osmFilePath READ osmFilePath CONSTANT)
    Q_PROPERTY(Fact *buildingLevelHeight READ buildingLevelHeight CONSTANT)
    Q_PROPERTY(Fact *altitudeBias READ altitudeBias CONSTANT)
    Q_PROPERTY(Fact *keepSceneAlive READ keepSceneAlive CONSTANT)

public:
    /* Numbered explicitly so that a provider added later does not change the meaning of 0. */
    enum MapProvider {
        MapProviderOSM = 0,
    };
    Q_ENUM(MapProvider)

    explicit Viewer3DSettings(QObject *parent = nullptr);

    SettingsFact *enabled();
    SettingsFact *mapProvider();
    SettingsFact *osmFilePath();
    SettingsFact *buildingLevelHeight();
    SettingsFact *altitudeBias();
    SettingsFact *keepSceneAlive();

private:
    /* Cache slots passed to _cachedSettingsFact by the accessors; null until a fact is stored. */
    SettingsFact *_enabledFact = nullptr;
    SettingsFact *_mapProviderFact = nullptr;
    SettingsFact *_osmFilePathFact = nullptr;
    SettingsFact *_buildingLevelHeightFact = nullptr;
    SettingsFact *_altitudeBiasFact = nullptr;
    SettingsFact *_keepSceneAliveFact = nullptr;
};
