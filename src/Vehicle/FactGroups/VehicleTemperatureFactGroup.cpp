/*
 * Turns five MAVLink messages into three temperature facts that start as NaN. handlesMessage()
 * names the accepted ids, and handleMessage() decodes the message, writes one fact and then marks
 * telemetry as available. The first fact has three sources: SCALED_PRESSURE and both high-latency
 * reports write it, so the latest of them wins.
 */
#include "VehicleTemperatureFactGroup.h"

#include <cmath>
#include <limits>

VehicleTemperatureFactGroup::VehicleTemperatureFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/TemperatureFact.json"), parent)
    , _temperature1Fact(0, QStringLiteral("temperature1"), FactMetaData::valueTypeDouble)
    , _temperature2Fact(0, QStringLiteral("temperature2"), FactMetaData::valueTypeDouble)
    , _temperature3Fact(0, QStringLiteral("temperature3"), FactMetaData::valueTypeDouble)
{
    _addFact(&_temperature1Fact, QStringLiteral("temperature1"));
    _addFact(&_temperature2Fact, QStringLiteral("temperature2"));
    _addFact(&_temperature3Fact, QStringLiteral("temperature3"));

    // NaN stands for no reading yet; a start value of 0 would look like a real temperature.
    _temperature1Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _temperature2Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _temperature3Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

bool VehicleTemperatureFactGroup::handlesMessage(uint32_t messageId) const
{
    // Lists the same ids as the switch in handleMessage(), so a new message needs a case in both.
    switch (messageId) {
    case MAVLINK_MSG_ID_SCALED_PRESSURE:
    case MAVLINK_MSG_ID_SCALED_PRESSURE2:
    case MAVLINK_MSG_ID_SCALED_PRESSURE3:
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        return true;
    default:
        return false;
    }
}

void VehicleTemperatureFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_SCALED_PRESSURE: {
        mavlink_scaled_pressure_t pressure;
        mavlink_msg_scaled_pressure_decode(&message, &pressure);
        // The pressure messages carry hundredths of a degree Celsius: 2534 gives 25.34. Dividing
        // by 100.0 rather than 100 keeps the fraction of the integer field.
        _setReading(_temperature1Fact, pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_SCALED_PRESSURE2: {
        mavlink_scaled_pressure2_t pressure;
        mavlink_msg_scaled_pressure2_decode(&message, &pressure);
        _setReading(_temperature2Fact, pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_SCALED_PRESSURE3: {
        mavlink_scaled_pressure3_t pressure;
        mavlink_msg_scaled_pressure3_decode(&message, &pressure);
        _setReading(_temperature3Fact, pressure.temperature / 100.0);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        // The high-latency field is already in whole degrees, so it isn't divided by 100.
        _setReading(_temperature1Fact, highLatency.temperature_air);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency2;
        mavlink_msg_high_latency2_decode(&message, &highLatency2);
        _setReading(_temperature1Fact, highLatency2.temperature_air);
        break;
    }
    default:
        // Returns before the availability flag below is set, so an unrelated message can't mark
        // the group as having data.
        return;
    }
    _setTelemetryAvailable(true);
}
