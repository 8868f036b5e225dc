/*
 * Gives QML the target angles and target rates as constant Fact pointers, all written together by
 * handleMessage from one message. They hold what is asked of the vehicle, not what it measures.
 */
#pragma once

// The attitude and body rates the vehicle is steering to (ATTITUDE_TARGET), in degrees; yaw 0 to 360.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleSetpointFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *roll READ roll CONSTANT)
    Q_PROPERTY(Fact *pitch READ pitch CONSTANT)
    Q_PROPERTY(Fact *yaw READ yaw CONSTANT)
    Q_PROPERTY(Fact *rollRate READ rollRate CONSTANT)
    Q_PROPERTY(Fact *pitchRate READ pitchRate CONSTANT)
    Q_PROPERTY(Fact *yawRate READ yawRate CONSTANT)

public:
    explicit VehicleSetpointFactGroup(QObject *parent = nullptr);

    Fact *roll() { return &_rollFact; }
    Fact *pitch() { return &_pitchFact; }
    Fact *yaw() { return &_yawFact; }
    Fact *rollRate() { return &_rollRateFact; }
    Fact *pitchRate() { return &_pitchRateFact; }
    Fact *yawRate() { return &_yawRateFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // Angles in degrees; roll and pitch are signed, while a negative yaw has a full turn added
    // before it is stored.
    Fact _rollFact;
    Fact _pitchFact;
    Fact _yawFact;
    // Body rates in degrees per second, signed.
    Fact _rollRateFact;
    Fact _pitchRateFact;
    Fact _yawRateFact;
};
