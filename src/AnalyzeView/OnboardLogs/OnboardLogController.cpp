/*
 * Lists, downloads and erases the logs stored on the active vehicle, over MAVLink log messages or,
 * where the vehicle supports it, over FTP. A message listing creates one entry per announced log
 * and asks again for those that stay missing. A download takes the selected entries one by one,
 * fills each log bin by bin from fixed-size chunks and requests the holes again. One timer drives
 * the retries of both, and _requestingList and _downloadingLogs decide what its timeout means.
 * While either is set, the vehicle's communication-lost detection is off, so each way out must
 * clear them.
 */
#include "OnboardLogController.h"

#include "AppSettings.h"
#include "FTPManager.h"
#include "Fact.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MAVLinkLib.h"
#include "MOXOnboardLogEntry.h"
#include "MultiVehicleManager.h"
#include "OnboardLogDownloadData.h"
#include "OnboardLogFileNames.h"
#include "OnboardLogTransferRate.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDir>

#include <algorithm>

MOX_LOGGING_CATEGORY(OnboardLogControllerLog, "AnalyzeView.OnboardLogController")

OnboardLogController::OnboardLogController(QObject *parent)
    : QObject(parent)
    , _model(new QmlObjectListModel(this))
{
    // The timer repeats, so a request that gets no answer, or could not even be sent on a retry,
    // is followed by another timeout.
    _timer.setSingleShot(false);
    connect(&_timer, &QTimer::timeout, this, &OnboardLogController::_processDownload);
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &OnboardLogController::_setActiveVehicle);
    // The signal only reports later changes, so a vehicle that is already active is taken over
    // here.
    _setActiveVehicle(manager->activeVehicle());
}

OnboardLogController::~OnboardLogController()
{
    // Removes a partial download; the vehicle gets its communication-lost detection back.
    _dropDownloadData();
    _setEarlyAnswers(false);
    // The flags are cleared directly rather than through their setters, which would sort the model
    // and emit signals from an object that is being destroyed.
    if (_requestingList || _downloadingLogs) {
        _requestingList = false;
        _downloadingLogs = false;
        _switchCommunicationLost(true);
    }
}

// ---- state ----

void OnboardLogController::_switchCommunicationLost(bool enabled)
{
    if (_vehicle && _vehicle->vehicleLinkManager()) {
        _vehicle->vehicleLinkManager()->setCommunicationLostEnabled(enabled);
    }
}

void OnboardLogController::_setRequestingList(bool requesting)
{
    if (requesting == _requestingList) {
        return;
    }
    _requestingList = requesting;
    // Listing and downloading share this switch: detection comes back only when neither runs, so
    // the end of one cannot turn it on under the other.
    _switchCommunicationLost(!_requestingList && !_downloadingLogs);
    if (!requesting) {
        // Entries are created in id order and get their times as answers arrive, so the date order
        // can only be settled once the listing ends.
        _sortModel();
    }
    emit requestingListChanged();
}

void OnboardLogController::_setDownloadingLogs(bool downloading)
{
    if (downloading == _downloadingLogs) {
        return;
    }
    _downloadingLogs = downloading;
    _switchCommunicationLost(!_requestingList && !_downloadingLogs);
    // Reading packets early is useful only during a download, so the hooks on the link are set and
    // released together with the flag.
    _setEarlyAnswers(_downloadingLogs);
    emit downloadingLogsChanged();
}

void OnboardLogController::_setEarlyAnswers(bool on)
{
    // Both holds are released before anything else, whether switching on or off, so callbacks from
    // an earlier download or link cannot remain beside the new one.
    _earlyAnswerHold.release();
    _dataAnswerHold.release();
    _dataAnswer->disarm();
    if (!on || !_vehicle || !_vehicle->vehicleLinkManager()) {
        return;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (link) {
        _answeredEarly.clear();
    }
    _earlyAnswerHold.hold(link, [this](const mavlink_message_t &message) { return _answerEarly(message); });
}

bool OnboardLogController::_answerEarly(const mavlink_message_t &message)
{
    // The same checks as the message path's before the vehicle hands LOG_DATA on.
    if ((message.msgid != MAVLINK_MSG_ID_LOG_DATA) || !_vehicle || (message.sysid != _vehicle->id()) || (_transport != Transport::Messages)
        || (_answeredEarly.size() >= maxAnsweredEarly)) {
        return false;
    }
    mavlink_log_data_t data;
    mavlink_msg_log_data_decode(&message, &data);
    // The count comes from the packet itself; one larger than the data array would make the later
    // write read past its end.
    if (data.count > sizeof(data.data)) {
        return false;
    }
    // Noted before it is processed, so that _logData() can recognise the same packet when it
    // arrives again by the usual way and not process it twice.
    _answeredEarly.emplace_back(data.id, data.ofs);
    _takeLogData(data.ofs, data.id, data.count, data.data);
    return true;
}

// Tells whether a packet was already handled by _answerEarly(), and forgets it along with those
// noted before it. With A, B and C noted, the arrival of B removes A and B and leaves C.
bool OnboardLogController::_takeAnsweredEarly(uint32_t ofs, uint16_t id)
{
    // Packets come the usual way in the order they were read: one taken early but not seen since
    // was dropped on that way.
    const auto taken = std::find(_answeredEarly.cbegin(), _answeredEarly.cend(), std::make_pair(id, ofs));
    if (taken == _answeredEarly.cend()) {
        return false;
    }
    (void) _answeredEarly.erase(_answeredEarly.cbegin(), taken + 1);
    return true;
}

void OnboardLogController::_setTransport(Transport transport)
{
    if (transport != _transport) {
        _transport = transport;
        emit transportChanged();
    }
}

void OnboardLogController::_setVehicleNotAnswering(bool notAnswering)
{
    if (notAnswering != _vehicleNotAnswering) {
        _vehicleNotAnswering = notAnswering;
        emit vehicleNotAnsweringChanged();
    }
}

// The new values apply from the next start of the timer; a wait already running keeps its old
// length.
void OnboardLogController::setListTimeouts(int firstMs, int retryMs)
{
    _listFirstTimeoutMs = firstMs;
    _listRetryTimeoutMs = retryMs;
}

MOXOnboardLogEntry *OnboardLogController::_entryAt(int index) const
{
    return _model->value<MOXOnboardLogEntry *>(index);
}

void OnboardLogController::_watchSelection(MOXOnboardLogEntry *entry)
{
    connect(entry, &MOXOnboardLogEntry::selectedChanged, this, [this]() {
        // selectAll() and _clearSelection() change many entries in a row; they block this relay
        // and emit selectionChanged once at the end.
        if (!_selectionSignalsBlocked) {
            emit selectionChanged();
        }
    });
}

void OnboardLogController::_appendEntry(MOXOnboardLogEntry *entry)
{
    _watchSelection(entry);
    _model->append(entry);
}

void OnboardLogController::_clearModel()
{
    // The queues and the current download are emptied before the entries are deleted.
    // _downloadData also points at an entry and is not touched here, so it has to be dropped
    // before this is called.
    _downloadQueue.clear();
    _deleteQueue.clear();
    _currentDownload.clear();
    _entriesAwaited = 0;
    _model->clearAndDeleteContents();
}

// Common way out for the log messages: it finds the vehicle's primary link, lets the packer fill
// in the message for that link's channel, and sends it. False means that nothing was sent, so
// callers must not start waiting for an answer on the strength of it.
bool OnboardLogController::_sendLogMessage(const Packer &packer)
{
    if (!_vehicle) {
        qCWarning(OnboardLogControllerLog) << "Vehicle Unavailable";
        return false;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        qCWarning(OnboardLogControllerLog) << "Link Unavailable";
        return false;
    }
    mavlink_message_t message{};
    packer(link->mavlinkChannel(), MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), _vehicle->id(),
           static_cast<uint8_t>(_vehicle->defaultComponentId()), &message);
    if (!_vehicle->sendMessageOnLinkThreadSafe(link.get(), message)) {
        qCWarning(OnboardLogControllerLog) << "Failed to send";
        return false;
    }
    return true;
}

// ---- vehicle ----

void OnboardLogController::_setActiveVehicle(Vehicle *vehicle)
{
    // The previous vehicle may already be gone (its pointer then reads null): what was left of it
    // is cleaned up all the same.
    if ((vehicle == _vehicle) && (vehicle || !_hadVehicle)) {
        return;
    }
    if (_hadVehicle) {
        // All of this runs while _vehicle still names the previous vehicle, because the two
        // setters give that vehicle its communication-lost detection back. The download record
        // goes before _clearModel(), which deletes the entry it points at.
        _timer.stop();
        _dropDownloadData();
        _setDownloadingLogs(false);
        _setRequestingList(false);
        _clearModel();
        if (_vehicle) {
            // The previous vehicle may live on as an inactive one; its log and FTP signals must no
            // longer reach this controller and mix with those of the new vehicle.
            disconnect(_vehicle, nullptr, this, nullptr);
            if (_vehicle->ftpManager()) {
                disconnect(_vehicle->ftpManager(), nullptr, this, nullptr);
            }
        }
        _ftpReset();
        _setTransport(Transport::Messages);
        _setVehicleNotAnswering(false);
        emit selectionChanged();
    }
    _vehicle = vehicle;
    // Remembered apart from the pointer, which turns null by itself when the vehicle is deleted;
    // without it the cleanup for a vanished vehicle would be skipped.
    _hadVehicle = (vehicle != nullptr);
    if (_vehicle) {
        // LOG_DATA carries a pointer into the message being handled: it is read at once.
        connect(_vehicle, &Vehicle::logEntry, this, &OnboardLogController::_logEntry);
        connect(_vehicle, &Vehicle::logData, this, &OnboardLogController::_logData, Qt::DirectConnection);
        connect(_vehicle, &Vehicle::armedChanged, this, &OnboardLogController::_vehicleArmedChanged);
        if (FTPManager *ftp = _vehicle->ftpManager()) {
            connect(ftp, &FTPManager::listDirectoryComplete, this, &OnboardLogController::_ftpListDirComplete);
            connect(ftp, &FTPManager::downloadComplete, this, &OnboardLogController::_ftpDownloadComplete);
            connect(ftp, &FTPManager::commandProgress, this, &OnboardLogController::_ftpDownloadProgress);
            connect(ftp, &FTPManager::deleteComplete, this, &OnboardLogController::_ftpDeleteComplete);
        }
    }
}

void OnboardLogController::_vehicleArmedChanged(bool armed)
{
    if (armed && (_requestingList || _downloadingLogs)) {
        qCDebug(OnboardLogControllerLog) << "vehicle armed - canceling log transfer";
        cancel();
    }
}

// ---- listing ----

void OnboardLogController::refresh()
{
    // Clearing the model during a transfer would delete entries that are still in use, so a
    // refresh is dropped, not queued.
    if (_downloadingLogs || _requestingList || _erasing) {
        qCDebug(OnboardLogControllerLog) << "refresh: ignored - transfer in progress";
        return;
    }
    if (_vehicle && _vehicle->armed()) {
        qCWarning(OnboardLogControllerLog) << "ignored - vehicle is armed";
        return;
    }
    _clearModel();
    emit selectionChanged();
    _setVehicleNotAnswering(false);
    // Tells a vehicle that has not answered from one that answered without filling the list; only
    // the first is asked for the whole list again and finally reported as not answering.
    _anyListAnswer = false;
    _retries = 0;
    const bool ftpCapable = _vehicle && (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_FTP);
    // A vehicle that announces FTP but never answered it (an earlier parameter or metadata
    // download went unanswered) is listed over the log messages at once, not after the FTP
    // listing's time-outs.
    const bool ftpSilent = _ftpVehicleSilent();
    if (_vehicle && !_ftpDisabled && !ftpSilent && _vehicle->capabilitiesKnown() && ftpCapable) {
        qCDebug(OnboardLogControllerLog) << "refresh: using ftp transport";
        _ftpStartListing();
        return;
    }
    qCDebug(OnboardLogControllerLog) << "refresh: using message transport - ftpDisabled:" << _ftpDisabled
                                     << "ftpSilent:" << ftpSilent << "capabilitiesKnown:" << (_vehicle && _vehicle->capabilitiesKnown())
                                     << "ftpCapable:" << ftpCapable;
    _setTransport(Transport::Messages);
    // The full 16-bit range asks for the whole list, as the number of logs is not known yet.
    _requestLogList(0, 0xFFFF);
}

void OnboardLogController::_requestLogList(uint32_t start, uint32_t end)
{
    const bool sent = _sendLogMessage([start, end](uint8_t channel, uint32_t systemId, uint8_t componentId, uint32_t target, uint8_t targetComponent,
                                                   mavlink_message_t *message) {
        (void) mavlink_msg_log_request_list_pack_chan(systemId, componentId, channel, message, target, targetComponent, static_cast<uint16_t>(start),
                                                      static_cast<uint16_t>(end));
    });
    // If nothing could be sent, the state stays as it was: a first request does not begin a
    // listing, while on a retry the running timer brings the next attempt.
    if (!sent) {
        return;
    }
    qCDebug(OnboardLogControllerLog) << "Request onboard log entry list (" << start << "through" << end << ")";
    _setRequestingList(true);
    _timer.start(_listFirstTimeoutMs);
}

void OnboardLogController::_logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t last_log_num)
{
    Q_UNUSED(last_log_num);
    // Late answers, after the listing ended or was cancelled, must not create or change entries.
    if (!_requestingList || (_transport != Transport::Messages)) {
        return;
    }
    _anyListAnswer = true;
    _setVehicleNotAnswering(false);
    const bool arduPilot = _vehicle && (_vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA);
    // The first answer tells how many logs there are, whichever log it describes. An entry is made
    // for each one at once, so that later answers can be placed by index in any order and the gaps
    // can be found.
    if (_model->count() == 0) {
        if (num_logs == 0) {
            _listingFinished();
            return;
        }
        // ArduPilot numbers its logs from 1, the model from 0. With the offset of 1, log 3 goes to
        // index 2, and the requests add the offset back.
        _idOffset = arduPilot ? 1 : 0;
        QList<QObject *> entries;
        entries.reserve(num_logs);
        for (uint i = 0; i < num_logs; ++i) {
            auto *entry = new MOXOnboardLogEntry(i);
            _watchSelection(entry);
            entries.append(entry);
        }
        _model->append(entries);
        _entriesAwaited = num_logs;
    } else if (num_logs == 0) {
        _listingFinished();
        return;
    }

    // Only an entry not received before is progress. An entry that the vehicle reports empty fills
    // nothing, and one sent again (a vehicle that answers every request with its whole list)
    // brings nothing new, so neither can keep the listing (and the switched-off
    // communication-lost detection) going for ever.
    bool filled = false;
    if (!(arduPilot && (size == 0))) {
        // The 16-bit wrap catches an id below the offset: id 0 with offset 1 becomes 65535, which
        // the range check then rejects.
        const uint16_t index = static_cast<uint16_t>(id - _idOffset);
        if (index >= _model->count()) {
            qCWarning(OnboardLogControllerLog) << "Received onboard log entry for out-of-bound index:" << index;
        } else if (MOXOnboardLogEntry *entry = _entryAt(index)) {
            // Only the first answer for an entry lowers the count of those awaited. Lowering it
            // for repeats would end the listing while entries are still missing.
            if (!entry->received()) {
                --_entriesAwaited;
                filled = true;
            }
            entry->setSize(size);
            entry->setTime(QDateTime::fromSecsSinceEpoch(time_utc).toLocalTime());
            entry->setReceived(true);
            entry->setStatus(tr("Available"));
        }
    }
    if (!filled) {
        return;
    }
    // Each new entry gives the full number of retries back, so the limit applies to attempts in a
    // row without progress, not to the listing as a whole.
    _retries = 0;
    // Counted, not searched for: a vehicle announcing thousands of logs costs one step per entry.
    if (_entriesAwaited > 0) {
        // Restarted with each new entry, so the timeout means that the stream of answers has
        // paused and the gaps can be requested.
        _timer.start(_listRetryTimeoutMs);
    } else {
        _listingFinished();
    }
}

void OnboardLogController::_processDownload()
{
    if (_requestingList) {
        if ((_model->count() == 0) && !_anyListAnswer && (_transport == Transport::Messages)) {
            // Not a single answer yet: ask again a few times, then say so instead of showing an
            // empty list.
            if (_retries < maxListRetries) {
                ++_retries;
                _requestLogList(0, 0xFFFF);
            } else {
                qCWarning(OnboardLogControllerLog) << "The vehicle did not answer the log list request";
                // The listing is ended first, which stops the timer and restores the
                // communication-lost detection, and only then is the missing answer reported.
                _listingFinished();
                _setVehicleNotAnswering(true);
            }
            return;
        }
        _findMissingEntries();
    } else if (_downloadingLogs) {
        // Requests are repeated without a limit on their number; this time without progress is
        // what ends a download that gets no more data.
        if (_downloadData && (_downloadData->sinceProgress.elapsed() >= _stallTimeoutMs)) {
            qCWarning(OnboardLogControllerLog) << "Log download made no progress, giving up:" << _downloadData->fileName;
            _timer.stop();
            _downloadData->entry->setStatus(tr("Error"));
            _dropDownloadData();
            // A stall ends the whole run: the logs still waiting are deselected too, but keep
            // their status, as they were neither tried nor cancelled by the operator.
            _clearSelection(false);
            _setDownloadingLogs(false);
            return;
        }
        _requestMissingChunks();
    }
}

// Finds the first unbroken run of missing entries and asks for just that one. If 2, 3 and 7 are
// missing, this call asks for 2 to 3, and 7 has its turn after a later timeout.
void OnboardLogController::_findMissingEntries()
{
    const int count = _model->count();
    int first = -1;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (!_entryAt(i)->received()) {
            if (first < 0) {
                first = i;
            }
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0) {
        _listingFinished();
        return;
    }
    // The counter goes up with each request and _logEntry() resets it on a new entry, so giving up
    // takes maxListRetries requests in a row that brought nothing.
    if (_retries++ < maxListRetries) {
        _requestLogList(static_cast<uint32_t>(first) + _idOffset, static_cast<uint32_t>(last) + _idOffset);
        return;
    }
    // Giving up marks only the missing entries; those received stay available for download.
    for (int i = 0; i < count; ++i) {
        if (!_entryAt(i)->received()) {
            _entryAt(i)->setStatus(tr("Error"));
        }
    }
    _listingFinished();
    qCWarning(OnboardLogControllerLog) << "Too many errors retreiving log list. Giving up.";
}

void OnboardLogController::_listingFinished()
{
    _timer.stop();
    // Also called when no listing runs, for example before a download; the timer is then stopped
    // and nothing else happens.
    if (_requestingList) {
        _setRequestingList(false);
    }
}

// ---- selection and sorting ----

bool OnboardLogController::allLogsSelected() const
{
    bool anyReceived = false;
    for (QObject *object : _model->objectList()) {
        const auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        if (entry->received()) {
            anyReceived = true;
            if (!entry->selected()) {
                return false;
            }
        }
    }
    // An empty list, or one without any received entry, counts as not all selected.
    return anyReceived;
}

int OnboardLogController::selectedCount() const
{
    const auto &objects = _model->objectList();
    return static_cast<int>(std::count_if(objects.cbegin(), objects.cend(), [](QObject *object) {
        const auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        return entry->received() && entry->selected();
    }));
}

void OnboardLogController::selectAll(bool select)
{
    _selectionSignalsBlocked = true;
    for (QObject *object : _model->objectList()) {
        auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        // An entry whose details never arrived has no known size to download, so it is left out.
        if (entry->received()) {
            entry->setSelected(select);
        }
    }
    _selectionSignalsBlocked = false;
    emit selectionChanged();
}

void OnboardLogController::_clearSelection(bool markCanceled)
{
    _selectionSignalsBlocked = true;
    for (QObject *object : _model->objectList()) {
        auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        if (entry->selected()) {
            // The status is set only on a cancel by the operator; at the normal end of a run, or
            // after a stall, the logs keep the text they have.
            if (markCanceled) {
                entry->setStatus(tr("Canceled"));
            }
            entry->setSelected(false);
        }
    }
    _selectionSignalsBlocked = false;
    emit selectionChanged();
}

// Orders by time, with undated logs last in both directions. For times 300, none and 100,
// ascending gives 100, 300, none and descending gives 300, 100, none. Equal times, and undated
// logs among themselves, are ordered by id, which keeps the result the same from one sort to the
// next.
bool OnboardLogController::sortsBefore(const MOXOnboardLogEntry *a, const MOXOnboardLogEntry *b, bool ascending)
{
    const auto dated = [](const MOXOnboardLogEntry *entry) {
        // A time of 0 seconds since the epoch counts as undated; a log reported with it would
        // otherwise sort as the oldest.
        return entry->received() && entry->time().isValid() && (entry->time().toSecsSinceEpoch() > 0);
    };
    const bool aDated = dated(a);
    const bool bDated = dated(b);
    if (aDated != bDated) {
        return aDated;
    }
    if (!aDated || (a->time() == b->time())) {
        return ascending ? (a->id() < b->id()) : (a->id() > b->id());
    }
    return ascending ? (a->time() < b->time()) : (a->time() > b->time());
}

void OnboardLogController::_sortModel()
{
    QList<QObject *> list = _model->objectList();
    const bool ascending = _sortAscending;
    std::stable_sort(list.begin(), list.end(), [ascending](QObject *a, QObject *b) {
        return sortsBefore(static_cast<MOXOnboardLogEntry *>(a), static_cast<MOXOnboardLogEntry *>(b), ascending);
    });
    // The model is only given a new list when the order really changed, which spares the view a
    // needless rebuild.
    if (list != _model->objectList()) {
        (void) _model->swapObjectList(list);
    }
}

void OnboardLogController::toggleSortByDate()
{
    setSortAscending(!_sortAscending);
}

void OnboardLogController::setSortAscending(bool ascending)
{
    if (ascending == _sortAscending) {
        return;
    }
    _sortAscending = ascending;
    _sortModel();
    emit sortAscendingChanged();
}

void OnboardLogController::setCompressLogs(bool compress)
{
    if (compress != _compressLogs) {
        _compressLogs = compress;
        emit compressLogsChanged();
    }
}

bool OnboardLogController::compressLogFile(const QString &logPath)
{
    Q_UNUSED(logPath);
    qCWarning(OnboardLogControllerLog) << "Log compression not yet implemented (decompression-only API)";
    return false;
}

// ---- download over messages ----

void OnboardLogController::download(const QString &path)
{
    if (_vehicle && _vehicle->armed()) {
        qCWarning(OnboardLogControllerLog) << "ignored - vehicle is armed";
        return;
    }
    QString folder = path.isEmpty() ? AppSettings::savePathSubdirectory(QStringLiteral("Logs")) : path;
    if (!folder.isEmpty()) {
        // The save path's "Logs" folder need not exist yet.
        (void) QDir().mkpath(folder);
        // File names are appended to the folder as they are.
        if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) {
            folder += QDir::separator();
        }
    }
    if (_transport == Transport::Ftp) {
        _ftpDownloadToDirectory(folder);
    } else {
        _downloadToDirectory(folder);
    }
}

void OnboardLogController::_downloadToDirectory(const QString &path)
{
    // A listing still running is ended first, since the timer and its timeout handler serve one
    // activity at a time and listing takes precedence there.
    _listingFinished();
    _dropDownloadData();
    _downloadPath = path;
    if (_downloadPath.isEmpty()) {
        return;
    }
    if (MOXOnboardLogEntry *entry = _firstSelectedEntry()) {
        entry->setStatus(tr("Waiting"));
    }
    // Must come before the first request. _takeLogData() ignores data while the flag is off, and
    // setting it releases the data hold that the request then arms. _downloadNextLog() may also
    // finish at once and clear the flag again.
    _setDownloadingLogs(true);
    _downloadNextLog();
}

// Searches in the order of the model, so logs are downloaded in the order shown.
MOXOnboardLogEntry *OnboardLogController::_firstSelectedEntry() const
{
    for (QObject *object : _model->objectList()) {
        auto *entry = static_cast<MOXOnboardLogEntry *>(object);
        if (entry->selected()) {
            return entry;
        }
    }
    return nullptr;
}

void OnboardLogController::_dropDownloadData()
{
    // Destroying the record removes the partial file of a log that did not complete.
    _downloadData.reset();
}

void OnboardLogController::_downloadNextLog()
{
    _timer.stop();
    // Starts the next selected log and returns to wait for its data. A log without chunks needs no
    // request: it is completed on the spot and the loop moves on. When no log can be prepared, the
    // run ends below.
    while (_prepareLogDownload()) {
        if (_downloadData->chunkTable.size() > 0) {
            // Asks for the whole first bin at once; the later bins are requested from
            // _takeLogData() as each one fills.
            _requestLogData(static_cast<uint16_t>(_downloadData->id), 0,
                            static_cast<uint32_t>(_downloadData->chunkTable.size()) * OnboardLogDownloadData::chunkSize, 0);
            _timer.start(downloadSilenceMs);
            return;
        }
        _completeCurrentLog();
    }
    _clearSelection(false);
    _setDownloadingLogs(false);
}

QString OnboardLogController::_logFileExtension() const
{
    if (_vehicle && (_vehicle->firmwareType() == MAV_AUTOPILOT_PX4)) {
        ParameterManager *parameters = _vehicle->parameterManager();
        const QString name = QStringLiteral("SYS_LOGGER");
        if (parameters && parameters->parameterExists(-1, name)) {
            const Fact *fact = parameters->getParameter(-1, name);
            // On PX4 the extension follows this parameter: 0 gives .px4log, while another value or
            // a missing parameter gives .ulg.
            if (fact && (fact->rawValue().toInt() == 0)) {
                return QStringLiteral(".px4log");
            }
        }
        return QStringLiteral(".ulg");
    }
    return QStringLiteral(".bin");
}

bool OnboardLogController::_prepareLogDownload()
{
    _dropDownloadData();
    MOXOnboardLogEntry *entry = _firstSelectedEntry();
    if (!entry) {
        return false;
    }
    // Deselected when its turn comes, not when it is done: the selection is the queue, and an
    // entry left in it would be picked again for ever.
    entry->setSelected(false);
    emit selectionChanged();

    const QString name = OnboardLogFileNames::uniqueFileName(
        _downloadPath, OnboardLogFileNames::messageLogFileName(entry->id(), entry->time(), _logFileExtension()));
    auto data = std::make_unique<OnboardLogDownloadData>(entry, entry->id());
    QString error;
    if (!data->open(_downloadPath, name, error)) {
        qCWarning(OnboardLogControllerLog) << error << name;
        entry->setStatus(tr("Error"));
        return false;
    }
    // The record is taken over only once its file is open, so other methods never see a download
    // without a file.
    _downloadData = std::move(data);
    return true;
}

void OnboardLogController::_requestLogData(uint16_t id, uint32_t offset, uint32_t count, int retryCount)
{
    // The download works with the model's zero-based id; the offset is added only for the number
    // the vehicle knows.
    const uint16_t vehicleId = static_cast<uint16_t>(id + _idOffset);
    // The end of this range is remembered so that _takeLogData() can tell its last packet from one
    // in the middle, and ask for what is missing as soon as it arrives.
    _requestedEnd = offset + count;
    _pacing.requestSent();
    // Armed before the request leaves: its data may be read before the send returns.
    _armDataAnswer();
    (void) _sendLogMessage([vehicleId, offset, count](uint8_t channel, uint32_t systemId, uint8_t componentId, uint32_t target,
                                                      uint8_t targetComponent, mavlink_message_t *message) {
        (void) mavlink_msg_log_request_data_pack_chan(systemId, componentId, channel, message, target, targetComponent, vehicleId, offset, count);
    });
    qCDebug(OnboardLogControllerLog) << "Request log data (id:" << vehicleId << "offset:" << offset << "size:" << count << "retryCount" << retryCount
                                     << ")";
}

// Hands _dataAnswer a snapshot of the download, so that it can send the follow-up request as soon
// as a packet is read from the link. The snapshot ages as data comes in, so it is renewed with
// each request sent from here, and _takeRequestSentAsRead() checks whatever was sent on its basis.
void OnboardLogController::_armDataAnswer()
{
    const SharedLinkInterfacePtr link = (_vehicle && _vehicle->vehicleLinkManager()) ? _vehicle->vehicleLinkManager()->primaryLink()
                                                                                     : SharedLinkInterfacePtr();
    if (!link || !_downloadData || !_downloadData->entry || (_transport != Transport::Messages)) {
        _dataAnswerHold.release();
        _dataAnswer->disarm();
        return;
    }
    const OnboardLogDownloadData &download = *_downloadData;
    OnboardLogDataAnswer::Ids ids;
    ids.vehicleId = _vehicle->id();
    ids.vehicleCompId = static_cast<uint8_t>(_vehicle->defaultComponentId());
    ids.stationId = MAVLinkProtocol::getSystemId();
    ids.stationCompId = MAVLinkProtocol::getComponentId();
    ids.channel = link->mavlinkChannel();
    OnboardLogDataAnswer::Log log;
    log.vehicleLogId = static_cast<uint16_t>(download.id + _idOffset);
    log.size = download.entry->size();
    log.bin = download.currentBin;
    // Contains the chunk that led to this request, because _takeLogData() marks it before asking
    // for more.
    log.chunks = download.chunkTable;
    log.requestedEnd = _requestedEnd;
    log.mergeGapChunks = _pacing.mergeGapChunks(OnboardLogDownloadData::chunksPerBin);
    _dataAnswer->arm(ids, log);
    // One hold serves the whole download; later requests only arm the same object again.
    if (!_dataAnswerHold.isHeld()) {
        // The callbacks share ownership of the answer object and do not capture this controller,
        // so they do not depend on its lifetime.
        const std::shared_ptr<OnboardLogDataAnswer> answer = _dataAnswer;
        if (!_dataAnswerHold.hold(
                link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
            _dataAnswer->disarm();
        }
    }
}

// Checks whether the follow-up to this packet was already sent while the packet was read, and if
// so takes over its bookkeeping. False makes the caller send its own request, which replaces one
// that does not fit. nextBin tells whether the packet completed its bin.
bool OnboardLogController::_takeRequestSentAsRead(uint32_t ofs, uint16_t id, bool nextBin)
{
    const std::optional<OnboardLogDataAnswer::Sent> sent = _dataAnswer->takeSent(id, ofs);
    // The link sent this message without going through the vehicle's own send call, so it is added
    // to the vehicle's count here, even if the request is then refused below.
    if (sent && _vehicle) {
        _vehicle->countMessagesSentByLink(1);
    }
    if (!sent || !_downloadData || (sent->nextBin != nextBin)) {
        return false;
    }
    // Taken in only when it asks what this controller would: from the bin's first missing chunk,
    // inside the bin.
    const OnboardLogDownloadData &download = *_downloadData;
    const uint32_t binStart = download.currentBin * OnboardLogDownloadData::binSize;
    const uint32_t binEnd = binStart + static_cast<uint32_t>(download.chunkTable.size()) * OnboardLogDownloadData::chunkSize;
    // If chunks 0 to 4 of the bin are present and 5 is missing, the request must start at binStart
    // plus 5 chunks. For a new bin nothing is present, so it must run from the bin's start to its
    // end.
    const qsizetype first = OnboardLogDataAnswer::missingRange(download.chunkTable, 0).first;
    if ((sent->offset != binStart + static_cast<uint32_t>(first) * OnboardLogDownloadData::chunkSize) || (sent->count == 0)
        || (quint64(sent->offset) + sent->count > binEnd) || (nextBin && (quint64(sent->offset) + sent->count != binEnd))) {
        return false;
    }
    if (!nextBin) {
        // What _requestMissingChunks would have counted.
        ++_retries;
        _updateTransferRate();
    }
    // From here the state matches that after _requestLogData(): the end of the range and the
    // pacing refer to the request already on its way.
    _requestedEnd = quint64(sent->offset) + sent->count;
    _pacing.requestSent();
    ++_requestsSentAsRead;
    qCDebug(OnboardLogControllerLog) << "Request log data sent as read (id:" << id << "offset:" << sent->offset << "size:" << sent->count << ")";
    return true;
}

void OnboardLogController::_logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data)
{
    if (!_takeAnsweredEarly(ofs, id)) {
        _takeLogData(ofs, id, count, data);
    }
}

// Takes one data packet, early or by the usual way: checks that it belongs to the current bin of
// the current log, marks its chunk, sends the next request if one is due, and then writes the
// data.
void OnboardLogController::_takeLogData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data)
{
    if (!_downloadingLogs || !_downloadData || (_transport != Transport::Messages)) {
        return;
    }
    OnboardLogDownloadData &download = *_downloadData;
    if (static_cast<uint16_t>(id - _idOffset) != download.id) {
        qCWarning(OnboardLogControllerLog) << "Received log data for wrong log";
        return;
    }
    // A chunk is tracked by a single bit, so a packet that straddles two chunks could not be
    // recorded correctly.
    if ((ofs % OnboardLogDownloadData::chunkSize) != 0) {
        qCWarning(OnboardLogControllerLog) << "Ignored misaligned incoming packet @" << ofs;
        return;
    }
    const uint32_t size = download.entry->size();
    // Nothing is written past the log's end: the file keeps the size the vehicle listed.
    if (ofs >= size) {
        qCWarning(OnboardLogControllerLog) << "Received log offset greater than expected" << ofs << size;
        return;
    }
    const uint32_t bin = ofs / OnboardLogDownloadData::binSize;
    // Only one bin is tracked at a time. A late packet of an earlier bin would otherwise set a bit
    // in the table of the current one and leave a hole in the file unnoticed.
    if (bin != download.currentBin) {
        qCWarning(OnboardLogControllerLog) << "Ignored packet for out of order chunk actual:expected" << bin << download.currentBin;
        return;
    }
    const qsizetype chunk = static_cast<qsizetype>((ofs % OnboardLogDownloadData::binSize) / OnboardLogDownloadData::chunkSize);
    if (chunk >= download.chunkTable.size()) {
        qCWarning(OnboardLogControllerLog) << "Out of range bin received";
        return;
    }
    _pacing.packetReceived();
    // Cuts the last packet to the log's end: with 10 bytes left after ofs and a count of 90, 10
    // are written.
    const uint32_t length = std::min<uint32_t>(count, size - ofs);
    // The chunk is marked before it is written so that the next request can leave first (the
    // vehicle works on it meanwhile); a chunk that cannot be written ends the whole log.
    const bool fresh = !download.chunkTable.testBit(chunk);
    download.chunkTable.setBit(chunk);
    _retries = 0;
    const bool logComplete = download.logComplete();
    if (!logComplete) {
        if (download.binComplete()) {
            // Moves on to the next bin before this packet is written; that does no harm, as the
            // write uses the offset within the whole log.
            download.startNextBin();
            if (!_takeRequestSentAsRead(ofs, id, true)) {
                _requestLogData(static_cast<uint16_t>(download.id), download.currentBin * OnboardLogDownloadData::binSize,
                                static_cast<uint32_t>(download.chunkTable.size()) * OnboardLogDownloadData::chunkSize, 0);
            }
        } else if ((ofs + OnboardLogDownloadData::chunkSize >= _requestedEnd)
                   && ((chunk + 1 >= download.chunkTable.size()) || download.chunkTable.testBit(chunk + 1))) {
            // This packet ended the range asked for last: what is still missing is asked for at
            // once. A packet that merely arrives out of order inside a range still streaming does
            // not restart the vehicle's transfer.
            if (!_takeRequestSentAsRead(ofs, id, false)) {
                _requestMissingChunks();
            }
        }
    }
    if (!download.write(ofs, reinterpret_cast<const char *>(data), length)) {
        // The log cannot be trusted any more: it ends as "Error", its partial file is removed and
        // the run goes on with the next selected log.
        qCWarning(OnboardLogControllerLog) << "Error while writing log file chunk" << download.file.errorString();
        download.entry->setStatus(tr("Error"));
        // Invalidates the reference to the download, so nothing after this may use it; the method
        // returns once the next log is started.
        _dropDownloadData();
        _downloadNextLog();
        return;
    }
    // A chunk sent again, as happens when holes are requested together, is written once more but
    // not counted, so the progress cannot exceed the size of the log.
    if (fresh) {
        download.written += length;
        download.rateBytes += length;
    }
    download.sinceProgress.restart();
    _updateTransferRate();
    // Restarted with each accepted packet, so the timeout measures silence since the last one and
    // not the length of the transfer.
    _timer.start(_pacing.silenceTimeoutMs());

    // Done last, because completing the log destroys the record used above, and _downloadNextLog()
    // stops the timer just started or sets it for the next log.
    if (logComplete) {
        _completeCurrentLog();
        _downloadNextLog();
    }
}

void OnboardLogController::_completeCurrentLog()
{
    if (!_downloadData) {
        return;
    }
    // Copied out first, since the record is dropped at the end while the entry lives on in the
    // model.
    MOXOnboardLogEntry *entry = _downloadData->entry;
    if (_downloadData->finish()) {
        entry->setStatus(tr("Downloaded"));
    } else {
        qCWarning(OnboardLogControllerLog) << "Failed to complete log file:" << _downloadData->fileName;
        entry->setStatus(tr("Error"));
    }
    _dropDownloadData();
}

void OnboardLogController::_requestMissingChunks()
{
    if (!_downloadData) {
        return;
    }
    OnboardLogDownloadData &download = *_downloadData;
    // Nothing is left to request, so the log is closed and the next one started instead of sending
    // an empty range.
    if (download.logComplete()) {
        _completeCurrentLog();
        _downloadNextLog();
        return;
    }
    if (download.binComplete()) {
        download.startNextBin();
    }
    ++_retries;
    _updateTransferRate();
    const qsizetype size = download.chunkTable.size();
    qsizetype first = 0;
    // The bin has at least one hole here, since a complete one was replaced by the next above, so
    // first stops inside the table.
    while ((first < size) && download.chunkTable.testBit(first)) {
        ++first;
    }
    // One request for a range of holes: the vehicle serves one request at a time (a new one
    // replaces the transfer in flight), so holes closer together than a round trip's worth of
    // packets are asked for together, their received chunks between them sent again.
    const qsizetype mergeGap = static_cast<qsizetype>(_pacing.mergeGapChunks(OnboardLogDownloadData::chunksPerBin));
    // Grows the range over nearby holes. In a bin of 10 chunks with 2, 3 and 6 missing and a merge
    // gap of 2, it covers 2 to 6 and gets 4 and 5 again; with a gap of 1 it stops after 3.
    // Received chunks at the end of the bin are never included.
    qsizetype end = first;
    while (end < size) {
        while ((end < size) && !download.chunkTable.testBit(end)) {
            ++end;
        }
        qsizetype next = end;
        while ((next < size) && download.chunkTable.testBit(next)) {
            ++next;
        }
        if ((next >= size) || ((next - end) > mergeGap)) {
            break;
        }
        end = next;
    }
    _requestLogData(static_cast<uint16_t>(download.id),
                    download.currentBin * OnboardLogDownloadData::binSize + static_cast<uint32_t>(first) * OnboardLogDownloadData::chunkSize,
                    static_cast<uint32_t>(end - first) * OnboardLogDownloadData::chunkSize, _retries);
    _timer.start(_pacing.silenceTimeoutMs());
}

void OnboardLogController::_updateTransferRate()
{
    OnboardLogDownloadData &download = *_downloadData;
    const qint64 elapsedMs = download.elapsed.elapsed();
    // The rate is folded in windows of at least 500 ms, as shorter ones would make it jump. Within
    // a window the status is refreshed only after statusUpdateBytes new bytes, which keeps a fast
    // link from updating the text with every packet.
    if (elapsedMs < 500) {
        if ((download.written - download.lastStatusWritten) < statusUpdateBytes) {
            return;
        }
    } else {
        download.rate = OnboardLogTransferRate::folded(download.rate, double(download.rateBytes), elapsedMs);
        download.rateBytes = 0;
        download.elapsed.restart();
    }
    // Until a log's first window is over no rate is measured: the window so far gives it
    // meanwhile, as its end will. On a fast link a log was shown coming in at "0B/s" until then,
    // often for the whole of its download.
    const double shownRate = ((download.rate > 0.0) || (download.rateBytes == 0))
                                 ? download.rate
                                 : OnboardLogTransferRate::folded(download.rate, double(download.rateBytes), std::max<qint64>(elapsedMs, 1));
    download.entry->setTransferStatus(download.written, shownRate);
    // Noted on each refresh, so the next byte threshold counts from what the operator last saw.
    download.lastStatusWritten = download.written;
}

// ---- erase and cancel ----

bool OnboardLogController::_vehicleReadyToErase() const
{
    if (!_vehicle) {
        qCWarning(OnboardLogControllerLog) << "Vehicle Unavailable";
        return false;
    }
    if (_vehicle->armed()) {
        qCWarning(OnboardLogControllerLog) << "ignored - vehicle is armed";
        return false;
    }
    return true;
}

void OnboardLogController::eraseAll()
{
    if (!_vehicleReadyToErase()) {
        return;
    }
    const bool sent = _sendLogMessage([](uint8_t channel, uint32_t systemId, uint8_t componentId, uint32_t target, uint8_t targetComponent,
                                         mavlink_message_t *message) {
        (void) mavlink_msg_log_erase_pack_chan(systemId, componentId, channel, message, target, targetComponent);
    });
    if (sent) {
        // Listing again drops the old entries and shows what the vehicle still reports. If the
        // erase request could not be sent, the old list stays.
        refresh();
    }
}

// Ends a listing or a download over either transport. The vehicle is told to stop sending, but the
// cleanup does not depend on that message getting out.
void OnboardLogController::cancel()
{
    if (_transport == Transport::Messages) {
        (void) _sendLogMessage([](uint8_t channel, uint32_t systemId, uint8_t componentId, uint32_t target, uint8_t targetComponent,
                                  mavlink_message_t *message) {
            (void) mavlink_msg_log_request_end_pack_chan(systemId, componentId, channel, message, target, targetComponent);
        });
        _listingFinished();
        if (_downloadData) {
            // The running log was deselected when it started, so _clearSelection() below would
            // miss it; its status is set here, before the record is dropped.
            _downloadData->entry->setStatus(tr("Canceled"));
            _dropDownloadData();
        }
    } else if (_vehicle && !_ftpCancel()) {
        // When _ftpCancel() returns false, the selection and the download state are left as they
        // are. Without a vehicle it is not called at all, and the cleanup below goes ahead.
        return;
    }
    _timer.stop();
    // Marks the logs still waiting as cancelled, and has to do so while they are selected, as the
    // selection is the only sign that they were queued.
    _clearSelection(true);
    _setDownloadingLogs(false);
}
