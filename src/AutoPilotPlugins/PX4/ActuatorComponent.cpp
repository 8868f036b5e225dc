/*
 * Builds the rows and the completeness flag of the actuator setup page from the live state of the
 * Actuators object and its mixer. Nothing is cached here: each query reads that state afresh, and
 * the constructor forwards its change signals so that listeners know when to ask again.
 */
#include "ActuatorComponent.h"

#include "Actuators.h"
#include "MOXApplication.h"
#include "VehicleGeometryImage.h"

#include <QtQml/QQmlApplicationEngine>

namespace {

VehicleSummaryItem summaryRow(const QString &caption, const QString &value, VehicleSummaryState::State state, const QString &group)
{
    VehicleSummaryItem item;
    item.caption = caption;
    item.value = value;
    item.state = state;
    item.group = group;
    return item;
}

} // namespace

// The Actuators object must be non-null and outlive this component, which keeps a plain pointer to
// it.
ActuatorComponent::ActuatorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Actuators *actuators, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _actuators(actuators)
{
    // The page's geometry picture comes from the image provider "actuators" (added once per engine).
    if (MOXApplication *app = moxApp()) {
        GeometryImage::VehicleGeometryImageProvider::registerWith(app->qmlAppEngine());
    }
    // One signal drives both notifications because setupComplete() and the "Required Outputs" row
    // read the same flag.
    connect(actuators, &Actuators::hasUnsetRequiredFunctionsChanged, this, &VehicleComponent::setupCompleteChanged);
    connect(actuators, &Actuators::hasUnsetRequiredFunctionsChanged, this, &VehicleComponent::summaryItemsChanged);
    connect(actuators->mixer(), &Mixer::Mixers::groupsChanged, this, &VehicleComponent::summaryItemsChanged);
}

QString ActuatorComponent::name() const
{
    return tr("Actuators");
}

bool ActuatorComponent::setupComplete() const
{
    return !_actuators->hasUnsetRequiredFunctions();
}

QList<VehicleSummaryItem> ActuatorComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    if (!_actuators->initialized()) {
        return items;
    }
    Mixer::Mixers *mixer = _actuators->mixer();
    if (!mixer->title().isEmpty()) {
        items.append(summaryRow(tr("Geometry"), mixer->title(), VehicleSummaryState::Normal, QString()));
    }
    if (_actuators->hasUnsetRequiredFunctions()) {
        items.append(summaryRow(tr("Required Outputs"), tr("Setup required"), VehicleSummaryState::Attention, QString()));
    }
    // The map is ordered by function number, and so are the rows. A function driven by several
    // channels gets one row with the channel names joined by commas.
    const QMap<int, QStringList> byFunction = _actuators->channelsByFunction();
    for (auto it = byFunction.cbegin(); it != byFunction.cend(); ++it) {
        QString group = tr("Other Outputs");
        const Mixer::ActuatorKinds &kinds = mixer->actuatorTypes();
        for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
            // Both ends of the range are inclusive and the first matching kind wins. If motors
            // span 101 to 112, function 112 goes under "Motors" and 113 is tried against the next
            // kind. A matching kind that is neither motor nor servo keeps "Other Outputs".
            if (it.key() >= kind->functionMin && it.key() <= kind->functionMax) {
                if (kind.key() == QLatin1String("motor")) {
                    group = tr("Motors");
                } else if (kind.key() == QLatin1String("servo")) {
                    group = tr("Servos");
                }
                break;
            }
        }
        QString caption = mixer->labelForFunction(it.key());
        if (caption.isEmpty()) {
            caption = tr("Function %1").arg(it.key());
        }
        items.append(summaryRow(caption, it.value().join(QStringLiteral(", ")), VehicleSummaryState::Normal, group));
    }
    return items;
}
