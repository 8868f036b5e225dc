#pragma once

// The PX4 "Failsafes" component: its page lists the failsafes the vehicle offers; its summary
// shows the actions of the main ones.

#include "PX4SetupComponent.h"

class PX4FailsafesComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4FailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList searchKeywords() const override;
};
