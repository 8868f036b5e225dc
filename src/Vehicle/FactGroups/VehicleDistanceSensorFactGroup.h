/*
 * Offers QML ten distances, one per orientation, and two range limits as constant Fact pointers.
 * The pointers do not change while the group lives; handleMessage changes the values behind them.
 * A further orientation needs a property, an accessor and a field here, and an initializer, an
 * _addFact call and a switch case in the source.
 */
#pragma once

// Distance sensors by mounting orientation (DISTANCE_SENSOR). Sensors with the same orientation
// overwrite each other; the range limits follow the last sensor heard.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleDistanceSensorFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *rotationNone READ rotationNone CONSTANT)
    Q_PROPERTY(Fact *rotationYaw45 READ rotationYaw45 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw90 READ rotationYaw90 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw135 READ rotationYaw135 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw180 READ rotationYaw180 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw225 READ rotationYaw225 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw270 READ rotationYaw270 CONSTANT)
    Q_PROPERTY(Fact *rotationYaw315 READ rotationYaw315 CONSTANT)
    Q_PROPERTY(Fact *rotationPitch90 READ rotationPitch90 CONSTANT)
    Q_PROPERTY(Fact *rotationPitch270 READ rotationPitch270 CONSTANT)
    Q_PROPERTY(Fact *minDistance READ minDistance CONSTANT)
    Q_PROPERTY(Fact *maxDistance READ maxDistance CONSTANT)

public:
    explicit VehicleDistanceSensorFactGroup(QObject *parent = nullptr);

    // The accessors point into this object: callers must not delete the facts or use them after
    // the group is gone.
    Fact *rotationNone() { return &_rotationNoneFact; }
    Fact *rotationYaw45() { return &_rotationYaw45Fact; }
    Fact *rotationYaw90() { return &_rotationYaw90Fact; }
    Fact *rotationYaw135() { return &_rotationYaw135Fact; }
    Fact *rotationYaw180() { return &_rotationYaw180Fact; }
    Fact *rotationYaw225() { return &_rotationYaw225Fact; }
    Fact *rotationYaw270() { return &_rotationYaw270Fact; }
    Fact *rotationYaw315() { return &_rotationYaw315Fact; }
    Fact *rotationPitch90() { return &_rotationPitch90Fact; }
    Fact *rotationPitch270() { return &_rotationPitch270Fact; }
    Fact *minDistance() { return &_minDistanceFact; }
    Fact *maxDistance() { return &_maxDistanceFact; }

    // Ignores messages other than DISTANCE_SENSOR and does not use the vehicle.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // Members are constructed in this order, which the constructor's initializer list follows.
    Fact _rotationNoneFact;
    Fact _rotationYaw45Fact;
    Fact _rotationYaw90Fact;
    Fact _rotationYaw135Fact;
    Fact _rotationYaw180Fact;
    Fact _rotationYaw225Fact;
    Fact _rotationYaw270Fact;
    Fact _rotationYaw315Fact;
    Fact _rotationPitch90Fact;
    Fact _rotationPitch270Fact;
    // Not tied to an orientation, so these limits need not belong to the distance being read.
    Fact _minDistanceFact;
    Fact _maxDistanceFact;
};
