#include "MavlinkCameraControlInterface.h"

#include "MOXVideoStreamInfo.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(MavlinkCameraControlInterfaceLog, "Camera.MavlinkCameraControlInterface")

MavlinkCameraControlInterface::MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent)
    : FactGroup(0, QString(), parent, true)
    , _vehicle(vehicle)
{
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
}

MavlinkCameraControlInterface::~MavlinkCameraControlInterface()
{
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
}

QString photoCaptureStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Idle");
    case 1: return QStringLiteral("Capturing");
    case 2: return QStringLiteral("Idle: Interval set");
    case 3: return QStringLiteral("Capturing: Interval set");
    default: return QStringLiteral("Unknown");
    }
}

QString storageStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Empty");
    case 1: return QStringLiteral("Unformatted");
    case 2: return QStringLiteral("Ready");
    case 3: return QStringLiteral("Not Supported");
    default: return QStringLiteral("Unknown");
    }
}

QString cameraModeText(int mode)
{
    switch (mode) {
    case -1: return QStringLiteral("CAM_MODE_UNDEFINED");
    case 0: return QStringLiteral("CAM_MODE_PHOTO");
    case 1: return QStringLiteral("CAM_MODE_VIDEO");
    case 2: return QStringLiteral("CAM_MODE_SURVEY");
    default: return QStringLiteral("Unknown");
    }
}
