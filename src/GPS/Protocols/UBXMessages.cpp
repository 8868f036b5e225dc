/*
 * Holds the static knowledge about UBX messages and boards, and the byte-level helpers that read
 * and build them. The decoder passes each payload to acceptPayload first, which checks its size
 * against kRules and then its version and block count, so that later field reads and block loops
 * match the real layout. Labels, rules and boards are found by linear search in constant tables,
 * and lookups return pointers or references into these tables, which callers do not own. Reads
 * beyond a payload give 0 instead of failing.
 */
#include "UBXMessages.h"

#include <array>

namespace UBX {

namespace {

struct LabelEntry
{
    MessageId id;
    const char *label;
};

// The array size must grow with each added row; too small a size fails to compile.
constexpr std::array<LabelEntry, 38> kLabels{{
    {Msg::NavStatus, "UBX-NAV-STATUS"},   {Msg::NavDop, "UBX-NAV-DOP"},       {Msg::NavPvt, "UBX-NAV-PVT"},
    {Msg::NavHpPosLlh, "UBX-NAV-HPPOSLLH"}, {Msg::NavTimeGps, "UBX-NAV-TIMEGPS"}, {Msg::NavSvInfo, "UBX-NAV-SVINFO"},
    {Msg::NavSat, "UBX-NAV-SAT"},         {Msg::NavSvin, "UBX-NAV-SVIN"},     {Msg::NavEoe, "UBX-NAV-EOE"},
    {Msg::RxmSfrbx, "UBX-RXM-SFRBX"},     {Msg::RxmRawx, "UBX-RXM-RAWX"},     {Msg::InfError, "UBX-INF-ERROR"},
    {Msg::InfWarning, "UBX-INF-WARNING"}, {Msg::InfNotice, "UBX-INF-NOTICE"}, {Msg::InfDebug, "UBX-INF-DEBUG"},
    {Msg::AckNak, "UBX-ACK-NAK"},         {Msg::AckAck, "UBX-ACK-ACK"},       {Msg::CfgPrt, "UBX-CFG-PRT"},
    {Msg::CfgMsg, "UBX-CFG-MSG"},         {Msg::CfgRate, "UBX-CFG-RATE"},     {Msg::CfgNav5, "UBX-CFG-NAV5"},
    {Msg::CfgTmode3, "UBX-CFG-TMODE3"},   {Msg::CfgValset, "UBX-CFG-VALSET"}, {Msg::CfgValget, "UBX-CFG-VALGET"},
    {Msg::MonVer, "UBX-MON-VER"},         {Msg::MonHw, "UBX-MON-HW"},         {Msg::MonRf, "UBX-MON-RF"},
    {Msg::SecSig, "UBX-SEC-SIG"},         {Msg::Rtcm1005, "RTCM3-1005"},      {Msg::Rtcm1074, "RTCM3-1074"},
    {Msg::Rtcm1077, "RTCM3-1077"},        {Msg::Rtcm1084, "RTCM3-1084"},      {Msg::Rtcm1087, "RTCM3-1087"},
    {Msg::Rtcm1094, "RTCM3-1094"},        {Msg::Rtcm1097, "RTCM3-1097"},      {Msg::Rtcm1124, "RTCM3-1124"},
    {Msg::Rtcm1127, "RTCM3-1127"},        {Msg::Rtcm1230, "RTCM3-1230"},
}};

// Each row gives minimum and maximum size, the step between allowed sizes, and the itow offset.
// NAV-PVT may have 84 or 92 bytes. An offset of -1 means the message is not collected per epoch,
// even if its payload carries a time.
constexpr std::array<LengthRule, 17> kRules{{
    {Msg::NavPvt, 84, 92, 8, 0},       {Msg::NavHpPosLlh, 36, 36, 1, 4}, {Msg::NavStatus, 16, 16, 1, -1},
    {Msg::NavDop, 18, 18, 1, 0},       {Msg::NavSvin, 40, 40, 1, -1},    {Msg::NavEoe, 4, 4, 1, 0},
    {Msg::NavSat, 8, 3068, 12, -1},    {Msg::NavSvInfo, 8, 3068, 12, -1}, {Msg::MonVer, 40, 4090, 30, -1},
    {Msg::MonHw, 60, 60, 1, -1},       {Msg::MonRf, 28, 6124, 24, -1},   {Msg::SecSig, 4, 4096, 1, -1},
    {Msg::AckAck, 2, 2, 1, -1},        {Msg::AckNak, 2, 2, 1, -1},       {Msg::CfgValget, 4, 328, 1, -1},
    {Msg::CfgMsg, 8, 8, 1, -1},        {Msg::CfgTmode3, 40, 40, 1, -1},
}};

// The first row must stay the unknown board, because boardInfo falls back to it. Rows without a
// hardware version are skipped by boardForHardware; the decoder picks them from module or firmware
// text.
constexpr std::array<BoardInfo, 11> kBoards{{
    {0, nullptr, false, false, false, 100, false},
    {5, "00040005", false, true, false, 100, false},
    {6, "00040007", false, true, false, 100, false},
    {7, "00070000", false, true, false, 100, false},
    {8, "00080000", false, false, false, 100, false},
    {9, "00190000", false, true, false, 100, true},
    {10, nullptr, true, true, false, 200, true},
    {11, "000A0000", false, true, false, 100, true},
    {12, nullptr, true, true, true, 200, true},
    {13, nullptr, false, true, false, 100, true},
    {14, "000B0000", true, true, true, 100, true},
}};

// Checks what a size rule cannot: that the version is supported and the block count in the payload
// agrees with its length. A MON-RF with 2 blocks must have 52 bytes.
bool extraChecksPass(MessageId id, QByteArrayView p)
{
    switch (id) {
    case Msg::SecSig: {
        const quint8 version = u8(p, 0);
        if (version == 1) {
            return p.size() > 4;
        }
        if (version == 2 || version == 3) {
            return p.size() == 4 + 4 * qsizetype(u8(p, 3));
        }
        return false;
    }
    case Msg::NavSat:
        return u8(p, 4) == 1 && p.size() == 8 + 12 * qsizetype(u8(p, 5)); // version, numSvs
    case Msg::NavSvInfo:
        return p.size() == 8 + 12 * qsizetype(u8(p, 4));
    case Msg::MonRf: {
        const quint8 blocks = u8(p, 1);
        return u8(p, 0) == 0 && blocks >= 1 && p.size() == 28 + 24 * (qsizetype(blocks) - 1);
    }
    default:
        return true;
    }
}

} // namespace

QByteArray messageLabel(MessageId id)
{
    for (const LabelEntry &entry : kLabels) {
        if (entry.id == id) {
            return QByteArray(entry.label);
        }
    }
    // Unlisted ids get unpadded hex: class 0x0A, number 0x04 would read "UBX-0xa-0x4".
    QByteArray label("UBX-0x");
    label.append(QByteArray::number(messageClass(id), 16)).append("-0x").append(QByteArray::number(messageNumber(id), 16));
    return label;
}

const LengthRule *lengthRule(MessageId id)
{
    for (const LengthRule &rule : kRules) {
        if (rule.id == id) {
            return &rule;
        }
    }
    return nullptr;
}

bool acceptPayload(MessageId id, QByteArrayView payload)
{
    const LengthRule *rule = lengthRule(id);
    // Messages without a rule pass unchecked, so their handlers must not rely on a length.
    if (!rule) {
        return true;
    }
    const qsizetype size = payload.size();
    // The minimum is tested first, so the remainder is taken of a non-negative number. A NAV-PVT
    // of 88 bytes fails: 4 is not a multiple of 8.
    if (size < rule->minimum || size > rule->maximum || (size - rule->minimum) % rule->step != 0) {
        return false;
    }
    return extraChecksPass(id, payload);
}

const BoardInfo &boardInfo(quint8 code)
{
    for (const BoardInfo &row : kBoards) {
        if (row.code == code) {
            return row;
        }
    }
    return kBoards[0];
}

// Needs an exact match of the whole text; anything else gives 0, the unknown board.
quint8 boardForHardware(QByteArrayView hwVersion)
{
    for (const BoardInfo &row : kBoards) {
        if (row.hwVersion && hwVersion == QByteArrayView(row.hwVersion)) {
            return row.code;
        }
    }
    return 0;
}

QByteArray buildFrame(MessageId id, QByteArrayView payload)
{
    // Oversized payloads give an empty array, which callers have to check before sending.
    if (payload.size() > 4096) {
        return {};
    }
    QByteArray frame;
    frame.reserve(payload.size() + 8);
    frame.append(char(0xB5)).append(char(0x62));
    frame.append(char(messageClass(id))).append(char(messageNumber(id)));
    frame.append(char(payload.size() & 0xFF)).append(char((payload.size() >> 8) & 0xFF));
    frame.append(payload.data(), payload.size());
    quint8 a = 0;
    quint8 b = 0;
    // The checksum covers class, number, length and payload but not the two sync bytes, hence the
    // start at 2. Both sums wrap at 256. Class 0x0A, number 0x04 with no payload ends in 0x0E
    // 0x34.
    for (qsizetype i = 2; i < frame.size(); ++i) {
        a = quint8(a + quint8(frame[i]));
        b = quint8(b + a);
    }
    frame.append(char(a)).append(char(b));
    return frame;
}

// The other readers build on this bounds check, so a field that is cut short reads its absent
// bytes as 0.
quint8 u8(QByteArrayView p, qsizetype offset)
{
    return (offset >= 0 && offset < p.size()) ? quint8(p[offset]) : 0;
}

// Low byte first: 0x39 0x30 gives 12345.
quint16 u16(QByteArrayView p, qsizetype offset)
{
    return quint16(u8(p, offset) | (u8(p, offset + 1) << 8));
}

quint32 u32(QByteArrayView p, qsizetype offset)
{
    return quint32(u16(p, offset)) | (quint32(u16(p, offset + 2)) << 16);
}

qint32 i32(QByteArrayView p, qsizetype offset)
{
    return qint32(u32(p, offset));
}

// Reinterprets the byte as signed, as the fine position parts need: 0xF4 is -12.
qint8 i8(QByteArrayView p, qsizetype offset)
{
    return qint8(u8(p, offset));
}

} // namespace UBX
