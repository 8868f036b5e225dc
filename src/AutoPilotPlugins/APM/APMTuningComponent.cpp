/*
 * Decides which tuning page a vehicle gets and moves the AutoTune option between RC channels. One
 * component class serves both the plain and the advanced page, told apart by a flag fixed at
 * construction. APMAutoTuneChannels keeps no state: its methods read or write the RCn_OPTION
 * parameters through the controller they are given.
 */
#include "APMTuningComponent.h"

#include "Fact.h"
#include "FactPanelController.h"
#include "Vehicle.h"

#include <QtCore/QFile>

namespace {

bool multiRotorType(int mavType)
{
    // A type not listed here gets no tuning page, since setupSource() then returns an empty
    // address.
    switch (mavType) {
    case 2: case 3: case 4: case 13: case 14: case 15:
        return true;
    default:
        return false;
    }
}

QString optionName(int channel)
{
    return QStringLiteral("RC%1_OPTION").arg(channel);
}

} // namespace

APMTuningComponent::APMTuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, bool advanced, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
    , _advanced(advanced)
{
}

QString APMTuningComponent::description() const
{
    return _advanced ? tr("Advanced rate controller PID tuning with live telemetry charts.")
                     : tr("Configure flight performance and controller parameters.");
}

QUrl APMTuningComponent::setupSource() const
{
    if (!_vehicle || !multiRotorType(_vehicle->vehicleType())) {
        return QUrl();
    }
    // QFile needs the ":/" form of a resource path and QUrl the "qrc:/" form, so the check uses
    // the path as it is and "qrc" is put in front only for the result.
    const QString page = _advanced ? QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/APMAdvancedTuningCopterComponent.qml")
                                   : QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/APMTuningCopterComponent.qml");
    // The generated "Tuning" page is listed once the program carries it.
    return QFile::exists(page) ? QUrl(QStringLiteral("qrc") + page) : QUrl();
}

QString APMTuningComponent::vehicleConfigJson() const
{
    const QString definition = QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig/APMTuningCopter.VehicleConfig.json");
    return !_advanced && QFile::exists(definition) ? definition : QString();
}

int APMAutoTuneChannels::currentIndex(FactPanelController *controller)
{
    if (!controller) {
        return 0;
    }
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        if (controller->parameterExists(-1, optionName(channel))
            && controller->getParameterFact(-1, optionName(channel))->rawValue().toInt() == autoTuneOption) {
            return channel - 6;
        }
    }
    return 0;
}

void APMAutoTuneChannels::choose(FactPanelController *controller, int index)
{
    // The highest valid index is 6, which stands for RC12.
    if (!controller || index < 0 || index > lastChannel - 6) {
        return;
    }
    // Channels whose option setting the vehicle lacks are skipped without a missing-parameter report.
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        Fact *option = controller->parameterExists(-1, optionName(channel)) ? controller->getParameterFact(-1, optionName(channel), false) : nullptr;
        // Only channels that hold the AutoTune option are reset; other functions assigned to a
        // switch stay.
        if (option && option->rawValue().toInt() == autoTuneOption) {
            option->setRawValue(0);
        }
    }
    // Index 3 sets RC9_OPTION, replacing whatever option it held. This comes after the clearing
    // loop, which would otherwise wipe the new value.
    if ((index != 0) && controller->parameterExists(-1, optionName(index + 6))) {
        if (Fact *option = controller->getParameterFact(-1, optionName(index + 6), false)) {
            option->setRawValue(autoTuneOption);
        }
    }
}
