#include "MAVLinkTables.h"

#include <algorithm>
#include <cstring>

namespace MAVLinkTablesDetail {

struct MessageTable {
    // Ids below this are found through a direct index; telemetry is mostly among them.
    static constexpr uint32_t directIds = 1024;
    static constexpr uint16_t noEntry = 0xFFFF;

    const mavlink_msg_entry_t *entries = nullptr;
    size_t count = 0;
    uint16_t direct[directIds];

    MessageTable()
    {
        entries = mavlink_msg_entry_table(&count);
        std::fill(direct, direct + directIds, noEntry);
        for (size_t i = 0; i < count && i < noEntry; ++i) {
            if (entries[i].msgid < directIds) {
                direct[entries[i].msgid] = static_cast<uint16_t>(i);
            }
        }
    }
};

const MessageTable &messageTable()
{
    static const MessageTable table;
    return table;
}

bool nameLess(const char *a, const char *b)
{
    return std::strcmp(a, b) < 0;
}

} // namespace MAVLinkTablesDetail

const mavlink_msg_entry_t *mavlink_get_msg_entry(uint32_t msgid)
{
    const MAVLinkTablesDetail::MessageTable &table = MAVLinkTablesDetail::messageTable();
    if (msgid < MAVLinkTablesDetail::MessageTable::directIds) {
        const uint16_t index = table.direct[msgid];
        return index == MAVLinkTablesDetail::MessageTable::noEntry ? nullptr : &table.entries[index];
    }
    size_t low = 0;
    size_t high = table.count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const uint32_t id = table.entries[mid].msgid;
        if (id == msgid) {
            return &table.entries[mid];
        }
        if (id < msgid) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

unsigned int mavlink_type_size(mavlink_message_type_t type)
{
    switch (type) {
    case MAVLINK_TYPE_CHAR:
    case MAVLINK_TYPE_UINT8_T:
    case MAVLINK_TYPE_INT8_T:
        return 1;
    case MAVLINK_TYPE_UINT16_T:
    case MAVLINK_TYPE_INT16_T:
        return 2;
    case MAVLINK_TYPE_UINT32_T:
    case MAVLINK_TYPE_INT32_T:
    case MAVLINK_TYPE_FLOAT:
        return 4;
    case MAVLINK_TYPE_UINT64_T:
    case MAVLINK_TYPE_INT64_T:
    case MAVLINK_TYPE_DOUBLE:
        return 8;
    }
    return 0;
}

const mavlink_message_info_t *mavlink_get_message_infos(size_t *count)
{
    return mavlink_message_info_table(count, nullptr);
}

const mavlink_message_info_t *mavlink_get_message_info_by_id(uint32_t msgid)
{
    size_t count = 0;
    const mavlink_message_info_t *infos = mavlink_message_info_table(&count, nullptr);
    const mavlink_message_info_t *end = infos + count;
    const mavlink_message_info_t *it = std::lower_bound(infos, end, msgid,
        [](const mavlink_message_info_t &info, uint32_t id) { return info.msgid < id; });
    return (it != end && it->msgid == msgid) ? it : nullptr;
}

const mavlink_message_info_t *mavlink_get_message_info_by_name(const char *name)
{
    if (!name) {
        return nullptr;
    }
    size_t count = 0;
    const uint16_t *byName = nullptr;
    const mavlink_message_info_t *infos = mavlink_message_info_table(&count, &byName);
    const uint16_t *end = byName + count;
    const uint16_t *it = std::lower_bound(byName, end, name,
        [infos](uint16_t index, const char *key) { return MAVLinkTablesDetail::nameLess(infos[index].name, key); });
    return (it != end && std::strcmp(infos[*it].name, name) == 0) ? &infos[*it] : nullptr;
}

const mavlink_field_info_t *mavlink_get_field_info(const mavlink_message_info_t *info, const char *fieldName)
{
    if (!info || !fieldName) {
        return nullptr;
    }
    for (unsigned int i = 0; i < info->num_fields; ++i) {
        if (std::strcmp(info->fields[i].name, fieldName) == 0) {
            return &info->fields[i];
        }
    }
    return nullptr;
}

const mavlink_enum_info_t *mavlink_get_enum_infos(size_t *count)
{
    return mavlink_enum_info_table(count);
}

const mavlink_enum_info_t *mavlink_get_enum_info(const char *enumName)
{
    if (!enumName) {
        return nullptr;
    }
    size_t count = 0;
    const mavlink_enum_info_t *infos = mavlink_enum_info_table(&count);
    const mavlink_enum_info_t *end = infos + count;
    const mavlink_enum_info_t *it = std::lower_bound(infos, end, enumName,
        [](const mavlink_enum_info_t &info, const char *key) { return MAVLinkTablesDetail::nameLess(info.name, key); });
    return (it != end && std::strcmp(it->name, enumName) == 0) ? it : nullptr;
}

const char *mavlink_enum_value_name(const char *enumName, int64_t value)
{
    const mavlink_enum_info_t *info = mavlink_get_enum_info(enumName);
    if (!info) {
        return nullptr;
    }
    for (unsigned int i = 0; i < info->num_entries; ++i) {
        if (info->entries[i].value == value) {
            return info->entries[i].name;
        }
    }
    return nullptr;
}

bool mavlink_enum_value_from_name(const char *enumName, const char *entryName, int64_t *value)
{
    const mavlink_enum_info_t *info = mavlink_get_enum_info(enumName);
    if (!info || !entryName) {
        return false;
    }
    for (unsigned int i = 0; i < info->num_entries; ++i) {
        if (std::strcmp(info->entries[i].name, entryName) == 0) {
            if (value) {
                *value = info->entries[i].value;
            }
            return true;
        }
    }
    return false;
}
