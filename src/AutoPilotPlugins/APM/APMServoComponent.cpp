/*
 * Supplies the text, the name and the page address by which a servo setup page is listed; the page
 * itself is a QML resource that setupSource() names.
 */
#include "APMServoComponent.h"

APMServoComponent::APMServoComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString APMServoComponent::description() const
{
    return tr("Configure servo PWM limits, trim, direction, and function assignment.");
}

QUrl APMServoComponent::setupSource() const
{
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMServoComponent.qml"));
}
