/*
 * Lists failsafe actions as summary rows, leaving out those whose parameter the vehicle lacks and
 * those that do not apply to its control input or vehicle class. The trigger list holds the
 * parameters the rows read, plus COM_RC_IN_MODE, which gets no row itself but decides whether
 * another one is shown.
 */
#include "PX4FailsafesComponent.h"

#include "Fact.h"
#include "MOXMAVLink.h"
#include "Vehicle.h"

PX4FailsafesComponent::PX4FailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Failsafes, parent)
{
}

QStringList PX4FailsafesComponent::summaryTriggerParameters() const
{
    return {QStringLiteral("COM_LOW_BAT_ACT"), QStringLiteral("NAV_RCL_ACT"), QStringLiteral("COM_RC_IN_MODE"),
            QStringLiteral("NAV_DLL_ACT"),     QStringLiteral("GF_ACTION"),   QStringLiteral("COM_QC_ACT")};
}

QStringList PX4FailsafesComponent::searchKeywords() const
{
    return {tr("RC loss"),    tr("Joystick loss"), tr("Radio"),      tr("Signal loss"), tr("Data link loss"), tr("Telemetry"),
            tr("Ground station"), tr("GCS"),     tr("Geofence"),    tr("Fence"),       tr("Breach"),         tr("Low battery"),
            tr("Critical battery"), tr("GPS loss"), tr("Wind"),    tr("Flight time"), tr("Traffic avoidance")};
}

QList<VehicleSummaryItem> PX4FailsafesComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    // Appends one row, or none if the parameter is missing. The flag chooses how zero looks:
    // NAV_RCL_ACT at 0 gives a Muted row, while COM_LOW_BAT_ACT at 0 stays Normal.
    const auto add = [this, &items](const QString &caption, const QString &name, bool mutedWhenZero) {
        Fact *fact = _parameter(name);
        if (!fact) {
            return;
        }
        VehicleSummaryItem item;
        item.caption = caption;
        item.value = fact->enumOrValueString();
        item.state = mutedWhenZero && fact->rawValue().toInt() == 0 ? VehicleSummaryState::Muted : VehicleSummaryState::Normal;
        items.append(item);
    };
    add(tr("Low Battery"), QStringLiteral("COM_LOW_BAT_ACT"), false);
    const Fact *rcInMode = _parameter(QStringLiteral("COM_RC_IN_MODE"));
    // Only the value 4 drops the manual control row. A vehicle without COM_RC_IN_MODE keeps it, as
    // the row still depends on NAV_RCL_ACT being there.
    if (!rcInMode || rcInMode->rawValue().toInt() != 4) {
        add(tr("Manual Control Loss"), QStringLiteral("NAV_RCL_ACT"), true);
    }
    add(tr("Data Link Loss"), QStringLiteral("NAV_DLL_ACT"), true);
    add(tr("Geofence"), QStringLiteral("GF_ACTION"), true);
    // COM_QC_ACT may exist on other vehicles too, so the class decides as well as the parameter.
    if (_vehicle && MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_vehicle->vehicleType())) == MOXMAVLink::VehicleClassVTOL) {
        add(tr("Quadchute"), QStringLiteral("COM_QC_ACT"), false);
    }
    return items;
}
