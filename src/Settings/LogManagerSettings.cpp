#include "LogManagerSettings.h"

LogManagerSettings::LogManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("LogManager"), QStringLiteral("LogManager"), parent)
{
}

SettingsFact *LogManagerSettings::diskLoggingEnabled()
{
    return _cachedSettingsFact(_diskLoggingEnabledFact, QStringLiteral("diskLoggingEnabled"));
}

SettingsFact *LogManagerSettings::diskLoggingMaxFileSizeMB()
{
    return _cachedSettingsFact(_diskLoggingMaxFileSizeMBFact, QStringLiteral("diskLoggingMaxFileSizeMB"));
}

SettingsFact *LogManagerSettings::diskLoggingMaxBackupFiles()
{
    return _cachedSettingsFact(_diskLoggingMaxBackupFilesFact, QStringLiteral("diskLoggingMaxBackupFiles"));
}

SettingsFact *LogManagerSettings::saveFormat()
{
    return _cachedSettingsFact(_saveFormatFact, QStringLiteral("saveFormat"));
}
