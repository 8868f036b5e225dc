#pragma once

// Wall clock for instrument panels: local time, UTC time and local date, refreshed every second.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtQml/qqmlregistration.h>

class Vehicle;

class VehicleClockFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *currentTime READ currentTime CONSTANT)
    Q_PROPERTY(Fact *currentUTCTime READ currentUTCTime CONSTANT)
    Q_PROPERTY(Fact *currentDate READ currentDate CONSTANT)

public:
    explicit VehicleClockFactGroup(QObject *parent = nullptr);
    bool handlesMessage(uint32_t messageId) const override;

    Fact *currentTime() { return &_currentTimeFact; }
    Fact *currentUTCTime() { return &_currentUTCTimeFact; }
    Fact *currentDate() { return &_currentDateFact; }

protected:
    void _updateAllValues() override;

private:
    Fact _currentTimeFact;
    Fact _currentUTCTimeFact;
    Fact _currentDateFact;
};
