/*
 * Turns page requests into motor test commands: the calls for all motors loop over testMotor(),
 * which checks the index, clamps the throttle and sends one command.
 */
#include "MotorComponent.h"

#include "Vehicle.h"

MotorComponent::MotorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString MotorComponent::description() const
{
    return tr("Motors Setup is used to manually test motor control and direction.");
}

QUrl MotorComponent::setupSource() const
{
    return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/MotorComponent.qml"));
}

void MotorComponent::testMotor(int motorIndex, int throttle)
{
    if (!_vehicle || motorIndex < 0) {
        return;
    }
    const int percent = qBound(0, throttle, 100);
    // Zero throttle goes out with zero duration. For example, testMotor(2, 130) sends motor 3 at
    // 100 percent for 3 s, and testMotor(2, 0) sends motor 3 with 0 and 0.
    _vehicle->motorTest(motorIndex + 1, percent, percent == 0 ? 0 : 3, true);
}

void MotorComponent::testAllMotors(int motorCount, int throttle)
{
    for (int motor = 0; motor < motorCount; ++motor) {
        testMotor(motor, throttle);
    }
}

void MotorComponent::stopAllMotors(int motorCount)
{
    for (int motor = 0; motor < motorCount; ++motor) {
        testMotor(motor, 0);
    }
}
