/*
 * Maps an autopilot and MAVLink vehicle type to one of four plugins, each kept in a member between
 * requests. The autopilot is tested first, so a non-ArduPilot vehicle creates nothing. Null means
 * that this factory has no plugin for the pair.
 */
#include "APMFirmwarePluginFactory.h"

#include "ArduCopterFirmwarePlugin.h"
#include "ArduPlaneFirmwarePlugin.h"
#include "ArduRoverFirmwarePlugin.h"
#include "ArduSubFirmwarePlugin.h"

APMFirmwarePluginFactory::APMFirmwarePluginFactory() = default;

APMFirmwarePluginFactory::~APMFirmwarePluginFactory() = default;

FirmwarePlugin *APMFirmwarePluginFactory::firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType)
{
    if (autopilotType != MAV_AUTOPILOT_ARDUPILOTMEGA) {
        return nullptr;
    }
    switch (vehicleType) {
    case MAV_TYPE_FIXED_WING:
    // VTOL types share the plane plugin: a tiltrotor gets the plane's modes, not the copter's.
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
    case MAV_TYPE_VTOL_TILTROTOR:
    case MAV_TYPE_VTOL_FIXEDROTOR:
    case MAV_TYPE_VTOL_TAILSITTER:
    case MAV_TYPE_VTOL_TILTWING:
    case MAV_TYPE_VTOL_RESERVED5:
        if (!_planePlugin) {
            // The factory becomes the QObject parent and so owns the plugin; callers must not
            // delete what they receive.
            _planePlugin = new ArduPlaneFirmwarePlugin(this);
        }
        return _planePlugin;
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        if (!_copterPlugin) {
            _copterPlugin = new ArduCopterFirmwarePlugin(this);
        }
        return _copterPlugin;
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_SURFACE_BOAT:
        if (!_roverPlugin) {
            _roverPlugin = new ArduRoverFirmwarePlugin(this);
        }
        return _roverPlugin;
    case MAV_TYPE_SUBMARINE:
        if (!_subPlugin) {
            _subPlugin = new ArduSubFirmwarePlugin(this);
        }
        return _subPlugin;
    // A matching autopilot is not enough: a type outside the lists, such as MAV_TYPE_GENERIC,
    // yields null too.
    default:
        return nullptr;
    }
}
