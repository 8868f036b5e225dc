// ParameterManager: writes (PARAM_SET with echo) and single reads (PARAM_REQUEST_READ).

#include "ParameterManager.h"

#include "Fact.h"
#include "ParameterRequestMachines.h"
#include "SettingsProviders.h"
#include "Vehicle.h"

namespace ParameterManagerWriteDetail {

// Joins both parts into one map key, such as 1:GAIN. The number cannot contain a colon, so the
// first colon ends it and two different pairs never share a key.
QString writeKey(int componentId, const QString &paramName)
{
    return QString::number(componentId) + QLatin1Char(':') + paramName;
}

} // namespace ParameterManagerWriteDetail

// Relies on sender(), so it has to be reached through a signal of a Fact. Called directly, it
// would find no sender, log the error and send nothing.
void ParameterManager::_factRawValueUpdated(const QVariant &rawValue)
{
    Fact *fact = qobject_cast<Fact *>(sender());
    if (!fact) {
        qCWarning(ParameterManagerLog) << "Internal error";
        return;
    }
    _mavlinkParamSet(fact->componentId(), fact->name(), fact->type(), rawValue);
}

// Starts one state machine per write and keeps it in _activeWrites under its component and name.
// Writes to different parameters run side by side, while a second write to the same parameter
// takes the place of the first.
void ParameterManager::_mavlinkParamSet(int componentId, const QString &paramName, FactMetaData::ValueType_t valueType, const QVariant &rawValue)
{
    const QString key = ParameterManagerWriteDetail::writeKey(componentId, paramName);
    // The QPointer turns null when its machine has been deleted, so a stale entry is treated like
    // no entry.
    if (QPointer<ParameterWriteMachine> older = _activeWrites.value(key)) {
        // One write per parameter: the older value must not be resent after the newer one.
        qCDebug(ParameterManagerLog) << _logPrefix(componentId) << "Newer value replaces the write in flight of" << paramName;
        older->supersede();
    }
    auto *machine = new ParameterWriteMachine(this, componentId, paramName, valueType, rawValue);
    // Insert overwrites the older machine's entry, so from here on _activeWrite returns the new
    // one. This has to come after supersede, because an older machine that finishes during that
    // call then removes only its own entry. The signal is connected before start so that the end
    // of the machine cannot be missed.
    _activeWrites.insert(key, machine);
    (void) connect(machine, &QStateMachine::finished, this, [this, machine]() { _writeMachineFinished(machine); });
    qCDebug(ParameterManagerLog) << "Starting state machine for PARAM_SET on: " << paramName << _vehicleComponentText(componentId);
    machine->start();
}

// The pointer returned is null when no write is active. It stays owned by the manager and is
// deleted after the machine finishes, so callers should use it at once and not store it.
ParameterWriteMachine *ParameterManager::_activeWrite(int componentId, const QString &paramName) const
{
    if (_activeWrites.isEmpty()) {
        return nullptr;  // the usual case while a download streams in: no key is built
    }
    return _activeWrites.value(ParameterManagerWriteDetail::writeKey(componentId, paramName)).data();
}

void ParameterManager::_writeMachineFinished(ParameterWriteMachine *machine)
{
    const QString key = ParameterManagerWriteDetail::writeKey(machine->componentId(), machine->paramName());
    // Compares before removing because a superseded machine may finish late. If a write of 5 is
    // replaced by a write of 7, the end of the first finds the second under the key and must leave
    // it there.
    if (_activeWrites.value(key) == machine) {
        _activeWrites.remove(key);
    }
    // Deletion is deferred because this runs from the machine's own finished signal, and deleting
    // it here would destroy the object that is still emitting.
    machine->deleteLater();
}

void ParameterManager::refreshParameter(int componentId, const QString &paramName, bool notifyFailure)
{
    const int actualComponentId = _actualComponentId(componentId);
    qCDebug(ParameterManagerLog) << _logPrefix(actualComponentId) << "refreshParameter - name:" << paramName;
    // An index of -1 tells MAVLink to look the parameter up by its name.
    _mavlinkParamRequestRead(actualComponentId, paramName, -1, notifyFailure);
}

// Unlike writes, reads are not kept in a map, so several reads of one parameter may run at the
// same time. Each machine deletes itself when it finishes.
void ParameterManager::_mavlinkParamRequestRead(int componentId, const QString &paramName, int paramIndex, bool notifyFailure)
{
    auto *machine = new ParameterReadMachine(this, componentId, paramName, paramIndex, notifyFailure);
    (void) connect(machine, &QStateMachine::finished, machine, &QObject::deleteLater);
    machine->start();
}

// Emits only on the step from 0 to 1. Three overlapping writes give a single true here and a
// single false from _decrementPendingWriteCount, so each increment needs exactly one decrement.
void ParameterManager::_incrementPendingWriteCount()
{
    if (++_pendingWriteCount == 1) {
        emit pendingWritesChanged(true);
    }
}

void ParameterManager::_decrementPendingWriteCount()
{
    // Keeps the count from going below zero. At -1 the next increment would reach 0 instead of 1,
    // and listeners would not hear of that write.
    if (_pendingWriteCount <= 0) {
        qCWarning(ParameterManagerLog) << "Internal Error: _pendingWriteCount == 0";
        _pendingWriteCount = 0;
        return;
    }
    if (--_pendingWriteCount == 0) {
        emit pendingWritesChanged(false);
    }
}

// First checks the range for the integer types, then writes the one union member that matches the
// type. The result is false when the value does not convert or does not fit, and the caller must
// then not send the union.
bool ParameterManager::_fillMavlinkParamUnion(FactMetaData::ValueType_t valueType, const QVariant &rawValue, ParamUnion &paramUnion)
{
    bool ok = false;
    // Clears the bytes a narrower member leaves alone: storing a uint8 sets one byte, and the rest
    // must not carry leftovers to the vehicle.
    paramUnion.paramUint32 = 0;
    // A whole number the parameter's type cannot hold is never sent cut to its width.
    const auto fits = [&rawValue](qint64 lowest, qint64 highest) {
        // Comparing in 64 bits keeps both -1 and 4294967295 intact, whatever the parameter's sign
        // and width. Text that is not a number fails through converted.
        bool converted = false;
        const qint64 value = rawValue.toLongLong(&converted);
        return converted && (lowest <= value) && (value <= highest);
    };
    qint64 lowest = 0;
    qint64 highest = 0;
    switch (valueType) {
    case FactMetaData::valueTypeUint8: highest = 255; break;
    case FactMetaData::valueTypeInt8: lowest = -128; highest = 127; break;
    case FactMetaData::valueTypeUint16: highest = 65535; break;
    case FactMetaData::valueTypeInt16: lowest = -32768; highest = 32767; break;
    case FactMetaData::valueTypeUint32: highest = 4294967295LL; break;
    case FactMetaData::valueTypeInt32: lowest = -2147483648LL; highest = 2147483647LL; break;
    default: break;
    }
    // A highest of 0 marks a type without a whole-number range, such as float, which skips the
    // check. For int8 the value 200 is above 127 and refused; the cast below would have turned it
    // into -56.
    if ((highest != 0) && !fits(lowest, highest)) {
        qCWarning(ParameterManagerLog) << "Value" << rawValue << "does not fit the parameter type" << FactMetaData::typeToString(valueType);
        return false;
    }
    switch (valueType) {
    case FactMetaData::valueTypeUint8: paramUnion.paramUint8 = static_cast<uint8_t>(rawValue.toUInt(&ok)); break;
    case FactMetaData::valueTypeInt8: paramUnion.paramInt8 = static_cast<int8_t>(rawValue.toInt(&ok)); break;
    case FactMetaData::valueTypeUint16: paramUnion.paramUint16 = static_cast<uint16_t>(rawValue.toUInt(&ok)); break;
    case FactMetaData::valueTypeInt16: paramUnion.paramInt16 = static_cast<int16_t>(rawValue.toInt(&ok)); break;
    case FactMetaData::valueTypeUint32: paramUnion.paramUint32 = rawValue.toUInt(&ok); break;
    case FactMetaData::valueTypeInt32: paramUnion.paramInt32 = rawValue.toInt(&ok); break;
    case FactMetaData::valueTypeFloat: paramUnion.paramFloat = rawValue.toFloat(&ok); break;
    default:
        qCCritical(ParameterManagerLog) << "Internal Error: Unsupported fact value type" << valueType;
        paramUnion.paramInt32 = rawValue.toInt(&ok);
        break;
    }
    return ok;
}

// Reverse of _fillMavlinkParamUnion: reads the member named by the MAVLink type and widens it to
// int or uint by its sign. On an unsupported type outValue is left unchanged.
bool ParameterManager::_mavlinkParamUnionToVariant(const ParamUnion &paramUnion, MAV_PARAM_TYPE mavType, QVariant &outValue)
{
    switch (mavType) {
    case MAV_PARAM_TYPE_UINT8: outValue = QVariant(static_cast<uint>(paramUnion.paramUint8)); return true;
    case MAV_PARAM_TYPE_INT8: outValue = QVariant(static_cast<int>(paramUnion.paramInt8)); return true;
    case MAV_PARAM_TYPE_UINT16: outValue = QVariant(static_cast<uint>(paramUnion.paramUint16)); return true;
    case MAV_PARAM_TYPE_INT16: outValue = QVariant(static_cast<int>(paramUnion.paramInt16)); return true;
    case MAV_PARAM_TYPE_UINT32: outValue = QVariant(static_cast<uint>(paramUnion.paramUint32)); return true;
    case MAV_PARAM_TYPE_INT32: outValue = QVariant(static_cast<int>(paramUnion.paramInt32)); return true;
    case MAV_PARAM_TYPE_REAL32: outValue = QVariant(paramUnion.paramFloat); return true;
    default:
        qCCritical(ParameterManagerLog) << "ParameterManager::_mavlinkParamUnionToVariant - unsupported MAV_PARAM_TYPE" << static_cast<int>(mavType);
        return false;
    }
}

// Produces one of two wire forms. Bytewise, an int32 of 1 puts the bits 0x00000001 into the float
// field; with C cast encoding the same field holds the number 1.0. Sender and receiver must agree
// on the form, so _decodeWireValue asks the same _cCastEncoding.
bool ParameterManager::_encodeWireValue(FactMetaData::ValueType_t valueType, const QVariant &rawValue, ParamUnion &paramUnion) const
{
    // Runs for both forms, because its range check also guards the cast below.
    if (!_fillMavlinkParamUnion(valueType, rawValue, paramUnion)) {
        return false;
    }
    if (_cCastEncoding() && (valueType != FactMetaData::valueTypeFloat)) {
        const bool isSigned = (valueType == FactMetaData::valueTypeInt8) || (valueType == FactMetaData::valueTypeInt16)
                              || (valueType == FactMetaData::valueTypeInt32);
        // The sign picks the conversion: 3000000000 is a valid uint32 but too large for an int,
        // and -5 has no unsigned form. A float holds whole numbers exactly only up to 16777216,
        // beyond which neighbours may round together.
        paramUnion.paramFloat = isSigned ? static_cast<float>(rawValue.toInt()) : static_cast<float>(rawValue.toUInt());
    }
    return true;
}

bool ParameterManager::_decodeWireValue(float wire, MAV_PARAM_TYPE mavType, QVariant &outValue) const
{
    // In this form an invalid variant is the sign of failure, so outValue may be replaced even
    // when the result is false.
    if (_cCastEncoding()) {
        outValue = _cCastToVariant(wire, mavType);
        return outValue.isValid();
    }
    ParamUnion paramUnion{};
    // The float member is only a carrier for the four bytes here. The member for mavType then
    // reads the same bits back as the real value.
    paramUnion.paramFloat = wire;
    return _mavlinkParamUnionToVariant(paramUnion, mavType, outValue);
}
