#pragma once

// The vehicle's position and velocity in the local NED frame (LOCAL_POSITION_NED).

#include "LocalNedFactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleLocalPositionFactGroup : public LocalNedFactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit VehicleLocalPositionFactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
};
