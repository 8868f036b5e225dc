#pragma once

// Creates the one PX4 plugin on first request; it serves every PX4 vehicle type.

#include "FirmwarePluginManager.h"

class PX4FirmwarePlugin;

class PX4FirmwarePluginFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    PX4FirmwarePluginFactory();
    ~PX4FirmwarePluginFactory() override;

    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) override;
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {MAV_AUTOPILOT_PX4}; }

private:
    PX4FirmwarePlugin *_plugin = nullptr;
};
