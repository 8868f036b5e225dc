// The cameras of a vehicle as the firmware plug-ins create them: the camera manager and, for each
// camera that sends its CAMERA_INFORMATION, a VehicleCameraControl. The one static factory
// registers itself with CameraFactory when the program loads.

#include "CameraFactory.h"

#include "MOXCameraManager.h"
#include "Vehicle.h"
#include "VehicleCameraControl.h"

namespace VehicleCameraFactories {

class VehicleCameraFactory final : public CameraFactory
{
public:
    QObject *createCameraManager(Vehicle *vehicle) const override { return new MOXCameraManager(vehicle, vehicle); }

    MavlinkCameraControlInterface *createCameraControl(const mavlink_camera_information_t &info, Vehicle *vehicle, int compID,
                                                       QObject *parent) const override
    {
        return new VehicleCameraControl(info, vehicle, compID, parent);
    }
};

const VehicleCameraFactory vehicleCameraFactory;

} // namespace VehicleCameraFactories
