#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class LogManagerSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *diskLoggingEnabled READ diskLoggingEnabled CONSTANT)
    Q_PROPERTY(Fact *diskLoggingMaxFileSizeMB READ diskLoggingMaxFileSizeMB CONSTANT)
    Q_PROPERTY(Fact *diskLoggingMaxBackupFiles READ diskLoggingMaxBackupFiles CONSTANT)
    Q_PROPERTY(Fact *saveFormat READ saveFormat CONSTANT)

public:
    explicit LogManagerSettings(QObject *parent = nullptr);

    SettingsFact *diskLoggingEnabled();
    SettingsFact *diskLoggingMaxFileSizeMB();
    SettingsFact *diskLoggingMaxBackupFiles();
    SettingsFact *saveFormat();

private:
    SettingsFact *_diskLoggingEnabledFact = nullptr;
    SettingsFact *_diskLoggingMaxFileSizeMBFact = nullptr;
    SettingsFact *_diskLoggingMaxBackupFilesFact = nullptr;
    SettingsFact *_saveFormatFact = nullptr;
};
