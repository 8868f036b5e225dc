/*
 * Downloads a vehicle's parameters and keeps them as facts, by component and name. A download
 * takes one of several routes: a PX4 hash check against a cache, a parameter file fetched over
 * FTP, or the MAVLink parameter list. List values arrive in mavlinkMessageReceived() and go
 * through _handleParamValue(), which ticks their indexes off a per-component waiting map. When
 * values stop coming, a wait timer starts re-reads by index, shared with a ParamReReadAnswer rule
 * on the link's reading thread; _syncReReadAnswer() keeps both sides in step. The load ends once
 * the default component has facts and no index waiting.
 */
#include "ParameterManager.h"


#include "BulkRefreshJob.h"
#include "CompInfoParam.h"
#include "ComponentInformationManager.h"
#include "FTPManager.h"
#include "Fact.h"
#include "FirmwarePlugin.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MOXApplication.h"
#include "MultiVehicleManager.h"
#include "ParameterRequestMachines.h"
#include "QmlObjectListModel.h"
#include "SettingsProviders.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VehicleSetupStatus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstring>

MOX_LOGGING_CATEGORY(ParameterManagerLog, "FactSystem.ParameterManager")
MOX_LOGGING_CATEGORY(ParameterManagerVerbose1Log, "FactSystem.ParameterManager:verbose1")
MOX_LOGGING_CATEGORY(ParameterManagerVerbose2Log, "FactSystem.ParameterManager:verbose2")
MOX_LOGGING_CATEGORY(ParameterManagerDebugCacheFailureLog, "FactSystem.ParameterManager:debugCacheFailure")

namespace ParameterManagerDetail {

// A MAVLink parameter id that fills its field has no terminating NUL, so the length is bounded by
// the field size: a full-length id is read whole, a shorter one up to its NUL.
QString paramIdToString(const char *paramId)
{
    const qsizetype length = static_cast<qsizetype>(qstrnlen(paramId, MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN));
    return QString::fromUtf8(paramId, length);
}

// Name of the pseudo parameter that carries PX4's hash. _handleParamValue() hands its value to the
// cache check and returns, so on PX4 it does not become a fact or count towards the download.
const QString hashCheckName = QStringLiteral("_HASH_CHECK");

} // namespace ParameterManagerDetail

// Sets up timers and connections but asks the vehicle for nothing; a download begins with
// _startParameterDownload(). The facts and _missingFact are children of this object and go with
// it.
ParameterManager::ParameterManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _missingFact(new Fact(this))
{
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    _onLogReplayLink = link && link->isLogReplay();
    _ftpCapable = (_vehicle->firmwareType() == MAV_AUTOPILOT_ARDUPILOTMEGA) || (_vehicle->firmwareType() == MAV_AUTOPILOT_PX4);
    qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager created";

    // The offline vehicle has its parameters loaded on the spot. No link will answer for it, so it
    // returns before the timers, the write-result connections and the cache directory are set up.
    if (_vehicle->isOfflineEditingVehicle()) {
        _loadOfflineEditingParams();
        return;
    }

    if (_onLogReplayLink) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "In log replay mode";
    }
    _hashCheckTimer.setSingleShot(true);
    _hashCheckTimer.setInterval(hashCheckTimeoutMs);
    (void) connect(&_hashCheckTimer, &QTimer::timeout, this, &ParameterManager::_hashCheckTimeout);
    _requestListTimer.setSingleShot(true);
    _requestListTimer.setInterval(initialRequestTimeoutMs);
    (void) connect(&_requestListTimer, &QTimer::timeout, this, &ParameterManager::_paramRequestListTimeout);
    _waitingParamTimeoutTimer.setSingleShot(true);
    _waitingParamTimeoutTimer.setInterval(waitingParamTimeoutMs);
    // Its end is told from the values taken in: a coarse timer's end came up to a twentieth of
    // the wait early or late.
    _waitingParamTimeoutTimer.setTimerType(Qt::PreciseTimer);
    _waitEndGraceTimer.setSingleShot(true);
    _waitEndGraceTimer.setTimerType(Qt::PreciseTimer);
    // A replayed log cannot answer requests, so there the wait may run out without any handler
    // asking for missing values.
    if (!_onLogReplayLink) {
        (void) connect(&_waitingParamTimeoutTimer, &QTimer::timeout, this, &ParameterManager::_waitingParamTimeout);
        (void) connect(&_waitEndGraceTimer, &QTimer::timeout, this, &ParameterManager::_waitingParamTimeout);
    }
    (void) connect(this, &ParameterManager::_paramSetSuccess, this, [this](int componentId, const QString &paramName) {
        // Only a value the vehicle took asks for a reboot: a failed write changed nothing there.
        const Fact *fact = _factsByComponent.value(componentId).value(paramName);
        // The vehicle's reboot flag is set even while the message is suppressed; suppression
        // affects the popup alone.
        if (fact && fact->vehicleRebootRequired()) {
            _vehicle->setRebootRequired(true);
            if (_rebootMessageSuppressCount <= 0) {
                SettingsProviders::showRebootAppMessage(
                    tr("Vehicle reboot required for changes to take effect. Use the main status indicator in the toolbar to reboot."), QString());
            }
        }
        emit parameterWriteResult(componentId, paramName, true);
    });
    (void) connect(this, &ParameterManager::_paramSetFailure, this,
                   [this](int componentId, const QString &paramName) { emit parameterWriteResult(componentId, paramName, false); });
    (void) QDir().mkpath(parameterCacheDir().absolutePath());
}

ParameterManager::~ParameterManager()
{
    // Both link rules have callbacks that use this object, one of them called from the reading
    // thread. They have to be off the link, and the shared rule disarmed, before the members go.
    _setEarlyAnswers(false);
    qCDebug(ParameterManagerLog) << "~ParameterManager" << this;
}

// The re-read rule copies the wait interval when it is armed, so a new value reaches a rule
// already held on the link only after it is released and held again.
void ParameterManager::setTiming(int initialRequestTimeout, int waitingParamTimeout, int paramResponseTimeout)
{
    _requestListTimer.setInterval(initialRequestTimeout);
    _waitingParamTimeoutTimer.setInterval(waitingParamTimeout);
    _paramResponseTimeoutMsecs = paramResponseTimeout;
}

void ParameterManager::_showAppMessage(const QString &message, const QString &title)
{
    SettingsProviders::showAppMessage(message, title);
}

// The directory is made on first use and deleted with the manager, as QTemporaryDir removes
// itself. An empty result means it could not be created; the download code then takes the same
// branch as for a failed FTP start.
QString ParameterManager::_tempDirPath()
{
    if (!_tempDir) {
        _tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/DroviStation-params-XXXXXX"));
    }
    return _tempDir->isValid() ? _tempDir->path() : QString();
}

// ---------------------------------------------------------------------------------------------
// Types

MAV_PARAM_TYPE ParameterManager::factTypeToMavType(FactMetaData::ValueType_t factType)
{
    // The counterpart of mavTypeToFactType(): the ten types listed convert there and back
    // unchanged. An unlisted type is logged and treated as a 32-bit integer, so callers get a
    // usable type in any case.
    switch (factType) {
    case FactMetaData::valueTypeUint8: return MAV_PARAM_TYPE_UINT8;
    case FactMetaData::valueTypeInt8: return MAV_PARAM_TYPE_INT8;
    case FactMetaData::valueTypeUint16: return MAV_PARAM_TYPE_UINT16;
    case FactMetaData::valueTypeInt16: return MAV_PARAM_TYPE_INT16;
    case FactMetaData::valueTypeUint32: return MAV_PARAM_TYPE_UINT32;
    case FactMetaData::valueTypeInt32: return MAV_PARAM_TYPE_INT32;
    case FactMetaData::valueTypeUint64: return MAV_PARAM_TYPE_UINT64;
    case FactMetaData::valueTypeInt64: return MAV_PARAM_TYPE_INT64;
    case FactMetaData::valueTypeFloat: return MAV_PARAM_TYPE_REAL32;
    case FactMetaData::valueTypeDouble: return MAV_PARAM_TYPE_REAL64;
    default:
        qCWarning(ParameterManagerLog) << "Unsupported fact type" << FactMetaData::typeToString(factType);
        return MAV_PARAM_TYPE_INT32;
    }
}

FactMetaData::ValueType_t ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE mavType)
{
    // Handles the type a vehicle put in its message, so the number may be outside the enumeration;
    // such a value ends in the default branch.
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8: return FactMetaData::valueTypeUint8;
    case MAV_PARAM_TYPE_INT8: return FactMetaData::valueTypeInt8;
    case MAV_PARAM_TYPE_UINT16: return FactMetaData::valueTypeUint16;
    case MAV_PARAM_TYPE_INT16: return FactMetaData::valueTypeInt16;
    case MAV_PARAM_TYPE_UINT32: return FactMetaData::valueTypeUint32;
    case MAV_PARAM_TYPE_INT32: return FactMetaData::valueTypeInt32;
    case MAV_PARAM_TYPE_UINT64: return FactMetaData::valueTypeUint64;
    case MAV_PARAM_TYPE_INT64: return FactMetaData::valueTypeInt64;
    case MAV_PARAM_TYPE_REAL32: return FactMetaData::valueTypeFloat;
    case MAV_PARAM_TYPE_REAL64: return FactMetaData::valueTypeDouble;
    default:
        qCWarning(ParameterManagerLog) << "Unsupported mav param type" << static_cast<int>(mavType);
        return FactMetaData::valueTypeInt32;
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup

int ParameterManager::_actualComponentId(int componentId) const
{
    // Translates the "default component" placeholder into the vehicle's own id. If the vehicle has
    // none set yet, the placeholder itself is returned, and lookups with it normally find no
    // component.
    if (componentId == defaultComponentId) {
        const int actual = _vehicle->defaultComponentId();
        if (actual == defaultComponentId) {
            qCWarning(ParameterManagerLog) << _logPrefix() << "Default component id not set";
        }
        return actual;
    }
    return componentId;
}

// Turns a current parameter name into the one the connected firmware uses, by undoing renames from
// the newest minor version back to the vehicle's. The lookup methods pass names through here, so
// callers can write the newest name whatever the firmware.
QString ParameterManager::_remapParamNameToVersion(const QString &paramName) const
{
    // The prefix lets a caller ask for a name literally: "noremap.ABC" is looked up as "ABC" with
    // no table consulted.
    static const QString noRemapPrefix = QStringLiteral("noremap.");
    if (paramName.startsWith(noRemapPrefix)) {
        return paramName.mid(noRemapPrefix.length());
    }
    const int majorVersion = _vehicle->firmwareMajorVersion();
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    // Without a known major version or a plugin there is no table to choose, so the name goes
    // through as given.
    if ((majorVersion == -1) || !plugin) {
        return paramName;
    }
    const FirmwarePlugin::ParameterRenameTable &table = plugin->parameterRenameTable();
    const auto majorIt = table.constFind(majorVersion);
    if (majorIt == table.constEnd()) {
        qCDebug(ParameterManagerVerbose1Log) << "_remapParamNameToVersion: no major version mapping";
        return paramName;
    }
    QString mapped = paramName;
    // Goes downwards because renames chain. With latest minor 5 and firmware minor 3, the tables
    // for 5 and then 4 are applied: A becomes B at 5, and B, not A, is then looked up at 4. The
    // table of the vehicle's own minor is not applied, since that firmware already has the rename.
    for (int minor = plugin->parameterRenameLatestMinor(majorVersion); minor > _vehicle->firmwareMinorVersion(); --minor) {
        const auto minorIt = majorIt->constFind(minor);
        if (minorIt == majorIt->constEnd()) {
            continue;
        }
        const auto renamed = minorIt->constFind(mapped);
        if (renamed != minorIt->constEnd()) {
            qCDebug(ParameterManagerLog) << "_remapParamNameToVersion: remapped currentMinor:from:to" << minor << mapped << renamed.value();
            mapped = renamed.value();
        }
    }
    return mapped;
}

bool ParameterManager::parameterExists(int componentId, const QString &paramName) const
{
    // A quiet test: an unknown component or name gives false with no warning or report, unlike
    // getParameter().
    const auto it = _factsByComponent.constFind(_actualComponentId(componentId));
    if (it == _factsByComponent.constEnd()) {
        return false;
    }
    return it->contains(_remapParamNameToVersion(paramName));
}

// Hands back the shared _missingFact, not null, when the parameter is unknown, so callers may use
// the result directly. A caller that must tell the two apart asks parameterExists() first. The
// miss is reported under the resolved component and the remapped name, which are what was really
// searched for.
Fact *ParameterManager::getParameter(int componentId, const QString &paramName)
{
    const int actualComponentId = _actualComponentId(componentId);
    const QString mappedName = _remapParamNameToVersion(paramName);
    const auto it = _factsByComponent.constFind(actualComponentId);
    if (it != _factsByComponent.constEnd()) {
        if (Fact *fact = it->value(mappedName)) {
            return fact;
        }
    }
    qCWarning(ParameterManagerLog) << _logPrefix(actualComponentId) << "Missing parameter:" << mappedName;
    if (MOXApplication *app = moxApp()) {
        app->reportMissingParameter(actualComponentId, mappedName);
    }
    return _missingFact;
}

QStringList ParameterManager::parameterNames(int componentId) const
{
    // An unknown component gives an empty list, from the default-constructed map value.
    return _factsByComponent.value(_actualComponentId(componentId)).keys();
}

void ParameterManager::setParameterDownloadSkipped(bool skipped)
{
    if (skipped != _parameterDownloadSkipped) {
        _parameterDownloadSkipped = skipped;
        emit parameterDownloadSkippedChanged(_parameterDownloadSkipped);
    }
}

void ParameterManager::unsuppressRebootMessage()
{
    // Calls are counted in pairs, so two pages can hold the message back independently and it
    // returns after both let go. A surplus call is logged and the count held at zero; a negative
    // count would swallow the next suppress request.
    if (_rebootMessageSuppressCount <= 0) {
        qCWarning(ParameterManagerLog) << "unsuppressRebootMessage without matching suppressRebootMessage";
        _rebootMessageSuppressCount = 0;
        return;
    }
    --_rebootMessageSuppressCount;
}

QString ParameterManager::_vehicleComponentText(int componentId) const
{
    // Names the vehicle or component only where there is more than one to confuse; with one of
    // each the text is empty.
    QStringList parts;
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && (manager->vehicles()->count() > 1)) {
        parts.append(QStringLiteral("veh: %1").arg(_vehicle->id()));
    }
    if (_factsByComponent.count() > 1) {
        parts.append(QStringLiteral("comp: %1").arg(componentId));
    }
    return parts.join(QLatin1Char(' '));
}

QString ParameterManager::_logPrefix(int componentId) const
{
    if (componentId == -1) {
        return QStringLiteral("V:%1").arg(_vehicle->id());
    }
    return QStringLiteral("V:%1 C:%2").arg(_vehicle->id()).arg(componentId);
}

// ---------------------------------------------------------------------------------------------
// Intake

void ParameterManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Heartbeats show which other components exist. Before the parameter file has been read they
    // are just collected, and _ftpDownloadComplete() then asks them all; afterwards a newly seen
    // component is asked at once. The set keeps a component from being asked again at each
    // heartbeat.
    if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
        const int componentId = message.compid;
        if ((componentId != 0) && (componentId != MAV_COMP_ID_AUTOPILOT1) && !_heartbeatComponents.contains(componentId)) {
            _heartbeatComponents.insert(componentId);
            if (_listToOtherComponents) {
                _sendParamRequestList(static_cast<uint8_t>(componentId));
            }
        }
        return;
    }
    if (message.msgid != MAVLINK_MSG_ID_PARAM_VALUE) {
        return;
    }
    // Reads the worker sent for answers before this one (or for it) are taken in first.
    if (_reReadAnswer->hasNotes()) {
        _syncReReadAnswer();
    }
    mavlink_param_value_t paramValue{};
    mavlink_msg_param_value_decode(&message, &paramValue);
    const QString name = ParameterManagerDetail::paramIdToString(paramValue.param_id);
    // The hash check is let through because its answer decides whether a download is needed,
    // before any file is fetched.
    if (_ftpCapable && !_initialLoadDone && (message.compid == MAV_COMP_ID_AUTOPILOT1) && (name != ParameterManagerDetail::hashCheckName)) {
        // The parameter pack is expected to deliver the autopilot's parameters.
        return;
    }
    const MAV_PARAM_TYPE mavType = static_cast<MAV_PARAM_TYPE>(paramValue.param_type);
    QVariant value;
    // A value that cannot be decoded is dropped before the waiting map is touched, so its index
    // still counts as missing and is read again.
    if (!_decodeWireValue(paramValue.param_value, mavType, value)) {
        return;
    }
    _handleParamValue(message.compid, name, paramValue.param_count, paramValue.param_index, mavType, value);
}

// If a vehicle announces both encodings, the byte-wise one wins and this returns false.
bool ParameterManager::_cCastEncoding() const
{
    // ArduPilot's values are turned into the byte-wise form by its firmware plugin; other
    // autopilots that announce the C-cast encoding send integers converted to float.
    return !_vehicle->apmFirmware() && (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST)
           && !(_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE);
}

// Under this encoding the float holds the number itself, not its bytes: 7.0 on the wire is the
// integer 7. A float represents integers exactly up to 16777216, so larger ones may arrive
// rounded. The 64-bit types have no conversion here and give an invalid variant.
QVariant ParameterManager::_cCastToVariant(float wire, MAV_PARAM_TYPE mavType)
{
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_UINT32: return QVariant(static_cast<uint>(wire));
    case MAV_PARAM_TYPE_INT8:
    case MAV_PARAM_TYPE_INT16:
    case MAV_PARAM_TYPE_INT32: return QVariant(static_cast<int>(wire));
    case MAV_PARAM_TYPE_REAL32: return QVariant(wire);
    default:
        qCCritical(ParameterManagerLog) << "ParameterManager::_mavlinkParamUnionToVariant - unsupported MAV_PARAM_TYPE" << static_cast<int>(mavType);
        return QVariant();
    }
}

// Takes in one decoded value. The order matters: the index leaves the waiting map first, the freed
// slot is refilled with another re-read, the wait is restarted if something is still missing, and
// the fact is updated before completion is checked, so listeners to the ready signal find the last
// value in place.
void ParameterManager::_handleParamValue(int componentId, const QString &paramName, int paramCount, int paramIndex,
                                         MAV_PARAM_TYPE mavParamType, const QVariant &value)
{
    qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "_parameterUpdate name:" << paramName << "count:" << paramCount
                                         << "index:" << paramIndex << "mavType:" << mavParamType << "value:" << value;

    // Such a value answers some other request. Taken in, it would stop the list timer below and
    // make a list request that went unheard look answered, so no retry would follow.
    if ((paramIndex == indexNotInDownload) && (paramName != ParameterManagerDetail::hashCheckName) && _requestListTimer.isActive()) {
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Disregarding unrequested param prior to initial list response" << paramName;
        return;
    }

    // Returns before the list timer and the waiting maps are touched: the hash says nothing about
    // whether the list has started.
    if (_vehicle->px4Firmware() && (paramName == ParameterManagerDetail::hashCheckName)) {
        _hashCheckTimer.stop();
        if (!_initialLoadDone && !_onLogReplayLink) {
            _tryCacheHashLoad(_vehicle->id(), componentId, value);
        }
        return;
    }

    // The list has begun to arrive, so the request need not be repeated; from here the wait timer
    // looks after gaps.
    _requestListTimer.stop();

    if (!_initialLoadDone && !_onLogReplayLink) {
        _cacheCompareValue(componentId, paramName, value);
    }

    _stopWait();
    // A component heard from in this wait is not judged unresponsive at its end, and a run of
    // silent cycles counted so far starts over.
    _receivedThisCycle[componentId] += 1;
    _unresponsiveCycles.remove(componentId);

    // The count is taken from the component's first value and added to the total once, so a
    // refresh does not inflate it. Components of 900 and 20 parameters give a progress total of
    // 920.
    if (!_paramCountByComponent.contains(componentId)) {
        _paramCountByComponent[componentId] = paramCount;
        _expectedParamTotal += paramCount;
    }

    // Each index from 0 to paramCount - 1 starts as missing with zero retries: a count of 3 gives
    // 0, 1 and 2. The arriving index is then removed like any later one. A count of 0 leaves an
    // empty map, with nothing to wait for.
    if (!_waitingReadParamIndexMap.contains(componentId)) {
        QMap<int, int> &waiting = _waitingReadParamIndexMap[componentId];
        for (int index = 0; index < paramCount; ++index) {
            waiting[index] = 0;
        }
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Seeing component for first time - paramcount:" << paramCount;
        // The wait for what the list leaves out may end on the link's reading thread. Values
        // taken from the cache leave nothing to wait for: a rule set for them would only take the
        // link off its direct reads (answers to other requests would then wait for a turn of the
        // GUI thread's event loop).
        if (!_loadingFromCache) {
            _holdReReadRule(_waitLink());
        }
    }

    QMap<int, int> &waiting = _waitingReadParamIndexMap[componentId];
    // A duplicate, or a value outside the download, has no index waiting. It does not change the
    // accounting, but the fact below still takes the value.
    if (!waiting.contains(paramIndex)) {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Unrequested param update" << paramName;
    } else {
        // The index leaves the map and the queue before the refill. Otherwise the answered read
        // would still hold a slot, and the refill would have one fewer to use.
        waiting.remove(paramIndex);
        const qsizetype queued = _reRequestQueue.indexOf(qMakePair(componentId, paramIndex));
        if (queued >= 0) {
            _reRequestQueue.removeAt(queued);
        }
        (void) _answeredEarly.remove(qMakePair(componentId, paramIndex));
        (void) _fillIndexBatchQueue(false);
    }

    // Counted after the refill, which can itself shorten the map by giving up indexes that are out
    // of retries.
    const int waitingCount = _waitingIndexCount();
    // With nothing missing there is nothing left to answer early, so both rules come off the link.
    if ((waitingCount == 0) && (_earlyAnswerHold.isHeld() || _reReadAnswerHold.isHeld())) {
        _setEarlyAnswers(false);
    }
    if (waitingCount > 0) {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "waitingReadParamIndexCount:" << waitingCount;
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Restarting _waitingParamTimeoutTimer: totalWaitingParamCount:"
                                             << waitingCount;
        _startWait();
    } else if (!_factsByComponent.contains(_vehicle->defaultComponentId())) {
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Restarting _waitingParamTimeoutTimer (still waiting for default component params)";
        _startWait();
    } else {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Not restarting _waitingParamTimeoutTimer (all requests satisfied)";
    }

    _updateLoadProgress();

    // The first value of a name creates the fact with the type the vehicle sent. Later values
    // reuse the same object, so pointers held by pages stay valid through a refresh.
    Fact *fact = _factsByComponent.value(componentId).value(paramName);
    if (!fact) {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Adding new fact" << paramName;
        fact = _addFact(componentId, paramName, mavTypeToFactType(mavParamType), QVariant());
    }
    const ParameterWriteMachine *write = _activeWrite(componentId, paramName);
    if (write && !write->writesValue(value, mavParamType)) {
        // The answer to an older write, or the vehicle refusing the newer one: the write in flight
        // decides (a failed write reads the parameter back), so the operator's newer value stays.
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Value of" << paramName << "kept while its newer write is in flight";
    } else {
        fact->containerSetRawValue(value);
    }

    // Writes the cache at the moment the last missing index is settled, when the previous count
    // was above zero and this one is zero. For the last of 900 values the counts go from 1 to 0
    // and the cache is written; a single value arriving later sees 0 and 0 and writes nothing.
    if (!_onLogReplayLink && _vehicle->px4Firmware() && (_lastWaitingIndexCount > 0) && (waitingCount == 0)) {
        _writeLocalParamCache(_vehicle->id(), componentId);
    }
    _lastWaitingIndexCount = waitingCount;
    _checkInitialLoadComplete();
    qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "_handleParamValue complete";
}

// Makes the fact and gives it its metadata before it is stored and announced, so those who hear
// factAdded can already read units and limits. Without component information the fact keeps the
// metadata it was built with.
Fact *ParameterManager::_addFact(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType, const QVariant &defaultValue)
{
    auto *fact = new Fact(componentId, paramName, valueType, this);
    if (ComponentInformationManager *compInfo = _vehicle->compInfoManager()) {
        if (CompInfoParam *compInfoParam = compInfo->compInfoParam(static_cast<uint8_t>(componentId))) {
            if (FactMetaData *metaData = compInfoParam->factMetaDataForName(paramName, fact->type())) {
                fact->setMetaData(metaData, false);
            }
        }
    }
    // Values from the parameter list carry no default and pass an invalid variant, which leaves
    // the metadata's own default alone.
    if (defaultValue.isValid()) {
        if (FactMetaData *metaData = fact->metaData()) {
            metaData->setRawDefaultValue(defaultValue);
        }
    }
    _factsByComponent[componentId][paramName] = fact;
    // Facts of the offline vehicle are neither watched nor announced, as there is no vehicle to
    // pass their changes on to.
    if (!_vehicle->isOfflineEditingVehicle()) {
        (void) connect(fact, &Fact::containerRawValueChanged, this, &ParameterManager::_factRawValueUpdated);
        emit factAdded(componentId, fact);
    }
    return fact;
}

// ---------------------------------------------------------------------------------------------
// Download

void ParameterManager::refreshAllParameters(uint8_t componentId)
{
    // Drops a hash check still under way. Before the initial load is done a PX4 vehicle is then
    // asked for its hash again; after it, the refresh goes straight to the file or list download.
    _hashCheckTimer.stop();
    _hashCheckHandled = false;
    if (_parameterDownloadSkipped) {
        _parameterDownloadSkipped = false;
        emit parameterDownloadSkippedChanged(_parameterDownloadSkipped);
    }
    _refreshProgressActive = true;
    _startParameterDownload(componentId);
}

// Chooses the route for a download, and serves both the initial load and refreshes. During the
// initial load _requestListTimer guards the request and calls back here through
// _paramRequestListTimeout(). A refresh has no such guard, which is why its failures are dealt
// with on the spot.
void ParameterManager::_startParameterDownload(uint8_t componentId)
{
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "_startParameterDownload: no primary link";
        return;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    // These links get no download, but the connection must still move on. The parameters are
    // declared ready and, at the same time, missing, and the flags are all set before the signals
    // go out so that listeners see a consistent state.
    if ((config && config->isHighLatency()) || _onLogReplayLink) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "High latency or log replay link: no parameter download";
        _parametersReady = true;
        _missingParameters = true;
        _initialLoadDone = true;
        _lastChanceWaitUsed = false;
        emit parametersReadyChanged(true);
        emit missingParametersChanged(true);
        return;
    }

    // A matching hash lets the values come from the cache and saves the download. The method
    // returns here, and the hash's answer or its timeout carries on. The broadcast id is replaced
    // by the autopilot's because the hash is read from a single component.
    if (_vehicle->px4Firmware() && !_initialLoadDone && !_hashCheckHandled) {
        _cacheOnlyCheck = false;
        _hashCheckTimer.start();
        qCDebug(ParameterManagerLog) << _logPrefix() << "Requesting _HASH_CHECK before full parameter list";
        _requestHashCheck(componentId == MAV_COMP_ID_ALL ? static_cast<uint8_t>(MAV_COMP_ID_AUTOPILOT1) : componentId);
        return;
    }

    // The file holds the autopilot's parameters, so a request for some other component goes by the
    // list protocol even on a vehicle with FTP.
    if (_ftpCapable && ((componentId == MAV_COMP_ID_ALL) || (componentId == MAV_COMP_ID_AUTOPILOT1))) {
        if (_ftpDownloadActive) {
            qCDebug(ParameterManagerLog) << _logPrefix() << "Parameter file download already in progress";
            _refreshProgressActive = false;
            return;
        }
        // If the download does not get going, this timer retries it. _ftpDownloadProgress() stops
        // it once data is flowing.
        if (!_initialLoadDone) {
            _requestListTimer.start();
        }
        FTPManager *ftp = _vehicle->ftpManager();
        // Connected before the download starts, so that a completion signalled from within the
        // call is heard. The connection is undone if the start fails, or a later download by
        // someone else would end up in this handler.
        _ftpCompleteConnection = connect(ftp, &FTPManager::downloadComplete, this, &ParameterManager::_ftpDownloadComplete);
        if (!_anyIndexWaiting()) {
            _stopWait();
        }
        const QString tempDir = _tempDirPath();
        if (!tempDir.isEmpty()
            && ftp->download(MAV_COMP_ID_AUTOPILOT1, QString::fromLatin1(paramPackUri), tempDir, QString::fromLatin1(paramPackFileName), false)) {
            _ftpDownloadActive = true;
            _ftpProgressConnection = connect(ftp, &FTPManager::commandProgress, this, &ParameterManager::_ftpDownloadProgress);
        } else {
            // In the initial load the list timer started above is still running and will try
            // again.
            qCWarning(ParameterManagerLog) << _logPrefix() << "ParameterManager::_startParameterDownload FTPManager::download returned failure";
            (void) disconnect(_ftpCompleteConnection);
            _refreshProgressActive = false;
            if (_initialLoadDone) {
                // No timer carries a refresh on: ask with the parameter protocol instead.
                _startParamListProtocol(componentId);
            }
        }
    } else {
        if (!_initialLoadDone) {
            _requestListTimer.start();
        }
        _startParamListProtocol(componentId);
    }
    if (componentId == MAV_COMP_ID_ALL) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Request to refresh all parameters for component ID:" << "MAV_COMP_ID_ALL";
    } else {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Request to refresh all parameters for component ID:" << componentId;
    }
}

// Marks the known indexes of the components addressed as missing again, with fresh retries, so
// that a value lost during a refresh is noticed. On a first load no counts are known yet, the loop
// does nothing, and _handleParamValue() builds the maps from the first values.
void ParameterManager::_startParamListProtocol(uint8_t componentId)
{
    for (auto it = _paramCountByComponent.cbegin(); it != _paramCountByComponent.cend(); ++it) {
        if ((componentId != MAV_COMP_ID_ALL) && (it.key() != componentId)) {
            continue;
        }
        QMap<int, int> &waiting = _waitingReadParamIndexMap[it.key()];
        for (int index = 0; index < it.value(); ++index) {
            waiting[index] = 0;
        }
    }
    // The rule is put in place before the request goes out, so it already follows the wait when
    // the first values are read.
    if (_anyIndexWaiting()) {
        _holdReReadRule(_waitLink());
    }
    _sendParamRequestList(componentId);
}

// One request makes the component stream its whole list, or every component does so for the
// broadcast id. No acknowledgement is awaited here; the first value that comes in serves as one.
void ParameterManager::_sendParamRequestList(uint8_t componentId)
{
    qCDebug(ParameterManagerLog) << _logPrefix() << "PARAM_REQUEST_LIST to component" << componentId;
    (void) _vehicle->sendStationMessage("_sendParamRequestList", [this, componentId](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                                    mavlink_message_t *message) {
        (void) mavlink_msg_param_request_list_pack_chan(systemId, compId, channel, message, _vehicle->id(), componentId);
    });
}

void ParameterManager::_requestParamByIndex(int componentId, int index)
{
    // The name stays empty: MAVLink ignores it when the index is not -1, so a parameter can be
    // read whose name is still unknown.
    char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    (void) _vehicle->sendStationMessage("_requestParamByIndex", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_param_request_read_pack_chan(systemId, compId, channel, message, _vehicle->id(), static_cast<uint8_t>(componentId),
                                                        paramId, static_cast<int16_t>(index));
    });
}

// Ends an FTP download in one of three ways: the file is parsed, the fetch is tried again, or the
// manager turns to the parameter list protocol.
void ParameterManager::_ftpDownloadComplete(const QString &file, const QString &errorMsg)
{
    // Cleared first, because a retry started from here would otherwise be turned away as already
    // in progress.
    _ftpDownloadActive = false;
    (void) disconnect(_ftpCompleteConnection);
    (void) disconnect(_ftpProgressConnection);

    // Turning _ftpCapable off does two things: the next start asks for the list, and
    // mavlinkMessageReceived() stops dropping the autopilot's PARAM_VALUE messages. The retry
    // count starts over, so the list gets its full number of tries, the first when the timer ends.
    const auto fallBack = [this]() {
        _ftpCapable = false;
        _initialRequestRetries = 0;
        _requestListTimer.start();
    };

    if (errorMsg.isEmpty()) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager::_ftpDownloadComplete : Parameter file received:" << file;
        if (_parseParamFile(file)) {
            qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager::_ftpDownloadComplete : Parsed!";
            // The file says nothing about other components. Those heard so far are asked for their
            // lists now, and later ones as their first heartbeat arrives.
            _listToOtherComponents = true;
            for (const int componentId : std::as_const(_heartbeatComponents)) {
                _sendParamRequestList(static_cast<uint8_t>(componentId));
            }
        } else {
            qCWarning(ParameterManagerLog) << _logPrefix() << "ParameterManager::_ftpDownloadComplete : Error in parameter file";
            fallBack();
        }
        (void) QFile::remove(file);
        return;
    }

    if (errorMsg.contains(QStringLiteral("File Not Found"))) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager-ftp: No Parameterfile on vehicle - Start Conventional Parameter Download";
        _ftpCapable = false;
        // A vehicle without the file will not gain one by waiting. If no retry was used, the
        // timeout handler is called directly and asks for the list at once, which counts as the
        // first try; otherwise the request waits for the timer.
        const bool noRetryYet = (_initialRequestRetries == 0);
        _initialRequestRetries = 0;
        if (noRetryYet) {
            _paramRequestListTimeout();
        } else {
            _requestListTimer.start();
        }
        return;
    }
    // A transfer that started but ended below one percent is not worth repeating: progress of
    // 0.005 turns to the list. Progress of 0 or 0.3 goes on to the retry rule below.
    if ((_loadProgress > 0.0001) && (_loadProgress < 0.01)) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager-ftp progress too slow - Start Conventional Parameter Download";
        fallBack();
        return;
    }
    // With the count at 0 the timer is started; its end raises the count to 1 and begins a second
    // download. If that fails too, the count is 1 and the list protocol takes over.
    if (_initialRequestRetries != 1) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager-ftp Retry:" << _initialRequestRetries;
        _requestListTimer.start();
        return;
    }
    qCDebug(ParameterManagerLog) << _logPrefix() << "ParameterManager-ftp: Too many retries - Start Conventional Parameter Download";
    fallBack();
}

void ParameterManager::_ftpDownloadProgress(float progress)
{
    qCDebug(ParameterManagerVerbose1Log) << _logPrefix() << "ParameterManager::_ftpDownloadProgress:" << progress;
    _storeLoadProgress(progress);
    // Data is really arriving, so the list timer must not start a second request over a running
    // transfer. The small threshold keeps a bare "started" report from stopping it.
    if (progress > 0.001f) {
        _requestListTimer.stop();
    }
}

void ParameterManager::_paramRequestListTimeout()
{
    // The count goes up before it is compared, so there are initialRequestRetries further attempts
    // after the first request, and the timeout after the last of them gives up.
    if (++_initialRequestRetries <= initialRequestRetries) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Retrying initial parameter request list";
        _startParameterDownload(MAV_COMP_ID_ALL);
        return;
    }
    qCDebug(ParameterManagerLog) << _logPrefix() << "Initial parameter request list retries exhausted, giving up";
    _reportNoParameters();
}

void ParameterManager::_reportNoParameters()
{
    // The popup is kept for ArduPilot and PX4. The signal below goes out for any autopilot, so
    // whoever waits for the load hears of the failure in each case.
    if (_vehicle->apmFirmware() || _vehicle->px4Firmware()) {
        const QString message = tr("Vehicle %1 did not respond to request for parameters. This will cause %2 to be unable to display its full user interface.")
                                    .arg(_vehicle->id())
                                    .arg(QCoreApplication::applicationName());
        qCWarning(ParameterManagerLog) << _logPrefix() << message;
        _showAppMessage(message);
    }
    emit initialParametersRequestFailed();
}

int ParameterManager::_waitingIndexCount() const
{
    // Indexes given up are erased from the maps, so this reaches zero when each index has either
    // arrived or been abandoned.
    int count = 0;
    for (const QMap<int, int> &waiting : _waitingReadParamIndexMap) {
        count += static_cast<int>(waiting.count());
    }
    return count;
}

bool ParameterManager::_anyIndexWaiting() const
{
    return _waitingIndexCount() > 0;
}

// Runs when no value has come for the length of the wait, from either the wait timer or its grace
// timer. It ends the wait unless the reading thread already did: silent components are judged,
// missing indexes are asked for again, and the load is completed, continued or given up.
void ParameterManager::_waitingParamTimeout()
{
    // A wait the link's reading thread ended already: its reads are taken in now, and they
    // started the next wait.
    _waitEndTakenIn = false;
    _syncReReadAnswer();
    if (_waitEndTakenIn) {
        return;
    }
    // A grace interval of 0 means the grace is still unused. Starting the timer sets a non-zero
    // interval, so the second pass skips this branch and ends the wait. With a wait of 3000 ms the
    // grace is 300 ms, or waitEndGraceMinMs if that is longer.
    if (!_waitEndGraceTimer.isActive() && _waitEndPlanned && _reReadAnswerHold.isHeld() && (_waitEndGraceTimer.interval() == 0)) {
        // The reading thread ends this wait (its time runs from the value's read, before this
        // timer's start): a moment more for it, then this timer ends the wait itself.
        _waitEndGraceTimer.start(std::max(waitEndGraceMinMs, _waitingParamTimeoutTimer.interval() / 10));
        return;
    }
    _waitEndGraceTimer.stop();
    _waitEndGraceTimer.setInterval(0);
    // This wait ends here: the rule's next one starts now as well.
    _waitStartedNs = ParamReReadAnswer::nowNs();
    qCDebug(ParameterManagerLog) << _logPrefix() << "_waitingParamTimeout after" << _waitingParamTimeoutTimer.interval() << "ms";
    // Until the first wait has ended the vehicle may still be streaming its list, and a re-read
    // would ask for values already on their way.
    _reRequestingEnabled = true;
    // Has to come before the refill: it judges components by the reads still in the queue, and the
    // refill empties the queue first.
    _giveUpOnUnresponsiveComponents();
    const bool reRequested = _fillIndexBatchQueue(true);
    const bool defaultComponentSeen = _factsByComponent.contains(_vehicle->defaultComponentId());

    // No read is in flight and the autopilot has sent nothing. It gets one more full wait; the
    // flag makes the next such end fall through to giving up.
    if (!reRequested && !_lastChanceWaitUsed && !defaultComponentSeen) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Restarting _waitingParamTimeoutTimer - still don't have default component params"
                                     << _vehicle->defaultComponentId();
        _startWait();
        _lastChanceWaitUsed = true;
        return;
    }
    const bool lastChanceWasUsed = _lastChanceWaitUsed;
    _lastChanceWaitUsed = false;
    // While re-reads are in flight their answers trigger the next ones early; with none in flight
    // both rules are released.
    _setEarlyAnswers(reRequested);
    // The refill may just have given up the last missing indexes. No further value would arrive to
    // complete the load, so it is checked here.
    _checkInitialLoadComplete();
    _updateLoadProgress();
    if (reRequested) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Restarting _waitingParamTimeoutTimer - re-request";
        _startWait();
    } else if (lastChanceWasUsed && !_initialLoadDone && !defaultComponentSeen) {
        // Other components answered, the autopilot never did: end the initial load instead of
        // leaving the connect sequence waiting for good.
        _giveUpSilentDefaultComponent();
    }
}

// Stops the list timer so that no retry follows the failure message, and puts the progress bar
// back to zero. _initialLoadDone stays false, so a value arriving later can still complete the
// load.
void ParameterManager::_giveUpSilentDefaultComponent()
{
    qCWarning(ParameterManagerLog) << _logPrefix() << "Default component" << _vehicle->defaultComponentId()
                                   << "never sent its parameters, giving up the initial load";
    _requestListTimer.stop();
    _refreshProgressActive = false;
    _storeLoadProgress(0.0);
    _reportNoParameters();
}

// Takes the message rule off the link and puts it back on the current primary link, so a change of
// link is followed. When off, or without a link, the null pointer passed on makes
// _holdReReadRule() release and disarm its rule too.
void ParameterManager::_setEarlyAnswers(bool on)
{
    _earlyAnswerHold.release();
    const SharedLinkInterfacePtr link = on ? _waitLink() : SharedLinkInterfacePtr();
    if (link) {
        _earlyAnswerHold.hold(link, [this](const mavlink_message_t &message) { return _answerEarly(message); });
    }
    _holdReReadRule(link);
}

SharedLinkInterfacePtr ParameterManager::_waitLink() const
{
    return _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
}

// Moves the reading-thread rule to the given link, or removes it for null. A rule already on that
// link is left alone, as arming it again would throw away its plan and its record of reads sent.
void ParameterManager::_holdReReadRule(const SharedLinkInterfacePtr &link)
{
    if (link && _reReadAnswerHold.isHeldOn(link)) {
        return;
    }
    if (_reReadAnswerHold.isHeld()) {
        // What the worker sent is taken in before its rule goes.
        _syncReReadAnswer();
        _reReadAnswerHold.release();
    }
    // Comes after the release, when the link no longer calls the rule, and before arming, so the
    // rule starts with an empty plan.
    _reReadAnswer->disarm();
    if (!link) {
        return;
    }
    ParamReReadAnswer::Ids ids;
    ids.vehicleId = _vehicle->id();
    ids.stationId = MAVLinkProtocol::getSystemId();
    ids.stationCompId = MAVLinkProtocol::getComponentId();
    ids.channel = link->mavlinkChannel();
    // For a log replay the wait's end is left out of the rule, as there is no vehicle to send
    // reads to.
    ids.waitMs = _onLogReplayLink ? -1 : _waitingParamTimeoutTimer.interval();
    // The rule's next reads are topped up as they run low, here, between the GUI thread's
    // other work: the answers it read wait for the transfer's pause before they reach this
    // thread, and the reads would stop until then. (Called under the rule's lock, which the
    // destructor takes to disarm it before this object goes.)
    ids.runningLow = [this]() { (void) QMetaObject::invokeMethod(this, [this]() { _syncReReadAnswer(); }, Qt::QueuedConnection); };
    _reReadAnswer->arm(ids);
    // The callbacks hold the rule by shared pointer, so it stays alive for a call running on the
    // reading thread even if the manager lets go of it.
    const std::shared_ptr<ParamReReadAnswer> answer = _reReadAnswer;
    if (_reReadAnswerHold.hold(
            link, [answer](const mavlink_message_t &message) { return answer->answer(message); }, {},
            [answer](qint64 nowNs, qint64 &nextDueNs) { return answer->due(nowNs, nextDueNs); }, [answer]() { answer->unsent(); })) {
        // An armed rule has an empty plan; this first exchange gives it reads to send.
        _syncReReadAnswer();
    } else {
        _reReadAnswer->disarm();
    }
}

// Notes the start on the rule's clock as well as starting the timer, so that the two agree on when
// the wait ends. The rule learns of the new time at the next exchange.
void ParameterManager::_startWait()
{
    _stopWait();
    _waitStartedNs = ParamReReadAnswer::nowNs();
    _waitingParamTimeoutTimer.start();
}

void ParameterManager::_stopWait()
{
    _waitingParamTimeoutTimer.stop();
    _waitEndGraceTimer.stop();
    // Marks the grace as unused again for the next wait.
    _waitEndGraceTimer.setInterval(0);
}

// Runs look while the reading thread is held out of the plan, so that neither side asks for an
// index the other has just asked for. Code that changes the queue or sends re-reads belongs inside
// look. Without a rule on the link, look simply runs.
void ParameterManager::_syncReReadAnswer(const std::function<void()> &look)
{
    // The rule's mutex is not recursive, and a call from inside look would lock it a second time
    // and hang. The flag makes such a call run directly, under the lock already held.
    if (!_reReadAnswerHold.isHeld() || _syncingReReads) {
        if (look) {
            look();
        }
        return;
    }
    _syncingReReads = true;
    _reReadAnswer->exchange([&](const std::vector<ParamReReadAnswer::Sent> &sent, ParamReReadAnswer::Plan &plan) {
        // The order is fixed: first what the rule has sent, so look decides on true retry counts,
        // and then the plan, so that it reflects what look has sent or given up.
        _takeInReReadsSent(sent);
        if (look) {
            look();
        }
        _planReReads(plan);
    });
    _syncingReReads = false;
}

void ParameterManager::_takeInReReadsSent(const std::vector<ParamReReadAnswer::Sent> &sent)
{
    // The same as an answer taken early here and the refill that followed it.
    _vehicle->countMessagesSentByLink(uint(sent.size()));
    // The notes are in sending order, and reads of the same wait end share a number. For numbers
    // 0, 0, 1, 1 the first two are taken in as answers; at the third the wait end is processed
    // once, before its two reads are counted. Taken in later, it would clear those reads from the
    // queue again.
    int waitEnd = 0;
    for (const ParamReReadAnswer::Sent &read : sent) {
        if (read.waitEnd != waitEnd) {
            waitEnd = read.waitEnd;
            if (waitEnd != 0) {
                _takeInWaitEnd();
            }
        }
        if (waitEnd != 0) {
            ++_reReadsAskedAtWaitEnd;
            _takeInReReadSent(read.asked);
            continue;
        }
        (void) _reRequestQueue.removeOne(read.answered);
        // The answer was seen by the reading thread but its value may not have arrived here.
        // Marking the index keeps the refill from asking for it again meanwhile. If the value has
        // already been taken in, no mark is needed, and one left behind would have no value to
        // remove it.
        if (_waitingReadParamIndexMap.value(read.answered.first).contains(read.answered.second)) {
            _answeredEarly.insert(read.answered);
        }
        ++_reReadsAskedAsRead;
        _takeInReReadSent(read.asked);
    }
}

void ParameterManager::_takeInReReadSent(const QPair<int, int> &read)
{
    // The value of a read may have been taken in before its note. The index is then gone from the
    // map, and neither a retry nor a queue entry is recorded for it.
    const auto component = _waitingReadParamIndexMap.find(read.first);
    if (component == _waitingReadParamIndexMap.end()) {
        return;
    }
    const auto asked = component.value().find(read.second);
    if (asked != component.value().end()) {
        ++asked.value();
        _reRequestQueue.append(read);
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(read.first) << "Read re-request sent on the reading thread (paramIndex:" << read.second
                                             << "retryCount:" << asked.value() << ")";
    }
}

void ParameterManager::_takeInWaitEnd()
{
    // The wait timer's end as the reading thread ended it: the reads it sent are the refill's.
    qCDebug(ParameterManagerLog) << _logPrefix() << "Wait for missing parameters ended on the link's reading thread";
    _reRequestingEnabled = true;
    // As at the timer's own end, components are judged while the queue still shows their
    // unanswered reads; after that the queue is cleared for the reads of this wait end.
    _giveUpOnUnresponsiveComponents();
    _reRequestQueue.clear();
    _answeredEarly.clear();
    _lastChanceWaitUsed = false;
    // Tells _waitingParamTimeout() that its work is done, and keeps a refill running in the same
    // look from treating the wait as ended a second time.
    _waitEndTakenIn = true;
    _startWait();
}

// Describes to the rule what the refill here would do next. It must pick the same indexes in the
// same order as _fillIndexBatchQueueNow(), so a change to one needs the matching change in the
// other.
void ParameterManager::_planReReads(ParamReReadAnswer::Plan &plan) const
{
    plan.inFlight = _reRequestQueue;
    // While the file is expected, the autopilot's values are dropped in the message path, so the
    // rule must not take them for answers either.
    plan.ignoredComponent = (_ftpCapable && !_initialLoadDone) ? int(MAV_COMP_ID_AUTOPILOT1) : -1;
    plan.waitStartedNs = _waitStartedNs;
    _planWaitEnd(plan);
    _waitEndPlanned = !plan.atWaitEnd.isEmpty();
    // Before the first wait has ended, the plan holds just the reads for that end; answers to the
    // list itself trigger none.
    if (!_reRequestingEnabled) {
        return;
    }
    // In the refill's order; an index past its retries is left to the refill to give up.
    for (auto componentIt = _waitingReadParamIndexMap.cbegin(); componentIt != _waitingReadParamIndexMap.cend(); ++componentIt) {
        for (auto indexIt = componentIt.value().cbegin(); indexIt != componentIt.value().cend(); ++indexIt) {
            const QPair<int, int> entry(componentIt.key(), indexIt.key());
            // The next read would be number indexIt.value() + 1. In-flight indexes and those
            // answered early are left out, as a second read of them would be wasted.
            if ((indexIt.value() + 1 > maxIndexRetries) || _reRequestQueue.contains(entry) || _answeredEarly.contains(entry)) {
                continue;
            }
            plan.next.append(entry);
            // One more than the rule takes: it tells the rule that more are left.
            if (plan.next.size() > ParamReReadAnswer::maxPlanned) {
                return;
            }
        }
    }
}

// Plans what the rule sends if the wait runs out. Returning with both lists empty leaves that end
// to the timer here.
void ParameterManager::_planWaitEnd(ParamReReadAnswer::Plan &plan) const
{
    // Only a wait's end that gives no component up: the timer's own end decides that one.
    for (auto it = _waitingReadParamIndexMap.cbegin(); it != _waitingReadParamIndexMap.cend(); ++it) {
        // Mirrors the tests of _giveUpOnUnresponsiveComponents(), including the cycle it would
        // add: if two silent cycles were the limit, a component with one behind it is about to be
        // given up. A component that is exempt, complete, heard from or short of the limit does
        // not stand in the way.
        if ((it.key() == _vehicle->defaultComponentId()) || it->isEmpty() || (_receivedThisCycle.value(it.key(), 0) != 0)
            || (_unresponsiveCycles.value(it.key(), 0) + 1 < unresponsiveCyclesToGiveUp)) {
            continue;
        }
        const auto queued = std::count_if(_reRequestQueue.cbegin(), _reRequestQueue.cend(),
                                          [component = it.key()](const QPair<int, int> &entry) { return entry.first == component; });
        if (queued >= unresponsiveQueueThreshold) {
            return;
        }
    }
    // The refill at the wait's end, in its order: everything in flight is asked for again, an
    // index past its retries is left to the manager to give up.
    for (auto componentIt = _waitingReadParamIndexMap.cbegin(); componentIt != _waitingReadParamIndexMap.cend(); ++componentIt) {
        for (auto indexIt = componentIt.value().cbegin(); indexIt != componentIt.value().cend(); ++indexIt) {
            if (indexIt.value() + 1 > maxIndexRetries) {
                continue;
            }
            const QPair<int, int> entry(componentIt.key(), indexIt.key());
            // The first maxReRequestQueue indexes are sent together when the wait ends, as many as
            // may be in flight at once. The rest follow one by one as answers are read.
            if (plan.atWaitEnd.size() < maxReRequestQueue) {
                plan.atWaitEnd.append(entry);
            } else {
                plan.nextAfterWaitEnd.append(entry);
                if (plan.nextAfterWaitEnd.size() > ParamReReadAnswer::maxPlanned) {
                    return;
                }
            }
        }
    }
}

// Sends the next re-read as soon as an answer is seen, ahead of its normal processing. The value
// is not stored here: the message still comes through mavlinkMessageReceived(), and there its
// index leaves the waiting map. Returns true when an in-flight read was answered.
bool ParameterManager::_answerEarly(const mavlink_message_t &message)
{
    // The same checks as the message path's before the value is taken: this vehicle's
    // PARAM_VALUE, one the parameter protocol takes now, the answer to a re-read in flight (a
    // duplicate of one already answered is not in flight any more).
    if ((message.msgid != MAVLINK_MSG_ID_PARAM_VALUE) || (message.sysid != _vehicle->id()) || !_reRequestingEnabled) {
        return false;
    }
    if (_ftpCapable && !_initialLoadDone && (message.compid == MAV_COMP_ID_AUTOPILOT1)) {
        return false;
    }
    mavlink_param_value_t paramValue{};
    mavlink_msg_param_value_decode(&message, &paramValue);
    const QPair<int, int> arrived(message.compid, paramValue.param_index);
    const qsizetype queued = _reRequestQueue.indexOf(arrived);
    if ((queued < 0) || !_waitingReadParamIndexMap.value(arrived.first).contains(arrived.second)) {
        return false;
    }
    QVariant value;
    // An answer that the message path would refuse must keep its place in the queue; otherwise its
    // index would be marked as answered with no value to follow.
    if (!_decodeWireValue(paramValue.param_value, static_cast<MAV_PARAM_TYPE>(paramValue.param_type), value)) {
        return false;
    }
    // Frees the slot and marks the index before the refill, which can then use the slot for
    // another index and does not pick this one again.
    _reRequestQueue.removeAt(queued);
    _answeredEarly.insert(arrived);
    (void) _fillIndexBatchQueue(false);
    return true;
}

// Wraps the refill in an exchange with the rule and returns whether reads are in flight
// afterwards.
bool ParameterManager::_fillIndexBatchQueue(bool waitingParamTimeout)
{
    bool reRequested = false;
    _syncReReadAnswer([&]() { reRequested = _fillIndexBatchQueueNow(waitingParamTimeout); });
    return reRequested;
}

// Tops the queue up to maxReRequestQueue reads in flight, going through components and indexes in
// map order. After a timeout it first forgets the old reads, so what was unanswered is asked again
// at the cost of one more retry.
bool ParameterManager::_fillIndexBatchQueueNow(bool waitingParamTimeout)
{
    if (!_reRequestingEnabled) {
        return false;
    }
    if (waitingParamTimeout && _waitEndTakenIn) {
        // The reading thread's reads were this wait's refill (they came in with this look).
        waitingParamTimeout = false;
    }
    if (waitingParamTimeout) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Refilling index based batch queue due to timeout";
        _reRequestQueue.clear();
        // An answer taken early that never came the usual way is asked for again.
        _answeredEarly.clear();
    } else {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix() << "Refilling index based batch queue due to received parameter";
    }

    for (auto componentIt = _waitingReadParamIndexMap.begin(); componentIt != _waitingReadParamIndexMap.end(); ++componentIt) {
        const int componentId = componentIt.key();
        QMap<int, int> &waiting = componentIt.value();
        if (!waiting.isEmpty()) {
            qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "_waitingReadParamIndexMap count" << waiting.count();
        }
        for (auto indexIt = waiting.begin(); indexIt != waiting.end();) {
            const int index = indexIt.key();
            // Skipped without touching the retry count: the count covers reads sent, not passes
            // over the map.
            if (_reRequestQueue.contains(qMakePair(componentId, index)) || _answeredEarly.contains(qMakePair(componentId, index))) {
                ++indexIt;
                continue;
            }
            // Leaves this component's loop alone. The next components are still visited, but with
            // the queue full nothing more is asked of them.
            if (_reRequestQueue.count() >= maxReRequestQueue) {
                break;
            }
            // Counted before the comparison: if maxIndexRetries were 5, an index would be read
            // five times, and on the sixth turn its count of 6 would move it to the failed list
            // with no read sent.
            const int retryCount = ++indexIt.value();
            if (retryCount <= maxIndexRetries) {
                _reRequestQueue.append(qMakePair(componentId, index));
                _requestParamByIndex(componentId, index);
                qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Read re-request for (paramIndex:" << index
                                                     << "retryCount:" << retryCount << ")";
                ++indexIt;
            } else {
                _failedParamIndices[componentId].append(index);
                qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Giving up on (paramIndex:" << index << "retryCount:" << retryCount << ")";
                // erase() returns the following entry, so the iterator is not advanced in this
                // branch.
                indexIt = waiting.erase(indexIt);
            }
        }
    }
    // Also true for older reads still in flight, so it means there is something to wait for, not
    // that this call sent something.
    return !_reRequestQueue.isEmpty();
}

// Drops a component that has stopped answering, instead of spending all retries on each of its
// indexes. It is dropped after unresponsiveCyclesToGiveUp silent waits in a row, as a value from
// it resets the count.
void ParameterManager::_giveUpOnUnresponsiveComponents()
{
    for (auto it = _waitingReadParamIndexMap.begin(); it != _waitingReadParamIndexMap.end(); ++it) {
        const int componentId = it.key();
        // The load cannot complete without the default component, so its indexes are abandoned one
        // at a time by their own retry limit.
        if (componentId == _vehicle->defaultComponentId()) {
            continue;
        }
        int queued = 0;
        for (const QPair<int, int> &entry : std::as_const(_reRequestQueue)) {
            if (entry.first == componentId) {
                ++queued;
            }
        }
        // With only a few reads queued, silence may be plain packet loss, so such a wait does not
        // count against the component.
        if (queued < unresponsiveQueueThreshold) {
            continue;
        }
        if (_receivedThisCycle.value(componentId, 0) != 0) {
            continue;
        }
        if (++_unresponsiveCycles[componentId] >= unresponsiveCyclesToGiveUp) {
            qCWarning(ParameterManagerLog) << _logPrefix(componentId) << "Component unresponsive for" << unresponsiveCyclesToGiveUp
                                           << "cycles, giving up on remaining parameters:" << it->count();
            // The indexes are recorded as failed before the map is cleared, so that the final
            // warning can list them.
            _failedParamIndices[componentId].append(it->keys());
            it->clear();
            // Goes backwards so that a removal does not shift the entries still to be looked at.
            for (qsizetype i = _reRequestQueue.count() - 1; i >= 0; --i) {
                if (_reRequestQueue.at(i).first == componentId) {
                    _reRequestQueue.removeAt(i);
                }
            }
        }
    }
    // Starts the count for the next wait; kept, one early value would make a component look alive
    // for good.
    _receivedThisCycle.clear();
}

// Ends the initial load once the default component is settled. Other components may still be
// loading then; they do not hold up the ready signal, and their losses are reported separately.
void ParameterManager::_checkInitialLoadComplete()
{
    if (_initialLoadDone) {
        _checkOtherComponentsLoadComplete();
        return;
    }
    const int defaultComponent = _vehicle->defaultComponentId();
    // An empty map is not enough, since it is empty too before the component has sent anything. It
    // must also have at least one fact.
    if (!_waitingReadParamIndexMap.value(defaultComponent).isEmpty() || _factsByComponent.value(defaultComponent).isEmpty()) {
        return;
    }

    // Set before the signals and plug-in calls below, so a nested call of this method takes the
    // early return and does not announce the load twice.
    _initialLoadDone = true;
    _refreshProgressActive = false;
    _storeLoadProgress(0.0);
    _cacheCompareReport();
    _cacheDebugCrcFailed.clear();
    qCDebug(ParameterManagerLog) << _logPrefix() << "Initial load complete";

    // Ready and missing can both be true: indexes given up are reported, but the parameters that
    // did arrive can be used.
    _missingParameters = !_failedParamIndices.value(defaultComponent).isEmpty();
    if (_missingParameters) {
        QStringList indices;
        for (const int index : _failedParamIndices.value(defaultComponent)) {
            indices.append(QString::number(index));
        }
        qCWarning(ParameterManagerLog) << _logPrefix(defaultComponent)
                                       << "The following parameter indices could not be loaded after the maximum number of retries:"
                                       << indices.join(QStringLiteral(", "));
        const QString message = tr("%1 was unable to retrieve the full set of parameters from vehicle %2. This will cause %1 to be unable to "
                                   "display its full user interface. If you are using modified firmware, you may need to resolve any "
                                   "vehicle startup errors to resolve the issue. If you are using standard firmware, you may need to "
                                   "upgrade to a newer version to resolve the issue.")
                                    .arg(QCoreApplication::applicationName())
                                    .arg(_vehicle->id());
        qCDebug(ParameterManagerLog) << message;
        _showAppMessage(message);
    }

    _parametersReady = true;
    // The setup plug-in builds its components and checks their setup before anyone hears that
    // the parameters are ready.
    if (VehicleSetupStatus *setupPlugin = _vehicle->autopilotPlugin()) {
        setupPlugin->parametersReadyPreChecks();
    }
    emit parametersReadyChanged(true);
    emit missingParametersChanged(_missingParameters);
    _checkOtherComponentsLoadComplete();
}

void ParameterManager::_checkOtherComponentsLoadComplete()
{
    // Waits until no index of any component is outstanding, so that one message covers every loss,
    // and shows it once at most.
    if (_otherComponentsWarned || _anyIndexWaiting()) {
        return;
    }
    QStringList componentIds;
    QStringList pairs;
    for (auto it = _failedParamIndices.cbegin(); it != _failedParamIndices.cend(); ++it) {
        if ((it.key() == _vehicle->defaultComponentId()) || it->isEmpty()) {
            continue;
        }
        componentIds.append(QString::number(it.key()));
        for (const int index : it.value()) {
            // Logged as component:index, so index 7 of component 100 reads 100:7.
            pairs.append(QStringLiteral("%1:%2").arg(it.key()).arg(index));
        }
    }
    if (componentIds.isEmpty()) {
        return;
    }
    _otherComponentsWarned = true;
    qCWarning(ParameterManagerLog) << _logPrefix() << "The following parameter indices could not be loaded after the maximum number of retries:"
                                   << pairs.join(QStringLiteral(", "));
    QString message = tr("%1 was unable to retrieve the full set of parameters from component(s) %2.")
                          .arg(QCoreApplication::applicationName(), componentIds.join(QStringLiteral(", ")));
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && (manager->vehicles()->count() > 1)) {
        message = tr("Vehicle %1: ").arg(_vehicle->id()) + message;
    }
    qCDebug(ParameterManagerLog) << message;
    _showAppMessage(message);
}

void ParameterManager::_updateLoadProgress()
{
    // After the initial load a stray value must not bring the progress bar back; an explicit
    // refresh turns it on again.
    if (_initialLoadDone && !_refreshProgressActive) {
        return;
    }
    const int waiting = _waitingIndexCount();
    if (waiting == 0) {
        _refreshProgressActive = false;
        // Resets the bar only if index counting had moved it, which leaves progress reported by a
        // file transfer alone.
        if (_indexProgressShown) {
            _indexProgressShown = false;
            _storeLoadProgress(0.0);
        }
        return;
    }
    _indexProgressShown = true;
    if (_expectedParamTotal > 0) {
        // The share of expected values no longer waiting: with 920 expected and 230 waiting, (920
        // - 230) / 920 gives 0.75. Indexes given up count as done.
        _storeLoadProgress(static_cast<double>(_expectedParamTotal - waiting) / static_cast<double>(_expectedParamTotal));
    }
}

void ParameterManager::_storeLoadProgress(double progress)
{
    // Signals real changes only; completion paths store 0.0 freely, also when the bar already
    // stands there.
    if (progress != _loadProgress) {
        _loadProgress = progress;
        emit loadProgressChanged(static_cast<float>(progress));
    }
}

// ---------------------------------------------------------------------------------------------
// Bulk refresh

void ParameterManager::bulkRefresh(int componentId, const QStringList &names, bool notifyFailure)
{
    // Refreshes chosen parameters of one component by name. Only names that already have a fact
    // can be resolved, so nothing happens for a component that has sent none. Names are compared
    // as given, without the version renaming the lookup methods apply.
    const int actualComponentId = _actualComponentId(componentId);
    const auto componentIt = _factsByComponent.constFind(actualComponentId);
    if (componentIt == _factsByComponent.constEnd()) {
        return;
    }
    QStringList resolved;
    // Keeps a name from being read twice while resolved keeps the order. With facts AB_1 and AB_2,
    // the names "AB_2" and "AB_*" resolve to AB_2, AB_1.
    QSet<QString> taken;
    for (const QString &name : names) {
        if (name.endsWith(QLatin1Char('*'))) {
            const QString prefix = name.left(name.length() - 1);
            if (prefix.isEmpty()) {
                // An empty prefix would match every parameter and turn this into a full download
                // by single reads.
                qCWarning(ParameterManagerLog) << "bulkRefresh: ignoring bare '*' entry";
                continue;
            }
            for (auto it = componentIt->cbegin(); it != componentIt->cend(); ++it) {
                if (it.key().startsWith(prefix) && !taken.contains(it.key())) {
                    taken.insert(it.key());
                    resolved.append(it.key());
                }
            }
        } else if (componentIt->contains(name)) {
            if (!taken.contains(name)) {
                taken.insert(name);
                resolved.append(name);
            }
        } else {
            qCWarning(ParameterManagerLog) << "bulkRefresh: unknown param name (skipped):" << name;
        }
    }
    // No job is started when no name was resolved, so notifyFailure has no effect in that case.
    if (resolved.isEmpty()) {
        return;
    }
    qCDebug(ParameterManagerLog) << "bulkRefresh: resolved" << resolved.count() << "params";
    (void) new BulkRefreshJob(this, actualComponentId, resolved, notifyFailure,
                              [this, actualComponentId](const QString &name) { _mavlinkParamRequestRead(actualComponentId, name, -1, false); },
                              this);
}
