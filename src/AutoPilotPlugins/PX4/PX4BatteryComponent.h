#pragma once

// The PX4 "Battery" component: set up once battery 1 has its cell count and voltages (when its
// charge is estimated on the vehicle); the summary lists source, voltages and cells of every
// battery in use. Battery parameters that arrive after the initial download (PX4 leaves out the
// parameters of modules that are not running) update the summary and set-up state as they come.

#include "PX4SetupComponent.h"

class PX4BatteryComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4BatteryComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    bool setupComplete() const override;
    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList setupCompleteTriggerParameters() const override;
    QStringList searchKeywords() const override;
    void connectParameterTriggers() override;

private slots:
    void _factAdded(int componentId, Fact *fact);

private:
    bool _canFilteringOn() const;
    int _batteryCount() const;
};
