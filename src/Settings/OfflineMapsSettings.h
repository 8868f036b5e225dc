/*
 * Lets QML reach the zoom range and the tile limit for offline map downloads. The group is created
 * in C++ only, and each fact pointer starts out null and is filled when its accessor is first
 * called.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class OfflineMapsSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *minZoomLevelDownload READ minZoomLevelDownload CONSTANT)
    Q_PROPERTY(Fact *maxZoomLevelDownload READ maxZoomLevelDownload CONSTANT)
    Q_PROPERTY(Fact *maxTilesForDownload READ maxTilesForDownload CONSTANT)

public:
    explicit OfflineMapsSettings(QObject *parent = nullptr);

    SettingsFact *minZoomLevelDownload();
    SettingsFact *maxZoomLevelDownload();
    SettingsFact *maxTilesForDownload();

private:
    SettingsFact *_minZoomLevelDownloadFact = nullptr;
    SettingsFact *_maxZoomLevelDownloadFact = nullptr;
    SettingsFact *_maxTilesForDownloadFact = nullptr;
};
