/*
 * Fills an emptied plan with a takeoff, one pattern and a landing, all at the given map centre.
 * The shared base class does the work through the mission controller; the subclasses add no
 * behaviour and only hand it their item name, title, picture and vehicle classes.
 */
#include "PatternPlanCreators.h"

#include "MOXMAVLink.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "VisualMissionItem.h"

PatternPlanCreator::PatternPlanCreator(PlanMasterController *masterController, const QString &itemName, const QString &name,
                                       const QString &imageResource, const QList<int> &vehicleClasses)
    : PlanCreator(masterController, name, imageResource, vehicleClasses, false /* blankPlan */)
    , _itemName(itemName)
{
}

// Whatever the plan held is removed first. A null takeoff or pattern is passed over and the
// remaining items are still inserted.
void PatternPlanCreator::createPlan(const QGeoCoordinate &mapCenterCoord)
{
    _masterController->removeAll();
    VisualMissionItem *takeoff = _missionController->insertTakeoffItem(mapCenterCoord, -1, false);
    VisualMissionItem *pattern = _missionController->insertComplexMissionItem(_itemName, mapCenterCoord, -1, false);
    if (pattern) {
        // The pattern's editor opens in its guided first-use mode.
        pattern->setWizardMode(true);
    }
    (void) _missionController->insertLandItem(mapCenterCoord, -1, false);
    // Done last, so the takeoff's sequence number is read once all the items are in.
    if (takeoff) {
        _missionController->setCurrentPlanViewSeqNum(takeoff->sequenceNumber(), true);
    }
}

// The item name is a lookup key and stays untranslated; only the title goes through tr().
SurveyPlanCreator::SurveyPlanCreator(PlanMasterController *masterController)
    : PatternPlanCreator(masterController, QStringLiteral("Survey"), tr("Survey"), QStringLiteral("/qmlimages/PlanCreator/SurveyPlanCreator.png"),
                         PlanCreator::allOfferedVehicleClasses())
{
}

CorridorScanPlanCreator::CorridorScanPlanCreator(PlanMasterController *masterController)
    : PatternPlanCreator(masterController, QStringLiteral("Corridor Scan"), tr("Corridor Scan"),
                         QStringLiteral("/qmlimages/PlanCreator/CorridorScanPlanCreator.png"), PlanCreator::allOfferedVehicleClasses())
{
}

// Names its vehicle classes itself instead of taking all the offered ones.
StructureScanPlanCreator::StructureScanPlanCreator(PlanMasterController *masterController)
    : PatternPlanCreator(masterController, QStringLiteral("Structure Scan"), tr("Structure Scan"),
                         QStringLiteral("/qmlimages/PlanCreator/StructureScanPlanCreator.png"),
                         {MOXMAVLink::VehicleClassMultiRotor, MOXMAVLink::VehicleClassVTOL})
{
}
