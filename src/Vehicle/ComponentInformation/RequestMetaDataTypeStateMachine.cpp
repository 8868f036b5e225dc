/*
 * Fetches the metadata of one component information type and hands the resulting JSON file to its
 * CompInfo. The states run in a fixed line: ask the vehicle for the metadata URI, by the current
 * message and then the deprecated one, download the metadata, try the fallback URI, download the
 * translation summary, translate, and complete. A failed step does not stop the line; it leaves
 * its file name empty, and later states decide from that whether to run. The file states share
 * _requestFile, whose _current fields tell the completion handlers which file and state a finished
 * download belongs to. Start it with request() and wait for requestComplete before the next one.
 */
#include "RequestMetaDataTypeStateMachine.h"

#include "AsyncFunctionState.h"
#include "CompInfo.h"
#include "ComponentInformationCache.h"
#include "ComponentInformationManager.h"
#include "ComponentInformationTranslation.h"
#include "ErrorRecoveryState.h"
#include "FTPManager.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXCachedFileDownload.h"
#include "MOXCompression.h"
#include "MOXCrc32.h"
#include "MOXFinalState.h"
#include "MOXMAVLink.h"
#include "RequestMessageCoordinator.h"
#include "SkippableAsyncState.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstring>

MOX_LOGGING_CATEGORY(RequestMetaDataTypeStateMachineLog, "ComponentInformation.RequestMetaDataTypeStateMachine")

namespace RequestMetaDataTypeDetail {

// A text that fills the whole field has no terminating zero, so the length is bounded by the field
// size as well as by the first zero byte.
QString uriFromField(const char *field, size_t length)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(qstrnlen(field, length)));
}

// The CRC is part of the tag, so a changed file gets a new tag and cannot be mistaken for the
// cached one. CRC 0x1a2b with type 1 gives "00001a2b_01_0".
QString cacheTag(uint32_t crc, int type)
{
    return QString::asprintf("%08x_%02i_%i", crc, type, 0);
}

} // namespace RequestMetaDataTypeDetail

RequestMetaDataTypeStateMachine::RequestMetaDataTypeStateMachine(ComponentInformationManager *compInfoManager, QObject *parent)
    : MOXStateMachine(QStringLiteral("RequestMetaDataType"), compInfoManager->vehicle(), parent)
    , _compInfoManager(compInfoManager)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << "RequestMetaDataTypeStateMachine";
    // The states are built once here and reused by each request(), so whatever belongs to a single
    // request has to be reset there.
    _createStates();
    (void) connect(this, &QStateMachine::finished, this, &RequestMetaDataTypeStateMachine::requestComplete);
}

RequestMetaDataTypeStateMachine::~RequestMetaDataTypeStateMachine()
{
    (void) disconnect(_ftpCompleteConnection);
    (void) disconnect(_ftpProgressConnection);
    (void) disconnect(_httpConnection);
    (void) disconnect(_translationConnection);
}

QString RequestMetaDataTypeStateMachine::typeToString() const
{
    // Log lines call this at any stage, also when request() was given no CompInfo.
    if (!_compInfo) {
        return QStringLiteral("Unknown");
    }
    switch (_compInfo->type) {
    case COMP_METADATA_TYPE_GENERAL: return QStringLiteral("COMP_METADATA_TYPE_GENERAL");
    case COMP_METADATA_TYPE_PARAMETER: return QStringLiteral("COMP_METADATA_TYPE_PARAMETER");
    case COMP_METADATA_TYPE_COMMANDS: return QStringLiteral("COMP_METADATA_TYPE_COMMANDS");
    case COMP_METADATA_TYPE_PERIPHERALS: return QStringLiteral("COMP_METADATA_TYPE_PERIPHERALS");
    case COMP_METADATA_TYPE_EVENTS: return QStringLiteral("COMP_METADATA_TYPE_EVENTS");
    case COMP_METADATA_TYPE_ACTUATORS: return QStringLiteral("COMP_METADATA_TYPE_ACTUATORS");
    default: return QStringLiteral("Unknown");
    }
}

// Builds the states and the transitions between them. Work is done by the callbacks, which must
// lead to waitComplete() on their state sooner or later; if they don't, the timeout moves the
// machine on.
void RequestMetaDataTypeStateMachine::_createStates()
{
    _stateRequestCompMetadata = new AsyncFunctionState(
        QStringLiteral("RequestCompMetadata"), this, [this](AsyncFunctionState *state) { _requestCompInfo(state); }, requestTimeoutMs);
    _stateRequestCompInfoDeprecated = new SkippableAsyncState(
        QStringLiteral("RequestCompInfoDeprecated"), this, [this]() { return _shouldSkipDeprecatedRequest(); },
        [this](SkippableAsyncState *state) { _requestCompInfoDeprecated(state); }, SkippableAsyncState::SkipAction(), requestTimeoutMs);
    auto *metaDataJson = new AsyncFunctionState(
        QStringLiteral("RequestMetaDataJson"), this, [this](AsyncFunctionState *state) { _requestMetaDataJson(state); }, fileTimeoutMs);
    // Skipped when the primary download produced a file. An empty name is the sign of failure,
    // whatever its cause: no URI, a failed transfer, a CRC mismatch or a failed decompression.
    auto *metaDataJsonFallback = new SkippableAsyncState(
        QStringLiteral("RequestMetaDataJsonFallback"), this, [this]() { return !_jsonMetadataFileName.isEmpty(); },
        [this](SkippableAsyncState *state) { _requestMetaDataJsonFallback(state); }, SkippableAsyncState::SkipAction(), fileTimeoutMs);
    auto *translationJson = new AsyncFunctionState(
        QStringLiteral("RequestTranslationJson"), this, [this](AsyncFunctionState *state) { _requestTranslationJson(state); }, fileTimeoutMs);
    // Without metadata there is nothing to translate, even if the translation summary arrived.
    auto *translate = new SkippableAsyncState(
        QStringLiteral("RequestTranslate"), this, [this]() { return _jsonMetadataFileName.isEmpty(); },
        [this](SkippableAsyncState *state) { _requestTranslate(state); }, SkippableAsyncState::SkipAction(), translationTimeoutMs);
    ErrorRecoveryState *complete = addErrorRecoveryState(QStringLiteral("CompleteRequest"), [this]() { return _completeRequest(); });
    auto *finalState = new MOXFinalState(QStringLiteral("Final"), this);

    // Completion and timeout lead to the same next state, so a silent vehicle or a stalled
    // download delays the request but does not end it.
    const auto chain = [](WaitStateBase *from, QAbstractState *to, bool skippable) {
        from->addTransition(from, &WaitStateBase::completed, to);
        from->addTransition(from, &WaitStateBase::timeout, to);
        // The cast is unchecked: pass true only for a state created as a SkippableAsyncState. A
        // skippable state chained with false would have no way out when its skip test holds.
        if (skippable) {
            from->addTransition(static_cast<SkippableAsyncState *>(from), &SkippableAsyncState::skipped, to);
        }
    };
    chain(_stateRequestCompMetadata, _stateRequestCompInfoDeprecated, false);
    chain(_stateRequestCompInfoDeprecated, metaDataJson, true);
    chain(metaDataJson, metaDataJsonFallback, false);
    chain(metaDataJsonFallback, translationJson, true);
    chain(translationJson, translate, false);
    chain(translate, complete, true);
    complete->addTransition(complete, &MOXAbstractState::advance, finalState);

    // A file state that is left before its download ended (timeout) drops that download, so a
    // late completion can never land in the next state's file.
    for (WaitStateBase *state : {static_cast<WaitStateBase *>(metaDataJson), static_cast<WaitStateBase *>(metaDataJsonFallback),
                                 static_cast<WaitStateBase *>(translationJson)}) {
        (void) connect(state, &QAbstractState::exited, this, [this]() { _abandonDownload(); });
    }
    (void) connect(translate, &QAbstractState::exited, this, [this]() { (void) disconnect(_translationConnection); });
    (void) connect(_stateRequestCompMetadata, &QAbstractState::exited, this, [this]() { _awaitingCompMetadata = false; });
    (void) connect(_stateRequestCompInfoDeprecated, &QAbstractState::exited, this, [this]() { _awaitingCompInfoDeprecated = false; });

    setInitialState(_stateRequestCompMetadata);
}

// Call this while the machine is stopped: QStateMachine::start() has no effect on a running one,
// yet the fields would already be cleared beneath its current state. A null compInfo is accepted;
// the states then complete without work and _completeRequest returns early.
void RequestMetaDataTypeStateMachine::request(CompInfo *compInfo)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << "request" << (compInfo ? compInfo->type : -1);
    _compInfo = compInfo;
    // Results of the previous request must go, since the skip tests and _completeRequest read
    // these names to see what this request achieved.
    _jsonMetadataFileName.clear();
    _jsonMetadataTranslatedFileName.clear();
    _jsonTranslationFileName.clear();
    _jsonMetadataUri.clear();
    _currentAsyncState = nullptr;
    _currentSkippableState = nullptr;
    _usedFallback = false;
    _jsonMetadataSource = 0;
    start();
}

// Tells whether the vehicle may be asked for a message: it needs a primary link that is neither
// high latency nor a log replay. A link without a configuration is judged by the replay test
// alone. The two texts are log prefixes, so that each caller's skip can be told apart.
bool RequestMetaDataTypeStateMachine::_linkAllowsRequests(const char *skipNoLink, const char *skipLinkType) const
{
    Vehicle *vehicle = this->vehicle();
    const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager() ? vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << skipNoLink << typeToString();
        return false;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    if ((config && config->isHighLatency()) || link->isLogReplay()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << skipLinkType << typeToString();
        return false;
    }
    return true;
}

// Only the general type asks the vehicle. Other types go straight through and use the URIs their
// CompInfo already holds.
void RequestMetaDataTypeStateMachine::_requestCompInfo(AsyncFunctionState *state)
{
    if (!_compInfo || (_compInfo->type != COMP_METADATA_TYPE_GENERAL)) {
        state->waitComplete();
        return;
    }
    if (!_linkAllowsRequests("Skipping component information request due to no primary link",
                             "Skipping component information request due to link type")) {
        state->waitComplete();
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "Requesting component metadata" << typeToString();
    // Set before the request goes out, because the handler discards any answer that arrives while
    // the flag is false.
    _awaitingCompMetadata = true;
    vehicle()->requestMessageCoordinator()->requestMessage(&RequestMetaDataTypeStateMachine::_compMetadataResultHandler, this,
                                                           MAV_COMP_ID_AUTOPILOT1, MAVLINK_MSG_ID_COMPONENT_METADATA);
}

// Static because the coordinator takes a plain function pointer; the machine travels in
// resultHandlerData. A refused or missing answer leaves the CompInfo untouched, which lets the
// deprecated request run next.
void RequestMetaDataTypeStateMachine::_compMetadataResultHandler(void *resultHandlerData, MAV_RESULT result,
                                                                 VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                                 const mavlink_message_t &message)
{
    Q_UNUSED(failureCode);
    auto *machine = static_cast<RequestMetaDataTypeStateMachine *>(resultHandlerData);
    if (!machine->_awaitingCompMetadata) {
        return;  // the state was left (timeout); a late answer changes nothing
    }
    machine->_awaitingCompMetadata = false;
    if ((result == MAV_RESULT_ACCEPTED) && machine->_compInfo) {
        mavlink_component_metadata_t metadata{};
        mavlink_msg_component_metadata_decode(&message, &metadata);
        machine->_compInfo->uriMetaData = RequestMetaDataTypeDetail::uriFromField(metadata.uri, sizeof(metadata.uri));
        machine->_compInfo->crcMetaData = metadata.file_crc;
        // This flag has two readers: _shouldSkipDeprecatedRequest takes it as proof that the
        // message arrived, and the download states take it as permission to check and cache the
        // file by its CRC.
        machine->_compInfo->crcMetaDataValid = true;
    }
    machine->_stateRequestCompMetadata->waitComplete();
}

// Skips the older message for types other than general, and for the general type once a valid CRC
// shows that the newer message was answered.
bool RequestMetaDataTypeStateMachine::_shouldSkipDeprecatedRequest() const
{
    if (!_compInfo || (_compInfo->type != COMP_METADATA_TYPE_GENERAL)) {
        return true;
    }
    if (_compInfo->crcMetaDataValid) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << "COMPONENT_METADATA available, skipping COMPONENT_INFORMATION";
        return true;
    }
    return false;
}

void RequestMetaDataTypeStateMachine::_requestCompInfoDeprecated(SkippableAsyncState *state)
{
    if (!_linkAllowsRequests("Skipping deprecated component information request due to no primary link",
                             "Skipping deprecated component information request due to link type")) {
        state->waitComplete();
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << "Requesting component information (deprecated)" << typeToString();
    _awaitingCompInfoDeprecated = true;
    vehicle()->requestMessageCoordinator()->requestMessage(&RequestMetaDataTypeStateMachine::_compInfoResultHandler, this,
                                                           MAV_COMP_ID_AUTOPILOT1, MAVLINK_MSG_ID_COMPONENT_INFORMATION);
}

// Counterpart of _compMetadataResultHandler for the older message. It fills the same three
// CompInfo fields, so the download states need not know which message supplied them.
void RequestMetaDataTypeStateMachine::_compInfoResultHandler(void *resultHandlerData, MAV_RESULT result,
                                                             VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                             const mavlink_message_t &message)
{
    auto *machine = static_cast<RequestMetaDataTypeStateMachine *>(resultHandlerData);
    if (!machine->_awaitingCompInfoDeprecated) {
        return;
    }
    machine->_awaitingCompInfoDeprecated = false;
    if ((result == MAV_RESULT_ACCEPTED) && machine->_compInfo) {
        mavlink_component_information_t information{};
        mavlink_msg_component_information_decode(&message, &information);
        machine->_compInfo->uriMetaData =
            RequestMetaDataTypeDetail::uriFromField(information.general_metadata_uri, sizeof(information.general_metadata_uri));
        machine->_compInfo->crcMetaData = information.general_metadata_file_crc;
        machine->_compInfo->crcMetaDataValid = true;
    } else {
        // The failure kinds differ only in what is logged; the state completes below in each case,
        // and the download then works with the URI the CompInfo has.
        switch (failureCode) {
        case VehicleTypes::CommandError:
            qCDebug(RequestMetaDataTypeStateMachineLog) << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION error:"
                                                        << MOXMAVLink::mavResultToString(result) << machine->typeToString();
            break;
        case VehicleTypes::CommandNotAcked:
            qCDebug(RequestMetaDataTypeStateMachineLog) << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION no response from vehicle"
                                                        << machine->typeToString();
            break;
        case VehicleTypes::MessageNotReceived:
            qCDebug(RequestMetaDataTypeStateMachineLog) << "MAV_CMD_REQUEST_MESSAGE COMPONENT_INFORMATION message not received"
                                                        << machine->typeToString();
            break;
        default: break;
        }
    }
    machine->_stateRequestCompInfoDeprecated->waitComplete();
}

void RequestMetaDataTypeStateMachine::_requestMetaDataJson(AsyncFunctionState *state)
{
    if (!_compInfo) {
        state->waitComplete();
        return;
    }
    // Kept apart from the CompInfo because the fallback has its own flag. _completeRequest uses it
    // to decide whether the files of this request are deleted.
    _jsonMetadataCrcValid = _compInfo->crcMetaDataValid;
    qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": requesting metadata (primary) from" << _compInfo->uriMetaData;
    // Exactly one of the two state pointers is set. _completeCurrentState looks at the async one
    // first, so a leftover value there would complete the wrong state.
    _currentAsyncState = state;
    _currentSkippableState = nullptr;
    _requestFile(RequestMetaDataTypeDetail::cacheTag(_compInfo->crcMetaData, _compInfo->type), _compInfo->crcMetaDataValid,
                 _compInfo->crcMetaData, _compInfo->uriMetaData, &_jsonMetadataFileName, true);
}

void RequestMetaDataTypeStateMachine::_requestMetaDataJsonFallback(SkippableAsyncState *state)
{
    if (!_compInfo) {
        state->waitComplete();
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": primary failed, requesting metadata (fallback) from"
                                                << _compInfo->uriMetaDataFallback;
    // Overrides what the primary attempt recorded: from here on the CRC flag and the reported
    // origin are those of the fallback file.
    _usedFallback = true;
    _jsonMetadataCrcValid = _compInfo->crcMetaDataFallbackValid;
    _currentAsyncState = nullptr;
    _currentSkippableState = state;
    _requestFile(RequestMetaDataTypeDetail::cacheTag(_compInfo->crcMetaDataFallback, _compInfo->type), _compInfo->crcMetaDataFallbackValid,
                 _compInfo->crcMetaDataFallback, _compInfo->uriMetaDataFallback, &_jsonMetadataFileName, true);
}

void RequestMetaDataTypeStateMachine::_requestTranslationJson(AsyncFunctionState *state)
{
    if (!_compInfo || _compInfo->uriTranslation.isEmpty()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << "No translation URI for" << typeToString();
        state->waitComplete();
        return;
    }
    _currentAsyncState = state;
    _currentSkippableState = nullptr;
    // The summary comes without a CRC, so it gets no cache tag and is fetched anew for each
    // request. Passing false for trackSource keeps the source and URI reported at the end those of
    // the metadata.
    _requestFile(QString(), false, 0, _compInfo->uriTranslation, &_jsonTranslationFileName, false);
}

// Gets one file for the current state, from the cache or by download, and stores its local name in
// outputFileName. The caller must have set the state pointer first, since several paths complete
// the state before this returns. The name is written after the return when a download runs, so
// outputFileName has to point to a member, not to a local variable.
void RequestMetaDataTypeStateMachine::_requestFile(const QString &cacheFileTag, bool crcValid, uint32_t crc, const QString &uri,
                                                   QString *outputFileName, bool trackSource)
{
    _currentCacheFileTag = cacheFileTag;
    _currentFileName = outputFileName;
    _currentFileValidCrc = crcValid;
    _currentFileCrc = crc;
    // Cleared up front so that failure paths need not touch it: an empty name already means that
    // no file was obtained.
    outputFileName->clear();

    // An empty primary URI rules out the fallback and the translation too, since it counts as the
    // component having no metadata at all.
    if (!_compInfo || _compInfo->uriMetaData.isEmpty() || uri.isEmpty()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": metadata not available, skipping download";
        _completeCurrentState();
        return;
    }

    // The cache is consulted only with a valid CRC, because the tag is built from it. Without one,
    // a hit would say nothing about whether the file is current.
    if (crcValid) {
        const QString cachedFile = _compInfoManager->fileCache()->access(cacheFileTag);
        if (!cachedFile.isEmpty()) {
            qCDebug(RequestMetaDataTypeStateMachineLog) << "Using cached file" << cachedFile;
            if (trackSource) {
                // The numbers are turned into text in _completeRequest: 1 for the cache, 2 for
                // FTP, 3 for HTTP, and 0 when no source was reached.
                _jsonMetadataSource = 1;
                _jsonMetadataUri = uri;
            }
            *outputFileName = cachedFile;
            _completeCurrentState();
            return;
        }
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": not found in cache, downloading";
    } else {
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": CRC not available, cache bypassed";
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": downloading json" << uri;

    const QString workDir = _compInfoManager->tempDirPath();
    if (uri.startsWith(QStringLiteral("mftp://"), Qt::CaseInsensitive)) {
        // Recorded before the transfer starts, so that after a failure the message in
        // _completeRequest can name the URI tried last.
        if (trackSource) {
            _jsonMetadataSource = 2;
            _jsonMetadataUri = uri;
        }
        FTPManager *ftp = vehicle()->ftpManager();
        // downloadComplete carries no mark of who asked for the file, so the connection exists
        // only around this machine's own download.
        _ftpCompleteConnection = connect(ftp, &FTPManager::downloadComplete, this, &RequestMetaDataTypeStateMachine::_ftpDownloadComplete);
        if (!workDir.isEmpty() && ftp->download(MAV_COMP_ID_AUTOPILOT1, uri, workDir, QString(), true)) {
            _downloadActive = true;
            _ftpDownload = true;
            // The clock is left unset until the first progress report, so that time spent before
            // data flows does not count as slowness.
            _downloadStartTime.invalidate();
            _ftpProgressConnection = connect(ftp, &FTPManager::commandProgress, this, &RequestMetaDataTypeStateMachine::_ftpDownloadProgress);
        } else {
            // An empty work directory ends here too, as the download would have no place to write
            // to.
            qCWarning(RequestMetaDataTypeStateMachineLog) << "FTPManager::download returned failure";
            (void) disconnect(_ftpCompleteConnection);
            _completeCurrentState();
        }
        return;
    }

    if (trackSource) {
        _jsonMetadataSource = 3;
        _jsonMetadataUri = uri;
    }
    MOXCachedFileDownload *download = _compInfoManager->cachedFileDownload();
    _httpConnection = connect(download, &MOXCachedFileDownload::finished, this, &RequestMetaDataTypeStateMachine::_httpDownloadComplete);
    // The second argument depends on whether the result can be verified afterwards: 0 with a CRC,
    // uncheckedCacheAgeSec without one.
    if (download->download(uri, crcValid ? 0 : uncheckedCacheAgeSec)) {
        _downloadActive = true;
        _ftpDownload = false;
        _downloadStartTime.start();
    } else {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "MOXCachedFileDownload::download returned failure";
        (void) disconnect(_httpConnection);
        _completeCurrentState();
    }
}

// Runs on each exit from a file state. After a normal completion the flag is already false and
// nothing happens, so the cancel is reached only when a state was left with its download still
// running.
void RequestMetaDataTypeStateMachine::_abandonDownload()
{
    if (!_downloadActive) {
        return;
    }
    qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": state left while its download ran, cancelling it";
    // The flag and the connections go before the cancel, so that a completion signal caused by
    // cancelling cannot reach the handlers and complete a state that is being left.
    _downloadActive = false;
    (void) disconnect(_ftpCompleteConnection);
    (void) disconnect(_ftpProgressConnection);
    (void) disconnect(_httpConnection);
    if (_ftpDownload) {
        vehicle()->ftpManager()->cancelDownload();
    } else {
        _compInfoManager->cachedFileDownload()->cancel();
    }
}

void RequestMetaDataTypeStateMachine::_completeCurrentState()
{
    if (_currentAsyncState) {
        _currentAsyncState->waitComplete();
    } else if (_currentSkippableState) {
        _currentSkippableState->waitComplete();
    }
}

// Gives up on an FTP transfer that would take too long, judged by projecting the total time from
// the share done so far.
void RequestMetaDataTypeStateMachine::_ftpDownloadProgress(float progress)
{
    if (!_downloadStartTime.isValid()) {
        _downloadStartTime.start();
        return;
    }
    const int elapsedSeconds = static_cast<int>(_downloadStartTime.elapsed() / 1000);
    // Nothing is judged in the first seconds or past the halfway mark. At 6 s with 0.1 done the
    // projection is 60 s and the transfer is cancelled; with 0.2 done it is 30 s and goes on. A
    // progress of 0 projects to infinity and cancels as well.
    if ((elapsedSeconds > 5) && (progress < 0.5f)) {
        const float projected = static_cast<float>(elapsedSeconds) / progress;
        if (projected > 40.0f) {
            qCDebug(RequestMetaDataTypeStateMachineLog) << "Slow download, aborting. Total time (s):" << projected;
            vehicle()->ftpManager()->cancelDownload();
        }
    }
}

// Clears the download flag before completing the state, because leaving the state calls
// _abandonDownload, which would otherwise cancel a transfer that has already ended. After an error
// the output name stays empty.
void RequestMetaDataTypeStateMachine::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << "_ftpDownloadComplete fileName:errorMsg" << file << errorMsg;
    _downloadActive = false;
    (void) disconnect(_ftpCompleteConnection);
    (void) disconnect(_ftpProgressConnection);
    if (!errorMsg.isEmpty()) {
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": FTP download failed:" << errorMsg;
    } else if (_currentFileName) {
        *_currentFileName = _downloadCompleteJsonWorker(file);
    }
    _completeCurrentState();
}

// HTTP counterpart of _ftpDownloadComplete. A file is accepted only when the success flag is set
// and the error text is empty.
void RequestMetaDataTypeStateMachine::_httpDownloadComplete(bool success, const QString &localFile, const QString &errorMsg, bool fromCache)
{
    qCDebug(RequestMetaDataTypeStateMachineLog) << "_httpDownloadComplete success:localFile:errorMsg:fromCache" << success << localFile
                                                << errorMsg << fromCache;
    _downloadActive = false;
    (void) disconnect(_httpConnection);
    if (success && errorMsg.isEmpty()) {
        if (_currentFileName) {
            *_currentFileName = _downloadCompleteJsonWorker(localFile);
        }
    } else {
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ": HTTP download failed:" << errorMsg;
    }
    _completeCurrentState();
}

// Turns a finished download into the file to use: check the CRC, decompress, then move it into the
// cache. Returns an empty name when the file is rejected or cannot be decompressed, which the
// later states read as a failed download.
QString RequestMetaDataTypeStateMachine::_downloadCompleteJsonWorker(const QString &jsonFileName)
{
    if (_currentFileValidCrc) {
        // A file announced with a CRC is used and cached only when it is that file.
        uint32_t crc = 0;
        // The CRC is taken over the file as received, before decompression, so a compressed file
        // has to match in its compressed form. A file that cannot be read is treated like a
        // mismatch.
        if (!MOXCrc32::standardOfFile(jsonFileName, crc) || (crc != _currentFileCrc)) {
            qCWarning(RequestMetaDataTypeStateMachineLog) << typeToString() << ": downloaded file does not match its CRC, rejected - expected:"
                                                          << Qt::hex << _currentFileCrc << "actual:" << crc;
            (void) QFile::remove(jsonFileName);
            return QString();
        }
    }
    const QString workDir = _compInfoManager->tempDirPath();
    // The translation summary has no cache tag, so it needs a fixed name of its own to be
    // decompressed to.
    const QString tagName = _currentCacheFileTag.isEmpty() ? QStringLiteral("translation-summary") : _currentCacheFileTag;
    const QString target = QDir(workDir).filePath(tagName + QStringLiteral(".json"));
    QString result = MOXCompression::decompressIfNeeded(jsonFileName, target);
    if (result.isEmpty()) {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "Inflate of compressed json failed" << _currentCacheFileTag;
        return QString();
    }
    // A different name means a decompressed copy was made and the download is no longer needed.
    // With equal names the download is itself the result and must stay.
    if (result != jsonFileName) {
        (void) QFile::remove(jsonFileName);
    }
    if (_currentFileValidCrc) {
        // A file that cannot be cached is still the right file: use it from where it is.
        const QString cached = _compInfoManager->fileCache()->insert(_currentCacheFileTag, result);
        if (cached.isEmpty()) {
            qCWarning(RequestMetaDataTypeStateMachineLog) << typeToString() << ": metadata could not be cached, used from its download";
        } else {
            result = cached;
        }
    }
    return result;
}

// Starts the translation of the downloaded metadata. When it does not start, the state completes
// at once and the untranslated file is used, so a missing translation does not cost the user the
// metadata.
void RequestMetaDataTypeStateMachine::_requestTranslate(SkippableAsyncState *state)
{
    ComponentInformationTranslation *translation = _compInfoManager->translation();
    _translationConnection = connect(translation, &ComponentInformationTranslation::downloadComplete, this,
                                     &RequestMetaDataTypeStateMachine::_downloadAndTranslationComplete);
    if (!translation->downloadAndTranslate(_jsonTranslationFileName, _jsonMetadataFileName, typeToString())) {
        (void) disconnect(_translationConnection);
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString()
                                                    << ": translation skipped (English locale, locale unavailable, or download failure), using untranslated metadata";
        state->waitComplete();
        return;
    }
    _currentAsyncState = nullptr;
    _currentSkippableState = state;
}

// Ends the translation state. An empty file name makes _completeRequest fall back to the
// untranslated metadata.
void RequestMetaDataTypeStateMachine::_downloadAndTranslationComplete(const QString &translatedJsonTempFile, const QString &errorMsg)
{
    (void) disconnect(_translationConnection);
    _jsonMetadataTranslatedFileName = translatedJsonTempFile;
    if (!errorMsg.isEmpty()) {
        qCWarning(RequestMetaDataTypeStateMachineLog) << "Metadata translation failed:" << errorMsg;
    }
    _completeCurrentState();
}

// Hands the result to the CompInfo, cleans up and logs the outcome. It returns true even when no
// metadata was loaded, since that is a normal end of the request and not an error to recover from.
bool RequestMetaDataTypeStateMachine::_completeRequest()
{
    if (!_compInfo) {
        return true;
    }
    // setJson comes before the removals, so the file still exists while it runs. With no metadata
    // at all it receives an empty name.
    if (_jsonMetadataTranslatedFileName.isEmpty()) {
        _compInfo->setJson(_jsonMetadataFileName);
    } else {
        _compInfo->setJson(_jsonMetadataTranslatedFileName);
        (void) QFile::remove(_jsonMetadataTranslatedFileName);
    }
    // With a valid CRC the metadata name may point into the file cache, where the file has to stay
    // for later requests. Without one it was not cached and is of no further use.
    if (!_jsonMetadataCrcValid) {
        if (!_jsonMetadataFileName.isEmpty()) {
            (void) QFile::remove(_jsonMetadataFileName);
        }
        if (!_jsonTranslationFileName.isEmpty()) {
            (void) QFile::remove(_jsonTranslationFileName);
        }
    }
    if (_jsonMetadataFileName.isEmpty()) {
        // The recorded URI is that of the last attempt that got as far as a source. If none did,
        // the primary one is named.
        const QString uri = _jsonMetadataUri.isEmpty() ? _compInfo->uriMetaData : _jsonMetadataUri;
        const QString message = QStringLiteral("%1 : failed to load metadata (primary and fallback) %2").arg(typeToString(), uri);
        if (vehicle()->apmFirmware()) {
            qCDebug(RequestMetaDataTypeStateMachineLog).noquote() << message;
        } else {
            qCWarning(RequestMetaDataTypeStateMachineLog).noquote() << message;
        }
    } else {
        // The names still hold their text although the files may be gone by now, so they can be
        // used here to tell what was loaded and whether it was translated.
        QString source;
        switch (_jsonMetadataSource) {
        case 0: source = QStringLiteral("not available"); break;
        case 1: source = QStringLiteral("loaded from cache"); break;
        case 2: source = QStringLiteral("downloaded via FTP"); break;
        case 3: source = QStringLiteral("downloaded via HTTP"); break;
        default: source = QStringLiteral("unknown"); break;
        }
        qCDebug(RequestMetaDataTypeStateMachineLog) << typeToString() << ":" << source
                                                    << (_usedFallback ? "(fallback)" : "(primary)")
                                                    << (_jsonMetadataTranslatedFileName.isEmpty() ? "" : "(translated)") << _jsonMetadataUri;
    }
    return true;
}

CompInfo *RequestMetaDataTypeStateMachine::compInfo() const
{
    return _compInfo;
}
