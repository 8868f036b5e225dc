// The plan tree of the plan view's tree panel: its groups, and its mission and rally point
// branches following the mission's items and the rally points as they come and go.

#include "../MissionManager/MissionTestSupport.h"
#include "QmlObjectListModel.h"
#include "QmlObjectTreeModel.h"
#include "RallyPoint.h"
#include "RallyPointController.h"

#include <QtTest/QtTest>

using MissionTestSupport::Plan;

namespace PlanTreeTest {

const QGeoCoordinate treeOrigin(47.3977, 8.5456);

QString nodeType(QmlObjectTreeModel *tree, const QModelIndex &index)
{
    return tree->data(index, QmlObjectTreeModel::NodeTypeRole).toString();
}

/// The objects under the mission group must be the visual items, in list order.
void verifyMissionBranch(MissionController *mission)
{
    // A failed QCOMPARE returns from this helper and not from the calling test, which goes on but
    // is still reported as failed.
    QmlObjectTreeModel *tree = mission->visualItemsTree();
    const QModelIndex group = mission->missionGroupIndex();
    // Comparing the counts first catches surplus nodes, which the loop over the list would miss.
    QCOMPARE(tree->childCount(group), mission->visualItems()->count());
    for (int row = 0; row < mission->visualItems()->count(); row++) {
        const QModelIndex node = tree->childIndex(row, group);
        // This compares pointers: the node must hold the list's own object, not an equal one.
        QCOMPARE(tree->getObject(node), mission->visualItems()->get(row));
        QCOMPARE(PlanTreeTest::nodeType(tree, node), QStringLiteral("missionItem"));
    }
}

} // namespace PlanTreeTest


// The tests change the plan through its controllers and never edit the tree themselves: it has to
// follow on its own.
class tst_PlanTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groupsInOrder();
    void missionBranchFollowsItems();
    void rallyBranchFollowsPoints();
};

void tst_PlanTree::initTestCase()
{
    MissionTestSupport::initApplication("tst_PlanTree");
}

void tst_PlanTree::groupsInOrder()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QmlObjectTreeModel *tree = mission->visualItemsTree();

    struct Expected
    {
        QModelIndex index;
        const char *groupType;
        const char *name;
        const char *childType; // null: the children follow a list
    };
    // The position in this list is the expected row, so reordering the entries changes what is
    // tested. Rally Points has its single header child here because the plan has no rally point
    // yet; rallyBranchFollowsPoints covers what happens once there are some.
    const QList<Expected> groups = {
        {mission->planFileGroupIndex(), "planFileGroup", "Plan Info", "planFileInfo"},
        {mission->defaultsGroupIndex(), "defaultsGroup", "Defaults", "defaultsInfo"},
        {mission->missionGroupIndex(), "missionGroup", "Mission Items", nullptr},
        {mission->fenceGroupIndex(), "fenceGroup", "GeoFence", "fenceEditor"},
        {mission->rallyGroupIndex(), "rallyGroup", "Rally Points", "rallyHeader"},
        {mission->transformGroupIndex(), "transformGroup", "Transform", "transformEditor"},
    };
    QCOMPARE(tree->childCount(), groups.count());
    for (int row = 0; row < groups.count(); row++) {
        const Expected &expected = groups.at(row);
        QCOMPARE(expected.index.row(), row);
        // In Qt models an invalid parent means top level, so no group is nested in another.
        QVERIFY(!expected.index.parent().isValid());
        QCOMPARE(PlanTreeTest::nodeType(tree, expected.index), QString::fromLatin1(expected.groupType));
        QCOMPARE(tree->getObject(expected.index)->objectName(), QString::fromLatin1(expected.name));
        if (expected.childType) {
            QCOMPARE(tree->childCount(expected.index), 1);
            const QModelIndex child = tree->childIndex(0, expected.index);
            QCOMPARE(PlanTreeTest::nodeType(tree, child), QString::fromLatin1(expected.childType));
            // These child objects carry their node type as object name, while the groups carry
            // their title.
            QCOMPARE(tree->getObject(child)->objectName(), QString::fromLatin1(expected.childType));
        }
    }
    // The settings item is already in the mission.
    PlanTreeTest::verifyMissionBranch(mission);
}

void tst_PlanTree::missionBranchFollowsItems()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    for (int i = 0; i < 4; i++) {
        mission->insertSimpleMissionItem(PlanTreeTest::treeOrigin.atDistanceAndAzimuth(100.0 * (i + 1), 90), -1, false);
    }
    PlanTreeTest::verifyMissionBranch(mission);

    // Insertion between items, removal, reordering.
    VisualMissionItem *inserted = mission->insertSimpleMissionItem(PlanTreeTest::treeOrigin.atDistanceAndAzimuth(50, 0), 3, false);
    PlanTreeTest::verifyMissionBranch(mission);
    // The helper shows that tree and list agree. This adds that the new item really sits at the
    // requested index 3.
    QCOMPARE(mission->visualItemsTree()->getObject(mission->visualItemsTree()->childIndex(3, mission->missionGroupIndex())), inserted);
    // Row 2 lies before the inserted item, so that item has to move up from row 3 to row 2 in list
    // and tree alike.
    mission->removeVisualItem(2);
    PlanTreeTest::verifyMissionBranch(mission);
    // The moved item passes several siblings on its way, and these have to shift in the tree as
    // they do in the list.
    QVERIFY(mission->moveVisualItem(1, 4));
    PlanTreeTest::verifyMissionBranch(mission);

    // Emptying the plan leaves the settings item only; other groups are untouched.
    plan.master->removeAll();
    PlanTreeTest::verifyMissionBranch(mission);
    QCOMPARE(mission->visualItemsTree()->childCount(mission->missionGroupIndex()), 1);
    QCOMPARE(mission->visualItemsTree()->childCount(), 6);
}

void tst_PlanTree::rallyBranchFollowsPoints()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    RallyPointController *rally = plan.master->rallyPointController();
    QmlObjectTreeModel *tree = mission->visualItemsTree();
    const QModelIndex group = mission->rallyGroupIndex();

    const auto verifyPoints = [&](int count) {
        QCOMPARE(rally->count(), count);
        // The group is not empty at zero points: the header stands in, so childCount is 1 for 0
        // points and for 1 point. The node type tells the two apart.
        if (count == 0) {
            QCOMPARE(tree->childCount(group), 1);
            QCOMPARE(PlanTreeTest::nodeType(tree, tree->childIndex(0, group)), QStringLiteral("rallyHeader"));
            return;
        }
        QCOMPARE(tree->childCount(group), count);
        for (int row = 0; row < count; row++) {
            const QModelIndex node = tree->childIndex(row, group);
            QCOMPARE(PlanTreeTest::nodeType(tree, node), QStringLiteral("rallyItem"));
            // pointIndex has to match the row after a removal too, so the points behind the
            // removed one must be renumbered.
            QCOMPARE(tree->getObject(node)->property("pointIndex").toInt(), row);
        }
    };

    verifyPoints(0);
    rally->addPoint(PlanTreeTest::treeOrigin); // the first point replaces the header
    verifyPoints(1);
    rally->addPoint(PlanTreeTest::treeOrigin.atDistanceAndAzimuth(100, 0));
    rally->addPoint(PlanTreeTest::treeOrigin.atDistanceAndAzimuth(200, 0));
    verifyPoints(3);

    // Moving a point keeps its node.
    QObject *first = tree->getObject(tree->childIndex(0, group));
    rally->pointAt(0)->setCoordinate(PlanTreeTest::treeOrigin.atDistanceAndAzimuth(10, 90));
    // The same pointer shows that the point was updated in place; another object here would mean
    // that the node was replaced.
    QCOMPARE(tree->getObject(tree->childIndex(0, group)), first);

    // Removing the middle of three points moves the last one from row 2 to row 1, and its
    // pointIndex has to follow.
    rally->removePoint(rally->pointAt(1));
    verifyPoints(2);
    // Index 0 is used twice because the remaining point moves to the front after the first
    // removal: 2 points, then 1, then 0.
    rally->removePoint(rally->pointAt(0));
    rally->removePoint(rally->pointAt(0)); // removing the last one brings the header back
    verifyPoints(0);

    // Emptying the plan as a whole has to bring the header back too, not just removing points one
    // at a time.
    rally->addPoint(PlanTreeTest::treeOrigin);
    plan.master->removeAll();
    verifyPoints(0);
}

QTEST_GUILESS_MAIN(tst_PlanTree)
#include "tst_PlanTree.moc"
