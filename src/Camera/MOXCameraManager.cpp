#include "MOXCameraManager.h"

#include "MavlinkCameraControlInterface.h"

MOX_LOGGING_CATEGORY(MOXCameraManagerLog, "Camera.MOXCameraManager")

MOXCameraManager::MOXCameraManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
    // Another camera list can mean another current camera, and with it other streams.
    (void) connect(&_cameras, &QmlObjectListModel::countChanged, this, [this]() {
        emit currentCameraChanged();
        emit streamChanged();
    });
}

MOXCameraManager::~MOXCameraManager() = default;

void MOXCameraManager::setCurrentCamera(int index)
{
    if (index != _currentCameraIndex) {
        _currentCameraIndex = index;
        emit currentCameraChanged();
        emit streamChanged();
    }
}

MavlinkCameraControlInterface *MOXCameraManager::currentCameraInstance()
{
    if ((_currentCameraIndex < 0) || (_currentCameraIndex >= _cameras.count())) {
        return nullptr;
    }
    return qobject_cast<MavlinkCameraControlInterface *>(_cameras.get(_currentCameraIndex));
}
