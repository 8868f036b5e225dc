#pragma once

#include <QtCore/QVariant>

#include <functional>

class QObject;

// The settings the log manager follows: the log folder, disk logging and its limits, and the log
// viewer's timestamp column. The settings groups live above the logging code, so the log manager
// knows them only through this interface; the settings layer provides the one source and hands it
// to LogManager::setSettingsSource while statics are initialised.
class LogManagerSettingsSource
{
public:
    enum Setting {
        LogDirectory,        // the save path's "Logs" folder (empty when the save path is unusable)
        DiskLoggingEnabled,  // bool
        MaxFileSizeMB,       // integer, MiB
        MaxBackupFiles,      // integer
        TimestampAsElapsed,  // bool: the viewer shows elapsed time instead of the time of day
    };

    using Follower = std::function<void(const QVariant &value)>;

    virtual ~LogManagerSettingsSource() = default;

    // False while the settings groups do not exist yet.
    virtual bool ready() const = 0;
    // The setting's value now; `follower` receives each later value for as long as `context` lives.
    virtual QVariant follow(Setting setting, QObject *context, Follower follower) const = 0;
};
