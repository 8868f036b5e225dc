#pragma once

// Creates the ArduPilot plugin of each vehicle kind on first request and hands out the same
// object afterwards.

#include "FirmwarePluginManager.h"

class ArduCopterFirmwarePlugin;
class ArduPlaneFirmwarePlugin;
class ArduRoverFirmwarePlugin;
class ArduSubFirmwarePlugin;

class APMFirmwarePluginFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    APMFirmwarePluginFactory();
    ~APMFirmwarePluginFactory() override;

    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) override;
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {MAV_AUTOPILOT_ARDUPILOTMEGA}; }

private:
    ArduCopterFirmwarePlugin *_copterPlugin = nullptr;
    ArduPlaneFirmwarePlugin *_planePlugin = nullptr;
    ArduRoverFirmwarePlugin *_roverPlugin = nullptr;
    ArduSubFirmwarePlugin *_subPlugin = nullptr;
};
