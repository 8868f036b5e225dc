#pragma once

// The ArduPilot "Airspeed" component: type, use and calibration of the primary and second
// airspeed sensors and the airspeed limits. Built when the vehicle has ARSPD_TYPE.

#include "VehicleComponent.h"

class APMAirspeedComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMAirspeedComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure airspeed sensor type and calibration."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/Gears.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMAirspeedComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMAirspeedComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
