/*
 * Exposes rotation speeds to QML in two sets that are numbered separately, one for each message
 * the group accepts. The same number in both sets does not mean the same sensor.
 */
#pragma once

// Engine and rotor speed sensors: RPM (ArduPilot, two sensors) and RAW_RPM (by index 0 to 3).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleRPMFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *rpm1 READ rpm1 CONSTANT)
    Q_PROPERTY(Fact *rpm2 READ rpm2 CONSTANT)
    Q_PROPERTY(Fact *rpm3 READ rpm3 CONSTANT)
    Q_PROPERTY(Fact *rpm4 READ rpm4 CONSTANT)
    Q_PROPERTY(Fact *rpmSensor1 READ rpmSensor1 CONSTANT)
    Q_PROPERTY(Fact *rpmSensor2 READ rpmSensor2 CONSTANT)

public:
    explicit VehicleRPMFactGroup(QObject *parent = nullptr);

    Fact *rpm1() { return &_rpm1Fact; }
    Fact *rpm2() { return &_rpm2Fact; }
    Fact *rpm3() { return &_rpm3Fact; }
    Fact *rpm4() { return &_rpm4Fact; }
    Fact *rpmSensor1() { return &_rpmSensor1Fact; }
    Fact *rpmSensor2() { return &_rpmSensor2Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // Filled from RAW_RPM, one per message; these names count from 1 while the message's index
    // counts from 0.
    Fact _rpm1Fact;
    Fact _rpm2Fact;
    Fact _rpm3Fact;
    Fact _rpm4Fact;
    // Filled as a pair from a single RPM message.
    Fact _rpmSensor1Fact;
    Fact _rpmSensor2Fact;
};
