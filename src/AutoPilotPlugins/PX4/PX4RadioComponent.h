#pragma once

// The PX4 "Radio" component: needs setup unless manual control comes from MAVLink only
// (COM_RC_IN_MODE 1), and is set up once the four sticks are mapped to channels.

#include "PX4SetupComponent.h"

class PX4RadioComponent : public PX4SetupComponent
{
    Q_OBJECT

public:
    PX4RadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    bool requiresSetup() const override;
    bool setupComplete() const override;
    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList summaryTriggerParameters() const override;
    QStringList setupCompleteTriggerParameters() const override;
    void connectParameterTriggers() override;

private:
    bool _mavlinkOnly() const;
};
