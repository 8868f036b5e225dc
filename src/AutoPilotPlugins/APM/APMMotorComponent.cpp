#include "APMMotorComponent.h"

#include "Vehicle.h"

APMMotorComponent::APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : MotorComponent(vehicle, autopilot, name, parent)
{
}

QUrl APMMotorComponent::setupSource() const
{
    // The submarine's thruster page has not been written yet: it keeps to the common test.
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMMotorComponent.qml"));
}
