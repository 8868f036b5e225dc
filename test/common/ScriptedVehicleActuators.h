#pragma once

// Actuator metadata of a PX4 scripted vehicle: the metadata file and a general metadata file
// naming it are served over MAVLink FTP, COMPONENT_METADATA announces the general file (with its
// CRC), and actuator test and actuator configuration commands are acknowledged as accepted. With
// addReferencedParameters the vehicle also gets every parameter the metadata names that it does
// not have yet, with values that make the metadata's user interface and first geometry apply and
// lay the motors out on a circle, assigned to the first outputs.

#include "ScriptedVehicle.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>

class ScriptedVehicleParameters;

class ScriptedVehicleActuators : public QObject
{
    Q_OBJECT

public:
    /// `metadata` is the actuator metadata document; `otherMetadataTypes` are further entries of
    /// the general file's "metadataTypes" (for example the events metadata). Returns nullptr when
    /// the metadata is not a JSON object.
    static ScriptedVehicleActuators *install(ScriptedVehicle &vehicle, const QByteArray &metadata, const QJsonArray &otherMetadataTypes = {});

    /// Adds the parameters the metadata refers to that `parameters` does not hold yet; returns how
    /// many were added.
    int addReferencedParameters(ScriptedVehicleParameters &parameters) const;

    /// The MAV_RESULT actuator test commands are answered with.
    int testResult = MAV_RESULT_ACCEPTED;

    static constexpr const char *generalPath = "/metadata/general.json";
    static constexpr const char *actuatorsPath = "/metadata/actuators.json";

signals:
    /// Every MAV_CMD_ACTUATOR_TEST and MAV_CMD_CONFIGURE_ACTUATOR received.
    void commandReceived(const ScriptedVehicle::Command &command);

private:
    ScriptedVehicleActuators(ScriptedVehicle &vehicle, const QJsonObject &metadata);

    QJsonObject _metadata;
};
