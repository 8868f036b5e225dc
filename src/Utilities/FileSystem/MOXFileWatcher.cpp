/*
 * Reports changes of files and directories in batches, by signal and by an optional callback for
 * each path. The slots behind QFileSystemWatcher put paths into pending sets, which drop
 * duplicates; _scheduleDelivery then delivers at once or through the single-shot timer, and
 * _processPendingChanges empties the sets. Persistent files have their parent directory watched
 * too, so that they are picked up again after being deleted or replaced. Paths are compared as
 * plain text, so a path must be spelled the same way in each call.
 */
#include "MOXFileWatcher.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(MOXFileWatcherLog, "Utilities.MOXFileWatcher")

MOXFileWatcher::MOXFileWatcher(QObject *parent)
    : QObject(parent)
    , _watcher(new QFileSystemWatcher(this))
    , _debounceTimer(new QTimer(this))
{
    _debounceTimer->setSingleShot(true);
    connect(_watcher, &QFileSystemWatcher::fileChanged, this, &MOXFileWatcher::_onFileChanged);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &MOXFileWatcher::_onDirectoryChanged);
    connect(_debounceTimer, &QTimer::timeout, this, &MOXFileWatcher::_processPendingChanges);
}

MOXFileWatcher::~MOXFileWatcher()
{
    clearAll();
}

void MOXFileWatcher::setDebounceDelay(int milliseconds)
{
    // A timer already running keeps its old delay. With 0 or less, changes are delivered without
    // the timer.
    _debounceDelay = milliseconds;
}

bool MOXFileWatcher::watchFile(const QString &filePath, ChangeCallback callback)
{
    if (!QFileInfo(filePath).isFile()) {
        qCWarning(MOXFileWatcherLog) << "Cannot watch missing file:" << filePath;
        return false;
    }
    // addPath returns false for a path it already watches, hence the look-up first. Watching a
    // file again replaces its callback, but an empty callback leaves the earlier one in place.
    if (!_watcher->files().contains(filePath) && !_watcher->addPath(filePath)) {
        qCWarning(MOXFileWatcherLog) << "Failed to watch file:" << filePath;
        return false;
    }
    if (callback) {
        _fileCallbacks.insert(filePath, std::move(callback));
    }
    return true;
}

bool MOXFileWatcher::watchDirectory(const QString &directoryPath, ChangeCallback callback)
{
    if (!QFileInfo(directoryPath).isDir()) {
        qCWarning(MOXFileWatcherLog) << "Cannot watch missing directory:" << directoryPath;
        return false;
    }
    if (!_watcher->directories().contains(directoryPath) && !_watcher->addPath(directoryPath)) {
        qCWarning(MOXFileWatcherLog) << "Failed to watch directory:" << directoryPath;
        return false;
    }
    if (callback) {
        _directoryCallbacks.insert(directoryPath, std::move(callback));
    }
    return true;
}

// The file may be absent, but its directory must exist. Pass an absolute path, because
// _onDirectoryChanged matches it by prefix against the absolute directory. Changes in that
// directory are reported through directoryChanged as well.
bool MOXFileWatcher::watchPersistentFile(const QString &filePath, ChangeCallback callback)
{
    const QString directory = QFileInfo(filePath).absolutePath();
    if (!_watcher->directories().contains(directory) && !_watcher->addPath(directory)) {
        qCWarning(MOXFileWatcherLog) << "Failed to watch directory:" << directory;
        return false;
    }
    _persistentFiles.insert(filePath);
    if (callback) {
        _fileCallbacks.insert(filePath, std::move(callback));
    }
    if (QFileInfo::exists(filePath) && !_watcher->files().contains(filePath)) {
        _watcher->addPath(filePath);
    }
    return true;
}

bool MOXFileWatcher::unwatchFile(const QString &filePath)
{
    _fileCallbacks.remove(filePath);
    _pendingFiles.remove(filePath);
    // A persistent file that is absent right now is not in the watcher, so this flag makes the
    // result true for it. The watch on its parent directory stays.
    const bool wasPersistent = _persistentFiles.remove(filePath);
    const bool removed = _watcher->files().contains(filePath) && _watcher->removePath(filePath);
    return removed || wasPersistent;
}

// Persistent files in this directory are no longer picked up again once its watch is gone.
bool MOXFileWatcher::unwatchDirectory(const QString &directoryPath)
{
    _directoryCallbacks.remove(directoryPath);
    _pendingDirectories.remove(directoryPath);
    return _watcher->directories().contains(directoryPath) && _watcher->removePath(directoryPath);
}

bool MOXFileWatcher::isWatchingFile(const QString &filePath) const
{
    return _watcher->files().contains(filePath) || _persistentFiles.contains(filePath);
}

bool MOXFileWatcher::isWatchingDirectory(const QString &directoryPath) const
{
    return _watcher->directories().contains(directoryPath);
}

void MOXFileWatcher::clearAll()
{
    const QStringList files = _watcher->files();
    // removePaths warns about an empty list, so both calls are guarded.
    if (!files.isEmpty()) {
        _watcher->removePaths(files);
    }
    const QStringList directories = _watcher->directories();
    if (!directories.isEmpty()) {
        _watcher->removePaths(directories);
    }
    _fileCallbacks.clear();
    _directoryCallbacks.clear();
    _persistentFiles.clear();
    // Changes still waiting for the timer are dropped, not delivered.
    _pendingFiles.clear();
    _pendingDirectories.clear();
    _debounceTimer->stop();
    qCDebug(MOXFileWatcherLog) << "Cleared all watches";
}

void MOXFileWatcher::_onFileChanged(const QString &path)
{
    qCDebug(MOXFileWatcherLog) << "File changed:" << path;
    if (_persistentFiles.contains(path) && !QFileInfo::exists(path)) {
        qCDebug(MOXFileWatcherLog) << "Persistent file deleted, waiting for recreation:" << path;
    }
    _pendingFiles.insert(path);
    _scheduleDelivery();
}

void MOXFileWatcher::_onDirectoryChanged(const QString &path)
{
    qCDebug(MOXFileWatcherLog) << "Directory changed:" << path;
    const QStringList watchedFiles = _watcher->files();
    for (const QString &file : std::as_const(_persistentFiles)) {
        // The watcher lets go of a file that is deleted or replaced, so a persistent file that
        // exists but is not watched has come back. It is queued as changed because the watcher saw
        // nothing of it in between.
        if (file.startsWith(path) && QFileInfo::exists(file) && !watchedFiles.contains(file)) {
            _watcher->addPath(file);
            qCDebug(MOXFileWatcherLog) << "Re-added persistent file:" << file;
            _pendingFiles.insert(file);
            _scheduleDelivery();
        }
    }
    _pendingDirectories.insert(path);
    _scheduleDelivery();
}

void MOXFileWatcher::_scheduleDelivery()
{
    if (_debounceDelay <= 0) {
        // A change that arrives while a batch is being delivered stays in the pending set, and the
        // loop in _processPendingChanges takes it up.
        if (!_processing) {
            _processPendingChanges();
        }
        return;
    }
    // Later changes do not restart the timer, so a steady stream cannot put delivery off: with a
    // delay of 100, changes at 0, 40 and 90 ms go out together at about 100 ms.
    if (!_debounceTimer->isActive()) {
        _debounceTimer->start(_debounceDelay);
    }
}

void MOXFileWatcher::_processPendingChanges()
{
    if (_processing) {
        return;
    }
    _processing = true;
    // With a positive delay one pass is enough, since changes made meanwhile start the timer
    // again.
    do {
        // The sets are emptied before delivery, so callbacks can add new changes without touching
        // the sets being walked.
        const QSet<QString> files = std::exchange(_pendingFiles, {});
        const QSet<QString> directories = std::exchange(_pendingDirectories, {});
        for (const QString &file : files) {
            emit fileChanged(file);
            // The look-up comes after the signal, so a slot that unwatches the file also stops its
            // callback.
            const auto callback = _fileCallbacks.constFind(file);
            if (callback != _fileCallbacks.constEnd() && callback.value()) {
                // The copy keeps the function alive while it runs, even if it unwatches its own
                // path and so erases the stored one.
                const ChangeCallback call = callback.value();
                call(file);
            }
        }
        for (const QString &directory : directories) {
            emit directoryChanged(directory);
            const auto callback = _directoryCallbacks.constFind(directory);
            if (callback != _directoryCallbacks.constEnd() && callback.value()) {
                const ChangeCallback call = callback.value();
                call(directory);
            }
        }
    } while (_debounceDelay <= 0 && (!_pendingFiles.isEmpty() || !_pendingDirectories.isEmpty()));
    _processing = false;
}
