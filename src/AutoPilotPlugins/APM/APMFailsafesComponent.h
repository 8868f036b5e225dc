/*
 * Declares a setup entry that does not hold up the vehicle's setup: it asks for none, reports
 * itself complete and stays available while armed or flying.
 */
#pragma once

// The ArduPilot "Failsafes" component: battery, ground-station, RC, throttle, EKF,
// dead-reckoning and crash failsafes. Its page is generated from APMFailsafes.VehicleConfig.json.

#include "VehicleComponent.h"

class APMFailsafesComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gear.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    // Empty because completeness is a constant here and no parameter can change it.
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    // Fixed at construction; the plug-in passes the text already translated.
    const QString _name;
};
