#include "AutoPilotPlugin.h"

#include "FirmwarePlugin.h"
#include "MOXApplication.h"
#include "Vehicle.h"
#include "VehicleComponent.h"

#include <QtCore/QCoreApplication>

MOX_LOGGING_CATEGORY(AutoPilotPluginLog, "AutoPilotPlugins.AutoPilotPlugin")

AutoPilotPlugin::AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : VehicleSetupStatus(parent)
    , _vehicle(vehicle)
    , _firmwarePlugin(vehicle ? vehicle->firmwarePlugin() : nullptr)
{
    qCDebug(AutoPilotPluginLog) << this;
}

AutoPilotPlugin::~AutoPilotPlugin()
{
    qCDebug(AutoPilotPluginLog) << "destroyed" << this;
}

void AutoPilotPlugin::_recalcSetupComplete()
{
    bool complete = true;
    for (const QVariant &entry : vehicleComponents()) {
        VehicleComponent *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (!component) {
            qCWarning(AutoPilotPluginLog) << "Incorrectly typed VehicleComponent";
            continue;
        }
        if (!component->setupComplete()) {
            complete = false;
            break;
        }
    }
    if (complete != _setupComplete) {
        _setupComplete = complete;
        emit setupCompleteChanged();
    }
}

AutoPilotPlugin *AutoPilotPlugin::forVehicle(const Vehicle *vehicle)
{
    return vehicle ? qobject_cast<AutoPilotPlugin *>(vehicle->autopilotPlugin()) : nullptr;
}

void AutoPilotPlugin::parametersReadyPreChecks()
{
    _recalcSetupComplete();
    for (const QVariant &entry : vehicleComponents()) {
        VehicleComponent *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (!component) {
            qCWarning(AutoPilotPluginLog) << "Incorrectly typed VehicleComponent";
            continue;
        }
        // Unique: a parameter reload runs the checks again without doubling the connections.
        (void) connect(component, &VehicleComponent::setupCompleteChanged, this, &AutoPilotPlugin::_recalcSetupComplete,
                       Qt::UniqueConnection);
    }
    if (!_setupComplete) {
        qCDebug(AutoPilotPluginLog) << "setup incomplete";
        MOX::showAppMessage(QCoreApplication::translate("AutoPilotPlugin", configurationTasksRemainMessage));
    }
}

VehicleComponent *AutoPilotPlugin::findKnownVehicleComponent(KnownVehicleComponent knownVehicleComponent)
{
    if (knownVehicleComponent == UnknownVehicleComponent) {
        return nullptr;
    }
    for (const QVariant &entry : vehicleComponents()) {
        VehicleComponent *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component && component->knownVehicleComponent() == knownVehicleComponent) {
            return component;
        }
    }
    return nullptr;
}

bool AutoPilotPlugin::knownVehicleComponentAvailable(KnownVehicleComponent knownVehicleComponent)
{
    return findKnownVehicleComponent(knownVehicleComponent) != nullptr;
}
