/*
 * Declares the flight modes entry with fixed pages for all vehicle types. It does not itself check
 * the frame or the radio; the plug-in's prerequisiteSetup() enforces that order from outside.
 */
#pragma once

// The ArduPilot "Flight Modes" component: the six mode-switch slots, the mode channel, simple
// modes and the auxiliary switch options.

#include "VehicleComponent.h"

class APMFlightModesComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr)
        : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownFlightModesVehicleComponent, parent)
        , _name(name)
    {
    }

    QString name() const override { return _name; }
    QString description() const override { return tr("Configure transmitter switch assignments and flight mode selection."); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/FlightModesComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    // Constant, so this entry does not appear unfinished although it declares that it requires
    // setup.
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMFlightModesComponent.qml")); }
    QUrl summaryQmlSource() const override
    {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMFlightModesComponentSummary.qml"));
    }
    // No triggers are needed while the answer above does not depend on parameters. The armed and
    // flying rules are not overridden, so the base class decides them.
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};
