/*
 * Feeds POSITION_TARGET_LOCAL_NED messages into the facts inherited from LocalNedFactGroup, with a
 * JSON file of its own for the setpoint.
 */
#include "VehicleLocalPositionSetpointFactGroup.h"

VehicleLocalPositionSetpointFactGroup::VehicleLocalPositionSetpointFactGroup(QObject *parent)
    : LocalNedFactGroup(QStringLiteral(":/json/Vehicle/LocalPositionSetpointFact.json"), parent)
{
}

bool VehicleLocalPositionSetpointFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED:
        return true;
    default:
        return false;
    }
}

void VehicleLocalPositionSetpointFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    if (message.msgid != MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED) {
        return;
    }
    mavlink_position_target_local_ned_t target;
    mavlink_msg_position_target_local_ned_decode(&message, &target);
    // The measured position goes through a base call of the same name, so a change to that method
    // has to suit both message structs.
    _setPositionAndVelocity(target);
}
