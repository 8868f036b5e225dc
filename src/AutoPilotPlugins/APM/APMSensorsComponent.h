#pragma once

// The ArduPilot "Sensors" component: compasses and accelerometers still need calibration while a
// compass in use has a zero offset, or while all accelerometer offsets are zero. Its page runs the
// calibrations through APMSensorsComponentController.

#include "VehicleComponent.h"

#include <functional>

class APMSensorsComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMSensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SensorsComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParameters() const override;

    bool compassSetupNeeded() const;
    bool accelSetupNeeded() const;

    /// The two tests on parameter values alone (a missing parameter reads as an invalid value).
    using ParameterValue = std::function<QVariant(const QString &name)>;
    static bool compassSetupNeeded(const ParameterValue &value);
    static bool accelSetupNeeded(const ParameterValue &value);

private:
    QVariant _parameterValue(const QString &name) const;

    const QString _name;
};
