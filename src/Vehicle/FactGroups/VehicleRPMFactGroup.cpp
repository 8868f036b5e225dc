/*
 * Collects rotation speeds from two different messages. RPM carries both its sensors at once and
 * fills rpmSensor1 and rpmSensor2; RAW_RPM carries one sensor per message and fills one of rpm1 to
 * rpm4, chosen by its index. The two sets never overwrite each other, so a vehicle may send either
 * message or both.
 */
#include "VehicleRPMFactGroup.h"

#include <iterator>
#include <cmath>
#include <limits>

VehicleRPMFactGroup::VehicleRPMFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/RPMFact.json"), parent)
    , _rpm1Fact(0, QStringLiteral("rpm1"), FactMetaData::valueTypeDouble)
    , _rpm2Fact(0, QStringLiteral("rpm2"), FactMetaData::valueTypeDouble)
    , _rpm3Fact(0, QStringLiteral("rpm3"), FactMetaData::valueTypeDouble)
    , _rpm4Fact(0, QStringLiteral("rpm4"), FactMetaData::valueTypeDouble)
    , _rpmSensor1Fact(0, QStringLiteral("rpmSensor1"), FactMetaData::valueTypeDouble)
    , _rpmSensor2Fact(0, QStringLiteral("rpmSensor2"), FactMetaData::valueTypeDouble)
{
    _addFact(&_rpm1Fact, QStringLiteral("rpm1"));
    _addFact(&_rpm2Fact, QStringLiteral("rpm2"));
    _addFact(&_rpm3Fact, QStringLiteral("rpm3"));
    _addFact(&_rpm4Fact, QStringLiteral("rpm4"));
    _addFact(&_rpmSensor1Fact, QStringLiteral("rpmSensor1"));
    _addFact(&_rpmSensor2Fact, QStringLiteral("rpmSensor2"));

    // Each fact stays NaN until its own sensor reports: if RAW_RPM comes with index 0 alone, rpm2
    // to rpm4 keep their NaN.
    _rpm1Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rpm2Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rpm3Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rpm4Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rpmSensor1Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _rpmSensor2Fact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

bool VehicleRPMFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_RPM:
    case MAVLINK_MSG_ID_RAW_RPM:
        return true;
    default:
        return false;
    }
}

void VehicleRPMFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_RPM: {
        mavlink_rpm_t rpm;
        mavlink_msg_rpm_decode(&message, &rpm);
        _setReading(_rpmSensor1Fact, rpm.rpm1);
        _setReading(_rpmSensor2Fact, rpm.rpm2);
        break;
    }
    case MAVLINK_MSG_ID_RAW_RPM: {
        mavlink_raw_rpm_t rawRpm;
        mavlink_msg_raw_rpm_decode(&message, &rawRpm);
        // The position in the array is the message's index, so index 2 writes rpm3.
        Fact *const facts[] = { &_rpm1Fact, &_rpm2Fact, &_rpm3Fact, &_rpm4Fact };
        // The index is a byte from the message and can be as high as 255; without this check it
        // could read past the array. From 4 up, nothing is stored.
        if (rawRpm.index < std::size(facts)) {
            _setReading(*facts[rawRpm.index], rawRpm.frequency);
        }
        break;
    }
    default:
        // Returning here skips the availability call below, so an unrelated message does not mark
        // the group as available.
        return;
    }
    _setTelemetryAvailable(true);
}
