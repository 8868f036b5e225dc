#pragma once

// DroneCAN (UAVCAN v0) on one classic CAN frame: the 29-bit identifier, the tail byte that ends
// every frame, the transfer CRC and the split of one transfer's payload into frames.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

#include <array>
#include <cstdint>
#include <optional>

namespace DroviCan {

/// Bit 31 of a frame identifier as it travels in MAVLink CAN_FRAME: an extended 29-bit frame.
constexpr uint32_t kExtendedFrameFlag = 0x80000000u;
constexpr uint32_t kRemoteRequestFlag = 0x40000000u;
constexpr uint32_t kErrorFrameFlag = 0x20000000u;
constexpr uint32_t kIdentifierMask = 0x1FFFFFFFu;

constexpr int kMaxNodeId = 127;
constexpr int kFrameDataSize = 8;
/// Payload bytes one frame carries beside its tail byte.
constexpr int kBytesPerFrame = kFrameDataSize - 1;

enum class TransferKind : uint8_t { Broadcast, Request, Response };

/// What the identifier of one frame says about its transfer.
struct TransferHeader {
    uint8_t priority = 24;       ///< 0..31, lower is more urgent
    uint16_t dataTypeId = 0;     ///< 16 bits for broadcasts, 8 bits for services
    TransferKind kind = TransferKind::Broadcast;
    uint8_t sourceNodeId = 0;    ///< 0 = anonymous (broadcasts only)
    uint8_t destinationNodeId = 0; ///< services only

    bool operator==(const TransferHeader &) const = default;
};

/// One classic CAN frame; the identifier carries kExtendedFrameFlag.
struct Frame {
    uint32_t id = 0;
    uint8_t length = 0;
    std::array<uint8_t, kFrameDataSize> data{};

    QByteArrayView bytes() const { return QByteArrayView(reinterpret_cast<const char *>(data.data()), length); }
};

/// The 29-bit identifier (without the extended flag); nothing for a value out of its field.
std::optional<uint32_t> encodeIdentifier(const TransferHeader &header);
/// Reads a 29-bit identifier (any flag bits above bit 28 are ignored).
TransferHeader decodeIdentifier(uint32_t identifier);

struct TailByte {
    bool startOfTransfer = false;
    bool endOfTransfer = false;
    bool toggle = false;
    uint8_t transferId = 0; ///< 0..31

    uint8_t encode() const;
    static TailByte decode(uint8_t byte);
};

/// CRC-16-CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR) of the bytes,
/// continued from crc.
uint16_t crc16(QByteArrayView bytes, uint16_t crc = 0xFFFF);
/// The transfer CRC: the CRC over the data type signature (8 bytes, least significant first) followed
/// by the payload.
uint16_t transferCrc(uint64_t signature, QByteArrayView payload);

/// Splits one transfer into frames: a payload of up to 7 bytes goes in one frame without a CRC; a
/// longer one is prefixed with its transfer CRC (least significant byte first) and sent 7 bytes a
/// frame with an alternating toggle starting at 0. Nothing for an invalid header.
std::optional<QList<Frame>> splitTransfer(const TransferHeader &header, uint8_t transferId, uint64_t signature,
                                          QByteArrayView payload);

} // namespace DroviCan
