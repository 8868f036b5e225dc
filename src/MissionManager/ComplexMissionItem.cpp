#include "ComplexMissionItem.h"

#include "MissionController.h"

ComplexMissionItem::ComplexMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView)
{
    if (_missionController) {
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::_amslEntryAltChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::_amslExitAltChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::minAMSLAltitudeChanged);
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this,
                       &ComplexMissionItem::maxAMSLAltitudeChanged);
    }
}

void ComplexMissionItem::_setIsIncomplete(bool isIncomplete)
{
    if (_isIncomplete != isIncomplete) {
        _isIncomplete = isIncomplete;
        emit isIncompleteChanged();
    }
}
