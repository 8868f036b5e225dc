/*
 * Connects the state machine framework to Vehicle without the framework calling Vehicle itself.
 * One stateless object installs itself as the MAVLinkStateVehicle, and its methods forward to the
 * vehicle's link manager, command sender and message request coordinator.
 */
#include "MAVLinkProtocol.h"
#include "MAVLinkStateVehicle.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

namespace {

// The vehicle's side of what the MAVLink states of the state machine framework use.
class VehicleStateAccess final : public MAVLinkStateVehicle
{
public:
    VehicleStateAccess() { MAVLinkStateVehicle::install(this); }

    QObject *object(Vehicle *vehicle) const override { return vehicle; }

    SendResult sendOnPrimaryLink(Vehicle *vehicle, const Encoder &encoder) const override
    {
        // A null vehicle is reported as NoLink, the same as a vehicle without a primary link.
        const SharedLinkInterfacePtr link = vehicle ? vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
        if (!link) {
            return NoLink;
        }
        mavlink_message_t message{};
        // The encoder gets the channel of the link the message will leave on. If it returns false,
        // nothing is sent.
        if (!encoder(MAVLinkProtocol::getSystemId(), link->mavlinkChannel(), &message)) {
            return NothingEncoded;
        }
        return vehicle->sendMessageOnLinkThreadSafe(link.get(), message) ? Sent : SendFailed;
    }

    int defaultComponentId(Vehicle *vehicle) const override { return vehicle->defaultComponentId(); }

    void sendCommand(Vehicle *vehicle, int componentId, MAV_CMD command, const float (&params)[7]) const override
    {
        vehicle->sendCommandLong(componentId, command, false, params[0], params[1], params[2], params[3], params[4], params[5],
                                 params[6]);
    }

    QString commandName(MAV_CMD command) const override { return MavCommandQueue::friendlyCommandName(command); }

    void requestMessage(Vehicle *vehicle, VehicleTypes::RequestMessageResultHandler handler, void *handlerData, int componentId,
                        int messageId) const override
    {
        vehicle->requestMessageCoordinator()->requestMessage(handler, handlerData, componentId, messageId);
    }
};

// Looks unreferenced but must stay: its construction during static initialization is what performs
// the installation.
const VehicleStateAccess access;

} // namespace
