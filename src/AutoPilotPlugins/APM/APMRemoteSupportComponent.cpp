#include "APMRemoteSupportComponent.h"

APMRemoteSupportComponent::APMRemoteSupportComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString APMRemoteSupportComponent::description() const
{
    return tr("Configure forwarding of MAVLink telemetry to a support engineer.");
}
