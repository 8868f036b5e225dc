/*
 * Keeps the telemetry of a single motor controller as facts, filled from ESC_INFO and ESC_STATUS.
 * Both messages cover a run of four controllers starting at their index, so handleMessage first
 * asks _slotIn for this controller's place in the run and ignores the message if it has none. The
 * id set in the constructor decides that place.
 */
#include "EscStatusFactGroup.h"

#include <cmath>
#include <limits>

EscStatusFactGroup::EscStatusFactGroup(uint escIndex, QObject *parent)
    : FactGroupWithId(QStringLiteral(":/json/Vehicle/EscStatusFactGroup.json"), parent)
    , _rpmFact(0, QStringLiteral("rpm"), FactMetaData::valueTypeFloat)
    , _currentFact(0, QStringLiteral("current"), FactMetaData::valueTypeFloat)
    , _voltageFact(0, QStringLiteral("voltage"), FactMetaData::valueTypeFloat)
    , _countFact(0, QStringLiteral("count"), FactMetaData::valueTypeUint8)
    , _connectionTypeFact(0, QStringLiteral("connectionType"), FactMetaData::valueTypeUint8)
    , _infoFact(0, QStringLiteral("info"), FactMetaData::valueTypeUint8)
    , _failureFlagsFact(0, QStringLiteral("failureFlags"), FactMetaData::valueTypeUint16)
    , _errorCountFact(0, QStringLiteral("errorCount"), FactMetaData::valueTypeUint32)
    , _temperatureFact(0, QStringLiteral("temperature"), FactMetaData::valueTypeFloat)
{
    _addFact(&_rpmFact, QStringLiteral("rpm"));
    _addFact(&_currentFact, QStringLiteral("current"));
    _addFact(&_voltageFact, QStringLiteral("voltage"));
    _addFact(&_countFact, QStringLiteral("count"));
    _addFact(&_connectionTypeFact, QStringLiteral("connectionType"));
    _addFact(&_infoFact, QStringLiteral("info"));
    _addFact(&_failureFlagsFact, QStringLiteral("failureFlags"));
    _addFact(&_errorCountFact, QStringLiteral("errorCount"));
    _addFact(&_temperatureFact, QStringLiteral("temperature"));

    // The readings start at 0 and not at NaN, so a value of 0 alone doesn't show that a report has
    // come.
    _rpmFact.setRawValue(0);
    _currentFact.setRawValue(0);
    _voltageFact.setRawValue(0);
    _countFact.setRawValue(0);
    _connectionTypeFact.setRawValue(0);
    _infoFact.setRawValue(0);
    _failureFlagsFact.setRawValue(0);
    _errorCountFact.setRawValue(0);
    _temperatureFact.setRawValue(0);
    _idFact.setRawValue(escIndex);
}


// Gives the array position of this controller in a message starting at firstIndex, or -1 when it
// isn't covered. Controller 5 is at slot 1 of the message from 4, and gets -1 for the one from 0.
// The lower bound is tested before the subtraction, which would wrap in unsigned arithmetic.
int EscStatusFactGroup::_slotIn(uint firstIndex) const
{
    constexpr uint escsPerMessage = 4;
    const uint escId = _idFact.rawValue().toUInt();
    return ((escId >= firstIndex) && (escId < firstIndex + escsPerMessage)) ? static_cast<int>(escId - firstIndex) : -1;
}

// These ids must match the cases in handleMessage.
bool EscStatusFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_ESC_INFO:
    case MAVLINK_MSG_ID_ESC_STATUS:
        return true;
    default:
        return false;
    }
}

void EscStatusFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_ESC_INFO: {
        mavlink_esc_info_t info;
        mavlink_msg_esc_info_decode(&message, &info);
        const int slot = _slotIn(info.index);
        // A negative slot must not reach the arrays below, and a message about other controllers
        // mustn't mark this one's telemetry as available.
        if (slot < 0) {
            return;
        }
        // These three fields hold one value for the whole message, so each controller it covers
        // stores the same; the arrays after them are read at this controller's slot.
        _countFact.setRawValue(info.count);
        _connectionTypeFact.setRawValue(info.connection_type);
        _infoFact.setRawValue(info.info);
        _failureFlagsFact.setRawValue(info.failure_flags[slot]);
        _errorCountFact.setRawValue(info.error_count[slot]);
        _setReading(_temperatureFact, info.temperature[slot]);
        break;
    }
    case MAVLINK_MSG_ID_ESC_STATUS: {
        mavlink_esc_status_t status;
        mavlink_msg_esc_status_decode(&message, &status);
        const int slot = _slotIn(status.index);
        if (slot < 0) {
            return;
        }
        _rpmFact.setRawValue(status.rpm[slot]);
        _currentFact.setRawValue(status.current[slot]);
        _setReading(_voltageFact, status.voltage[slot]);
        break;
    }
    default:
        return;
    }
    // Either message is enough to get here, so the facts of the other one may still hold their
    // starting zeros.
    _setTelemetryAvailable(true);
}
