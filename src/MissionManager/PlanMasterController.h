#pragma once

// One plan: the vehicle it is edited for (the controller vehicle), the vehicle it belongs to
// (the manager vehicle) and the controllers of its elements. Every mission item is a child of
// its plan's master controller and reads the controller vehicle, the manager vehicle and the
// mission controller from it once, when it is built.
//
// This is the part of the plan that the mission items need; plan files, transfer to and from
// the vehicle, the geofence and the rally points join it with the plan view.

#include "MOXLoggingCategory.h"
#include "MAVLinkLib.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class MissionController;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(PlanMasterControllerLog)

Q_MOC_INCLUDE("MissionController.h")
Q_MOC_INCLUDE("Vehicle.h")

class PlanMasterController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool flyView READ flyView WRITE setFlyView)
    Q_PROPERTY(Vehicle *controllerVehicle READ controllerVehicle CONSTANT)
    Q_PROPERTY(Vehicle *managerVehicle READ managerVehicle NOTIFY managerVehicleChanged)
    Q_PROPERTY(MissionController *missionController READ missionController CONSTANT)

public:
    /// A plan edited for the offline-editing firmware and vehicle class of the settings.
    explicit PlanMasterController(QObject *parent = nullptr);
    /// A plan edited for one firmware and vehicle type.
    PlanMasterController(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent = nullptr);
    ~PlanMasterController() override;

    bool flyView() const { return _flyView; }
    void setFlyView(bool flyView) { _flyView = flyView; }
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    /// The vehicle the plan belongs to: the controller vehicle until a vehicle is bound.
    Vehicle *managerVehicle() const;
    MissionController *missionController() const { return _missionController; }

    /// Makes the plan ready for editing: the mission gets its settings item.
    Q_INVOKABLE void start();
    /// Binds the plan to one vehicle (null: back to the controller vehicle).
    Q_INVOKABLE void startStaticActiveVehicle(Vehicle *vehicle);

signals:
    void managerVehicleChanged(Vehicle *managerVehicle);

private:
    void _createMissionController();

    bool _flyView = false;
    Vehicle *_controllerVehicle = nullptr;
    QPointer<Vehicle> _managerVehicle;
    MissionController *_missionController = nullptr;
};
