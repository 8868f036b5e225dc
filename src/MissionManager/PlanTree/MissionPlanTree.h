#pragma once

// The plan as one collapsible outline for the plan view's tree panel: plan information,
// mission defaults, the mission items, the geofence, the rally points and the transform tools,
// each a group of the tree. The mission group holds one node per visual item and the rally
// group one node per rally point (or, without points, a header node); both follow their lists
// as items come and go. The other groups hold one fixed node that names the editor the panel
// shows there.
//
// Node types ("nodeType" role): "planFileGroup"/"planFileInfo", "defaultsGroup"/"defaultsInfo",
// "missionGroup"/"missionItem", "fenceGroup"/"fenceEditor", "rallyGroup"/"rallyHeader" or
// "rallyItem", "transformGroup"/"transformEditor". A rally node's row is its point's index (its
// object also carries it in the dynamic property "pointIndex").

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>

class QmlObjectListModel;
class QmlObjectTreeModel;
class RallyPointController;

MOX_DECLARE_LOGGING_CATEGORY(MissionPlanTreeLog)

class MissionPlanTree : public QObject
{
    Q_OBJECT

public:
    /// Builds the groups and follows the visual item list (whose object stays the same for the
    /// controller's life).
    MissionPlanTree(QmlObjectListModel *visualItems, QObject *parent);
    ~MissionPlanTree() override;

    QmlObjectTreeModel *model() const { return _model; }
    QModelIndex planFileGroupIndex() const { return _planFileGroupIndex; }
    QModelIndex defaultsGroupIndex() const { return _defaultsGroupIndex; }
    QModelIndex missionGroupIndex() const { return _missionGroupIndex; }
    QModelIndex fenceGroupIndex() const { return _fenceGroupIndex; }
    QModelIndex rallyGroupIndex() const { return _rallyGroupIndex; }
    QModelIndex transformGroupIndex() const { return _transformGroupIndex; }

    /// Follows the plan's rally points (once the plan's rally controller exists).
    void followRallyPoints(RallyPointController *rallyPointController);

private:
    void _build();
    void _missionItemsInserted(const QModelIndex &parent, int first, int last);
    void _missionItemsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void _missionItemsReset();
    void _rallyPointsChanged();
    QObject *_rallyNode(int pointIndex);

    QPointer<QmlObjectListModel> _visualItems;
    QmlObjectTreeModel *_model = nullptr;
    QPointer<RallyPointController> _rallyPointController;
    QMetaObject::Connection _rallyConnection;

    QObject _planFileGroup;
    QObject _planFileInfo;
    QObject _defaultsGroup;
    QObject _defaultsInfo;
    QObject _missionGroup;
    QObject _fenceGroup;
    QObject _fenceEditor;
    QObject _rallyGroup;
    QObject _rallyHeader;
    QObject _transformGroup;
    QObject _transformEditor;
    /// One node object per rally point shown, reused as points come and go.
    QList<QObject *> _rallyNodes;

    QPersistentModelIndex _planFileGroupIndex;
    QPersistentModelIndex _defaultsGroupIndex;
    QPersistentModelIndex _missionGroupIndex;
    QPersistentModelIndex _fenceGroupIndex;
    QPersistentModelIndex _rallyGroupIndex;
    QPersistentModelIndex _transformGroupIndex;
};
