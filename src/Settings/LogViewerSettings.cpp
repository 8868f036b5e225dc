/*
 * Binds the one log viewer setting to the LogViewer settings group and hands out its fact.
 */
#include "LogViewerSettings.h"

LogViewerSettings::LogViewerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("LogViewer"), QStringLiteral("LogViewer"), parent)
{
}

SettingsFact *LogViewerSettings::xAxisShowLocalTime()
{
    return _cachedSettingsFact(_xAxisShowLocalTimeFact, QStringLiteral("xAxisShowLocalTime"));
}
