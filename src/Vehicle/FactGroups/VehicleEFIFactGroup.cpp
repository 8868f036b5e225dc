/*
 * Copies the fields of EFI_STATUS into facts, one field to one fact. All facts are set to not a
 * number at construction, and handleMessage then overwrites the whole set from each message before
 * marking the telemetry available. Health is the one field translated here, since one of its codes
 * means unknown; the others are passed on without scaling, either directly or through the base
 * class's _setReading.
 */
#include "VehicleEFIFactGroup.h"

#include <cmath>
#include <limits>

VehicleEFIFactGroup::VehicleEFIFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/EFIFact.json"), parent)
    , _healthFact(0, QStringLiteral("health"), FactMetaData::valueTypeInt8)
    , _ecuIndexFact(0, QStringLiteral("ecuIndex"), FactMetaData::valueTypeFloat)
    , _rpmFact(0, QStringLiteral("rpm"), FactMetaData::valueTypeFloat)
    , _fuelConsumedFact(0, QStringLiteral("fuelConsumed"), FactMetaData::valueTypeFloat)
    , _fuelFlowFact(0, QStringLiteral("fuelFlow"), FactMetaData::valueTypeFloat)
    , _engineLoadFact(0, QStringLiteral("engineLoad"), FactMetaData::valueTypeFloat)
    , _throttlePosFact(0, QStringLiteral("throttlePos"), FactMetaData::valueTypeFloat)
    , _sparkTimeFact(0, QStringLiteral("sparkTime"), FactMetaData::valueTypeFloat)
    , _baroPressFact(0, QStringLiteral("baroPress"), FactMetaData::valueTypeFloat)
    , _intakePressFact(0, QStringLiteral("intakePress"), FactMetaData::valueTypeFloat)
    , _intakeTempFact(0, QStringLiteral("intakeTemp"), FactMetaData::valueTypeFloat)
    , _cylinderTempFact(0, QStringLiteral("cylinderTemp"), FactMetaData::valueTypeFloat)
    , _ignTimeFact(0, QStringLiteral("ignTime"), FactMetaData::valueTypeFloat)
    , _injTimeFact(0, QStringLiteral("injTime"), FactMetaData::valueTypeFloat)
    , _exGasTempFact(0, QStringLiteral("exGasTemp"), FactMetaData::valueTypeFloat)
    , _throttleOutFact(0, QStringLiteral("throttleOut"), FactMetaData::valueTypeFloat)
    , _ptCompFact(0, QStringLiteral("ptComp"), FactMetaData::valueTypeFloat)
    , _ignVoltageFact(0, QStringLiteral("ignVoltage"), FactMetaData::valueTypeFloat)
    , _fuelPressureFact(0, QStringLiteral("fuelPressure"), FactMetaData::valueTypeFloat)
{
    // Each name repeats the one given to the fact's constructor; a new fact needs its initializer,
    // this registration, a starting value below and a line in handleMessage.
    _addFact(&_healthFact, QStringLiteral("health"));
    _addFact(&_ecuIndexFact, QStringLiteral("ecuIndex"));
    _addFact(&_rpmFact, QStringLiteral("rpm"));
    _addFact(&_fuelConsumedFact, QStringLiteral("fuelConsumed"));
    _addFact(&_fuelFlowFact, QStringLiteral("fuelFlow"));
    _addFact(&_engineLoadFact, QStringLiteral("engineLoad"));
    _addFact(&_throttlePosFact, QStringLiteral("throttlePos"));
    _addFact(&_sparkTimeFact, QStringLiteral("sparkTime"));
    _addFact(&_baroPressFact, QStringLiteral("baroPress"));
    _addFact(&_intakePressFact, QStringLiteral("intakePress"));
    _addFact(&_intakeTempFact, QStringLiteral("intakeTemp"));
    _addFact(&_cylinderTempFact, QStringLiteral("cylinderTemp"));
    _addFact(&_ignTimeFact, QStringLiteral("ignTime"));
    // Registered ahead of injTime, the reverse of the order in which the two fields are declared.
    _addFact(&_exGasTempFact, QStringLiteral("exGasTemp"));
    _addFact(&_injTimeFact, QStringLiteral("injTime"));
    _addFact(&_throttleOutFact, QStringLiteral("throttleOut"));
    _addFact(&_ptCompFact, QStringLiteral("ptComp"));
    _addFact(&_ignVoltageFact, QStringLiteral("ignVoltage"));
    _addFact(&_fuelPressureFact, QStringLiteral("fuelPressure"));

    // Until a message arrives there is nothing to report, and a zero could pass for a measurement:
    // 0 rpm would look like a stopped engine.
    _healthFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _ecuIndexFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _rpmFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _fuelConsumedFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _fuelFlowFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _engineLoadFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _throttlePosFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _sparkTimeFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _baroPressFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _intakePressFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _intakeTempFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _cylinderTempFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _ignTimeFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _injTimeFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _exGasTempFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _throttleOutFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _ptCompFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _ignVoltageFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _fuelPressureFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
}

// Lists the id that handleMessage decodes; the two must be changed together.
bool VehicleEFIFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_EFI_STATUS:
        return true;
    default:
        return false;
    }
}

void VehicleEFIFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    // The decoder trusts its caller about the message type, so without this return a different
    // payload would fill the engine facts with unrelated bytes.
    if (message.msgid != MAVLINK_MSG_ID_EFI_STATUS) {
        return;
    }
    // A local copy of the payload, filled completely by the decoder before any field is read.
    mavlink_efi_status_t efi;
    mavlink_msg_efi_status_decode(&message, &efi);

    constexpr uint8_t healthUnknown = 127;
    // Code 127 becomes not a number, while 1 stays the integer 1. Both branches are wrapped in
    // QVariant because a bare double beside an integer would make the conditional convert the
    // health code to double as well.
    _healthFact.setRawValue(efi.health == healthUnknown ? QVariant(std::numeric_limits<double>::quiet_NaN()) : QVariant(efi.health));
    // The message carries the index as a float, which is why the fact is a float too.
    _ecuIndexFact.setRawValue(efi.ecu_index);
    // The values passed to _setReading take the base class's handling of readings; the fields
    // written with setRawValue bypass it. Keep that split in mind when moving a field from one
    // form to the other.
    _setReading(_rpmFact, efi.rpm);
    _setReading(_fuelConsumedFact, efi.fuel_consumed);
    _setReading(_fuelFlowFact, efi.fuel_flow);
    _setReading(_engineLoadFact, efi.engine_load);
    _setReading(_throttlePosFact, efi.throttle_position);
    // The fact's name is shorter than its source: this is the dwell time of the spark, not its
    // timing, which goes to ignTime.
    _setReading(_sparkTimeFact, efi.spark_dwell_time);
    _setReading(_baroPressFact, efi.barometric_pressure);
    _setReading(_intakePressFact, efi.intake_manifold_pressure);
    _setReading(_intakeTempFact, efi.intake_manifold_temperature);
    _setReading(_cylinderTempFact, efi.cylinder_head_temperature);
    // Written directly: timing is a crank angle, for which zero and negative values are
    // meaningful.
    _ignTimeFact.setRawValue(efi.ignition_timing);
    _setReading(_injTimeFact, efi.injection_time);
    _setReading(_exGasTempFact, efi.exhaust_gas_temperature);
    // The commanded output, kept apart from the measured throttle_position above.
    _setReading(_throttleOutFact, efi.throttle_out);
    _ptCompFact.setRawValue(efi.pt_compensation);
    _ignVoltageFact.setRawValue(efi.ignition_voltage);
    _setReading(_fuelPressureFact, efi.fuel_pressure);
    // Comes last so that anything reacting to availability sees a full set of values from one
    // message.
    _setTelemetryAvailable(true);
}
