/*
 * Decodes battery reports into facts that the display can bind to. The constructor registers the
 * facts and sets their starting values; after that handleMessage fills them from BATTERY_STATUS,
 * if the id matches, or sets just the remaining charge from a high-latency report. Values a report
 * marks as unknown become NaN, so that they can't be mistaken for a real zero. The remaining
 * time's text follows its number through a signal, and the power is worked out from current and
 * voltage.
 */
#include "BatteryFactGroup.h"

#include <cmath>
#include <limits>

BatteryFactGroup::BatteryFactGroup(uint batteryId, QObject *parent)
    : FactGroupWithId(QStringLiteral(":/json/Vehicle/BatteryFact.json"), parent)
    , _batteryFunctionFact(0, QStringLiteral("batteryFunction"), FactMetaData::valueTypeUint8)
    , _batteryTypeFact(0, QStringLiteral("batteryType"), FactMetaData::valueTypeUint8)
    , _voltageFact(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble)
    , _currentFact(0, QStringLiteral("current"), FactMetaData::valueTypeDouble)
    , _mahConsumedFact(0, QStringLiteral("mahConsumed"), FactMetaData::valueTypeDouble)
    , _temperatureFact(0, QStringLiteral("temperature"), FactMetaData::valueTypeDouble)
    , _percentRemainingFact(0, QStringLiteral("percentRemaining"), FactMetaData::valueTypeDouble)
    , _timeRemainingFact(0, QStringLiteral("timeRemaining"), FactMetaData::valueTypeDouble)
    , _timeRemainingStrFact(0, QStringLiteral("timeRemainingStr"), FactMetaData::valueTypeString)
    , _chargeStateFact(0, QStringLiteral("chargeState"), FactMetaData::valueTypeUint8)
    , _instantPowerFact(0, QStringLiteral("instantPower"), FactMetaData::valueTypeDouble)
{
    _addFact(&_batteryFunctionFact, QStringLiteral("batteryFunction"));
    _addFact(&_batteryTypeFact, QStringLiteral("batteryType"));
    _addFact(&_voltageFact, QStringLiteral("voltage"));
    _addFact(&_currentFact, QStringLiteral("current"));
    _addFact(&_mahConsumedFact, QStringLiteral("mahConsumed"));
    _addFact(&_temperatureFact, QStringLiteral("temperature"));
    _addFact(&_percentRemainingFact, QStringLiteral("percentRemaining"));
    _addFact(&_timeRemainingFact, QStringLiteral("timeRemaining"));
    _addFact(&_timeRemainingStrFact, QStringLiteral("timeRemainingStr"));
    _addFact(&_chargeStateFact, QStringLiteral("chargeState"));
    _addFact(&_instantPowerFact, QStringLiteral("instantPower"));

    // The three enumerated values start at 0, while the measurements start at NaN, meaning that no
    // reading has come yet.
    _batteryFunctionFact.setRawValue(0);
    _batteryTypeFact.setRawValue(0);
    _voltageFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _currentFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _mahConsumedFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _temperatureFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _percentRemainingFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _timeRemainingFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _chargeStateFact.setRawValue(0);
    _instantPowerFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    // handleMessage compares this id with the one in each BATTERY_STATUS, so it decides which
    // battery the group follows.
    _idFact.setRawValue(batteryId);
    (void) connect(&_timeRemainingFact, &Fact::rawValueChanged, this, &BatteryFactGroup::_timeRemainingChanged);
}


namespace BatteryFactGroupDetail {

// The two cell arrays mark a missing cell differently. The extended cells are a MAVLink 2
// extension, which reads as zeros when the sender leaves it out, so 0 has to mean missing there.
constexpr uint16_t cellNotPresent = UINT16_MAX;
constexpr uint16_t extendedCellNotPresent = 0;

// Sum of the cell voltages up to the first missing cell; not a number when the first cell is
// missing.
double totalVoltage(const mavlink_battery_status_t &status)
{
    // Tested apart from the loop, which would otherwise return 0 V for a battery that reports no
    // cells at all.
    if (status.voltages[0] == cellNotPresent) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double total = 0.0;
    for (const uint16_t cell : status.voltages) {
        // Returning here also skips the extended cells, which count only when the whole first
        // array is filled. Cells of 4200 and 4100 followed by the marker give 8.3 V.
        if (cell == cellNotPresent) {
            return total;
        }
        total += cell / 1000.0;
    }
    for (const uint16_t cell : status.voltages_ext) {
        if (cell == extendedCellNotPresent) {
            break;
        }
        total += cell / 1000.0;
    }
    return total;
}

} // namespace BatteryFactGroupDetail

using namespace BatteryFactGroupDetail;

// Keep this list in step with the cases in handleMessage; an id missing from either one is
// reported as not handled or is ignored.
bool BatteryFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        return true;
    default:
        return false;
    }
}

void BatteryFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (message.msgid) {
    case MAVLINK_MSG_ID_BATTERY_STATUS: {
        mavlink_battery_status_t status;
        mavlink_msg_battery_status_decode(&message, &status);
        // Another battery's report leaves both the facts and the telemetry flag as they were.
        if (status.id != _idFact.rawValue().toUInt()) {
            return;
        }
        const double voltage = totalVoltage(status);
        _batteryFunctionFact.setRawValue(status.battery_function);
        _batteryTypeFact.setRawValue(status.type);
        // Hundredths of a degree: 2530 becomes 25.3, and INT16_MAX becomes NaN.
        _setReading(_temperatureFact, status.temperature == INT16_MAX ? nan : (status.temperature / 100.0));
        _setReading(_voltageFact, voltage);
        // Hundredths of an ampere: 1250 becomes 12.5, and -1 becomes NaN.
        _currentFact.setRawValue(status.current_battery == -1 ? nan : (status.current_battery / 100.0));
        _setReading(_mahConsumedFact, status.current_consumed == -1 ? nan : double(status.current_consumed));
        _setReading(_percentRemainingFact, status.battery_remaining == -1 ? nan : double(status.battery_remaining));
        // Zero means that no estimate was sent, so it isn't shown as a battery with no time left.
        _setReading(_timeRemainingFact, status.time_remaining == 0 ? nan : double(status.time_remaining));
        _chargeStateFact.setRawValue(status.charge_state);
        // Has to follow the update of _currentFact, which it reads back: 12.5 A at 8.3 V gives
        // 103.75 W. If either value is NaN, so is the power.
        _instantPowerFact.setRawValue(_currentFact.rawValue().toDouble() * voltage);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        // This report carries no battery id, so there is no id check and each group that gets it
        // takes the same charge. The field is unsigned, which is why unknown is UINT8_MAX here and
        // -1 in the signed field of HIGH_LATENCY2.
        _setReading(_percentRemainingFact, highLatency.battery_remaining == UINT8_MAX ? nan : double(highLatency.battery_remaining));
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency2;
        mavlink_msg_high_latency2_decode(&message, &highLatency2);
        _setReading(_percentRemainingFact, highLatency2.battery == -1 ? nan : double(highLatency2.battery));
        break;
    }
    default:
        return;
    }
    // Reached only when a report was applied; a foreign battery id or an unlisted message has
    // returned before this.
    _setTelemetryAvailable(true);
}

QString BatteryFactGroup::timeRemainingText(double seconds)
{
    // Must come before the cast, because converting NaN to an integer is undefined behaviour.
    if (std::isnan(seconds)) {
        return QStringLiteral("\u2013\u2013:\u2013\u2013:\u2013\u2013");
    }
    // Fractions of a second are cut off. 3725.9 becomes 3725 and prints as 01H:02M:05S; hours
    // don't roll over into days, so 360000 prints as 100H:00M:00S.
    const qint64 total = static_cast<qint64>(seconds);
    return QString::asprintf("%02lldH:%02lldM:%02lldS", total / 3600, (total % 3600) / 60, total % 60);
}

// Connected to _timeRemainingFact in the constructor, so code that changes the number need not
// touch the text.
void BatteryFactGroup::_timeRemainingChanged(const QVariant &value)
{
    _timeRemainingStrFact.setRawValue(timeRemainingText(value.toDouble()));
}
