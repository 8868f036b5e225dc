/*
 * Keeps a file system watch on those listed directories that exist, looks through the list again
 * at each change so that directories created later are picked up, and then announces the change.
 */
#include "JoystickDeviceWatch.h"

#include <QtCore/QFileInfo>

MOX_LOGGING_CATEGORY(JoystickDeviceWatchLog, "Joystick.JoystickDeviceWatch")

JoystickDeviceWatch::JoystickDeviceWatch(const QStringList &directories, QObject *parent)
    : QObject(parent)
    , _directories(directories)
{
    (void) connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &directory) {
        qCDebug(JoystickDeviceWatchLog) << "Device directory changed:" << directory;
        _watchExisting();
        emit changed();
    });
    _watchExisting();
}

QStringList JoystickDeviceWatch::defaultDirectories()
{
    return {QStringLiteral("/dev"), QStringLiteral("/dev/input")};
}

void JoystickDeviceWatch::_watchExisting()
{
    const QStringList current = _watcher.directories();
    for (const QString &directory : std::as_const(_directories)) {
        // Comparing with the watcher's own list means a repeated call adds only the directories it
        // does not hold yet.
        if (!current.contains(directory) && QFileInfo(directory).isDir()) {
            if (!_watcher.addPath(directory)) {
                qCWarning(JoystickDeviceWatchLog) << "Cannot watch" << directory;
            }
        }
    }
}
