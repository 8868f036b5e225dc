#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>

namespace QMQTT {

/// One MQTT control packet: the fixed header's first byte and everything after the remaining
/// length (variable header and payload).
class Frame
{
public:
    Frame() = default;
    Frame(quint8 header, const QByteArray &data)
        : _header(header)
        , _data(data)
    {
    }

    quint8 header() const { return _header; }
    /// The packet type, the header's high nibble (1 CONNECT ... 14 DISCONNECT).
    quint8 type() const { return quint8(_header >> 4); }
    const QByteArray &data() const { return _data; }

    /// The packet in wire form: header byte, remaining length, data.
    QByteArray toByteArray() const;

    /// The variable-length encoding of a remaining length (7 bits per byte, least significant
    /// group first, high bit set while more bytes follow); empty for values above 268435455.
    static QByteArray encodeLength(quint32 length);

private:
    quint8 _header = 0;
    QByteArray _data;
};

/// Packet types (the header's high nibble).
enum PacketType : quint8 {
    Connect = 1,
    Connack = 2,
    Publish = 3,
    Subscribe = 8,
    Suback = 9,
    Pingreq = 12,
    Pingresp = 13,
    Disconnect = 14,
};

/// Appends an MQTT string or binary field (two length bytes, big-endian, then the bytes).
void appendField(QByteArray &out, const QByteArray &field);
void appendUint16(QByteArray &out, quint16 value);
quint16 readUint16(const QByteArray &bytes, qsizetype offset);

} // namespace QMQTT

Q_DECLARE_METATYPE(QMQTT::Frame)
