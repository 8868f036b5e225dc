/*
 * Answers what the setup pages ask about the frame of an ArduPilot vehicle: whether it is set up,
 * which page configures it and what its summary shows. A flag fixed at construction decides
 * whether there is a setup step at all; if so, the frame class value, read anew on each call,
 * decides whether it is complete.
 */
#include "APMAirframeComponent.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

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
    // The QPointer turns null when the fact is destroyed; a missing fact then counts as not set
    // up, just like the value 0.
    return _frameClass && _frameClass->rawValue().toInt() != 0;
}

QStringList APMAirframeComponent::setupCompleteTriggerParameters() const
{
    return _requiresFrameSetup ? QStringList{QStringLiteral("FRAME_CLASS")} : QStringList();
}

QList<VehicleSummaryItem> APMAirframeComponent::summaryItems() const
{
    // Without a frame class the whole summary stays empty, the firmware version included.
    if (!_frameClass) {
        return {};
    }
    VehicleSummaryItem item;
    item.caption = tr("Frame class");
    item.value = _frameClass->enumOrValueString();
    item.state = setupComplete() ? VehicleSummaryState::Normal : VehicleSummaryState::Attention;
    QList<VehicleSummaryItem> items{item};
    ParameterManager *parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (parameters && parameters->parameterExists(-1, QStringLiteral("FRAME_TYPE"))) {
        VehicleSummaryItem type;
        type.caption = tr("Frame Type");
        type.value = parameters->getParameter(-1, QStringLiteral("FRAME_TYPE"))->enumOrValueString();
        items.append(type);
    }
    if (_vehicle) {
        VehicleSummaryItem version;
        version.caption = tr("Firmware Version");
        // A major version of -1 means unknown. With 4, 5, 1 and an empty type string the pattern
        // gives "4.5.1 ", and trimmed() drops the trailing space.
        version.value = _vehicle->firmwareMajorVersion() == -1
            ? tr("Unknown")
            : QStringLiteral("%1.%2.%3 %4").arg(_vehicle->firmwareMajorVersion()).arg(_vehicle->firmwareMinorVersion())
                  .arg(_vehicle->firmwarePatchVersion()).arg(_vehicle->firmwareVersionTypeString()).trimmed();
        items.append(version);
    }
    return items;
}

QUrl APMAirframeComponent::setupSource() const
{
    return _requiresFrameSetup ? QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/APMAirframeComponent.qml")) : QUrl();
}

QUrl APMAirframeComponent::summaryQmlSource() const
{
    // The summary rows come from summaryItems().
    return QUrl();
}
