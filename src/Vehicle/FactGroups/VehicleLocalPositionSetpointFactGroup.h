#pragma once

// The position and velocity the vehicle is steering to in the local NED frame
// (POSITION_TARGET_LOCAL_NED).

#include "LocalNedFactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleLocalPositionSetpointFactGroup : public LocalNedFactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit VehicleLocalPositionSetpointFactGroup(QObject *parent = nullptr);

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;
};
