#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MavlinkCameraControlInterfaceLog)

class MOXVideoStreamInfo;
class Vehicle;
Q_MOC_INCLUDE("MOXVideoStreamInfo.h")

/// The abstract camera of the system as far as live video needs it: the camera's current and
/// thermal stream records, starting and stopping its streaming, its thermal view and its zoom
/// step. The MAVLink camera protocol and the simulated camera implement it (the simulated camera
/// has no streams: null records, stop and resume do nothing).
class MavlinkCameraControlInterface : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(MOXVideoStreamInfo *currentStreamInstance READ currentStreamInstance NOTIFY currentStreamChanged)
    Q_PROPERTY(MOXVideoStreamInfo *thermalStreamInstance READ thermalStreamInstance NOTIFY thermalStreamChanged)
    Q_PROPERTY(ThermalViewMode thermalMode READ thermalMode WRITE setThermalMode NOTIFY thermalModeChanged)
    Q_PROPERTY(double thermalOpacity READ thermalOpacity WRITE setThermalOpacity NOTIFY thermalOpacityChanged)
    Q_PROPERTY(bool hasZoom READ hasZoom NOTIFY infoChanged)

public:
    enum ThermalViewMode {
        THERMAL_OFF = 0,
        THERMAL_BLEND = 1,
        THERMAL_FULL = 2,
        THERMAL_PIP = 3,
    };
    Q_ENUM(ThermalViewMode)

    explicit MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent = nullptr);
    ~MavlinkCameraControlInterface() override;

    Vehicle *vehicle() const { return _vehicle; }

    /// The record at the camera's current stream index, or null.
    virtual MOXVideoStreamInfo *currentStreamInstance() = 0;
    /// The first of the camera's streams that is thermal, or null.
    virtual MOXVideoStreamInfo *thermalStreamInstance() = 0;
    /// MAV_CMD_VIDEO_STOP_STREAMING / MAV_CMD_VIDEO_START_STREAMING for the current stream.
    Q_INVOKABLE virtual void stopStream() = 0;
    Q_INVOKABLE virtual void resumeStream() = 0;

    virtual ThermalViewMode thermalMode() const = 0;
    virtual void setThermalMode(ThermalViewMode mode) = 0;
    virtual double thermalOpacity() const = 0;
    virtual void setThermalOpacity(double opacity) = 0;
    virtual bool hasZoom() const = 0;
    /// -1 wide, 1 tele.
    Q_INVOKABLE virtual void stepZoom(int direction) = 0;

signals:
    void infoChanged();
    void currentStreamChanged();
    void thermalStreamChanged();
    void thermalModeChanged();
    void thermalOpacityChanged();

private:
    Vehicle *_vehicle = nullptr;
};
