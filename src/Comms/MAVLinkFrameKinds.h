#pragma once

// What kinds of MAVLink frames a datagram holds, read from the frame headers alone (nothing is
// parsed or checked): whether a block the station sends may be answered, whether a received one
// answers nothing (streamed telemetry only); and which frames of a received block a later frame
// of the same block replaces.

#include <QtCore/QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace MAVLinkFrameKinds {

/// The header of a MAVLink frame, read without parsing the frame.
struct FrameHeader {
    uint32_t msgid = 0;
    uint8_t sysid = 0;
    uint8_t compid = 0;
    bool mavlink2 = false;
    bool isSigned = false;
    qsizetype payloadStart = 0;
    uint8_t payloadLength = 0;
    qsizetype frameBytes = 0;  ///< the whole frame, checksum and signature included
    bool plainAddressing = true;  ///< no incompatibility flag other than signing
};

/// The header of the frame at the start of `bytes`; none when they hold no frame start or too
/// few bytes for a header.
std::optional<FrameHeader> readFrameHeader(const uint8_t *bytes, qsizetype size);
/// Whether the whole frame at `bytes` (its header read as `header`, all its bytes there) has a
/// right checksum, for a known message whose payload is no longer than the message allows.
bool hasGoodChecksum(const uint8_t *bytes, const FrameHeader &header);
/// Messages the station sends again and again that no vehicle answers.
bool isNeverAnswered(uint32_t msgid);
/// Messages an autopilot streams at its own rates, none of them an answer to a question.
bool isStreamedTelemetry(uint32_t msgid);
/// Whether a vehicle may answer a block the station sends: false only for whole frames all of
/// kinds nobody answers; true for anything else, including what cannot be read.
bool awaitsAnswer(const char *data, qsizetype size);
/// Whether a received block answers nothing: true only for whole frames all of streamed
/// telemetry; false for anything else, including what cannot be read.
bool answersNothing(const char *data, qsizetype size);
/// Messages a vehicle sends in answer to the station, many to one question or one for each of
/// a quick run of them: parameters, mission items, a file's or a log's parts, a console's output,
/// an image's, command acknowledgements.
bool isTransferAnswer(uint32_t msgid);
/// The station's steps of a request/answer transfer, each answered at once by the vehicle: a
/// parameter list or one parameter asked for, a mission list or item asked for, a mission item
/// or count of an upload, a file transfer request, a log list or a log's data asked for.
bool isTransferStep(uint32_t msgid);
/// Whether a block the station sends holds a whole frame of a transfer step.
bool holdsTransferStep(const char *data, qsizetype size);
/// What a received block holds, read in one walk over its frames.
struct ReceivedKinds {
    bool answersNothing = false;  ///< as answersNothing()
    bool transferAnswer = false;  ///< a whole frame of a transfer's answer before any unreadable one
    bool insideFileBurst = false;  ///< as insideFileBurst()
    bool endsFileBurst = false;    ///< as endsFileBurst()
};
ReceivedKinds receivedKinds(const char *data, qsizetype size);
/// Whether a received block is exactly one unsigned MAVLink 2 frame of a file transfer's reply
/// that ends a burst read (an Ack of BurstReadFile with its burst-complete flag): the one packet
/// of a burst the station answers. The checksum is not checked.
bool endsFileBurst(const char *data, qsizetype size);
/// Whether a received block is exactly one unsigned MAVLink 2 frame of a burst read's packet
/// before the burst's end (an Ack of BurstReadFile without the burst-complete flag).
bool insideFileBurst(const char *data, qsizetype size);

/// Messages whose every field is a sender's current state, with no instance among them (one
/// attitude, one position, one air data record per component): a later one of the same sender
/// replaces all an earlier one told.
bool isWholeState(uint32_t msgid);
/// Working room of findSupersededFrames, kept by its caller between blocks.
struct SupersedeScratch {
    std::vector<uint64_t> frameKeys;
    std::vector<qsizetype> frameEnds;
    std::vector<uint64_t> survivors;
};
/// The frames of a received block that a later frame of the same block replaces: a message of
/// isWholeState from the same system and component. The block is read from its start, frame after
/// whole frame, up to the first bytes that are not one; the later frame must be a MAVLink 2
/// frame with a good checksum. A block with a signed frame replaces nothing (its signatures are
/// checked later, by the link). Fills `endOffsets` with the superseded frames' ends, ascending.
void findSupersededFrames(const uint8_t *bytes, qsizetype size, std::vector<qsizetype> &endOffsets, SupersedeScratch &scratch);

} // namespace MAVLinkFrameKinds
