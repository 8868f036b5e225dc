/*
 * Gives the power page its resources and does the arithmetic that corrects an analog battery
 * sensor's scale. Both calculators go through one helper, so they accept and refuse the same
 * input.
 */
#include "APMPowerComponent.h"

#include <QtCore/QFile>

#include <cmath>
#include <limits>

namespace {

// The ":/" form is what QFile understands; putting "qrc" in front turns the same path into the URL
// form that QML loads.
const QString pageFile = QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/APMPowerComponent.qml");

// A meter reading of 12.6 with a multiplier of 10 and a reported 12.0 gives 12.6 × 10 / 12.0 =
// 10.5.
double scaled(const QString &measuredText, double currentScale, double reported)
{
    bool ok = false;
    // The conversion uses the C locale, so "12,6" is refused.
    const double measured = measuredText.trimmed().toDouble(&ok);
    if (!ok || measured == 0.0 || !std::isfinite(measured) || reported == 0.0 || !std::isfinite(reported) || !std::isfinite(currentScale)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double result = measured * currentScale / reported;
    return result > 0.0 && std::isfinite(result) ? result : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

APMPowerComponent::APMPowerComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownPowerVehicleComponent, parent)
    , _name(name)
{
}

QString APMPowerComponent::description() const
{
    return tr("Configure battery monitoring and capacity parameters.");
}

QUrl APMPowerComponent::setupSource() const
{
    return QFile::exists(pageFile) ? QUrl(QStringLiteral("qrc") + pageFile) : QUrl();
}

QUrl APMPowerComponent::summaryQmlSource() const
{
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMPowerComponentSummary.qml"));
}

QString APMPowerComponent::vehicleConfigJson() const
{
    const QString definition = QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig/APMPower.VehicleConfig.json");
    // An empty path tells the caller that there is no definition to generate a page from.
    return QFile::exists(definition) ? definition : QString();
}

double APMPowerCalculator::voltageMultiplier(const QString &measuredVoltage, double currentMultiplier, double vehicleVoltage)
{
    return scaled(measuredVoltage, currentMultiplier, vehicleVoltage);
}

double APMPowerCalculator::ampsPerVolt(const QString &measuredCurrent, double currentAmpsPerVolt, double vehicleCurrent)
{
    return scaled(measuredCurrent, currentAmpsPerVolt, vehicleCurrent);
}
