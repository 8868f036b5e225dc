/*
 * Decodes the vehicle's basic flight messages into named facts such as attitude, speeds, altitudes
 * and signal strength. handleMessage picks a decoder by message id, and each decoder writes its
 * facts and marks telemetry as available. Some values depend on earlier messages: the setpoints
 * are worked out from the last altitude and airspeed, the tuning altitude from the first VFR_HUD,
 * and ATTITUDE is ignored once a quaternion has arrived. Signal strength comes in separately
 * through updateRcRSSI and is smoothed there.
 */
#include "VehicleFactGroup.h"

#include "MOXMath.h"
#include "Vehicle.h"

#include <cmath>
#include <limits>

// A new fact needs both an initializer and an _addFact call under the same name; without the
// second the group does not know it. The tuning offset starts as NaN to mark that no reference
// altitude has been taken yet.
VehicleFactGroup::VehicleFactGroup(QObject *parent)
    : FactGroup(100, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _rollFact(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble)
    , _pitchFact(0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble)
    , _headingFact(0, QStringLiteral("heading"), FactMetaData::valueTypeDouble)
    , _rollRateFact(0, QStringLiteral("rollRate"), FactMetaData::valueTypeDouble)
    , _pitchRateFact(0, QStringLiteral("pitchRate"), FactMetaData::valueTypeDouble)
    , _yawRateFact(0, QStringLiteral("yawRate"), FactMetaData::valueTypeDouble)
    , _groundSpeedFact(0, QStringLiteral("groundSpeed"), FactMetaData::valueTypeDouble)
    , _airSpeedFact(0, QStringLiteral("airSpeed"), FactMetaData::valueTypeDouble)
    , _airSpeedSetpointFact(0, QStringLiteral("airSpeedSetpoint"), FactMetaData::valueTypeDouble)
    , _climbRateFact(0, QStringLiteral("climbRate"), FactMetaData::valueTypeDouble)
    , _altitudeRelativeFact(0, QStringLiteral("altitudeRelative"), FactMetaData::valueTypeDouble)
    , _altitudeAMSLFact(0, QStringLiteral("altitudeAMSL"), FactMetaData::valueTypeDouble)
    , _altitudeAboveTerrFact(0, QStringLiteral("altitudeAboveTerr"), FactMetaData::valueTypeDouble)
    , _altitudeTuningFact(0, QStringLiteral("altitudeTuning"), FactMetaData::valueTypeDouble)
    , _altitudeTuningSetpointFact(0, QStringLiteral("altitudeTuningSetpoint"), FactMetaData::valueTypeDouble)
    , _xTrackErrorFact(0, QStringLiteral("xTrackError"), FactMetaData::valueTypeDouble)
    , _rangeFinderDistFact(0, QStringLiteral("rangeFinderDist"), FactMetaData::valueTypeFloat)
    , _flightDistanceFact(0, QStringLiteral("flightDistance"), FactMetaData::valueTypeDouble)
    , _flightTimeFact(0, QStringLiteral("flightTime"), FactMetaData::valueTypeElapsedTimeInSeconds)
    , _distanceToHomeFact(0, QStringLiteral("distanceToHome"), FactMetaData::valueTypeDouble)
    , _timeToHomeFact(0, QStringLiteral("timeToHome"), FactMetaData::valueTypeDouble)
    , _missionItemIndexFact(0, QStringLiteral("missionItemIndex"), FactMetaData::valueTypeUint16)
    , _headingToNextWPFact(0, QStringLiteral("headingToNextWP"), FactMetaData::valueTypeDouble)
    , _distanceToNextWPFact(0, QStringLiteral("distanceToNextWP"), FactMetaData::valueTypeDouble)
    , _headingToHomeFact(0, QStringLiteral("headingToHome"), FactMetaData::valueTypeDouble)
    , _headingFromHomeFact(0, QStringLiteral("headingFromHome"), FactMetaData::valueTypeDouble)
    , _headingFromGCSFact(0, QStringLiteral("headingFromGCS"), FactMetaData::valueTypeDouble)
    , _distanceToGCSFact(0, QStringLiteral("distanceToGCS"), FactMetaData::valueTypeDouble)
    , _hobbsFact(0, QStringLiteral("hobbs"), FactMetaData::valueTypeString)
    , _throttlePctFact(0, QStringLiteral("throttlePct"), FactMetaData::valueTypeUint16)
    , _imuTempFact(0, QStringLiteral("imuTemp"), FactMetaData::valueTypeInt16)
    , _rcRSSIFact(0, QStringLiteral("rcRSSI"), FactMetaData::valueTypeUint8)
    , _altitudeTuningOffset(std::numeric_limits<float>::quiet_NaN())
{
    _addFact(&_rollFact, QStringLiteral("roll"));
    _addFact(&_pitchFact, QStringLiteral("pitch"));
    _addFact(&_headingFact, QStringLiteral("heading"));
    _addFact(&_rollRateFact, QStringLiteral("rollRate"));
    _addFact(&_pitchRateFact, QStringLiteral("pitchRate"));
    _addFact(&_yawRateFact, QStringLiteral("yawRate"));
    _addFact(&_groundSpeedFact, QStringLiteral("groundSpeed"));
    _addFact(&_airSpeedFact, QStringLiteral("airSpeed"));
    _addFact(&_airSpeedSetpointFact, QStringLiteral("airSpeedSetpoint"));
    _addFact(&_climbRateFact, QStringLiteral("climbRate"));
    _addFact(&_altitudeRelativeFact, QStringLiteral("altitudeRelative"));
    _addFact(&_altitudeAMSLFact, QStringLiteral("altitudeAMSL"));
    _addFact(&_altitudeAboveTerrFact, QStringLiteral("altitudeAboveTerr"));
    _addFact(&_altitudeTuningFact, QStringLiteral("altitudeTuning"));
    _addFact(&_altitudeTuningSetpointFact, QStringLiteral("altitudeTuningSetpoint"));
    _addFact(&_xTrackErrorFact, QStringLiteral("xTrackError"));
    _addFact(&_rangeFinderDistFact, QStringLiteral("rangeFinderDist"));
    _addFact(&_flightDistanceFact, QStringLiteral("flightDistance"));
    _addFact(&_flightTimeFact, QStringLiteral("flightTime"));
    _addFact(&_distanceToHomeFact, QStringLiteral("distanceToHome"));
    _addFact(&_timeToHomeFact, QStringLiteral("timeToHome"));
    _addFact(&_missionItemIndexFact, QStringLiteral("missionItemIndex"));
    _addFact(&_headingToNextWPFact, QStringLiteral("headingToNextWP"));
    _addFact(&_distanceToNextWPFact, QStringLiteral("distanceToNextWP"));
    _addFact(&_headingToHomeFact, QStringLiteral("headingToHome"));
    _addFact(&_headingFromHomeFact, QStringLiteral("headingFromHome"));
    _addFact(&_headingFromGCSFact, QStringLiteral("headingFromGCS"));
    _addFact(&_distanceToGCSFact, QStringLiteral("distanceToGCS"));
    _addFact(&_hobbsFact, QStringLiteral("hobbs"));
    _addFact(&_throttlePctFact, QStringLiteral("throttlePct"));
    _addFact(&_imuTempFact, QStringLiteral("imuTemp"));
    _addFact(&_rcRSSIFact, QStringLiteral("rcRSSI"));

    // Dashes stand in until a real value is set, so that no made-up reading is shown.
    _hobbsFact.setRawValue(QStringLiteral("\u2013\u2013\u2013\u2013:\u2013\u2013:\u2013\u2013"));
    // 255 means unknown, the same value updateRcRSSI publishes for a reading above 100.
    _rcRSSIFact.setRawValue(255);
}

VehicleFactGroup::~VehicleFactGroup() = default;

// Only the attitude handlers are given the vehicle, because they check which system and component
// sent the message. Other message ids are ignored without marking telemetry as available.
void VehicleFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_RAW_IMU:
        _handleRawImu(message);
        break;
    case MAVLINK_MSG_ID_ATTITUDE:
        _handleAttitude(vehicle, message);
        break;
    case MAVLINK_MSG_ID_ATTITUDE_QUATERNION:
        _handleAttitudeQuaternion(vehicle, message);
        break;
    case MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT:
        _handleNavControllerOutput(message);
        break;
    case MAVLINK_MSG_ID_VFR_HUD:
        _handleVfrHud(message);
        break;
    case MAVLINK_MSG_ID_ALTITUDE:
        _handleAltitude(message);
        break;
    case MAVLINK_MSG_ID_RANGEFINDER:
        _handleRangefinder(message);
        break;
    default:
        break;
    }
}

void VehicleFactGroup::_handleRawImu(const mavlink_message_t &message)
{
    mavlink_raw_imu_t rawImu;
    mavlink_msg_raw_imu_decode(&message, &rawImu);
    // The message carries hundredths of a degree Celsius, so 2350 becomes 23.5.
    _imuTempFact.setRawValue(rawImu.temperature == 0 ? 0 : rawImu.temperature * 0.01);
    _setTelemetryAvailable(true);
}

// Shared end of both attitude paths. Takes radians and stores roll and pitch in degrees within
// half a turn either way, and the heading as whole degrees counted up from 0. A yaw of -0.5 rad is
// -28.65 degrees, becomes 331.35 and is stored as 331.
void VehicleFactGroup::_handleAttitudeWorker(double rollRadians, double pitchRadians, double yawRadians)
{
    constexpr double radiansToDegrees = 57.29577951308232;
    // Angles are sent within one turn (yaw by some autopilots as 0..2 pi). Anything beyond a turn
    // either way is a broken reading, not an attitude: wrapping it would show a made-up angle,
    // so it stays unknown (NaN) instead.
    constexpr double oneTurn = 6.283185307179586 + 1e-3;
    // The small margin in oneTurn is needed because 2 pi as a float (6.2831855) is slightly larger
    // than as a double (6.2831853), and a full turn must still pass. A reading of 7.0 becomes NaN;
    // NaN and infinity fail the comparison and end as NaN too.
    const auto wrapped = [](double radians) {
        return std::fabs(radians) <= oneTurn ? double(wrapAngleToPi(radians)) : std::numeric_limits<double>::quiet_NaN();
    };
    const double roll = wrapped(rollRadians) * radiansToDegrees;
    const double pitch = wrapped(pitchRadians) * radiansToDegrees;
    double yaw = wrapped(yawRadians) * radiansToDegrees;
    // NaN is not below 0, so an unknown yaw skips this step and stays unknown.
    if (yaw < 0.0) {
        yaw += 360.0;
    }
    _setReading(_rollFact, roll);
    _setReading(_pitchFact, pitch);
    // Cut off, not rounded, so 359.7 shows as 359 instead of 360.
    _setReading(_headingFact, std::trunc(yaw));
}

void VehicleFactGroup::_handleAttitude(Vehicle *vehicle, const mavlink_message_t &message)
{
    // Besides messages from another system or component, this drops every ATTITUDE after the first
    // accepted ATTITUDE_QUATERNION. Otherwise a vehicle sending both would have two sources
    // overwriting the same facts in turn, and they differ when an offset is in use.
    if ((message.sysid != vehicle->id()) || (message.compid != vehicle->heartbeatComponentId()) || _receivingAttitudeQuaternion) {
        return;
    }
    mavlink_attitude_t attitude;
    mavlink_msg_attitude_decode(&message, &attitude);
    _handleAttitudeWorker(attitude.roll, attitude.pitch, attitude.yaw);
    _setTelemetryAvailable(true);
}

void VehicleFactGroup::_handleAttitudeQuaternion(Vehicle *vehicle, const mavlink_message_t &message)
{
    if ((message.sysid != vehicle->id()) || (message.compid != vehicle->heartbeatComponentId())) {
        return;
    }
    // Set only after the sender check, so a quaternion from another component, such as a gimbal,
    // cannot switch off the autopilot's ATTITUDE. None of the handlers here sets it back.
    _receivingAttitudeQuaternion = true;

    mavlink_attitude_quaternion_t attitudeQuaternion;
    mavlink_msg_attitude_quaternion_decode(&message, &attitudeQuaternion);

    // Quaternions as (w, x, y, z).
    float q[4] = {attitudeQuaternion.q1, attitudeQuaternion.q2, attitudeQuaternion.q3, attitudeQuaternion.q4};
    float rates[3] = {attitudeQuaternion.rollspeed, attitudeQuaternion.pitchspeed, attitudeQuaternion.yawspeed};
    const float *o = attitudeQuaternion.repr_offset_q;
    // The offset is optional and is all zeros when the sender does not use it. A real rotation has
    // length 1 and zeros have length 0, so 0.5 tells them apart with room for rounding. Applying
    // zeros would wipe out the attitude.
    const float offsetLength = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3]);
    if (offsetLength >= 0.5f) {
        // attitude = attitude * offset
        const float w = q[0] * o[0] - q[1] * o[1] - q[2] * o[2] - q[3] * o[3];
        const float x = q[0] * o[1] + q[1] * o[0] + q[2] * o[3] - q[3] * o[2];
        const float y = q[0] * o[2] - q[1] * o[3] + q[2] * o[0] + q[3] * o[1];
        const float z = q[0] * o[3] + q[1] * o[2] - q[2] * o[1] + q[3] * o[0];
        // Written back only now, because each of the four products reads all the old components.
        // With an offset of (1, 0, 0, 0) the result equals the original q.
        q[0] = w;
        q[1] = x;
        q[2] = y;
        q[3] = z;

        // rates rotated by the offset quaternion: v' = o v o*
        float dcm[3][3];
        // The rates need the same change of frame as the attitude, or they would refer to
        // different axes. For an offset of 90 degrees about y, (0.707, 0, 0.707, 0), rates of (1,
        // 0, 0) become (0, 0, -1): a roll rate is shown as a negative yaw rate.
        mavlink_quaternion_to_dcm(o, dcm);
        const float r0 = dcm[0][0] * rates[0] + dcm[0][1] * rates[1] + dcm[0][2] * rates[2];
        const float r1 = dcm[1][0] * rates[0] + dcm[1][1] * rates[1] + dcm[1][2] * rates[2];
        const float r2 = dcm[2][0] * rates[0] + dcm[2][1] * rates[1] + dcm[2][2] * rates[2];
        // Copied back after all three rows are done, since each row reads the three old rates.
        rates[0] = r0;
        rates[1] = r1;
        rates[2] = r2;
    }

    float roll = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    // Must follow the offset step, so that the angles describe the frame the operator is meant to
    // see.
    mavlink_quaternion_to_euler(q, &roll, &pitch, &yaw);
    _handleAttitudeWorker(roll, pitch, yaw);

    constexpr float radiansToDegrees = 57.29578f;
    // Rates do not go through the one-turn check of _handleAttitudeWorker, since a vehicle may
    // well spin faster than one turn per second. Only this handler fills them; plain ATTITUDE
    // updates the angles alone.
    _setReading(_rollRateFact, rates[0] * radiansToDegrees);
    _setReading(_pitchRateFact, rates[1] * radiansToDegrees);
    _setReading(_yawRateFact, rates[2] * radiansToDegrees);
    _setTelemetryAvailable(true);
}

void VehicleFactGroup::_handleNavControllerOutput(const mavlink_message_t &message)
{
    mavlink_nav_controller_output_t navControllerOutput;
    mavlink_msg_nav_controller_output_decode(&message, &navControllerOutput);
    // The message gives errors, not targets, so the setpoint is the current value minus the error:
    // at a tuning altitude of 12 with an error of -3 it is 15. The current value is the one left
    // by the last VFR_HUD, and the setpoint shares its zero point.
    _altitudeTuningSetpointFact.setRawValue(_altitudeTuningFact.rawValue().toDouble() - navControllerOutput.alt_error);
    _xTrackErrorFact.setRawValue(navControllerOutput.xtrack_error);
    // Follows the same rule with the last airspeed; while that is NaN, the setpoint is NaN as
    // well.
    _airSpeedSetpointFact.setRawValue(_airSpeedFact.rawValue().toDouble() - navControllerOutput.aspd_error);
    _distanceToNextWPFact.setRawValue(navControllerOutput.wp_dist);
    _setTelemetryAvailable(true);
}

void VehicleFactGroup::_handleVfrHud(const mavlink_message_t &message)
{
    mavlink_vfr_hud_t vfrHud;
    mavlink_msg_vfr_hud_decode(&message, &vfrHud);
    // A speed the vehicle does not know (NaN) stays unknown: showing it as 0 would tell the
    // operator the vehicle stands still.
    _setReading(_airSpeedFact, static_cast<double>(vfrHud.airspeed));
    _setReading(_groundSpeedFact, static_cast<double>(vfrHud.groundspeed));
    _setReading(_climbRateFact, static_cast<double>(vfrHud.climb));
    _throttlePctFact.setRawValue(static_cast<int16_t>(vfrHud.throttle));
    // The first known altitude becomes the zero point and is then kept. After a first value of
    // 488.0, a later 500.5 gives 12.5. If the first altitude is NaN the offset stays NaN, and the
    // next message tries again.
    if (std::isnan(_altitudeTuningOffset)) {
        _altitudeTuningOffset = vfrHud.alt;
    }
    _altitudeTuningFact.setRawValue(vfrHud.alt - _altitudeTuningOffset);
    // With the speed or the distance unknown, the previous time is left in place. Otherwise 300 m
    // at 15 m/s gives 20 seconds.
    if (!std::isnan(vfrHud.groundspeed)) {
        const double distanceToHome = _distanceToHomeFact.rawValue().toDouble();
        if (!std::isnan(distanceToHome)) {
            _timeToHomeFact.setRawValue(distanceToHome / vfrHud.groundspeed);
        }
    }
    _setTelemetryAvailable(true);
}

void VehicleFactGroup::_handleAltitude(const mavlink_message_t &message)
{
    mavlink_altitude_t altitude;
    mavlink_msg_altitude_decode(&message, &altitude);
    // Records that the vehicle sends ALTITUDE at all, so that it can be told apart from one whose
    // altitudes must come from other messages.
    _altitudeMessageAvailable = true;
    _setReading(_altitudeRelativeFact, altitude.altitude_relative);
    _setReading(_altitudeAMSLFact, altitude.altitude_amsl);
    _setTelemetryAvailable(true);
}

void VehicleFactGroup::_handleRangefinder(const mavlink_message_t &message)
{
    mavlink_rangefinder_t rangefinder;
    mavlink_msg_rangefinder_decode(&message, &rangefinder);
    // Here NaN is stored as 0, unlike the speeds in _handleVfrHud, so a distance of 0 can also
    // stand for no reading.
    _rangeFinderDistFact.setRawValue(std::isnan(rangefinder.distance) ? 0.0f : rangefinder.distance);
    _setTelemetryAvailable(true);
}

// Smooths readings of 0 to 100 with a running average and publishes whole percents. Anything above
// 100 is published as 255 but leaves the average alone, so smoothing resumes from the old level
// when valid readings return.
void VehicleFactGroup::updateRcRSSI(uint8_t rssi)
{
    if (rssi > 100) {
        if (_rcRSSIFact.rawValue().toInt() != 255) {
            _rcRSSIFact.setRawValue(255);
        }
        return;
    }
    // 255 in the store marks that no sample has been taken. Starting from the first reading avoids
    // a slow slide down from 255.
    if (_rcRSSIstore == 255.0) {
        _rcRSSIstore = rssi;
    }
    // A new reading counts for one tenth: with 80 stored, a reading of 55 gives 5.5 + 72 = 77.5,
    // published as 78.
    _rcRSSIstore = (rssi * 0.1) + (_rcRSSIstore * 0.9);
    // Rounding up alone would hold the display at 1, because the average only creeps towards 0
    // after the signal is lost; below 0.1 it is therefore shown as 0.
    const uint8_t published = (_rcRSSIstore < 0.1) ? 0 : static_cast<uint8_t>(std::ceil(_rcRSSIstore));
    // The fact is written only when the whole number changes, although the average moves with
    // nearly every reading.
    if (_rcRSSIFact.rawValue().toInt() != published) {
        _rcRSSIFact.setRawValue(published);
    }
}
