#pragma once

// What the scripted vehicle tells about itself on request: AUTOPILOT_VERSION with its
// capability bits and version (ArduPilot or PX4 flavour), the AVAILABLE_MODES list of its flavour
// (one mode per request, param2 the 1-based mode index, with the mode-set seq) and
// AVAILABLE_MODES_MONITOR, and COMPONENT_METADATA when a test gives it a metadata URI (refused
// otherwise, as by an autopilot that has none).

#include "ScriptedVehicle.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class ScriptedVehicleAutopilot : public QObject
{
    Q_OBJECT

public:
    struct Mode {
        QString name;
        uint32_t customMode = 0;
        uint8_t standardMode = 0;
        uint32_t properties = 0;
    };

    static ScriptedVehicleAutopilot *install(ScriptedVehicle &vehicle);

    uint64_t capabilities = MAV_PROTOCOL_CAPABILITY_MISSION_FLOAT | MAV_PROTOCOL_CAPABILITY_PARAM_FLOAT | MAV_PROTOCOL_CAPABILITY_MISSION_INT
                            | MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_SET_POSITION_TARGET_GLOBAL_INT
                            | MAV_PROTOCOL_CAPABILITY_MAVLINK2 | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
    uint32_t flightSwVersion = 0;  ///< set by install() from the flavour
    bool answerAutopilotVersion = true;
    QList<Mode> modes;             ///< set by install() from the flavour; empty: AVAILABLE_MODES refused
    uint8_t modesSeq = 1;
    QString metadataUri;           ///< empty: COMPONENT_METADATA refused

    /// Announces a changed mode set (AVAILABLE_MODES_MONITOR with a new seq).
    void announceModesChanged();

private:
    explicit ScriptedVehicleAutopilot(ScriptedVehicle &vehicle);
    void _flavourDefaults(const ScriptedVehicle &vehicle);

    ScriptedVehicle &_vehicle;
};
