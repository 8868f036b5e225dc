#pragma once

// The ArduPilot "Servo Outputs" component: function, limits, trim and reversal of outputs 1 to 16
// with each output's live position.

#include "VehicleComponent.h"

class APMServoComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMServoComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

private:
    const QString _name;
};
