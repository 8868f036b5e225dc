#include "DroviCanFrame.h"

#include "MOXCrc16.h"

namespace DroviCan {

namespace {

constexpr uint32_t kServiceFlag = 1u << 7;
constexpr uint32_t kRequestFlag = 1u << 15;

} // namespace

std::optional<uint32_t> encodeIdentifier(const TransferHeader &header)
{
    if ((header.priority > 31) || (header.sourceNodeId > kMaxNodeId)) {
        return std::nullopt;
    }
    uint32_t id = (uint32_t(header.priority) << 24) | header.sourceNodeId;
    if (header.kind == TransferKind::Broadcast) {
        return id | (uint32_t(header.dataTypeId) << 8);
    }
    if ((header.dataTypeId > 0xFF) || (header.sourceNodeId == 0) || (header.destinationNodeId == 0)
        || (header.destinationNodeId > kMaxNodeId)) {
        return std::nullopt;
    }
    id |= kServiceFlag | (uint32_t(header.dataTypeId) << 16) | (uint32_t(header.destinationNodeId) << 8);
    if (header.kind == TransferKind::Request) {
        id |= kRequestFlag;
    }
    return id;
}

TransferHeader decodeIdentifier(uint32_t identifier)
{
    TransferHeader header;
    header.priority = uint8_t((identifier >> 24) & 0x1F);
    header.sourceNodeId = uint8_t(identifier & 0x7F);
    if ((identifier & kServiceFlag) == 0) {
        header.kind = TransferKind::Broadcast;
        // An anonymous broadcast keeps only the two low bits of its type beside a discriminator.
        header.dataTypeId = (header.sourceNodeId == 0) ? uint16_t((identifier >> 8) & 0x3)
                                                       : uint16_t((identifier >> 8) & 0xFFFF);
        return header;
    }
    header.kind = (identifier & kRequestFlag) ? TransferKind::Request : TransferKind::Response;
    header.dataTypeId = uint16_t((identifier >> 16) & 0xFF);
    header.destinationNodeId = uint8_t((identifier >> 8) & 0x7F);
    return header;
}

uint8_t TailByte::encode() const
{
    return uint8_t((startOfTransfer ? 0x80 : 0) | (endOfTransfer ? 0x40 : 0) | (toggle ? 0x20 : 0) | (transferId & 0x1F));
}

TailByte TailByte::decode(uint8_t byte)
{
    return {(byte & 0x80) != 0, (byte & 0x40) != 0, (byte & 0x20) != 0, uint8_t(byte & 0x1F)};
}

uint16_t crc16(QByteArrayView bytes, uint16_t crc)
{
    return MOXCrc16::ccitt(bytes, crc);
}

uint16_t transferCrc(uint64_t signature, QByteArrayView payload)
{
    std::array<char, 8> seed{};
    for (int i = 0; i < 8; ++i) {
        seed[size_t(i)] = char((signature >> (8 * i)) & 0xFF);
    }
    return crc16(payload, crc16(QByteArrayView(seed.data(), qsizetype(seed.size()))));
}

std::optional<QList<Frame>> splitTransfer(const TransferHeader &header, uint8_t transferId, uint64_t signature,
                                          QByteArrayView payload)
{
    const std::optional<uint32_t> identifier = encodeIdentifier(header);
    if (!identifier) {
        return std::nullopt;
    }
    QByteArray stream;
    if (payload.size() > kBytesPerFrame) {
        const uint16_t crc = transferCrc(signature, payload);
        stream.append(char(crc & 0xFF));
        stream.append(char(crc >> 8));
    }
    stream.append(payload.data(), payload.size());

    QList<Frame> frames;
    qsizetype offset = 0;
    bool toggle = false;
    do {
        const qsizetype chunk = qMin<qsizetype>(kBytesPerFrame, stream.size() - offset);
        Frame frame;
        frame.id = *identifier | kExtendedFrameFlag;
        for (qsizetype i = 0; i < chunk; ++i) {
            frame.data[size_t(i)] = uint8_t(stream.at(offset + i));
        }
        TailByte tail{offset == 0, offset + chunk >= stream.size(), toggle, uint8_t(transferId & 0x1F)};
        frame.data[size_t(chunk)] = tail.encode();
        frame.length = uint8_t(chunk + 1);
        frames.append(frame);
        offset += chunk;
        toggle = !toggle;
    } while (offset < stream.size());
    return frames;
}

} // namespace DroviCan
