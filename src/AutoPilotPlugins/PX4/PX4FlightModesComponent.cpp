/*
 * Describes mode selection in three steps: how modes are selected, what each slot holds, and the
 * mode on boot. Mask decoding and mode labels come from static methods of
 * PX4FlightModesController. Besides its parameters, the summary depends on the vehicle's mode
 * list, so it is also refreshed when that list changes.
 */
#include "PX4FlightModesComponent.h"

#include "Fact.h"
#include "PX4FlightModesController.h"
#include "Vehicle.h"

PX4FlightModesComponent::PX4FlightModesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::FlightModes, parent)
{
}

QStringList PX4FlightModesComponent::summaryTriggerParameters() const
{
    QStringList names = {QStringLiteral("RC_MAP_FLTMODE"), QStringLiteral("RC_MAP_FLTM_BTN"), QStringLiteral("COM_FLTMODE_BOOT")};
    for (int slot = 1; slot <= PX4FlightModesController::modeSlotCount; ++slot) {
        names << QStringLiteral("COM_FLTMODE%1").arg(slot);
    }
    return names;
}

void PX4FlightModesComponent::connectParameterTriggers()
{
    // The names of external modes come from the vehicle and not from a parameter, so the parameter
    // triggers alone would leave old labels in the summary.
    PX4SetupComponent::connectParameterTriggers();
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::flightModesChanged, this, &VehicleComponent::summaryItemsChanged);
    }
}

// The parameter must exist, since the fact is used without a check; summaryItems() tests for it
// before each call.
QString PX4FlightModesComponent::_modeName(const QString &paramName) const
{
    Fact *fact = _parameter(paramName);
    const QVariant value = fact->rawValue();
    // Passing the current value keeps an external mode that is not running among the choices, so
    // it is still found below with a label that says so.
    const QVariantList choices = PX4FlightModesController::choicesFor(paramName, fact->enumStrings(), fact->enumValues(),
                                                                     PX4FlightModesController::vehicleExternalModeNames(_vehicle), value);
    for (const QVariant &choice : choices) {
        const QVariantMap map = choice.toMap();
        if (map.value(QStringLiteral("value")).toInt() == value.toInt()) {
            return map.value(QStringLiteral("label")).toString();
        }
    }
    // Reached when the value is not among the parameter's enum values; the plain value is shown
    // then.
    return fact->cookedValueString();
}

QList<VehicleSummaryItem> PX4FlightModesComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    Fact *channelFact = _parameter(QStringLiteral("RC_MAP_FLTMODE"));
    const Fact *buttonsFact = _parameter(QStringLiteral("RC_MAP_FLTM_BTN"));
    // A missing parameter reads as 0, which means not assigned. The channel is tested first, so
    // with both set the switch wins, as in selectionMethod().
    const int channel = channelFact ? channelFact->rawValue().toInt() : 0;
    const int mask = buttonsFact ? buttonsFact->rawValue().toInt() : 0;
    VehicleSummaryItem selection;
    selection.caption = tr("Mode selection");
    bool assigned = true;
    if (channel > 0) {
        selection.value = channelFact->enumOrValueString();
    } else if (mask > 0) {
        QStringList channels;
        const QList<int> all = PX4FlightModesController::maskChannels(mask);
        // Only as many buttons as there are mode slots are named; further bits in the mask have no
        // slot to select.
        for (qsizetype i = 0; i < all.count() && i < PX4FlightModesController::modeSlotCount; ++i) {
            channels << tr("Ch %1").arg(all.at(i));
        }
        selection.value = tr("Buttons on %1").arg(channels.join(QStringLiteral(", ")));
    } else {
        selection.value = tr("Not assigned");
        selection.state = VehicleSummaryState::Muted;
        assigned = false;
    }
    items.append(selection);
    // Without a switch or buttons the slots cannot be reached, so they are left out. The boot mode
    // below does not depend on this.
    if (assigned) {
        for (int slot = 1; slot <= PX4FlightModesController::modeSlotCount; ++slot) {
            const QString name = QStringLiteral("COM_FLTMODE%1").arg(slot);
            if (_parameter(name)) {
                VehicleSummaryItem item;
                item.caption = tr("Flight Mode %1").arg(slot);
                item.value = _modeName(name);
                items.append(item);
            }
        }
    }
    if (_parameter(QStringLiteral("COM_FLTMODE_BOOT"))) {
        VehicleSummaryItem boot;
        boot.caption = tr("Mode on boot");
        boot.value = _modeName(QStringLiteral("COM_FLTMODE_BOOT"));
        items.append(boot);
    }
    return items;
}
