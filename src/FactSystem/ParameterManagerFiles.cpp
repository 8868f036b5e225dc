// ParameterManager: the parameter pack from the vehicle, the text parameter file and the built-in
// parameter sets of the offline-editing vehicle.

#include "ParameterManager.h"

#include "CompInfoParam.h"
#include "ComponentInformationManager.h"
#include "Fact.h"
#include "FirmwarePlugin.h"
#include "MOXMAVLink.h"
#include "ParameterPackFile.h"
#include "Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

namespace ParameterManagerFilesDetail {

// The result matters only when a new fact is created, since a fact that already exists keeps its
// own type. PackTypeInt32 shares the default label, so the switch returns a type for whatever
// value comes in.
FactMetaData::ValueType_t packTypeToFactType(ParameterPackFile::PackType type)
{
    switch (type) {
    case ParameterPackFile::PackTypeInt8: return FactMetaData::valueTypeInt8;
    case ParameterPackFile::PackTypeInt16: return FactMetaData::valueTypeInt16;
    case ParameterPackFile::PackTypeFloat: return FactMetaData::valueTypeFloat;
    case ParameterPackFile::PackTypeInt32:
    default: return FactMetaData::valueTypeInt32;
    }
}

/// The largest parameter pack accepted (a vehicle with 65535 parameters needs well below this).
constexpr qint64 maxPackFileSize = 8 * 1024 * 1024;

} // namespace ParameterManagerFilesDetail

// Works in two phases: read and check the whole file, then apply it. Each return of false lies in
// the first phase, so a caller that gets false can fall back to another way of loading without
// undoing facts or counters. The steps after the loop rely on the facts being in place.
bool ParameterManager::_parseParamFile(const QString &fileName)
{
    qCDebug(ParameterManagerLog) << _logPrefix() << "_parseParamFile:" << fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(ParameterManagerLog) << "_parseParamFile: Error: Could not open downloaded parameter file.";
        return false;
    }
    // Checked before readAll so that an oversized file is never pulled into memory. The limit
    // itself is still accepted: 8388608 bytes pass, 8388609 do not.
    if (file.size() > ParameterManagerFilesDetail::maxPackFileSize) {
        qCWarning(ParameterManagerLog) << "_parseParamFile: Error: parameter file too large" << file.size();
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();

    // A pack carries no component id, so its records are all filed under the autopilot component.
    constexpr int componentId = MAV_COMP_ID_AUTOPILOT1;
    QString errorString;
    ParameterPackFile::Header header;
    // The whole pack is read before any parameter changes, so a damaged file leaves the
    // parameters as they were.
    QList<ParameterPackFile::Record> records;
    const bool parsed = ParameterPackFile::parse(
        data, [&records](const ParameterPackFile::Record &record) { records.append(record); }, errorString, &header);
    // Logged ahead of the check on parsed so that the counts of a rejected file can be seen too.
    // For a file shorter than the header these are the zeros that Header starts with.
    qCDebug(ParameterManagerVerbose2Log) << "_parseParamFile: magic: 0x" << QString::number(header.magic, 16)
                                         << "_parseParamFile: num_params:" << header.numParams << "total_params:" << header.totalParams;
    if (!parsed) {
        qCWarning(ParameterManagerLog) << _logPrefix() << "_parseParamFile: Error:" << errorString;
        return false;
    }
    for (const ParameterPackFile::Record &record : std::as_const(records)) {
        qCDebug(ParameterManagerVerbose2Log) << "_parseParamFile: parameter" << record.name << "ptype" << record.type << "paramValue"
                                             << record.value;
        // Looking up with value() gives null for an unknown component or name and adds no empty
        // entry to the map.
        Fact *fact = _factsByComponent.value(componentId).value(record.name);
        if (!fact) {
            qCDebug(ParameterManagerVerbose1Log) << _logPrefix(componentId) << "Adding new fact" << record.name;
            // A record without a default hands over an invalid QVariant here, so the new fact is
            // created without a default from the pack.
            fact = _addFact(componentId, record.name, ParameterManagerFilesDetail::packTypeToFactType(record.type), record.defaultValue);
        } else if (record.defaultValue.isValid() && fact->metaData()) {
            // An existing fact gets a new default only when the record brings one, so a pack
            // without defaults does not wipe those already known.
            fact->metaData()->setRawDefaultValue(record.defaultValue);
        }
        fact->containerSetRawValue(record.value);
    }

    // The header count can be trusted as the number of records applied, because parse fails when
    // the two differ: a header of 900 with 899 records never gets here. Clearing the waiting
    // indexes leaves nothing of this component to be requested one by one.
    _paramCountByComponent[componentId] = header.numParams;
    _expectedParamTotal += header.numParams;
    _waitingReadParamIndexMap[componentId].clear();
    // The cache is written only for PX4 firmware on a live link. It must come after the loop
    // above, when the facts already hold the values from the pack.
    if (_vehicle->px4Firmware() && !_onLogReplayLink) {
        _writeLocalParamCache(_vehicle->id(), componentId);
    }
    // Must follow the updates of the counts and the waiting indexes, so that the check runs on the
    // state after this load.
    _checkInitialLoadComplete();
    _refreshProgressActive = false;
    _storeLoadProgress(0.0);
    return true;
}

// Writes a commented header and then one line of five tab-separated columns per fact, the layout
// that _loadOfflineEditingParams splits. A float parameter GAIN of 0.5 on vehicle 1, component 1
// becomes 1, 1, GAIN, 0.5, 9, where 9 is MAV_PARAM_TYPE_REAL32.
void ParameterManager::writeParametersToStream(QTextStream &stream) const
{
    const int firmwareType = _vehicle->firmwareType();
    const QString stack = (firmwareType == MAV_AUTOPILOT_PX4)             ? QStringLiteral("PX4 Pro")
                          : (firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA) ? QStringLiteral("ArduPilot")
                                                                          : QStringLiteral("Generic");
    const QString vehicleClass = MOXMAVLink::vehicleClassToString(MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicle->vehicleType())));
    stream << "# Onboard parameters for Vehicle " << _vehicle->id() << "\n";
    stream << "#\n";
    stream << "# Stack: " << stack << "\n";
    stream << "# Vehicle: " << vehicleClass << "\n";
    // A vehicle that never reported its version gets no version line: -1.-1.-1 would read as one.
    if (_vehicle->firmwareMajorVersion() >= 0) {
        stream << "# Version: " << _vehicle->firmwareMajorVersion();
        // Stops at the first unknown part so that no gap appears in the number: 4, 5, -1 gives
        // 4.5, while 4, -1, 2 gives just 4.
        for (const int part : {_vehicle->firmwareMinorVersion(), _vehicle->firmwarePatchVersion()}) {
            if (part < 0) {
                break;
            }
            stream << "." << part;
        }
        stream << " " << MOXMAVLink::firmwareVersionTypeToString(static_cast<FIRMWARE_VERSION_TYPE>(_vehicle->firmwareVersionType())) << "\n";
    }
    stream << "# Git Revision: " << _vehicle->gitHash() << "\n";
    stream << "#\n";
    stream << "# Vehicle-Id Component-Id Name Value Type\n";

    for (auto componentIt = _factsByComponent.cbegin(); componentIt != _factsByComponent.cend(); ++componentIt) {
        for (auto it = componentIt->cbegin(); it != componentIt->cend(); ++it) {
            const Fact *fact = it.value();
            if (!fact) {
                qCWarning(ParameterManagerLog) << "Internal error: missing fact";
                continue;
            }
            // The last column is the MAV_PARAM_TYPE number and not the fact's own type value,
            // because the type switch of the offline loader works on the MAVLink numbers.
            stream << _vehicle->id() << "\t" << componentIt.key() << "\t" << it.key() << "\t" << fact->rawValueStringFullPrecision() << "\t"
                   << static_cast<int>(factTypeToMavType(fact->type())) << "\n";
        }
    }
    // QTextStream buffers its output, so without this the last lines might not have reached the
    // device when the method returns.
    stream.flush();
}

// Fills the facts from a text file instead of a link. When there is no plugin, no file name or the
// file does not open, it returns before the ready flags at the end are touched.
void ParameterManager::_loadOfflineEditingParams()
{
    FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    const QString fileName = plugin ? plugin->offlineParameterFile(_vehicle) : QString();
    if (fileName.isEmpty()) {
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(ParameterManagerLog) << "Unable to open offline editing params file" << fileName;
        return;
    }
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // The comment test looks at the untrimmed line, so a # after leading spaces does not count
        // as a comment and the line goes on to the field check.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Empty fields count as well, so a trailing tab makes six fields and the line is skipped.
        // The first field, the vehicle id, is required but not used.
        if (fields.count() != 5) {
            qCWarning(ParameterManagerLog) << "Skipping malformed offline editing param line" << line;
            continue;
        }
        const int componentId = fields.at(1).toInt();
        const QString &name = fields.at(2);
        const QString &valueText = fields.at(3);
        const uint mavType = fields.at(4).toUInt();
        // Runs for each line with five fields, even one skipped further down for want of metadata,
        // so the last such line decides which id is passed last.
        _vehicle->setOfflineEditingDefaultComponentId(componentId);

        QVariant value;
        // The 8 and 16 bit types are widened to int, which holds their whole range. UINT32 stays
        // unsigned because 4294967295 would not fit an int.
        switch (mavType) {
        case MAV_PARAM_TYPE_UINT8: value = static_cast<int>(static_cast<uint8_t>(valueText.toUInt())); break;
        case MAV_PARAM_TYPE_INT8: value = static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(valueText.toUInt()))); break;
        case MAV_PARAM_TYPE_UINT16: value = static_cast<int>(static_cast<uint16_t>(valueText.toUInt())); break;
        case MAV_PARAM_TYPE_INT16: value = static_cast<int>(static_cast<int16_t>(valueText.toInt())); break;
        case MAV_PARAM_TYPE_UINT32: value = valueText.toUInt(); break;
        case MAV_PARAM_TYPE_INT32: value = valueText.toInt(); break;
        case MAV_PARAM_TYPE_REAL32: value = valueText.toFloat(); break;
        default:
            qCCritical(ParameterManagerLog) << "Unknown type" << mavType;
            value = valueText.toInt();
            break;
        }

        ComponentInformationManager *compInfo = _vehicle->compInfoManager();
        CompInfoParam *compInfoParam = compInfo ? compInfo->compInfoParam(static_cast<uint8_t>(componentId)) : nullptr;
        // Without parameter metadata for the component the line is dropped before a fact is looked
        // up or created.
        if (!compInfoParam) {
            qCWarning(ParameterManagerLog) << "No parameter metadata for component" << componentId;
            continue;
        }
        Fact *fact = _factsByComponent.value(componentId).value(name);
        if (!fact) {
            // The text format has no column for a default, hence the invalid QVariant.
            fact = _addFact(componentId, name, mavTypeToFactType(static_cast<MAV_PARAM_TYPE>(mavType)), QVariant());
        }
        fact->containerSetRawValue(value);
    }
    // Set once the loop has ended, however many lines were skipped on the way. A malformed line
    // therefore does not keep the offline vehicle from becoming ready.
    _parametersReady = true;
    _initialLoadDone = true;
    _cacheDebugCrcFailed.clear();
}
