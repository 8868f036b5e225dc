// libFuzzer target for the rules a link's reading thread runs on what the vehicle sends: the
// next burst of an FTP download and what follows the file's end (the datagram also shown as a
// burst packet the rules are not offered), a download's first steps (the open after the reset,
// the first burst after the open), the next gap read, the next parameter read by index, and a
// mission download's next item request (a fence upload's requested item). The input is either a
// raw datagram or a list of records the target packs into sound frames (so the rules' own checks
// are reached behind the checksum), each an FTP reply or a PARAM_VALUE, or each a mission item or
// request, with fields from the input, some bytes of the datagram then flipped. Every answer must
// be whole MAVLink frames from the station to the vehicle, one per request a rule noted; a gap
// read stays inside the file and asks no more than a chunk (the gap read rule's inside the gaps it
// was given); the open names the file it was given, once; a parameter read asks an
// index of the plan, each once; a mission download asks the items after the one in flight in
// order, then acknowledges once; an upload sends only items of its list, the one asked for.

#include "FTPBurstAnswer.h"
#include "FTPGapReadAnswer.h"
#include "FTPStepAnswer.h"
#include "LinkWorkerAnswers.h"
#include "ParamReReadAnswer.h"
#include "PlanTransferAnswer.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

constexpr uint8_t vehicleId = 12;
constexpr uint8_t stationId = 255;
constexpr uint8_t stationCompId = MAV_COMP_ID_MISSIONPLANNER;
constexpr uint8_t session = 3;
constexpr uint8_t chunkSize = 239;
constexpr uint32_t fileSize = 60000;
constexpr int missionInFlight = 3;
constexpr int missionCount = 8;
constexpr int fenceCount = 6;

class Input
{
public:
    Input(const uint8_t *data, size_t size) : _data(data), _size(size) {}
    bool atEnd() const { return _at >= _size; }
    uint8_t byte() { return (_at < _size) ? _data[_at++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }

private:
    const uint8_t *_data;
    size_t _size;
    size_t _at = 0;
};

QByteArray frame(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// A mission frame of the vehicle: an item (mostly of the mission) or a request (mostly of the fence).
mavlink_message_t missionRecord(Input &input, uint8_t kind, uint8_t sysid)
{
    const uint8_t compid = (kind & 0x40) ? input.byte() % 4 : uint8_t(MAV_COMP_ID_AUTOPILOT1);
    const uint16_t seq = input.u16() % 16;
    const uint8_t target = (kind & 0x20) ? input.byte() : stationId;
    const bool item = ((kind & 0x03) == 0) || ((kind & 0x03) == 3);
    const uint8_t type = (kind & 0x10) ? input.byte() % 4 : uint8_t(item ? MAV_MISSION_TYPE_MISSION : MAV_MISSION_TYPE_FENCE);
    mavlink_message_t message{};
    if (item) {
        mavlink_mission_item_int_t in{};
        in.seq = seq;
        in.target_system = target;
        in.target_component = (kind & 0x08) ? input.byte() : stationCompId;
        in.mission_type = type;
        in.command = MAV_CMD_NAV_WAYPOINT;
        (void) mavlink_msg_mission_item_int_encode_chan(sysid, compid, 0, &message, &in);
    } else if ((kind & 0x03) == 1) {
        (void) mavlink_msg_mission_request_int_pack_chan(sysid, compid, 0, &message, target, stationCompId, seq, type);
    } else {
        (void) mavlink_msg_mission_request_pack_chan(sysid, compid, 0, &message, target, stationCompId, seq, type);
    }
    return message;
}

QByteArray packedRecords(Input &input, bool mission)
{
    QByteArray datagram;
    const int records = 1 + (input.byte() % 8);
    for (int i = 0; (i < records) && !input.atEnd(); ++i) {
        const uint8_t kind = input.byte();
        const uint8_t sysid = (kind & 0x80) ? input.byte() : vehicleId;
        mavlink_message_t message{};
        if (mission) {
            message = missionRecord(input, kind, sysid);
        } else if ((kind & 0x03) == 0x03) {
            const uint8_t compid = input.byte() % 4;
            const uint16_t index = input.u16() % 16;
            char id[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = {};
            (void) mavlink_msg_param_value_pack_chan(sysid, compid, 0, &message, id, 1.0f, input.byte() % 12, 16, index);
        } else {
            MavlinkFTP::Request reply{};
            reply.hdr.seqNumber = input.u16();
            reply.hdr.session = (kind & 0x04) ? input.byte() : session;
            reply.hdr.opcode = (kind & 0x08) ? MavlinkFTP::kRspNak : MavlinkFTP::kRspAck;
            reply.hdr.req_opcode = (kind & 0x01) ? MavlinkFTP::kCmdReadFile : MavlinkFTP::kCmdBurstReadFile;
            if ((kind & 0x0A) == 0x02) {
                // A reset's or an open's acknowledgement.
                reply.hdr.req_opcode = (kind & 0x01) ? MavlinkFTP::kCmdOpenFileRO : MavlinkFTP::kCmdResetSessions;
            }
            if (reply.hdr.opcode == MavlinkFTP::kRspNak) {
                reply.data[0] = (kind & 0x02) ? MavlinkFTP::kErrEOF : input.byte();
            } else if (reply.hdr.req_opcode == MavlinkFTP::kCmdOpenFileRO) {
                const uint32_t length = fileSize - input.byte();
                std::memcpy(reply.data, &length, sizeof(length));
            }
            reply.hdr.burstComplete = (kind & 0x10) ? 1 : 0;
            reply.hdr.size = input.byte();
            reply.hdr.offset = uint32_t(input.u16()) * ((kind & 0x20) ? 1 : chunkSize);
            const uint8_t target = (kind & 0x40) ? input.byte() : stationId;
            (void) mavlink_msg_file_transfer_protocol_pack_chan(sysid, MAV_COMP_ID_AUTOPILOT1, 0, &message, 0, target, stationCompId,
                                                                reinterpret_cast<const uint8_t *>(&reply));
        }
        datagram.append(frame(message));
    }
    // Flipped bytes: frames the walk must stop at or step over.
    const int flips = input.byte() % 3;
    for (int i = 0; (i < flips) && !datagram.isEmpty(); ++i) {
        const int at = input.u16() % datagram.size();
        datagram[at] = char(datagram[at] ^ char(1 + input.byte() % 255));
    }
    return datagram;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    Input input(data + 1, size - 1);
    const QByteArray datagram = (data[0] & 1) ? packedRecords(input, (data[0] & 2) != 0)
                                              : QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // A copy of exactly the datagram's size: any read past it is caught.
    std::vector<char> bytes(datagram.cbegin(), datagram.cend());

    FTPBurstAnswer burst;
    FTPBurstAnswer::Download download{{vehicleId, MAV_COMP_ID_AUTOPILOT1, stationId, stationCompId, 0, session, chunkSize, fileSize, true, 0}};
    download.gaps = {{0, chunkSize}};
    download.expectedOffset = chunkSize * 2;
    download.expectedSeqNumber = uint16_t(data[0] >> 2);
    burst.arm(download);

    // The first steps, answered with a burst rule of their own.
    const auto stepBurst = std::make_shared<FTPBurstAnswer>();
    const auto stepGapRead = std::make_shared<FTPGapReadAnswer>();
    FTPStepAnswer steps(stepBurst, stepGapRead);
    FTPStepAnswer::Plan plan;
    plan.awaiting = (data[0] & 4) ? FTPStepAnswer::Plan::Awaiting::Open : FTPStepAnswer::Plan::Awaiting::Reset;
    plan.inFlightSeqNumber = uint16_t(data[0] >> 3);
    plan.open.hdr.opcode = MavlinkFTP::kCmdOpenFileRO;
    plan.open.hdr.size = 6;
    std::memcpy(plan.open.data, "a.file", 6);
    plan.burst = download;
    plan.resume = (data[0] & 8) != 0;
    // A re-open resumes the bursts or the gap reads.
    plan.thenBurst = !plan.resume || ((data[0] & 16) == 0);
    if (!plan.thenBurst) {
        plan.gapReads = FTPGapReadAnswer::Download{{vehicleId, MAV_COMP_ID_AUTOPILOT1, stationId, stationCompId, 0, session, chunkSize}};
    }
    steps.arm(plan);

    FTPGapReadAnswer gapRead;
    const QList<FTPReplyRules::Gap> gaps{{chunkSize * 3, chunkSize}, {chunkSize * 10, 500}, {chunkSize * 40, 17}};
    gapRead.arm(FTPGapReadAnswer::Download{{vehicleId, MAV_COMP_ID_AUTOPILOT1, stationId, stationCompId, 0, session, chunkSize}}, gaps,
                FTPGapReadAnswer::Read{chunkSize * 3, chunkSize, 40});

    ParamReReadAnswer params;
    params.arm(ParamReReadAnswer::Ids{vehicleId, stationId, stationCompId, 0});
    params.exchange([](const std::vector<ParamReReadAnswer::Sent> &, ParamReReadAnswer::Plan &plan) {
        plan.inFlight = {{1, 0}, {1, 1}, {1, 2}};
        plan.next = {{1, 5}, {1, 6}, {2, 7}};
        plan.ignoredComponent = 3;
    });

    const PlanTransferAnswer::Ids missionIds{vehicleId, MAV_COMP_ID_AUTOPILOT1, stationId, stationCompId, 0, MAV_MISSION_TYPE_MISSION};
    PlanTransferAnswer missionDownload;
    missionDownload.armDownload(missionIds, missionInFlight, missionCount);
    PlanTransferAnswer::Ids fenceIds = missionIds;
    fenceIds.planType = MAV_MISSION_TYPE_FENCE;
    std::vector<mavlink_mission_item_int_t> fence(fenceCount);
    for (int seq = 0; seq < fenceCount; ++seq) {
        fence[size_t(seq)].seq = uint16_t(seq);
        fence[size_t(seq)].x = 470000000 + seq;
        fence[size_t(seq)].mission_type = MAV_MISSION_TYPE_FENCE;
        fence[size_t(seq)].target_system = vehicleId;
    }
    PlanTransferAnswer fenceUpload;
    fenceUpload.armUpload(fenceIds, fence);
    // A rally download that asked for the list: its count, then its items, answered.
    PlanTransferAnswer::Ids rallyIds = missionIds;
    rallyIds.planType = MAV_MISSION_TYPE_RALLY;
    PlanTransferAnswer rallyDownload;
    rallyDownload.armList(rallyIds);

    LinkWorkerAnswers answers;
    int owners[7] = {};
    answers.set(
        &owners[0], [&burst](const mavlink_message_t &message) { return burst.answer(message); },
        [&burst](const char *datagramBytes, qsizetype datagramSize) { burst.burstPacketSeen(datagramBytes, datagramSize); });
    answers.set(&owners[6], [&steps](const mavlink_message_t &message) { return steps.answer(message); });
    answers.set(&owners[1], [&gapRead](const mavlink_message_t &message) { return gapRead.answer(message); });
    answers.set(&owners[2], [&params](const mavlink_message_t &message) { return params.answer(message); });
    answers.set(&owners[3], [&missionDownload](const mavlink_message_t &message) { return missionDownload.answer(message); });
    answers.set(&owners[4], [&fenceUpload](const mavlink_message_t &message) { return fenceUpload.answer(message); });
    answers.set(&owners[5], [&rallyDownload](const mavlink_message_t &message) { return rallyDownload.answer(message); });
    answers.showBurstPacket(bytes.data(), qsizetype(bytes.size()));
    const QByteArray sent = answers.offer(bytes.data(), qsizetype(bytes.size()));

    int frames = 0;
    int paramReads = 0;
    int missionSteps = 0;
    int nextAsked = missionInFlight + 1;
    bool acknowledged = false;
    int fenceItems = 0;
    int rallySteps = 0;
    int opens = 0;
    int firstBursts = 0;
    int rallyNextAsked = 0;
    bool rallyAcknowledged = false;
    std::set<int> askedIndexes;
    mavlink_status_t status{};
    mavlink_message_t buffer{};
    qsizetype wholeUpTo = 0;
    for (qsizetype at = 0; at < sent.size(); ++at) {
        mavlink_message_t message;
        if (mavlink_frame_char_buffer(&buffer, &status, uint8_t(sent.at(at)), &message, &status) != MAVLINK_FRAMING_OK) {
            continue;
        }
        ++frames;
        wholeUpTo = at + 1;
        check((message.sysid == stationId) && (message.compid == stationCompId));
        if (message.msgid == MAVLINK_MSG_ID_PARAM_REQUEST_READ) {
            mavlink_param_request_read_t read;
            mavlink_msg_param_request_read_decode(&message, &read);
            check(read.target_system == vehicleId);
            check(((read.param_index == 5) || (read.param_index == 6) || (read.param_index == 7)) && askedIndexes.insert(read.param_index).second);
            ++paramReads;
            continue;
        }
        if (message.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
            mavlink_mission_request_int_t request;
            mavlink_msg_mission_request_int_decode(&message, &request);
            if (request.mission_type == MAV_MISSION_TYPE_RALLY) {
                // The first item asked on the count, each next one on the item before.
                check((request.target_system == vehicleId) && (request.seq == rallyNextAsked) && !rallyAcknowledged);
                ++rallyNextAsked;
                ++rallySteps;
                continue;
            }
            check((request.target_system == vehicleId) && (request.mission_type == MAV_MISSION_TYPE_MISSION) && !acknowledged);
            check((request.seq == nextAsked) && (request.seq < missionCount));
            ++nextAsked;
            ++missionSteps;
            continue;
        }
        if (message.msgid == MAVLINK_MSG_ID_MISSION_ACK) {
            mavlink_mission_ack_t ack;
            mavlink_msg_mission_ack_decode(&message, &ack);
            if (ack.mission_type == MAV_MISSION_TYPE_RALLY) {
                check((ack.target_system == vehicleId) && (ack.type == MAV_MISSION_ACCEPTED) && !rallyAcknowledged && (rallyNextAsked > 0));
                rallyAcknowledged = true;
                ++rallySteps;
                continue;
            }
            check((ack.target_system == vehicleId) && (ack.mission_type == MAV_MISSION_TYPE_MISSION) && (ack.type == MAV_MISSION_ACCEPTED));
            check(!acknowledged && (nextAsked == missionCount));
            acknowledged = true;
            ++missionSteps;
            continue;
        }
        if (message.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) {
            mavlink_mission_item_int_t item;
            mavlink_msg_mission_item_int_decode(&message, &item);
            check((item.mission_type == MAV_MISSION_TYPE_FENCE) && (item.seq < fenceCount) && (item.x == fence[item.seq].x));
            ++fenceItems;
            continue;
        }
        check(message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL);
        mavlink_file_transfer_protocol_t ftp;
        mavlink_msg_file_transfer_protocol_decode(&message, &ftp);
        check(ftp.target_system == vehicleId);
        MavlinkFTP::Request request;
        std::memcpy(&request, ftp.payload, sizeof(request));
        if ((request.hdr.opcode == MavlinkFTP::kCmdResetSessions) || (request.hdr.opcode == MavlinkFTP::kCmdOpenFileRO)) {
            check(request.hdr.session == 0);
            if (request.hdr.opcode == MavlinkFTP::kCmdOpenFileRO) {
                check((request.hdr.size == 6) && (std::memcmp(request.data, "a.file", 6) == 0) && (++opens == 1));
            }
            continue;
        }
        if ((request.hdr.opcode == MavlinkFTP::kCmdBurstReadFile) && (request.hdr.session != session)) {
            // The first burst, in the session the open's acknowledgement gave.
            check((request.hdr.offset == download.expectedOffset) && (++firstBursts == 1));
        }
        check((request.hdr.session == session) || (request.hdr.opcode == MavlinkFTP::kCmdBurstReadFile));
        if (request.hdr.opcode == MavlinkFTP::kCmdReadFile) {
            check((request.hdr.size > 0) && (request.hdr.size <= chunkSize) && (uint64_t(request.hdr.offset) + request.hdr.size <= fileSize));
        } else {
            check((request.hdr.opcode == MavlinkFTP::kCmdBurstReadFile) && (request.hdr.size == chunkSize));
            check(request.hdr.offset <= fileSize);
        }
    }
    // No bytes but whole frames, one for each request noted.
    check(wholeUpTo == sent.size());
    check(frames == burst.sentCount() + gapRead.sentCount() + paramReads + missionSteps + fenceItems + rallySteps + steps.sentCount());
    check((missionSteps == missionDownload.sentCount()) && (fenceItems == fenceUpload.sentCount()) && (rallySteps == rallyDownload.sentCount()));
    check(paramReads == params.sentCount());
    return 0;
}
