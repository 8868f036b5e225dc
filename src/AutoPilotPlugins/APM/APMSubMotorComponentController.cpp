/*
 * Maps a slider position to a throttle percentage and sends it as a motor test, and collects the
 * text messages that arrive while the vehicle is in its motor detection flight mode. Both halves
 * need the vehicle held by the base class; without one, nothing is sent or collected.
 */
#include "APMSubMotorComponentController.h"

#include "Fact.h"
#include "FirmwarePlugin.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(APMSubMotorComponentControllerLog, "AutoPilotPlugins.APMSubMotorComponentController")

APMSubMotorComponentController::APMSubMotorComponentController(QObject *parent)
    : FactPanelController(parent)
{
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::textMessageReceived, this, &APMSubMotorComponentController::_handleNewMessages);
    }
}

int APMSubMotorComponentController::thrusterPercent(int index, int sliderValue) const
{
    // A missing direction parameter is tolerated and counts as not reversed. With -1, a slider at
    // 30 gives 70, and 50 stays 50.
    Fact *direction = getParameterFact(-1, QStringLiteral("MOT_%1_DIRECTION").arg(index + 1), false);
    const bool reversed = direction && direction->cookedValue().toInt() == -1;
    return reversed ? 100 - sliderValue : sliderValue;
}

void APMSubMotorComponentController::testThruster(int index, int sliderValue)
{
    if (!_vehicle || !_vehicle->armed() || index < 0) {
        return;
    }
    _vehicle->motorTest(index + 1, thrusterPercent(index, sliderValue), 0, false);
}

void APMSubMotorComponentController::_handleNewMessages(uint sysid, int componentid, int severity, const QString &text,
                                                        const QString &description)
{
    Q_UNUSED(sysid)
    Q_UNUSED(componentid)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!_vehicle || !_vehicle->firmwarePlugin()) {
        return;
    }
    const QString detectionMode = _vehicle->motorDetectionFlightMode();
    if (detectionMode.isEmpty() || _vehicle->flightMode() != detectionMode) {
        return;
    }
    const QString lower = text.toLower();
    // Matching ignores case, but the text is kept as it was sent.
    if (lower.contains(QLatin1String("thruster")) || lower.contains(QLatin1String("motor"))) {
        _motorDetectionMessages += text + QLatin1Char('\n');
        emit motorDetectionMessagesChanged();
    }
}
