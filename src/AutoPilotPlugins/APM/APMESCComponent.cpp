/*
 * Supplies the ESC setup entry with its identifier, description and page addresses, which are
 * fixed resources that depend on neither the vehicle type nor its parameters.
 */
#include "APMESCComponent.h"

APMESCComponent::APMESCComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownESCVehicleComponent, parent)
    , _name(name)
{
}

QString APMESCComponent::description() const
{
    return tr("Configure and calibrate Electronic Speed Controllers.");
}

QUrl APMESCComponent::setupSource() const
{
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMESCComponent.qml"));
}

QUrl APMESCComponent::summaryQmlSource() const
{
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMESCComponentSummary.qml"));
}
