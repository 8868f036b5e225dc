#pragma once

// What kinds of MAVLink frames a datagram holds, read from the frame headers alone (nothing is
// parsed or checked): whether a block the station sends may be answered, whether a received one
// answers nothing (streamed telemetry only).

#include <QtCore/QtGlobal>

#include <cstdint>
#include <optional>

namespace MAVLinkFrameKinds {

/// The header of a MAVLink frame, read without parsing the frame.
struct FrameHeader {
    uint32_t msgid = 0;
    qsizetype payloadStart = 0;
    uint8_t payloadLength = 0;
    qsizetype frameBytes = 0;  ///< the whole frame, checksum and signature included
    bool plainAddressing = true;  ///< no incompatibility flag other than signing
};

/// The header of the frame at the start of `bytes`; none when they hold no frame start or too
/// few bytes for a header.
std::optional<FrameHeader> readFrameHeader(const uint8_t *bytes, qsizetype size);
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

} // namespace MAVLinkFrameKinds
