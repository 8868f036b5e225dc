/*
 * Publishes the latest hygrometer reading: the constructor registers and presets the facts, and
 * handleMessage scales and stores each HYGROMETER_SENSOR message. One set of facts serves all
 * sensors, so hygrometerid tells whose reading is held.
 */
#include "VehicleHygrometerFactGroup.h"

#include <cmath>
#include <limits>

VehicleHygrometerFactGroup::VehicleHygrometerFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/HygrometerFact.json"), parent)
    , _temperatureFact(0, QStringLiteral("temperature"), FactMetaData::valueTypeDouble)
    , _humidityFact(0, QStringLiteral("humidity"), FactMetaData::valueTypeDouble)
    , _hygrometeridFact(0, QStringLiteral("hygrometerid"), FactMetaData::valueTypeUint16)
{
    _addFact(&_temperatureFact, QStringLiteral("temperature"));
    _addFact(&_humidityFact, QStringLiteral("humidity"));
    _addFact(&_hygrometeridFact, QStringLiteral("hygrometerid"));

    _temperatureFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _humidityFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    // The id starts at 0 rather than NaN, so it does not show by itself whether a reading has
    // arrived.
    _hygrometeridFact.setRawValue(0);
}

bool VehicleHygrometerFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_HYGROMETER_SENSOR:
        return true;
    default:
        return false;
    }
}

void VehicleHygrometerFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_HYGROMETER_SENSOR) {
        return;
    }
    mavlink_hygrometer_sensor_t hygrometer;
    mavlink_msg_hygrometer_sensor_decode(&message, &hygrometer);

    // The message carries hundredths: a raw 2315 becomes 23.15 degrees, and -550 becomes -5.5. The
    // floating-point divisor keeps the fraction that an integer division would drop.
    _setReading(_temperatureFact, hygrometer.temperature / 100.0f);
    _setReading(_humidityFact, hygrometer.humidity / 100.0);
    _hygrometeridFact.setRawValue(hygrometer.id);
    _setTelemetryAvailable(true);
}
