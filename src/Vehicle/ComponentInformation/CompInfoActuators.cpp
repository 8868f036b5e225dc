/*
 * Reads an actuator metadata file, keeps the document and passes it to the vehicle's actuator
 * model; an empty file name changes nothing.
 */
#include "CompInfoActuators.h"

#include "Actuators.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(CompInfoActuatorsLog, "ComponentInformation.CompInfoActuators")

CompInfoActuators::CompInfoActuators(uint8_t compId, Vehicle *vehicle, QObject *parent)
    : CompInfo(COMP_METADATA_TYPE_ACTUATORS, compId, vehicle, parent)
{
}

void CompInfoActuators::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (_readJson(metadataJsonFileName, document, CompInfoActuatorsLog())) {
        _checkSchema(document, QStringLiteral(":/json/component_metadata/actuators.schema.json"), CompInfoActuatorsLog());
    } else {
        // Discards whatever the failed read left behind; the empty document then replaces the
        // previous one and is still passed on and signalled.
        document = QJsonDocument();
    }
    _document = document;
    // The vehicle's actuator model only keeps the document here; it is built once the
    // parameters are known (by the setup plug-in).
    if (vehicle) {
        Actuators *actuators = vehicle->actuators();
        // The model is created for the first file and reused for later ones.
        if (!actuators) {
            actuators = new Actuators(vehicle, vehicle);
            vehicle->setActuators(actuators);
        }
        actuators->load(metadataJsonFileName, document);
    }
    emit metadataChanged();
}
