/*
 * Turns each GENERATOR_STATUS message into facts for the user interface and unpacks its status
 * word into a list of single flags. The constructor registers the facts and blanks them with NaN;
 * handleMessage then overwrites them all from each message. The flag list is not written there: it
 * follows from the change signal of the status fact, which runs _updateGeneratorFlags.
 */
#include "VehicleGeneratorFactGroup.h"

#include <cmath>
#include <limits>

VehicleGeneratorFactGroup::VehicleGeneratorFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GeneratorFact.json"), parent)
    , _statusFact(0, QStringLiteral("status"), FactMetaData::valueTypeUint64)
    , _genSpeedFact(0, QStringLiteral("genSpeed"), FactMetaData::valueTypeUint16)
    , _batteryCurrentFact(0, QStringLiteral("batteryCurrent"), FactMetaData::valueTypeFloat)
    , _loadCurrentFact(0, QStringLiteral("loadCurrent"), FactMetaData::valueTypeFloat)
    , _powerGeneratedFact(0, QStringLiteral("powerGenerated"), FactMetaData::valueTypeFloat)
    , _busVoltageFact(0, QStringLiteral("busVoltage"), FactMetaData::valueTypeFloat)
    , _rectifierTempFact(0, QStringLiteral("rectifierTemp"), FactMetaData::valueTypeInt16)
    , _batCurrentSetpointFact(0, QStringLiteral("batCurrentSetpoint"), FactMetaData::valueTypeFloat)
    , _genTempFact(0, QStringLiteral("genTemp"), FactMetaData::valueTypeInt16)
    , _runtimeFact(0, QStringLiteral("runtime"), FactMetaData::valueTypeUint32)
    , _timeMaintenanceFact(0, QStringLiteral("timeMaintenance"), FactMetaData::valueTypeInt32)
{
    // Registered by address: the facts are members and live exactly as long as the group. Each
    // name matches the one its fact was built with above.
    _addFact(&_statusFact, QStringLiteral("status"));
    _addFact(&_genSpeedFact, QStringLiteral("genSpeed"));
    _addFact(&_batteryCurrentFact, QStringLiteral("batteryCurrent"));
    _addFact(&_loadCurrentFact, QStringLiteral("loadCurrent"));
    _addFact(&_powerGeneratedFact, QStringLiteral("powerGenerated"));
    _addFact(&_busVoltageFact, QStringLiteral("busVoltage"));
    _addFact(&_rectifierTempFact, QStringLiteral("rectifierTemp"));
    _addFact(&_batCurrentSetpointFact, QStringLiteral("batCurrentSetpoint"));
    _addFact(&_genTempFact, QStringLiteral("genTemp"));
    _addFact(&_runtimeFact, QStringLiteral("runtime"));
    _addFact(&_timeMaintenanceFact, QStringLiteral("timeMaintenance"));

    // NaN is set for the integer facts too, since a 0 could be taken for a real measurement. These
    // calls come before the connect below, so they do not run _updateGeneratorFlags and the flag
    // list starts out empty.
    _statusFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _genSpeedFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _batteryCurrentFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _loadCurrentFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _powerGeneratedFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _busVoltageFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _rectifierTempFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _batCurrentSetpointFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _genTempFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _runtimeFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _timeMaintenanceFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    (void) connect(&_statusFact, &Fact::rawValueChanged, this, &VehicleGeneratorFactGroup::_updateGeneratorFlags);
}

bool VehicleGeneratorFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_GENERATOR_STATUS:
        return true;
    default:
        return false;
    }
}

// Messages with another id leave the facts and the availability as they were, so a caller need not
// ask handlesMessage first.
void VehicleGeneratorFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_GENERATOR_STATUS) {
        return;
    }
    mavlink_generator_status_t generator;
    mavlink_msg_generator_status_decode(&message, &generator);

    // The integer fields cannot carry NaN. For the speed, the temperatures and the times the
    // largest value of the type means "unknown" and becomes NaN here: a rectifier_temperature of
    // 32767 turns into NaN, while 85 stays 85. The float fields are passed on as they come,
    // including a NaN from the sender.
    const QVariant nan(std::numeric_limits<double>::quiet_NaN());
    // The cast selects QVariant's quint64 constructor; uint64_t is unsigned long on some
    // platforms, which would make the call ambiguous.
    _statusFact.setRawValue(generator.status == UINT16_MAX ? nan : QVariant(static_cast<quint64>(generator.status)));
    _genSpeedFact.setRawValue(generator.generator_speed == UINT16_MAX ? nan : QVariant(generator.generator_speed));
    _batteryCurrentFact.setRawValue(generator.battery_current);
    _loadCurrentFact.setRawValue(generator.load_current);
    _powerGeneratedFact.setRawValue(generator.power_generated);
    _busVoltageFact.setRawValue(generator.bus_voltage);
    _rectifierTempFact.setRawValue(generator.rectifier_temperature == INT16_MAX ? nan : QVariant(generator.rectifier_temperature));
    _batCurrentSetpointFact.setRawValue(generator.bat_current_setpoint);
    _genTempFact.setRawValue(generator.generator_temperature == INT16_MAX ? nan : QVariant(generator.generator_temperature));
    _runtimeFact.setRawValue(generator.runtime == UINT32_MAX ? nan : QVariant(generator.runtime));
    _timeMaintenanceFact.setRawValue(generator.time_until_maintenance == INT32_MAX ? nan : QVariant(generator.time_until_maintenance));
    _setTelemetryAvailable(true);
}

void VehicleGeneratorFactGroup::_updateGeneratorFlags(const QVariant &value)
{
    // Keeps the low 32 bits of the status, enough for the flags read below.
    const int status = static_cast<int>(value.toLongLong());
    if (status == _lastStatus) {
        return;
    }
    _lastStatus = status;
    constexpr int flagCount = 23;
    _flagsListGenerator.clear();
    // Entry i of the list is bit i as 1 or 0, so the position carries the meaning: a status of 5
    // (binary 101) gives 1, 0, 1 and then twenty zeros. Higher bits are not listed. With flagCount
    // at 31 or less, 1 << bit stays a positive int.
    for (int bit = 0; bit < flagCount; ++bit) {
        _flagsListGenerator.append((status & (1 << bit)) ? 1 : 0);
    }
    // Sent once the list is complete, so a handler that reads flagsListGenerator gets the new
    // flags.
    emit flagsListGeneratorChanged();
}
