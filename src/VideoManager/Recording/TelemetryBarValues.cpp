/*
 * Splits reading the telemetry bar into a slow and a quick step. loadFacts builds a temporary grid
 * and keeps only names; collect looks those names up on whichever vehicle is active at each call,
 * so one list stays usable when the active vehicle changes.
 */
#include "TelemetryBarValues.h"

#include "Fact.h"
#include "FactGroup.h"
#include "FactValueGrid.h"
#include "InstrumentValueData.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

namespace TelemetryBarValues {

QList<FactRef> loadFacts()
{
    QList<FactRef> facts;
    // A grid made and completed as QML would: it loads the saved layout and finds each cell's fact
    // on the active vehicle (or the offline one).
    FactValueGrid grid;
    // The settings group must be set before the grid completes, since completion loads the layout
    // from it.
    grid.setProperty("settingsGroup", QString(settingsGroup));
    grid.classBegin();
    grid.componentComplete();
    QmlObjectListModel *columns = grid.columns();
    for (int c = 0; columns && (c < columns->count()); ++c) {
        auto *column = qobject_cast<QmlObjectListModel *>(columns->get(c));
        for (int r = 0; column && (r < column->count()); ++r) {
            const auto *cell = qobject_cast<InstrumentValueData *>(column->get(r));
            if (cell && cell->fact()) {
                // Names are copied because the grid and its cells are gone when this function
                // returns.
                facts.append({cell->factGroupName(), cell->factName()});
            }
        }
    }
    return facts;
}

// The vehicle is itself a fact group but is matched by its own reserved name; the other names are
// compared without regard to case.
static FactGroup *_groupOf(Vehicle *vehicle, const QString &name)
{
    if (name == InstrumentValueData::vehicleFactGroupName) {
        return vehicle;
    }
    const QMap<QString, FactGroup *> &groups = vehicle->factGroupMap();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return nullptr;
}

std::optional<QList<LabeledValue>> collect(const QList<FactRef> &facts)
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = manager ? manager->activeVehicle() : nullptr;
    if (!vehicle) {
        // Differs from an empty list, which means a vehicle without any of the facts.
        return std::nullopt;
    }
    QList<LabeledValue> values;
    for (const FactRef &ref : facts) {
        FactGroup *group = _groupOf(vehicle, ref.first);
        if (!group || !group->factExists(ref.second)) {
            continue;
        }
        const Fact *fact = group->getFact(ref.second);
        const QString value = QStringLiteral("%1 %2").arg(fact->_variantToString(fact->cookedValue(), fact->decimalPlaces()), fact->cookedUnits());
        values.append({fact->shortDescription(), value});
    }
    return values;
}

} // namespace TelemetryBarValues
