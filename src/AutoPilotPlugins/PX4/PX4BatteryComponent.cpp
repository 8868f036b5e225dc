/*
 * Works out the battery setup state and summary from the numbered BATn_ parameters. Batteries are
 * counted by probing for BATn_SOURCE from 1 upwards; the summary and its trigger list both build
 * on that count, while the set-up state looks at battery 1 alone. Parameters added after the
 * triggers were connected are wired one by one as they appear, so the state follows them without a
 * reconnect.
 */
#include "PX4BatteryComponent.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

namespace {

// Instances count from 1, as in the parameter names: instance 2 with the suffix "V_EMPTY" gives
// BAT2_V_EMPTY.
QString px4BatteryParam(int instance, const char *suffix)
{
    return QStringLiteral("BAT%1_").arg(instance) + QLatin1String(suffix);
}

} // namespace

PX4BatteryComponent::PX4BatteryComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Battery, parent)
{
}

QStringList PX4BatteryComponent::searchKeywords() const
{
    return {tr("Voltage"),     tr("Current"),          tr("Power module"),      tr("Cells"),    tr("LiPo"),
            tr("Capacity"),    tr("Low battery"),      tr("Critical battery"),  tr("Emergency")};
}

// Counts consecutive instances and stops at the first gap: with BAT1_SOURCE and BAT3_SOURCE
// present but no BAT2_SOURCE the result is 1. Each number up to the result therefore has a SOURCE
// fact, which summaryItems() relies on when it dereferences that fact without a check.
int PX4BatteryComponent::_batteryCount() const
{
    int count = 0;
    while (_parameter(px4BatteryParam(count + 1, "SOURCE"))) {
        ++count;
    }
    return count;
}

// The list covers the batteries known at the time of the call; _factAdded() connects the ones that
// come later.
QStringList PX4BatteryComponent::summaryTriggerParameters() const
{
    QStringList names;
    const int count = _batteryCount();
    for (int n = 1; n <= count; ++n) {
        names << px4BatteryParam(n, "SOURCE") << px4BatteryParam(n, "V_CHARGED") << px4BatteryParam(n, "V_EMPTY") << px4BatteryParam(n, "N_CELLS");
    }
    return names;
}

QStringList PX4BatteryComponent::setupCompleteTriggerParameters() const
{
    return {QStringLiteral("BAT1_SOURCE"),  QStringLiteral("BAT1_V_CHARGED"), QStringLiteral("BAT1_V_EMPTY"),
            QStringLiteral("BAT1_N_CELLS"), QStringLiteral("UAVCAN_ENABLE"),  QStringLiteral("UAVCAN_SUB_BAT")};
}

void PX4BatteryComponent::connectParameterTriggers()
{
    PX4SetupComponent::connectParameterTriggers();
    if (_vehicle && _vehicle->parameterManager()) {
        (void) connect(_vehicle->parameterManager(), &ParameterManager::factAdded, this, &PX4BatteryComponent::_factAdded);
    }
}

void PX4BatteryComponent::_factAdded(int componentId, Fact *fact)
{
    if (!fact || !_vehicle || componentId != _vehicle->defaultComponentId() || !fact->name().startsWith(QLatin1String("BAT"))) {
        return;
    }
    // Names that decide the set-up state take a different slot from those that only change what
    // the summary shows.
    if (setupCompleteTriggerParameters().contains(fact->name())) {
        (void) connect(fact, &Fact::valueChanged, this, &PX4BatteryComponent::_triggerUpdated);
        // The mere arrival of a fact can flip the state, because setupComplete() counts a missing
        // one as complete, so this cannot wait for the next value change.
        emit setupCompleteChanged();
    } else {
        (void) connect(fact, &Fact::valueChanged, this, &VehicleComponent::summaryItemsChanged);
    }
    // A late battery parameter may be the first of its battery: the summary lists it at once.
    emit summaryItemsChanged();
}

// Holds only with UAVCAN_ENABLE at 1 or more and UAVCAN_SUB_BAT at exactly 2; if either parameter
// is missing, the answer is false.
bool PX4BatteryComponent::_canFilteringOn() const
{
    const Fact *enable = _parameter(QStringLiteral("UAVCAN_ENABLE"));
    const Fact *subscription = _parameter(QStringLiteral("UAVCAN_SUB_BAT"));
    return enable && subscription && enable->rawValue().toInt() >= 1 && subscription->rawValue().toInt() == 2;
}

bool PX4BatteryComponent::setupComplete() const
{
    const Fact *source = _parameter(QStringLiteral("BAT1_SOURCE"));
    const Fact *charged = _parameter(QStringLiteral("BAT1_V_CHARGED"));
    const Fact *empty = _parameter(QStringLiteral("BAT1_V_EMPTY"));
    const Fact *cells = _parameter(QStringLiteral("BAT1_N_CELLS"));
    // A vehicle without one of these parameters has nothing the user could fill in, so it must not
    // be held as unfinished.
    if (!source || !charged || !empty || !cells) {
        return true;
    }
    const int sourceValue = source->rawValue().toInt();
    // Voltages and cells matter only for sources 0 and 2, or for any source while
    // _canFilteringOn() holds. Source 1 without it is complete even if BAT1_N_CELLS is 0.
    if (sourceValue != 0 && sourceValue != 2 && !_canFilteringOn()) {
        return true;
    }
    return charged->rawValue().toFloat() != 0.0f && empty->rawValue().toFloat() != 0.0f && cells->rawValue().toInt() != 0;
}

QList<VehicleSummaryItem> PX4BatteryComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    const bool filtering = _canFilteringOn();
    const int count = _batteryCount();
    QList<int> shown;
    for (int n = 1; n <= count; ++n) {
        // Battery 1 is listed even when its source is -1; the others drop out at -1 unless
        // filtering is on. With filtering off and sources -1, -1, 0 the list becomes 1 and 3.
        if (n == 1 || filtering || _parameter(px4BatteryParam(n, "SOURCE"))->rawValue().toInt() != -1) {
            shown.append(n);
        }
    }
    // Grouping follows the batteries shown, not those counted: two present with one hidden still
    // give the plain, ungrouped captions.
    const bool several = shown.count() >= 2;
    const bool complete = setupComplete();
    for (const int n : std::as_const(shown)) {
        const QString group = several ? tr("Battery %1").arg(n) : QString();
        VehicleSummaryItem source;
        source.caption = several ? tr("Source") : tr("Battery Source");
        source.value = _parameter(px4BatteryParam(n, "SOURCE"))->enumOrValueString();
        source.group = group;
        items.append(source);

        const auto add = [&](const QString &caption, const char *suffix, bool withUnits) {
            VehicleSummaryItem item;
            item.caption = caption;
            item.group = group;
            const Fact *fact = _parameter(px4BatteryParam(n, suffix));
            if (!fact) {
                item.value = tr("N/A");
                item.state = VehicleSummaryState::Muted;
            } else {
                item.value = withUnits ? formatFactValueWithUnits(fact) : fact->cookedValueString();
                const bool zero = fact->rawValue().toDouble() == 0.0;
                // Only battery 1 can ask for attention, since setupComplete() judges no other. A
                // zero there stays Normal as long as the component counts as complete, for
                // instance with a source that needs no voltages.
                item.state = (n == 1 && zero && !complete) ? VehicleSummaryState::Attention : VehicleSummaryState::Normal;
            }
            items.append(item);
        };
        add(several ? tr("Full") : tr("Battery Full"), "V_CHARGED", true);
        add(several ? tr("Empty") : tr("Battery Empty"), "V_EMPTY", true);
        add(tr("Number of Cells"), "N_CELLS", false);
    }
    return items;
}
