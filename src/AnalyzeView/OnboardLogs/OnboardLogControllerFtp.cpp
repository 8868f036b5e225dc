// The onboard logs over MAVLink FTP: the folder walk of the vehicle's log folder, the copy queue,
// the delete queue and the fallbacks to the log messages.

#include "OnboardLogController.h"

#include "FTPManager.h"
#include "MAVLinkLib.h"
#include "MOXOnboardLogEntry.h"
#include "OnboardLogFileNames.h"
#include "OnboardLogFtpListing.h"
#include "OnboardLogTransferRate.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtCore/QFile>

// Clearing the stage, the current download and the erase flag makes the completion handlers drop
// answers that still arrive for earlier work. Nothing is canceled in the FTP manager here.
// Clearing _ftpDisabled lifts the switch to the log messages that an earlier failure set. The root
// path and its fallback flag are left alone, since _ftpStartListing sets both.
void OnboardLogController::_ftpReset()
{
    _listingStage = ListingStage::Idle;
    _pendingFolders.clear();
    _downloadQueue.clear();
    _deleteQueue.clear();
    _nextEntryId = 0;
    _erasing = false;
    _currentDownload.clear();
    _ftpDisabled = false;
    _downloadErrors = false;
}

// Only a manager that reports Unsupported gives true; no vehicle, no manager or another state
// gives false.
bool OnboardLogController::_ftpTimedListingUnsupported() const
{
    return _vehicle && _vehicle->ftpManager() && (_vehicle->ftpManager()->listWithTimeState() == FTPManager::ListSupport::Unsupported);
}

bool OnboardLogController::_ftpVehicleSilent() const
{
    return _vehicle && _vehicle->ftpManager() && _vehicle->ftpManager()->vehicleSilent();
}

// Each listing starts again at the generic log folder with entry ids from 0, and with one try of
// the firmware's own folder still open.
void OnboardLogController::_ftpStartListing()
{
    _setTransport(Transport::Ftp);
    _pendingFolders.clear();
    _nextEntryId = 0;
    _rootPath = QStringLiteral("@MAV_LOG");
    _rootFallbackTried = false;
    _setRequestingList(true);
    _ftpListRoot();
}

// Runs once per root path, so at most twice in a listing. A request that can't even be started
// goes straight to the log messages, without the firmware folder being tried.
void OnboardLogController::_ftpListRoot()
{
    _listingStage = ListingStage::Root;
    qCDebug(OnboardLogControllerLog) << "ftp: listing root" << _rootPath;
    if (!_vehicle || !_vehicle->ftpManager()->listDirectory(ftpComponentId, _rootPath)) {
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start root listing for" << _rootPath;
        _ftpFallbackToMessages();
    }
}

// Takes the answer to each listing request and picks the next step from the stage: root, then one
// subfolder after another. An answer while Idle belongs to a listing that was canceled, reset or
// given up, and is dropped.
void OnboardLogController::_ftpListDirComplete(const QStringList &dirList, const QString &errorMsg)
{
    if (_listingStage == ListingStage::Idle) {
        return;
    }
    if (errorMsg.isEmpty() && (_listingStage == ListingStage::Root)) {
        qCDebug(OnboardLogControllerLog) << "ftp: raw entries for" << _rootPath << dirList;
        // Logs lying directly in the root are added with an empty folder name, before the
        // subfolders are queued.
        const int added = _ftpAddEntries(dirList, QString());
        _pendingFolders = OnboardLogFtpListing::folders(dirList, _ftpTimedListingUnsupported());
        qCDebug(OnboardLogControllerLog) << "ftp: root listing of" << _rootPath << "found" << added << "flat logs and" << _pendingFolders.count()
                                         << "subdirectories";
        // The stage must change before the next call: with no subfolder to list, that call
        // finishes the listing and sets Idle, which a later assignment would overwrite.
        _listingStage = ListingStage::Subfolders;
        _ftpListNextSubdir();
        return;
    }
    if (errorMsg.isEmpty()) {
        // The folder being listed stays at the head of the queue until its answer is here, so the
        // head names the folder these entries belong to. It is removed only after they are added.
        const QString folder = _pendingFolders.isEmpty() ? QString() : _pendingFolders.constFirst();
        const int added = _ftpAddEntries(dirList, folder);
        qCDebug(OnboardLogControllerLog) << "ftp:" << folder << "->" << added << "logs";
        if (!_pendingFolders.isEmpty()) {
            _pendingFolders.removeFirst();
        }
        _ftpListNextSubdir();
        return;
    }
    // Without a vehicle the generic type matches neither firmware below, so the error leads to the
    // log messages.
    const int firmware = _vehicle ? _vehicle->firmwareType() : MAV_AUTOPILOT_GENERIC;
    // The firmware's own log folder is worth a try only when the vehicle answers FTP at all: one
    // that never did would only cost the whole listing time-out once more.
    if ((_listingStage == ListingStage::Root) && !_rootFallbackTried && !_ftpVehicleSilent()
        && ((firmware == MAV_AUTOPILOT_PX4) || (firmware == MAV_AUTOPILOT_ARDUPILOTMEGA))) {
        const QString folder = (firmware == MAV_AUTOPILOT_PX4) ? QStringLiteral("/fs/microsd/log") : QStringLiteral("/APM/LOGS");
        qCDebug(OnboardLogControllerLog) << "ftp: root listing of" << _rootPath << "failed (" << errorMsg << "), falling back to" << folder;
        // Set before listing again, so that a failure of the second root ends in the log messages
        // instead of trying the same folder forever.
        _rootFallbackTried = true;
        _rootPath = folder;
        _ftpListRoot();
        return;
    }
    // An error in a subfolder ends here as well: the logs found so far are cleared and the whole
    // list is asked for again over the log messages.
    qCWarning(OnboardLogControllerLog) << "ftp: listing error:" << errorMsg;
    _ftpFallbackToMessages();
}

// Starts the listing of the first folder that accepts a request and leaves it at the head of the
// queue for _ftpListDirComplete. Folders whose request can't be started are skipped, so one of
// them doesn't end the walk. An empty queue ends the listing.
void OnboardLogController::_ftpListNextSubdir()
{
    while (!_pendingFolders.isEmpty()) {
        const QString path = _rootPath + QLatin1Char('/') + _pendingFolders.constFirst();
        qCDebug(OnboardLogControllerLog) << "ftp: listing subdir" << path;
        if (_vehicle && _vehicle->ftpManager()->listDirectory(ftpComponentId, path)) {
            return;
        }
        qCWarning(OnboardLogControllerLog) << "ftp: failed to list subdir" << path;
        _pendingFolders.removeFirst();
    }
    qCDebug(OnboardLogControllerLog) << "ftp: listing complete, found" << _model->count() << "logs";
    _listingStage = ListingStage::Idle;
    // Without the timed listing the logs have no dates, but what the plain listing found is kept:
    // only an empty one is worth a second try over the log messages.
    if ((_model->count() == 0) && _ftpTimedListingUnsupported()) {
        _ftpFallbackToMessages();
        return;
    }
    _setRequestingList(false);
}

// Ids run on across folders: two logs in the root get 0 and 1, and the first log of the next
// folder gets 2. Returns how many logs this answer added.
int OnboardLogController::_ftpAddEntries(const QStringList &dirList, const QString &folder)
{
    const QList<OnboardLogFtpListing::LogFile> files = OnboardLogFtpListing::logFiles(dirList, _rootPath, folder);
    for (const OnboardLogFtpListing::LogFile &file : files) {
        auto *entry = new MOXOnboardLogEntry(_nextEntryId++, file.time, file.size, true);
        entry->setFtpPath(file.path);
        entry->setStatus(tr("Available"));
        _appendEntry(entry);
    }
    return static_cast<int>(files.count());
}

// Gives up FTP until _ftpReset and starts the list over with the log messages. The stage goes to
// Idle first, so a late FTP answer can't add entries to the new list. The model is emptied because
// its entries carry FTP paths and ids of the abandoned walk.
void OnboardLogController::_ftpFallbackToMessages()
{
    qCDebug(OnboardLogControllerLog) << "ftp: transport failed, falling back to message based log download";
    _listingStage = ListingStage::Idle;
    _pendingFolders.clear();
    _ftpDisabled = true;
    _setTransport(Transport::Messages);
    _clearModel();
    emit selectionChanged();
    _anyListAnswer = false;
    _retries = 0;
    // From 0 to 0xFFFF asks for the whole list. The requesting state stays on from the FTP
    // listing, and the timer tells whether the request went out.
    _requestLogList(0, 0xFFFF);
    if (!_timer.isActive()) {
        // The request could not be sent: the listing ends here.
        _setRequestingList(false);
    }
}

// Rebuilds the queue from the selected entries that have an FTP path and downloads them one at a
// time. An empty path or an empty queue changes no downloading state.
void OnboardLogController::_ftpDownloadToDirectory(const QString &path)
{
    _downloadPath = path;
    if (_downloadPath.isEmpty()) {
        return;
    }
    _downloadQueue.clear();
    // Errors are counted per batch, so an earlier batch doesn't decide the transport after this
    // one.
    _downloadErrors = false;
    for (QObject *object : _model->objectList()) {
        // The cast is unchecked: the model must hold nothing but log entries.
        auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        if (entry->selected() && !entry->ftpPath().isEmpty()) {
            entry->setStatus(tr("Waiting"));
            _downloadQueue.append(entry);
        }
    }
    if (_downloadQueue.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: no selected logs have FTP paths for download";
        return;
    }
    qCDebug(OnboardLogControllerLog) << "ftp: queued" << _downloadQueue.count() << "logs for download to" << _downloadPath;
    // Must come before the queue starts: if no download can be started, the queue runs out within
    // the call and switches the state off again.
    _setDownloadingLogs(true);
    _ftpDownloadQueueNext();
}

void OnboardLogController::_ftpDownloadEntry(MOXOnboardLogEntry *entry)
{
    if (!_vehicle) {
        return;
    }
    entry->setSelected(false);
    // Set before the download starts, because progress and completion are ignored without a
    // current entry.
    _currentDownload = entry;
    _bytesDone = 0;
    _rate = 0.0;
    _rateTimer.restart();
    entry->setStatus(tr("Downloading"));

    // The local name is the last part of the remote path: "/APM/LOGS/7.BIN" gives "7.BIN". The
    // vehicle chooses that name, so one that fails the check is replaced by one built from the
    // entry id, such as "log_7.ulg" for id 7.
    QString name = entry->ftpPath().section(QLatin1Char('/'), -1);
    if (!OnboardLogFileNames::isSafeRemoteName(name)) {
        name = QStringLiteral("log_%1.ulg").arg(entry->id());
    }
    name = OnboardLogFileNames::uniqueFileName(_downloadPath, name);
    qCDebug(OnboardLogControllerLog) << "ftp: downloading" << entry->ftpPath() << "to" << (_downloadPath + name);
    if (!_vehicle->ftpManager()->download(ftpComponentId, entry->ftpPath(), _downloadPath, name, true)) {
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start download for" << entry->ftpPath();
        entry->setStatus(tr("Error"));
        _currentDownload.clear();
        // The error must be noted before moving on, since the queue reads the flag when it runs
        // out. This method and _ftpDownloadQueueNext call each other until a download starts or no
        // entry is left.
        _downloadErrors = true;
        _ftpDownloadQueueNext();
    }
}

// Turns the fraction done into bytes and a rate, at most twice a second. With a size of 2,000,000
// and a value of 0.25, 500,000 bytes are done.
void OnboardLogController::_ftpDownloadProgress(float value)
{
    if (!_currentDownload || (_rateTimer.elapsed() < 500)) {
        return;
    }
    const quint64 bytes = static_cast<quint64>(double(_currentDownload->size()) * double(value));
    // A value that went backwards only resets the base: the unsigned difference below would wrap
    // to a huge number.
    if (bytes < _bytesDone) {
        _bytesDone = bytes;
        return;
    }
    _rate = OnboardLogTransferRate::folded(_rate, double(bytes - _bytesDone), _rateTimer.elapsed());
    _bytesDone = bytes;
    _rateTimer.restart();
    _currentDownload->setTransferStatus(bytes, _rate);
}

void OnboardLogController::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    // Canceling and resetting clear the current entry, so their late completions stop here and
    // don't start another download.
    if (!_currentDownload) {
        return;
    }
    if (errorMsg.isEmpty()) {
        _currentDownload->setStatus(tr("Downloaded"));
        qCDebug(OnboardLogControllerLog) << "ftp: download complete" << file;
    } else {
        _currentDownload->setStatus(tr("Error"));
        _downloadErrors = true;
        qCWarning(OnboardLogControllerLog) << "ftp: download error:" << errorMsg;
    }
    // Cleared before the next start, which sets the entry anew; the other order would lose the new
    // one.
    _currentDownload.clear();
    _ftpDownloadQueueNext();
}

// Entries are held by QPointer, so one deleted while it waited reads as null and is skipped. Once
// the queue is empty, a single error in the batch is enough to disable FTP until the next reset.
void OnboardLogController::_ftpDownloadQueueNext()
{
    while (!_downloadQueue.isEmpty()) {
        const QPointer<MOXOnboardLogEntry> next = _downloadQueue.takeFirst();
        if (next) {
            _ftpDownloadEntry(next);
            return;
        }
    }
    if (_downloadErrors) {
        qCDebug(OnboardLogControllerLog) << "ftp: download errors occurred, using message based transport for subsequent refreshes";
        _ftpDisabled = true;
    }
    _setDownloadingLogs(false);
}

void OnboardLogController::eraseSelected()
{
    if (!_vehicleReadyToErase()) {
        return;
    }
    if (_transport != Transport::Ftp) {
        qCWarning(OnboardLogControllerLog) << "ftp: selective erase requires the FTP transport";
        return;
    }
    _deleteQueue.clear();
    for (QObject *object : _model->objectList()) {
        auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        if (entry->selected() && !entry->ftpPath().isEmpty()) {
            _deleteQueue.append(entry);
        }
    }
    if (_deleteQueue.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: no selected logs have FTP paths for erase";
        return;
    }
    qCDebug(OnboardLogControllerLog) << "ftp: erasing" << _deleteQueue.count() << "selected logs";
    // Erasing also sets the downloading state, so _erasing is what tells the two apart in
    // _ftpCancel and in the delete completion.
    _erasing = true;
    _setDownloadingLogs(true);
    _ftpDeleteNext();
}

// Sends one delete and returns; its completion calls this again. A delete that can't be started is
// marked and the loop goes on. Without a vehicle the rest of the queue is just drained.
void OnboardLogController::_ftpDeleteNext()
{
    while (!_deleteQueue.isEmpty()) {
        const QPointer<MOXOnboardLogEntry> entry = _deleteQueue.takeFirst();
        if (!entry || !_vehicle) {
            continue;
        }
        entry->setSelected(false);
        entry->setStatus(tr("Erasing"));
        qCDebug(OnboardLogControllerLog) << "ftp: deleting" << entry->ftpPath();
        if (_vehicle->ftpManager()->deleteFile(ftpComponentId, entry->ftpPath())) {
            return;
        }
        qCWarning(OnboardLogControllerLog) << "ftp: failed to start delete for" << entry->ftpPath();
        entry->setStatus(tr("Error"));
    }
    // Both flags are cleared before the list is renewed, so the erase is over by then. With an
    // armed vehicle the list is emptied instead of being read again.
    _erasing = false;
    _setDownloadingLogs(false);
    if (_vehicle && _vehicle->armed()) {
        _clearModel();
        emit selectionChanged();
    } else {
        refresh();
    }
}

// A failed delete is only logged and the remaining ones still run.
void OnboardLogController::_ftpDeleteComplete(const QString &file, const QString &errorMsg)
{
    if (!_erasing) {
        return;
    }
    if (!errorMsg.isEmpty()) {
        qCWarning(OnboardLogControllerLog) << "ftp: delete error:" << file << errorMsg;
    }
    _ftpDeleteNext();
}

// Returns false while an erase is running: the delete already sent is not canceled, and its
// completion finds the queue empty and ends the erase. Otherwise returns true.
bool OnboardLogController::_ftpCancel()
{
    if (_requestingList) {
        // Idle comes before the cancel call, so a completion that the cancel brings about is
        // ignored.
        _listingStage = ListingStage::Idle;
        _pendingFolders.clear();
        _vehicle->ftpManager()->cancelListDirectory();
        _setRequestingList(false);
    }
    if (_erasing) {
        _deleteQueue.clear();
        _clearSelection(true);
        return false;
    }
    if (_downloadingLogs) {
        // The entry is released before cancelDownload, so a completion after it can't overwrite
        // "Canceled" with "Error".
        if (_currentDownload) {
            _currentDownload->setStatus(tr("Canceled"));
            _currentDownload.clear();
        }
        _downloadQueue.clear();
        _vehicle->ftpManager()->cancelDownload();
    }
    return true;
}
