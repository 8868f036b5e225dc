#pragma once

// The parameters of one vehicle: one Fact per parameter of each component, owned here and asked
// for by component id and name by every setup page, tool and control that shows or changes one.
//
// Download: ArduPilot and PX4 vehicles are first asked for the whole parameter pack over MAVLink
// FTP ("@PARAM/param.pck"); otherwise, or when that fails, the MAVLink parameter protocol lists
// every parameter (PARAM_REQUEST_LIST) and indices that did not arrive are asked for one by one
// (PARAM_REQUEST_READ), at most 10 at a time and 5 times each; components that keep silent are
// given up. PX4 vehicles first compare their "_HASH_CHECK" with a local cache of the last
// complete download and load the cache instead when it matches.
//
// Writes: a change of a parameter Fact from outside becomes one PARAM_SET, confirmed when the
// vehicle echoes the value (three sends, 1 s apart); a newer value of the same parameter replaces
// the older write. Failures are shown to the user and the parameter is read back.
//
// Files: the text parameter file (writeParametersToStream) and the built-in parameter sets of
// the offline-editing vehicle.

#include "FactMetaData.h"
#include "LinkEarlyAnswerHold.h"
#include "ParamReReadAnswer.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Fact;
class LinkInterface;
class QTemporaryDir;
class QTextStream;
class ParameterWriteMachine;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(ParameterManagerLog)
MOX_DECLARE_LOGGING_CATEGORY(ParameterManagerVerbose1Log)
MOX_DECLARE_LOGGING_CATEGORY(ParameterManagerVerbose2Log)
MOX_DECLARE_LOGGING_CATEGORY(ParameterManagerDebugCacheFailureLog)

class ParameterManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool parametersReady READ parametersReady NOTIFY parametersReadyChanged)
    Q_PROPERTY(bool missingParameters READ missingParameters NOTIFY missingParametersChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(bool pendingWrites READ pendingWrites NOTIFY pendingWritesChanged)
    Q_PROPERTY(bool parameterDownloadSkipped READ parameterDownloadSkipped NOTIFY parameterDownloadSkippedChanged)

public:
    static constexpr int defaultComponentId = -1;  ///< stands for the vehicle's default component
    static constexpr int hashCheckTimeoutMs = 1000;
    static constexpr int initialRequestTimeoutMs = 5000;
    static constexpr int initialRequestRetries = 4;
    static constexpr int waitingParamTimeoutMs = 3000;
    static constexpr int maxReRequestQueue = 10;
    static constexpr int maxIndexRetries = 5;
    static constexpr int unresponsiveQueueThreshold = 5;
    static constexpr int unresponsiveCyclesToGiveUp = 2;
    static constexpr int paramResponseTimeoutMs = 1000;
    /// At least this long after the wait timer's end the reading thread may still end the wait
    /// (a tenth of the wait, when longer) before the manager ends it itself.
    static constexpr int waitEndGraceMinMs = 50;
    static constexpr int indexNotInDownload = 65535;
    /// The parameter pack on the vehicle.
    static constexpr const char *paramPackUri = "@PARAM/param.pck?withdefaults=1";
    static constexpr const char *paramPackFileName = "param.pck";

    explicit ParameterManager(Vehicle *vehicle);
    ~ParameterManager() override;

    /// Reads by index sent on the link's reading thread (its worker) as the answer to one in
    /// flight was read, since the manager was made.
    int reReadsAskedAsRead() const { return _reReadsAskedAsRead; }
    /// Reads by index sent on the link's reading thread as the wait for missing values ended
    /// there, since the manager was made (the manager has taken them in).
    int reReadsAskedAtWaitEnd() const { return _reReadsAskedAtWaitEnd; }

    bool parametersReady() const { return _parametersReady; }
    bool missingParameters() const { return _missingParameters; }
    double loadProgress() const { return _loadProgress; }
    bool pendingWrites() const { return _pendingWriteCount > 0; }
    bool parameterDownloadSkipped() const { return _parameterDownloadSkipped; }
    void setParameterDownloadSkipped(bool skipped);

    /// Component -1 is the vehicle's default component; the name is given in its newest form.
    /// Silent when the parameter is missing.
    Q_INVOKABLE bool parameterExists(int componentId, const QString &paramName) const;
    /// Never null: a missing parameter is reported to the application and a placeholder fact is
    /// returned.
    Q_INVOKABLE Fact *getParameter(int componentId, const QString &paramName);
    QStringList parameterNames(int componentId) const;
    /// The component ids that have parameters, ascending.
    QList<int> componentIds() const { return _factsByComponent.keys(); }

    /// Restarts the full download of one component (0: all).
    Q_INVOKABLE void refreshAllParameters(uint8_t componentId = MAV_COMP_ID_ALL);
    /// The cache-only hash check of an armed PX4 vehicle: loads the cache when the vehicle's hash
    /// matches, else reports cacheCheckOnlyFailed; never downloads.
    void tryHashCheckCacheLoad();
    /// Reads one parameter again (component -1: the default component).
    void refreshParameter(int componentId, const QString &paramName, bool notifyFailure = false);
    /// Re-reads many parameters in rounds; names ending in "*" are prefixes.
    void bulkRefresh(int componentId, const QStringList &names, bool notifyFailure = false);
    /// Writes the text parameter file.
    void writeParametersToStream(QTextStream &stream) const;

    /// Every message of the vehicle.
    void mavlinkMessageReceived(const mavlink_message_t &message);

    static MAV_PARAM_TYPE factTypeToMavType(FactMetaData::ValueType_t factType);
    static FactMetaData::ValueType_t mavTypeToFactType(MAV_PARAM_TYPE mavType);

    void suppressRebootMessage() { ++_rebootMessageSuppressCount; }
    void unsuppressRebootMessage();

    /// Where PX4 parameter caches live ("ParamCache" in the user's cache location).
    static QDir parameterCacheDir();
    static QString parameterCacheFile(uint vehicleId, int componentId);

    /// Starts one write of a parameter, also of one the vehicle does not list (parameter editor).
    void _mavlinkParamSet(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType, const QVariant &rawValue);
    /// Starts one read by name (paramIndex -1).
    void _mavlinkParamRequestRead(int componentId, const QString &paramName, int paramIndex, bool notifyFailure);
    /// Starts a full download of one component (0: all).
    void _startParameterDownload(uint8_t componentId);

    /// Test seam: shorter waits (initial request, missing-parameter wait, write and read reply).
    void setTiming(int initialRequestTimeout, int waitingParamTimeout, int paramResponseTimeout);
    void setHashCheckTimeout(int ms) { _hashCheckTimer.setInterval(ms); }
    int paramResponseTimeoutMsecs() const { return _paramResponseTimeoutMsecs; }

    /// The byte-wise packing of a value into PARAM_SET / PARAM_VALUE's param_value field.
    union ParamUnion {
        float paramFloat;
        int32_t paramInt32;
        uint32_t paramUint32;
        int16_t paramInt16;
        uint16_t paramUint16;
        int8_t paramInt8;
        uint8_t paramUint8;
        uint8_t bytes[4];
    };
    static bool _fillMavlinkParamUnion(FactMetaData::ValueType_t valueType, const QVariant &rawValue, ParamUnion &paramUnion);
    static bool _mavlinkParamUnionToVariant(const ParamUnion &paramUnion, MAV_PARAM_TYPE mavType, QVariant &outValue);
    /// The value field as this vehicle sends it: byte-wise, or as a float cast when it announces
    /// that encoding.
    bool _encodeWireValue(FactMetaData::ValueType_t valueType, const QVariant &rawValue, ParamUnion &paramUnion) const;
    bool _decodeWireValue(float wire, MAV_PARAM_TYPE mavType, QVariant &outValue) const;
    /// The CRC the vehicle's "_HASH_CHECK" is compared with; entries with volatile metadata are
    /// skipped.
    using CacheMap = QMap<QString, QPair<int, QVariant>>;
    uint32_t _cacheCrc(const CacheMap &cacheMap) const;

signals:
    void parametersReadyChanged(bool parametersReady);
    void missingParametersChanged(bool missingParameters);
    void loadProgressChanged(float value);
    void cacheCheckOnlyFailed();
    void initialParametersRequestFailed();
    void pendingWritesChanged(bool pendingWrites);
    void parameterDownloadSkippedChanged(bool skipped);
    void factAdded(int componentId, Fact *fact);
    /// A write ended: success when the vehicle echoed the value.
    void parameterWriteResult(int componentId, const QString &paramName, bool success);
    void _paramSetSuccess(int componentId, const QString &paramName);
    void _paramSetFailure(int componentId, const QString &paramName);
    void _paramRequestReadSuccess(int componentId, const QString &paramName, int paramIndex);
    void _paramRequestReadFailure(int componentId, const QString &paramName, int paramIndex);

private slots:
    void _factRawValueUpdated(const QVariant &rawValue);
    void _paramRequestListTimeout();
    void _waitingParamTimeout();
    void _hashCheckTimeout();
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);
    void _ftpDownloadProgress(float progress);

private:
    friend class ParameterWriteMachine;
    friend class ParameterReadMachine;

    int _actualComponentId(int componentId) const;
    QString _remapParamNameToVersion(const QString &paramName) const;
    QString _vehicleComponentText(int componentId) const;
    QString _logPrefix(int componentId = -1) const;

    void _handleParamValue(int componentId, const QString &paramName, int paramCount, int paramIndex, MAV_PARAM_TYPE mavParamType,
                           const QVariant &value);
    Fact *_addFact(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType, const QVariant &defaultValue);
    void _sendParamRequestList(uint8_t componentId);
    void _requestParamByIndex(int componentId, int index);
    /// Tops the re-reads in flight up to maxReRequestQueue (refilled from scratch at a timeout);
    /// indices answered early are neither asked for again nor counted as a retry.
    bool _fillIndexBatchQueue(bool waitingParamTimeout);
    // While lost parameters are read again by index, the next read goes out the moment an
    // answer to one in flight is read off a link that reads on this thread during a transfer
    // (its early-answer rule), ahead of the answer's way through the message path. The answer
    // then arrives as usual and is taken in full; the re-reads in flight already hold the next
    // one, so none is sent twice. An answer that never arrives the usual way stays waiting and
    // is asked for again by the next refill.
    void _setEarlyAnswers(bool on);
    bool _answerEarly(const mavlink_message_t &message);
    // On a link that reads on a worker thread the next read goes out there instead
    // (ParamReReadAnswer); every look at the re-reads takes in what it sent first and hands it
    // the plan anew (_syncReReadAnswer, with the look inside it).
    void _syncReReadAnswer(const std::function<void()> &look = {});
    void _takeInReReadsSent(const std::vector<ParamReReadAnswer::Sent> &sent);
    void _takeInReReadSent(const QPair<int, int> &read);
    void _takeInWaitEnd();
    void _planReReads(ParamReReadAnswer::Plan &plan) const;
    /// What the wait's end sends when the reading thread ends it (LinkWorkerAnswers' due).
    void _planWaitEnd(ParamReReadAnswer::Plan &plan) const;
    /// The re-read rule on `link` (kept when it is there already; null: taken off).
    void _holdReReadRule(const std::shared_ptr<LinkInterface> &link);
    std::shared_ptr<LinkInterface> _waitLink() const;
    /// Starts the wait for missing values, noting when (the rule's wait follows it).
    void _startWait();
    void _stopWait();
    bool _fillIndexBatchQueueNow(bool waitingParamTimeout);
    void _giveUpOnUnresponsiveComponents();
    void _checkInitialLoadComplete();
    void _checkOtherComponentsLoadComplete();
    void _updateLoadProgress();
    void _storeLoadProgress(double progress);
    bool _anyIndexWaiting() const;
    int _waitingIndexCount() const;
    void _startParamListProtocol(uint8_t componentId);
    void _giveUpSilentDefaultComponent();
    void _reportNoParameters();
    bool _cCastEncoding() const;
    static QVariant _cCastToVariant(float wire, MAV_PARAM_TYPE mavType);

    void _requestHashCheck(uint8_t componentId);
    void _tryCacheHashLoad(uint vehicleId, int componentId, const QVariant &hashValue);
    void _writeLocalParamCache(uint vehicleId, int componentId);
    static CacheMap _readCacheFile(const QString &fileName, bool &exists);
    void _cacheCompareValue(int componentId, const QString &paramName, const QVariant &value);
    void _cacheCompareReport();

    bool _parseParamFile(const QString &fileName);
    void _loadOfflineEditingParams();

    void _decrementPendingWriteCount();
    void _incrementPendingWriteCount();
    void _writeMachineFinished(ParameterWriteMachine *machine);
    /// The write in flight of one parameter, or null.
    ParameterWriteMachine *_activeWrite(int componentId, const QString &paramName) const;
    QString _tempDirPath();
    static void _showAppMessage(const QString &message, const QString &title = QString());

    Vehicle *_vehicle = nullptr;
    QMap<int, QMap<QString, Fact *>> _factsByComponent;
    double _loadProgress = 0.0;
    bool _parametersReady = false;
    bool _parameterDownloadSkipped = false;
    bool _missingParameters = false;
    bool _initialLoadDone = false;
    bool _otherComponentsWarned = false;
    bool _lastChanceWaitUsed = false;
    bool _onLogReplayLink = false;
    bool _hashCheckHandled = false;
    bool _cacheOnlyCheck = false;
    bool _loadingFromCache = false;  ///< the values handled now come from the cache file
    int _rebootMessageSuppressCount = 0;
    QMap<int, bool> _cacheDebugCrcFailed;
    QMap<int, CacheMap> _cacheDebugValues;
    QMap<int, QMap<QString, bool>> _cacheDebugSeen;
    int _lastWaitingIndexCount = 0;
    bool _indexProgressShown = false;
    bool _refreshProgressActive = false;
    int _initialRequestRetries = 0;
    int _paramResponseTimeoutMsecs = paramResponseTimeoutMs;
    bool _reRequestingEnabled = false;
    QList<QPair<int, int>> _reRequestQueue;
    LinkEarlyAnswerHold _earlyAnswerHold{this};
    std::shared_ptr<ParamReReadAnswer> _reReadAnswer = std::make_shared<ParamReReadAnswer>();
    LinkWorkerAnswerHold _reReadAnswerHold{this};
    int _reReadsAskedAsRead = 0;
    int _reReadsAskedAtWaitEnd = 0;
    qint64 _waitStartedNs = 0;
    bool _waitEndTakenIn = false;
    mutable bool _waitEndPlanned = false;  ///< the rule has reads for the wait's end
    /// After the wait timer's end, while the reading thread's rule would end the wait: the
    /// moment it is given first (interval 0 while unused).
    QTimer _waitEndGraceTimer;  ///< the reading thread's end of a wait was taken in (since the timer's end)
    bool _syncingReReads = false;
    /// Re-reads answered early whose answer has not come the usual way yet (component, index).
    QSet<QPair<int, int>> _answeredEarly;
    QMap<int, int> _paramCountByComponent;
    QMap<int, QMap<int, int>> _waitingReadParamIndexMap;
    QMap<int, QList<int>> _failedParamIndices;
    QMap<int, int> _receivedThisCycle;
    QMap<int, int> _unresponsiveCycles;
    int _expectedParamTotal = 0;
    int _pendingWriteCount = 0;
    QTimer _hashCheckTimer;
    QTimer _requestListTimer;
    QTimer _waitingParamTimeoutTimer;
    Fact *_missingFact = nullptr;
    bool _ftpCapable = false;
    bool _ftpDownloadActive = false;
    bool _listToOtherComponents = false;
    QSet<int> _heartbeatComponents;
    QMetaObject::Connection _ftpCompleteConnection;
    QMetaObject::Connection _ftpProgressConnection;
    /// The write in flight per "component:name": a newer value replaces the older write.
    QHash<QString, QPointer<ParameterWriteMachine>> _activeWrites;
    /// Private folder of this vehicle's downloaded parameter packs.
    std::unique_ptr<QTemporaryDir> _tempDir;
};
