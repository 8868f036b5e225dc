/*
 * Keeps the vehicle pointer for the camera classes built on this base and logs the object when it
 * is created and destroyed.
 */
#include "MavlinkCameraControlInterface.h"

#include "MOXVideoStreamInfo.h"

MOX_LOGGING_CATEGORY(MavlinkCameraControlInterfaceLog, "Camera.MavlinkCameraControlInterface")

MavlinkCameraControlInterface::MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
}

MavlinkCameraControlInterface::~MavlinkCameraControlInterface()
{
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
}
