#pragma once

// Fetches the JSON file of one metadata type for one CompInfo record and hands it to the record.
// For the general type it first asks the vehicle where the general file is (COMPONENT_METADATA,
// or the older COMPONENT_INFORMATION). The file comes from the primary URI, else the fallback
// URI, by MAVLink FTP ("mftp://...") or HTTP; a file whose CRC is announced is checked against
// it, kept in the CRC-keyed file cache and taken from there next time. The metadata may then be
// translated. Every step ends (success, failure or timeout), so the machine always finishes and
// emits requestComplete.

#include "MOXStateMachine.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

class AsyncFunctionState;
class CompInfo;
class ComponentInformationManager;
class SkippableAsyncState;
class WaitStateBase;

MOX_DECLARE_LOGGING_CATEGORY(RequestMetaDataTypeStateMachineLog)

class RequestMetaDataTypeStateMachine : public MOXStateMachine
{
    Q_OBJECT

public:
    static constexpr int requestTimeoutMs = 5000;
    static constexpr int fileTimeoutMs = 30000;
    static constexpr int translationTimeoutMs = 15000;
    /// An HTTP copy of a file without CRC is used up to this age.
    static constexpr int uncheckedCacheAgeSec = 259200;

    RequestMetaDataTypeStateMachine(ComponentInformationManager *compInfoManager, QObject *parent = nullptr);
    ~RequestMetaDataTypeStateMachine() override;

    void request(CompInfo *compInfo);
    CompInfo *compInfo() const;
    QString typeToString() const;
    /// 0 not available, 1 loaded from cache, 2 downloaded via FTP, 3 downloaded via HTTP.
    int jsonMetadataSource() const { return _jsonMetadataSource; }
    bool usedFallback() const { return _usedFallback; }

signals:
    void requestComplete();

private slots:
    void _ftpDownloadComplete(const QString &file, const QString &errorMsg);
    void _ftpDownloadProgress(float progress);
    void _httpDownloadComplete(bool success, const QString &localFile, const QString &errorMsg, bool fromCache);
    void _downloadAndTranslationComplete(const QString &translatedJsonTempFile, const QString &errorMsg);

private:
    void _createStates();
    void _requestCompInfo(AsyncFunctionState *state);
    bool _shouldSkipDeprecatedRequest() const;
    void _requestCompInfoDeprecated(SkippableAsyncState *state);
    void _requestMetaDataJson(AsyncFunctionState *state);
    void _requestMetaDataJsonFallback(SkippableAsyncState *state);
    void _requestTranslationJson(AsyncFunctionState *state);
    void _requestTranslate(SkippableAsyncState *state);
    bool _completeRequest();
    void _requestFile(const QString &cacheFileTag, bool crcValid, uint32_t crc, const QString &uri, QString *outputFileName, bool trackSource);
    QString _downloadCompleteJsonWorker(const QString &jsonFileName);
    void _completeCurrentState();
    /// A wait state was left while its download still ran: stop it and forget its completion.
    void _abandonDownload();
    bool _linkAllowsRequests(const char *skipNoLink, const char *skipLinkType) const;

    static void _compMetadataResultHandler(void *resultHandlerData, MAV_RESULT result,
                                           VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &message);
    static void _compInfoResultHandler(void *resultHandlerData, MAV_RESULT result,
                                       VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &message);

    ComponentInformationManager *_compInfoManager = nullptr;
    QPointer<CompInfo> _compInfo;
    QString _jsonMetadataFileName;
    QString _jsonMetadataTranslatedFileName;
    bool _jsonMetadataCrcValid = false;
    QString _jsonTranslationFileName;
    QString *_currentFileName = nullptr;
    QString _currentCacheFileTag;
    bool _currentFileValidCrc = false;
    uint32_t _currentFileCrc = 0;
    QElapsedTimer _downloadStartTime;
    int _jsonMetadataSource = 0;
    QString _jsonMetadataUri;
    bool _usedFallback = false;
    QPointer<AsyncFunctionState> _currentAsyncState;
    QPointer<SkippableAsyncState> _currentSkippableState;

    AsyncFunctionState *_stateRequestCompMetadata = nullptr;
    SkippableAsyncState *_stateRequestCompInfoDeprecated = nullptr;
    bool _awaitingCompMetadata = false;
    bool _awaitingCompInfoDeprecated = false;
    bool _downloadActive = false;
    bool _ftpDownload = false;
    QMetaObject::Connection _ftpCompleteConnection;
    QMetaObject::Connection _ftpProgressConnection;
    QMetaObject::Connection _httpConnection;
    QMetaObject::Connection _translationConnection;
};
