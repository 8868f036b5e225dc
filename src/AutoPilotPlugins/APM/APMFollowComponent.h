#pragma once

// The ArduPilot "Follow Me" component: sets the vehicle up to follow this ground station (the
// follow parameters in the one arrangement the page supports, and where the vehicle keeps itself
// relative to the station). Offered only to vehicles that have the follow parameters.

#include "VehicleComponent.h"

class APMFollowComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFollowComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure the vehicle to follow this ground station."); }
    QString iconResource() const override { return QStringLiteral("/res/MOXLogoArrow.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMFollowComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMFollowComponentSummary.qml"));
    }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};
