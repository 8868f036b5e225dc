#pragma once

// Wind estimate of the vehicle: WIND (ArduPilot), WIND_COV and HIGH_LATENCY2. HIGH_LATENCY carries no
// wind and leaves the facts alone.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleWindFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *direction READ direction CONSTANT)
    Q_PROPERTY(Fact *speed READ speed CONSTANT)
    Q_PROPERTY(Fact *verticalSpeed READ verticalSpeed CONSTANT)

public:
    explicit VehicleWindFactGroup(QObject *parent = nullptr);

    Fact *direction() { return &_directionFact; }
    Fact *speed() { return &_speedFact; }
    Fact *verticalSpeed() { return &_verticalSpeedFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    Fact _directionFact;
    Fact _speedFact;
    Fact _verticalSpeedFact;
};
