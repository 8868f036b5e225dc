/*
 * Derives the summary and its trigger list from the vehicle's port-function parameters, which both
 * methods look up anew on each call, so no state is kept between calls. Without a vehicle they
 * pass a null parameter manager.
 */
#include "PX4SerialPortsComponent.h"

#include "Fact.h"
#include "PX4SerialPorts.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QMap>


PX4SerialPortsComponent::PX4SerialPortsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::SerialPorts, parent)
{
}

QStringList PX4SerialPortsComponent::summaryTriggerParameters() const
{
    QStringList names;
    for (const Fact *fact : PX4SerialPorts::findPortFunctionFacts(_vehicle ? _vehicle->parameterManager() : nullptr)) {
        names.append(fact->name());
    }
    return names;
}

QList<VehicleSummaryItem> PX4SerialPortsComponent::summaryItems() const
{
    // QMap sorts by port id, so the items come out in ascending port order rather than in
    // parameter order.
    QMap<int, QString> portLabels;
    QMap<int, QStringList> functionsOnPort;
    for (const Fact *fact : PX4SerialPorts::findPortFunctionFacts(_vehicle ? _vehicle->parameterManager() : nullptr)) {
        const PX4SerialPorts::PortFunction function = PX4SerialPorts::portFunction(fact);
        for (const auto &choice : function.choices) {
            // The first parameter that lists a port names it.
            if (!portLabels.contains(choice.first)) {
                portLabels.insert(choice.first, choice.second);
            }
        }
        if (function.port != 0) {
            functionsOnPort[function.port].append(function.label);
        }
    }
    QList<VehicleSummaryItem> items;
    for (auto it = functionsOnPort.cbegin(); it != functionsOnPort.cend(); ++it) {
        VehicleSummaryItem item;
        // A port in use that no enumeration lists shows its number: 300 becomes "300".
        item.caption = portLabels.value(it.key(), QString::number(it.key()));
        item.value = it.value().join(QStringLiteral(", "));
        item.state = VehicleSummaryState::Normal;
        items.append(item);
    }
    return items;
}
