/*
 * Ties the object's lifetime to its vehicle through QObject parentage and answers every action
 * with two empty mode names by default.
 */
#include "VehicleReadiness.h"

#include "Vehicle.h"

MOX_LOGGING_CATEGORY(VehicleReadinessLog, "FirmwarePlugin.VehicleReadiness")

VehicleReadiness::VehicleReadiness(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    qCDebug(VehicleReadinessLog) << this;
}

VehicleReadiness::~VehicleReadiness()
{
    qCDebug(VehicleReadinessLog) << this;
}

QPair<QString, QString> VehicleReadiness::readinessModes(int action) const
{
    Q_UNUSED(action);
    return {};
}
