/*
 * Stores the name and setup flag that the inline getters return; the kind is handed to the base
 * class.
 */
#include "APMPendingComponent.h"

APMPendingComponent::APMPendingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent knownKind,
                                         const QString &name, bool requiresSetup, QObject *parent)
    : VehicleComponent(vehicle, autopilot, knownKind, parent)
    , _name(name)
    , _requiresSetup(requiresSetup)
{
}
