#pragma once

// ArduPilot readiness: take-off arms and runs in the guided mode where the kind takes off by
// command, else in its takeoff mode; a mission starts from guided (multirotors, rovers) or
// from the mission mode itself (planes).

#include "VehicleReadiness.h"

class APMVehicleReadiness : public VehicleReadiness
{
    Q_OBJECT

public:
    explicit APMVehicleReadiness(Vehicle *vehicle);

    QPair<QString, QString> modesForAction(Action action) const override;

private:
    Vehicle *_firmwareVehicle = nullptr;
};
