#pragma once

// The ArduPilot "Power" component: the battery monitors, with the calculators of the analog
// sensors' voltage multiplier and amps per volt. Its page is generated from
// APMPower.VehicleConfig.json.

#include "VehicleComponent.h"

class APMPowerComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMPowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Battery.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    /// The generated page, once the program carries it (empty until then: the component is not listed).
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    QStringList setupCompleteTriggerParameters() const override { return {}; }
    bool allowSetupWhileArmed() const override { return true; }

private:
    const QString _name;
};

/// The two calculators of the power page: the new scale of an analog battery sensor from a
/// measurement taken with an external meter. Invalid results are refused (not a number).
class APMPowerCalculator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// measured × multiplier ÷ reported; NaN when the measurement is 0 or not a number, the
    /// vehicle reports no voltage, or the result is not above 0.
    Q_INVOKABLE static double voltageMultiplier(const QString &measuredVoltage, double currentMultiplier, double vehicleVoltage);
    /// measured × amps-per-volt ÷ reported; NaN likewise, and for results that are not above 0
    /// (a negative scale would turn the current reading round).
    Q_INVOKABLE static double ampsPerVolt(const QString &measuredCurrent, double currentAmpsPerVolt, double vehicleCurrent);
};
