/*
 * Runs one FTP operation at a time on the vehicle's FTPManager, and browses and extracts archives
 * on the station. _operation is the gate: _refuseWhileBusy() turns a second request away, _begin()
 * sets it, and a failed start or the matching completion handler clears it through _reset().
 * Results come later by the manager's signals, and a completion that does not match the active
 * operation is ignored. Extraction has its own flag, _extracting, so it can run beside an FTP
 * operation; the two share only the error string.
 */
#include "FTPController.h"

#include "FTPManager.h"
#include "MOXArchiveModel.h"
#include "MOXCompression.h"
#include "MOXCompressionJob.h"
#include "MOXFileHelper.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cmath>

MOX_LOGGING_CATEGORY(FTPControllerLog, "Vehicle.FTPController")

namespace FTPControllerDetail {

// Progress steps no larger than this are not signalled, so a repeated value causes no update.
constexpr float progressEpsilon = 1.1920929e-7f;

bool isArchive(const QString &path)
{
    return MOXCompression::isArchiveFormat(MOXCompression::detectFormat(path));
}

} // namespace FTPControllerDetail

// The active vehicle is taken once, at construction. With no manager instance or no active vehicle
// the pointer is null and FTP requests are refused.
FTPController::FTPController(QObject *parent)
    : FTPController(MultiVehicleManager::instance() ? MultiVehicleManager::instance()->activeVehicle() : nullptr, parent)
{
}

FTPController::FTPController(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _ftp(vehicle ? vehicle->ftpManager() : nullptr)
    , _archiveModel(new MOXArchiveModel(this))
{
    // Nothing is connected without an FTP manager. The archive methods do not use it and still
    // work.
    if (!_ftp) {
        qCWarning(FTPControllerLog) << "No active vehicle: file operations are refused";
        return;
    }
    (void) connect(_ftp, &FTPManager::downloadComplete, this, &FTPController::_handleDownloadComplete);
    (void) connect(_ftp, &FTPManager::uploadComplete, this, &FTPController::_handleUploadComplete);
    (void) connect(_ftp, &FTPManager::listDirectoryComplete, this, &FTPController::_handleDirectoryComplete);
    (void) connect(_ftp, &FTPManager::deleteComplete, this, &FTPController::_handleDeleteComplete);
    (void) connect(_ftp, &FTPManager::commandProgress, this, &FTPController::_handleCommandProgress);
}

// Ids outside 1 to 255 become 1, so 0, -1 and 256 all give 1. Without the range check the cast
// would turn 256 into 0.
uint8_t FTPController::_componentId(int componentId)
{
    return ((componentId < 1) || (componentId > 255)) ? uint8_t(1) : static_cast<uint8_t>(componentId);
}

void FTPController::_setBusy(bool busy)
{
    if (busy != _busy) {
        _busy = busy;
        emit busyChanged();
    }
}

void FTPController::_setErrorString(const QString &error)
{
    if (error != _errorString) {
        _errorString = error;
        emit errorStringChanged();
    }
}

void FTPController::_setProgress(float progress)
{
    if (std::fabs(progress - _progress) > FTPControllerDetail::progressEpsilon) {
        _progress = progress;
        emit progressChanged();
    }
}

// Returns true when the request must not start, with the reason in the error string. The test is
// on _operation, not _busy: the completion handlers clear _busy first, so a slot on busyChanged
// that asks for a new operation is still refused.
bool FTPController::_refuseWhileBusy()
{
    if (!_ftp) {
        _setErrorString(tr("No vehicle is connected"));
        return true;
    }
    if (_operation != Operation::None) {
        _setErrorString(tr("Another FTP operation is in progress"));
        return true;
    }
    return false;
}

// Has to run before the manager is asked to start, because a completion signalled from inside that
// call would be ignored while _operation is None. The previous error is cleared here, so a check
// that fails must set its own error without coming this far.
void FTPController::_begin(Operation operation, bool resetProgress)
{
    _setErrorString(QString());
    _setBusy(true);
    _operation = operation;
    emit activeOperationChanged();
    // Progress is signalled here even if it was already 0.
    if (resetProgress) {
        _progress = 0.0f;
        emit progressChanged();
    }
}

// Leaves _busy and the error string alone: callers clear the first themselves, and the second must
// stay readable after a failure.
void FTPController::_reset()
{
    if (_operation != Operation::None) {
        _operation = Operation::None;
        emit activeOperationChanged();
    }
    _setProgress(0.0f);
}

// Returns false with the error string set when the listing cannot start, without a completion
// signal. On success the entries arrive in _handleDirectoryComplete().
bool FTPController::listDirectory(const QString &uri, int componentId)
{
    if (_refuseWhileBusy()) {
        return false;
    }
    // Kept because the new path is announced before the start; if the manager refuses, the old
    // path is put back and announced again.
    const QString previousPath = _currentPath;
    if (!_directoryEntries.isEmpty()) {
        _directoryEntries.clear();
        emit directoryEntriesChanged();
    }
    _currentPath = uri;
    emit currentPathChanged();
    _begin(Operation::List, true);
    if (!_ftp->listDirectory(_componentId(componentId), uri)) {
        qCWarning(FTPControllerLog) << "Failed to start list operation for" << uri;
        _setErrorString(tr("Failed to list %1").arg(uri));
        _currentPath = previousPath;
        emit currentPathChanged();
        _setBusy(false);
        _reset();
        return false;
    }
    return true;
}

// Each refusal or failed start also emits downloadComplete with an empty path and the error, so a
// listener needs only that signal to learn the outcome.
bool FTPController::downloadFile(const QString &uri, const QString &localDir, const QString &fileName, int componentId)
{
    if (_refuseWhileBusy()) {
        emit downloadComplete(QString(), _errorString);
        return false;
    }
    if (!MOXFileHelper::ensureDirectoryExists(localDir)) {
        _setErrorString(tr("Could not create directory %1").arg(localDir));
        emit downloadComplete(QString(), _errorString);
        return false;
    }
    const QString directory = QDir(localDir).absolutePath();
    // The previous result is cleared before the start, so its path cannot be taken for the file of
    // this download.
    if (!_lastDownloadFile.isEmpty()) {
        _lastDownloadFile.clear();
        emit lastDownloadFileChanged();
    }
    _begin(Operation::Download, true);
    if (!_ftp->download(_componentId(componentId), uri, directory, fileName, true)) {
        qCWarning(FTPControllerLog) << "Failed to start download" << uri << directory;
        _setErrorString(tr("Failed to download %1").arg(uri));
        _setBusy(false);
        _reset();
        // Emitted after _reset(), so a slot may start the next operation straight away.
        emit downloadComplete(QString(), _errorString);
        return false;
    }
    return true;
}

bool FTPController::uploadFile(const QString &localFile, const QString &uri, int componentId)
{
    if (_refuseWhileBusy()) {
        emit uploadComplete(QString(), _errorString);
        return false;
    }
    const QFileInfo info(localFile);
    // A directory exists but is not a file, so it is rejected here too, before anything reaches
    // the manager.
    if (!info.exists() || !info.isFile()) {
        _setErrorString(tr("File %1 does not exist").arg(localFile));
        emit uploadComplete(QString(), _errorString);
        return false;
    }
    if (!_lastUploadTarget.isEmpty()) {
        _lastUploadTarget.clear();
        emit lastUploadTargetChanged();
    }
    _begin(Operation::Upload, true);
    if (!_ftp->upload(_componentId(componentId), uri, info.absoluteFilePath())) {
        qCWarning(FTPControllerLog) << "Failed to start upload" << localFile << uri;
        _setErrorString(tr("Failed to upload %1").arg(info.fileName()));
        _setBusy(false);
        _reset();
        emit uploadComplete(QString(), _errorString);
        return false;
    }
    return true;
}

bool FTPController::deleteFile(const QString &uri, int componentId)
{
    if (_refuseWhileBusy()) {
        emit deleteComplete(QString(), _errorString);
        return false;
    }
    // A delete shows no progress, so the progress value is left untouched.
    _begin(Operation::Delete, false);
    if (!_ftp->deleteFile(_componentId(componentId), uri)) {
        qCWarning(FTPControllerLog) << "Failed to start delete" << uri;
        _setErrorString(tr("Failed to delete %1").arg(uri));
        _setBusy(false);
        _reset();
        emit deleteComplete(QString(), _errorString);
        return false;
    }
    return true;
}

// Only passes the request on. The controller stays busy, and refuses new operations, until the
// manager's completion signal reaches the matching handler.
void FTPController::cancelActiveOperation()
{
    if (!_ftp) {
        return;
    }
    switch (_operation) {
    case Operation::List: _ftp->cancelListDirectory(); break;
    case Operation::Download: _ftp->cancelDownload(); break;
    case Operation::Upload: _ftp->cancelUpload(); break;
    case Operation::Delete: _ftp->cancelDelete(); break;
    case Operation::None: break;
    }
}

void FTPController::_handleDownloadComplete(const QString &filePath, const QString &error)
{
    if (_operation != Operation::Download) {
        return;
    }
    _setBusy(false);
    // An empty path does not count as a download even without an error; both must be right for the
    // file to be recorded.
    if (error.isEmpty() && !filePath.isEmpty()) {
        _lastDownloadFile = filePath;
        _lastDownloadIsArchive = FTPControllerDetail::isArchive(filePath);
        _setErrorString(QString());
    } else {
        _setErrorString(error);
        _lastDownloadFile.clear();
        _lastDownloadIsArchive = false;
    }
    // One signal serves both the path and the archive flag, so it follows the setting of both.
    emit lastDownloadFileChanged();
    // The gate opens before downloadComplete goes out, which lets a slot on that signal start
    // another operation without being refused.
    _reset();
    emit downloadComplete(filePath, error);
}

void FTPController::_handleUploadComplete(const QString &remotePath, const QString &error)
{
    if (_operation != Operation::Upload) {
        return;
    }
    _setBusy(false);
    if (error.isEmpty()) {
        _lastUploadTarget = remotePath;
        _setErrorString(QString());
    } else {
        // A failed upload leaves no target behind, and the change signal goes out in either case.
        _setErrorString(error);
        _lastUploadTarget.clear();
    }
    emit lastUploadTargetChanged();
    _reset();
    emit uploadComplete(remotePath, error);
}

void FTPController::_handleDirectoryComplete(const QStringList &entries, const QString &error)
{
    if (_operation != Operation::List) {
        return;
    }
    _setBusy(false);
    if (error.isEmpty()) {
        // listDirectory() has emptied the list already, so an empty directory causes no further
        // change signal. The end of a listing shows in busyChanged and activeOperationChanged.
        if (entries != _directoryEntries) {
            _directoryEntries = entries;
            emit directoryEntriesChanged();
        }
        _setErrorString(QString());
    } else {
        _setErrorString(error);
        if (!_directoryEntries.isEmpty()) {
            _directoryEntries.clear();
            emit directoryEntriesChanged();
        }
    }
    _reset();
}

void FTPController::_handleDeleteComplete(const QString &remotePath, const QString &error)
{
    if (_operation != Operation::Delete) {
        return;
    }
    _setBusy(false);
    // The manager's error is empty on success, so this one call both clears and reports.
    _setErrorString(error);
    _reset();
    emit deleteComplete(remotePath, error);
}

void FTPController::_handleCommandProgress(float value)
{
    // Progress reported during a listing or a delete is dropped.
    if ((_operation == Operation::Download) || (_operation == Operation::Upload)) {
        _setProgress(value);
    }
}

// ---- archives on the station ----

bool FTPController::browseArchive(const QString &archivePath)
{
    if (archivePath.isEmpty()) {
        _setErrorString(tr("No archive path specified"));
        return false;
    }
    if (!QFileInfo(archivePath).isFile()) {
        _setErrorString(tr("Archive file not found: %1").arg(archivePath));
        return false;
    }
    // The format is detected only once the path is known to be a file. The model keeps its
    // previous archive when any check fails.
    if (!FTPControllerDetail::isArchive(archivePath)) {
        _setErrorString(tr("Not a supported archive format: %1").arg(archivePath));
        return false;
    }
    _archiveModel->setArchivePath(archivePath);
    _setErrorString(QString());
    return true;
}

bool FTPController::extractArchive(const QString &archivePath, const QString &outputDir)
{
    // A single job serves all extractions, and its output directory is held in one field, so a
    // second extraction has to wait for the first.
    if (_extracting) {
        _setErrorString(tr("Extraction already in progress"));
        return false;
    }
    if (archivePath.isEmpty()) {
        _setErrorString(tr("No archive path specified"));
        return false;
    }
    const QFileInfo archiveInfo(archivePath);
    if (!archiveInfo.isFile()) {
        _setErrorString(tr("Archive file not found: %1").arg(archivePath));
        return false;
    }
    // Without an output directory the archive is unpacked beside itself: /logs/a.zip goes to
    // /logs.
    const QString directory = outputDir.isEmpty() ? archiveInfo.absolutePath() : outputDir;
    if (!MOXFileHelper::ensureDirectoryExists(directory)) {
        _setErrorString(tr("Could not create output directory: %1").arg(directory));
        return false;
    }
    // Kept as a field because _handleExtractionFinished() reports it when the job is done.
    _extractionOutputDir = QDir(directory).absolutePath();
    // The job is created and connected on first use and then reused; connecting again on each call
    // would run the handlers several times per signal.
    if (!_extractionJob) {
        _extractionJob = new MOXCompressionJob(this);
        (void) connect(_extractionJob, &MOXCompressionJob::progressChanged, this, &FTPController::_handleExtractionProgress);
        (void) connect(_extractionJob, &MOXCompressionJob::finished, this, &FTPController::_handleExtractionFinished);
    }
    // Set before the job starts, so that a job finishing at once finds the flag set and its
    // handler can clear it.
    _extracting = true;
    _extractionProgress = 0.0f;
    emit extractingChanged();
    emit extractionProgressChanged();
    _extractionJob->extractArchive(archiveInfo.absoluteFilePath(), _extractionOutputDir);
    return true;
}

// The flag stays set until the job signals that it has finished.
void FTPController::cancelExtraction()
{
    if (_extractionJob && _extracting) {
        _extractionJob->cancel();
    }
}

void FTPController::_handleExtractionProgress(double progress)
{
    const float value = static_cast<float>(progress);
    if (std::fabs(value - _extractionProgress) > FTPControllerDetail::progressEpsilon) {
        _extractionProgress = value;
        emit extractionProgressChanged();
    }
}

void FTPController::_handleExtractionFinished(bool success)
{
    // Cleared before extractionComplete is emitted, so a slot on that signal is not turned away
    // when it starts another extraction.
    _extracting = false;
    emit extractingChanged();
    if (success) {
        _setErrorString(QString());
        emit extractionComplete(_extractionOutputDir, QString());
    } else {
        // A general text stands in when the job gives no reason, so a failure never comes with an
        // empty error, which listeners would read as success.
        const QString error = (_extractionJob && !_extractionJob->errorString().isEmpty()) ? _extractionJob->errorString() : tr("Extraction failed");
        _setErrorString(error);
        emit extractionComplete(QString(), error);
    }
    // Progress returns to 0 after success and failure alike.
    _extractionProgress = 0.0f;
    emit extractionProgressChanged();
}
