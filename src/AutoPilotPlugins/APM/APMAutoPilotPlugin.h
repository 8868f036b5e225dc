#pragma once

// The setup plug-in of ArduPilot vehicles: which setup components a vehicle gets (by vehicle
// class, firmware version and parameters), listed by name; which must be set up before others;
// and the warning about a flight board with a do-not-fly service bulletin.

#include "APMComponentPlan.h"
#include "AutoPilotPlugin.h"

#include <QtCore/QMap>

MOX_DECLARE_LOGGING_CATEGORY(APMAutoPilotPluginLog)

class APMAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    static constexpr const char *serviceBulletinUrl = "https://www.cubepilot.com/#/reference/service-bulletins";

    APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

    /// The affected-board test of the service-bulletin check, on the parameters alone.
    static bool boardParametersAffected(const std::function<QVariant(const QString &)> &parameterValue);

private slots:
    void _checkForBadCubeBlack(bool parametersReady);

private:
    VehicleComponent *_create(APMComponentPlan::Role role);
    VehicleComponent *_component(APMComponentPlan::Role role) const { return _byRole.value(role, nullptr); }

    QMap<APMComponentPlan::Role, VehicleComponent *> _byRole;
    QVariantList _components;
};
