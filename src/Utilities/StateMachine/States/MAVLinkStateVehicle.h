#pragma once

#include "MAVLinkLib.h"
#include "VehicleTypes.h"

#include <QtCore/QString>

#include <functional>

class QObject;
class Vehicle;

// What the MAVLink states use of their machine's vehicle. The vehicle is built on the state
// machine framework, so the states know it only through this interface; the vehicle's folder
// provides the one implementation (VehicleStateAccess.cpp) and installs it while statics are
// initialised.
class MAVLinkStateVehicle
{
public:
    enum SendResult {
        Sent,
        NoLink,          // the vehicle has no primary link
        NothingEncoded,  // the encoder declined: nothing was sent
        SendFailed,
    };
    using Encoder = std::function<bool(uint32_t systemId, uint8_t channel, mavlink_message_t *message)>;

    virtual ~MAVLinkStateVehicle() = default;

    // The installed implementation, or null when none is.
    static const MAVLinkStateVehicle *instance();
    static void install(const MAVLinkStateVehicle *implementation);

    // The vehicle as the sender of its signals "mavlinkMessageReceived(mavlink_message_t)" and
    // "mavCommandResult(uint,int,int,int,int)".
    virtual QObject *object(Vehicle *vehicle) const = 0;
    // Encodes with the station's system id on the channel of the vehicle's primary link and sends.
    virtual SendResult sendOnPrimaryLink(Vehicle *vehicle, const Encoder &encoder) const = 0;
    virtual int defaultComponentId(Vehicle *vehicle) const = 0;
    // A command through the vehicle's command queue, without an error shown to the user; its
    // ending is reported by the vehicle's mavCommandResult.
    virtual void sendCommand(Vehicle *vehicle, int componentId, MAV_CMD command, const float (&params)[7]) const = 0;
    virtual QString commandName(MAV_CMD command) const = 0;
    // A message request through the vehicle's message request coordinator.
    virtual void requestMessage(Vehicle *vehicle, VehicleTypes::RequestMessageResultHandler handler, void *handlerData,
                                int componentId, int messageId) const = 0;
};
