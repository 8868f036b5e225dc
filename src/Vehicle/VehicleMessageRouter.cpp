#include "VehicleMessageRouter.h"

#include "MAVLinkProtocol.h"
#include "Vehicle.h"

#include <QtCore/QPointer>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

namespace VehicleMessageRouterDetail {

constexpr uint systemIdCount = 256;

struct Routes {
    /// Every registered vehicle, in registration order.
    std::vector<Vehicle *> all;
    /// The registered vehicles of each system id (more than one only while a vehicle that lost
    /// its links awaits deletion beside its successor, or for vehicles made outside the manager).
    std::array<std::vector<Vehicle *>, systemIdCount> bySystemId;
    /// Changes whenever a vehicle leaves, so that a delivery in progress notices it.
    quint64 removals = 0;
    QPointer<MAVLinkProtocol> connectedProtocol;
};

Routes &routes()
{
    // Never destroyed: vehicles may still leave while static objects are torn down.
    static Routes *const instance = new Routes;
    return *instance;
}

bool isRegistered(const Routes &table, const Vehicle *vehicle)
{
    return std::find(table.all.cbegin(), table.all.cend(), vehicle) != table.all.cend();
}

/// Hands the message to each of the targets, skipping those that left during the delivery.
template<typename Deliver>
void deliver(const QVarLengthArray<Vehicle *, 4> &targets, Deliver &&deliverTo)
{
    const Routes &table = routes();
    const quint64 removalsBefore = table.removals;
    for (Vehicle *vehicle : targets) {
        if ((table.removals != removalsBefore) && !isRegistered(table, vehicle)) {
            continue;
        }
        deliverTo(vehicle);
    }
}

} // namespace VehicleMessageRouterDetail

void VehicleMessageRouter::addVehicle(Vehicle *vehicle)
{
    using namespace VehicleMessageRouterDetail;
    Routes &table = routes();
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    if (protocol && (table.connectedProtocol != protocol)) {
        table.connectedProtocol = protocol;
        (void) QObject::connect(protocol, &MAVLinkProtocol::messageReceived, protocol, &VehicleMessageRouter::_routeMessage);
        (void) QObject::connect(protocol, &MAVLinkProtocol::mavlinkMessageStatus, protocol, &VehicleMessageRouter::_routeMessageStatus);
    }
    table.all.push_back(vehicle);
    if (vehicle->id() < systemIdCount) {
        table.bySystemId[vehicle->id()].push_back(vehicle);
    }
}

void VehicleMessageRouter::removeVehicle(Vehicle *vehicle)
{
    using namespace VehicleMessageRouterDetail;
    Routes &table = routes();
    const auto erase = [vehicle](std::vector<Vehicle *> &list) { list.erase(std::remove(list.begin(), list.end(), vehicle), list.end()); };
    erase(table.all);
    if (vehicle->id() < systemIdCount) {
        erase(table.bySystemId[vehicle->id()]);
    }
    ++table.removals;
}

void VehicleMessageRouter::_routeMessage(LinkInterface *link, const mavlink_message_t &message)
{
    using namespace VehicleMessageRouterDetail;
    const Routes &table = routes();
    // A radio's RADIO_STATUS and frames with sender id 0 are taken by the vehicles listening on
    // the link they arrived on: every vehicle decides for itself.
    const bool forLinkListeners = (message.msgid == MAVLINK_MSG_ID_RADIO_STATUS) || (message.sysid == 0);
    const std::vector<Vehicle *> &candidates = forLinkListeners ? table.all : table.bySystemId[message.sysid];
    if (candidates.empty()) {
        return;
    }
    // A copy: a handler may make or delete vehicles.
    const QVarLengthArray<Vehicle *, 4> targets(candidates.cbegin(), candidates.cend());
    deliver(targets, [link, &message](Vehicle *vehicle) { vehicle->_mavlinkMessageReceived(link, message); });
}

void VehicleMessageRouter::_routeMessageStatus(uint systemId, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent)
{
    using namespace VehicleMessageRouterDetail;
    if (systemId >= systemIdCount) {
        return;
    }
    const std::vector<Vehicle *> &candidates = routes().bySystemId[systemId];
    const QVarLengthArray<Vehicle *, 4> targets(candidates.cbegin(), candidates.cend());
    deliver(targets, [=](Vehicle *vehicle) { vehicle->_mavlinkMessageStatus(systemId, totalSent, totalReceived, totalLoss, lossPercent); });
}
