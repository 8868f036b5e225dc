#pragma once

// Debounced file-system watching: changes of watched files and directories are collected for a
// short delay and then delivered once per path, as signals and to the callback registered for
// that path. Persistent files are watched through deletion and re-creation.
//
// Lives on one thread; callbacks run on it.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>

#include "MOXLoggingCategory.h"

class QFileSystemWatcher;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(MOXFileWatcherLog)

class MOXFileWatcher : public QObject
{
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const QString &path)>;

    explicit MOXFileWatcher(QObject *parent = nullptr);
    ~MOXFileWatcher() override;

    // 0 or less delivers every change at once.
    void setDebounceDelay(int milliseconds);
    int debounceDelay() const { return _debounceDelay; }

    // Watches an existing file or directory; the callback (optional) gets its changes.
    bool watchFile(const QString &filePath, ChangeCallback callback = ChangeCallback());
    bool watchDirectory(const QString &directoryPath, ChangeCallback callback = ChangeCallback());
    // Watches a file through deletion and re-creation; its directory is watched as well.
    bool watchPersistentFile(const QString &filePath, ChangeCallback callback = ChangeCallback());

    bool unwatchFile(const QString &filePath);
    bool unwatchDirectory(const QString &directoryPath);

    bool isWatchingFile(const QString &filePath) const;
    bool isWatchingDirectory(const QString &directoryPath) const;

    void clearAll();

signals:
    void fileChanged(const QString &path);
    void directoryChanged(const QString &path);

private slots:
    void _onFileChanged(const QString &path);
    void _onDirectoryChanged(const QString &path);
    void _processPendingChanges();

private:
    void _scheduleDelivery();

    QFileSystemWatcher *_watcher = nullptr;
    QHash<QString, ChangeCallback> _fileCallbacks;
    QHash<QString, ChangeCallback> _directoryCallbacks;
    QSet<QString> _persistentFiles;
    int _debounceDelay = 100;
    QTimer *_debounceTimer = nullptr;
    QSet<QString> _pendingFiles;
    QSet<QString> _pendingDirectories;
    bool _processing = false;
};
