/*
 * Offers the two map cache sizes to QML as facts. QML can read them but cannot create the group;
 * the pointers stay null until their accessors run.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class MapsSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *maxCacheDiskSize READ maxCacheDiskSize CONSTANT)
    Q_PROPERTY(Fact *maxCacheMemorySize READ maxCacheMemorySize CONSTANT)

public:
    explicit MapsSettings(QObject *parent = nullptr);

    SettingsFact *maxCacheDiskSize();
    SettingsFact *maxCacheMemorySize();

private:
    SettingsFact *_maxCacheDiskSizeFact = nullptr;
    SettingsFact *_maxCacheMemorySizeFact = nullptr;
};
