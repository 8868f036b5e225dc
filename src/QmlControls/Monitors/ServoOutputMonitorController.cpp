/*
 * Keeps the latest servo outputs of a vehicle for lookup by index and announces each update servo
 * by servo.
 */
#include "ServoOutputMonitorController.h"

#include "Vehicle.h"

ServoOutputMonitorController::ServoOutputMonitorController(QObject *parent)
    : FactPanelController(parent)
    , _servoValues(initialServoSlots, -1)
{
    if (_vehicle) {
        connect(_vehicle, &Vehicle::servoOutputsChanged, this, &ServoOutputMonitorController::servoValuesChanged);
    }
}

int ServoOutputMonitorController::servoValue(int servoIndex) const
{
    // -1 stands for no value: it also fills the initial slots until the first update arrives.
    if (servoIndex < 0 || servoIndex >= _servoValues.size()) {
        return -1;
    }
    return _servoValues.at(servoIndex);
}

void ServoOutputMonitorController::servoValuesChanged(const QList<int> &pwmValues)
{
    // Stored before any signal, so a handler calling servoValue already gets the new values.
    _servoValues = pwmValues;
    const int count = int(pwmValues.size());
    if (count != _servoCount) {
        _servoCount = count;
        emit servoCountChanged(_servoCount);
    }
    for (int i = 0; i < count; ++i) {
        emit servoValueChanged(i, pwmValues.at(i));
    }
}
