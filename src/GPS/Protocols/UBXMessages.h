#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <optional>

/// UBX message identifiers, labels, payload rules and the u-blox board table.
namespace UBX {

/// Message class in the low byte, message id in the high byte (the id of a UBX GPSFrame).
using MessageId = quint16;

constexpr MessageId messageId(quint8 messageClass, quint8 id)
{
    return MessageId(messageClass | (id << 8));
}
constexpr quint8 messageClass(MessageId id) { return quint8(id & 0xFF); }
constexpr quint8 messageNumber(MessageId id) { return quint8(id >> 8); }

namespace Msg {
constexpr MessageId NavStatus = messageId(0x01, 0x03);
constexpr MessageId NavDop = messageId(0x01, 0x04);
constexpr MessageId NavPvt = messageId(0x01, 0x07);
constexpr MessageId NavHpPosLlh = messageId(0x01, 0x14);
constexpr MessageId NavTimeGps = messageId(0x01, 0x20);
constexpr MessageId NavSvInfo = messageId(0x01, 0x30);
constexpr MessageId NavSat = messageId(0x01, 0x35);
constexpr MessageId NavSvin = messageId(0x01, 0x3B);
constexpr MessageId NavEoe = messageId(0x01, 0x61);
constexpr MessageId RxmSfrbx = messageId(0x02, 0x13);
constexpr MessageId RxmRawx = messageId(0x02, 0x15);
constexpr MessageId InfError = messageId(0x04, 0x00);
constexpr MessageId InfWarning = messageId(0x04, 0x01);
constexpr MessageId InfNotice = messageId(0x04, 0x02);
constexpr MessageId InfDebug = messageId(0x04, 0x04);
constexpr MessageId AckNak = messageId(0x05, 0x00);
constexpr MessageId AckAck = messageId(0x05, 0x01);
constexpr MessageId CfgPrt = messageId(0x06, 0x00);
constexpr MessageId CfgMsg = messageId(0x06, 0x01);
constexpr MessageId CfgRate = messageId(0x06, 0x08);
constexpr MessageId CfgNav5 = messageId(0x06, 0x24);
constexpr MessageId CfgTmode3 = messageId(0x06, 0x71);
constexpr MessageId CfgValset = messageId(0x06, 0x8A);
constexpr MessageId CfgValget = messageId(0x06, 0x8B);
constexpr MessageId MonVer = messageId(0x0A, 0x04);
constexpr MessageId MonHw = messageId(0x0A, 0x09);
constexpr MessageId MonRf = messageId(0x0A, 0x38);
constexpr MessageId SecSig = messageId(0x27, 0x09);
constexpr MessageId Rtcm1005 = messageId(0xF5, 0x05);
constexpr MessageId Rtcm1074 = messageId(0xF5, 0x4A);
constexpr MessageId Rtcm1077 = messageId(0xF5, 0x4D);
constexpr MessageId Rtcm1084 = messageId(0xF5, 0x54);
constexpr MessageId Rtcm1087 = messageId(0xF5, 0x57);
constexpr MessageId Rtcm1094 = messageId(0xF5, 0x5E);
constexpr MessageId Rtcm1097 = messageId(0xF5, 0x61);
constexpr MessageId Rtcm1124 = messageId(0xF5, 0x7C);
constexpr MessageId Rtcm1127 = messageId(0xF5, 0x7F);
constexpr MessageId Rtcm1230 = messageId(0xF5, 0xE6);
} // namespace Msg

/// The name a frame is reported under: "UBX-NAV-PVT", or "UBX-0x1-0x7" for an unknown one.
QByteArray messageLabel(MessageId id);

/// Payload size rule of one message; `itowOffset` < 0 for messages handled at once.
struct LengthRule
{
    MessageId id = 0;
    quint16 minimum = 0;
    quint16 maximum = 0;
    quint16 step = 1;
    qint8 itowOffset = -1;
};

/// The message's rule, or nullptr when it has none.
const LengthRule *lengthRule(MessageId id);
/// Whether a payload passes the message's size rule and its extra structure checks.
bool acceptPayload(MessageId id, QByteArrayView payload);

/// One row of the board table.
struct BoardInfo
{
    quint8 code = 0;
    const char *hwVersion = nullptr; ///< nullptr: reached only through module or firmware text
    bool baseCapable = false;
    bool knownBoard = false;
    bool l5Override = false;
    quint16 measurementPeriodMs = 100;
    bool configInterface = false;
};

const BoardInfo &boardInfo(quint8 code);
/// The board code whose hardware version equals the text exactly; 0 when none.
quint8 boardForHardware(QByteArrayView hwVersion);

/// A whole UBX frame; empty when the payload is too large for one.
QByteArray buildFrame(MessageId id, QByteArrayView payload);

/// Little-endian readers that give 0 past the end.
quint8 u8(QByteArrayView p, qsizetype offset);
quint16 u16(QByteArrayView p, qsizetype offset);
quint32 u32(QByteArrayView p, qsizetype offset);
qint32 i32(QByteArrayView p, qsizetype offset);
qint8 i8(QByteArrayView p, qsizetype offset);

} // namespace UBX
