/*
 * Brings three MAVLink wind reports to one form: direction in degrees, horizontal speed and
 * vertical speed. handleMessage() branches on the id because WIND sends an angle, WIND_COV sends
 * vector components and HIGH_LATENCY2 sends packed integers. After a handled message it marks
 * telemetry as available.
 */
#include "VehicleWindFactGroup.h"

#include <cmath>
#include <limits>

VehicleWindFactGroup::VehicleWindFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/WindFact.json"), parent)
    , _directionFact(0, QStringLiteral("direction"), FactMetaData::valueTypeDouble)
    , _speedFact(0, QStringLiteral("speed"), FactMetaData::valueTypeDouble)
    , _verticalSpeedFact(0, QStringLiteral("verticalSpeed"), FactMetaData::valueTypeDouble)
{
    _addFact(&_directionFact, QStringLiteral("direction"));
    _addFact(&_speedFact, QStringLiteral("speed"));
    _addFact(&_verticalSpeedFact, QStringLiteral("verticalSpeed"));

    _directionFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _speedFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _verticalSpeedFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

bool VehicleWindFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_WIND:
    case MAVLINK_MSG_ID_WIND_COV:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        return true;
    default:
        return false;
    }
}

void VehicleWindFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_WIND: {
        mavlink_wind_t wind;
        mavlink_msg_wind_decode(&message, &wind);
        float direction = wind.direction;
        // A negative angle moves up by one turn: -90 becomes 270. Values from 0 upwards are left
        // as they are.
        if (direction < 0.0f) {
            direction += 360.0f;
        }
        _setReading(_directionFact, direction);
        _setReading(_speedFact, wind.speed);
        _setReading(_verticalSpeedFact, wind.speed_z);
        break;
    }
    case MAVLINK_MSG_ID_WIND_COV: {
        mavlink_wind_cov_t wind;
        mavlink_msg_wind_cov_decode(&message, &wind);
        // atan2 gives radians from -pi to pi, so x = 0, y = -5 becomes -90 degrees and then 270; x
        // = 3, y = 4 gives a speed of 5.
        float direction = std::atan2(wind.wind_y, wind.wind_x) * (180.0f / static_cast<float>(M_PI));
        if (direction < 0.0f) {
            direction += 360.0f;
        }
        _setReading(_directionFact, direction);
        _setReading(_speedFact, std::sqrt((wind.wind_x * wind.wind_x) + (wind.wind_y * wind.wind_y)));
        _setReading(_verticalSpeedFact, wind.wind_z);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency2;
        mavlink_msg_high_latency2_decode(&message, &highLatency2);
        // The heading arrives in steps of 2 degrees and the speed in fifths of a metre per second:
        // 135 gives 270 and 23 gives 4.6. The vertical speed isn't written and keeps its earlier
        // value.
        _setReading(_directionFact, highLatency2.wind_heading * 2.0);
        _setReading(_speedFact, highLatency2.windspeed / 5.0);
        break;
    }
    default:
        return;
    }
    _setTelemetryAvailable(true);
}
