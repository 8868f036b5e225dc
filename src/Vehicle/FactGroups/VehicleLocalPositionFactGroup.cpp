#include "VehicleLocalPositionFactGroup.h"

#include <cmath>
#include <limits>

VehicleLocalPositionFactGroup::VehicleLocalPositionFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/LocalPositionFact.json"), parent)
    , _xFact(0, QStringLiteral("x"), FactMetaData::valueTypeDouble)
    , _yFact(0, QStringLiteral("y"), FactMetaData::valueTypeDouble)
    , _zFact(0, QStringLiteral("z"), FactMetaData::valueTypeDouble)
    , _vxFact(0, QStringLiteral("vx"), FactMetaData::valueTypeDouble)
    , _vyFact(0, QStringLiteral("vy"), FactMetaData::valueTypeDouble)
    , _vzFact(0, QStringLiteral("vz"), FactMetaData::valueTypeDouble)
{
    _addFact(&_xFact, QStringLiteral("x"));
    _addFact(&_yFact, QStringLiteral("y"));
    _addFact(&_zFact, QStringLiteral("z"));
    _addFact(&_vxFact, QStringLiteral("vx"));
    _addFact(&_vyFact, QStringLiteral("vy"));
    _addFact(&_vzFact, QStringLiteral("vz"));

    _xFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _yFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _zFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _vxFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _vyFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _vzFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
}

void VehicleLocalPositionFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_LOCAL_POSITION_NED) {
        return;
    }
    mavlink_local_position_ned_t position;
    mavlink_msg_local_position_ned_decode(&message, &position);

    _xFact.setRawValue(position.x);
    _yFact.setRawValue(position.y);
    _zFact.setRawValue(position.z);
    _vxFact.setRawValue(position.vx);
    _vyFact.setRawValue(position.vy);
    _vzFact.setRawValue(position.vz);
    _setTelemetryAvailable(true);
}
