#pragma once

// The ArduPilot "Logging" component: the vehicle's onboard logging parameters (backends, logged
// data, rate limits, disarmed and replay logging). Its page is generated from
// APMLogging.VehicleConfig.json; rows the vehicle has no parameter for stay hidden.

#include "VehicleComponent.h"

class APMLoggingComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMLoggingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure ArduPilot logging parameters."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/OnboardLogIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMLoggingComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QString vehicleConfigJson() const override
    {
        return QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig/APMLogging.VehicleConfig.json");
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    const QString _name;
};
