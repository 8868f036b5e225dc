#pragma once

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(JoystickDeviceWatchLog)

/// Tells when device nodes appear or vanish in the directories where the system puts input
/// devices, without waking up in between (the kernel's file notifications). A directory that
/// does not exist yet is watched from when its parent, also watched, shows it.
class JoystickDeviceWatch : public QObject
{
    Q_OBJECT

public:
    explicit JoystickDeviceWatch(const QStringList &directories, QObject *parent = nullptr);

    /// Where joysticks and game controllers show up on this system: evdev nodes in /dev/input,
    /// hidraw nodes in /dev.
    static QStringList defaultDirectories();

    /// The directories watched now (those of the list that exist).
    QStringList watched() const { return _watcher.directories(); }

signals:
    void changed();

private:
    void _watchExisting();

    QStringList _directories;
    QFileSystemWatcher _watcher;
};
