#pragma once

#include "LinkEarlyAnswerHold.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "OnboardLogDataAnswer.h"
#include "OnboardLogRequestPacing.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQmlIntegration/QtQmlIntegration>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

class LinkInterface;
class MOXOnboardLogEntry;
class OnboardLogDownloadData;
class QmlObjectListModel;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(OnboardLogControllerLog)

/// Lists the logs stored on the active vehicle, downloads the selected ones into a folder and
/// erases them. Speaks the MAVLink log messages (LOG_REQUEST_LIST, LOG_ENTRY, LOG_REQUEST_DATA,
/// LOG_DATA, LOG_ERASE, LOG_REQUEST_END) and, when the vehicle announces MAVLink FTP, lists,
/// copies and deletes the log files with the vehicle's FTP client instead. While a listing or a
/// transfer runs, the vehicle's communication-lost detection is switched off; it is switched on
/// again whenever the run ends, however it ends.
class OnboardLogController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_MOC_INCLUDE("Vehicle.h")
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QmlObjectListModel *model READ model CONSTANT)
    Q_PROPERTY(bool requestingList READ requestingList NOTIFY requestingListChanged)
    Q_PROPERTY(bool downloadingLogs READ downloadingLogs NOTIFY downloadingLogsChanged)
    Q_PROPERTY(bool allLogsSelected READ allLogsSelected NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged)
    Q_PROPERTY(bool compressLogs READ compressLogs WRITE setCompressLogs NOTIFY compressLogsChanged)
    Q_PROPERTY(bool compressing READ compressing NOTIFY compressingChanged)
    Q_PROPERTY(float compressionProgress READ compressionProgress NOTIFY compressionProgressChanged)
    Q_PROPERTY(QString transport READ transport NOTIFY transportChanged)
    /// True when the last listing ended without a single answer from the vehicle.
    Q_PROPERTY(bool vehicleNotAnswering READ vehicleNotAnswering NOTIFY vehicleNotAnsweringChanged)

public:
    enum class Transport { Messages = 0, Ftp = 1 };

    static constexpr int listFirstTimeoutMs = 5000;
    static constexpr int listRetryTimeoutMs = 500;
    static constexpr int downloadSilenceMs = 500;
    static constexpr int maxListRetries = 3;
    /// A download that writes nothing for this long ends with "Error".
    static constexpr int downloadStallTimeoutMs = 20000;
    static constexpr uint32_t statusUpdateBytes = 102400;
    static constexpr int ftpComponentId = 1;

    explicit OnboardLogController(QObject *parent = nullptr);
    ~OnboardLogController() override;

    QmlObjectListModel *model() const { return _model; }
    bool requestingList() const { return _requestingList; }
    bool downloadingLogs() const { return _downloadingLogs; }
    bool allLogsSelected() const;
    int selectedCount() const;
    bool sortAscending() const { return _sortAscending; }
    void setSortAscending(bool ascending);
    bool compressLogs() const { return _compressLogs; }
    void setCompressLogs(bool compress);
    bool compressing() const { return false; }
    float compressionProgress() const { return 0.0f; }
    QString transport() const { return (_transport == Transport::Ftp) ? QStringLiteral("ftp") : QStringLiteral("messages"); }
    bool vehicleNotAnswering() const { return _vehicleNotAnswering; }
    /// Log data requests sent on the link's reading thread as the LOG_DATA before was read.
    int requestsSentAsRead() const { return _requestsSentAsRead; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void download(const QString &path);
    Q_INVOKABLE void download() { download(QString()); }
    Q_INVOKABLE void eraseAll();
    Q_INVOKABLE void eraseSelected();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void selectAll(bool select);
    Q_INVOKABLE void toggleSortByDate();
    Q_INVOKABLE bool compressLogFile(const QString &logPath);
    Q_INVOKABLE void cancelCompression() {}

    /// Test seams: shorter listing and stall time-outs.
    void setListTimeouts(int firstMs, int retryMs);
    void setDownloadStallTimeout(int ms) { _stallTimeoutMs = ms; }

    /// Dated entries first; among them by time, among the rest by id; newest or largest first
    /// unless ascending.
    static bool sortsBefore(const MOXOnboardLogEntry *a, const MOXOnboardLogEntry *b, bool ascending);

signals:
    void requestingListChanged();
    void downloadingLogsChanged();
    void transportChanged();
    void selectionChanged();
    void compressLogsChanged();
    void sortAscendingChanged();
    void compressingChanged();
    void compressionProgressChanged();
    void compressionComplete(const QString &outputPath, const QString &error);
    void vehicleNotAnsweringChanged();

private slots:
    void _setActiveVehicle(Vehicle *vehicle);
    void _vehicleArmedChanged(bool armed);
    void _logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t last_log_num);
    void _logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data);
    void _processDownload();
    void _ftpListDirComplete(const QStringList &dirList, const QString &errorMsg);
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);
    void _ftpDownloadProgress(float value);
    void _ftpDeleteComplete(const QString &file, const QString &errorMsg);

private:
    enum class ListingStage { Idle, Root, Subfolders };
    using Packer = std::function<void(uint8_t channel, uint32_t systemId, uint8_t componentId, uint32_t target, uint8_t targetComponent,
                                      mavlink_message_t *message)>;

    void _setRequestingList(bool requesting);
    void _setDownloadingLogs(bool downloading);
    void _setTransport(Transport transport);
    void _setVehicleNotAnswering(bool notAnswering);
    void _switchCommunicationLost(bool enabled);
    /// A vehicle is there and disarmed; otherwise says why not in the log.
    bool _vehicleReadyToErase() const;
    bool _sendLogMessage(const Packer &packer);
    void _clearModel();
    void _sortModel();
    MOXOnboardLogEntry *_entryAt(int index) const;
    /// Passes the entry's selection changes on as selectionChanged (unless a bulk change runs).
    void _watchSelection(MOXOnboardLogEntry *entry);
    void _appendEntry(MOXOnboardLogEntry *entry);

    // Listing over messages.
    void _requestLogList(uint32_t start, uint32_t end);
    void _findMissingEntries();
    void _listingFinished();

    // Download over messages. _downloadToDirectory and _ftpDownloadToDirectory take a folder that
    // ends with a separator (or an empty one, which downloads nothing).
    void _downloadToDirectory(const QString &path);
    void _downloadNextLog();
    bool _prepareLogDownload();
    QString _logFileExtension() const;
    void _requestLogData(uint16_t id, uint32_t offset, uint32_t count, int retryCount);
    /// A LOG_DATA of the download taken in (the next request sent when it ends a range).
    void _takeLogData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data);
    // While a log downloads over messages, each LOG_DATA is taken the moment it is read off a
    // link that reads on this thread during a transfer (its early-answer rule), so the request
    // that follows leaves at once, ahead of the packet's way through the message path; the
    // packet then arrives as usual and is recognised as taken already.
    void _setEarlyAnswers(bool on);
    bool _answerEarly(const mavlink_message_t &message);
    /// Whether the packet is one taken early (forgetting it and any taken before it).
    bool _takeAnsweredEarly(uint32_t ofs, uint16_t id);
    void _requestMissingChunks();
    void _updateTransferRate();
    void _completeCurrentLog();
    void _failCurrentLog();
    MOXOnboardLogEntry *_firstSelectedEntry() const;
    void _clearSelection(bool markCanceled);
    void _dropDownloadData();

    // FTP.
    void _ftpStartListing();
    void _ftpListRoot();
    void _ftpListNextSubdir();
    int _ftpAddEntries(const QStringList &dirList, const QString &folder);
    void _ftpFallbackToMessages();
    void _ftpDownloadToDirectory(const QString &path);
    void _ftpDownloadEntry(MOXOnboardLogEntry *entry);
    void _ftpDownloadQueueNext();
    void _ftpDeleteNext();
    /// The FTP part of cancel; false when the cancel ends there (an erase run).
    bool _ftpCancel();
    void _ftpReset();
    bool _ftpTimedListingUnsupported() const;
    /// The vehicle announces FTP but has not answered a single request of it.
    bool _ftpVehicleSilent() const;

    QTimer _timer;
    QmlObjectListModel *_model = nullptr;
    bool _downloadingLogs = false;
    bool _requestingList = false;
    uint32_t _idOffset = 0;
    int _entriesAwaited = 0;  ///< listed entries the vehicle has not described yet
    int _retries = 0;
    std::unique_ptr<OnboardLogDownloadData> _downloadData;
    QString _downloadPath;
    quint64 _requestedEnd = 0;  ///< end offset of the last LOG_REQUEST_DATA
    QPointer<Vehicle> _vehicle;
    bool _hadVehicle = false;
    bool _compressLogs = false;
    bool _sortAscending = false;
    Transport _transport = Transport::Messages;
    bool _vehicleNotAnswering = false;
    bool _anyListAnswer = false;
    bool _selectionSignalsBlocked = false;
    int _listFirstTimeoutMs = listFirstTimeoutMs;
    int _listRetryTimeoutMs = listRetryTimeoutMs;
    int _stallTimeoutMs = downloadStallTimeoutMs;

    // FTP state.
    bool _ftpDisabled = false;
    ListingStage _listingStage = ListingStage::Idle;
    QString _rootPath;
    bool _rootFallbackTried = false;
    QStringList _pendingFolders;
    uint32_t _nextEntryId = 0;
    QList<QPointer<MOXOnboardLogEntry>> _downloadQueue;
    QList<QPointer<MOXOnboardLogEntry>> _deleteQueue;
    bool _erasing = false;
    QPointer<MOXOnboardLogEntry> _currentDownload;
    bool _downloadErrors = false;
    QElapsedTimer _rateTimer;
    OnboardLogRequestPacing _pacing;
    /// LOG_DATA taken early (log id and offset) that has not come the usual way yet, oldest first.
    std::deque<std::pair<uint16_t, uint32_t>> _answeredEarly;
    static constexpr size_t maxAnsweredEarly = 64;
    LinkEarlyAnswerHold _earlyAnswerHold{this};
    // While a log downloads, its next request leaves on the link's reading thread as the LOG_DATA
    // that calls for it is read (OnboardLogDataAnswer); that LOG_DATA coming the usual way takes
    // the request in (_takeRequestSentAsRead) instead of sending it.
    void _armDataAnswer();
    bool _takeRequestSentAsRead(uint32_t ofs, uint16_t id, bool nextBin);
    std::shared_ptr<OnboardLogDataAnswer> _dataAnswer = std::make_shared<OnboardLogDataAnswer>();
    LinkWorkerAnswerHold _dataAnswerHold{_dataAnswer.get()};
    int _requestsSentAsRead = 0;
    quint64 _bytesDone = 0;
    double _rate = 0.0;
};
