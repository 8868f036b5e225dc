/*
 * Copies one MAVLink message, VIBRATION, into six facts: three vibration levels and three clipping
 * counters. handlesMessage() accepts that id alone, and handleMessage() checks it again before it
 * decodes, writes the facts unscaled and marks telemetry as available.
 */
#include "VehicleVibrationFactGroup.h"

#include <cmath>
#include <limits>

VehicleVibrationFactGroup::VehicleVibrationFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/VibrationFact.json"), parent)
    , _xAxisFact(0, QStringLiteral("xAxis"), FactMetaData::valueTypeDouble)
    , _yAxisFact(0, QStringLiteral("yAxis"), FactMetaData::valueTypeDouble)
    , _zAxisFact(0, QStringLiteral("zAxis"), FactMetaData::valueTypeDouble)
    , _clipCount1Fact(0, QStringLiteral("clipCount1"), FactMetaData::valueTypeUint32)
    , _clipCount2Fact(0, QStringLiteral("clipCount2"), FactMetaData::valueTypeUint32)
    , _clipCount3Fact(0, QStringLiteral("clipCount3"), FactMetaData::valueTypeUint32)
{
    _addFact(&_xAxisFact, QStringLiteral("xAxis"));
    _addFact(&_yAxisFact, QStringLiteral("yAxis"));
    _addFact(&_zAxisFact, QStringLiteral("zAxis"));
    _addFact(&_clipCount1Fact, QStringLiteral("clipCount1"));
    _addFact(&_clipCount2Fact, QStringLiteral("clipCount2"));
    _addFact(&_clipCount3Fact, QStringLiteral("clipCount3"));

    // Only the double facts get NaN as a mark for no reading yet; the clip counts are uint32,
    // which has no NaN.
    _xAxisFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _yAxisFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _zAxisFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

bool VehicleVibrationFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_VIBRATION:
        return true;
    default:
        return false;
    }
}

void VehicleVibrationFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    // Decoding doesn't check the id, so another message would be read as if its bytes were
    // vibration data.
    if (message.msgid != MAVLINK_MSG_ID_VIBRATION) {
        return;
    }
    mavlink_vibration_t vibration;
    mavlink_msg_vibration_decode(&message, &vibration);

    _setReading(_xAxisFact, vibration.vibration_x);
    _setReading(_yAxisFact, vibration.vibration_y);
    _setReading(_zAxisFact, vibration.vibration_z);
    // The message numbers the counters from 0 and the facts from 1: clipping_0 goes to clipCount1.
    _clipCount1Fact.setRawValue(vibration.clipping_0);
    _clipCount2Fact.setRawValue(vibration.clipping_1);
    _clipCount3Fact.setRawValue(vibration.clipping_2);
    _setTelemetryAvailable(true);
}
