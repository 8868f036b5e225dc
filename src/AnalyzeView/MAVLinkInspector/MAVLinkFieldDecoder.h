#pragma once

// Reads MAVLink payload fields as the inspector shows them: the instance value that separates the
// streams of one message (one BATTERY_STATUS per battery, one NAMED_VALUE_FLOAT per name), the
// type text of a field and the text and number of one field or array element. Pure functions over
// the generated message-information tables; every read stays inside a zero-extended copy of the
// payload, so short (MAVLink 2 trimmed) or hostile payloads are safe.

#include "MAVLinkLib.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>

namespace MAVLinkFieldDecoder {

/// A payload zero-extended to the largest MAVLink payload: bytes past the received length read 0.
struct Payload {
    std::array<char, 256> bytes{};

    static Payload fromMessage(const mavlink_message_t &message);
    const char *at(unsigned int offset) const { return bytes.data() + offset; }
};

struct Value {
    QString text;
    double number = 0.0;
    bool decoded = false;  ///< false for an unknown type code: the field keeps what it showed
};

/// "char", "uint8_t", ... "double"; "?" for any other code.
QString typeText(int typeCode);

/// The field whose value tells the streams of a message apart, or null for messages without one.
const mavlink_field_info_t *instanceField(uint32_t msgid);

/// The instance value of a received message: trimmed text of the instance field, decimal text of
/// an integer instance field (DEBUG's is its `ind` byte); empty for every other message.
QString instanceValue(const mavlink_message_t &message);

/// One field, or one element of a numeric array (element >= 0), of a known message.
/// SYSTEM_TIME's scalar times are shown as UTC dates and times of day. A char array is shown
/// whole: a string that fills its array has no terminating zero and loses no character.
Value decode(uint32_t msgid, const mavlink_field_info_t &field, int element, const Payload &payload);

} // namespace MAVLinkFieldDecoder
