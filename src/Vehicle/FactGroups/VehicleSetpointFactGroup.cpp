/*
 * Converts the target attitude of ATTITUDE_TARGET from a quaternion, and its rates from radians,
 * into degrees. handleMessage does this in one pass: decode, quaternion to Euler angles, yaw wrap,
 * then scaling as the facts are written. No angle is carried over from one message to the next.
 */
#include "VehicleSetpointFactGroup.h"

#include <cmath>
#include <limits>

VehicleSetpointFactGroup::VehicleSetpointFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/SetpointFact.json"), parent)
    , _rollFact(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble)
    , _pitchFact(0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble)
    , _yawFact(0, QStringLiteral("yaw"), FactMetaData::valueTypeDouble)
    , _rollRateFact(0, QStringLiteral("rollRate"), FactMetaData::valueTypeDouble)
    , _pitchRateFact(0, QStringLiteral("pitchRate"), FactMetaData::valueTypeDouble)
    , _yawRateFact(0, QStringLiteral("yawRate"), FactMetaData::valueTypeDouble)
{
    _addFact(&_rollFact, QStringLiteral("roll"));
    _addFact(&_pitchFact, QStringLiteral("pitch"));
    _addFact(&_yawFact, QStringLiteral("yaw"));
    _addFact(&_rollRateFact, QStringLiteral("rollRate"));
    _addFact(&_pitchRateFact, QStringLiteral("pitchRate"));
    _addFact(&_yawRateFact, QStringLiteral("yawRate"));

    _rollFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _pitchFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _yawFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rollRateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _pitchRateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _yawRateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

bool VehicleSetpointFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_ATTITUDE_TARGET:
        return true;
    default:
        return false;
    }
}

void VehicleSetpointFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_ATTITUDE_TARGET) {
        return;
    }
    mavlink_attitude_target_t target;
    mavlink_msg_attitude_target_decode(&message, &target);

    // Degrees per radian, 180 / pi; it also turns radians per second into degrees per second.
    constexpr float radToDeg = 57.29578f;
    float roll = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    // The angles come back through the pointers in radians, with yaw between -pi and pi.
    mavlink_quaternion_to_euler(target.q, &roll, &pitch, &yaw);
    // Moves yaw to the range from 0 to 2 pi: -pi/2 becomes 3 pi/2 and is stored as 270 degrees.
    // This has to happen before the scaling, because the turn added is in radians. A NaN yaw fails
    // the comparison and stays NaN.
    if (yaw < 0.0f) {
        yaw += 2.0f * static_cast<float>(M_PI);
    }
    _setReading(_rollFact, roll * radToDeg);
    _setReading(_pitchFact, pitch * radToDeg);
    _setReading(_yawFact, yaw * radToDeg);
    // Rates keep their sign and are not wrapped: -0.5 rad/s becomes about -28.6 degrees per
    // second.
    _setReading(_rollRateFact, target.body_roll_rate * radToDeg);
    _setReading(_pitchRateFact, target.body_pitch_rate * radToDeg);
    _setReading(_yawRateFact, target.body_yaw_rate * radToDeg);
    _setTelemetryAvailable(true);
}
