/*
 * Holds what a plan template is shown with and implements the blank template, whose createPlan
 * just empties the plan. The mission controller is fetched once, at construction, so the master
 * controller must not be null and must already be able to return it.
 */
#include "PlanCreator.h"

#include "MOXMAVLink.h"
#include "PlanMasterController.h"

PlanCreator::PlanCreator(PlanMasterController *masterController, const QString &name, const QString &imageResource,
                         const QList<int> &vehicleClasses, bool blankPlan)
    : QObject(masterController)
    , _masterController(masterController)
    , _missionController(masterController->missionController())
    , _name(name)
    , _imageResource(imageResource)
    , _vehicleClasses(vehicleClasses)
    , _blankPlan(blankPlan)
{
}

QList<int> PlanCreator::allOfferedVehicleClasses()
{
    return {MOXMAVLink::VehicleClassFixedWing, MOXMAVLink::VehicleClassRoverBoat, MOXMAVLink::VehicleClassSub,
            MOXMAVLink::VehicleClassMultiRotor, MOXMAVLink::VehicleClassVTOL, MOXMAVLink::VehicleClassGeneric};
}

BlankPlanCreator::BlankPlanCreator(PlanMasterController *masterController)
    : PlanCreator(masterController, tr("No Template"), QStringLiteral("/qmlimages/PlanCreator/BlankPlanCreator.png"),
                  PlanCreator::allOfferedVehicleClasses(), true /* blankPlan */)
{
}

void BlankPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    // An empty plan has nothing to place around the map's centre.
    Q_UNUSED(mapCenterCoord);
    _masterController->removeAll();
}
