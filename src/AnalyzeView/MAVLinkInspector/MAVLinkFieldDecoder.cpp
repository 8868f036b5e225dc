/*
 * Turns the raw payload of a MAVLink message into text and numbers, guided by the field
 * descriptors of the generated message tables. Reads go through a zero-filled 256-byte copy of the
 * payload and are copied out by type, so a value may start at any offset. A small table names the
 * field that separates the streams of a message; it is resolved to descriptors once, on first use.
 * decode() fills number and text together, and takes integer text from the raw bytes instead of
 * from the double.
 */
#include "MAVLinkFieldDecoder.h"

#include "MOXNumberText.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QTimeZone>

#include <cmath>
#include <cstring>

namespace MAVLinkFieldDecoder {

namespace {

// A float32 value with the fewest significant digits that read back as the same float, so that
// 0.1f reads "0.1" and not the digits of its double widening.
QString floatText(float number)
{
    // Infinity and NaN skip the search below; NaN never compares equal to itself, so no digit
    // count would match.
    if (!std::isfinite(number)) {
        return QString::number(static_cast<double>(number));
    }
    // In plain notation (10, not 1e+01) while that stays short.
    for (int digits = 1; digits < 9; ++digits) {
        // For 0.1f a single digit gives "0.1", which reads back as the same float, so the loop
        // ends at once.
        const QString text = QString::number(static_cast<double>(number), 'g', digits);
        if (text.toFloat() == number) {
            return MOXNumberText::readable(text);
        }
    }
    // Nine significant digits are enough to identify any float32, so no comparison is needed here.
    return MOXNumberText::readable(QString::number(static_cast<double>(number), 'g', 9));
}

// The payload field that names the instance of each message that has one.
struct InstanceRow {
    uint32_t msgid;
    const char *fieldName;
};

// Each message id appears once, since a second row would overwrite the first in the hash. The
// names must match the generated field names exactly, because they are compared with strcmp.
constexpr InstanceRow instanceRows[] = {
    {27, "id"}, {105, "id"}, {132, "id"}, {147, "id"}, {295, "id"}, {296, "id"}, {334, "id"},
    {369, "id"}, {370, "id"}, {371, "id"}, {372, "id"}, {441, "id"}, {511, "id"}, {516, "id"},
    {517, "id"}, {11038, "id"}, {11039, "id"}, {12920, "id"},
    {36, "port"},
    {106, "sensor_id"}, {52505, "sensor_id"},
    {191, "compass_id"}, {192, "compass_id"},
    {194, "axis"}, {11010, "axis"},
    {232, "gps_id"},
    {250, "name"}, {251, "name"}, {252, "name"}, {11060, "name"},
    {261, "storage_id"},
    {269, "stream_id"}, {270, "stream_id"}, {277, "stream_id"},
    {280, "gimbal_device_id"}, {281, "gimbal_device_id"}, {282, "gimbal_device_id"}, {287, "gimbal_device_id"},
    {288, "gimbal_device_id"},
    {290, "index"}, {291, "index"},
    {350, "array_id"},
    {442, "ecu_index"},
    {513, "beacon_id"},
    {10151, "efi_index"},
    {11037, "obstacle_id"},
    {60010, "gimbal_id"}, {60011, "gimbal_id"}, {60012, "gimbal_id"}, {60013, "gimbal_id"}, {60014, "gimbal_id"},
    {254, "ind"},
};
// Pins the number of rows, so adding or removing one means changing this count too.
static_assert(std::size(instanceRows) == 52);

constexpr uint32_t systemTimeMsgId = 2;

/// Message id -> its instance field descriptor (only messages the tables know and whose field exists).
const QHash<uint32_t, const mavlink_field_info_t *> &instanceFields()
{
    // Built on the first call and then shared. The stored pointers lead into the generated tables,
    // which live as long as the program.
    static const QHash<uint32_t, const mavlink_field_info_t *> fields = [] {
        QHash<uint32_t, const mavlink_field_info_t *> result;
        for (const InstanceRow &row : instanceRows) {
            const mavlink_message_info_t *info = mavlink_get_message_info_by_id(row.msgid);
            // A message that the built dialect does not contain is skipped, so its lookups later
            // return null.
            if (!info) {
                continue;
            }
            for (unsigned int i = 0; i < info->num_fields; ++i) {
                if (std::strcmp(info->fields[i].name, row.fieldName) == 0) {
                    result.insert(row.msgid, &info->fields[i]);
                    break;
                }
            }
        }
        return result;
    }();
    return fields;
}

// Copies the bytes instead of casting the pointer, since a wire offset need not suit the alignment
// of T. It checks no bounds itself: callers test the range with fits() first.
template<typename T>
T readValue(const Payload &payload, unsigned int offset)
{
    T value;
    std::memcpy(&value, payload.at(offset), sizeof(T));
    return value;
}

// Tells whether `size` bytes from `offset` lie inside the 256-byte buffer. It subtracts instead of
// adding, because offset + size could wrap around to a small number. For example, 8 bytes at 248
// fit, while 8 bytes at 250 do not, as only 6 remain.
bool fits(unsigned int offset, unsigned int size)
{
    return (offset <= 256u) && (size <= 256u - offset);
}

// Formats from the field's own integer type, so 64-bit values keep all their digits. Char, float
// and double give an empty string.
QString integerText(const mavlink_field_info_t &field, const Payload &payload, unsigned int offset)
{
    switch (field.type) {
    case MAVLINK_TYPE_UINT8_T: return QString::number(readValue<uint8_t>(payload, offset));
    case MAVLINK_TYPE_INT8_T: return QString::number(readValue<int8_t>(payload, offset));
    case MAVLINK_TYPE_UINT16_T: return QString::number(readValue<uint16_t>(payload, offset));
    case MAVLINK_TYPE_INT16_T: return QString::number(readValue<int16_t>(payload, offset));
    case MAVLINK_TYPE_UINT32_T: return QString::number(readValue<uint32_t>(payload, offset));
    case MAVLINK_TYPE_INT32_T: return QString::number(readValue<int32_t>(payload, offset));
    case MAVLINK_TYPE_UINT64_T: return QString::number(readValue<uint64_t>(payload, offset));
    case MAVLINK_TYPE_INT64_T: return QString::number(readValue<int64_t>(payload, offset));
    default: return QString();
    }
}

} // namespace

Payload Payload::fromMessage(const mavlink_message_t &message)
{
    Payload payload;
    // The length comes from the message and is capped at the largest payload, so the copy cannot
    // run past the buffer. Bytes after it stay zero, which restores the trailing zeros that
    // MAVLink 2 leaves out.
    const size_t length = qMin<size_t>(message.len, MAVLINK_MAX_PAYLOAD_LEN);
    std::memcpy(payload.bytes.data(), _MAV_PAYLOAD(&message), length);
    return payload;
}

QString typeText(int typeCode)
{
    // The order follows the numbering of the MAVLINK_TYPE_ codes, from char at 0 to double at 10,
    // because the code is used directly as the index.
    static const char *const texts[] = {"char", "uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t",
                                        "int32_t", "uint64_t", "int64_t", "float", "double"};
    if ((typeCode < 0) || (typeCode >= static_cast<int>(std::size(texts)))) {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(texts[typeCode]);
}

const mavlink_field_info_t *instanceField(uint32_t msgid)
{
    return instanceFields().value(msgid, nullptr);
}

QString instanceValue(const mavlink_message_t &message)
{
    const mavlink_field_info_t *field = instanceField(message.msgid);
    if (!field) {
        return QString();
    }

    const unsigned int offset = field->wire_offset;
    const Payload payload = Payload::fromMessage(message);
    if (field->type == MAVLINK_TYPE_CHAR) {
        if (field->array_length > 0) {
            if (!fits(offset, field->array_length)) {
                return QString();
            }
            const char *text = payload.at(offset);
            // A name that fills its array has no terminating zero, so the search stops at the
            // array's length.
            const size_t length = strnlen(text, field->array_length);
            return QString::fromLatin1(text, static_cast<qsizetype>(length)).trimmed();
        }
        return QString(QChar::fromLatin1(*payload.at(offset)));
    }
    // Eight bytes is the widest integer, so one check covers each type integerText may read.
    if (!fits(offset, 8)) {
        return QString();
    }
    return integerText(*field, payload, offset);
}

Value decode(uint32_t msgid, const mavlink_field_info_t &field, int element, const Payload &payload)
{
    Value value;
    const unsigned int elementSize = mavlink_type_size(field.type);
    unsigned int offset = field.wire_offset;
    // Array elements lie back to back: element 3 of a uint16_t array at offset 4 is read at 4 + 3
    // * 2 = 10. A negative element leaves the offset at the start of the field.
    if (element >= 0) {
        offset += static_cast<unsigned int>(element) * elementSize;
    }
    const bool wholeCharArray = (field.type == MAVLINK_TYPE_CHAR) && (field.array_length > 0) && (element < 0);
    const unsigned int readSize = wholeCharArray ? field.array_length : elementSize;
    // Returns with `decoded` still false, so the caller can tell this from a value of zero.
    if ((elementSize == 0) || !fits(offset, readSize)) {
        return value;
    }

    const bool scalar = (field.array_length == 0);
    value.decoded = true;
    switch (field.type) {
    case MAVLINK_TYPE_CHAR:
        if (wholeCharArray) {
            const char *text = payload.at(offset);
            value.text = QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, field.array_length)));
        } else {
            // A zero byte becomes empty text instead of a string holding a null character.
            value.text = QString::fromUtf8(payload.at(offset), (*payload.at(offset) != 0) ? 1 : 0);
        }
        value.number = 0.0;
        break;
    case MAVLINK_TYPE_UINT8_T: value.number = readValue<uint8_t>(payload, offset); break;
    case MAVLINK_TYPE_INT8_T: value.number = readValue<int8_t>(payload, offset); break;
    case MAVLINK_TYPE_UINT16_T: value.number = readValue<uint16_t>(payload, offset); break;
    case MAVLINK_TYPE_INT16_T: value.number = readValue<int16_t>(payload, offset); break;
    case MAVLINK_TYPE_INT32_T: value.number = readValue<int32_t>(payload, offset); break;
    // A double holds integers exactly only up to 2^53, so the number of a larger 64-bit value is
    // rounded; its text is not.
    case MAVLINK_TYPE_INT64_T: value.number = static_cast<double>(readValue<int64_t>(payload, offset)); break;
    case MAVLINK_TYPE_UINT32_T: {
        const uint32_t raw = readValue<uint32_t>(payload, offset);
        value.number = raw;
        if ((msgid == systemTimeMsgId) && scalar) {
            // The milliseconds are read as a time of day, so 3661000 shows as 01:01:01. The hours
            // start again after a day: 90000000 ms, or 25 hours, shows as 01:00:00.
            value.text = QDateTime::fromMSecsSinceEpoch(raw, QTimeZone::utc()).toString(QStringLiteral("HH:mm:ss"));
        }
        break;
    }
    case MAVLINK_TYPE_UINT64_T: {
        const uint64_t raw = readValue<uint64_t>(payload, offset);
        value.number = static_cast<double>(raw);
        if ((msgid == systemTimeMsgId) && scalar) {
            // The field counts microseconds while QDateTime takes milliseconds; the fraction below
            // a millisecond is dropped.
            const qint64 ms = static_cast<qint64>(raw / 1000u);
            value.text = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy MM dd HH:mm:ss"));
        }
        break;
    }
    case MAVLINK_TYPE_FLOAT: {
        const float number = readValue<float>(payload, offset);
        value.number = number;
        value.text = floatText(number);
        break;
    }
    case MAVLINK_TYPE_DOUBLE: {
        const double number = readValue<double>(payload, offset);
        value.number = number;
        // Fifteen significant digits hide the rounding noise of binary fractions, so 0.1 does not
        // read 0.10000000000000001.
        value.text = MOXNumberText::readable(QString::number(number, 'g', 15));
        break;
    }
    default:
        value.decoded = false;
        return value;
    }
    // Integers arrive here without text, except for the times formatted above. They are formatted
    // from the payload, because 9007199254740993 would lose its last digit by way of value.number.
    // Empty char text is a valid result and stays empty.
    if (value.text.isEmpty() && (field.type != MAVLINK_TYPE_CHAR)) {
        value.text = integerText(field, payload, offset);
    }
    return value;
}

} // namespace MAVLinkFieldDecoder
