/*
 * Turns directory change events into a serial extraction pipeline driven by signals. A change
 * event is compared with _knownFiles, new names pass the format filter, and each match is
 * announced and, with auto-decompress on, started or appended to _pendingArchives. A started
 * archive goes through _startExtraction, the stability timer and _runExtraction to the shared
 * _job, whose finished signal settles the result and starts the next in line. _extracting is true
 * from the stability wait until the result is settled, and callers of _startExtraction check it
 * first so that two runs never overlap.
 */
#include "MOXArchiveWatcher.h"
#include "MOXCompressionJob.h"
#include "MOXFileWatcher.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(MOXArchiveWatcherLog, "Utilities.MOXArchiveWatcher")

MOXArchiveWatcher::MOXArchiveWatcher(QObject *parent)
    : QObject(parent)
    , _fileWatcher(new MOXFileWatcher(this))
    , _stabilityTimer(new QTimer(this))
{
    _fileWatcher->setDebounceDelay(500);
    connect(_fileWatcher, &MOXFileWatcher::directoryChanged, this, &MOXArchiveWatcher::_onDirectoryChanged);
    connect(_fileWatcher, &MOXFileWatcher::fileChanged, this, &MOXArchiveWatcher::_onWatchedFileChanged);
    // Single shot, because _checkStability itself decides whether another wait is needed and
    // restarts the timer.
    _stabilityTimer->setSingleShot(true);
    connect(_stabilityTimer, &QTimer::timeout, this, &MOXArchiveWatcher::_checkStability);
}

MOXArchiveWatcher::~MOXArchiveWatcher()
{
    _stabilityTimer->stop();
    if (_job && _job->isRunning()) {
        // Set before cancel(), so that a finished signal arriving from the cancelled job takes the
        // short way out of _onExtractionFinished and starts no further archive.
        _cancelRequested = true;
        _job->cancel();
    }
}

void MOXArchiveWatcher::setAutoDecompress(bool autoDecompress)
{
    if (_autoDecompress == autoDecompress) {
        return;
    }
    _autoDecompress = autoDecompress;
    emit autoDecompressChanged(_autoDecompress);
}

void MOXArchiveWatcher::setOutputDirectory(const QString &directory)
{
    if (_outputDirectory == directory) {
        return;
    }
    _outputDirectory = directory;
    emit outputDirectoryChanged(_outputDirectory);
}

bool MOXArchiveWatcher::watchDirectory(const QString &directoryPath)
{
    // _knownFiles is looked up by exact string, so this cleaned absolute path is the key that
    // unwatchDirectory rebuilds and that directoryChanged has to report.
    const QString path = QDir::cleanPath(QFileInfo(directoryPath).absoluteFilePath());
    if (!_fileWatcher->watchDirectory(path)) {
        return false;
    }
    QSet<QString> present;
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : files) {
        present.insert(info.absoluteFilePath());
    }
    _knownFiles.insert(path, present);
    qCDebug(MOXArchiveWatcherLog) << "Watching directory:" << path;
    return true;
}

bool MOXArchiveWatcher::unwatchDirectory(const QString &directoryPath)
{
    // Only the watch and the snapshot go away; archives from this directory that are already
    // queued or running are still extracted.
    const QString path = QDir::cleanPath(QFileInfo(directoryPath).absoluteFilePath());
    _knownFiles.remove(path);
    return _fileWatcher->unwatchDirectory(path);
}

// Size -1 with an invalid time stands for a missing file. An existing file has size 0 or more, so
// callers test the sign of size to tell an empty file from one that is gone.
MOXArchiveWatcher::FileState MOXArchiveWatcher::_fileState(const QString &path)
{
    const QFileInfo info(path);
    FileState state;
    if (info.exists()) {
        state.size = info.size();
        state.modified = info.lastModified();
    }
    return state;
}

void MOXArchiveWatcher::_onDirectoryChanged(const QString &path)
{
    qCDebug(MOXArchiveWatcherLog) << "Directory changed:" << path;
    if (!QFileInfo(path).isDir()) {
        return;
    }
    QSet<QString> present;
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : files) {
        present.insert(info.absoluteFilePath());
    }
    // With a.zip known and a.zip and b.zip present, only b.zip is new. The whole snapshot is
    // replaced, so a deleted name is forgotten and counts as new if it comes back.
    const QSet<QString> newFiles = present - _knownFiles.value(path);
    _knownFiles.insert(path, present);
    for (const QString &file : newFiles) {
        _processDetectedFile(file);
    }
}

bool MOXArchiveWatcher::_shouldProcess(const QString &filePath) const
{
    const MOXCompression::Format format = MOXCompression::detectFormat(filePath);
    switch (_filterMode) {
    case Archives:
        return MOXCompression::isArchiveFormat(format);
    case Compressed:
        return MOXCompression::isCompressionFormat(format);
    case Both:
        return MOXCompression::isArchiveFormat(format) || MOXCompression::isCompressionFormat(format);
    }
    // Reached only when _filterMode holds a number outside the enum; nothing is processed then.
    return false;
}

void MOXArchiveWatcher::_processDetectedFile(const QString &filePath)
{
    if (!_shouldProcess(filePath)) {
        return;
    }
    const MOXCompression::Format format = MOXCompression::detectFormat(filePath);
    qCDebug(MOXArchiveWatcherLog) << "Detected archive:" << filePath << "format:" << MOXCompression::formatName(format);
    // Emitted whether or not extraction follows, and before _autoDecompress is read, so a directly
    // connected slot can still switch extraction on or off for this very file.
    emit archiveDetected(filePath, format);

    if (!_autoDecompress) {
        return;
    }
    if (_extracting) {
        // A path appears at most once in the queue, and the archive being worked on is not queued
        // behind itself.
        if (filePath != _currentArchive && !_pendingArchives.contains(filePath)) {
            _pendingArchives.append(filePath);
            qCDebug(MOXArchiveWatcherLog) << "Queued for extraction:" << filePath;
        }
        return;
    }
    _startExtraction(filePath);
}

void MOXArchiveWatcher::_startExtraction(const QString &archivePath)
{
    // Returning before _setExtracting(true) leaves the watcher idle, which lets the loop in
    // _startNextPending move on to the next path.
    if (!QFileInfo::exists(archivePath)) {
        qCWarning(MOXArchiveWatcherLog) << "Archive no longer exists:" << archivePath;
        return;
    }
    _currentArchive = archivePath;
    _cancelRequested = false;
    _setExtracting(true);
    _onExtractionProgress(0.0);

    // A file that is still being written must not be taken: wait until it stops changing.
    _currentState = _fileState(archivePath);
    if (_stabilityInterval <= 0) {
        _runExtraction();
    } else {
        _stabilityTimer->start(_stabilityInterval);
    }
}

// Compares two samples taken one interval apart. If the first shows 4096 bytes and the second
// 9000, the second becomes the new reference and the wait starts over; extraction begins when two
// samples in a row agree in both size and time.
void MOXArchiveWatcher::_checkStability()
{
    const FileState state = _fileState(_currentArchive);
    if (state.size < 0) {
        qCWarning(MOXArchiveWatcherLog) << "Archive no longer exists:" << _currentArchive;
        _currentArchive.clear();
        _goIdle();
        _startNextPending();
        return;
    }
    if (!(state == _currentState)) {
        qCDebug(MOXArchiveWatcherLog) << "Waiting for file to settle:" << _currentArchive;
        _currentState = state;
        _stabilityTimer->start(_stabilityInterval);
        return;
    }
    _runExtraction();
}

void MOXArchiveWatcher::_runExtraction()
{
    const QString archivePath = _currentArchive;
    const QString outputDirectory = _outputDirectory.isEmpty() ? QFileInfo(archivePath).absolutePath() : _outputDirectory;
    const bool isArchive = MOXCompression::isArchiveFormat(MOXCompression::detectFormat(archivePath));
    qCDebug(MOXArchiveWatcherLog) << "Starting extraction:" << archivePath << "to" << outputDirectory
                                  << (isArchive ? "(archive)" : "(compressed file)");

    // The job is created on first use and kept for later runs. Connecting here and not per run
    // matters: a second connection would handle each finish twice.
    if (!_job) {
        _job = new MOXCompressionJob(this);
        connect(_job, &MOXCompressionJob::progressChanged, this, &MOXArchiveWatcher::_onExtractionProgress);
        connect(_job, &MOXCompressionJob::finished, this, &MOXArchiveWatcher::_onExtractionFinished);
    }
    // The state that extraction starts from; a change during the run means the file was not
    // complete yet.
    _currentState = _fileState(archivePath);
    if (isArchive) {
        _job->extractArchive(archivePath, outputDirectory);
    } else {
        // Only the file name of the stripped path is used, so the result lands in the output
        // directory and not beside the source. If /in/log.gz is stripped to /in/log and the output
        // directory is /out, the target is /out/log.
        const QString outputName = QFileInfo(MOXCompression::strippedOutputPath(archivePath)).fileName();
        _job->decompressFile(archivePath, outputDirectory + QLatin1Char('/') + outputName);
    }
}

void MOXArchiveWatcher::_onExtractionProgress(double progress)
{
    // qFuzzyCompare is relative to the smaller value, so against 0.0 only an exact zero counts as
    // equal. The resets to 0.0 therefore get through whenever progress had moved at all.
    if (qFuzzyCompare(progress, _progress)) {
        return;
    }
    _progress = progress;
    emit progressChanged(_progress);
}

// Settles one run. A failure on a file that changed and still exists is queued again without
// extractionComplete; other uncancelled outcomes are reported. A failed file that stayed the same
// is also watched for a later change, while one that has vanished is just reported as failed.
void MOXArchiveWatcher::_onExtractionFinished(bool success)
{
    if (_cancelRequested) {
        _cancelRequested = false;
        _currentArchive.clear();
        _goIdle();
        return;
    }
    qCDebug(MOXArchiveWatcherLog) << "Extraction finished:" << _currentArchive << "success:" << success;
    const QString archivePath = _currentArchive;
    // Taken from the job now, because _startNextPending may hand the same job its next archive
    // before this method returns.
    const QString outputPath = _job->outputPath();
    const QString errorText = success ? QString() : _job->errorString();
    const FileState now = _fileState(archivePath);
    const bool changedMeanwhile = !(now == _currentState);

    if (!success && changedMeanwhile && now.size >= 0) {
        // The file grew or was replaced while it was read: try again once it has settled.
        qCDebug(MOXArchiveWatcherLog) << "Archive changed during extraction, retrying:" << archivePath;
        _currentArchive.clear();
        if (!_pendingArchives.contains(archivePath)) {
            _pendingArchives.append(archivePath);
        }
        // _goIdle has to come first: _startNextPending does nothing while _extracting is set. The
        // retried archive stands at the end of the queue and passes the stability wait again.
        _goIdle();
        _startNextPending();
        return;
    }

    if (success && _removeSource) {
        // A source that vanished during the run has size -1 and so counts as changed too; no
        // removal is attempted for it.
        if (changedMeanwhile) {
            qCWarning(MOXArchiveWatcherLog) << "Source archive changed during extraction, kept:" << archivePath;
        } else if (QFile::remove(archivePath)) {
            qCDebug(MOXArchiveWatcherLog) << "Removed source archive:" << archivePath;
        } else {
            qCWarning(MOXArchiveWatcherLog) << "Failed to remove source archive:" << archivePath;
        }
    }

    if (!success && now.size >= 0) {
        // A copy that paused for longer than the stability interval looks complete but is not:
        // when the file changes again it gets another try once it has settled.
        _retryWhenChanged(archivePath);
    }

    // Sent while _currentArchive and _extracting still describe this run, so a directly connected
    // slot sees a consistent state.
    emit extractionComplete(archivePath, outputPath, success, errorText);
    _currentArchive.clear();
    _goIdle();
    _startNextPending();
}

void MOXArchiveWatcher::_setExtracting(bool extracting)
{
    if (_extracting == extracting) {
        return;
    }
    _extracting = extracting;
    emit extractingChanged(_extracting);
}

void MOXArchiveWatcher::_goIdle()
{
    _setExtracting(false);
    _onExtractionProgress(0.0);
}

void MOXArchiveWatcher::_startNextPending()
{
    // An archive that vanished while it waited is skipped, and the next one is started.
    while (!_extracting && !_pendingArchives.isEmpty()) {
        // takeFirst keeps the order of arrival and removes the path before it starts, so the same
        // file can be queued again if its run has to be repeated.
        _startExtraction(_pendingArchives.takeFirst());
    }
}

void MOXArchiveWatcher::_retryWhenChanged(const QString &archivePath)
{
    if (_failedArchives.contains(archivePath)) {
        return;
    }
    // A path enters _failedArchives only when its watch was set up, so the set mirrors the file
    // watches that _onWatchedFileChanged has to take down.
    if (_fileWatcher->watchFile(archivePath)) {
        _failedArchives.insert(archivePath);
        qCDebug(MOXArchiveWatcherLog) << "Retrying when it changes:" << archivePath;
    }
}

void MOXArchiveWatcher::_onWatchedFileChanged(const QString &path)
{
    // remove() is both test and clean-up: a second report for the same path finds nothing and is
    // ignored. Each failure thus earns one retry, and another failure arms the watch again through
    // _retryWhenChanged.
    if (!_failedArchives.remove(path)) {
        return;
    }
    _fileWatcher->unwatchFile(path);
    if (!QFileInfo::exists(path)) {
        return; // gone: a new file of that name is reported by its directory
    }
    qCDebug(MOXArchiveWatcherLog) << "Failed archive changed, trying again:" << path;
    if (_extracting) {
        if (path != _currentArchive && !_pendingArchives.contains(path)) {
            _pendingArchives.append(path);
        }
        return;
    }
    _startExtraction(path);
}
