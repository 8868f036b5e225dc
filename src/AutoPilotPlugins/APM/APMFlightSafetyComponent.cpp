/*
 * Chooses the setup page and the summary page by the vehicle's type number. Both choices sort the
 * types into the same three groups, so a type added to one switch must be added to the other, or
 * the page and its summary would disagree.
 */
#include "APMFlightSafetyComponent.h"

#include "Vehicle.h"

namespace {
QUrl flightSafetyPage(const char *file)
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/") + QLatin1String(file));
}
} // namespace

APMFlightSafetyComponent::APMFlightSafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSafetyVehicleComponent, parent)
    , _name(name)
{
}

QString APMFlightSafetyComponent::description() const
{
    return tr("Configure Return to Launch, geofence, and arming checks.");
}

QUrl APMFlightSafetyComponent::setupSource() const
{
    // Without a vehicle the type counts as 0, which has no case here and so leads to the
    // APMNotSupported page.
    switch (_vehicle ? _vehicle->vehicleType() : 0) {
    case 1: case 2: case 3: case 4: case 10: case 13: case 14: case 15:
        return flightSafetyPage("APMFlightSafetyComponent.qml");
    case 12:
        return flightSafetyPage("APMFlightSafetyComponentSub.qml");
    default:
        return flightSafetyPage("APMNotSupported.qml");
    }
}

QUrl APMFlightSafetyComponent::summaryQmlSource() const
{
    switch (_vehicle ? _vehicle->vehicleType() : 0) {
    case 1: case 2: case 3: case 4: case 10: case 13: case 14: case 15:
        return flightSafetyPage("APMFlightSafetyComponentSummary.qml");
    case 12:
        return flightSafetyPage("APMFlightSafetyComponentSummarySub.qml");
    default:
        return flightSafetyPage("APMNotSupported.qml");
    }
}

QString APMFlightSafetyComponent::vehicleConfigJson() const
{
    // A plain ":/" resource path returned as a string, unlike the "qrc:" URLs of the pages above.
    return QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig/APMFlightSafety.VehicleConfig.json");
}
