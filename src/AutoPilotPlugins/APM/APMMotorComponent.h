#pragma once

// The ArduPilot "Motors" component: the common motor test with motors lettered A, B, ...; a
// submarine gets its thruster test page instead.

#include "MotorComponent.h"

class APMMotorComponent : public MotorComponent
{
    Q_OBJECT

public:
    APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QUrl setupSource() const override;
    bool allowSetupWhileArmed() const override { return true; }
};
