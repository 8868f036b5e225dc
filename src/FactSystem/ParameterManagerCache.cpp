// ParameterManager: the PX4 "_HASH_CHECK" exchange and the local parameter cache.

#include "ParameterManager.h"

#include "CompInfoParam.h"
#include "ComponentInformationManager.h"
#include "Fact.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXCrc32.h"
#include "SettingsProviders.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QStandardPaths>
#include <QtCore/QVariantAnimation>
#include <QtCore/QtEndian>

#include <cstring>

namespace ParameterManagerCacheDetail {

/// The first size bytes of the value as stored, little-endian.
QByteArray valueBytes(const QVariant &value, quint64 size)
{
    // Eight zeroed bytes hold the widest case, so a narrower value leaves the rest at 0. Writing
    // little-endian puts the low byte first, which makes cutting at size keep the significant
    // part: an int of -2 is stored as FE FF FF FF, and size 1 yields FE.
    char bytes[8] = {};
    switch (value.metaType().id()) {
    // Floating-point values are copied bit for bit, not converted to an integer: 1.0f becomes 00
    // 00 80 3F. A numeric conversion would lose the fraction and change the CRC.
    case QMetaType::Float: {
        const float f = value.toFloat();
        uint32_t raw = 0;
        std::memcpy(&raw, &f, sizeof(raw));
        qToLittleEndian<uint32_t>(raw, bytes);
        break;
    }
    case QMetaType::Double: {
        const double d = value.toDouble();
        uint64_t raw = 0;
        std::memcpy(&raw, &d, sizeof(raw));
        qToLittleEndian<uint64_t>(raw, bytes);
        break;
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong: qToLittleEndian<uint64_t>(value.toULongLong(), bytes); break;
    case QMetaType::UInt: qToLittleEndian<uint32_t>(value.toUInt(), bytes); break;
    // Integers of up to 32 bits, whether held as int or as a smaller type, widen to a signed int
    // first; the caller's size then narrows them again.
    default: qToLittleEndian<int32_t>(value.toInt(), bytes); break;
    }
    return QByteArray(bytes, static_cast<qsizetype>(std::min<quint64>(size, 8)));
}

// A null link, or one without a configuration, does not count as high latency; callers that need a
// link must test for null themselves.
bool highLatencyOrReplay(const SharedLinkInterfacePtr &link)
{
    const SharedLinkConfigurationPtr config = link ? link->linkConfiguration() : SharedLinkConfigurationPtr();
    return (config && config->isHighLatency()) || (link && link->isLogReplay());
}

} // namespace ParameterManagerCacheDetail

QDir ParameterManager::parameterCacheDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ParamCache"));
}

// Vehicle and component both go into the name, so vehicle 1 with component 1 uses "1_1.v2" and two
// vehicles do not share a cache. Reader and writer both get their path here.
QString ParameterManager::parameterCacheFile(uint vehicleId, int componentId)
{
    return parameterCacheDir().filePath(QStringLiteral("%1_%2.v2").arg(vehicleId).arg(componentId));
}

void ParameterManager::_requestHashCheck(uint8_t componentId)
{
    qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Sending PARAM_REQUEST_READ for _HASH_CHECK";
    char paramId[MAVLINK_MSG_PARAM_REQUEST_READ_FIELD_PARAM_ID_LEN] = {};
    // Copies the 11 characters without a terminator; the zeroed array supplies it. The index of -1
    // in the request makes the vehicle look the parameter up by this name.
    std::memcpy(paramId, "_HASH_CHECK", 11);
    (void) _vehicle->sendStationMessage("_requestHashCheck", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        (void) mavlink_msg_param_request_read_pack_chan(systemId, compId, channel, message, _vehicle->id(), componentId, paramId, -1);
    });
}

// Ends either with the cache loaded or with cacheCheckOnlyFailed. The signal can be emitted before
// this call returns, when there is no usable link or the check does not apply.
void ParameterManager::tryHashCheckCacheLoad()
{
    _hashCheckTimer.stop();
    // Cleared so that a mismatch in this round is reported again; a mark left from an earlier
    // round would make _tryCacheHashLoad return silently.
    _hashCheckHandled = false;
    _cacheOnlyCheck = true;
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        emit cacheCheckOnlyFailed();
        return;
    }
    if (ParameterManagerCacheDetail::highLatencyOrReplay(link) || _onLogReplayLink) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "Cache-only hash check: high latency or log replay link, signalling failure";
        emit cacheCheckOnlyFailed();
        return;
    }
    // Once the initial load is done there is nothing for the cache to fill, so that case goes
    // straight to the failure signal, as does other firmware.
    if (_vehicle->px4Firmware() && !_initialLoadDone) {
        _hashCheckTimer.start();
        qCDebug(ParameterManagerLog) << _logPrefix() << "Cache-only hash check: requesting _HASH_CHECK";
        _requestHashCheck(MAV_COMP_ID_AUTOPILOT1);
        return;
    }
    qCDebug(ParameterManagerLog) << _logPrefix() << "Cache-only hash check: not available, signalling failure";
    emit cacheCheckOnlyFailed();
}

void ParameterManager::_hashCheckTimeout()
{
    // Set before anything else so that a late, non-matching reply does not start a second download
    // or signal failure twice. A late reply that matches still loads the cache.
    _hashCheckHandled = true;
    if (_cacheOnlyCheck) {
        qCDebug(ParameterManagerLog) << _logPrefix() << "_HASH_CHECK timed out in cache-only mode, signalling failure";
        emit cacheCheckOnlyFailed();
        return;
    }
    qCDebug(ParameterManagerLog) << _logPrefix() << "_HASH_CHECK timed out, falling back to parameter download";
    _startParameterDownload(MAV_COMP_ID_ALL);
}

ParameterManager::CacheMap ParameterManager::_readCacheFile(const QString &fileName, bool &exists)
{
    CacheMap cacheMap;
    QFile file(fileName);
    // Reported apart from the map: a file that cannot be opened or decoded gives an empty map with
    // exists still true, which lets the caller tell it from a missing file.
    exists = file.exists();
    if (!exists || !file.open(QIODevice::ReadOnly)) {
        return cacheMap;
    }
    // Must mirror _writeLocalParamCache: same map type and same default stream format on both
    // sides.
    QDataStream stream(&file);
    stream >> cacheMap;
    if (stream.status() != QDataStream::Ok) {
        // A truncated file may have filled part of the map; dropping it keeps half a parameter set
        // from being used.
        cacheMap.clear();
    }
    return cacheMap;
}

// Runs one CRC over name bytes followed by value bytes, entry after entry. The order matters: QMap
// iterates in ascending key order, so another container would give a different result for the same
// parameters.
uint32_t ParameterManager::_cacheCrc(const CacheMap &cacheMap) const
{
    CompInfoParam *compInfoParam = _vehicle->compInfoManager() ? _vehicle->compInfoManager()->compInfoParam(MAV_COMP_ID_AUTOPILOT1) : nullptr;
    uint32_t crc = 0;
    for (auto it = cacheMap.cbegin(); it != cacheMap.cend(); ++it) {
        const auto type = static_cast<FactMetaData::ValueType_t>(it->first);
        if (compInfoParam) {
            const FactMetaData *metaData = compInfoParam->factMetaDataForName(it.key(), type);
            if (metaData && metaData->volatileValue()) {
                qCDebug(ParameterManagerLog) << _logPrefix() << "Volatile parameter" << it.key();
                // Skips both name and value, so a parameter that changes by itself does not spoil
                // the match.
                continue;
            }
        }
        const QByteArray name = it.key().toLocal8Bit().left(it.key().length());
        crc = MOXCrc32::updateRaw(crc, name.constData(), static_cast<size_t>(name.size()));
        const QByteArray value = ParameterManagerCacheDetail::valueBytes(it->second, FactMetaData::typeToSize(type));
        crc = MOXCrc32::updateRaw(crc, value.constData(), static_cast<size_t>(value.size()));
    }
    return crc;
}

void ParameterManager::_tryCacheHashLoad(uint vehicleId, int componentId, const QVariant &hashValue)
{
    qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Attemping load from cache";
    const QString fileName = parameterCacheFile(vehicleId, componentId);
    bool exists = false;
    const CacheMap cacheMap = _readCacheFile(fileName, exists);
    const QString absolutePath = QFileInfo(fileName).absoluteFilePath();

    if (exists) {
        const uint32_t crc = _cacheCrc(cacheMap);
        // Going through a 64-bit integer keeps the low 32 bits whether the reply was decoded as
        // signed or unsigned: -1 and 4294967295 both compare as 0xFFFFFFFF.
        if (crc == static_cast<uint32_t>(hashValue.toLongLong())) {
            _hashCheckHandled = true;
            // The values come from the file now, so the list request's timeout must not fire for
            // them.
            _requestListTimer.stop();
            qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Parameters loaded from cache" << absolutePath;
            const int count = static_cast<int>(cacheMap.count());
            int index = 0;
            // Tells _handleParamValue where the values come from. The flag is restored on leaving
            // this block, including through the return below.
            const QScopedValueRollback<bool> fromCache(_loadingFromCache, true);
            // Feeds the entries through the same path as received messages, with a count and
            // running index as in a full list: three entries arrive as indices 0, 1 and 2 of 3.
            for (auto it = cacheMap.cbegin(); it != cacheMap.cend(); ++it, ++index) {
                _handleParamValue(componentId, it.key(), count, index, factTypeToMavType(static_cast<FactMetaData::ValueType_t>(it->first)),
                                  it->second);
            }
            (void) _vehicle->sendStationMessage("_tryCacheHashLoad", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
                char paramId[MAVLINK_MSG_PARAM_SET_FIELD_PARAM_ID_LEN] = {};
                std::memcpy(paramId, "_HASH_CHECK", 11);
                ParamUnion paramUnion{};
                // The CRC travels as raw bits inside the float field. Converting it numerically
                // would round it, since a float holds 24 significant bits: 16777217 would become
                // 16777216.
                paramUnion.paramUint32 = crc;
                (void) mavlink_msg_param_set_pack_chan(systemId, compId, channel, message, _vehicle->id(), static_cast<uint8_t>(componentId),
                                                       paramId, paramUnion.paramFloat, MAV_PARAM_TYPE_UINT32);
            });

            // The load above has already finished; this only plays a progress bar from 0 to 1 in
            // 750 ms, holds it for 500 ms and resets it to 0.
            auto *animation = new QVariantAnimation(this);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->setDuration(750);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            (void) connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { _storeLoadProgress(value.toDouble()); });
            (void) connect(animation, &QVariantAnimation::finished, this, [this]() {
                QTimer::singleShot(500, this, [this]() { _storeLoadProgress(0.0); });
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
            return;
        }
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Parameters cache match failed" << absolutePath;
        if (ParameterManagerDebugCacheFailureLog().isDebugEnabled()) {
            _cacheDebugCrcFailed[componentId] = true;
            _cacheDebugValues[componentId] = cacheMap;
            // Every cached name starts as unseen. _cacheCompareValue marks those that the vehicle
            // sends, and _cacheCompareReport lists what is left.
            QMap<QString, bool> &seen = _cacheDebugSeen[componentId];
            seen.clear();
            for (auto it = cacheMap.cbegin(); it != cacheMap.cend(); ++it) {
                seen[it.key()] = false;
            }
            SettingsProviders::showAppMessage(tr("Parameter cache CRC match failed"), QString());
        }
    } else {
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Parameter cache usage failed - No parameter cache file";
    }

    // Reached on a mismatch or without a cache file. If the timeout has already dealt with this
    // check, its failure signal or download stands and nothing more is started.
    if (_hashCheckHandled) {
        return;
    }
    _hashCheckHandled = true;
    if (_cacheOnlyCheck) {
        if (exists) {
            qCDebug(ParameterManagerLog) << _logPrefix() << "Cache-only hash check: CRC mismatch, signalling failure";
        } else {
            qCDebug(ParameterManagerLog) << _logPrefix() << "Cache-only hash check: no cache file, signalling failure";
        }
        emit cacheCheckOnlyFailed();
        return;
    }
    _startParameterDownload(MAV_COMP_ID_ALL);
}

void ParameterManager::_writeLocalParamCache(uint vehicleId, int componentId)
{
    // Stores type and raw value per name, the pair that _cacheCrc and the cache load read back. An
    // unknown component gives an empty map, which is still written.
    CacheMap cacheMap;
    const QMap<QString, Fact *> facts = _factsByComponent.value(componentId);
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        if (it.value()) {
            cacheMap.insert(it.key(), qMakePair(static_cast<int>(it.value()->type()), it.value()->rawValue()));
        }
    }
    const QString fileName = parameterCacheFile(vehicleId, componentId);
    QFile file(fileName);
    // Truncating discards the previous cache before the new one is written. The folder is not
    // created here; if it is missing, opening fails and only a warning results.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(ParameterManagerLog) << _logPrefix(componentId) << "Failed to open cache file for writing" << fileName;
        return;
    }
    QDataStream stream(&file);
    stream << cacheMap;
    qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Parameter cache written" << fileName << "paramCount:" << cacheMap.count();
}

void ParameterManager::_cacheCompareValue(int componentId, const QString &paramName, const QVariant &value)
{
    if (!_cacheDebugCrcFailed.value(componentId, false)) {
        return;
    }
    const CacheMap &cached = _cacheDebugValues[componentId];
    const auto it = cached.constFind(paramName);
    if (it == cached.constEnd()) {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Parameter missing from cache" << paramName;
        return;
    }
    const quint64 size = FactMetaData::typeToSize(static_cast<FactMetaData::ValueType_t>(it->first));
    // Compares the bytes that the CRC would see, at the cached type's size, so 0.0 and -0.0 count
    // as different although they are numerically equal.
    if (ParameterManagerCacheDetail::valueBytes(it->second, size) != ParameterManagerCacheDetail::valueBytes(value, size)) {
        qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Cache/Vehicle values differ for name:cache:actual" << paramName
                                             << value << it->second;
    }
    // A differing value is marked as well: seen means the vehicle has the name, not that the
    // values agree.
    _cacheDebugSeen[componentId][paramName] = true;
}

void ParameterManager::_cacheCompareReport()
{
    if (_onLogReplayLink) {
        return;
    }
    for (auto it = _cacheDebugSeen.cbegin(); it != _cacheDebugSeen.cend(); ++it) {
        // Skips components without a recorded CRC mismatch, whose seen marks say nothing about the
        // vehicle.
        if (!_cacheDebugCrcFailed.value(it.key(), false)) {
            continue;
        }
        for (auto nameIt = it->cbegin(); nameIt != it->cend(); ++nameIt) {
            if (!nameIt.value()) {
                qCDebug(ParameterManagerLog) << "Parameter in cache but not on vehicle componentId:Name" << it.key() << nameIt.key();
            }
        }
    }
}
