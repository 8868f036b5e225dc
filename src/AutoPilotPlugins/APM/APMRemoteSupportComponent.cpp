/*
 * Closes the support link on request, which ends the forwarding; the rest is the component's name
 * and description.
 */
#include "APMRemoteSupportComponent.h"

#include "LinkInterface.h"
#include "LinkManager.h"

APMRemoteSupportComponent::APMRemoteSupportComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString APMRemoteSupportComponent::description() const
{
    return tr("Configure forwarding of MAVLink telemetry to a support engineer.");
}

void APMRemoteSupportComponent::stopForwarding()
{
    // The link manager clears its forwarding flag when the link goes.
    if (const SharedLinkInterfacePtr link = LinkManager::instance()->_mavlinkForwardingSupportLink()) {
        link->disconnect();
    }
}
