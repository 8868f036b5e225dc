#pragma once

// The plan templates built around one pattern: a takeoff, the pattern at the map's centre and
// the vehicle's landing (a landing pattern for fixed-wing and VTOL vehicles, else a return to
// launch). The takeoff becomes the current item.

#include "PlanCreator.h"

class PatternPlanCreator : public PlanCreator
{
    Q_OBJECT

public:
    /// itemName is the pattern's name for MissionController::insertComplexMissionItem.
    PatternPlanCreator(PlanMasterController *masterController, const QString &itemName, const QString &name, const QString &imageResource,
                       const QList<int> &vehicleClasses);

    void createPlan(const QGeoCoordinate &mapCenterCoord) override;

private:
    QString _itemName;
};

class SurveyPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit SurveyPlanCreator(PlanMasterController *masterController);
};

class CorridorScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit CorridorScanPlanCreator(PlanMasterController *masterController);
};

class StructureScanPlanCreator : public PatternPlanCreator
{
    Q_OBJECT

public:
    explicit StructureScanPlanCreator(PlanMasterController *masterController);
};
