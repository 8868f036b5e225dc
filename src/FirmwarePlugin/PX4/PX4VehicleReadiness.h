#pragma once

// PX4 readiness: take-off arms and runs in the takeoff mode, a mission in the mission mode.

#include "VehicleReadiness.h"

class PX4VehicleReadiness : public VehicleReadiness
{
    Q_OBJECT

public:
    explicit PX4VehicleReadiness(Vehicle *vehicle);

    QPair<QString, QString> modesForAction(Action action) const override;

private:
    Vehicle *_firmwareVehicle = nullptr;
};
