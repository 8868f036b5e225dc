/*
 * Builds a vehicle's telemetry groups and passes on the messages from which the battery and ESC
 * lists grow. The constructor creates each fixed group and records it by name through _add, then
 * creates the two list models, which get no name. Afterwards handleListMessages filters by message
 * id and hands what passes to both models. Deletion is left to the Qt parent, so the pointers held
 * here must not be used after it is gone.
 */
#include "VehicleTelemetryGroups.h"

#include "RadioStatusFactGroup.h"
#include "TelemetryListModels.h"
#include "TerrainFactGroup.h"
#include "VehicleClockFactGroup.h"
#include "VehicleDistanceSensorFactGroup.h"
#include "VehicleEFIFactGroup.h"
#include "VehicleEstimatorStatusFactGroup.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleGeneratorFactGroup.h"
#include "VehicleHygrometerFactGroup.h"
#include "VehicleLocalPositionFactGroup.h"
#include "VehicleLocalPositionSetpointFactGroup.h"
#include "VehicleRPMFactGroup.h"
#include "VehicleSetpointFactGroup.h"
#include "VehicleTemperatureFactGroup.h"
#include "VehicleVibrationFactGroup.h"
#include "VehicleWindFactGroup.h"

// Records the group as a plain FactGroup but returns its own type, so one statement can fill both
// the name list and the typed member. The template can live in this source file because it is
// private and used only here.
template<typename Group>
Group *VehicleTelemetryGroups::_add(const char *name, Group *group)
{
    _namedGroups.append({ QString::fromLatin1(name), group });
    return group;
}

VehicleTelemetryGroups::VehicleTelemetryGroups(QObject *parent)
{
    // These names are persisted by value grids, instrument panels and saved layouts.
    _gps = _add("gps", new VehicleGPSFactGroup(parent, 0));
    // Same class as gps; the name and the second argument, 1 instead of 0, tell the two apart.
    _gps2 = _add("gps2", new VehicleGPSFactGroup(parent, 1));
    _wind = _add("wind", new VehicleWindFactGroup(parent));
    _vibration = _add("vibration", new VehicleVibrationFactGroup(parent));
    _temperature = _add("temperature", new VehicleTemperatureFactGroup(parent));
    _clock = _add("clock", new VehicleClockFactGroup(parent));
    _setpoint = _add("setpoint", new VehicleSetpointFactGroup(parent));
    _distanceSensor = _add("distanceSensor", new VehicleDistanceSensorFactGroup(parent));
    _localPosition = _add("localPosition", new VehicleLocalPositionFactGroup(parent));
    _localPositionSetpoint = _add("localPositionSetpoint", new VehicleLocalPositionSetpointFactGroup(parent));
    _estimatorStatus = _add("estimatorStatus", new VehicleEstimatorStatusFactGroup(parent));
    _terrain = _add("terrain", new TerrainFactGroup(parent));
    _hygrometer = _add("hygrometer", new VehicleHygrometerFactGroup(parent));
    _generator = _add("generator", new VehicleGeneratorFactGroup(parent));
    _efi = _add("efi", new VehicleEFIFactGroup(parent));
    _rpm = _add("rpm", new VehicleRPMFactGroup(parent));
    _radioStatus = _add("radioStatus", new RadioStatusFactGroup(parent));

    // The list models do not go through _add, so namedGroups leaves them out.
    _batteries = new BatteryFactGroupListModel(parent);
    _escs = new EscStatusFactGroupListModel(parent);
}

void VehicleTelemetryGroups::handleListMessages(Vehicle *vehicle, const mavlink_message_t &message)
{
    // Only the messages the list models make groups for (the models' own checks decide the
    // rest): the frequent telemetry passes without visiting either model.
    switch (message.msgid) {
    // A list model that is to react to a further message needs its id here as well, or the message
    // never reaches it.
    case MAVLINK_MSG_ID_BATTERY_STATUS:
    case MAVLINK_MSG_ID_HIGH_LATENCY:
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
    case MAVLINK_MSG_ID_ESC_INFO:
    case MAVLINK_MSG_ID_ESC_STATUS:
        break;
    default:
        return;
    }
    // Both models get every message that passes the switch, so a battery message also goes to the
    // ESC model.
    _batteries->handleMessage(vehicle, message);
    _escs->handleMessage(vehicle, message);
}
