#pragma once

// The PX4 "Ports" component: its page assigns functions to the vehicle's serial ports; its summary
// names the functions on each port in use.

#include "PX4SetupComponent.h"

class PX4SerialPortsComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4SerialPortsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
};
