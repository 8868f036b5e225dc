/*
 * Runs one MAVLink FTP operation at a time as a list of steps, each with a begin function and,
 * where a reply is awaited, a reply and a timeout function. Public calls check their arguments,
 * fill the operation's state and start the list; the handlers then repeat a request, advance or
 * end the operation, and a completion function clears the state before it emits the result. Beside
 * this, rules on the link's reading thread may send the next request early. They note it, and
 * _sendRequestExpectAck takes an identical request in instead of sending it twice.
 */
#include "FTPManager.h"

#include "FTPReplyRules.h"

#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <cstring>

MOX_LOGGING_CATEGORY(FTPManagerLog, "Vehicle.FTPManager")

namespace FTPManagerDetail {

/// Replies of a server that lists a folder without end are cut off here.
constexpr int maxDirectoryEntries = 100000;

} // namespace FTPManagerDetail

// Brings the download back to idle, so it serves before a new download as well as after the end of
// one. A resumeStep of -1 means that no re-open is under way, since 0 is a valid step index.
void FTPManager::DownloadState::reset()
{
    sessionId = 0;
    expectedOffset = 0;
    bytesWritten = 0;
    rgMissingData.clear();
    fullPathOnVehicle.clear();
    toDir = QDir();
    fileName.clear();
    fileSize = 0;
    // cancelWriting makes QSaveFile drop its temporary file, so a file that already exists at the
    // target path stays as it was.
    if (file) {
        file->cancelWriting();
        file.reset();
    }
    retryCount = 0;
    checksize = true;
    reopenCount = 0;
    resumeStep = -1;
    lastRequestSize = 0;
    // Below zero, so that the first progress value, even 0, already lies 1 or more above it when
    // _emitDownloadProgress compares the two.
    announcedProgress = -1.0f;
    burstPackets = 0;
    burstLongestGapMs = 0;
    burstClock.invalidate();
    inProgress = false;
}

// Closing the file has a second meaning: cancelUpload takes an open file as the sign of a running
// upload.
void FTPManager::UploadState::reset()
{
    sessionId = 0;
    bytesWritten = 0;
    fileSize = 0;
    lastChunkSize = 0;
    handedAheadTo = 0;
    if (file.isOpen()) {
        file.close();
    }
    fullPathOnVehicle.clear();
    localPath.clear();
    retryCount = 0;
    cancelled = false;
}

// Leaves the plain listing as the opcode. listDirectory picks the opcode to start with after this
// call, so the order of the two matters.
void FTPManager::ListDirectoryState::reset()
{
    expectedOffset = 0;
    fullPathOnVehicle.clear();
    rgDirectoryList.clear();
    retryCount = 0;
    listOpcode = MavlinkFTP::kCmdListDirectory;
    supportGuessed = false;
}

FTPManager::FTPManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    // The rules hand work to each other on the reading thread: the burst rule can start the gap
    // reads, and the gap rule passes a lost session to the step rule. They are linked once here,
    // before one of them can be armed.
    _burstAnswer->setGapReadAnswer(_gapReadAnswer);
    _burstAnswer->setStepAnswer(_stepAnswer);
    _gapReadAnswer->setStepAnswer(_stepAnswer);
    // One shot stands for one missing reply; a send starts the timer anew.
    _ackTimer.setSingleShot(true);
    _ackTimer.setInterval(ackTimeoutMs);
    (void) connect(&_ackTimer, &QTimer::timeout, this, &FTPManager::_ackOrNakTimeout);
    qCDebug(FTPManagerLog) << this;
}

// The holds are released first, because the early-answer callback and the upload rule's low-water
// callback refer to this object.
FTPManager::~FTPManager()
{
    // A running operation ends with the vehicle, without a signal; a partial download is dropped.
    _setEarlyAnswers(false);
    _downloadState.reset();
    _uploadState.reset();
}

// ---------------------------------------------------------------------------------------------
// Start calls

bool FTPManager::download(uint8_t fromCompId, const QString &fromURI, const QString &toDir, const QString &fileName, bool checksize)
{
    // The refusals below come before the state is touched, so a call that returns false changes
    // nothing and no completion signal follows it.
    if (operationInProgress()) {
        qCWarning(FTPManagerLog) << "Cannot download. Already in another operation";
        return false;
    }
    if (toDir.isEmpty()) {
        qCWarning(FTPManagerLog) << "Cannot download. Destination directory is not set";
        return false;
    }
    if (!QFileInfo(toDir).isDir()) {
        qCWarning(FTPManagerLog) << "Cannot download. Destination directory does not exist:" << toDir;
        return false;
    }
    QString remotePath;
    uint8_t compId = 0;
    if (!_parseURI(fromCompId, fromURI, remotePath, compId)) {
        qCWarning(FTPManagerLog) << "_parseURI failed" << fromURI;
        return false;
    }
    const QString localName = _localFileName(remotePath, fileName);
    if (localName.isEmpty()) {
        qCWarning(FTPManagerLog) << "Cannot download. No usable local file name for" << fromURI << fileName;
        return false;
    }

    // The reset sets checksize back to true, so the caller's value has to be stored after it.
    _downloadState.reset();
    _ftpCompId = compId;
    _downloadState.toDir.setPath(toDir);
    _downloadState.checksize = checksize;
    _downloadState.fullPathOnVehicle = remotePath;
    _downloadState.fileName = localName;
    _downloadState.inProgress = true;
    qCDebug(FTPManagerLog) << "download fromURI:" << fromURI << "to:" << _downloadState.toDir.absoluteFilePath(localName)
                           << "fromCompId:" << compId;

    // The order carries the data forward: the open gives the session and the file size, the bursts
    // fetch the bulk and record what they left out, and the gap reads fetch those ranges. The
    // session reset comes when the data is whole, so its reply no longer decides about success.
    _startStateMachine({
        {&FTPManager::_clearStaleSessionsBegin, &FTPManager::_clearStaleSessionsAckOrNak, &FTPManager::_clearStaleSessionsTimeout},
        {&FTPManager::_openFileROBegin, &FTPManager::_openFileROAckOrNak, &FTPManager::_openFileROTimeout},
        {&FTPManager::_burstReadFileBegin, &FTPManager::_burstReadFileAckOrNak, &FTPManager::_burstReadFileTimeout},
        {&FTPManager::_fillMissingBlocksBegin, &FTPManager::_fillMissingBlocksAckOrNak, &FTPManager::_fillMissingBlocksTimeout},
        {&FTPManager::_resetSessionsBegin, &FTPManager::_resetSessionsAckOrNak, &FTPManager::_resetSessionsTimeout},
        {&FTPManager::_downloadCompleteNoError, nullptr, nullptr},
    });
    return true;
}

// Opens the local file before the remote path is parsed, so the failure paths after that call
// reset to close it again. A file left open would make cancelUpload believe that an upload is
// running.
bool FTPManager::upload(uint8_t toCompId, const QString &toURI, const QString &fromFile)
{
    if (operationInProgress()) {
        qCWarning(FTPManagerLog) << "Cannot upload. Already in another operation";
        return false;
    }
    const QFileInfo info(fromFile);
    if (!info.exists() || !info.isFile()) {
        qCWarning(FTPManagerLog) << "Cannot upload. Source file missing" << fromFile;
        return false;
    }
    // Offsets and sizes are kept and sent as 32-bit numbers, so a larger file could not be
    // addressed.
    if (info.size() > static_cast<qint64>(UINT32_MAX)) {
        qCWarning(FTPManagerLog) << "Cannot upload. File too large" << fromFile;
        return false;
    }
    _uploadState.reset();
    _uploadState.file.setFileName(fromFile);
    if (!_uploadState.file.open(QIODevice::ReadOnly)) {
        qCWarning(FTPManagerLog) << "Cannot upload. Failed to open file" << fromFile << _uploadState.file.errorString();
        _uploadState.reset();
        return false;
    }
    QString remotePath;
    uint8_t compId = 0;
    if (!_parseURI(toCompId, toURI, remotePath, compId)) {
        qCWarning(FTPManagerLog) << "_parseURI failed" << toURI;
        _uploadState.reset();
        return false;
    }
    _ftpCompId = compId;
    _uploadState.localPath = fromFile;
    _uploadState.fullPathOnVehicle = remotePath;
    _uploadState.fileSize = static_cast<uint32_t>(info.size());
    qCDebug(FTPManagerLog) << "upload" << fromFile << "to:" << remotePath << "compId:" << compId;

    _startStateMachine({
        {&FTPManager::_clearStaleSessionsBegin, &FTPManager::_clearStaleSessionsAckOrNak, &FTPManager::_clearStaleSessionsTimeout},
        {&FTPManager::_createFileBegin, &FTPManager::_createFileAckOrNak, &FTPManager::_createFileTimeout},
        {&FTPManager::_writeFileBegin, &FTPManager::_writeFileAckOrNak, &FTPManager::_writeFileTimeout},
        {&FTPManager::_resetSessionsBegin, &FTPManager::_resetSessionsAckOrNak, &FTPManager::_resetSessionsTimeout},
        {&FTPManager::_uploadFinalize, nullptr, nullptr},
    });
    return true;
}

bool FTPManager::listDirectory(uint8_t fromCompId, const QString &fromURI)
{
    if (operationInProgress()) {
        qCWarning(FTPManagerLog) << "Cannot list directory. Already in another operation";
        return false;
    }
    QString remotePath;
    uint8_t compId = 0;
    if (!_parseURI(fromCompId, fromURI, remotePath, compId)) {
        qCWarning(FTPManagerLog) << "_parseURI failed" << fromURI;
        return false;
    }
    _listDirectoryState.reset();
    _ftpCompId = compId;
    _listDirectoryState.fullPathOnVehicle = remotePath;
    // Only a remembered refusal picks the plain listing. While support is unknown the listing with
    // times is tried, and the replies settle the question in _listDirectoryAckOrNak.
    if (_listSupport == ListSupport::Unsupported) {
        qCDebug(FTPManagerLog) << "listDirectory: using kCmdListDirectory, vehicle Nak'ed it earlier this connection";
        _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectory;
    } else {
        _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectoryWithTime;
    }

    _startStateMachine({
        {&FTPManager::_clearStaleSessionsBegin, &FTPManager::_clearStaleSessionsAckOrNak, &FTPManager::_clearStaleSessionsTimeout},
        {&FTPManager::_listDirectoryBegin, &FTPManager::_listDirectoryAckOrNak, &FTPManager::_listDirectoryTimeout},
        {&FTPManager::_listDirectoryCompleteNoError, nullptr, nullptr},
    });
    return true;
}

// Needs no reset call for its state, because the path and the retry count are both set here and
// _deleteComplete puts a fresh DeleteState in place at the end.
bool FTPManager::deleteFile(uint8_t fromCompId, const QString &fromURI)
{
    if (operationInProgress()) {
        qCWarning(FTPManagerLog) << "Cannot delete file. Already in another operation";
        return false;
    }
    QString remotePath;
    uint8_t compId = 0;
    if (!_parseURI(fromCompId, fromURI, remotePath, compId)) {
        qCWarning(FTPManagerLog) << "_parseURI failed" << fromURI;
        return false;
    }
    _ftpCompId = compId;
    _deleteState.fullPathOnVehicle = remotePath;
    _deleteState.retryCount = 0;

    _startStateMachine({
        {&FTPManager::_clearStaleSessionsBegin, &FTPManager::_clearStaleSessionsAckOrNak, &FTPManager::_clearStaleSessionsTimeout},
        {&FTPManager::_removeFileBegin, &FTPManager::_removeFileAckOrNak, &FTPManager::_removeFileTimeout},
        {&FTPManager::_deleteCompleteNoError, nullptr, nullptr},
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cancels

void FTPManager::cancelDownload()
{
    // The error text makes _downloadComplete drop the partial file and ask the vehicle to reset
    // its sessions.
    if (_downloadState.inProgress) {
        _downloadComplete(tr("Aborted"));
    }
}

void FTPManager::cancelListDirectory()
{
    // A listing has no flag of its own, so it is recognised by its step list: three steps, the
    // second one handled by _listDirectoryAckOrNak. A delete has three steps as well, which is why
    // the count alone does not decide.
    if (operationInProgress() && (_steps.count() == 3) && (_steps.at(1).ackOrNak == &FTPManager::_listDirectoryAckOrNak)) {
        _listDirectoryComplete(tr("Aborted"));
    }
}

void FTPManager::cancelDelete()
{
    // Told apart from a listing by the handler of its second step. The vehicle may have removed
    // the file already when the abort is reported, as a request that has left cannot be taken
    // back.
    if (operationInProgress() && (_steps.count() == 3) && (_steps.at(1).ackOrNak == &FTPManager::_removeFileAckOrNak)) {
        _deleteComplete(tr("Aborted"));
    }
}

// The running steps are dropped first, so no reply to a write and no timeout can act any more.
// Where a session has to be ended, a second, shorter step list does that, and the cancelled flag
// lasts through it so that _uploadFinalize reports the abort.
void FTPManager::cancelUpload()
{
    if (!_uploadState.file.isOpen()) {
        return;
    }
    _uploadState.cancelled = true;
    _ackTimer.stop();
    _steps.clear();
    _currentStep = -1;
    _setEarlyAnswers(false);
    if (_uploadState.sessionId != 0) {
        _uploadState.retryCount = 0;
        _startStateMachine({
            {&FTPManager::_terminateUploadSessionBegin, &FTPManager::_terminateUploadSessionAckOrNak,
             &FTPManager::_terminateUploadSessionTimeout},
            {&FTPManager::_uploadFinalize, nullptr, nullptr},
        });
    } else {
        _uploadComplete(tr("Aborted"));
    }
}

// ---------------------------------------------------------------------------------------------
// Step engine

void FTPManager::_startStateMachine(const QList<Step> &steps)
{
    // Step -1 is the place before the first step; _advanceStateMachine moves from it to index 0
    // and calls that begin function. The early answers are set up before this, so they are in
    // place when the first reply comes.
    _steps = steps;
    _currentStep = -1;
    _setEarlyAnswers(true);
    _advanceStateMachine();
}

void FTPManager::_advanceStateMachine()
{
    // The rules the reading thread answers a download's first steps with go on into the steps
    // after them, and the gap reads it started at the end of the file into the gap reads.
    if (_currentStepIs(&FTPManager::_burstReadFileAckOrNak)) {
        _disarmBurstAnswer(true);
    } else if (!_currentStepIs(&FTPManager::_clearStaleSessionsAckOrNak) && !_currentStepIs(&FTPManager::_openFileROAckOrNak)) {
        _disarmBurstAnswer();
    }
    // The last step of each list completes the operation and clears the list, so an advance past
    // the end is only logged and calls nothing.
    ++_currentStep;
    if ((_currentStep < 0) || (_currentStep >= _steps.count())) {
        qCWarning(FTPManagerLog) << "_advanceStateMachine: no step" << _currentStep;
        return;
    }
    (this->*_steps.at(_currentStep).begin)();
}

// Compares the handler and not the index, because the same index means different steps in
// different lists. The range test makes it false while the manager is idle.
bool FTPManager::_currentStepIs(AckNakFn ackOrNak) const
{
    return (_currentStep >= 0) && (_currentStep < _steps.count()) && (_steps.at(_currentStep).ackOrNak == ackOrNak);
}

void FTPManager::_ackOrNakTimeout()
{
    // The completing steps have no timeout function, and an idle manager has no step at all; a
    // timer that still fires then does nothing.
    if ((_currentStep < 0) || (_currentStep >= _steps.count()) || !_steps.at(_currentStep).timeout) {
        return;
    }
    (this->*_steps.at(_currentStep).timeout)();
}

// Takes the old rules down before it sets anything, so a new operation does not inherit a rule
// armed for the one before. Called with false, it is the common teardown of the destructor,
// cancelUpload and the completion functions.
void FTPManager::_setEarlyAnswers(bool on)
{
    _disarmBurstAnswer();
    _disarmSeriesAnswers();
    _earlyAnswerHold.release();
    // Without a link manager there is no link to attach to; the operation then runs into its
    // timeouts.
    if (!on || !_vehicle->vehicleLinkManager()) {
        return;
    }
    _earlyAnswerHold.hold(_vehicle->vehicleLinkManager()->primaryLink(),
                          [this](const mavlink_message_t &message) { return _answerEarly(message); });
}

bool FTPManager::_answerEarly(const mavlink_message_t &message)
{
    // Takes a reply ahead of the usual message path and notes the frame's key, so that
    // _takeAnsweredEarly can drop the same frame when it comes again. When the notes are at their
    // bound it declines, and the reply is left to the usual path.
    MavlinkFTP::Request request;
    if ((_answeredEarly.size() >= maxAnsweredEarly) || !_decodeOwnReply(message, request)) {
        return false;
    }
    _answeredEarly.push_back(LinkEarlyAnswers::FrameKey::of(message));
    _takeReply(request);
    return true;
}

FTPAnsweredDownload FTPManager::_answeredDownload(uint8_t chunkSize, const SharedLinkInterfacePtr &link) const
{
    FTPAnsweredDownload download;
    download.vehicleId = _vehicle->id();
    download.ftpCompId = _ftpCompId;
    download.stationId = MAVLinkProtocol::getSystemId();
    download.stationCompId = MAVLinkProtocol::getComponentId();
    download.channel = link->mavlinkChannel();
    download.session = _downloadState.sessionId;
    download.chunkSize = chunkSize;
    download.fileSize = _downloadState.fileSize;
    download.checksize = _downloadState.checksize;
    // Mirrors the limit in _downloadSessionLost, which allows re-opens up to and including
    // maxReopens: with a limit of 3 and one used, 2 are left.
    download.reopensLeft = maxReopens - _downloadState.reopenCount;
    return download;
}

// The offsets, gaps and counters are handed over by value, so the reading thread keeps its own
// account and does not see this object's state change under it.
FTPBurstAnswer::Download FTPManager::_burstAnswerDownload(uint32_t burstOffset, uint8_t chunkSize, const SharedLinkInterfacePtr &link) const
{
    FTPBurstAnswer::Download download{_answeredDownload(chunkSize, link)};
    download.burstOffset = burstOffset;
    download.expectedOffset = _downloadState.expectedOffset;
    download.gaps = _downloadState.rgMissingData;
    download.bytesWritten = _downloadState.bytesWritten;
    return download;
}

// The gap rule is attached before the burst rule, because the burst rule may start the gap reads
// by itself at the end of the file, and their replies need a rule on the link. The lambdas hold
// shared pointers, so a call still running on the reading thread keeps its rule alive.
bool FTPManager::_holdBurstAnswer(const SharedLinkInterfacePtr &link)
{
    if (_burstAnswerHold.isHeld()) {
        return true;
    }
    if (!_gapReadAnswerHold.isHeld()) {
        const std::shared_ptr<FTPGapReadAnswer> gapRead = _gapReadAnswer;
        (void) _gapReadAnswerHold.hold(
            link, [gapRead](const mavlink_message_t &message) { return gapRead->answer(message); }, {}, {}, [gapRead]() { gapRead->unsent(); });
    }
    const std::shared_ptr<FTPBurstAnswer> answer = _burstAnswer;
    return _burstAnswerHold.hold(
        link, [answer](const mavlink_message_t &message) { return answer->answer(message); },
        [answer](const char *data, qsizetype size) { answer->burstPacketSeen(data, size); }, {}, [answer]() { answer->unsent(); });
}

void FTPManager::_armBurstAnswer(uint32_t burstOffset, uint8_t chunkSize, uint16_t expectedSeqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        _disarmBurstAnswer();
        return;
    }
    FTPBurstAnswer::Download download = _burstAnswerDownload(burstOffset, chunkSize, link);
    download.expectedSeqNumber = expectedSeqNumber;
    // Armed before it is attached, so the first packet the rule sees finds its data ready. If the
    // link takes no rule, it is disarmed again and the manager asks for the bursts itself.
    _burstAnswer->arm(download);
    if (!_holdBurstAnswer(link)) {
        _burstAnswer->disarm();
    }
}

void FTPManager::_armStepAnswer(FTPStepAnswer::Plan::Awaiting awaiting, uint16_t inFlightSeqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        return;
    }
    FTPStepAnswer::Plan plan;
    plan.awaiting = awaiting;
    plan.inFlightSeqNumber = inFlightSeqNumber;
    plan.open = _openFileRORequest();
    // True only during a re-open, when resumeStep holds the step that lost the session. A plain
    // start leaves it at -1 and goes on with a burst from offset 0.
    plan.resume = _downloadState.resumeStep >= 0;
    // A re-open carries on with the step that lost the session: a burst from where the data
    // stopped, or the first gap's read.
    plan.thenBurst = !plan.resume || (_steps.at(_downloadState.resumeStep).begin == &FTPManager::_burstReadFileBegin);
    plan.burst = _burstAnswerDownload(_downloadState.expectedOffset, static_cast<uint8_t>(_currentChunkSize()), link);
    // Separate gap data goes along only when a gap read lost the session. After a loss during the
    // bursts, the gaps found so far travel inside plan.burst.
    if (plan.resume && (_steps.at(_downloadState.resumeStep).begin == &FTPManager::_fillMissingBlocksBegin)) {
        plan.gapReads = _gapReadAnswerDownload(link);
    }
    if (!_holdBurstAnswer(link)) {
        return;
    }
    _holdStepAnswer(link, plan);
}

void FTPManager::_holdStepAnswer(const SharedLinkInterfacePtr &link, const FTPStepAnswer::Plan &plan)
{
    // Armed anew with each plan but attached only once; the hold lasts until _disarmBurstAnswer
    // releases it.
    _stepAnswer->arm(plan);
    if (!_stepAnswerHold.isHeld()) {
        const std::shared_ptr<FTPStepAnswer> answer = _stepAnswer;
        if (!_stepAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
            _stepAnswer->disarm();
        }
    }
}

void FTPManager::_armRemoveAnswer(uint16_t resetSeqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        return;
    }
    FTPStepAnswer::Plan plan;
    plan.awaiting = FTPStepAnswer::Plan::Awaiting::Reset;
    plan.inFlightSeqNumber = resetSeqNumber;
    // What _removeFileBegin sends.
    plan.open = _makeRequest(MavlinkFTP::kCmdRemoveFile);
    _fillRequestDataWithString(&plan.open, _deleteState.fullPathOnVehicle);
    // No burst follows a delete. plan.burst only lends its address fields here: who is asked, on
    // whose behalf and on which channel.
    plan.thenBurst = false;
    plan.burst.vehicleId = _vehicle->id();
    plan.burst.ftpCompId = _ftpCompId;
    plan.burst.stationId = MAVLinkProtocol::getSystemId();
    plan.burst.stationCompId = MAVLinkProtocol::getComponentId();
    plan.burst.channel = link->mavlinkChannel();
    _holdStepAnswer(link, plan);
}

// Serves three requests: the reset before the upload, the create and a write. For the first two
// the rule is given the file's bytes from 0, as the writes it may send afterwards start there; for
// a write they start at that chunk, so a resend finds its own bytes again.
void FTPManager::_armUploadAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        return;
    }
    if (!_uploadAnswerHold.isHeld()) {
        // Set first (it answers nothing until armed): a link that takes no rule of its reading
        // thread is not handed the file's bytes for each chunk the manager sends.
        const std::shared_ptr<FTPUploadAnswer> answer = _uploadAnswer;
        if (!_uploadAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
            return;
        }
    }
    const bool create = request.hdr.opcode == MavlinkFTP::kCmdCreateFile;
    const bool reset = request.hdr.opcode == MavlinkFTP::kCmdResetSessions;
    FTPUploadAnswer::Upload upload;
    upload.vehicleId = _vehicle->id();
    upload.ftpCompId = _ftpCompId;
    upload.stationId = MAVLinkProtocol::getSystemId();
    upload.stationCompId = MAVLinkProtocol::getComponentId();
    upload.channel = link->mavlinkChannel();
    upload.chunkSize = static_cast<uint8_t>(chunkSize);
    upload.fileSize = _uploadState.fileSize;
    upload.create = _createFileRequest();
    // Told as soon as a top-up from the chunk the rule has in flight brings an eighth of a window,
    // the manager hands the next bytes long before it takes in the acknowledgements the rule
    // answered: the rest of the window is the time it has for it.
    upload.lowBytes = uploadWindowBytes - uploadWindowBytes / 8 - chunkSize;
    // Queued to this object's thread, because the file and handedAheadTo are used there; the chunk
    // in flight is looked up when the call runs, not when it was queued. As an example of the mark
    // that triggers it, a window of 80000 bytes and chunks of 200 give 80000 - 10000 - 200 =
    // 69800.
    upload.runningLow = [this]() {
        (void) QMetaObject::invokeMethod(this, [this]() { _handUploadBytesAhead(_uploadAnswer->chunkInFlight()); }, Qt::QueuedConnection);
    };
    const uint8_t size = (create || reset) ? uint8_t(0) : request.hdr.size;
    const FTPUploadAnswer::InFlight inFlight{create, request.hdr.session, request.hdr.offset, size, seqNumber, reset};
    // The bytes from the chunk in flight on (from the file's start until it is created).
    const uint32_t from = (create || reset) ? 0 : request.hdr.offset;
    // Taking the smaller of from and the file size keeps the subtraction from wrapping. A file of
    // 500 bytes with from at 400 gives 100; an empty file gives 0, and the rule is armed without
    // bytes.
    const uint32_t length = std::min<uint32_t>(_uploadState.fileSize - std::min(from, _uploadState.fileSize), uploadWindowBytes);
    QByteArray bytes;
    if (length > 0) {
        if (!_uploadState.file.seek(from)) {
            _disarmSeriesAnswers();
            return;
        }
        bytes = _uploadState.file.read(length);
        // A short read means that the file no longer delivers what its size promised. The rule is
        // dropped, and the upload goes on with the chunks _writeFileWorker reads itself, which
        // ends it if that read fails as well.
        if (bytes.size() != static_cast<qsizetype>(length)) {
            _disarmSeriesAnswers();
            return;
        }
    }
    // Recorded so that _handUploadBytesAhead goes on exactly where this block ends, without a hole
    // or an overlap.
    _uploadState.handedAheadTo = from + length;
    _uploadAnswer->arm(upload, inFlight, from, bytes);
}

void FTPManager::_handUploadBytesAhead(uint32_t offset)
{
    // The rule runs ahead by up to a window from `offset` (the chunk taken in last, or the one the
    // rule has in flight when it asks for more), topped up an eighth of a window at least at a
    // time, or the rest of the file.
    constexpr uint32_t step = uploadWindowBytes / 8;
    const uint32_t end = _uploadState.handedAheadTo;
    // There is nothing to add once the whole file is handed over, and an offset past the handed
    // range or a disarmed rule has no block to continue.
    if ((end >= _uploadState.fileSize) || (end < offset) || !_uploadAnswer->isArmed()) {
        return;
    }
    // Summed in 64 bits, since an offset near 4 GiB plus the window would wrap in 32. With a
    // window of 80000 and 80000 bytes handed over, offset 9000 allows only 9000 new bytes and
    // waits, while offset 10000 allows 10000, an eighth of the window, and reads them.
    const uint32_t until = static_cast<uint32_t>(std::min<quint64>(_uploadState.fileSize, quint64(offset) + uploadWindowBytes));
    if ((until <= end) || ((until - end < step) && (until < _uploadState.fileSize))) {
        return;
    }
    const uint32_t length = until - end;
    if (!_uploadState.file.seek(end)) {
        return;
    }
    const QByteArray bytes = _uploadState.file.read(length);
    // handedAheadTo moves only after a full read, so a failed one is tried again from the same
    // place by the next call.
    if (bytes.size() != static_cast<qsizetype>(length)) {
        return;
    }
    _uploadAnswer->feed(end, bytes);
    _uploadState.handedAheadTo = until;
}

void FTPManager::_armListAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        return;
    }
    FTPListAnswer::Listing listing;
    listing.vehicleId = _vehicle->id();
    listing.ftpCompId = _ftpCompId;
    listing.stationId = MAVLinkProtocol::getSystemId();
    listing.stationCompId = MAVLinkProtocol::getComponentId();
    listing.channel = link->mavlinkChannel();
    listing.inFlight = request;
    listing.inFlight.hdr.seqNumber = seqNumber;
    if (request.hdr.opcode == MavlinkFTP::kCmdResetSessions) {
        // The reset before the first page is in flight: its reply is answered with that page's request.
        listing.inFlight = _listRequest();
        listing.afterReset = true;
        listing.resetSeqNumber = seqNumber;
    }
    // What the listing's bound still allows: with 99990 entries taken, 10 are left, and the rule
    // does not answer a page that brings more.
    listing.entriesLeft = std::max(0, FTPManagerDetail::maxDirectoryEntries - static_cast<int>(_listDirectoryState.rgDirectoryList.count()));
    _listAnswer->arm(listing);
    if (!_listAnswerHold.isHeld()) {
        const std::shared_ptr<FTPListAnswer> answer = _listAnswer;
        if (!_listAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
            _listAnswer->disarm();
        }
    }
}

// Covers the uploads and listings; the rules of a download, and the step rule a delete borrows,
// are taken down by _disarmBurstAnswer.
void FTPManager::_disarmSeriesAnswers()
{
    _uploadAnswerHold.release();
    _uploadAnswer->disarm();
    _listAnswerHold.release();
    _listAnswer->disarm();
}

// Compares the noted request with the manager's own, field by field and over the used part of the
// data. The sequence number is an argument because the begin and worker functions ask before it is
// in the header. A difference in one of the compared values means that the manager sends its own
// request.
bool FTPManager::_askedAsReadIs(const MavlinkFTP::Request &request, uint16_t seqNumber) const
{
    if (!_askedAsRead) {
        return false;
    }
    const MavlinkFTP::RequestHeader &sent = _askedAsRead->hdr;
    const MavlinkFTP::RequestHeader &own = request.hdr;
    return (sent.seqNumber == seqNumber) && (sent.session == own.session) && (sent.opcode == own.opcode) && (sent.size == own.size)
           && (sent.req_opcode == own.req_opcode) && (sent.burstComplete == own.burstComplete) && (sent.offset == own.offset)
           && (own.size <= sizeof(request.data)) && (std::memcmp(_askedAsRead->data, request.data, own.size) == 0);
}

// Called with true only as the burst step is left, when the reading thread may have begun the gap
// reads already. Dropping their rules then would leave the replies to wait for the GUI thread.
void FTPManager::_disarmBurstAnswer(bool keepGapReads)
{
    _burstAnswerHold.release();
    _burstAnswer->disarm();
    if (!keepGapReads) {
        // The step rule stays with the gap reads: it takes a re-open after a lost session over
        // from the gap reads' rule.
        _stepAnswerHold.release();
        _stepAnswer->disarm();
        _gapReadAnswerHold.release();
        _gapReadAnswer->disarm();
    }
}

// Hands over the chunk in flight together with the whole list of gaps, so the rule can go from gap
// to gap without asking this object.
void FTPManager::_armGapReadAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber)
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        _disarmBurstAnswer();
        return;
    }
    _gapReadAnswer->arm(_gapReadAnswerDownload(link), _downloadState.rgMissingData, FTPGapReadAnswer::Read{request.hdr.offset, request.hdr.size, seqNumber});
    if (!_gapReadAnswerHold.isHeld()) {
        const std::shared_ptr<FTPGapReadAnswer> answer = _gapReadAnswer;
        if (!_gapReadAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {}, {}, [answer]() { answer->unsent(); })) {
            _gapReadAnswer->disarm();
        }
    }
}

FTPGapReadAnswer::Download FTPManager::_gapReadAnswerDownload(const SharedLinkInterfacePtr &link) const
{
    // The bytes taken stay unknown: the last gap's reply goes the usual way.
    return FTPGapReadAnswer::Download{_answeredDownload(static_cast<uint8_t>(_currentChunkSize()), link)};
}

// Takes in a gap read the reading thread has sent already. The reply has to be taken out of the
// gap list before this call, since the noted chunk is compared with the head of that list. After a
// false return the caller has to send the next read itself.
bool FTPManager::_takeGapAskedAsRead(const MavlinkFTP::Request *reply)
{
    const std::optional<FTPGapReadAnswer::Sent> sent = _gapReadAnswer->takeSent(reply->hdr.seqNumber, reply->hdr.offset);
    // Counted even when the chunk turns out not to fit below, because the request did go out on
    // the link.
    if (sent) {
        _vehicle->countMessagesSentByLink(1);
    }
    if (!sent || _downloadState.rgMissingData.isEmpty()) {
        return false;
    }
    const MissingData &block = _downloadState.rgMissingData.constFirst();
    if ((sent->asked.offset != block.offset) || (sent->asked.size != std::min(_currentChunkSize(), block.cBytesMissing))) {
        // Not the chunk the download asks for next (its gaps changed meanwhile): it asks itself.
        return false;
    }
    // What _fillMissingBlocksWorker would have done before its send.
    _downloadState.expectedOffset = sent->asked.offset;
    _downloadState.lastRequestSize = sent->asked.size;
    _takeRequestSentAsRead(sent->asked.seqNumber, _gapsAskedAsRead);
    qCDebug(FTPManagerLog) << "_takeGapAskedAsRead ReadFile seqNumber:" << sent->asked.seqNumber << "offset:" << sent->asked.offset
                           << "size:" << sent->asked.size;
    return true;
}

void FTPManager::_takeRequestSentAsRead(uint16_t seqNumber, int &askedAsRead)
{
    // What _sendRequestExpectAck would have done, but the send: a first request of its own (no
    // retries yet) with the sequence number it went out with.
    _downloadState.retryCount = 0;
    _ackTimer.start(_ackTimeoutMs);
    ++_requestsSent;
    ++askedAsRead;
    // The reply carries the request's number plus one: a request that went out as 13 is awaited as
    // 14.
    _expectedIncomingSeqNumber = static_cast<uint16_t>(seqNumber + 1);
}

bool FTPManager::_takeBurstAskedAsRead(const MavlinkFTP::Request *lastPacket)
{
    // Looked up by the last packet of the burst that has just ended, as the next burst was sent in
    // answer to that packet.
    const std::optional<FTPBurstAnswer::Sent> sent = _burstAnswer->takeSent(lastPacket->hdr.seqNumber, lastPacket->hdr.offset);
    if (!sent) {
        return false;
    }
    _vehicle->countMessagesSentByLink(1);
    // What _burstReadFileWorker would have done before its send.
    _downloadState.burstPackets = 0;
    _downloadState.burstLongestGapMs = 0;
    _downloadState.burstClock.invalidate();
    _takeRequestSentAsRead(sent->seqNumber, _burstsAskedAsRead);
    qCDebug(FTPManagerLog) << "_takeBurstAskedAsRead BurstReadFile seqNumber:" << sent->seqNumber << "offset:" << sent->offset;
    return true;
}

// Tells whether _answerEarly has handled this frame, so that it is not handled twice. With keys A,
// B and C noted, seeing B removes A as well, since A would have come before it; C stays for later.
bool FTPManager::_takeAnsweredEarly(const mavlink_message_t &message)
{
    if (_answeredEarly.empty() || (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
        return false;
    }
    // Frames come the usual way in the order they were read: one taken early but not seen since
    // was dropped on that way.
    const auto taken = std::find(_answeredEarly.cbegin(), _answeredEarly.cend(), LinkEarlyAnswers::FrameKey::of(message));
    if (taken == _answeredEarly.cend()) {
        return false;
    }
    (void) _answeredEarly.erase(_answeredEarly.cbegin(), taken + 1);
    return true;
}

// Accepts a frame only from the vehicle and component in use, addressed to this station and while
// a step is current. The step test turns away replies that come after the operation has ended.
bool FTPManager::_decodeOwnReply(const mavlink_message_t &message, MavlinkFTP::Request &request) const
{
    if ((message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) || (message.sysid != _vehicle->id()) || (message.compid != _ftpCompId)
        || (_currentStep == -1)) {
        return false;
    }
    mavlink_file_transfer_protocol_t data;
    mavlink_msg_file_transfer_protocol_decode(&message, &data);
    // The flag tells that the target id stands in the message's extended field and not in the
    // payload.
    const uint32_t target = (message.incompat_flags & MAVLINK_IFLAG_TARGET32) ? message.ext_target_system : data.target_system;
    if (target != MAVLinkProtocol::getSystemId()) {
        return false;
    }
    // The copy relies on both having the same size; a change to either one stops the build here
    // instead of reading or writing past an end.
    static_assert(sizeof(request) == sizeof(data.payload));
    std::memcpy(&request, data.payload, sizeof(request));
    return true;
}

void FTPManager::_mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (_takeAnsweredEarly(message)) {
        return;
    }
    MavlinkFTP::Request request;
    if (_decodeOwnReply(message, request)) {
        _takeReply(request);
    }
}

void FTPManager::_takeReply(const MavlinkFTP::Request &request)
{
    _anyReply = true;
    // The size comes from the wire and the handlers use it to read from data, so it is tested
    // before one of them runs.
    if (request.hdr.size > sizeof(request.data)) {
        qCWarning(FTPManagerLog) << "_mavlinkMessageReceived: hdr.size exceeds data array, discarding.";
        return;
    }

    // Burst packets are let past the sequence test, because a late one with an older number may
    // still fill a hole; _burstReadFileAckOrNak sorts them by offset instead.
    const bool burstAck = (request.hdr.opcode == MavlinkFTP::kRspAck) && (request.hdr.req_opcode == MavlinkFTP::kCmdBurstReadFile)
                          && _currentStepIs(&FTPManager::_burstReadFileAckOrNak);
    if (!burstAck) {
        // The unsigned difference wraps, so the test also works across 65535. With 12 expected, 11
        // gives 65535 and is dropped; with 65535 expected, 1 gives 2 and passes on to the handler.
        const uint16_t ahead = static_cast<uint16_t>(request.hdr.seqNumber - _expectedIncomingSeqNumber);
        if (ahead > 32768) {
            qCDebug(FTPManagerLog) << "_mavlinkMessageReceived: older sequence number dropped - expected:" << _expectedIncomingSeqNumber
                                   << "received:" << request.hdr.seqNumber << MavlinkFTP::opCodeToString(request.hdr.req_opcode);
            return;
        }
    }
    // A step the reading thread sent for this reply already: the handler's own send takes it in.
    _askedAsRead = _stepAnswer->takeSent(request.hdr.seqNumber, request.hdr.offset);
    // The rules keep separate notes, so they are asked in turn until one of them has sent
    // something for this reply.
    if (!_askedAsRead) {
        _askedAsRead = _burstAnswer->takeStepSent(request.hdr.seqNumber, request.hdr.offset);
    }
    if (!_askedAsRead) {
        _askedAsRead = _gapReadAnswer->takeStepSent(request.hdr.seqNumber, request.hdr.offset);
    }
    if (!_askedAsRead) {
        _askedAsRead = _uploadAnswer->takeSent(request.hdr.seqNumber, request.hdr.offset);
    }
    if (!_askedAsRead) {
        _askedAsRead = _listAnswer->takeSent(request.hdr.seqNumber, request.hdr.offset);
    }
    if (_askedAsRead) {
        _vehicle->countMessagesSentByLink(1);
    }
    // Completing steps have no reply handler. The handler may end the operation and clear _steps,
    // so nothing after the call may use the step list.
    if (const AckNakFn handler = _steps.at(_currentStep).ackOrNak) {
        (this->*handler)(&request);
    }
    // A note the handler did not use is dropped here, so it cannot be matched with a request that
    // belongs to a later reply.
    _askedAsRead.reset();
}

// Gives the request its number and starts the wait for the reply. Numbers advance in twos: with 10
// as the expected number, the request goes out as 11 and 12 is awaited, so the request after it is
// 13.
void FTPManager::_sendRequestExpectAck(MavlinkFTP::Request *request)
{
    // Started before the link is looked up, so a missing link ends in the step's timeout function
    // just like a lost request.
    _ackTimer.start(_ackTimeoutMs);
    ++_requestsSent;
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link) {
        qCDebug(FTPManagerLog) << "_sendRequestExpectAck No primary link. Allowing timeout to fail sequence.";
        return;
    }
    request->hdr.seqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber + 1);
    _expectedIncomingSeqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber + 2);
    if (_askedAsReadIs(*request, request->hdr.seqNumber)) {
        // Sent already by the link's reading thread as the reply before was read.
        _askedAsRead.reset();
        ++_stepsAskedAsRead;
        qCDebug(FTPManagerLog) << "_sendRequestExpectAck asked as read opcode:" << MavlinkFTP::opCodeToString(request->hdr.opcode)
                               << "seqNumber:" << request->hdr.seqNumber << "offset:" << request->hdr.offset;
        return;
    }
    qCDebug(FTPManagerLog) << "_sendRequestExpectAck opcode:" << MavlinkFTP::opCodeToString(request->hdr.opcode)
                           << "seqNumber:" << request->hdr.seqNumber << "offset:" << request->hdr.offset << "size:" << request->hdr.size;

    const uint32_t vehicleId = _vehicle->id();
    const uint8_t compId = _ftpCompId;
    mavlink_message_t message{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(),
                                                        link->mavlinkChannel(), &message, 0, vehicleId, compId, reinterpret_cast<const uint8_t *>(request));
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

// Steps back by two so that the repeated request carries its old number: with 12 awaited, the
// value goes to 10, the request leaves as 11 and 12 is awaited again. A late reply to the first
// sending is then as good as a reply to the second.
void FTPManager::_resendRequest(MavlinkFTP::Request *request)
{
    _expectedIncomingSeqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber - 2);
    _sendRequestExpectAck(request);
}

// The braces zero the fields that are not set here, so two requests built the same way are equal
// for _askedAsReadIs.
MavlinkFTP::Request FTPManager::_makeRequest(uint8_t opcode, uint8_t session, uint32_t offset)
{
    MavlinkFTP::Request request{};
    request.hdr.session = session;
    request.hdr.opcode = opcode;
    request.hdr.offset = offset;
    return request;
}

void FTPManager::_sendPathRequest(uint8_t opcode, const QString &path, uint32_t offset)
{
    MavlinkFTP::Request request = _makeRequest(opcode, 0, offset);
    _fillRequestDataWithString(&request, path);
    _sendRequestExpectAck(&request);
}

// Only a first request clears the retry count. A resend must leave it alone, since the handler
// that asked for it has just counted it.
void FTPManager::_sendOrResend(MavlinkFTP::Request *request, bool firstRequest, int &retryCount)
{
    if (firstRequest) {
        retryCount = 0;
        _sendRequestExpectAck(request);
    } else {
        _resendRequest(request);
    }
}

// Asks for the exact number, and stops the timer only for a match, so a stray reply does not end
// the wait for the right one. A Nak passes as well; the caller has to tell it from an Ack.
bool FTPManager::_acceptReply(const MavlinkFTP::Request *reply, uint8_t requestOpcode)
{
    if ((reply->hdr.req_opcode != requestOpcode) || (reply->hdr.seqNumber != _expectedIncomingSeqNumber)) {
        return false;
    }
    _ackTimer.stop();
    return true;
}

SharedLinkInterfacePtr FTPManager::_primaryLink() const
{
    return _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
}

// A radio link has its own chunk sizes, with a separate one for signed frames, as a signature
// takes up room in each frame. The size is worked out anew for a request, so a change of link
// takes effect with the next one.
uint32_t FTPManager::_currentChunkSize() const
{
    const SharedLinkInterfacePtr link = _primaryLink();
    if (!link || !link->isRadioLink()) {
        return chunkSize;
    }
    const mavlink_status_t *status = mavlink_get_channel_status(link->mavlinkChannel());
    const bool signing = status && status->signing;
    return signing ? radioSignedChunkSize : radioChunkSize;
}

// Copies the text as UTF-8 without a terminating zero; hdr.size counts the bytes, not the
// characters, and tells where the text ends.
void FTPManager::_fillRequestDataWithString(MavlinkFTP::Request *request, const QString &text) const
{
    const QByteArray bytes = text.toUtf8().left(static_cast<int>(sizeof(request->data)));
    std::memcpy(request->data, bytes.constData(), static_cast<size_t>(bytes.size()));
    request->hdr.size = static_cast<uint8_t>(bytes.size());
}

// ---------------------------------------------------------------------------------------------
// URIs and texts

bool FTPManager::_parseURI(uint8_t fromCompId, const QString &uri, QString &parsedURI, uint8_t &compId)
{
    // The caller's component id, or the autopilot's for 0, is only the default; a marker in the
    // path replaces it below.
    compId = (fromCompId == 0) ? static_cast<uint8_t>(MAV_COMP_ID_AUTOPILOT1) : fromCompId;
    parsedURI = uri;

    static const QString schemePrefix = QStringLiteral("mftp://");
    if (parsedURI.startsWith(schemePrefix, Qt::CaseInsensitive)) {
        parsedURI.remove(0, schemePrefix.length());
    }
    if (parsedURI.contains(QStringLiteral("://"))) {
        qCWarning(FTPManagerLog) << "Incorrect uri scheme or format" << uri;
        return false;
    }

    // The marker counts only at the front, with or without a slash before it. "/[;comp=5]/fs/a"
    // gives component 5 and leaves "//fs/a", which is cut to "/fs/a" below.
    static const QRegularExpression marker(QStringLiteral("\\[;comp=(\\d+)\\]"));
    const QString rest = parsedURI.startsWith(QLatin1Char('/')) ? parsedURI.mid(1) : parsedURI;
    const QRegularExpressionMatch match = marker.match(rest);
    if (match.hasMatch() && (match.capturedStart() == 0)) {
        bool ok = false;
        const uint value = match.captured(1).toUInt(&ok);
        if (!ok) {
            qCWarning(FTPManagerLog) << "Incorrect format for component id" << uri;
            return false;
        }
        compId = static_cast<uint8_t>(value & 0xFFu);
        parsedURI.remove(marker);
        if (parsedURI.startsWith(QStringLiteral("//"))) {
            parsedURI.remove(0, 1);
        }
    }
    return true;
}

// Keeps only the last part of the path, so the name cannot lead out of the destination directory:
// "/log/a.bin?withdefaults=1" becomes "a.bin". An empty name, "." and ".." come back as an empty
// string, which makes download refuse the call.
QString FTPManager::_localFileName(const QString &remotePath, const QString &fileName)
{
    QString name = fileName;
    if (name.isEmpty()) {
        name = remotePath;
        // A query such as "?withdefaults=1" belongs to the request, not to the name.
        const qsizetype query = name.indexOf(QLatin1Char('?'));
        // Cut before the separators are looked for, so a slash inside the query is not taken for
        // the end of a folder.
        if (query >= 0) {
            name.truncate(query);
        }
    }
    // Both kinds of slash count, since a backslash separates folders on Windows.
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0) {
        name = name.mid(separator + 1);
    }
    if (name.isEmpty() || (name == QLatin1String(".")) || (name == QLatin1String(".."))) {
        return QString();
    }
    return name;
}

QString FTPManager::_errorMsgFromNak(const MavlinkFTP::Request *nak)
{
    const uint8_t errorCode = nak->data[0];
    // An errno Nak has two bytes, the error code and the errno value. The value 2 is ENOENT and
    // gets the text of the protocol's own file-not-found error. The other codes come as a single
    // byte, and a length that fits neither form is reported as a bad format.
    if ((errorCode == MavlinkFTP::kErrFailErrno) && (nak->hdr.size == 2)) {
        const uint8_t errnoValue = nak->data[1];
        if (errnoValue == 2) {
            return MavlinkFTP::errorCodeToString(MavlinkFTP::kErrFileNotFound);
        }
        return QStringLiteral("errno %1").arg(errnoValue);
    }
    if ((errorCode != MavlinkFTP::kErrFailErrno) && (nak->hdr.size == 1)) {
        return MavlinkFTP::errorCodeToString(errorCode);
    }
    return tr("Invalid Nak format");
}

// ---------------------------------------------------------------------------------------------
// Clear stale sessions

bool FTPManager::_opensNext() const
{
    // True before a re-open as well as before the first open, since _downloadSessionLost puts the
    // current step back to 0 and leaves the step list as it is.
    return _downloadState.inProgress && (_currentStep == 0) && (_steps.count() > 1) && (_steps.at(1).begin == &FTPManager::_openFileROBegin);
}

void FTPManager::_clearStaleSessionsBegin()
{
    _clearStaleRetryCount = 0;
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdResetSessions);
    // The number _sendRequestExpectAck is going to assign, worked out ahead because the rule has
    // to be armed before the request leaves.
    const uint16_t seqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber + 1);
    if (!_askedAsReadIs(request, seqNumber)) {
        // Not when the reading thread asked for this reset after a lost session: it armed the
        // re-open's rule itself.
        _armAfterStaleSessionsReset(request, seqNumber);
    }
    _sendRequestExpectAck(&request);
}

bool FTPManager::_resetComesBefore(BeginFn begin) const
{
    return (_currentStep == 0) && (_steps.count() > 1) && (_steps.at(1).begin == begin);
}

// The four operations share this reset as their first step, so the step after it tells which
// request the reading thread has to send next.
void FTPManager::_armAfterStaleSessionsReset(const MavlinkFTP::Request &reset, uint16_t seqNumber)
{
    // The reset's reply is answered on the reading thread with the operation's first request.
    if (_opensNext()) {
        _armStepAnswer(FTPStepAnswer::Plan::Awaiting::Reset, seqNumber);
    } else if (_resetComesBefore(&FTPManager::_createFileBegin)) {
        _armUploadAnswer(reset, seqNumber);
    } else if (_resetComesBefore(&FTPManager::_listDirectoryBegin)) {
        _armListAnswer(reset, seqNumber);
    } else if (_resetComesBefore(&FTPManager::_removeFileBegin)) {
        _armRemoveAnswer(seqNumber);
    }
}

// A refusal is taken like an acknowledgement: the reset only clears the way, and the next step
// shows whether the server can do the work.
void FTPManager::_clearStaleSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdResetSessions)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        qCDebug(FTPManagerLog) << "_clearStaleSessionsAckOrNak: Nak" << _errorMsgFromNak(ackOrNak) << "- continuing anyway";
    }
    _advanceStateMachine();
}

// Two tries in all: the first timeout sends the reset once more under a new number, the second
// goes on without a reply. The rule is armed again, because it must know the number now in flight.
void FTPManager::_clearStaleSessionsTimeout()
{
    if (++_clearStaleRetryCount < 2) {
        MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdResetSessions);
        _armAfterStaleSessionsReset(request, static_cast<uint16_t>(_expectedIncomingSeqNumber + 1));
        _sendRequestExpectAck(&request);
        return;
    }
    qCDebug(FTPManagerLog) << "_clearStaleSessionsTimeout: no reply, continuing anyway";
    _advanceStateMachine();
}

// ---------------------------------------------------------------------------------------------
// Download

MavlinkFTP::Request FTPManager::_openFileRORequest() const
{
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdOpenFileRO);
    _fillRequestDataWithString(&request, _downloadState.fullPathOnVehicle);
    return request;
}

void FTPManager::_openFileROBegin()
{
    MavlinkFTP::Request request = _openFileRORequest();
    const uint16_t seqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber + 1);
    if (!_askedAsReadIs(request, seqNumber)) {
        // Sent here: its acknowledgement is answered with the first burst as it is read.
        _armStepAnswer(FTPStepAnswer::Plan::Awaiting::Open, seqNumber);
    }
    _sendRequestExpectAck(&request);
}

void FTPManager::_openFileROAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdOpenFileRO)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        _downloadComplete(tr("Download failed: %1").arg(_errorMsgFromNak(ackOrNak)));
        return;
    }
    // The acknowledgement has to carry the file's length in four bytes. Without it neither the
    // bounds of the data nor the end of the transfer could be checked.
    if ((ackOrNak->hdr.opcode != MavlinkFTP::kRspAck) || (ackOrNak->hdr.size != sizeof(uint32_t))) {
        qCWarning(FTPManagerLog) << "_openFileROAckOrNak: Ack size incorrect" << ackOrNak->hdr.size;
        _downloadComplete(tr("Download failed"));
        return;
    }
    uint32_t fileLength = 0;
    std::memcpy(&fileLength, ackOrNak->data, sizeof(fileLength));

    if (_downloadState.resumeStep >= 0) {
        // Re-open after a lost session: carry on where the transfer stopped.
        if (_downloadState.checksize && (fileLength != _downloadState.fileSize)) {
            qCWarning(FTPManagerLog) << "_openFileROAckOrNak: file size changed across re-open" << _downloadState.fileSize << fileLength;
            _downloadComplete(tr("Download failed"));
            return;
        }
        // The new session has to be in place before the resumed step builds its request. The local
        // file stays open with what was written, so the reading goes on from expectedOffset or
        // from the first gap.
        _downloadState.sessionId = ackOrNak->hdr.session;
        _currentStep = _downloadState.resumeStep;
        // Cleared before the step begins, since a value of 0 or more marks a re-open under way and
        // the rules armed by that step look at it.
        _downloadState.resumeStep = -1;
        (this->*_steps.at(_currentStep).begin)();
        return;
    }

    _downloadState.sessionId = ackOrNak->hdr.session;
    _downloadState.fileSize = fileLength;
    _downloadState.expectedOffset = 0;
    const QString target = _downloadState.toDir.absoluteFilePath(_downloadState.fileName);
    _downloadState.file = std::make_unique<QSaveFile>(target);
    // Without the fallback, opening fails where no temporary file can be made, instead of writing
    // straight over the target.
    _downloadState.file->setDirectWriteFallback(false);
    if (!_downloadState.file->open(QIODevice::WriteOnly)) {
        qCWarning(FTPManagerLog) << "_openFileROAckOrNak: Failed to open local file" << target << _downloadState.file->errorString();
        _downloadComplete(tr("Download failed"));
        return;
    }
    qCDebug(FTPManagerLog) << "_openFileROAckOrNak: session:" << _downloadState.sessionId << "fileSize:" << fileLength;
    _advanceStateMachine();
}

// The open is sent once. Unlike the reads after it, it is not repeated when no reply comes.
void FTPManager::_openFileROTimeout()
{
    qCDebug(FTPManagerLog) << "_openFileROTimeout";
    _downloadComplete(tr("Download failed"));
}

void FTPManager::_burstReadFileBegin()
{
    _burstReadFileWorker(true);
}

// Asks for a stream of packets from expectedOffset on. true sends a new request and starts a new
// retry count; false repeats the last one under its old number.
void FTPManager::_burstReadFileWorker(bool firstRequest)
{
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdBurstReadFile, _downloadState.sessionId, _downloadState.expectedOffset);
    request.hdr.size = static_cast<uint8_t>(_currentChunkSize());
    _downloadState.burstPackets = 0;
    _downloadState.burstLongestGapMs = 0;
    _downloadState.burstClock.invalidate();
    // Armed before the request leaves (its packets may be read before the send returns), with
    // the download's account as it stands; not when the reading thread asked for this burst
    // itself (its rule follows the burst already).
    const uint16_t seqNumber = static_cast<uint16_t>(firstRequest ? _expectedIncomingSeqNumber + 1 : _expectedIncomingSeqNumber - 1);
    // seqNumber has to match what the send will use. With 12 awaited, a new request goes out as 13
    // and a resend as 11, because the expected number already stands one past the request in
    // flight. The rule is told the number after it, the first packet's.
    if (!_askedAsReadIs(request, seqNumber)) {
        _armBurstAnswer(request.hdr.offset, request.hdr.size, static_cast<uint16_t>(seqNumber + 1));
    }
    _sendOrResend(&request, firstRequest, _downloadState.retryCount);
}

bool FTPManager::_downloadDataInBounds(uint32_t offset, uint32_t size) const
{
    return FTPReplyRules::dataInBounds(offset, size, _downloadState.fileSize, _downloadState.checksize);
}

// Packets may come out of order, so a write seeks to its own offset first; a hole left behind is
// filled by later data. A short write counts as a failure.
bool FTPManager::_writeDownloadData(uint32_t offset, const uint8_t *data, uint32_t size)
{
    QSaveFile *file = _downloadState.file.get();
    if (!file || !file->seek(offset)) {
        return false;
    }
    return file->write(reinterpret_cast<const char *>(data), size) == static_cast<qint64>(size);
}

void FTPManager::_emitDownloadProgress()
{
    // An empty file has no fraction to announce, and the division below would be by zero.
    if (_downloadState.fileSize == 0) {
        return;
    }
    // Announced in steps (and at the end), not for every packet: what shows it is redrawn
    // between the replies otherwise.
    const float progress = std::min(static_cast<float>(_downloadState.bytesWritten) / static_cast<float>(_downloadState.fileSize), 1.0f);
    if ((progress < 1.0f) && (progress - _downloadState.announcedProgress < progressStep)) {
        return;
    }
    _downloadState.announcedProgress = progress;
    emit commandProgress(progress);
}

bool FTPManager::_fillHole(QList<MissingData> &blocks, uint32_t offset, uint32_t size)
{
    return FTPReplyRules::fillGap(blocks, offset, size);
}

// Sorts packets by offset against expectedOffset, the end of the data seen so far. With 400
// expected, a packet of 200 bytes at 800 records a gap of 400 bytes at 400 and moves the end to
// 1000. A packet of 200 bytes at 400 that comes later is written and taken out of that gap.
void FTPManager::_burstReadFileAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    // After a re-open, packets still under way from the lost session are dropped here when their
    // session id differs.
    if ((ackOrNak->hdr.req_opcode != MavlinkFTP::kCmdBurstReadFile) || (ackOrNak->hdr.session != _downloadState.sessionId)) {
        return;
    }

    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        const uint32_t offset = ackOrNak->hdr.offset;
        const uint32_t size = ackOrNak->hdr.size;
        if (!_downloadDataInBounds(offset, size)) {
            qCWarning(FTPManagerLog) << "_burstReadFileAckOrNak: data beyond the announced file size dropped - offset:" << offset
                                     << "size:" << size << "fileSize:" << _downloadState.fileSize;
            return;
        }

        if (offset < _downloadState.expectedOffset) {
            // Only data that is still missing is written and counted. A duplicate that added to
            // bytesWritten would spoil the comparison with the file size at the end.
            if (_fillHole(_downloadState.rgMissingData, offset, size)) {
                qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: late packet fills hole - offset:" << offset << "size:" << size;
                if (!_writeDownloadData(offset, ackOrNak->data, size)) {
                    _downloadComplete(tr("Download failed: Error saving file"));
                    return;
                }
                _downloadState.bytesWritten += size;
            } else {
                qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: duplicate packet dropped - offset:" << offset;
            }
            // Even a duplicate shows that the burst is still running, so it restarts the wait for
            // the next packet.
            _burstPacketArrived();
            _emitDownloadProgress();
            return;
        }

        if (offset > _downloadState.expectedOffset) {
            const uint32_t missing = offset - _downloadState.expectedOffset;
            qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: gap - offset:" << _downloadState.expectedOffset << "bytes:" << missing;
            _downloadState.rgMissingData.append(MissingData{_downloadState.expectedOffset, missing});
        }
        _downloadState.expectedOffset = offset + size;
        // New data is progress, so the silent tries before it no longer count towards giving up.
        _downloadState.retryCount = 0;

        // The next burst is asked for before this packet is written: the vehicle works on it
        // meanwhile.
        const bool burstEnded = ackOrNak->hdr.burstComplete;
        if (burstEnded) {
            // The next request is numbered from the packet that was really seen: a last packet
            // with number 20 leads to request 21, however many packets before it were lost.
            _expectedIncomingSeqNumber = ackOrNak->hdr.seqNumber;
            if (!_takeBurstAskedAsRead(ackOrNak)) {
                _burstReadFileWorker(true);
            }
        } else {
            // Within a burst the numbers rise by one per packet, so after packet 20 the next
            // packet or the EOF reply is awaited as 21.
            _expectedIncomingSeqNumber = static_cast<uint16_t>(ackOrNak->hdr.seqNumber + 1);
        }
        if (!_writeDownloadData(offset, ackOrNak->data, size)) {
            _downloadComplete(tr("Download failed: Error saving file"));
            return;
        }
        _downloadState.bytesWritten += size;
        if (!burstEnded) {
            // Left out after the last packet, because asking for the next burst has just cleared
            // these statistics and started the full reply timeout.
            _burstPacketArrived();
        }
        _emitDownloadProgress();
        return;
    }

    if (ackOrNak->hdr.opcode != MavlinkFTP::kRspNak) {
        return;
    }
    const uint8_t errorCode = ackOrNak->data[0];
    if ((errorCode == MavlinkFTP::kErrEOF) && (ackOrNak->hdr.size >= 1)) {
        _ackTimer.stop();
        // An EOF with the awaited number directly follows the last packet seen. If 21 is awaited
        // and the EOF comes as 23, two packets before it did not arrive, and no gap has been
        // recorded for them.
        if (ackOrNak->hdr.seqNumber == _expectedIncomingSeqNumber) {
            qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: EOF - missing blocks:" << _downloadState.rgMissingData.count();
            _advanceStateMachine();
        } else {
            // Packets were lost at the end of the file: read on from where the data stopped.
            _expectedIncomingSeqNumber = ackOrNak->hdr.seqNumber;
            _burstReadFileWorker(true);
        }
        return;
    }
    // A lost session can be opened again and the data kept; the other errors end the download.
    _ackTimer.stop();
    if ((errorCode == MavlinkFTP::kErrInvalidSession) && (ackOrNak->hdr.size >= 1)) {
        _downloadSessionLost();
        return;
    }
    qCDebug(FTPManagerLog) << "_burstReadFileAckOrNak: Nak" << _errorMsgFromNak(ackOrNak);
    _downloadComplete(tr("Download failed"));
}

void FTPManager::_burstPacketArrived()
{
    // A burst is a stream of replies to one request; when its last packet (or the EOF reply) is
    // lost, nothing more will come. Waiting the whole reply timeout for it would stall every lossy
    // burst, so the wait after a packet is short: a few times the pauses seen within the burst.
    if (_downloadState.burstClock.isValid()) {
        // restart returns the time since the packet before and begins to measure the next pause in
        // the same call.
        _downloadState.burstLongestGapMs = std::max(_downloadState.burstLongestGapMs, _downloadState.burstClock.restart());
    } else {
        _downloadState.burstClock.start();
    }
    ++_downloadState.burstPackets;
    // A single packet gives no pause to measure, so the full reply timeout applies until the
    // second one has come.
    int idleMs = _ackTimeoutMs;
    if (_downloadState.burstPackets >= 2) {
        const qint64 fromGaps = _downloadState.burstLongestGapMs * burstIdleGapFactor;
        // The upper bound is raised to burstIdleTimeoutMs when the reply timeout is shorter,
        // because std::clamp is undefined when the low bound lies above the high one.
        idleMs = static_cast<int>(std::clamp<qint64>(fromGaps, burstIdleTimeoutMs, std::max(_ackTimeoutMs, burstIdleTimeoutMs)));
    }
    _ackTimer.start(idleMs);
}

void FTPManager::_burstReadFileTimeout()
{
    if (_downloadState.burstPackets > 0) {
        // The burst delivered data and then stopped: ask for the next one from where the data
        // ends; the holes it left are read afterwards.
        qCDebug(FTPManagerLog) << "_burstReadFileTimeout: burst ended without its last packet - next offset:" << _downloadState.expectedOffset;
        // Not counted as a retry. The new request sets burstPackets to 0, so if nothing follows
        // it, the next timeout takes the retry path below.
        _burstReadFileWorker(true);
        return;
    }
    // The first request counts as a try: if maxRetries were 3, two resends would follow it and the
    // third silent timeout would give up.
    if (++_downloadState.retryCount < maxRetries) {
        qCDebug(FTPManagerLog) << "_burstReadFileTimeout: retry" << _downloadState.retryCount;
        _burstReadFileWorker(false);
        return;
    }
    qCDebug(FTPManagerLog) << "_burstReadFileTimeout: retries exhausted";
    _downloadComplete(tr("Download failed"));
}

void FTPManager::_fillMissingBlocksBegin()
{
    _fillMissingBlocksWorker(true);
}

// Doubles as the end test of the gap reads. With no gap left, it compares the byte total with the
// announced size, where the caller wants that, and moves on to the session reset; a download
// without losses passes through here without a single read.
void FTPManager::_fillMissingBlocksWorker(bool firstRequest)
{
    if (_downloadState.rgMissingData.isEmpty()) {
        if (_downloadState.checksize && (_downloadState.bytesWritten != _downloadState.fileSize)) {
            qCWarning(FTPManagerLog) << "_fillMissingBlocksWorker: size mismatch - written:" << _downloadState.bytesWritten
                                     << "fileSize:" << _downloadState.fileSize;
            _downloadComplete(tr("Download failed"));
            return;
        }
        _advanceStateMachine();
        return;
    }
    const MissingData &block = _downloadState.rgMissingData.constFirst();
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdReadFile, _downloadState.sessionId, block.offset);
    // Does not ask past the end of the gap: 500 missing bytes with chunks of 200 are read as 200,
    // 200 and 100.
    request.hdr.size = static_cast<uint8_t>(std::min(_currentChunkSize(), block.cBytesMissing));
    _downloadState.expectedOffset = block.offset;
    // Kept for the reply handler, which refuses more data than was asked for.
    _downloadState.lastRequestSize = request.hdr.size;
    // Armed before the request leaves: its reply may be read before the send returns. A resend
    // goes with the sequence number of the request it repeats. Not when the reading thread asked
    // for this read itself (it armed the rule with it).
    const uint16_t seqNumber = static_cast<uint16_t>(firstRequest ? _expectedIncomingSeqNumber + 1 : _expectedIncomingSeqNumber - 1);
    if (!_askedAsReadIs(request, seqNumber)) {
        _armGapReadAnswer(request, seqNumber);
    }
    _sendOrResend(&request, firstRequest, _downloadState.retryCount);
}

void FTPManager::_fillMissingBlocksAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    // The session is compared first, because _acceptReply stops the timer for a match; a reply of
    // another session must not end the wait.
    if ((ackOrNak->hdr.session != _downloadState.sessionId) || !_acceptReply(ackOrNak, MavlinkFTP::kCmdReadFile)) {
        return;
    }

    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        const uint32_t size = ackOrNak->hdr.size;
        // The reply has to start where the read did, bring data, and fit both the request and the
        // gap. Without the last limit cBytesMissing would wrap below zero, and an empty reply
        // would have the same read asked for again without counting a retry.
        const bool usable = !_downloadState.rgMissingData.isEmpty() && (ackOrNak->hdr.offset == _downloadState.expectedOffset)
                            && (size > 0) && (size <= _downloadState.lastRequestSize)
                            && (size <= _downloadState.rgMissingData.constFirst().cBytesMissing);
        if (!usable) {
            qCDebug(FTPManagerLog) << "_fillMissingBlocksAckOrNak: unexpected reply - offset:" << ackOrNak->hdr.offset << "size:" << size;
            if (++_downloadState.retryCount < maxRetries) {
                _fillMissingBlocksWorker(false);
            } else {
                _downloadComplete(tr("Download failed"));
            }
            return;
        }
        MissingData &block = _downloadState.rgMissingData.first();
        // A short reply leaves the rest of its gap at the front of the list: 500 bytes at 1000
        // with 150 received become 350 bytes at 1150.
        block.offset += size;
        block.cBytesMissing -= size;
        if (block.cBytesMissing == 0) {
            _downloadState.rgMissingData.removeFirst();
        }
        // The next gap is asked for before this reply is written (the vehicle works on it
        // meanwhile); after the last one the data is written before the download ends.
        const bool moreGaps = !_downloadState.rgMissingData.isEmpty();
        if (moreGaps && !_takeGapAskedAsRead(ackOrNak)) {
            _fillMissingBlocksWorker(true);
        }
        if (!_writeDownloadData(ackOrNak->hdr.offset, ackOrNak->data, size)) {
            _downloadComplete(tr("Download failed: Error saving file"));
            return;
        }
        _downloadState.bytesWritten += size;
        _emitDownloadProgress();
        if (!moreGaps) {
            // With the list empty this call sends no read. It compares the sizes and advances,
            // which is why bytesWritten has to include the last reply by now.
            _fillMissingBlocksWorker(true);
        }
        return;
    }

    if (ackOrNak->hdr.opcode != MavlinkFTP::kRspNak) {
        return;
    }
    const uint8_t errorCode = ackOrNak->data[0];
    if (errorCode == MavlinkFTP::kErrEOF) {
        // An end of file during the gap reads is accepted only when the byte total is right or the
        // caller has switched the size check off.
        if (!_downloadState.checksize || (_downloadState.bytesWritten == _downloadState.fileSize)) {
            _advanceStateMachine();
        } else {
            _downloadComplete(tr("Download failed"));
        }
        return;
    }
    if (errorCode == MavlinkFTP::kErrInvalidSession) {
        _downloadSessionLost();
        return;
    }
    qCDebug(FTPManagerLog) << "_fillMissingBlocksAckOrNak: Nak" << _errorMsgFromNak(ackOrNak);
    _downloadComplete(tr("Download failed"));
}

void FTPManager::_fillMissingBlocksTimeout()
{
    if (++_downloadState.retryCount < maxRetries) {
        _fillMissingBlocksWorker(false);
        return;
    }
    _downloadComplete(tr("Download failed"));
}

// Goes back to the first step while the local file, the gaps and the byte count stay as they are.
// resumeStep remembers the step that lost the session, and _openFileROAckOrNak jumps back to it,
// past the steps in between.
void FTPManager::_downloadSessionLost()
{
    if (++_downloadState.reopenCount <= maxReopens) {
        qCDebug(FTPManagerLog) << "_downloadSessionLost: re-opening, attempt" << _downloadState.reopenCount;
        _downloadState.resumeStep = _currentStep;
        // The reading thread may have asked for the reset as it read the Nak: the rules it armed
        // for the re-open (and the steps they sent meanwhile) stay.
        if (!_askedAsReadIs(_makeRequest(MavlinkFTP::kCmdResetSessions), static_cast<uint16_t>(_expectedIncomingSeqNumber + 1))) {
            _disarmBurstAnswer();
        }
        // Set directly, because _advanceStateMachine only moves forward.
        _currentStep = 0;
        (this->*_steps.at(0).begin)();
        return;
    }
    qCDebug(FTPManagerLog) << "_downloadSessionLost: re-open limit reached";
    _downloadComplete(tr("Download failed"));
}

void FTPManager::_resetSessionsBegin()
{
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdResetSessions);
    _sendRequestExpectAck(&request);
}

void FTPManager::_resetSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdResetSessions)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        qCDebug(FTPManagerLog) << "_resetSessionsAckOrNak: Nak" << _errorMsgFromNak(ackOrNak);
    }
    _advanceStateMachine();
}

// The data has been transferred by the time this step runs, so a reset that stays unanswered does
// not fail the operation, and it is not repeated.
void FTPManager::_resetSessionsTimeout()
{
    qCDebug(FTPManagerLog) << "_resetSessionsTimeout";
    _advanceStateMachine();
}

// Ends the download for success and failure alike. The target path is worked out before the state
// is cleared, and the signal comes last, when the manager is idle again, so a slot connected to it
// can start the next operation at once.
void FTPManager::_downloadComplete(const QString &errorMsg)
{
    QString error = errorMsg;
    const QString target = _downloadState.toDir.absoluteFilePath(_downloadState.fileName);
    qCDebug(FTPManagerLog) << "_downloadComplete" << target << "errorMsg:" << error;

    _ackTimer.stop();
    _steps.clear();
    // From here on _decodeOwnReply turns replies away, among them the one to the reset sent below.
    _currentStep = -1;
    _setEarlyAnswers(false);

    if (_downloadState.file) {
        if (error.isEmpty()) {
            // Only a complete download replaces the target.
            if (!_downloadState.file->commit()) {
                qCWarning(FTPManagerLog) << "_downloadComplete: could not save" << target << _downloadState.file->errorString();
                error = tr("Download failed: Error saving file");
            }
        } else {
            _downloadState.file->cancelWriting();
        }
        _downloadState.file.reset();
    }
    if (!error.isEmpty()) {
        // Free the server's session; nobody waits for the answer.
        MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdResetSessions);
        _sendRequestExpectAck(&request);
        // _sendRequestExpectAck has just started the timer, but no step is left to wait for.
        _ackTimer.stop();
    }
    _downloadState.reset();
    emit downloadComplete(target, error);
}

// ---------------------------------------------------------------------------------------------
// Upload

MavlinkFTP::Request FTPManager::_createFileRequest() const
{
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdCreateFile);
    _fillRequestDataWithString(&request, _uploadState.fullPathOnVehicle);
    return request;
}

void FTPManager::_createFileBegin()
{
    MavlinkFTP::Request request = _createFileRequest();
    const uint16_t seqNumber = static_cast<uint16_t>(_expectedIncomingSeqNumber + 1);
    if (!_askedAsReadIs(request, seqNumber)) {
        // Armed before the request leaves: its acknowledgement may be read before the send returns.
        // (One the reading thread sent as the reset was answered left with its rule armed.)
        _armUploadAnswer(request, seqNumber);
    }
    _sendRequestExpectAck(&request);
}

// The session id from this reply goes into the write requests, so it has to be stored before the
// advance, which sends the first of them.
void FTPManager::_createFileAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdCreateFile)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        _uploadState.sessionId = ackOrNak->hdr.session;
        _advanceStateMachine();
    } else {
        _uploadComplete(tr("Upload failed for: %1 - error: %2").arg(_uploadState.fullPathOnVehicle, _errorMsgFromNak(ackOrNak)));
    }
}

// The create is sent once; only the writes after it are repeated when no reply comes.
void FTPManager::_createFileTimeout()
{
    _uploadComplete(tr("Upload failed for: %1 - no response from vehicle").arg(_uploadState.fullPathOnVehicle));
}

void FTPManager::_writeFileBegin()
{
    _writeFileWorker(true);
}

// Sends the chunk at bytesWritten, or advances when the file is through, which for an empty file
// is at once. With chunks of 200, a file of 500 bytes goes out as 200, 200 and 100.
void FTPManager::_writeFileWorker(bool firstRequest)
{
    if (_uploadState.bytesWritten >= _uploadState.fileSize) {
        _advanceStateMachine();
        return;
    }
    if (!_uploadState.file.isOpen()) {
        _uploadComplete(tr("Upload failed for: %1 - file not open").arg(_uploadState.fullPathOnVehicle));
        return;
    }
    const uint32_t chunk = std::min<uint32_t>(_uploadState.fileSize - _uploadState.bytesWritten, chunkSize);
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdWriteFile, _uploadState.sessionId, _uploadState.bytesWritten);
    request.hdr.size = static_cast<uint8_t>(chunk);
    // Seeks for each chunk, because _armUploadAnswer and _handUploadBytesAhead read from the same
    // file and move its position.
    if (!_uploadState.file.seek(_uploadState.bytesWritten)
        || (_uploadState.file.read(reinterpret_cast<char *>(request.data), chunk) != static_cast<qint64>(chunk))) {
        _uploadComplete(tr("Upload failed for: %1 - error reading file").arg(_uploadState.fullPathOnVehicle));
        return;
    }
    // bytesWritten grows by this only when the acknowledgement comes, so a resend builds the same
    // chunk from the same offset.
    _uploadState.lastChunkSize = chunk;
    // A resend goes with the sequence number of the request it repeats. A chunk the reading
    // thread sent itself (as the one before was acknowledged) is taken in, and its rule given
    // the bytes it will need next; any other is sent here and the rule armed with it.
    const uint16_t seqNumber = static_cast<uint16_t>(firstRequest ? _expectedIncomingSeqNumber + 1 : _expectedIncomingSeqNumber - 1);
    if (_askedAsReadIs(request, seqNumber)) {
        _handUploadBytesAhead(request.hdr.offset);
    } else {
        _armUploadAnswer(request, seqNumber);
    }
    _sendOrResend(&request, firstRequest, _uploadState.retryCount);
}

void FTPManager::_writeFileAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if ((ackOrNak->hdr.req_opcode != MavlinkFTP::kCmdWriteFile) || (ackOrNak->hdr.session != _uploadState.sessionId)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        // A second acknowledgement of the same write would add lastChunkSize twice and skip a
        // chunk of the file, so only the awaited number is taken.
        if (ackOrNak->hdr.seqNumber != _expectedIncomingSeqNumber) {
            return;
        }
        _ackTimer.stop();
        if (ackOrNak->hdr.size != 0) {
            qCDebug(FTPManagerLog) << "_writeFileAckOrNak: Ack with data size" << ackOrNak->hdr.size;
        }
        _uploadState.bytesWritten += _uploadState.lastChunkSize;
        _expectedIncomingSeqNumber = ackOrNak->hdr.seqNumber;
        if (_uploadState.fileSize != 0) {
            emit commandProgress(static_cast<float>(_uploadState.bytesWritten) / static_cast<float>(_uploadState.fileSize));
        }
        _writeFileWorker(true);
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspNak) {
        _ackTimer.stop();
        _uploadComplete(tr("Upload failed for: %1 - error: %2").arg(_uploadState.fullPathOnVehicle, _errorMsgFromNak(ackOrNak)));
    }
}

// A resend keeps the number and the offset of the write it repeats, so an acknowledgement of
// either sending moves the upload on by one chunk.
void FTPManager::_writeFileTimeout()
{
    if (++_uploadState.retryCount < maxRetries) {
        _writeFileWorker(false);
        return;
    }
    _uploadComplete(tr("Upload failed for: %1 - no response from vehicle").arg(_uploadState.fullPathOnVehicle));
}

void FTPManager::_terminateUploadSessionBegin()
{
    if (_uploadState.sessionId == 0) {
        qCWarning(FTPManagerLog) << "_terminateUploadSessionBegin: No session to terminate";
        _advanceStateMachine();
        return;
    }
    MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdTerminateSession, _uploadState.sessionId);
    _sendRequestExpectAck(&request);
}

void FTPManager::_terminateUploadSessionAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdTerminateSession)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        _advanceStateMachine();
    } else {
        _uploadComplete(tr("Upload failed for: %1 - error: %2").arg(_uploadState.fullPathOnVehicle, _errorMsgFromNak(ackOrNak)));
    }
}

void FTPManager::_terminateUploadSessionTimeout()
{
    // Each try takes a new number, so an answer to the try before counts as older and is dropped:
    // after requests 11 and 13, only reply 14 is accepted.
    if (++_uploadState.retryCount < maxRetries) {
        MavlinkFTP::Request request = _makeRequest(MavlinkFTP::kCmdTerminateSession, _uploadState.sessionId);
        _sendRequestExpectAck(&request);
        return;
    }
    _uploadComplete(tr("Upload failed for: %1 - no response from vehicle").arg(_uploadState.fullPathOnVehicle));
}

// Reached by a finished upload and by a cancelled one whose session has been ended; the flag
// decides which of the two is reported.
void FTPManager::_uploadFinalize()
{
    _uploadComplete(_uploadState.cancelled ? tr("Aborted for: %1").arg(_uploadState.fullPathOnVehicle) : QString());
}

// The path is copied first, because reset clears it and the signal still needs it. The signal is
// emitted last, with the manager idle again.
void FTPManager::_uploadComplete(const QString &errorMsg)
{
    const QString remotePath = _uploadState.fullPathOnVehicle;
    qCDebug(FTPManagerLog) << "_uploadComplete" << remotePath << "errorMsg:" << errorMsg;
    _ackTimer.stop();
    _steps.clear();
    _currentStep = -1;
    _setEarlyAnswers(false);
    _uploadState.reset();
    emit uploadComplete(remotePath, errorMsg);
}

// ---------------------------------------------------------------------------------------------
// List directory

void FTPManager::_listDirectoryBegin()
{
    _listDirectoryWorker(true);
}

// The offset is the number of entries taken so far, and the session is 0, as a listing opens none.
// The same request is built for the rule and for the send, so the two compare as equal.
MavlinkFTP::Request FTPManager::_listRequest() const
{
    MavlinkFTP::Request request = _makeRequest(_listDirectoryState.listOpcode, 0, _listDirectoryState.expectedOffset);
    _fillRequestDataWithString(&request, _listDirectoryState.fullPathOnVehicle);
    return request;
}

void FTPManager::_listDirectoryWorker(bool firstRequest)
{
    MavlinkFTP::Request request = _listRequest();
    const uint16_t seqNumber = static_cast<uint16_t>(firstRequest ? _expectedIncomingSeqNumber + 1 : _expectedIncomingSeqNumber - 1);
    if (!_askedAsReadIs(request, seqNumber)) {
        // Sent here: its page is answered with the next one's request as it is read.
        _armListAnswer(request, seqNumber);
    }
    _sendOrResend(&request, firstRequest, _listDirectoryState.retryCount);
}

void FTPManager::_listDirectoryAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    // After the fallback to the plain listing, late replies to the listing with times no longer
    // match here and are dropped.
    if (ackOrNak->hdr.req_opcode != _listDirectoryState.listOpcode) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        if (ackOrNak->hdr.seqNumber != _expectedIncomingSeqNumber) {
            return;
        }
        _ackTimer.stop();
        // One good reply proves the support, so a general failure later on is not taken for a
        // missing command.
        if (_listDirectoryState.listOpcode == MavlinkFTP::kCmdListDirectoryWithTime) {
            _listSupport = ListSupport::Supported;
        }
        const QStringList page = FTPReplyRules::directoryEntries(ackOrNak->dataAsChar, ackOrNak->hdr.size);
        _listDirectoryState.rgDirectoryList.append(page);
        const int entries = static_cast<int>(page.count());
        // The offset moves by entries: a first page of 12 makes the next request start at entry
        // 12.
        _listDirectoryState.expectedOffset += static_cast<uint32_t>(entries);
        _expectedIncomingSeqNumber = ackOrNak->hdr.seqNumber;
        if (entries == 0) {
            // A page without entries cannot move the listing on; take it as its end.
            qCDebug(FTPManagerLog) << "_listDirectoryAckOrNak: empty page, listing ends";
            _advanceStateMachine();
            return;
        }
        // Tested after the page has been added, so the list may pass the bound by part of one page
        // before the listing fails. Without a bound, a server that repeats its pages would keep
        // this going without end.
        if (_listDirectoryState.rgDirectoryList.count() > FTPManagerDetail::maxDirectoryEntries) {
            qCWarning(FTPManagerLog) << "_listDirectoryAckOrNak: too many entries";
            _listDirectoryComplete(tr("List directory failed"));
            return;
        }
        _listDirectoryWorker(true);
        return;
    }

    if (ackOrNak->hdr.opcode != MavlinkFTP::kRspNak) {
        return;
    }
    const uint8_t errorCode = ackOrNak->data[0];
    if (errorCode == MavlinkFTP::kErrEOF) {
        // An EOF with another number does not answer the request in flight, so the listing does
        // not end on it; the wait starts over with the interval set last.
        if (ackOrNak->hdr.seqNumber == _expectedIncomingSeqNumber) {
            _ackTimer.stop();
            if (_listDirectoryState.listOpcode == MavlinkFTP::kCmdListDirectoryWithTime) {
                _listSupport = ListSupport::Supported;
            }
            _advanceStateMachine();
        } else {
            _ackTimer.start();
        }
        return;
    }
    _ackTimer.stop();
    const bool withTime = _listDirectoryState.listOpcode == MavlinkFTP::kCmdListDirectoryWithTime;
    // An unknown-command error is a clear refusal of the listing with times. A general failure may
    // just as well concern the folder, so it leads to the fallback only while support is unknown,
    // and is marked as a guess.
    if (withTime
        && ((errorCode == MavlinkFTP::kErrUnknownCommand) || ((errorCode == MavlinkFTP::kErrFail) && (_listSupport == ListSupport::Unknown)))) {
        qCDebug(FTPManagerLog) << "_listDirectoryAckOrNak: kCmdListDirectoryWithTime unsupported, falling back to kCmdListDirectory";
        _listSupport = ListSupport::Unsupported;
        _listDirectoryState.supportGuessed = errorCode != MavlinkFTP::kErrUnknownCommand;
        _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectory;
        // The plain listing starts again from the first entry, so entries already collected would
        // otherwise appear twice.
        _listDirectoryState.rgDirectoryList.clear();
        _listDirectoryState.expectedOffset = 0;
        _expectedIncomingSeqNumber = ackOrNak->hdr.seqNumber;
        _listDirectoryWorker(true);
        return;
    }
    qCDebug(FTPManagerLog) << "_listDirectoryAckOrNak: Nak" << _errorMsgFromNak(ackOrNak);
    _listDirectoryComplete(tr("List directory failed"));
}

void FTPManager::_listDirectoryTimeout()
{
    if (++_listDirectoryState.retryCount < maxRetries) {
        _listDirectoryWorker(false);
        return;
    }
    // A server that ignores the listing with times (rather than refusing it) may still answer
    // the plain listing. Only its success confirms the guess; a vehicle that never answered
    // anything gets one try of it, not a second round of waits.
    if ((_listDirectoryState.listOpcode == MavlinkFTP::kCmdListDirectoryWithTime) && (_listSupport == ListSupport::Unknown)) {
        qCDebug(FTPManagerLog) << "_listDirectoryTimeout: kCmdListDirectoryWithTime unanswered, falling back to kCmdListDirectory";
        _listSupport = ListSupport::Unsupported;
        // Lets _listDirectoryComplete take the verdict back if the plain listing fails as well, so
        // the next listing tries the one with times again.
        _listDirectoryState.supportGuessed = true;
        _listDirectoryState.listOpcode = MavlinkFTP::kCmdListDirectory;
        _listDirectoryState.rgDirectoryList.clear();
        _listDirectoryState.expectedOffset = 0;
        _listDirectoryState.retryCount = _anyReply ? 0 : maxRetries - 1;
        _listDirectoryWorker(true);
        return;
    }
    _listDirectoryComplete(tr("List directory failed"));
}

void FTPManager::_listDirectoryComplete(const QString &errorMsg)
{
    qCDebug(FTPManagerLog) << "_listDirectoryComplete" << _listDirectoryState.fullPathOnVehicle << "errorMsg:" << errorMsg;
    _ackTimer.stop();
    _steps.clear();
    _currentStep = -1;
    _setEarlyAnswers(false);
    // A failed listing hands out no entries, even if some pages had come, so a receiver does not
    // take a part of the folder for the whole.
    const QStringList entries = errorMsg.isEmpty() ? _listDirectoryState.rgDirectoryList : QStringList();
    if (!errorMsg.isEmpty() && _listDirectoryState.supportGuessed) {
        // The plain listing failed too: the folder was refused, not the timed listing.
        _listSupport = ListSupport::Unknown;
    }
    _listDirectoryState.reset();
    emit listDirectoryComplete(entries, errorMsg);
}

// ---------------------------------------------------------------------------------------------
// Delete

void FTPManager::_removeFileBegin()
{
    // The timeout function calls this too, so a repeated delete goes out as a new request with a
    // new number and not as a resend.
    _sendPathRequest(MavlinkFTP::kCmdRemoveFile, _deleteState.fullPathOnVehicle);
}

void FTPManager::_removeFileAckOrNak(const MavlinkFTP::Request *ackOrNak)
{
    if (!_acceptReply(ackOrNak, MavlinkFTP::kCmdRemoveFile)) {
        return;
    }
    if (ackOrNak->hdr.opcode == MavlinkFTP::kRspAck) {
        _advanceStateMachine();
    } else {
        _deleteComplete(tr("Delete failed: %1").arg(_errorMsgFromNak(ackOrNak)));
    }
}

void FTPManager::_removeFileTimeout()
{
    if (++_deleteState.retryCount < maxRetries) {
        _removeFileBegin();
        return;
    }
    _deleteComplete(tr("Delete failed"));
}

// The path is copied before a fresh DeleteState clears it together with the retry count; the
// signal then comes last, with no step left running.
void FTPManager::_deleteComplete(const QString &errorMsg)
{
    const QString remotePath = _deleteState.fullPathOnVehicle;
    qCDebug(FTPManagerLog) << "_deleteComplete" << remotePath << "errorMsg:" << errorMsg;
    _ackTimer.stop();
    _steps.clear();
    _currentStep = -1;
    _setEarlyAnswers(false);
    _deleteState = DeleteState();
    emit deleteComplete(remotePath, errorMsg);
}
