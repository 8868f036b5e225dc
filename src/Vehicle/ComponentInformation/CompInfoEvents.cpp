/*
 * Stores events metadata that loads, hands its file to the vehicle, then requests pre-arm checks.
 */
#include "CompInfoEvents.h"

#include "MOXLoggingCategory.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(CompInfoEventsLog, "ComponentInformation.CompInfoEvents")

CompInfoEvents::CompInfoEvents(uint8_t compId, Vehicle *vehicle, QObject *parent)
    : CompInfo(COMP_METADATA_TYPE_EVENTS, compId, vehicle, parent)
{
}

void CompInfoEvents::setJson(const QString &metadataJsonFileName)
{
    QJsonDocument document;
    if (!metadataJsonFileName.isEmpty() && _readJson(metadataJsonFileName, document, CompInfoEventsLog())) {
        _document = document;
        if (vehicle) {
            vehicle->setEventsMetadata(compId, metadataJsonFileName);
        }
        emit metadataChanged();
    }
    // This also runs when the file name was empty or loading failed; in that case the previous
    // document stays in place.
    if (vehicle && !vehicle->isOfflineEditingVehicle()) {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_RUN_PREARM_CHECKS, false);
    }
}
