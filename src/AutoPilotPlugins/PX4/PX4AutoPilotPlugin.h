#pragma once

// The setup plug-in of PX4 vehicles: which setup components a vehicle has (from its parameters,
// its heartbeat and its actuator metadata), listed by translated name; which must be set up
// before others; the hardware-in-the-loop warning; and the one-time load of the airframe
// catalogue.

#include "AutoPilotPlugin.h"
#include "PX4SetupComponent.h"

#include <QtCore/QMap>

MOX_DECLARE_LOGGING_CATEGORY(PX4AutoPilotPluginLog)

class PX4AirframeLoader;

class PX4AutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    static constexpr const char *hitlWarning = QT_TR_NOOP("Warning: Hardware In The Loop (HITL) simulation is enabled for this vehicle.");

    PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);
    ~PX4AutoPilotPlugin() override;

    void parametersReadyPreChecks() override;
    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

private:
    VehicleComponent *_component(PX4SetupComponent::Kind kind) const { return _byKind.value(kind, nullptr); }
    PX4SetupComponent *_add(PX4SetupComponent *component);
    bool _exists(int componentId, const QString &name) const;
    int _heartbeatComponent() const;
    void _addActuatorsOrMotors();

    PX4AirframeLoader *_airframeLoader = nullptr;
    QMap<PX4SetupComponent::Kind, VehicleComponent *> _byKind;
    QList<VehicleComponent *> _built;
    QVariantList _components;
};
