/*
 * Chooses the failsafe texts and pages by the vehicle's MAV_TYPE, read anew on each call. The
 * three switches are separate, so support for another type has to be added to each one it
 * concerns.
 */
#include "APMFailsafesComponent.h"

#include "Vehicle.h"

namespace {
QUrl failsafesPage(const char *file)
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/") + QLatin1String(file));
}
} // namespace

APMFailsafesComponent::APMFailsafesComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString APMFailsafesComponent::description() const
{
    // No vehicle counts as type 0 and gets the general text.
    switch (_vehicle ? _vehicle->vehicleType() : 0) {
    case 1:
        return tr("Configure battery, GCS, and throttle failsafes.");
    case 10:
        return tr("Configure battery, GCS, throttle, and EKF failsafes.");
    case 12:
        return tr("Configure failsafe actions and leak detection.");
    default:
        return tr("Configure battery, GCS, RC, throttle, EKF, and dead reckoning failsafes.");
    }
}

QUrl APMFailsafesComponent::setupSource() const
{
    switch (_vehicle ? _vehicle->vehicleType() : 0) {
    case 1: case 2: case 3: case 4: case 10: case 12: case 13: case 14: case 15:
        return failsafesPage("APMFailsafesComponent.qml");
    // Unlisted types, and a missing vehicle, still get a page, one for the unsupported case.
    default:
        return failsafesPage("APMNotSupported.qml");
    }
}

QUrl APMFailsafesComponent::summaryQmlSource() const
{
    switch (_vehicle ? _vehicle->vehicleType() : 0) {
    case 1: case 2: case 3: case 4: case 10: case 13: case 14: case 15:
        return failsafesPage("APMFailsafesComponentSummary.qml");
    // Type 12 shares the setup page with the others but has its own summary.
    case 12:
        return failsafesPage("APMFailsafesComponentSummarySub.qml");
    default:
        // An empty URL means there is no summary page.
        return QUrl();
    }
}

QString APMFailsafesComponent::vehicleConfigJson() const
{
    return QStringLiteral(":/qml/Aerivon/AutoPilotPlugins/APM/VehicleConfig/APMFailsafes.VehicleConfig.json");
}
