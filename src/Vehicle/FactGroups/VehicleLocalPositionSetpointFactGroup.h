#pragma once

// The position and velocity the vehicle is steering to in the local NED frame
// (POSITION_TARGET_LOCAL_NED).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleLocalPositionSetpointFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *x READ x CONSTANT)
    Q_PROPERTY(Fact *y READ y CONSTANT)
    Q_PROPERTY(Fact *z READ z CONSTANT)
    Q_PROPERTY(Fact *vx READ vx CONSTANT)
    Q_PROPERTY(Fact *vy READ vy CONSTANT)
    Q_PROPERTY(Fact *vz READ vz CONSTANT)

public:
    explicit VehicleLocalPositionSetpointFactGroup(QObject *parent = nullptr);

    Fact *x() { return &_xFact; }
    Fact *y() { return &_yFact; }
    Fact *z() { return &_zFact; }
    Fact *vx() { return &_vxFact; }
    Fact *vy() { return &_vyFact; }
    Fact *vz() { return &_vzFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    Fact _xFact;
    Fact _yFact;
    Fact _zFact;
    Fact _vxFact;
    Fact _vyFact;
    Fact _vzFact;
};
