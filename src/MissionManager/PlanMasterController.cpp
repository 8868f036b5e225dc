#include "PlanMasterController.h"

#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(PlanMasterControllerLog, "PlanManager.PlanMasterController")

PlanMasterController::PlanMasterController(QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(this))
{
    _createMissionController();
}

PlanMasterController::PlanMasterController(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(nullptr, 0, MAV_COMP_ID_AUTOPILOT1, firmwareType, vehicleType, this))
{
    _createMissionController();
}

PlanMasterController::~PlanMasterController()
{
    // The items (children of this controller too) go before the vehicle they refer to.
    delete _missionController;
    _missionController = nullptr;
    for (;;) {
        QObject *other = nullptr;
        for (QObject *child : children()) {
            if (child != _controllerVehicle) {
                other = child;
                break;
            }
        }
        if (!other) {
            break;
        }
        delete other;
    }
}

void PlanMasterController::_createMissionController()
{
    _missionController = new MissionController(this);
}

void PlanMasterController::start()
{
    (void) _missionController->addMissionSettingsItem();
}

Vehicle *PlanMasterController::managerVehicle() const
{
    return _managerVehicle ? _managerVehicle.data() : _controllerVehicle;
}

void PlanMasterController::startStaticActiveVehicle(Vehicle *vehicle)
{
    if (_managerVehicle == vehicle) {
        return;
    }
    _managerVehicle = vehicle;
    emit managerVehicleChanged(managerVehicle());
}
