/*
 * Builds the MQTT wire form of a frame from its header, encoded length and data, and supplies the
 * big-endian helpers for packet fields.
 */
#include "MqttFrame.h"

namespace QMQTT {

QByteArray Frame::encodeLength(quint32 length)
{
    QByteArray out;
    if (length > 268435455U) {
        return out;
    }
    // 321 becomes 0xC1 0x02: the low seven bits are 0x41, flagged because 2 remains. Zero still
    // yields one byte.
    do {
        quint8 digit = quint8(length & 0x7F);
        length >>= 7;
        if (length > 0) {
            digit |= 0x80;
        }
        out.append(char(digit));
    } while (length > 0);
    return out;
}

QByteArray Frame::toByteArray() const
{
    QByteArray out;
    // Five extra bytes hold the header and the longest length encoding, four bytes.
    out.reserve(_data.size() + 5);
    out.append(char(_header));
    out.append(encodeLength(quint32(_data.size())));
    out.append(_data);
    return out;
}

void appendUint16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void appendField(QByteArray &out, const QByteArray &field)
{
    appendUint16(out, quint16(field.size()));
    out.append(field);
}

// Needs offset + 1 inside the array; the quint8 casts stop bytes from 0x80 up being sign-extended.
quint16 readUint16(const QByteArray &bytes, qsizetype offset)
{
    return quint16((quint8(bytes.at(offset)) << 8) | quint8(bytes.at(offset + 1)));
}

} // namespace QMQTT
