#pragma once

// The setup plug-in of firmware without one of its own: a single joystick component.

#include "AutoPilotPlugin.h"

class GenericAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    GenericAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

private:
    QVariantList _components;
};
