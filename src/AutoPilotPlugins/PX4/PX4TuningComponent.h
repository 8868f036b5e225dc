#pragma once

// The PX4 "PID Tuning" component: its page is chosen by the vehicle's type (multicopter, plane,
// VTOL, spacecraft); other types have no tuning page.

#include "PX4SetupComponent.h"

class PX4TuningComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4TuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QUrl setupSource() const override;
    static QUrl pageForVehicleType(int mavType);
};
