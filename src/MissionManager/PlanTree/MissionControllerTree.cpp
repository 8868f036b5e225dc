// The mission controller's plan tree, kept by MissionPlanTree.

#include "MissionController.h"
#include "MissionPlanTree.h"
#include "QmlObjectTreeModel.h"

// A const getter that creates the tree on first use; the const_cast only lets this controller be
// the tree's QObject parent.
MissionPlanTree *MissionController::planTree() const
{
    // Made when a view first shows it: the fly view's copy of a mission never does.
    if (!_planTree) {
        _planTree = new MissionPlanTree(_visualItems, const_cast<MissionController *>(this));
        // The rally controller may have been set before the tree existed. It was remembered then
        // and is passed on now, so showRallyPointsInTree() works before or after the first
        // planTree() call.
        if (_treeRallyPoints) {
            _planTree->followRallyPoints(_treeRallyPoints);
        }
    }
    return _planTree;
}

void MissionController::showRallyPointsInTree(RallyPointController *rallyPointController)
{
    _treeRallyPoints = rallyPointController;
    if (_planTree) {
        _planTree->followRallyPoints(rallyPointController);
    }
}

// Like the group index getters below, this goes through planTree(), so the first of them to be
// called builds the tree.
QmlObjectTreeModel *MissionController::visualItemsTree() const
{
    return planTree()->model();
}

QModelIndex MissionController::planFileGroupIndex() const
{
    return planTree()->planFileGroupIndex();
}

QModelIndex MissionController::defaultsGroupIndex() const
{
    return planTree()->defaultsGroupIndex();
}

QModelIndex MissionController::missionGroupIndex() const
{
    return planTree()->missionGroupIndex();
}

QModelIndex MissionController::fenceGroupIndex() const
{
    return planTree()->fenceGroupIndex();
}

QModelIndex MissionController::rallyGroupIndex() const
{
    return planTree()->rallyGroupIndex();
}

QModelIndex MissionController::transformGroupIndex() const
{
    return planTree()->transformGroupIndex();
}
