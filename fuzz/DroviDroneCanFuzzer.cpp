// libFuzzer target for what the DroneCAN session takes from the bus: the input is cut into CAN
// frames (identifier, length, eight data bytes) fed to a node's reassembly, and every completed
// transfer, as well as the whole input, goes through the GetSet and GetNodeInfo decoders. The
// reassembly must stay inside its pool and its payload bound; decoded fields must respect the
// layouts' limits and an accepted parameter must encode again.

#include "DroviCanNode.h"
#include "DroviDroneCanCodec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace DroviDroneCanFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void decode(const QByteArray &payload)
{
    if (const std::optional<DroviDroneCan::Parameter> parameter = DroviDroneCan::decodeGetSetResponse(payload)) {
        check(parameter->name.size() <= DroviDroneCan::kMaxNameBytes);
        check(parameter->maxValue.kind <= DroviDroneCan::KindReal && parameter->minValue.kind <= DroviDroneCan::KindReal);
        const DroviDroneCan::Value &value = parameter->value;
        const bool encodable = !((value.kind == DroviDroneCan::KindReal) && !std::isfinite(value.value.toFloat()))
            && !((value.kind == DroviDroneCan::KindBoolean) && (value.value.toInt() > 1));
        const std::optional<QByteArray> request = DroviDroneCan::encodeGetSetRequest(0, parameter->name, value);
        check(request.has_value() == encodable);
        (void) DroviDroneCan::displayText(parameter->name);
    }
    if (const std::optional<DroviDroneCan::NodeInfo> info = DroviDroneCan::decodeNodeInfo(payload)) {
        check(info->uniqueId.size() == DroviDroneCan::kUniqueIdBytes);
        check(!info->name.isEmpty() && info->name.size() <= DroviDroneCan::kMaxNodeNameBytes);
        (void) DroviDroneCan::displayText(info->name);
    }
}

class Listener : public DroviCan::TransferListener
{
public:
    std::optional<uint64_t> acceptTransfer(const DroviCan::TransferHeader &header) override
    {
        return (header.dataTypeId % 3 == 0) ? std::nullopt : std::optional<uint64_t>(0xA7B622F939D1A4D5ull);
    }
    void transferReceived(const DroviCan::Transfer &transfer) override
    {
        check(transfer.payload.size() <= 376);
        decode(transfer.payload);
    }
};

} // namespace DroviDroneCanFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace DroviDroneCanFuzzer;
    constexpr int kPoolBytes = 1024;
    Listener listener;
    DroviCan::Node node(kPoolBytes, 376);
    node.init(124, &listener);
    uint64_t now = 0;
    for (size_t offset = 0; offset + 13 <= size; offset += 13) {
        DroviCan::Frame frame;
        std::memcpy(&frame.id, data + offset, 4);
        frame.length = data[offset + 4];
        std::memcpy(frame.data.data(), data + offset + 5, 8);
        now += (frame.id & 0xFF) * 10000; // time moves on by up to 2.5 s between frames
        (void) node.handleFrame(frame, now);
        check(node.usedBlocks() <= kPoolBytes / DroviCan::Node::kBlockSize);
        if ((frame.id & 0x7) == 0) {
            node.cleanupStaleTransfers(now);
        }
    }
    node.cleanupStaleTransfers(now + DroviCan::Node::kTransferTimeoutUs + 1);
    check(node.usedBlocks() == 0);
    decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
