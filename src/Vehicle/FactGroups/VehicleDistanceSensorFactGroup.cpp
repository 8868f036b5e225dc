/*
 * Sorts DISTANCE_SENSOR readings into one fact per supported orientation and converts them from
 * centimetres to metres. handleMessage first picks the target fact from the orientation, then
 * writes the distance if there is one, and finally updates the range limits that all orientations
 * share.
 */
#include "VehicleDistanceSensorFactGroup.h"

#include <cmath>
#include <limits>

VehicleDistanceSensorFactGroup::VehicleDistanceSensorFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/DistanceSensorFact.json"), parent)
    , _rotationNoneFact(0, QStringLiteral("rotationNone"), FactMetaData::valueTypeDouble)
    , _rotationYaw45Fact(0, QStringLiteral("rotationYaw45"), FactMetaData::valueTypeDouble)
    , _rotationYaw90Fact(0, QStringLiteral("rotationYaw90"), FactMetaData::valueTypeDouble)
    , _rotationYaw135Fact(0, QStringLiteral("rotationYaw135"), FactMetaData::valueTypeDouble)
    , _rotationYaw180Fact(0, QStringLiteral("rotationYaw180"), FactMetaData::valueTypeDouble)
    , _rotationYaw225Fact(0, QStringLiteral("rotationYaw225"), FactMetaData::valueTypeDouble)
    , _rotationYaw270Fact(0, QStringLiteral("rotationYaw270"), FactMetaData::valueTypeDouble)
    , _rotationYaw315Fact(0, QStringLiteral("rotationYaw315"), FactMetaData::valueTypeDouble)
    , _rotationPitch90Fact(0, QStringLiteral("rotationPitch90"), FactMetaData::valueTypeDouble)
    , _rotationPitch270Fact(0, QStringLiteral("rotationPitch270"), FactMetaData::valueTypeDouble)
    , _minDistanceFact(0, QStringLiteral("minDistance"), FactMetaData::valueTypeDouble)
    , _maxDistanceFact(0, QStringLiteral("maxDistance"), FactMetaData::valueTypeDouble)
{
    // The registered names repeat those given to the facts' constructors above; change both
    // together.
    _addFact(&_rotationNoneFact, QStringLiteral("rotationNone"));
    _addFact(&_rotationYaw45Fact, QStringLiteral("rotationYaw45"));
    _addFact(&_rotationYaw90Fact, QStringLiteral("rotationYaw90"));
    _addFact(&_rotationYaw135Fact, QStringLiteral("rotationYaw135"));
    _addFact(&_rotationYaw180Fact, QStringLiteral("rotationYaw180"));
    _addFact(&_rotationYaw225Fact, QStringLiteral("rotationYaw225"));
    _addFact(&_rotationYaw270Fact, QStringLiteral("rotationYaw270"));
    _addFact(&_rotationYaw315Fact, QStringLiteral("rotationYaw315"));
    _addFact(&_rotationPitch90Fact, QStringLiteral("rotationPitch90"));
    _addFact(&_rotationPitch270Fact, QStringLiteral("rotationPitch270"));
    _addFact(&_minDistanceFact, QStringLiteral("minDistance"));
    _addFact(&_maxDistanceFact, QStringLiteral("maxDistance"));
}

// Must accept the same id that handleMessage checks for; a new message type has to be added in
// both places.
bool VehicleDistanceSensorFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_DISTANCE_SENSOR:
        return true;
    default:
        return false;
    }
}

void VehicleDistanceSensorFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    // Decoding does not verify the id, so this check keeps another message's bytes from being
    // taken for a distance.
    if (message.msgid != MAVLINK_MSG_ID_DISTANCE_SENSOR) {
        return;
    }
    mavlink_distance_sensor_t sensor;
    mavlink_msg_distance_sensor_decode(&message, &sensor);

    // Stays null for an orientation without a fact, which the code below uses to drop the
    // distance.
    Fact *distanceFact = nullptr;
    switch (sensor.orientation) {
    case MAV_SENSOR_ROTATION_NONE: distanceFact = &_rotationNoneFact; break;
    case MAV_SENSOR_ROTATION_YAW_45: distanceFact = &_rotationYaw45Fact; break;
    case MAV_SENSOR_ROTATION_YAW_90: distanceFact = &_rotationYaw90Fact; break;
    case MAV_SENSOR_ROTATION_YAW_135: distanceFact = &_rotationYaw135Fact; break;
    case MAV_SENSOR_ROTATION_YAW_180: distanceFact = &_rotationYaw180Fact; break;
    case MAV_SENSOR_ROTATION_YAW_225: distanceFact = &_rotationYaw225Fact; break;
    case MAV_SENSOR_ROTATION_YAW_270: distanceFact = &_rotationYaw270Fact; break;
    case MAV_SENSOR_ROTATION_YAW_315: distanceFact = &_rotationYaw315Fact; break;
    case MAV_SENSOR_ROTATION_PITCH_90: distanceFact = &_rotationPitch90Fact; break;
    case MAV_SENSOR_ROTATION_PITCH_270: distanceFact = &_rotationPitch270Fact; break;
    // Other MAVLink orientations, such as a roll rotation, end here.
    default: break;
    }
    if (distanceFact) {
        // The fields are whole centimetres; dividing by 100.0 rather than 100 keeps the fraction,
        // so 253 becomes 2.53 m and not 2.
        _setReading(*distanceFact, sensor.current_distance / 100.0);
    }
    // Written even when the orientation had no fact. If a sensor with a maximum of 1200 is
    // followed by one with 4000, maxDistance goes from 12 m to 40 m, whichever way each one
    // points.
    _setReading(_minDistanceFact, sensor.min_distance / 100.0);
    _setReading(_maxDistanceFact, sensor.max_distance / 100.0);
    // Set after the facts, so code that reacts to availability finds this message's values.
    _setTelemetryAvailable(true);
}
