#pragma once

// The PX4 "Flight Modes" component: its summary tells how the pilot selects modes (a switch
// channel, buttons or nothing), the mode of each slot and the mode on boot.

#include "PX4SetupComponent.h"

class PX4FlightModesComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4FlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    void connectParameterTriggers() override;

private:
    QString _modeName(const QString &paramName) const;
};
