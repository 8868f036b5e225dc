#pragma once

// Makes a vehicle's camera manager and the control of each MAVLink camera it finds. The cameras
// are built above the firmware plug-ins; their folder holds the one factory, a static object that
// registers itself when it is constructed. The firmware plug-ins create cameras through it.

#include "MAVLinkLib.h"

class MavlinkCameraControlInterface;
class QObject;
class Vehicle;

class CameraFactory
{
public:
    /// Registers this factory (a later one replaces an earlier one).
    CameraFactory();
    virtual ~CameraFactory();
    CameraFactory(const CameraFactory &) = delete;
    CameraFactory &operator=(const CameraFactory &) = delete;

    /// The vehicle's camera manager, a child of the vehicle.
    virtual QObject *createCameraManager(Vehicle *vehicle) const = 0;
    /// The control of the camera that sent its CAMERA_INFORMATION.
    virtual MavlinkCameraControlInterface *createCameraControl(const mavlink_camera_information_t &info, Vehicle *vehicle,
                                                               int compID, QObject *parent) const = 0;

    /// The registered factory; null when none is.
    static const CameraFactory *registered();
};
