#pragma once

// The PX4 "Airframe" component: set up once SYS_AUTOSTART names an airframe; its summary shows
// the system id, the airframe's frame type and name (from the airframe catalogue) and the
// firmware version.

#include "PX4SetupComponent.h"

class AirframeComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    AirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    bool setupComplete() const override;
    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override { return {QStringLiteral("MAV_SYS_ID")}; }
    QStringList setupCompleteTriggerParameters() const override { return {QStringLiteral("SYS_AUTOSTART")}; }
    void connectParameterTriggers() override;
};
