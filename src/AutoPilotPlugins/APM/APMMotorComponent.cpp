/*
 * Chooses the motor test page by vehicle type and leaves everything else to MotorComponent.
 */
#include "APMMotorComponent.h"

#include "Vehicle.h"

APMMotorComponent::APMMotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : MotorComponent(vehicle, autopilot, name, parent)
{
}

QUrl APMMotorComponent::setupSource() const
{
    // Without a vehicle the test is false and the common page is used.
    if (_vehicle && _vehicle->vehicleType() == MAV_TYPE_SUBMARINE) {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMSubMotorComponent.qml"));
    }
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMMotorComponent.qml"));
}
