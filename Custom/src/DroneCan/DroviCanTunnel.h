#pragma once

// The MAVLink side of the autopilot's CAN forwarding: the MAV_CMD_CAN_FORWARD command that starts,
// renews and stops it, the CAN_FRAME messages that carry bus frames out, and the checks a received
// CAN_FRAME must pass before its frame reaches the DroneCAN node.

#include "DroviCanFrame.h"
#include "MAVLinkFrame.h"

#include <optional>

namespace DroviCanTunnel {

constexpr uint16_t kForwardCommand = 32000; ///< MAV_CMD_CAN_FORWARD
constexpr uint32_t kCanFrameMessage = 386;  ///< CAN_FRAME

/// Where the station's messages go and what they leave as.
struct Addressing {
    uint32_t stationSystemId = 255;
    uint8_t stationComponentId = 190;
    uint8_t channel = 0;
    uint32_t vehicleId = 1; ///< capped at 255 in the payload, whole in the extended target
    uint8_t vehicleComponentId = 1;
};

/// COMMAND_LONG MAV_CMD_CAN_FORWARD with param1 = bus (1..3 forwards that port, 0 stops).
mavlink_message_t forwardingCommand(const Addressing &to, int bus);
/// One CAN_FRAME for the port (1..3) carrying frame.
mavlink_message_t canFrame(const Addressing &to, int port, const DroviCan::Frame &frame);

/// True when the message is addressed to the station (target system 0 or ours, component 0 or 190).
bool addressedToStation(const mavlink_message_t &message, uint32_t stationSystemId);
/// The bus frame of a CAN_FRAME from the vehicle's forwarding of port: its bus + 1 must be the port,
/// its length 1..8 and the identifier an extended data frame (flags 1, 0, 0 in bits 31, 30, 29).
std::optional<DroviCan::Frame> receivedFrame(const mavlink_message_t &message, int port);

} // namespace DroviCanTunnel
