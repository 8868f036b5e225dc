/*
 * Makes one hygrometer reading, with the id of its sensor, available to QML through Fact pointers
 * that stay the same for the life of the group while the values behind them change.
 */
#pragma once

// Air temperature and humidity of a hygrometer (HYGROMETER_SENSOR); several sensors overwrite
// each other.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleHygrometerFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *temperature READ temperature CONSTANT)
    Q_PROPERTY(Fact *humidity READ humidity CONSTANT)
    Q_PROPERTY(Fact *hygrometerid READ hygrometerid CONSTANT)

public:
    explicit VehicleHygrometerFactGroup(QObject *parent = nullptr);

    Fact *temperature() { return &_temperatureFact; }
    Fact *humidity() { return &_humidityFact; }
    Fact *hygrometerid() { return &_hygrometeridFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;
    bool handlesMessage(uint32_t messageId) const override;

private:
    Fact _temperatureFact;
    Fact _humidityFact;
    // Id of the sensor that sent the temperature and humidity held above.
    Fact _hygrometeridFact;
};
