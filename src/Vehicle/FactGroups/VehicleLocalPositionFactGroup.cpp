/*
 * Feeds LOCAL_POSITION_NED messages into the facts of the LocalNedFactGroup base class. This class
 * adds only the choice of message and of the JSON file; storing the position and velocity is left
 * to the base.
 */
#include "VehicleLocalPositionFactGroup.h"

VehicleLocalPositionFactGroup::VehicleLocalPositionFactGroup(QObject *parent)
    : LocalNedFactGroup(QStringLiteral(":/json/Vehicle/LocalPositionFact.json"), parent)
{
}

bool VehicleLocalPositionFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_LOCAL_POSITION_NED:
        return true;
    default:
        return false;
    }
}

void VehicleLocalPositionFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_LOCAL_POSITION_NED) {
        return;
    }
    mavlink_local_position_ned_t position;
    mavlink_msg_local_position_ned_decode(&message, &position);
    _setPositionAndVelocity(position);
}
