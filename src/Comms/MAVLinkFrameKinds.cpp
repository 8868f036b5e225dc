#include "MAVLinkFrameKinds.h"

#include "MAVLinkLib.h"
#include "MAVLinkTables.h"

#include <algorithm>

namespace MAVLinkFrameKinds {

namespace {

constexpr uint8_t mavlink1Start = 0xFE;
constexpr uint8_t mavlink2Start = 0xFD;
constexpr uint8_t signedFlag = 0x01;  // MAVLINK_IFLAG_SIGNED
constexpr int signatureBytes = 13;

/// Whether every frame of the block is whole and of a kind `matches` accepts; false for an
/// empty block or one that cannot be read.
template<typename Matches>
bool allFramesAre(const char *data, qsizetype size, Matches matches)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    if (size <= 0) {
        return false;
    }
    qsizetype offset = 0;
    while (offset < size) {
        const std::optional<FrameHeader> header = readFrameHeader(bytes + offset, size - offset);
        if (!header || (header->frameBytes > size - offset) || !matches(header->msgid)) {
            return false;
        }
        offset += header->frameBytes;
    }
    return true;
}

} // namespace


std::optional<FrameHeader> readFrameHeader(const uint8_t *bytes, qsizetype size)
{
    if (size < 8) {
        return std::nullopt;
    }
    FrameHeader header;
    header.payloadLength = bytes[1];
    if (bytes[0] == mavlink2Start) {
        if (size < 12) {
            return std::nullopt;
        }
        header.mavlink2 = true;
        header.isSigned = (bytes[2] & signedFlag) != 0;
        header.sysid = bytes[5];
        header.compid = bytes[6];
        header.msgid = uint32_t(bytes[7]) | (uint32_t(bytes[8]) << 8) | (uint32_t(bytes[9]) << 16);
        header.payloadStart = 10;
        header.frameBytes = 12 + header.payloadLength + ((bytes[2] & signedFlag) ? signatureBytes : 0);
        header.plainAddressing = !(bytes[2] & ~signedFlag);
    } else if (bytes[0] == mavlink1Start) {
        header.sysid = bytes[3];
        header.compid = bytes[4];
        header.msgid = bytes[5];
        header.payloadStart = 6;
        header.frameBytes = 8 + header.payloadLength;
    } else {
        return std::nullopt;
    }
    return header;
}

/// Messages the station sends again and again that no vehicle answers.
bool isNeverAnswered(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_HEARTBEAT:
    case MAVLINK_MSG_ID_REQUEST_DATA_STREAM:
    case MAVLINK_MSG_ID_MANUAL_CONTROL:
    case MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE:
    case MAVLINK_MSG_ID_GPS_INJECT_DATA:
    case MAVLINK_MSG_ID_GPS_RTCM_DATA:
        return true;
    default:
        return false;
    }
}

/// Messages an autopilot streams at its own rates. None is what a question of the station waits
/// for: a command's acknowledgement, a parameter, a mission item, a file's part, a log's, and
/// whatever the station asks by name (HOME_POSITION, AUTOPILOT_VERSION, MISSION_CURRENT and the
/// like) are not here.
bool isStreamedTelemetry(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_SYS_STATUS:
    case MAVLINK_MSG_ID_SYSTEM_TIME:
    case MAVLINK_MSG_ID_GPS_RAW_INT:
    case MAVLINK_MSG_ID_SCALED_IMU:
    case MAVLINK_MSG_ID_RAW_IMU:
    case MAVLINK_MSG_ID_SCALED_PRESSURE:
    case MAVLINK_MSG_ID_ATTITUDE:
    case MAVLINK_MSG_ID_ATTITUDE_QUATERNION:
    case MAVLINK_MSG_ID_LOCAL_POSITION_NED:
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
    case MAVLINK_MSG_ID_RC_CHANNELS_SCALED:
    case MAVLINK_MSG_ID_RC_CHANNELS_RAW:
    case MAVLINK_MSG_ID_SERVO_OUTPUT_RAW:
    case MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT:
    case MAVLINK_MSG_ID_RC_CHANNELS:
    case MAVLINK_MSG_ID_VFR_HUD:
    case MAVLINK_MSG_ID_ATTITUDE_TARGET:
    case MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED:
    case MAVLINK_MSG_ID_POSITION_TARGET_GLOBAL_INT:
    case MAVLINK_MSG_ID_HIGHRES_IMU:
    case MAVLINK_MSG_ID_SCALED_IMU2:
    case MAVLINK_MSG_ID_GPS2_RAW:
    case MAVLINK_MSG_ID_POWER_STATUS:
    case MAVLINK_MSG_ID_SCALED_IMU3:
    case MAVLINK_MSG_ID_SCALED_PRESSURE2:
    case MAVLINK_MSG_ID_ALTITUDE:
    case MAVLINK_MSG_ID_SCALED_PRESSURE3:
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_ESTIMATOR_STATUS:
    case MAVLINK_MSG_ID_WIND_COV:
    case MAVLINK_MSG_ID_VIBRATION:
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE:
        return true;
    default:
        return false;
    }
}

bool awaitsAnswer(const char *data, qsizetype size)
{
    return (size == 0) || !allFramesAre(data, size, isNeverAnswered);
}

bool answersNothing(const char *data, qsizetype size)
{
    return receivedKinds(data, size).answersNothing;
}

bool isTransferAnswer(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_PARAM_VALUE:
    case MAVLINK_MSG_ID_PARAM_EXT_VALUE:
    case MAVLINK_MSG_ID_PARAM_EXT_ACK:
    case MAVLINK_MSG_ID_MISSION_COUNT:
    case MAVLINK_MSG_ID_MISSION_ITEM:
    case MAVLINK_MSG_ID_MISSION_ITEM_INT:
    case MAVLINK_MSG_ID_MISSION_REQUEST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
    case MAVLINK_MSG_ID_MISSION_ACK:
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
    case MAVLINK_MSG_ID_LOG_ENTRY:
    case MAVLINK_MSG_ID_LOG_DATA:
    case MAVLINK_MSG_ID_SERIAL_CONTROL:
    case MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE:
    case MAVLINK_MSG_ID_ENCAPSULATED_DATA:
    case MAVLINK_MSG_ID_COMMAND_ACK:
        return true;
    default:
        return false;
    }
}

bool isTransferStep(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_PARAM_REQUEST_READ:
    case MAVLINK_MSG_ID_PARAM_REQUEST_LIST:
    case MAVLINK_MSG_ID_PARAM_EXT_REQUEST_READ:
    case MAVLINK_MSG_ID_PARAM_EXT_REQUEST_LIST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_LIST:
    case MAVLINK_MSG_ID_MISSION_REQUEST:
    case MAVLINK_MSG_ID_MISSION_REQUEST_INT:
    case MAVLINK_MSG_ID_MISSION_COUNT:
    case MAVLINK_MSG_ID_MISSION_ITEM:
    case MAVLINK_MSG_ID_MISSION_ITEM_INT:
    case MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL:
    case MAVLINK_MSG_ID_LOG_REQUEST_LIST:
    case MAVLINK_MSG_ID_LOG_REQUEST_DATA:
        return true;
    default:
        return false;
    }
}

bool holdsTransferStep(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    qsizetype offset = 0;
    while (offset < size) {
        const std::optional<FrameHeader> header = readFrameHeader(bytes + offset, size - offset);
        if (!header || (header->frameBytes > size - offset)) {
            return false;
        }
        if (isTransferStep(header->msgid)) {
            return true;
        }
        offset += header->frameBytes;
    }
    return false;
}

namespace {

/// A burst read's packet: whether the block is one whole unsigned MAVLink 2 file transfer frame
/// holding an Ack of BurstReadFile, and if so whether it ends the burst.
std::optional<bool> fileBurstPacket(const uint8_t *bytes, qsizetype size, const FrameHeader &header)
{
    // The payload: target network, system and component, then the transfer's header: sequence
    // number (2 bytes), session, opcode, size, the request's opcode, burst complete. Trailing
    // zero bytes of a MAVLink 2 payload are cut: a flag of 0 may lie beyond the payload's end.
    constexpr qsizetype opcodeAt = 6;
    constexpr qsizetype requestOpcodeAt = 8;
    constexpr qsizetype burstCompleteAt = 9;
    constexpr uint8_t ackOpcode = 128;
    constexpr uint8_t burstReadOpcode = 15;
    if (!header.mavlink2 || header.isSigned || (header.frameBytes != size) || (header.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)
        || (header.payloadLength <= requestOpcodeAt)) {
        return std::nullopt;
    }
    const uint8_t *payload = bytes + header.payloadStart;
    if ((payload[opcodeAt] != ackOpcode) || (payload[requestOpcodeAt] != burstReadOpcode)) {
        return std::nullopt;
    }
    return (header.payloadLength > burstCompleteAt) && (payload[burstCompleteAt] != 0);
}

std::optional<bool> fileBurstPacket(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    const std::optional<FrameHeader> header = readFrameHeader(bytes, size);
    return header ? fileBurstPacket(bytes, size, *header) : std::nullopt;
}

} // namespace

ReceivedKinds receivedKinds(const char *data, qsizetype size)
{
    ReceivedKinds kinds;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    bool allTelemetry = (size > 0);
    qsizetype offset = 0;
    while (offset < size) {
        const std::optional<FrameHeader> header = readFrameHeader(bytes + offset, size - offset);
        if (!header || (header->frameBytes > size - offset)) {
            allTelemetry = false;
            break;
        }
        if ((offset == 0) && (header->frameBytes == size)) {
            // A block of one frame: a file burst's packet is told from the same header.
            if (const std::optional<bool> ends = fileBurstPacket(bytes, size, *header)) {
                kinds.endsFileBurst = *ends;
                kinds.insideFileBurst = !*ends;
            }
        }
        allTelemetry = allTelemetry && isStreamedTelemetry(header->msgid);
        kinds.transferAnswer = kinds.transferAnswer || isTransferAnswer(header->msgid);
        offset += header->frameBytes;
    }
    kinds.answersNothing = allTelemetry;
    return kinds;
}

bool endsFileBurst(const char *data, qsizetype size)
{
    return fileBurstPacket(data, size).value_or(false);
}

bool insideFileBurst(const char *data, qsizetype size)
{
    const std::optional<bool> ends = fileBurstPacket(data, size);
    return ends.has_value() && !*ends;
}

/// Not here: what has an instance (batteries, servo ports, ESCs, wind estimates), what is counted
/// or collected (radio calibration reads every RC_CHANNELS), health and landed states whose
/// changes are announced, and anything a question of the station may wait for. GPS_RAW_INT is the
/// first receiver's solution (the second sends GPS2_RAW).
bool isWholeState(uint32_t msgid)
{
    switch (msgid) {
    case MAVLINK_MSG_ID_ATTITUDE:
    case MAVLINK_MSG_ID_ATTITUDE_QUATERNION:
    case MAVLINK_MSG_ID_LOCAL_POSITION_NED:
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
    case MAVLINK_MSG_ID_GPS_RAW_INT:
    case MAVLINK_MSG_ID_VFR_HUD:
    case MAVLINK_MSG_ID_RAW_IMU:
    case MAVLINK_MSG_ID_SCALED_IMU:
    case MAVLINK_MSG_ID_SCALED_IMU2:
    case MAVLINK_MSG_ID_SCALED_IMU3:
    case MAVLINK_MSG_ID_HIGHRES_IMU:
    case MAVLINK_MSG_ID_SCALED_PRESSURE:
    case MAVLINK_MSG_ID_SCALED_PRESSURE2:
    case MAVLINK_MSG_ID_SCALED_PRESSURE3:
    case MAVLINK_MSG_ID_NAV_CONTROLLER_OUTPUT:
    case MAVLINK_MSG_ID_VIBRATION:
    case MAVLINK_MSG_ID_ALTITUDE:
        return true;
    default:
        return false;
    }
}

namespace {

uint64_t senderMessageKey(const FrameHeader &header)
{
    return (uint64_t(header.msgid) << 16) | (uint64_t(header.sysid) << 8) | header.compid;
}

} // namespace

bool hasGoodChecksum(const uint8_t *bytes, const FrameHeader &header)
{
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(header.msgid);
    if (!entry || (header.payloadLength > entry->max_msg_len)) {
        return false;
    }
    const qsizetype checked = header.payloadStart + header.payloadLength;
    uint16_t crc = crc_calculate(bytes + 1, uint16_t(checked - 1));
    crc_accumulate(entry->crc_extra, &crc);
    return (bytes[checked] == uint8_t(crc & 0xFF)) && (bytes[checked + 1] == uint8_t(crc >> 8));
}

void findSupersededFrames(const uint8_t *bytes, qsizetype size, std::vector<qsizetype> &endOffsets, SupersedeScratch &scratch)
{
    endOffsets.clear();
    scratch.frameKeys.clear();
    scratch.frameEnds.clear();
    scratch.survivors.clear();
    // The whole frames from the start; keys of 0 for kinds that are never replaced.
    bool anyWholeState = false;
    qsizetype offset = 0;
    while (offset < size) {
        const std::optional<FrameHeader> header = readFrameHeader(bytes + offset, size - offset);
        if (!header || (header->frameBytes > size - offset)) {
            break;
        }
        if (header->isSigned) {
            return;
        }
        const bool replaceable = header->mavlink2 && header->plainAddressing && isWholeState(header->msgid);
        anyWholeState = anyWholeState || replaceable;
        scratch.frameKeys.push_back(replaceable ? senderMessageKey(*header) : 0);
        offset += header->frameBytes;
        scratch.frameEnds.push_back(offset);
    }
    if (!anyWholeState || (scratch.frameKeys.size() < 2)) {
        return;
    }
    // From the last frame back: the first good frame of a key survives, every earlier one of the
    // key is replaced by it.
    for (qsizetype i = qsizetype(scratch.frameKeys.size()) - 1; i >= 0; --i) {
        const uint64_t key = scratch.frameKeys[size_t(i)];
        if (key == 0) {
            continue;
        }
        if (std::find(scratch.survivors.begin(), scratch.survivors.end(), key) != scratch.survivors.end()) {
            endOffsets.push_back(scratch.frameEnds[size_t(i)]);
            continue;
        }
        const qsizetype start = (i == 0) ? 0 : scratch.frameEnds[size_t(i - 1)];
        const std::optional<FrameHeader> header = readFrameHeader(bytes + start, size - start);
        if (header && hasGoodChecksum(bytes + start, *header)) {
            scratch.survivors.push_back(key);
        }
    }
    std::reverse(endOffsets.begin(), endOffsets.end());
}

} // namespace MAVLinkFrameKinds
