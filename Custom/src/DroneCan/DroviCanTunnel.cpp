#include "DroviCanTunnel.h"

#include "MAVLinkLib.h"

#include <algorithm>

namespace DroviCanTunnel {

mavlink_message_t forwardingCommand(const Addressing &to, int bus)
{
    mavlink_message_t message{};
    (void) mavlink_msg_command_long_pack_chan(to.stationSystemId, to.stationComponentId, to.channel, &message, to.vehicleId,
                                              to.vehicleComponentId, kForwardCommand, 0, float(bus), 0, 0, 0, 0, 0, 0);
    return message;
}

mavlink_message_t canFrame(const Addressing &to, int port, const DroviCan::Frame &frame)
{
    mavlink_message_t message{};
    (void) mavlink_msg_can_frame_pack_chan(to.stationSystemId, to.stationComponentId, to.channel, &message, to.vehicleId,
                                           to.vehicleComponentId, uint8_t(port - 1), frame.length, frame.id, frame.data.data());
    return message;
}

bool addressedToStation(const mavlink_message_t &message, uint32_t stationSystemId)
{
    const uint32_t target = std::min<uint32_t>(mavlink_msg_target_system(&message), 255);
    const uint8_t component = mavlink_msg_target_component(&message);
    return ((target == 0) || (target == std::min<uint32_t>(stationSystemId, 255))) && ((component == 0) || (component == 190));
}

std::optional<DroviCan::Frame> receivedFrame(const mavlink_message_t &message, int port)
{
    if (message.msgid != kCanFrameMessage) {
        return std::nullopt;
    }
    mavlink_can_frame_t payload{};
    mavlink_msg_can_frame_decode(&message, &payload);
    const uint32_t flags = payload.id & ~DroviCan::kIdentifierMask;
    if ((int(payload.bus) + 1 != port) || (payload.len < 1) || (payload.len > DroviCan::kFrameDataSize)
        || (flags != DroviCan::kExtendedFrameFlag)) {
        return std::nullopt;
    }
    DroviCan::Frame frame;
    frame.id = payload.id;
    frame.length = payload.len;
    std::copy_n(payload.data, DroviCan::kFrameDataSize, frame.data.begin());
    return frame;
}

} // namespace DroviCanTunnel
