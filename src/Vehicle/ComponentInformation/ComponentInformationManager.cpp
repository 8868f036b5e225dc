/*
 * Builds a linear state machine whose order matters: the general record is fetched first, its
 * addresses are copied into the other records, and only then are the optional types requested one
 * after another. All requests go through one embedded sub-machine, whose completion signal ends
 * the state that is waiting at that moment. Types the vehicle does not announce are skipped, and
 * the last working state reports to the callback and then by signal. The step number set on entry
 * to each state feeds the progress value.
 */
#include "ComponentInformationManager.h"

#include "AsyncFunctionState.h"
#include "CompInfoActuators.h"
#include "CompInfoEvents.h"
#include "CompInfoGeneral.h"
#include "CompInfoParam.h"
#include "ComponentInformationCache.h"
#include "ComponentInformationTranslation.h"
#include "FunctionState.h"
#include "MOXCachedFileDownload.h"
#include "MOXFinalState.h"
#include "SkippableAsyncState.h"
#include "Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

MOX_LOGGING_CATEGORY(ComponentInformationManagerLog, "ComponentInformation.ComponentInformationManager")

ComponentInformationManager::ComponentInformationManager(Vehicle *vehicle, QObject *parent)
    : MOXStateMachine(QStringLiteral("ComponentInformationManager"), vehicle, parent)
    , _requestTypeStateMachine(this, this)
{
    qCDebug(ComponentInformationManagerLog) << "ComponentInformationManager" << this;
    // This folder must stay separate from the one of ComponentInformationCache, which deletes
    // files it does not recognise when it starts.
    _cachedFileDownload = new MOXCachedFileDownload(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/MOXCompInfoFileDownloadCache"), this);
    // Shared by all managers and not owned here, so it must not be deleted with this object.
    _fileCache = ComponentInformationCache::defaultInstance();
    qCDebug(ComponentInformationManagerLog) << "Cache location:" << _fileCache->directory().absolutePath();
    // Qt replaces the XXXXXX with random characters, so each vehicle gets its own folder; it is
    // removed again when the unique_ptr is destroyed. It has to exist before the next line, which
    // takes its path.
    _tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/DroviStation-compinfo-XXXXXX"));
    _translation = new ComponentInformationTranslation(this, _cachedFileDownload, tempDirPath());

    // Each type requested by the states below needs a record here: compInfo returns null for a
    // missing one, and _requestCompInfo passes the result on without a check.
    _compInfoMap[MAV_COMP_ID_AUTOPILOT1][COMP_METADATA_TYPE_GENERAL] = new CompInfoGeneral(MAV_COMP_ID_AUTOPILOT1, vehicle, this);
    _compInfoMap[MAV_COMP_ID_AUTOPILOT1][COMP_METADATA_TYPE_PARAMETER] = new CompInfoParam(MAV_COMP_ID_AUTOPILOT1, vehicle, this);
    _compInfoMap[MAV_COMP_ID_AUTOPILOT1][COMP_METADATA_TYPE_EVENTS] = new CompInfoEvents(MAV_COMP_ID_AUTOPILOT1, vehicle, this);
    _compInfoMap[MAV_COMP_ID_AUTOPILOT1][COMP_METADATA_TYPE_ACTUATORS] = new CompInfoActuators(MAV_COMP_ID_AUTOPILOT1, vehicle, this);

    auto *requestGeneral = new AsyncFunctionState(QStringLiteral("RequestGeneral"), this,
                                                  [this](AsyncFunctionState *state) { _requestCompInfoGeneral(state); });
    auto *updateUri = new FunctionState(QStringLiteral("UpdateUri"), this, [this]() { _updateAllUri(); });
    // Builds one optional fetch state. Support is tested through a lambda, not now, because the
    // answer depends on the general metadata, which is not there yet while the machine is being
    // built. skipText is kept as a bare pointer, so it must be a string literal or live equally
    // long.
    const auto requestType = [this](const QString &name, int metadataType, const char *skipText) {
        return new SkippableAsyncState(
            name, this, [this, metadataType]() { return !isCompTypeSupported(metadataType); },
            [this, metadataType](SkippableAsyncState *state) { _requestCompInfo(state, metadataType); },
            [skipText]() { qCDebug(ComponentInformationManagerLog) << skipText; });
    };
    SkippableAsyncState *requestParam = requestType(QStringLiteral("RequestParam"), COMP_METADATA_TYPE_PARAMETER,
                                                    "Skipping parameter metadata, not supported");
    SkippableAsyncState *requestEvents = requestType(QStringLiteral("RequestEvents"), COMP_METADATA_TYPE_EVENTS,
                                                     "Skipping events metadata, not supported");
    SkippableAsyncState *requestActuators = requestType(QStringLiteral("RequestActuators"), COMP_METADATA_TYPE_ACTUATORS,
                                                        "Skipping actuators metadata, not supported");
    auto *complete = new FunctionState(QStringLiteral("Complete"), this, [this]() { _signalComplete(); });
    auto *finalState = new MOXFinalState(QStringLiteral("Final"), this);

    requestGeneral->addTransition(requestGeneral, &MOXAbstractState::advance, updateUri);
    updateUri->addTransition(updateUri, &MOXAbstractState::advance, requestParam);
    // An optional state can leave in two ways, fetched or skipped, and both lead to the same
    // successor. Without the second transition the run would stop at the first unsupported type.
    requestParam->addTransition(requestParam, &MOXAbstractState::advance, requestEvents);
    requestParam->addTransition(requestParam, &SkippableAsyncState::skipped, requestEvents);
    requestEvents->addTransition(requestEvents, &MOXAbstractState::advance, requestActuators);
    requestEvents->addTransition(requestEvents, &SkippableAsyncState::skipped, requestActuators);
    requestActuators->addTransition(requestActuators, &MOXAbstractState::advance, complete);
    requestActuators->addTransition(requestActuators, &SkippableAsyncState::skipped, complete);
    complete->addTransition(complete, &MOXAbstractState::advance, finalState);

    // The list must be in running order, since the index becomes the step number. Its length of
    // six is also the divisor in currentProgress, so a new state means changing both. The final
    // state is not counted.
    _wireProgressTracking({requestGeneral, updateUri, requestParam, requestEvents, requestActuators, complete});
    setInitialState(requestGeneral);
}

ComponentInformationManager::~ComponentInformationManager()
{
    qCDebug(ComponentInformationManagerLog) << "~ComponentInformationManager" << this;
}

// Empty when the folder could not be created, so callers need to allow for that.
QString ComponentInformationManager::tempDirPath()
{
    return (_tempDir && _tempDir->isValid()) ? _tempDir->path() : QString();
}

void ComponentInformationManager::_wireProgressTracking(const QList<QAbstractState *> &states)
{
    // An element that is not a MOXAbstractState gets no hook but still uses up its index, so the
    // later steps keep their numbers.
    for (int step = 0; step < states.count(); ++step) {
        auto *state = qobject_cast<MOXAbstractState *>(states.at(step));
        if (!state) {
            continue;
        }
        // The step is captured by value; each state keeps its own number after the loop has ended.
        state->setOnEntry([this, step]() {
            _currentStep = step;
            emit progressUpdate(currentProgress());
        });
    }
}

float ComponentInformationManager::currentProgress() const
{
    // Counts states entered, not states finished: the first gives 0, RequestParam (step 2) gives
    // 2/6 or about 0.33, and Complete (step 5) about 0.83. The value 1 appears only when no run is
    // active.
    return inProgress() ? (static_cast<float>(_currentStep) / 6.0f) : 1.0f;
}

void ComponentInformationManager::requestAllComponentInformation(RequestAllCompleteFn requestAllCompleteFn, void *requestAllCompleteFnData)
{
    // Replaced even during a run; an earlier callback that has not been called yet is dropped
    // without notice.
    _requestAllCompleteFn = std::move(requestAllCompleteFn);
    _requestAllCompleteFnData = requestAllCompleteFnData;
    if (!inProgress()) {
        _currentStep = 0;
        start();
    }
    emit progressUpdate(currentProgress());
}

void ComponentInformationManager::_requestCompInfoGeneral(AsyncFunctionState *state)
{
    qCDebug(ComponentInformationManagerLog) << "_requestCompInfoGeneral";
    _requestCompInfo(state, COMP_METADATA_TYPE_GENERAL);
}

// Starts the fetch of one type and ties its end to the given state. The general state and the
// optional ones share this path, hence the common base class in the signature.
void ComponentInformationManager::_requestCompInfo(WaitStateBase *state, int metadataType)
{
    qCDebug(ComponentInformationManagerLog) << "_requestCompInfo type" << metadataType;
    // Connected before the request is made, so that a completion signalled from within request()
    // is not missed.
    const QMetaObject::Connection connection =
        connect(&_requestTypeStateMachine, &RequestMetaDataTypeStateMachine::requestComplete, state, &WaitStateBase::waitComplete);
    // The same signal announces the end of every type, so the connection belongs to this one wait
    // and is handed to its state. The setter is not reached through the base class, hence the two
    // casts.
    if (auto *async = qobject_cast<AsyncFunctionState *>(state)) {
        async->setCompletionConnection(connection);
    } else if (auto *skippable = qobject_cast<SkippableAsyncState *>(state)) {
        skippable->setCompletionConnection(connection);
    }
    _requestTypeStateMachine.request(compInfo(MAV_COMP_ID_AUTOPILOT1, metadataType));
}

// Copies what the general metadata says about each type into that type's record; the fetches that
// follow read their addresses there. It must therefore run after RequestGeneral and before
// RequestParam.
void ComponentInformationManager::_updateAllUri()
{
    qCDebug(ComponentInformationManagerLog) << "_updateAllUri";
    const CompInfoGeneral *general = compInfoGeneral(MAV_COMP_ID_AUTOPILOT1);
    for (CompInfo *info : std::as_const(_compInfoMap[MAV_COMP_ID_AUTOPILOT1])) {
        // The default iterator is only a placeholder for a missing general record; the test of
        // general below keeps it from being compared or dereferenced.
        const auto it = general ? general->metadataTypeInfo().constFind(info->type) : QMap<int, CompInfoGeneral::MetaDataInfo>::const_iterator();
        if (general && (it != general->metadataTypeInfo().constEnd())) {
            info->uriMetaData = it->uriMetaData;
            info->crcMetaData = it->crcMetaData;
            info->crcMetaDataValid = it->crcMetaDataValid;
            info->uriMetaDataFallback = it->uriMetaDataFallback;
            info->crcMetaDataFallback = it->crcMetaDataFallback;
            info->crcMetaDataFallbackValid = it->crcMetaDataFallbackValid;
            info->uriTranslation = it->uriTranslation;
            info->uriTranslationFallback = it->uriTranslationFallback;
        } else {
            // A type that is not listed is reset completely, so that addresses and checksums from
            // an earlier run do not survive a repeated request.
            info->uriMetaData.clear();
            info->crcMetaData = 0;
            info->crcMetaDataValid = false;
            info->uriMetaDataFallback.clear();
            info->crcMetaDataFallback = 0;
            info->crcMetaDataFallbackValid = false;
            info->uriTranslation.clear();
            info->uriTranslationFallback.clear();
        }
    }
}

void ComponentInformationManager::_signalComplete()
{
    qCDebug(ComponentInformationManagerLog) << "_signalComplete";
    if (_requestAllCompleteFn) {
        // The callback is moved out and the members are cleared before the call, so a callback
        // that registers a new one does not have it wiped afterwards. The signal follows once the
        // callback has returned.
        RequestAllCompleteFn callback = std::move(_requestAllCompleteFn);
        void *data = _requestAllCompleteFnData;
        _requestAllCompleteFn = RequestAllCompleteFn();
        _requestAllCompleteFnData = nullptr;
        callback(data);
    }
    emit requestAllComplete();
}

// Creates a record only for a component that has no entry at all. For another component the new
// entry holds the parameter type alone, so compInfoGeneral still returns null for it.
CompInfoParam *ComponentInformationManager::compInfoParam(uint8_t compId)
{
    if (!_compInfoMap.contains(compId)) {
        _compInfoMap[compId][COMP_METADATA_TYPE_PARAMETER] = new CompInfoParam(compId, vehicle(), this);
    }
    return qobject_cast<CompInfoParam *>(_compInfoMap[compId].value(COMP_METADATA_TYPE_PARAMETER));
}

CompInfoGeneral *ComponentInformationManager::compInfoGeneral(uint8_t compId) const
{
    return qobject_cast<CompInfoGeneral *>(compInfo(compId, COMP_METADATA_TYPE_GENERAL));
}

CompInfo *ComponentInformationManager::compInfo(uint8_t compId, int metadataType) const
{
    // value() yields an empty map or a null pointer for missing keys and inserts nothing. With
    // operator[] a mere lookup would add an entry, and the contains() test in compInfoParam would
    // then no longer create the record.
    return _compInfoMap.value(compId).value(metadataType);
}

// Judged from the autopilot's general record alone; without that record no type counts as
// supported.
bool ComponentInformationManager::isCompTypeSupported(int metadataType) const
{
    const CompInfoGeneral *general = compInfoGeneral(MAV_COMP_ID_AUTOPILOT1);
    return general && general->isMetaDataTypeSupported(metadataType);
}
