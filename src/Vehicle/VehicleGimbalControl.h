#pragma once

// What the core asks of a vehicle's gimbals: the joystick's gimbal actions (yaw lock, centre,
// start and stop of a pitch or yaw rate). The gimbal controller is built above the core and
// implements it; the joystick knows only this.

#include <QtCore/QObject>

class VehicleGimbalControl : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    virtual void gimbalYawLock(bool yawLock) = 0;
    virtual void centerGimbal() = 0;
    /// direction: 1 up, -1 down.
    virtual void gimbalPitchStart(int direction) = 0;
    /// direction: 1 right, -1 left.
    virtual void gimbalYawStart(int direction) = 0;
    virtual void gimbalPitchStop() = 0;
    virtual void gimbalYawStop() = 0;
};
