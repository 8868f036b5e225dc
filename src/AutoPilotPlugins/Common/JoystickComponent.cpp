#include "JoystickComponent.h"

JoystickComponent::JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownJoystickVehicleComponent, parent)
    , _name(tr("Joystick"))
{
}

QString JoystickComponent::description() const
{
    return tr("Joystick Setup is used to configure and calibrate joysticks.");
}
