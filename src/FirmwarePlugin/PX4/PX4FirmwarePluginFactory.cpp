/*
 * Answers PX4 requests with one lazily created plugin and any other autopilot type with null; the
 * vehicle type plays no part in the choice.
 */
#include "PX4FirmwarePluginFactory.h"

#include "PX4FirmwarePlugin.h"

PX4FirmwarePluginFactory::PX4FirmwarePluginFactory() = default;

PX4FirmwarePluginFactory::~PX4FirmwarePluginFactory() = default;

FirmwarePlugin *PX4FirmwarePluginFactory::firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType)
{
    Q_UNUSED(vehicleType);
    if (autopilotType != MAV_AUTOPILOT_PX4) {
        return nullptr;
    }
    if (!_plugin) {
        _plugin = new PX4FirmwarePlugin();
    }
    return _plugin;
}
