#pragma once

// The "Motors" component: a page that spins one motor, or all of them, at a chosen throttle to
// check order and direction. Motors are numbered from 1 in the commands the vehicle receives.

#include "VehicleComponent.h"

class MotorComponent : public VehicleComponent
{
    Q_OBJECT

public:
    /// Motors offered when the vehicle cannot tell how many it has.
    static constexpr int fallbackMotorCount = 8;

    MotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

    /// Spins motor `motorIndex` (from 0) at `throttle` percent for 3 s (0 %: stops it).
    Q_INVOKABLE void testMotor(int motorIndex, int throttle);
    /// Every motor in order at `throttle`.
    Q_INVOKABLE void testAllMotors(int motorCount, int throttle);
    Q_INVOKABLE void stopAllMotors(int motorCount);

private:
    const QString _name;
};
