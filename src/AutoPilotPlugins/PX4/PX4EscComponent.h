#pragma once

// The PX4 "ESC" component: its summary tells the output protocols in use and, with DShot, the
// bidirectional telemetry and the motor pole count.

#include "PX4SetupComponent.h"

class PX4EscComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4EscComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList searchKeywords() const override;
};
