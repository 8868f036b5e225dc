/*
 * Decides whether an airframe is set and builds the summary from the vehicle's parameters, the
 * airframe catalogue and the vehicle's firmware version fields. Values are read afresh on each
 * call, so the rows are right only if listeners ask again after a change;
 * connectParameterTriggers() arranges that for the version fields.
 */
#include "AirframeComponent.h"

#include "AirframeCatalog.h"
#include "Fact.h"
#include "Vehicle.h"

AirframeComponent::AirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Airframe, parent)
{
}

bool AirframeComponent::setupComplete() const
{
    // A null parameter counts as not set up, just like the value 0.
    const Fact *autostart = _parameter(QStringLiteral("SYS_AUTOSTART"));
    return autostart && autostart->rawValue().toInt() != 0;
}

void AirframeComponent::connectParameterTriggers()
{
    VehicleComponent::connectParameterTriggers();
    // Versions are not parameters, so the trigger parameter lists cannot cover them and they need
    // connections of their own.
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::firmwareVersionChanged, this, &VehicleComponent::summaryItemsChanged);
        (void) connect(_vehicle, &Vehicle::firmwareCustomVersionChanged, this, &VehicleComponent::summaryItemsChanged);
    }
}

QList<VehicleSummaryItem> AirframeComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    const auto add = [&items](const QString &caption, const QString &value, VehicleSummaryState::State state) {
        VehicleSummaryItem item;
        item.caption = caption;
        item.value = value;
        item.state = state;
        items.append(item);
    };
    if (const Fact *systemId = _parameter(QStringLiteral("MAV_SYS_ID"))) {
        add(tr("System ID"), systemId->cookedValueString(), VehicleSummaryState::Normal);
    }
    const Fact *autostart = _parameter(QStringLiteral("SYS_AUTOSTART"));
    const int autostartId = autostart ? autostart->rawValue().toInt() : 0;
    if (autostartId != 0) {
        const auto [group, entry] = AirframeCatalog::instance().find(autostartId);
        // find() returns both pointers or neither, so testing the group covers the entry too.
        if (group) {
            add(tr("Airframe type"), group->name, VehicleSummaryState::Normal);
            add(tr("Vehicle"), entry->name, VehicleSummaryState::Normal);
        } else {
            // An id that the catalogue does not know is still a valid setting: 4999 without an
            // entry gives a "Vehicle" row reading "4999" and no type row.
            add(tr("Vehicle"), QString::number(autostartId), VehicleSummaryState::Normal);
        }
    } else {
        add(tr("Airframe type"), tr("Setup required"), VehicleSummaryState::Attention);
        add(tr("Vehicle"), tr("Setup required"), VehicleSummaryState::Attention);
    }
    if (!_vehicle || _vehicle->firmwareMajorVersion() == -1) {
        add(tr("Firmware Version"), tr("Unknown"), VehicleSummaryState::Muted);
    } else {
        // The type string follows the patch number without a separator: 1, 15, 2 and "beta" give
        // "1.15.2beta".
        add(tr("Firmware Version"),
            QStringLiteral("%1.%2.%3%4")
                .arg(_vehicle->firmwareMajorVersion())
                .arg(_vehicle->firmwareMinorVersion())
                .arg(_vehicle->firmwarePatchVersion())
                .arg(_vehicle->firmwareVersionTypeString()),
            VehicleSummaryState::Normal);
    }
    // A major version of -1 leaves this row out altogether, whereas the standard version above is
    // then shown as "Unknown".
    if (_vehicle && _vehicle->firmwareCustomMajorVersion() != -1) {
        add(tr("Custom Fw. Ver."),
            QStringLiteral("%1.%2.%3")
                .arg(_vehicle->firmwareCustomMajorVersion())
                .arg(_vehicle->firmwareCustomMinorVersion())
                .arg(_vehicle->firmwareCustomPatchVersion()),
            VehicleSummaryState::Normal);
    }
    return items;
}
