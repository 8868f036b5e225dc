/*
 * Builds the component list on the first request and returns that same list from then on.
 */
#include "GenericAutoPilotPlugin.h"

#include "JoystickComponent.h"

GenericAutoPilotPlugin::GenericAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

const QVariantList &GenericAutoPilotPlugin::vehicleComponents()
{
    if (_components.isEmpty()) {
        auto *joystick = new JoystickComponent(_vehicle, this, this);
        joystick->connectParameterTriggers();
        // Stored as the base pointer type, so the variant's type does not depend on the concrete
        // component.
        _components.append(QVariant::fromValue(static_cast<VehicleComponent *>(joystick)));
    }
    return _components;
}

QString GenericAutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    Q_UNUSED(component)
    return QString();
}
