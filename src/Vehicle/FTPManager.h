#pragma once

// The MAVLink FTP client of one vehicle (message FILE_TRANSFER_PROTOCOL). It downloads a file of
// a component into a local folder, uploads a local file, lists a remote folder and removes a
// remote file; one operation at a time. Each operation runs as a fixed list of protocol steps;
// each step sends one request and waits for its reply with a single-shot timer, resending lost
// requests, and every started operation ends with exactly one completion signal whose error text
// is empty on success.
//
// Downloads stream with BurstReadFile and record the gaps a lossy link leaves; the gaps are
// fetched afterwards with ReadFile. A lost session is re-opened (twice at most) and the transfer
// resumes where it stopped. The file is written under a temporary name beside the target and
// replaces the target only when the whole download succeeded, so a failed transfer never
// damages a file that was there before. Offsets and sizes a server sends are checked against the
// size it announced and the size that was asked for.

#include "FTPBurstAnswer.h"
#include "FTPGapReadAnswer.h"
#include "FTPListAnswer.h"
#include "FTPReplyRules.h"
#include "FTPStepAnswer.h"
#include "FTPUploadAnswer.h"
#include "LinkEarlyAnswers.h"
#include "LinkEarlyAnswerHold.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "MOXMAVLink.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <deque>
#include <memory>
#include <optional>

class LinkInterface;
class QSaveFile;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(FTPManagerLog)

class FTPManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int ackTimeoutMs = 3000;
    /// A burst whose packets stop coming for this long (or for burstIdleGapFactor times the
    /// longest pause between its packets, when that is longer) has ended without its last packet:
    /// the next burst is asked for at once and the lost packets are fetched afterwards.
    static constexpr int burstIdleTimeoutMs = 100;
    static constexpr int burstIdleGapFactor = 10;
    static constexpr int maxRetries = 4;        ///< sends of one request without an accepted reply
    static constexpr int maxReopens = 2;        ///< re-opens of a download whose session was lost
    static constexpr float progressStep = 0.01f;  ///< a download's progress is announced in these steps
    static constexpr uint32_t chunkSize = sizeof(MavlinkFTP::Request::data);  ///< 239
    static constexpr uint32_t radioChunkSize = 91;
    static constexpr uint32_t radioSignedChunkSize = 78;
    /// Bytes of an upload's file handed ahead to the link's reading thread, which sends the
    /// chunks cut from them as the ones before are acknowledged. The reading thread wakes this
    /// thread for the acknowledgements it answered only after a while (UDPWorker::answerWindowMs,
    /// or when the transfer pauses): the rule asks for more as an eighth of them is sent (a queued
    /// call), so the upload pauses at their end only when this thread is held for the rest.
    static constexpr uint32_t uploadWindowBytes = 256 * 1024;
    /// How far past its announced size a download may grow when the size is not enforced.
    static constexpr quint64 uncheckedSizeAllowance = FTPReplyRules::uncheckedSizeAllowance;

    explicit FTPManager(Vehicle *vehicle);
    ~FTPManager() override;

    /// Downloads fromURI of component fromCompId (0 means 1; "[;comp=N]" in the URI wins) into
    /// toDir as fileName (empty: the remote name). checksize enforces the length the server
    /// announces. False, and no signal, when the download cannot start.
    bool download(uint8_t fromCompId, const QString &fromURI, const QString &toDir, const QString &fileName = QString(),
                  bool checksize = true);
    bool upload(uint8_t toCompId, const QString &toURI, const QString &fromFile);
    bool listDirectory(uint8_t fromCompId, const QString &fromURI);
    bool deleteFile(uint8_t fromCompId, const QString &fromURI);

    void cancelDownload();
    void cancelUpload();
    void cancelListDirectory();
    void cancelDelete();

    bool operationInProgress() const { return !_steps.isEmpty(); }

    /// Whether the vehicle lists folders with file times: not yet known, answered, or refused
    /// (listings then use the plain listing without times).
    enum class ListSupport { Unknown, Supported, Unsupported };
    ListSupport listWithTimeState() const { return _listSupport; }

    /// True once an operation has ended without the vehicle ever answering a request on this
    /// connection: a vehicle that announces FTP but serves none.
    bool vehicleSilent() const { return !_anyReply && (_requestsSent > 0) && !operationInProgress(); }

    /// Next bursts of the downloads since the station started asked for on the link's reading
    /// thread (its worker) as each burst's last packet was read.
    int burstsAskedAsRead() const { return _burstsAskedAsRead; }
    /// Gap reads asked for on the link's reading thread as the read before was answered.
    int gapsAskedAsRead() const { return _gapsAskedAsRead; }
    /// The one-off steps of the downloads (the open, the first burst, what follows the end of
    /// the file), the chunks of the uploads and the pages of the listings after their first,
    /// asked for on the link's reading thread as the reply before was read.
    int stepsAskedAsRead() const { return _stepsAskedAsRead; }

    /// Every message the vehicle accepts.
    void _mavlinkMessageReceived(const mavlink_message_t &message);

    /// Test seam: another reply timeout.
    void setAckTimeout(int ms)
    {
        _ackTimeoutMs = ms;
        _ackTimer.setInterval(ms);
    }

    /// Splits "mftp://[;comp=N]/path" into the remote path and the target component.
    static bool _parseURI(uint8_t fromCompId, const QString &uri, QString &parsedURI, uint8_t &compId);
    /// The local file name of a download: fileName without any folder part, or the remote path's
    /// last element; empty when that is no usable name ("", "." or "..").
    static QString _localFileName(const QString &remotePath, const QString &fileName);
    /// The error text of a Nak reply.
    static QString _errorMsgFromNak(const MavlinkFTP::Request *nak);

signals:
    void downloadComplete(const QString &file, const QString &errorMsg);
    void uploadComplete(const QString &file, const QString &errorMsg);
    void listDirectoryComplete(const QStringList &dirList, const QString &errorMsg);
    void deleteComplete(const QString &file, const QString &errorMsg);
    void commandProgress(float value);

private slots:
    void _ackOrNakTimeout();

private:
    using BeginFn = void (FTPManager::*)();
    using AckNakFn = void (FTPManager::*)(const MavlinkFTP::Request *);
    using TimeoutFn = void (FTPManager::*)();
    struct Step {
        BeginFn begin = nullptr;
        AckNakFn ackOrNak = nullptr;
        TimeoutFn timeout = nullptr;
    };
    using MissingData = FTPReplyRules::Gap;
    struct DownloadState {
        uint8_t sessionId = 0;
        uint32_t expectedOffset = 0;
        uint32_t bytesWritten = 0;
        QList<MissingData> rgMissingData;
        QString fullPathOnVehicle;
        QDir toDir;
        QString fileName;
        uint32_t fileSize = 0;
        std::unique_ptr<QSaveFile> file;
        int retryCount = 0;
        bool checksize = true;
        int reopenCount = 0;
        int resumeStep = -1;
        uint32_t lastRequestSize = 0;  ///< size asked for by the ReadFile in flight
        float announcedProgress = -1.0f;  ///< the share last announced (commandProgress)
        int burstPackets = 0;          ///< packets of the current burst accepted so far
        qint64 burstLongestGapMs = 0;  ///< longest pause between two packets of the burst
        QElapsedTimer burstClock;      ///< since the last packet of the burst
        bool inProgress = false;

        void reset();
    };
    struct UploadState {
        uint8_t sessionId = 0;
        uint32_t bytesWritten = 0;
        uint32_t fileSize = 0;
        uint32_t lastChunkSize = 0;
        uint32_t handedAheadTo = 0;  ///< the end of the bytes handed to the reading thread's rule
        QFile file;
        QString fullPathOnVehicle;
        QString localPath;
        int retryCount = 0;
        bool cancelled = false;

        void reset();
    };
    struct ListDirectoryState {
        uint32_t expectedOffset = 0;
        QString fullPathOnVehicle;
        QStringList rgDirectoryList;
        int retryCount = 0;
        uint8_t listOpcode = MavlinkFTP::kCmdListDirectory;
        /// The timed listing was taken as unsupported from a plain Fail, which a missing folder
        /// gives as well: only the plain listing's success confirms it.
        bool supportGuessed = false;

        void reset();
    };
    struct DeleteState {
        QString fullPathOnVehicle;
        int retryCount = 0;
    };

    // While an operation runs, each reply of the vehicle is taken the moment it is read off a
    // link that reads on this thread during a transfer (its early-answer rule), so the next
    // request leaves at once, ahead of the reply's way through the message path. The reply then
    // arrives as usual and is recognised as taken already.
    void _setEarlyAnswers(bool on);
    bool _answerEarly(const mavlink_message_t &message);
    /// Whether the frame is one taken early (forgetting it and any taken before it).
    bool _takeAnsweredEarly(const mavlink_message_t &message);
    /// The reply's request part when the frame is a reply of the vehicle's FTP component to this
    /// station during an operation.
    bool _decodeOwnReply(const mavlink_message_t &message, MavlinkFTP::Request &request) const;
    void _takeReply(const MavlinkFTP::Request &request);
    /// Replies taken early that have not come the usual way yet, oldest first.
    std::deque<LinkEarlyAnswers::FrameKey> _answeredEarly;
    static constexpr size_t maxAnsweredEarly = 64;
    LinkEarlyAnswerHold _earlyAnswerHold{this};
    // During a download's bursts, the next burst is asked for on the link's reading thread as a
    // burst's last packet is read (FTPBurstAnswer); the packet coming the usual way then takes in
    // the request sent (_takeBurstAskedAsRead) instead of sending it.
    void _armBurstAnswer(uint32_t burstOffset, uint8_t chunkSize, uint16_t expectedSeqNumber);
    /// keepGapReads: the gap reads' rule and the step rule (a re-open from the gap reads) stay.
    void _disarmBurstAnswer(bool keepGapReads = false);
    bool _takeBurstAskedAsRead(const MavlinkFTP::Request *lastPacket);
    std::shared_ptr<FTPBurstAnswer> _burstAnswer = std::make_shared<FTPBurstAnswer>();
    LinkWorkerAnswerHold _burstAnswerHold{this};
    int _burstsAskedAsRead = 0;
    // Likewise while the gaps are read: the next chunk is asked for as the reply to the one in
    // flight is read (FTPGapReadAnswer), and the reply coming the usual way takes that request in
    // (_takeGapAskedAsRead).
    void _armGapReadAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber);
    FTPGapReadAnswer::Download _gapReadAnswerDownload(const std::shared_ptr<LinkInterface> &link) const;
    bool _takeGapAskedAsRead(const MavlinkFTP::Request *reply);
    /// Takes in a request the link's worker sent (seqNumber its FTP sequence number) as the
    /// manager's own send would have, counting it in `askedAsRead`.
    void _takeRequestSentAsRead(uint16_t seqNumber, int &askedAsRead);
    std::shared_ptr<FTPGapReadAnswer> _gapReadAnswer = std::make_shared<FTPGapReadAnswer>();
    LinkWorkerAnswerHold _gapReadAnswerHold{_gapReadAnswer.get()};
    int _gapsAskedAsRead = 0;
    // The one-off steps: the open and the first burst are asked for on the reading thread as the
    // reply before is read (FTPStepAnswer), and what follows the file's end by the burst rule.
    // The reply coming the usual way finds the request sent (_askedAsRead), and the step's own
    // send takes it in instead of sending (_sendRequestExpectAck).
    /// What every reading-thread rule of the download in progress knows of it.
    FTPAnsweredDownload _answeredDownload(uint8_t chunkSize, const std::shared_ptr<LinkInterface> &link) const;
    FTPBurstAnswer::Download _burstAnswerDownload(uint32_t burstOffset, uint8_t chunkSize, const std::shared_ptr<LinkInterface> &link) const;
    bool _holdBurstAnswer(const std::shared_ptr<LinkInterface> &link);
    void _armStepAnswer(FTPStepAnswer::Plan::Awaiting awaiting, uint16_t inFlightSeqNumber);
    void _holdStepAnswer(const std::shared_ptr<LinkInterface> &link, const FTPStepAnswer::Plan &plan);
    /// A removal's RemoveFile asked for as the reply to the reset with this sequence number is read.
    void _armRemoveAnswer(uint16_t resetSeqNumber);
    /// Whether `request`, sent with seqNumber now, is the one the reading thread sent for the
    /// reply being taken.
    bool _askedAsReadIs(const MavlinkFTP::Request &request, uint16_t seqNumber) const;
    std::shared_ptr<FTPStepAnswer> _stepAnswer = std::make_shared<FTPStepAnswer>(_burstAnswer, _gapReadAnswer);
    LinkWorkerAnswerHold _stepAnswerHold{_stepAnswer.get()};
    std::optional<MavlinkFTP::Request> _askedAsRead;
    int _stepsAskedAsRead = 0;
    // The long series: an upload's chunks (FTPUploadAnswer) and a listing's pages (FTPListAnswer)
    // are asked for on the reading thread as the one before is acknowledged, and taken in the
    // same way (_askedAsRead). Armed when the manager sends a request of the series itself.
    void _armUploadAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber);
    /// More of the file for the upload's rule once the chunk at `offset` leaves.
    void _handUploadBytesAhead(uint32_t offset);
    void _armListAnswer(const MavlinkFTP::Request &request, uint16_t seqNumber);
    void _disarmSeriesAnswers();
    /// The upload's CreateFile and the listing's next request, as this manager and the reading
    /// thread's rules send them.
    MavlinkFTP::Request _createFileRequest() const;
    MavlinkFTP::Request _listRequest() const;
    std::shared_ptr<FTPUploadAnswer> _uploadAnswer = std::make_shared<FTPUploadAnswer>();
    LinkWorkerAnswerHold _uploadAnswerHold{_uploadAnswer.get()};
    std::shared_ptr<FTPListAnswer> _listAnswer = std::make_shared<FTPListAnswer>();
    LinkWorkerAnswerHold _listAnswerHold{_listAnswer.get()};

    void _startStateMachine(const QList<Step> &steps);
    void _advanceStateMachine();
    void _sendRequestExpectAck(MavlinkFTP::Request *request);
    void _resendRequest(MavlinkFTP::Request *request);
    /// A request with its header set and no data.
    static MavlinkFTP::Request _makeRequest(uint8_t opcode, uint8_t session = 0, uint32_t offset = 0);
    /// Sends a session-less request that carries a remote path.
    void _sendPathRequest(uint8_t opcode, const QString &path, uint32_t offset = 0);
    /// The download's OpenFileRO, as this manager and the reading thread's rule send it.
    MavlinkFTP::Request _openFileRORequest() const;
    /// The vehicle's primary link, null without one.
    std::shared_ptr<LinkInterface> _primaryLink() const;
    /// A first request starts the step's retry count anew; a repeated one keeps its sequence number.
    void _sendOrResend(MavlinkFTP::Request *request, bool firstRequest, int &retryCount);
    /// True (and the reply timer stopped) when the reply answers the request in flight: the
    /// opcode it answers and the sequence number match.
    bool _acceptReply(const MavlinkFTP::Request *reply, uint8_t requestOpcode);
    uint32_t _currentChunkSize() const;
    void _fillRequestDataWithString(MavlinkFTP::Request *request, const QString &text) const;
    bool _currentStepIs(AckNakFn ackOrNak) const;

    // Shared first step of every operation.
    /// Whether the step running is the reset before a download's open.
    bool _opensNext() const;
    /// Whether the step running is the reset before the step that begins so.
    bool _resetComesBefore(BeginFn begin) const;
    /// The rule of the operation's first request after the reset armed (the reset is `reset`, sent
    /// with `seqNumber`).
    void _armAfterStaleSessionsReset(const MavlinkFTP::Request &reset, uint16_t seqNumber);
    void _clearStaleSessionsBegin();
    void _clearStaleSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _clearStaleSessionsTimeout();

    // Download.
    void _openFileROBegin();
    void _openFileROAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _openFileROTimeout();
    void _burstReadFileBegin();
    void _burstReadFileWorker(bool firstRequest);
    void _burstReadFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _burstReadFileTimeout();
    void _burstPacketArrived();
    void _fillMissingBlocksBegin();
    void _fillMissingBlocksWorker(bool firstRequest);
    void _fillMissingBlocksAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _fillMissingBlocksTimeout();
    void _resetSessionsBegin();
    void _resetSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _resetSessionsTimeout();
    void _downloadCompleteNoError() { _downloadComplete(QString()); }
    void _downloadComplete(const QString &errorMsg);
    void _downloadSessionLost();
    bool _writeDownloadData(uint32_t offset, const uint8_t *data, uint32_t size);
    bool _downloadDataInBounds(uint32_t offset, uint32_t size) const;
    void _emitDownloadProgress();
    static bool _fillHole(QList<MissingData> &blocks, uint32_t offset, uint32_t size);

    // Upload.
    void _createFileBegin();
    void _createFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _createFileTimeout();
    void _writeFileBegin();
    void _writeFileWorker(bool firstRequest);
    void _writeFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _writeFileTimeout();
    void _uploadResetSessionsAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _uploadResetSessionsTimeout();
    void _terminateUploadSessionBegin();
    void _terminateUploadSessionAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _terminateUploadSessionTimeout();
    void _uploadFinalize();
    void _uploadComplete(const QString &errorMsg);

    // List directory.
    void _listDirectoryBegin();
    void _listDirectoryWorker(bool firstRequest);
    void _listDirectoryAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _listDirectoryTimeout();
    void _listDirectoryCompleteNoError() { _listDirectoryComplete(QString()); }
    void _listDirectoryComplete(const QString &errorMsg);

    // Delete.
    void _removeFileBegin();
    void _removeFileAckOrNak(const MavlinkFTP::Request *ackOrNak);
    void _removeFileTimeout();
    void _deleteCompleteNoError() { _deleteComplete(QString()); }
    void _deleteComplete(const QString &errorMsg);

    Vehicle *_vehicle = nullptr;
    uint8_t _ftpCompId = MAV_COMP_ID_AUTOPILOT1;
    QList<Step> _steps;
    int _currentStep = -1;
    uint16_t _expectedIncomingSeqNumber = 0;
    QTimer _ackTimer;
    int _ackTimeoutMs = ackTimeoutMs;
    int _clearStaleRetryCount = 0;
    ListSupport _listSupport = ListSupport::Unknown;
    bool _anyReply = false;
    int _requestsSent = 0;

    DownloadState _downloadState;
    UploadState _uploadState;
    ListDirectoryState _listDirectoryState;
    DeleteState _deleteState;

    friend class FTPManagerTestAccess;
};
