#pragma once

// The ArduPilot "Flight Safety" component: Return to Launch, geofence and arming checks. Its
// page is generated from APMFlightSafety.VehicleConfig.json; submarines get a hand-built page.

#include "VehicleComponent.h"

class APMFlightSafetyComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFlightSafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gear.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    const QString _name;
};
