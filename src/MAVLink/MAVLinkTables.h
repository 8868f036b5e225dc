#pragma once

// Lookup tables generated from the MAVLink message definitions: the message table used by
// the frame layer (CRC_EXTRA, lengths, target fields), message and field metadata for the
// inspection tools, and the enumeration name tables.

#include <cstddef>
#include <cstdint>

#define MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM 0x01
#define MAV_MSG_ENTRY_FLAG_HAVE_TARGET_COMPONENT 0x02

struct mavlink_msg_entry_t {
    uint32_t msgid;
    uint8_t crc_extra;
    uint8_t min_msg_len;
    uint8_t max_msg_len;
    uint8_t flags;
    uint8_t target_system_ofs;
    uint8_t target_component_ofs;
};

enum mavlink_message_type_t : uint8_t {
    MAVLINK_TYPE_CHAR = 0,
    MAVLINK_TYPE_UINT8_T = 1,
    MAVLINK_TYPE_INT8_T = 2,
    MAVLINK_TYPE_UINT16_T = 3,
    MAVLINK_TYPE_INT16_T = 4,
    MAVLINK_TYPE_UINT32_T = 5,
    MAVLINK_TYPE_INT32_T = 6,
    MAVLINK_TYPE_UINT64_T = 7,
    MAVLINK_TYPE_INT64_T = 8,
    MAVLINK_TYPE_FLOAT = 9,
    MAVLINK_TYPE_DOUBLE = 10,
};

#define MAVLINK_FIELD_FLAG_EXTENSION 0x01 ///< the field is a MAVLink 2 extension
#define MAVLINK_FIELD_FLAG_BITMASK 0x02   ///< display="bitmask"
#define MAVLINK_FIELD_FLAG_INSTANCE 0x04  ///< instance="true"
#define MAVLINK_FIELD_FLAG_VERSION 0x08   ///< the protocol version byte of HEARTBEAT

struct mavlink_field_info_t {
    const char *name;
    const char *print_format;
    mavlink_message_type_t type;
    unsigned int array_length;      ///< 0 for a single value
    unsigned int wire_offset;
    unsigned int structure_offset;  ///< equal to wire_offset: the structs are packed in wire order
    const char *units;              ///< empty when the definition gives none
    const char *enum_name;          ///< empty when the field has no enumeration
    unsigned int flags;             ///< MAVLINK_FIELD_FLAG_*
};

struct mavlink_message_info_t {
    uint32_t msgid;
    const char *name;
    unsigned int num_fields;
    const mavlink_field_info_t *fields;  ///< in wire order, extensions last
};

struct mavlink_enum_entry_t {
    const char *name;
    int64_t value;
};

struct mavlink_enum_info_t {
    const char *name;
    bool bitmask;
    unsigned int num_entries;
    const mavlink_enum_entry_t *entries;
};

/// Message table entry of a message id (binary search), null for an unknown id.
const mavlink_msg_entry_t *mavlink_get_msg_entry(uint32_t msgid);
/// Size of a field type in bytes.
unsigned int mavlink_type_size(mavlink_message_type_t type);

const mavlink_message_info_t *mavlink_get_message_info_by_id(uint32_t msgid);
const mavlink_message_info_t *mavlink_get_message_info_by_name(const char *name);
/// All messages sorted by id.
const mavlink_message_info_t *mavlink_get_message_infos(size_t *count);
/// Field of a message by name, null when missing.
const mavlink_field_info_t *mavlink_get_field_info(const mavlink_message_info_t *info, const char *fieldName);

/// All enumerations sorted by name.
const mavlink_enum_info_t *mavlink_get_enum_infos(size_t *count);
const mavlink_enum_info_t *mavlink_get_enum_info(const char *enumName);
/// Entry name of a value of an enumeration, null when unknown.
const char *mavlink_enum_value_name(const char *enumName, int64_t value);
/// Value of an entry name; false when the enumeration or the entry is unknown.
bool mavlink_enum_value_from_name(const char *enumName, const char *entryName, int64_t *value);

// Provided by the generated tables.
const mavlink_msg_entry_t *mavlink_msg_entry_table(size_t *count);
const mavlink_message_info_t *mavlink_message_info_table(size_t *count, const uint16_t **byName);
const mavlink_enum_info_t *mavlink_enum_info_table(size_t *count);
