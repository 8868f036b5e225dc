/*
 * Mirrors the mission's flat item list and the rally points into one tree model with six fixed
 * top-level groups. The groups are built once; after that, list signals keep the mission group in
 * step row by row, while moves and resets refill it whole. Rally points appear as reusable
 * placeholder nodes that carry only an index, so that group changes with the number of points and
 * not with their positions. The group and editor nodes are members of this object, which the model
 * merely points to.
 */
#include "MissionPlanTree.h"

#include "QmlObjectListModel.h"
#include "QmlObjectTreeModel.h"
#include "RallyPointController.h"

MOX_LOGGING_CATEGORY(MissionPlanTreeLog, "PlanManager.MissionPlanTree")

MissionPlanTree::MissionPlanTree(QmlObjectListModel *visualItems, QObject *parent)
    : QObject(parent)
    , _visualItems(visualItems)
    , _model(new QmlObjectTreeModel(this))
{
    // The groups come first because the slots connected below insert under the mission group's
    // index.
    _build();
    (void) connect(_visualItems, &QAbstractItemModel::rowsInserted, this, &MissionPlanTree::_missionItemsInserted);
    (void) connect(_visualItems, &QAbstractItemModel::rowsAboutToBeRemoved, this, &MissionPlanTree::_missionItemsAboutToBeRemoved);
    (void) connect(_visualItems, &QAbstractItemModel::modelReset, this, &MissionPlanTree::_missionItemsReset);
    (void) connect(_visualItems, &QAbstractItemModel::rowsMoved, this, &MissionPlanTree::_missionItemsReset);
    // Takes in the items the list already held, for which no rowsInserted signal will come.
    _missionItemsReset();
}

MissionPlanTree::~MissionPlanTree()
{
    // The fixed node objects are members: the model goes first so that it never holds them
    // after they are gone.
    if (_visualItems) {
        (void) disconnect(_visualItems, nullptr, this, nullptr);
    }
    // Left to the QObject destructor, this child would be deleted only after the members had been
    // destroyed.
    delete _model;
    _model = nullptr;
}

void MissionPlanTree::_build()
{
    // A null child makes a group that starts empty, as the mission group does until its items are
    // added.
    struct Group
    {
        QObject *group;
        QString name;
        QString groupType;
        QObject *child;
        QString childType;
    };
    const QList<Group> groups = {
        {&_planFileGroup, tr("Plan Info"), QStringLiteral("planFileGroup"), &_planFileInfo, QStringLiteral("planFileInfo")},
        {&_defaultsGroup, tr("Defaults"), QStringLiteral("defaultsGroup"), &_defaultsInfo, QStringLiteral("defaultsInfo")},
        {&_missionGroup, tr("Mission Items"), QStringLiteral("missionGroup"), nullptr, QString()},
        {&_fenceGroup, tr("GeoFence"), QStringLiteral("fenceGroup"), &_fenceEditor, QStringLiteral("fenceEditor")},
        {&_rallyGroup, tr("Rally Points"), QStringLiteral("rallyGroup"), &_rallyHeader, QStringLiteral("rallyHeader")},
        {&_transformGroup, tr("Transform"), QStringLiteral("transformGroup"), &_transformEditor, QStringLiteral("transformEditor")},
    };
    _model->beginResetModel();
    _model->clear();
    for (const Group &group : groups) {
        group.group->setObjectName(group.name);
        const QModelIndex groupIndex = _model->insertItem(_model->childCount(), group.group, QModelIndex(), group.groupType);
        if (group.child) {
            group.child->setObjectName(group.childType);
            (void) _model->appendItem(group.child, groupIndex, group.childType);
        }
    }
    _model->endResetModel();
    // The indexes are looked up after the reset has ended, since a model reset invalidates those
    // obtained earlier.
    _planFileGroupIndex = _model->indexForObject(&_planFileGroup);
    _defaultsGroupIndex = _model->indexForObject(&_defaultsGroup);
    _missionGroupIndex = _model->indexForObject(&_missionGroup);
    _fenceGroupIndex = _model->indexForObject(&_fenceGroup);
    _rallyGroupIndex = _model->indexForObject(&_rallyGroup);
    _transformGroupIndex = _model->indexForObject(&_transformGroup);
}

// A row in the list is the same row in the mission group. Going upwards keeps that true: for rows
// 2 to 4, each node lands at its final place.
void MissionPlanTree::_missionItemsInserted(const QModelIndex &parent, int first, int last)
{
    Q_UNUSED(parent)
    for (int row = first; row <= last; row++) {
        (void) _model->insertItem(row, _visualItems->get(row), _missionGroupIndex, QStringLiteral("missionItem"));
    }
}

// Runs from the last row down so that the rows still to go keep their numbers. For rows 2 to 4 it
// removes 4, 3, 2; going upwards, removing 2 would shift the old 3 into its place and the next
// step would take the old 4.
void MissionPlanTree::_missionItemsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    Q_UNUSED(parent)
    for (int row = last; row >= first; row--) {
        (void) _model->removeItem(_model->childIndex(row, _missionGroupIndex));
    }
}

// Also serves rowsMoved, so a reordering rebuilds the group instead of moving single nodes.
void MissionPlanTree::_missionItemsReset()
{
    _model->removeChildren(_missionGroupIndex);
    if (!_visualItems) {
        return;
    }
    // One insertion for the whole list: a row at a time, a mission of thousands of items would
    // announce thousands of insertions.
    _model->appendItems(_visualItems->objectList(), _missionGroupIndex, QStringLiteral("missionItem"));
}

// The old connection is dropped first, so a replaced controller no longer drives the tree. A null
// controller counts as zero points and brings back the header.
void MissionPlanTree::followRallyPoints(RallyPointController *rallyPointController)
{
    (void) disconnect(_rallyConnection);
    _rallyPointController = rallyPointController;
    if (rallyPointController) {
        _rallyConnection = connect(rallyPointController, &RallyPointController::pointsChanged, this, &MissionPlanTree::_rallyPointsChanged);
    }
    _rallyPointsChanged();
}

// Nodes are made on demand and kept for reuse when the count shrinks and grows again. With 2 nodes
// present, asking for index 4 creates those with pointIndex 2, 3 and 4.
QObject *MissionPlanTree::_rallyNode(int pointIndex)
{
    while (_rallyNodes.count() <= pointIndex) {
        auto *const node = new QObject(this);
        node->setObjectName(QStringLiteral("rallyItem"));
        node->setProperty("pointIndex", int(_rallyNodes.count()));
        _rallyNodes.append(node);
    }
    return _rallyNodes.at(pointIndex);
}

void MissionPlanTree::_rallyPointsChanged()
{
    // Points that only moved keep their nodes; the group changes when the count does.
    const int pointCount = _rallyPointController ? _rallyPointController->count() : 0;
    const int shown = _model->childCount(_rallyGroupIndex);
    // One row can be the header or a single rally point, so the node type has to decide.
    const bool showsHeader = (shown == 1) && (_model->data(_model->childIndex(0, _rallyGroupIndex), QmlObjectTreeModel::NodeTypeRole).toString()
                                              == QStringLiteral("rallyHeader"));
    if (pointCount == 0) {
        if (!showsHeader) {
            _model->removeChildren(_rallyGroupIndex);
            _rallyHeader.setObjectName(QStringLiteral("rallyHeader"));
            (void) _model->appendItem(&_rallyHeader, _rallyGroupIndex, QStringLiteral("rallyHeader"));
        }
        return;
    }
    if (showsHeader) {
        (void) _model->removeItem(_model->childIndex(0, _rallyGroupIndex));
    }
    // Counted again because the header may just have gone. Surplus rows leave from the end: with 5
    // rows and 3 points, rows 4 and 3 are removed, and nodes 0 to 2 still match their pointIndex.
    int rows = _model->childCount(_rallyGroupIndex);
    while (rows > pointCount) {
        (void) _model->removeItem(_model->childIndex(--rows, _rallyGroupIndex));
    }
    while (rows < pointCount) {
        (void) _model->insertItem(rows, _rallyNode(rows), _rallyGroupIndex, QStringLiteral("rallyItem"));
        rows++;
    }
}
