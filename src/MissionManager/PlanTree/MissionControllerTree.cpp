// The mission controller's plan tree, kept by MissionPlanTree.

#include "MissionController.h"
#include "MissionPlanTree.h"
#include "QmlObjectTreeModel.h"

QmlObjectTreeModel *MissionController::visualItemsTree() const
{
    return _planTree->model();
}

QModelIndex MissionController::planFileGroupIndex() const
{
    return _planTree->planFileGroupIndex();
}

QModelIndex MissionController::defaultsGroupIndex() const
{
    return _planTree->defaultsGroupIndex();
}

QModelIndex MissionController::missionGroupIndex() const
{
    return _planTree->missionGroupIndex();
}

QModelIndex MissionController::fenceGroupIndex() const
{
    return _planTree->fenceGroupIndex();
}

QModelIndex MissionController::rallyGroupIndex() const
{
    return _planTree->rallyGroupIndex();
}

QModelIndex MissionController::transformGroupIndex() const
{
    return _planTree->transformGroupIndex();
}
