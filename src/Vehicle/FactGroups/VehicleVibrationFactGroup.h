/*
 * Declares a fact group that gives QML three vibration levels and three clipping counts, all
 * filled from a single MAVLink message.
 */
#pragma once

// Vibration levels of the three axes and the accelerometer clipping counts (VIBRATION).

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleVibrationFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *xAxis READ xAxis CONSTANT)
    Q_PROPERTY(Fact *yAxis READ yAxis CONSTANT)
    Q_PROPERTY(Fact *zAxis READ zAxis CONSTANT)
    Q_PROPERTY(Fact *clipCount1 READ clipCount1 CONSTANT)
    Q_PROPERTY(Fact *clipCount2 READ clipCount2 CONSTANT)
    Q_PROPERTY(Fact *clipCount3 READ clipCount3 CONSTANT)

public:
    explicit VehicleVibrationFactGroup(QObject *parent = nullptr);

    // Each getter returns the address of a member, which stays the same for the life of the group;
    // this is why the properties are CONSTANT although the values change.
    Fact *xAxis() { return &_xAxisFact; }
    Fact *yAxis() { return &_yAxisFact; }
    Fact *zAxis() { return &_zAxisFact; }
    Fact *clipCount1() { return &_clipCount1Fact; }
    Fact *clipCount2() { return &_clipCount2Fact; }
    Fact *clipCount3() { return &_clipCount3Fact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    // The constructor's initialiser list follows this order, which is the order in which C++
    // initialises members.
    Fact _xAxisFact;
    Fact _yAxisFact;
    Fact _zAxisFact;
    Fact _clipCount1Fact;
    Fact _clipCount2Fact;
    Fact _clipCount3Fact;
};
