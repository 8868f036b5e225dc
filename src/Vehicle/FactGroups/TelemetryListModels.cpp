/*
 * Decides which batteries and ESCs a message concerns and builds the fact group for an id.
 * _shouldHandleMessage replaces the caller's id list and returns whether the message is relevant;
 * _createFactGroupWithId makes the matching group with the model as its parent.
 */
#include "TelemetryListModels.h"

#include "BatteryFactGroup.h"
#include "EscStatusFactGroup.h"
#include "MAVLinkLib.h"

BatteryFactGroupListModel::BatteryFactGroupListModel(QObject *parent)
    : FactGroupListModel("battery", parent)
{
}

bool BatteryFactGroupListModel::_shouldHandleMessage(const mavlink_message_t &message, QList<uint> &ids) const
{
    // Cleared before the switch, so the list is also empty when the result is false.
    ids.clear();
    switch (message.msgid) {
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        ids.append(mavlink_msg_battery_status_get_id(&message));
        return true;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        // These reports share id 0 with a BATTERY_STATUS whose id is 0, so both lead to the same
        // battery.
        ids.append(0);
        return true;
    default:
        return false;
    }
}

FactGroupWithId *BatteryFactGroupListModel::_createFactGroupWithId(uint id)
{
    return new BatteryFactGroup(id, this);
}

EscStatusFactGroupListModel::EscStatusFactGroupListModel(QObject *parent)
    : FactGroupListModel("escStatus", parent)
{
}

bool EscStatusFactGroupListModel::_shouldHandleMessage(const mavlink_message_t &message, QList<uint> &ids) const
{
    ids.clear();
    uint firstIndex = 0;
    switch (message.msgid) {
    case MAVLINK_MSG_ID_ESC_INFO:
        firstIndex = mavlink_msg_esc_info_get_index(&message);
        break;
    case MAVLINK_MSG_ID_ESC_STATUS:
        firstIndex = mavlink_msg_esc_status_get_index(&message);
        break;
    default:
        return false;
    }
    constexpr uint escsPerMessage = 4;
    // A first index of 4 yields ids 4, 5, 6 and 7. The sum is made in uint, so it does not wrap at
    // 255 as the message's 8-bit index would.
    for (uint offset = 0; offset < escsPerMessage; ++offset) {
        ids.append(firstIndex + offset);
    }
    return true;
}

FactGroupWithId *EscStatusFactGroupListModel::_createFactGroupWithId(uint id)
{
    return new EscStatusFactGroup(id, this);
}
