#include "ParameterManager.h"

#include "Fact.h"
#include "MAVLinkProtocol.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QtMath>

#include <cstring>

MOX_LOGGING_CATEGORY(ParameterManagerLog, "FactSystem.ParameterManager")

namespace ParameterManagerDetail {

QString paramIdToString(const char *paramId)
{
    char buffer[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN + 1] = {};
    std::memcpy(buffer, paramId, MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN);
    return QString::fromLatin1(buffer);
}

void stringToParamId(const QString &name, char *paramId)
{
    std::memset(paramId, 0, MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN);
    const QByteArray latin = name.toLatin1().left(MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN);
    std::memcpy(paramId, latin.constData(), static_cast<size_t>(latin.size()));
}

} // namespace ParameterManagerDetail

ParameterManager::ParameterManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    _placeholderFact = new Fact(-1, QStringLiteral("_missing_"), FactMetaData::valueTypeFloat, this);

    _initialRequestTimer.setSingleShot(true);
    _initialRequestTimer.setInterval(initialRequestTimeoutMs);
    (void) connect(&_initialRequestTimer, &QTimer::timeout, this, &ParameterManager::_initialRequestTimeout);
    _waitingParamTimer.setSingleShot(true);
    (void) connect(&_waitingParamTimer, &QTimer::timeout, this, &ParameterManager::_waitingParamTimeout);
    _writeTimer.setSingleShot(true);
    (void) connect(&_writeTimer, &QTimer::timeout, this, &ParameterManager::_writeTimeout);
}

ParameterManager::~ParameterManager() = default;

void ParameterManager::setTiming(int initialRequestTimeout, int waitingParamTimeout, int writeTimeout)
{
    _initialRequestTimer.setInterval(initialRequestTimeout);
    _waitingParamTimeoutMs = waitingParamTimeout;
    _writeTimeoutMs = writeTimeout;
}

FactMetaData::ValueType_t ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE mavType)
{
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8: return FactMetaData::valueTypeUint8;
    case MAV_PARAM_TYPE_INT8: return FactMetaData::valueTypeInt8;
    case MAV_PARAM_TYPE_UINT16: return FactMetaData::valueTypeUint16;
    case MAV_PARAM_TYPE_INT16: return FactMetaData::valueTypeInt16;
    case MAV_PARAM_TYPE_UINT32: return FactMetaData::valueTypeUint32;
    case MAV_PARAM_TYPE_INT32: return FactMetaData::valueTypeInt32;
    case MAV_PARAM_TYPE_UINT64: return FactMetaData::valueTypeUint64;
    case MAV_PARAM_TYPE_INT64: return FactMetaData::valueTypeInt64;
    case MAV_PARAM_TYPE_REAL64: return FactMetaData::valueTypeDouble;
    case MAV_PARAM_TYPE_REAL32:
    default: return FactMetaData::valueTypeFloat;
    }
}

MAV_PARAM_TYPE ParameterManager::factTypeToMavType(FactMetaData::ValueType_t factType)
{
    switch (factType) {
    case FactMetaData::valueTypeUint8: return MAV_PARAM_TYPE_UINT8;
    case FactMetaData::valueTypeInt8: return MAV_PARAM_TYPE_INT8;
    case FactMetaData::valueTypeUint16: return MAV_PARAM_TYPE_UINT16;
    case FactMetaData::valueTypeInt16: return MAV_PARAM_TYPE_INT16;
    case FactMetaData::valueTypeUint32: return MAV_PARAM_TYPE_UINT32;
    case FactMetaData::valueTypeInt32: return MAV_PARAM_TYPE_INT32;
    case FactMetaData::valueTypeUint64: return MAV_PARAM_TYPE_UINT64;
    case FactMetaData::valueTypeInt64: return MAV_PARAM_TYPE_INT64;
    case FactMetaData::valueTypeDouble: return MAV_PARAM_TYPE_REAL64;
    default: return MAV_PARAM_TYPE_REAL32;
    }
}

int ParameterManager::_resolveComponent(int componentId) const
{
    return (componentId == defaultComponentId) ? _vehicle->defaultComponentId() : componentId;
}

void ParameterManager::setParameterDownloadSkipped(bool skipped)
{
    if (skipped != _parameterDownloadSkipped) {
        _parameterDownloadSkipped = skipped;
        emit parameterDownloadSkippedChanged(skipped);
    }
}

bool ParameterManager::parameterExists(int componentId, const QString &name) const
{
    const QString lookup = name.startsWith(QStringLiteral("noremap.")) ? name.mid(8) : name;
    const auto it = _params.constFind(_resolveComponent(componentId));
    return (it != _params.cend()) && it->contains(lookup);
}

Fact *ParameterManager::getParameter(int componentId, const QString &name)
{
    const QString lookup = name.startsWith(QStringLiteral("noremap.")) ? name.mid(8) : name;
    const int compId = _resolveComponent(componentId);
    const auto it = _params.constFind(compId);
    if ((it == _params.cend()) || !it->contains(lookup)) {
        qCWarning(ParameterManagerLog) << "Unknown parameter - compId:" << compId << "name:" << lookup;
        return _placeholderFact;
    }
    return it->value(lookup);
}

QStringList ParameterManager::parameterNames(int componentId) const
{
    return _params.value(_resolveComponent(componentId)).keys();
}

// ---- download ----

void ParameterManager::refreshAllParameters(uint8_t componentId)
{
    setParameterDownloadSkipped(false);
    _loadActive = true;
    _requestedComponent = componentId;
    if (componentId == MAV_COMP_ID_ALL) {
        _components.clear();
    } else {
        _components.remove(componentId);
    }
    _initialRequestSends = 0;
    _setLoadProgress(0.0);
    _sendRequestList(componentId);
    _initialRequestTimer.start();
}

void ParameterManager::tryHashCheckCacheLoad()
{
    qCDebug(ParameterManagerLog) << "No local parameter cache to check";
    QMetaObject::invokeMethod(this, &ParameterManager::cacheCheckOnlyFailed, Qt::QueuedConnection);
}

void ParameterManager::refreshParameter(int componentId, const QString &name)
{
    _sendRequestRead(_resolveComponent(componentId), name, -1);
}

void ParameterManager::_sendRequestList(uint8_t componentId)
{
    ++_initialRequestSends;
    qCDebug(ParameterManagerLog) << "PARAM_REQUEST_LIST to component" << componentId << "send" << _initialRequestSends;
    (void) _vehicle->sendStationMessage("_sendRequestList", [this, componentId](uint8_t channel, uint32_t systemId, uint8_t compId,
                                                                               mavlink_message_t *message) {
        (void) mavlink_msg_param_request_list_pack_chan(systemId, compId, channel, message, _vehicle->id(), componentId);
    });
}

void ParameterManager::_sendRequestRead(int componentId, const QString &name, int index)
{
    char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    if (index < 0) {
        ParameterManagerDetail::stringToParamId(name, paramId);
    }
    (void) _vehicle->sendStationMessage("_sendRequestRead", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_param_request_read_pack_chan(systemId, compId, channel, message, _vehicle->id(),
                                                        static_cast<uint8_t>(componentId), paramId, static_cast<int16_t>(index));
    });
}

void ParameterManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    if (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
        _handleParamValue(message);
    }
}

void ParameterManager::_handleParamValue(const mavlink_message_t &message)
{
    mavlink_param_value_t paramValue;
    mavlink_msg_param_value_decode(&message, &paramValue);
    const int componentId = message.compid;
    const QString name = ParameterManagerDetail::paramIdToString(paramValue.param_id);
    if (name.isEmpty()) {
        qCWarning(ParameterManagerLog) << "PARAM_VALUE without a name ignored - compId:" << componentId;
        return;
    }
    const MAV_PARAM_TYPE mavType = static_cast<MAV_PARAM_TYPE>(paramValue.param_type);

    // Values travel byte-wise in the float field (the protocol's standard encoding); ArduPilot
    // and autopilots that announce the C-cast encoding send them converted to float.
    const bool cCast = _vehicle->apmFirmware() || (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST);
    QVariant value;
    union {
        float f;
        uint8_t u8;
        int8_t i8;
        uint16_t u16;
        int16_t i16;
        uint32_t u32;
        int32_t i32;
    } bytes;
    bytes.f = paramValue.param_value;
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8: value = cCast ? QVariant(static_cast<uint>(paramValue.param_value)) : QVariant(static_cast<uint>(bytes.u8)); break;
    case MAV_PARAM_TYPE_INT8: value = cCast ? QVariant(static_cast<int>(paramValue.param_value)) : QVariant(static_cast<int>(bytes.i8)); break;
    case MAV_PARAM_TYPE_UINT16: value = cCast ? QVariant(static_cast<uint>(paramValue.param_value)) : QVariant(static_cast<uint>(bytes.u16)); break;
    case MAV_PARAM_TYPE_INT16: value = cCast ? QVariant(static_cast<int>(paramValue.param_value)) : QVariant(static_cast<int>(bytes.i16)); break;
    case MAV_PARAM_TYPE_UINT32: value = cCast ? QVariant(static_cast<uint>(paramValue.param_value)) : QVariant(bytes.u32); break;
    case MAV_PARAM_TYPE_INT32: value = cCast ? QVariant(static_cast<int>(paramValue.param_value)) : QVariant(bytes.i32); break;
    default: value = QVariant(paramValue.param_value); break;
    }

    Fact *fact = _params[componentId].value(name);
    if (!fact) {
        fact = new Fact(componentId, name, mavTypeToFactType(mavType), this);
        _params[componentId].insert(name, fact);
        _wireTypes.insert(fact, mavType);
        (void) connect(fact, &Fact::containerRawValueChanged, this, &ParameterManager::_factContainerRawValueChanged);
        emit factAdded(componentId, fact);
    }
    fact->containerSetRawValue(value);

    const QString key = _pendingKey(componentId, name);
    if (_pendingWrites.contains(key)) {
        const PendingWrite write = _pendingWrites.take(key);
        const bool success = (write.value == value) || (qFuzzyCompare(write.value.toDouble() + 1.0, value.toDouble() + 1.0));
        if (!success) {
            qCWarning(ParameterManagerLog) << "Parameter write not taken - compId:" << componentId << "name:" << name << "sent:"
                                           << write.value << "vehicle has:" << value;
        }
        emit parameterWriteResult(componentId, name, success);
        if (_pendingWrites.isEmpty()) {
            _writeTimer.stop();
            emit pendingWritesChanged(false);
        }
    }

    if (!_loadActive || (paramValue.param_index == UINT16_MAX)) {
        return;
    }
    if ((_requestedComponent != MAV_COMP_ID_ALL) && (componentId != _requestedComponent)) {
        return;
    }
    ComponentState &state = _components[componentId];
    if (paramValue.param_count == 0) {
        return;
    }
    if ((state.count >= 0) && (state.count != paramValue.param_count)) {
        qCWarning(ParameterManagerLog) << "Parameter count changed during download - compId:" << componentId << state.count << "->"
                                       << paramValue.param_count;
        state.received.clear();
        state.readRetries.clear();
    }
    state.count = paramValue.param_count;
    if (paramValue.param_index < paramValue.param_count) {
        state.received.insert(paramValue.param_index);
    }
    if (componentId == _vehicle->defaultComponentId()) {
        _initialRequestTimer.stop();
    }
    _waitingParamTimer.start(_waitingParamTimeoutMs);
    _updateProgressAndReadiness();
}

void ParameterManager::_initialRequestTimeout()
{
    if (!_loadActive) {
        return;
    }
    if (_initialRequestSends <= initialRequestRetries) {
        qCDebug(ParameterManagerLog) << "No answer of the default component yet, requesting the list again";
        _sendRequestList(_requestedComponent);
        _initialRequestTimer.start();
        return;
    }
    // The default component never answered (other components may have): the initial load ends
    // here instead of waiting for good.
    qCWarning(ParameterManagerLog) << "Vehicle" << _vehicle->id() << "did not send its parameters; giving up";
    _loadActive = false;
    _waitingParamTimer.stop();
    _initialLoadDone = true;
    _setLoadProgress(0.0);
    emit initialParametersRequestFailed();
}

void ParameterManager::_waitingParamTimeout()
{
    if (!_loadActive) {
        return;
    }
    int readsSent = 0;
    for (auto it = _components.begin(); it != _components.end(); ++it) {
        ComponentState &state = it.value();
        if (state.givenUp || (state.count < 0)) {
            continue;
        }
        for (int index = 0; (index < state.count) && (readsSent < maxOutstandingReads); ++index) {
            if (state.received.contains(index)) {
                continue;
            }
            int &retries = state.readRetries[index];
            if (retries >= maxReadRetriesPerIndex) {
                qCWarning(ParameterManagerLog) << "Giving up on parameters of component" << it.key() << "- index" << index << "never arrived";
                state.givenUp = true;
                break;
            }
            ++retries;
            ++readsSent;
            _sendRequestRead(it.key(), QString(), index);
        }
    }
    if (readsSent > 0) {
        _waitingParamTimer.start(_waitingParamTimeoutMs);
    }
    _updateProgressAndReadiness();
}

void ParameterManager::_updateProgressAndReadiness()
{
    if (!_loadActive) {
        return;
    }
    int total = 0;
    int received = 0;
    bool complete = true;
    bool missing = false;
    for (const ComponentState &state : std::as_const(_components)) {
        if (state.count < 0) {
            complete = false;
            continue;
        }
        total += state.count;
        received += static_cast<int>(state.received.count());
        if (state.received.count() < state.count) {
            if (state.givenUp) {
                missing = true;
            } else {
                complete = false;
            }
        }
    }
    const bool defaultSeen = _components.contains(_vehicle->defaultComponentId()) || (_requestedComponent != MAV_COMP_ID_ALL);
    if (total > 0) {
        _setLoadProgress(static_cast<double>(received) / total);
    }
    if (complete && defaultSeen && (total > 0)) {
        _loadActive = false;
        _waitingParamTimer.stop();
        _initialRequestTimer.stop();
        _setParametersReady(missing);
    }
}

void ParameterManager::_setParametersReady(bool missing)
{
    _initialLoadDone = true;
    _setLoadProgress(0.0);
    if (missing != _missingParameters) {
        _missingParameters = missing;
        emit missingParametersChanged(missing);
    }
    qCDebug(ParameterManagerLog) << "Parameters ready - vehicle" << _vehicle->id() << "missing:" << missing;
    if (!_parametersReady) {
        _parametersReady = true;
        emit parametersReadyChanged(true);
    }
}

void ParameterManager::_setLoadProgress(double progress)
{
    if (!qFuzzyCompare(progress + 1.0, _loadProgress + 1.0)) {
        _loadProgress = progress;
        emit loadProgressChanged(static_cast<float>(progress));
    }
}

// ---- writes ----

void ParameterManager::_factContainerRawValueChanged(const QVariant &value)
{
    Fact *fact = qobject_cast<Fact *>(sender());
    if (!fact) {
        return;
    }
    PendingWrite write;
    write.componentId = fact->componentId();
    write.name = fact->name();
    write.value = value;
    write.mavType = _wireTypes.value(fact, MAV_PARAM_TYPE_REAL32);
    write.sends = 1;
    const bool wasEmpty = _pendingWrites.isEmpty();
    // A newer value replaces an older write of the same parameter, so a late resend cannot win.
    _pendingWrites.insert(_pendingKey(write.componentId, write.name), write);
    _sendParamSet(write);
    _writeTimer.start(_writeTimeoutMs);
    if (wasEmpty) {
        emit pendingWritesChanged(true);
    }
}

void ParameterManager::_sendParamSet(const PendingWrite &write)
{
    const bool cCast = _vehicle->apmFirmware() || (_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_C_CAST);
    union {
        float f;
        uint8_t u8;
        int8_t i8;
        uint16_t u16;
        int16_t i16;
        uint32_t u32;
        int32_t i32;
    } bytes;
    bytes.u32 = 0;
    if (cCast) {
        bytes.f = write.value.toFloat();
    } else {
        switch (write.mavType) {
        case MAV_PARAM_TYPE_UINT8: bytes.u8 = static_cast<uint8_t>(write.value.toUInt()); break;
        case MAV_PARAM_TYPE_INT8: bytes.i8 = static_cast<int8_t>(write.value.toInt()); break;
        case MAV_PARAM_TYPE_UINT16: bytes.u16 = static_cast<uint16_t>(write.value.toUInt()); break;
        case MAV_PARAM_TYPE_INT16: bytes.i16 = static_cast<int16_t>(write.value.toInt()); break;
        case MAV_PARAM_TYPE_UINT32: bytes.u32 = write.value.toUInt(); break;
        case MAV_PARAM_TYPE_INT32: bytes.i32 = write.value.toInt(); break;
        default: bytes.f = write.value.toFloat(); break;
        }
    }
    char paramId[MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN];
    ParameterManagerDetail::stringToParamId(write.name, paramId);
    (void) _vehicle->sendStationMessage("_sendParamSet", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_param_set_pack_chan(systemId, compId, channel, message, _vehicle->id(), static_cast<uint8_t>(write.componentId),
                                               paramId, bytes.f, static_cast<uint8_t>(write.mavType));
    });
}

void ParameterManager::_writeTimeout()
{
    QList<QString> failed;
    for (auto it = _pendingWrites.begin(); it != _pendingWrites.end(); ++it) {
        if (it->sends >= writeSends) {
            failed.append(it.key());
            continue;
        }
        ++it->sends;
        _sendParamSet(it.value());
    }
    for (const QString &key : std::as_const(failed)) {
        const PendingWrite write = _pendingWrites.take(key);
        qCWarning(ParameterManagerLog) << "Parameter write failed, no answer - compId:" << write.componentId << "name:" << write.name;
        emit parameterWriteResult(write.componentId, write.name, false);
        refreshParameter(write.componentId, write.name);
    }
    if (_pendingWrites.isEmpty()) {
        emit pendingWritesChanged(false);
    } else {
        _writeTimer.start(_writeTimeoutMs);
    }
}
