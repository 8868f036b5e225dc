/*
 * Connects the log manager to the settings it needs. One static object registers itself as the
 * source when this code is loaded; ready() tells whether both settings groups can be reached, and
 * follow() returns a setting's current value and subscribes a follower to its changes. Both look
 * the groups up again on each call, so the object can exist before the settings manager does.
 */
#include "AppSettings.h"
#include "LogManager.h"
#include "LogManagerSettings.h"
#include "LogManagerSettingsSource.h"
#include "SettingsManager.h"

namespace {

// The log manager's settings, read from the application settings and the "LogManager" group of
// the process-wide settings manager.
class SettingsManagerLogSource final : public LogManagerSettingsSource
{
public:
    SettingsManagerLogSource() { LogManager::setSettingsSource(this); }

    bool ready() const override { return _appSettings() && _logSettings(); }

    QVariant follow(Setting setting, QObject *context, Follower follower) const override
    {
        AppSettings *const appSettings = _appSettings();
        LogManagerSettings *const logSettings = _logSettings();
        // An invalid QVariant here means that nothing was connected either, so a caller that wants
        // updates has to call again once ready() is true.
        if (!appSettings || !logSettings) {
            return QVariant();
        }
        // The directory is not a fact but a path supplied by the application settings, so the
        // lambda takes no value from the signal and reads the path again. As with the facts below,
        // destroying the context ends the connection.
        if (setting == LogDirectory) {
            (void) QObject::connect(appSettings, &AppSettings::savePathsChanged, context, [appSettings, follower]() {
                follower(appSettings->logSavePath());
            });
            return appSettings->logSavePath();
        }
        Fact *const fact = _fact(setting, appSettings, logSettings);
        if (!fact) {
            return QVariant();
        }
        (void) QObject::connect(fact, &Fact::rawValueChanged, context, follower);
        return fact->rawValue();
    }

private:
    static AppSettings *_appSettings()
    {
        SettingsManager *const settingsManager = SettingsManager::instance();
        return settingsManager ? settingsManager->appSettings() : nullptr;
    }

    static LogManagerSettings *_logSettings()
    {
        SettingsManager *const settingsManager = SettingsManager::instance();
        return settingsManager ? settingsManager->logManagerSettings() : nullptr;
    }

    static Fact *_fact(Setting setting, AppSettings *appSettings, LogManagerSettings *logSettings)
    {
        switch (setting) {
        case DiskLoggingEnabled:
            return logSettings->diskLoggingEnabled();
        case MaxFileSizeMB:
            return logSettings->diskLoggingMaxFileSizeMB();
        case MaxBackupFiles:
            return logSettings->diskLoggingMaxBackupFiles();
        case TimestampAsElapsed:
            return appSettings->showAppLogTimestampAsElapsedTime();
        // Handled in follow() before this lookup, because no single fact holds it.
        case LogDirectory:
            break;
        }
        return nullptr;
    }
};

// Constructing this object is what performs the registration.
const SettingsManagerLogSource logSource;

} // namespace
