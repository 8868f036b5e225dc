/*
 * Declares a fact group that exposes three temperatures to QML as Fact pointers and fills them
 * from MAVLink messages.
 */
#pragma once

// Temperatures of the vehicle's barometers (SCALED_PRESSURE, 2 and 3) and the air temperature of the
// high-latency reports.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleTemperatureFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *temperature1 READ temperature1 CONSTANT)
    Q_PROPERTY(Fact *temperature2 READ temperature2 CONSTANT)
    Q_PROPERTY(Fact *temperature3 READ temperature3 CONSTANT)

public:
    explicit VehicleTemperatureFactGroup(QObject *parent = nullptr);

    Fact *temperature1() { return &_temperature1Fact; }
    Fact *temperature2() { return &_temperature2Fact; }
    Fact *temperature3() { return &_temperature3Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // Held by value: the getters hand out their addresses, so those pointers are valid only as
    // long as the group. The properties can be CONSTANT because the address stays the same and
    // only the value inside changes.
    Fact _temperature1Fact;
    Fact _temperature2Fact;
    Fact _temperature3Fact;
};
