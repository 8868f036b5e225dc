#include "APMAirframeComponent.h"

#include "Fact.h"

APMAirframeComponent::APMAirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, Fact *frameClass,
                                           bool requiresFrameSetup, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
    , _frameClass(frameClass)
    , _requiresFrameSetup(requiresFrameSetup)
{
}

QString APMAirframeComponent::description() const
{
    return tr("Configure the airframe type that matches your vehicle.");
}

bool APMAirframeComponent::setupComplete() const
{
    if (!_requiresFrameSetup) {
        return true;
    }
    return _frameClass && _frameClass->rawValue().toInt() != 0;
}

QStringList APMAirframeComponent::setupCompleteTriggerParameters() const
{
    return _requiresFrameSetup ? QStringList{QStringLiteral("FRAME_CLASS")} : QStringList();
}

QList<VehicleSummaryItem> APMAirframeComponent::summaryItems() const
{
    if (!_frameClass) {
        return {};
    }
    VehicleSummaryItem item;
    item.caption = tr("Frame class");
    item.value = _frameClass->enumOrValueString();
    item.state = setupComplete() ? VehicleSummaryState::Normal : VehicleSummaryState::Attention;
    return {item};
}
