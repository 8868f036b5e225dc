/*
 * Supplies the constructor and the page description of the Crazyflie radio entry, which adds no
 * state beyond its name.
 */
#include "SyslinkComponent.h"

SyslinkComponent::SyslinkComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString SyslinkComponent::description() const
{
    return tr("The Syslink Component is used to setup the radio connection on Crazyflies.");
}
