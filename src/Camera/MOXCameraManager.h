#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "QmlObjectListModel.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCameraManagerLog)

class MavlinkCameraControlInterface;
class Vehicle;
Q_MOC_INCLUDE("MavlinkCameraControlInterface.h")

/// The per-vehicle owner of the vehicle's cameras, as far as live video needs it: the list of
/// camera controls, the current one, and `streamChanged` when the current camera's current or
/// thermal stream changes. Camera discovery over MAVLink fills the list.
class MOXCameraManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *cameras READ cameras CONSTANT)
    Q_PROPERTY(int currentCamera READ currentCamera WRITE setCurrentCamera NOTIFY currentCameraChanged)
    Q_PROPERTY(MavlinkCameraControlInterface *currentCameraInstance READ currentCameraInstance NOTIFY currentCameraChanged)

public:
    explicit MOXCameraManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~MOXCameraManager() override;

    Vehicle *vehicle() const { return _vehicle; }
    QmlObjectListModel *cameras() { return &_cameras; }
    int currentCamera() const { return _currentCameraIndex; }
    void setCurrentCamera(int index);
    /// The camera at the current index, or null when the index is out of range.
    MavlinkCameraControlInterface *currentCameraInstance();

signals:
    void currentCameraChanged();
    /// The current camera's current or thermal stream changed.
    void streamChanged();

private:
    Vehicle *_vehicle = nullptr;
    QmlObjectListModel _cameras;
    int _currentCameraIndex = 0;
};
