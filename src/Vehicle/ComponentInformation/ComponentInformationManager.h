#pragma once

// Fetches a vehicle's self-description with the MAVLink component metadata protocol once during
// the initial connection: first the general metadata, which announces the other types, then the
// parameter, events and actuator metadata it lists. Each type is fetched by the embedded
// RequestMetaDataTypeStateMachine; the CompInfo records receive the results. The parameter
// manager asks compInfoParam for the metadata of every parameter it creates.

#include "MOXStateMachine.h"
#include "RequestMetaDataTypeStateMachine.h"

#include <QtCore/QMap>

#include <functional>
#include <memory>

class AsyncFunctionState;
class CompInfo;
class CompInfoGeneral;
class CompInfoParam;
class ComponentInformationCache;
class ComponentInformationTranslation;
class MOXCachedFileDownload;
class QTemporaryDir;
class SkippableAsyncState;

MOX_DECLARE_LOGGING_CATEGORY(ComponentInformationManagerLog)

class ComponentInformationManager : public MOXStateMachine
{
    Q_OBJECT

public:
    using RequestAllCompleteFn = std::function<void(void *requestAllCompleteFnData)>;

    ComponentInformationManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~ComponentInformationManager() override;

    /// Fetches everything (the callback, when given, is called once at the end of the run and
    /// then forgotten); a call during a run only replaces the callback.
    void requestAllComponentInformation(RequestAllCompleteFn requestAllCompleteFn = RequestAllCompleteFn(),
                                        void *requestAllCompleteFnData = nullptr);
    /// The parameter metadata record of a component, created on first request.
    CompInfoParam *compInfoParam(uint8_t compId);
    CompInfoGeneral *compInfoGeneral(uint8_t compId) const;
    CompInfo *compInfo(uint8_t compId, int metadataType) const;
    bool isCompTypeSupported(int metadataType) const;
    float currentProgress() const;

    ComponentInformationCache *fileCache() const { return _fileCache; }
    MOXCachedFileDownload *cachedFileDownload() const { return _cachedFileDownload; }
    ComponentInformationTranslation *translation() const { return _translation; }
    RequestMetaDataTypeStateMachine *requestTypeStateMachine() { return &_requestTypeStateMachine; }
    /// This vehicle's private folder for downloads and translated copies.
    QString tempDirPath();

signals:
    void requestAllComplete();

private:
    void _requestCompInfoGeneral(AsyncFunctionState *state);
    void _requestCompInfo(WaitStateBase *state, int metadataType);
    void _updateAllUri();
    void _signalComplete();
    void _wireProgressTracking(const QList<QAbstractState *> &states);

    RequestAllCompleteFn _requestAllCompleteFn;
    void *_requestAllCompleteFnData = nullptr;
    std::unique_ptr<QTemporaryDir> _tempDir;
    MOXCachedFileDownload *_cachedFileDownload = nullptr;
    ComponentInformationCache *_fileCache = nullptr;
    ComponentInformationTranslation *_translation = nullptr;
    QMap<uint8_t, QMap<int, CompInfo *>> _compInfoMap;
    RequestMetaDataTypeStateMachine _requestTypeStateMachine;
    int _currentStep = 0;
};
