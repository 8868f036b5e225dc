/*
 * Sums up the completion of the setup components in one flag and tells the user when tasks remain.
 * parametersReadyPreChecks() computes the flag and connects the components' completion signals to
 * _recalcSetupComplete(), which keeps it current from then on. If the vehicle is in flight, the
 * message is held back: a pending flag and two vehicle signals lead to _tellTasksRemainOnceDown(),
 * which delivers or drops it. The component list comes from a subclass through
 * vehicleComponents().
 */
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
    // An empty list counts as complete, and an entry of the wrong type is logged but does not
    // count against completion.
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
    // The flag must be current before it is tested below, as the connections only report later
    // changes.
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
    if (_setupComplete) {
        return;
    }
    qCDebug(AutoPilotPluginLog) << "setup incomplete";
    if (!_inFlight()) {
        MOX::showAppMessage(QCoreApplication::translate("AutoPilotPlugin", configurationTasksRemainMessage));
        return;
    }
    // Connected to a vehicle in flight: a prompt to go and configure it would only interrupt the
    // operator. It waits until the vehicle is down and disarmed.
    if (!_tasksRemainPending) {
        // The flag keeps a second parameter load in the same flight from making these connections
        // twice.
        _tasksRemainPending = true;
        (void) connect(_vehicle, &Vehicle::armedChanged, this, &AutoPilotPlugin::_tellTasksRemainOnceDown);
        (void) connect(_vehicle, &Vehicle::airborneChanged, this, &AutoPilotPlugin::_tellTasksRemainOnceDown);
    }
}

bool AutoPilotPlugin::_inFlight() const
{
    return _vehicle && (_vehicle->armed() || _vehicle->airborne());
}

void AutoPilotPlugin::_tellTasksRemainOnceDown()
{
    // Landing and disarming arrive as separate signals: a vehicle that has landed but is still
    // armed returns here and is handled when it disarms.
    if (!_tasksRemainPending || _inFlight()) {
        return;
    }
    _tasksRemainPending = false;
    (void) disconnect(_vehicle, &Vehicle::armedChanged, this, &AutoPilotPlugin::_tellTasksRemainOnceDown);
    (void) disconnect(_vehicle, &Vehicle::airborneChanged, this, &AutoPilotPlugin::_tellTasksRemainOnceDown);
    // Tasks may have been finished during the flight, in which case the message is dropped.
    if (!_setupComplete) {
        MOX::showAppMessage(QCoreApplication::translate("AutoPilotPlugin", configurationTasksRemainMessage));
    }
}

VehicleComponent *AutoPilotPlugin::findKnownVehicleComponent(KnownVehicleComponent knownVehicleComponent)
{
    // Components without a known role share this value, so a search for it would match an
    // arbitrary one.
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
