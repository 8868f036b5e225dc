#pragma once

// Hands each message MAVLinkProtocol receives to the vehicles it concerns, looked up once by
// its sender system id, instead of every vehicle examining every message. A message goes to
// the vehicles with the sender's id; RADIO_STATUS and messages with the (invalid) sender id 0
// go to every vehicle, which takes them only when they arrive on one of its own links. Each
// vehicle still applies its own intake filters, so what a vehicle takes is unchanged; only the
// vehicles that would drop the message unseen are no longer asked. Loss statistics of a system
// go to that system's vehicles alone.
//
// Every live vehicle (one made for a system id, whether by the vehicle manager or on its own)
// registers itself for its lifetime; vehicles are handed messages in the order they registered.
// GUI thread only.

#include "MAVLinkLib.h"

#include <QtCore/QtGlobal>

class LinkInterface;
class Vehicle;

class VehicleMessageRouter
{
public:
    static void addVehicle(Vehicle *vehicle);
    static void removeVehicle(Vehicle *vehicle);

private:
    static void _routeMessage(LinkInterface *link, const mavlink_message_t &message);
    static void _routeMessageStatus(uint systemId, quint64 totalSent, quint64 totalReceived, quint64 totalLoss, float lossPercent);
};
