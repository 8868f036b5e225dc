#pragma once

// The "Actuators" setup component of PX4 vehicles that publish actuator metadata: the page that
// assigns output functions and edits the geometry; complete when every required function has an
// output.

#include "VehicleComponent.h"

class Actuators;

class ActuatorComponent : public VehicleComponent
{
    Q_OBJECT

public:
    ActuatorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Actuators *actuators, QObject *parent = nullptr);

    QString name() const override;
    QString description() const override { return QString(); }
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    int setupOrder() const override { return 4; }
    bool setupComplete() const override;
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/ActuatorComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QList<VehicleSummaryItem> summaryItems() const override;
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    Actuators *const _actuators;
};
