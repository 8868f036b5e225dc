#pragma once

// The joystick entry of the vehicle configuration. The joystick setup page itself arrives with
// the joystick input work; until then the entry carries no page and the configuration view does
// not list it.

#include "VehicleComponent.h"

class JoystickComponent : public VehicleComponent
{
    Q_OBJECT

public:
    JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Joystick.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    const QString _name;
};
