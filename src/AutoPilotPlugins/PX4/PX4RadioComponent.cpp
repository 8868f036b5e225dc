/*
 * Answers whether radio setup is needed and done, and builds the summary rows of the channel
 * mappings. Nothing is cached here: each answer is read from the parameters when asked, so the
 * trigger lists name parameters whose change can alter an answer. COM_RC_IN_MODE at 1 overrides
 * the stick mappings in both setup answers, and through them decides how unmapped sticks look in
 * the summary.
 */
#include "PX4RadioComponent.h"

#include "Fact.h"
#include "MOXMAVLink.h"
#include "Vehicle.h"

namespace {
const QString rcInMode = QStringLiteral("COM_RC_IN_MODE");
// summaryItems() picks these by index, so a new order would put values under the wrong captions.
const QStringList stickMaps = {QStringLiteral("RC_MAP_ROLL"), QStringLiteral("RC_MAP_PITCH"), QStringLiteral("RC_MAP_YAW"),
                               QStringLiteral("RC_MAP_THROTTLE")};
} // namespace

PX4RadioComponent::PX4RadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Radio, parent)
{
}

QStringList PX4RadioComponent::summaryTriggerParameters() const
{
    return {QStringLiteral("RC_MAP_FLAPS"), QStringLiteral("RC_MAP_AUX1"), QStringLiteral("RC_MAP_AUX2")};
}

QStringList PX4RadioComponent::setupCompleteTriggerParameters() const
{
    // The mode belongs here too, because setupComplete() reads it before any mapping.
    return QStringList{rcInMode} + stickMaps;
}

void PX4RadioComponent::connectParameterTriggers()
{
    VehicleComponent::connectParameterTriggers();
    // requiresSetup() depends on this parameter alone, so its change must also announce a new
    // answer there.
    if (Fact *mode = _parameter(rcInMode)) {
        (void) connect(mode, &Fact::valueChanged, this, &VehicleComponent::requiresSetupChanged);
    }
}

bool PX4RadioComponent::_mavlinkOnly() const
{
    const Fact *mode = _parameter(rcInMode);
    // A missing parameter counts as not MAVLink only, which keeps setup required.
    return mode && mode->rawValue().toInt() == 1;
}

bool PX4RadioComponent::requiresSetup() const
{
    return !_mavlinkOnly();
}

bool PX4RadioComponent::setupComplete() const
{
    if (_mavlinkOnly()) {
        return true;
    }
    for (const QString &name : stickMaps) {
        const Fact *map = _parameter(name);
        // A missing mapping counts like 0, unmapped: channels 1, 2 and 3 on roll, pitch and
        // throttle with RC_MAP_YAW 0 still leave setup incomplete.
        if (!map || map->rawValue().toInt() == 0) {
            return false;
        }
    }
    return true;
}

QList<VehicleSummaryItem> PX4RadioComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    const auto add = [this, &items](const QString &caption, const QString &name, const QString &fallback, VehicleSummaryState::State fallbackState) {
        const Fact *map = _parameter(name);
        // A parameter the vehicle lacks gets no row at all, unlike one that is present but 0.
        if (!map) {
            return;
        }
        VehicleSummaryItem item;
        item.caption = caption;
        if (map->rawValue().toInt() != 0) {
            item.value = map->cookedValueString();
            item.state = VehicleSummaryState::Normal;
        } else {
            item.value = fallback;
            item.state = fallbackState;
        }
        items.append(item);
    };
    // With MAVLink-only control setupComplete() is true even with unmapped sticks, so their rows
    // are muted instead of asking for attention.
    const VehicleSummaryState::State stickFallback = setupComplete() ? VehicleSummaryState::Muted : VehicleSummaryState::Attention;
    const QString setupRequired = tr("Setup required");
    add(tr("Roll"), stickMaps.at(0), setupRequired, stickFallback);
    add(tr("Pitch"), stickMaps.at(1), setupRequired, stickFallback);
    add(tr("Yaw"), stickMaps.at(2), setupRequired, stickFallback);
    add(tr("Throttle"), stickMaps.at(3), setupRequired, stickFallback);
    const QString disabled = tr("Disabled");
    // The flaps row is left out only for a known multirotor; without a vehicle it stays.
    if (!_vehicle || MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicle->vehicleType())) != MOXMAVLink::VehicleClassMultiRotor) {
        add(tr("Flaps"), QStringLiteral("RC_MAP_FLAPS"), disabled, VehicleSummaryState::Muted);
    }
    add(tr("Aux1"), QStringLiteral("RC_MAP_AUX1"), disabled, VehicleSummaryState::Muted);
    add(tr("Aux2"), QStringLiteral("RC_MAP_AUX2"), disabled, VehicleSummaryState::Muted);
    return items;
}
