#pragma once

// The ArduPilot "ESC" component: motor output protocol and range, DShot settings and the ESC
// calibration (the motor family "MOT_", or "Q_M_" on a QuadPlane).

#include "VehicleComponent.h"

class APMESCComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMESCComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/EscIndicator.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};
