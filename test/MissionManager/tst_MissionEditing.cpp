// The plan view's edits of a mission through the mission controller: insertion, removal,
// reordering and renumbering, the planned home, the current item's insert rules, the flight
// path with its distances, times and terrain collisions (expected figures worked out here from
// the coordinates), the whole-mission transforms, and geofence and rally point editing.

#include "ComplexMissionItem.h"
#include "SurveyComplexItem.h"
#include "TransectStyleComplexItem.h"
#include "FlightPathSegment.h"
#include "GeoFenceController.h"
#include "MissionTestSupport.h"
#include "MOXFenceCircle.h"
#include "MOXFencePolygon.h"
#include "PlanCreator.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "RallyPoint.h"
#include "RallyPointController.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"

#include <QtCore/QTimer>

#include <QtTest/QSignalSpy>

#include <algorithm>
#include <cmath>
#include <utility>

using MissionTestSupport::Plan;

namespace MissionEditingTest {

const QGeoCoordinate origin(47.3977, 8.5456);

SimpleMissionItem *simpleAt(const Plan &plan, int index)
{
    return plan.master->missionController()->visualItems()->value<SimpleMissionItem *>(index);
}

VisualMissionItem *itemAt(const Plan &plan, int index)
{
    return plan.master->missionController()->visualItems()->value<VisualMissionItem *>(index);
}

QList<int> sequenceNumbers(const Plan &plan)
{
    QList<int> numbers;
    QmlObjectListModel *items = plan.master->missionController()->visualItems();
    for (int i = 0; i < items->count(); i++) {
        numbers << items->value<VisualMissionItem *>(i)->sequenceNumber();
    }
    return numbers;
}

} // namespace MissionEditingTest

using namespace MissionEditingTest;

class tst_MissionEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void insertRemoveMoveRenumber();
    void homePlacedNorthOfFirstInsertion();
    void adoptedListAnnouncesItsHomeOnce_data();
    void adoptedListAnnouncesItsHomeOnce();
    void insertedWaypointTakesPreviousAltitude();
    void insertionCommands_data();
    void insertionCommands();
    void planViewStateRules();
    void flightPathSegmentsAndArrows();
    void largePathShownWholeAfterItemsChangeMeanwhile_data();
    void largePathShownWholeAfterItemsChangeMeanwhile();
    void flightStatusFigures();
    void largeFlightStatusWalkSpreadAndWhole_data();
    void largeFlightStatusWalkSpreadAndWhole();
    void returnLegAndLoiterAndLand();
    void returnLegStartsAtTheLastExit_data();
    void returnLegStartsAtTheLastExit();
    void terrainCollisionPerItem();
    void segmentCollision_data();
    void segmentCollision();
    void transforms();
    void fenceEditing();
    void rallyEditing();
    void planTemplates();
    void takeoffMissionItemTracking();
    void defaultMissionAltitudeOffer();
    void travelBoundingCube();
    void complexMissionItemTypes_data();
    void complexMissionItemTypes();
    void markerPlaceAnswersAsTheProperties();

private:
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_MissionEditing::initTestCase()
{
    MissionTestSupport::initApplication("tst_MissionEditing");
    AppSettings *app = MissionTestSupport::appSettings();
    app->defaultMissionItemAltitude()->setRawValue(50.0);
    app->offlineEditingHoverSpeed()->setRawValue(5.0);
    app->offlineEditingCruiseSpeed()->setRawValue(15.0);
    app->offlineEditingAscentSpeed()->setRawValue(3.0);
    app->offlineEditingDescentSpeed()->setRawValue(1.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

void tst_MissionEditing::insertRemoveMoveRenumber()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    VisualMissionItem *a = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true);
    VisualMissionItem *c = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(300, 0), -1, true);
    QCOMPARE(mission->currentPlanViewItem(), c);
    // Between the two: inserted after the current item's predecessor.
    VisualMissionItem *b = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 0), 2, true);
    QCOMPARE(sequenceNumbers(plan), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(itemAt(plan, 2), b);
    QCOMPARE(mission->currentPlanViewSeqNum(), 2);
    QCOMPARE(mission->currentPlanViewVIIndex(), 2);
    QVERIFY(b->isCurrentItem());
    QVERIFY(!a->isCurrentItem());

    // Reordering renumbers and keeps the moved item current.
    QVERIFY(mission->moveVisualItem(3, 1));
    QCOMPARE(itemAt(plan, 1), c);
    QCOMPARE(c->sequenceNumber(), 1);
    QCOMPARE(a->sequenceNumber(), 2);
    QCOMPARE(mission->currentPlanViewItem(), c);
    QVERIFY(!mission->moveVisualItem(0, 2));
    QVERIFY(!mission->moveVisualItem(1, 4));

    // Removing the current item makes the item now at its place current; the last one when it
    // was the last.
    mission->removeVisualItem(1);
    QCOMPARE(mission->currentPlanViewItem(), a);
    QCOMPARE(sequenceNumbers(plan), (QList<int>{0, 1, 2}));
    mission->removeVisualItem(2);
    QCOMPARE(mission->currentPlanViewItem(), a);
    QVERIFY(mission->dirty());

    // Bad indexes change nothing.
    mission->removeVisualItem(0);
    mission->removeVisualItem(2);
    QCOMPARE(mission->visualItems()->count(), 2);
    QCOMPARE(mission->visualItemIndexForObject(a), 1);
    QCOMPARE(mission->visualItemIndexForObject(nullptr), -1);

    // A camera action between two waypoints takes the numbers its sections leave.
    VisualMissionItem *d = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(400, 0), -1, true);
    auto *delay = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(), 2, false));
    delay->setCommand(112); // MAV_CMD_CONDITION_DELAY: no coordinate
    QCOMPARE(d->sequenceNumber(), 3);
    QTRY_COMPARE(delay->parentItem(), a);
    QCOMPARE(a->childItems()->count(), 1);
}

void tst_MissionEditing::homePlacedNorthOfFirstInsertion()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QVERIFY(!mission->homePositionSet());
    QSignalSpy homeSet(mission, &MissionController::homePositionSetChanged);
    const QGeoCoordinate click = origin.atDistanceAndAzimuth(500, 45);
    mission->insertSimpleMissionItem(click, -1, true);
    QVERIFY(mission->homePositionSet());
    QCOMPARE(homeSet.count(), 1);
    const QGeoCoordinate home = mission->plannedHomePosition();
    QVERIFY(std::abs(click.distanceTo(home) - 30.0) < 0.01);
    QVERIFY(std::abs(click.azimuthTo(home)) < 0.01);
    QCOMPARE(home.altitude(), 0.0);
}

void tst_MissionEditing::adoptedListAnnouncesItsHomeOnce_data()
{
    QTest::addColumn<bool>("homeGiven");
    QTest::newRow("home given") << true;
    QTest::newRow("home placed by the first item") << false;
}

// A list taken over (a loaded plan, the vehicle's mission) announces its home once, whether it
// brings one or one is placed for it: every item follows the announcement, and a mission of
// thousands of items paid for each one.
void tst_MissionEditing::adoptedListAnnouncesItsHomeOnce()
{
    QFETCH(bool, homeGiven);
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    auto *settings = new MissionSettingsItem(plan.master, false);
    if (homeGiven) {
        settings->setCoordinate(origin);
    }
    const QGeoCoordinate first = origin.atDistanceAndAzimuth(300, 90);
    QList<VisualMissionItem *> items{settings};
    for (int i = 0; i < 3; i++) {
        auto *waypoint = new SimpleMissionItem(plan.master, false, false);
        waypoint->setCoordinate(first.atDistanceAndAzimuth(100 * i, 0));
        items.append(waypoint);
    }
    QSignalSpy announced(mission, &MissionController::plannedHomePositionChanged);
    mission->adoptVisualItems(items);
    QCOMPARE(announced.count(), 1);
    const QGeoCoordinate home = mission->plannedHomePosition();
    QCOMPARE(announced.first().first().value<QGeoCoordinate>(), home);
    if (homeGiven) {
        QVERIFY(origin.distanceTo(home) < 0.01);
    } else {
        QVERIFY(std::abs(first.distanceTo(home) - 30.0) < 0.01);
    }
    QCOMPARE(sequenceNumbers(plan), (QList<int>{0, 1, 2, 3}));
}

void tst_MissionEditing::insertedWaypointTakesPreviousAltitude()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    auto *first = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true));
    first->altitude()->setRawValue(73.0);
    first->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);

    // Appending never copies; inserting after an item does, its frame only when the mission's
    // frame is mixed.
    auto *appended = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 0), -1, true));
    QCOMPARE(appended->altitude()->rawValue().toDouble(), 50.0);
    auto *inserted = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(150, 0), 2, true));
    QCOMPARE(inserted->altitude()->rawValue().toDouble(), 73.0);
    QCOMPARE(inserted->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameRelative));
    mission->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameMixed);
    QCOMPARE(mission->globalAltitudeFrameDefault(), int(MOXAltitudeFrame::AltitudeFrameRelative));
    auto *mixed = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(120, 0), 2, true));
    QCOMPARE(mixed->altitude()->rawValue().toDouble(), 73.0);
    QCOMPARE(mixed->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
}

void tst_MissionEditing::insertionCommands_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QString>("insertion");
    QTest::addColumn<int>("command");
    QTest::addColumn<double>("param1");

    const int ap = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    QTest::newRow("takeoff multirotor") << ap << int(MAV_TYPE_QUADROTOR) << "takeoff" << 22 << qQNaN();
    QTest::newRow("takeoff vtol") << px4 << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << "takeoff" << 84 << qQNaN();
    QTest::newRow("land multirotor is a return") << ap << int(MAV_TYPE_QUADROTOR) << "land" << 20 << qQNaN();
    QTest::newRow("roi px4 location") << px4 << int(MAV_TYPE_QUADROTOR) << "roi" << 195 << qQNaN();
    QTest::newRow("roi ardupilot deprecated form") << ap << int(MAV_TYPE_QUADROTOR) << "roi" << 201 << 3.0;
    QTest::newRow("cancel roi px4") << px4 << int(MAV_TYPE_QUADROTOR) << "cancelRoi" << 197 << qQNaN();
    QTest::newRow("cancel roi ardupilot") << ap << int(MAV_TYPE_QUADROTOR) << "cancelRoi" << 201 << 0.0;
}

void tst_MissionEditing::insertionCommands()
{
    QFETCH(int, firmware);
    QFETCH(int, vehicleType);
    QFETCH(QString, insertion);
    QFETCH(int, command);
    QFETCH(double, param1);

    Plan plan(static_cast<MAV_AUTOPILOT>(firmware), static_cast<MAV_TYPE>(vehicleType));
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    const QGeoCoordinate point = origin.atDistanceAndAzimuth(100, 90);
    VisualMissionItem *item = nullptr;
    if (insertion == QLatin1String("takeoff")) {
        item = mission->insertTakeoffItem(point, -1, true);
    } else if (insertion == QLatin1String("land")) {
        item = mission->insertLandItem(point, -1, true);
    } else if (insertion == QLatin1String("roi")) {
        item = mission->insertROIMissionItem(point, -1, true);
    } else {
        item = mission->insertCancelROIMissionItem(-1, true);
    }
    auto *simple = qobject_cast<SimpleMissionItem *>(item);
    QVERIFY(simple);
    QCOMPARE(simple->command(), command);
    if (!std::isnan(param1)) {
        QCOMPARE(simple->missionItem()->param1(), param1);
    }
    QCOMPARE(mission->currentPlanViewItem(), item);
}

void tst_MissionEditing::planViewStateRules()
{
    SettingsManager::instance()->planViewSettings()->takeoffItemNotRequired()->setRawValue(true);
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();

    // No home: nothing that flies may be inserted.
    mission->setCurrentPlanViewSeqNum(0, true);
    QVERIFY(!mission->isInsertTakeoffValid());
    QVERIFY(!mission->flyThroughCommandsAllowed());
    QVERIFY(!mission->isInsertROIValid());

    mission->setHomePosition(origin);
    QTRY_VERIFY(mission->isInsertTakeoffValid());
    QVERIFY(mission->flyThroughCommandsAllowed());
    QVERIFY(mission->isInsertROIValid());

    VisualMissionItem *waypoint = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true);
    VisualMissionItem *takeoff = mission->insertTakeoffItem(origin, 1, true);
    QCOMPARE(itemAt(plan, 1), takeoff);
    // A takeoff exists: no second one; selecting home (before the takeoff) forbids fly-through items.
    QVERIFY(!mission->isInsertTakeoffValid());
    mission->setCurrentPlanViewSeqNum(0, false);
    QVERIFY(!mission->flyThroughCommandsAllowed());
    QVERIFY(!mission->isInsertLandValid());

    // The region of interest in force is known at the items after it, and the previous
    // coordinate is the waypoint before the current item.
    VisualMissionItem *roi = mission->insertROIMissionItem(origin.atDistanceAndAzimuth(50, 90), 3, true);
    VisualMissionItem *last = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 0), -1, true);
    QVERIFY(mission->isROIActive());
    QVERIFY(!mission->isROIBeginCurrentItem());
    mission->setCurrentPlanViewSeqNum(roi->sequenceNumber(), false);
    QVERIFY(mission->isROIBeginCurrentItem());
    mission->setCurrentPlanViewSeqNum(last->sequenceNumber(), false);
    QCOMPARE(mission->previousCoordinate().latitude(), waypoint->coordinate().latitude());
    // The map fits its view to the items that have a coordinate, in plan order from home.
    const QGeoPath path = mission->itemCoordinatePath();
    QVERIFY(path.size() >= 4);
    QCOMPARE(path.coordinateAt(0).latitude(), origin.latitude());
    QCOMPARE(path.coordinateAt(path.size() - 3).latitude(), waypoint->coordinate().latitude());
    QCOMPARE(path.coordinateAt(path.size() - 2).longitude(), roi->coordinate().longitude());
    QCOMPARE(path.coordinateAt(path.size() - 1).latitude(), last->coordinate().latitude());

    // A return to launch ends the mission for a multirotor: nothing flies after it.
    VisualMissionItem *rtl = mission->insertLandItem(origin, -1, true);
    QVERIFY(mission->hasLandItem());
    QVERIFY(!mission->flyThroughCommandsAllowed());
    QVERIFY(!mission->isInsertLandValid());
    mission->setCurrentPlanViewSeqNum(last->sequenceNumber(), false);
    QVERIFY(mission->flyThroughCommandsAllowed());
    QVERIFY(!mission->isInsertLandValid());
    mission->removeVisualItem(mission->visualItemIndexForObject(rtl));
    QVERIFY(!mission->hasLandItem());
    QVERIFY(mission->isInsertLandValid());
}

void tst_MissionEditing::flightPathSegmentsAndArrows()
{
    // A PX4 fixed-wing plan: its takeoff item has a coordinate of its own.
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    // Without a takeoff the path starts at the first waypoint.
    mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, false);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 0);

    mission->insertTakeoffItem(origin, 1, false)->setCoordinate(origin.atDistanceAndAzimuth(50, 20));
    for (int i = 2; i <= 7; i++) {
        mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100.0 * i, 10.0 * i), -1, false);
    }
    // Home → takeoff → 7 waypoints: 8 segments; one arrow on the segment ending at index 8 and
    // the last segment once more.
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 8);
    QCOMPARE(mission->directionArrows()->count(), 2);
    auto *lastSegment = mission->simpleFlightPathSegments()->value<FlightPathSegment *>(7);
    QCOMPARE(mission->directionArrows()->value<FlightPathSegment *>(0), lastSegment);
    QCOMPARE(mission->directionArrows()->value<FlightPathSegment *>(1), lastSegment);
    QCOMPARE(mission->simpleFlightPathSegments()->value<FlightPathSegment *>(0)->segmentType(), FlightPathSegment::SegmentTypeTakeoff);

    // A segment follows its item's moves, and the current item's incoming segment is offered
    // for splitting.
    VisualMissionItem *fifth = itemAt(plan, 5);
    FlightPathSegment *into = mission->flightPathSegment(itemAt(plan, 4), fifth);
    QVERIFY(into);
    const QGeoCoordinate moved = origin.atDistanceAndAzimuth(777, 200);
    fifth->setCoordinate(moved);
    QCOMPARE(into->coordinate2().latitude(), moved.latitude());
    mission->setCurrentPlanViewSeqNum(fifth->sequenceNumber(), false);
    QTRY_COMPARE(mission->splitSegment(), into);
    QCOMPARE(mission->flightPathSegment(itemAt(plan, 4), fifth), into);
}

void tst_MissionEditing::largePathShownWholeAfterItemsChangeMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("an item removed") << QStringLiteral("remove");
    QTest::newRow("an item moved") << QStringLiteral("move");
    QTest::newRow("everything removed") << QStringLiteral("clear");
}

void tst_MissionEditing::largePathShownWholeAfterItemsChangeMeanwhile()
{
    // Far more new legs than are built in one go: their segments are built over several turns
    // of the event loop and shown together. Items that change meanwhile must not leave a
    // segment joining an item that is gone, nor a leg that misses its item's new place.
    QFETCH(QString, change);
    constexpr int waypoints = 600;
    // The counts the segment list had; outlives the plan, which still empties the list.
    QList<int> shownCounts;
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    QmlObjectListModel *segments = mission->simpleFlightPathSegments();
    (void) connect(segments, &QmlObjectListModel::countChanged, this, [&shownCounts, segments]() { shownCounts.append(segments->count()); });
    for (int i = 1; i <= waypoints; i++) {
        mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(20.0 * i, 45.0), -1, false);
    }
    // One pass of the event loop at a time until the first segments are built: none is shown yet.
    QElapsedTimer waited;
    waited.start();
    while (mission->findChildren<FlightPathSegment *>(QString(), Qt::FindDirectChildrenOnly).isEmpty() && (waited.elapsed() < 30000)) {
        QCoreApplication::processEvents();
    }
    QVERIFY(!mission->findChildren<FlightPathSegment *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    QCOMPARE(segments->count(), 0);
    const QGeoCoordinate moved = origin.atDistanceAndAzimuth(5000, 180);
    int expectedLegs = waypoints - 1;
    if (change == QStringLiteral("remove")) {
        mission->removeVisualItem(waypoints / 2);
        expectedLegs--;
    } else if (change == QStringLiteral("move")) {
        itemAt(plan, waypoints / 2)->setCoordinate(moved);
    } else if (change == QStringLiteral("clear")) {
        mission->removeAll();
        expectedLegs = 0;
    }
    QTRY_COMPARE_WITH_TIMEOUT(segments->count(), expectedLegs, 30000);
    if (expectedLegs > 0) {
        QCOMPARE(shownCounts, QList<int>{expectedLegs});
    }
    // Each leg joins two neighbours of the list as they are now.
    QmlObjectListModel *items = mission->visualItems();
    for (int i = 0; i < expectedLegs; i++) {
        auto *from = items->value<VisualMissionItem *>(i + 1);
        auto *to = items->value<VisualMissionItem *>(i + 2);
        auto *segment = segments->value<FlightPathSegment *>(i);
        QCOMPARE(mission->flightPathSegment(from, to), segment);
        QCOMPARE(segment->coordinate1(), from->exitCoordinate());
        QCOMPARE(segment->coordinate2(), to->entryCoordinate());
    }
    // No segment is kept for a leg that is not shown.
    QTRY_COMPARE(mission->findChildren<FlightPathSegment *>(QString(), Qt::FindDirectChildrenOnly).size(), qsizetype(expectedLegs));
}

void tst_MissionEditing::flightStatusFigures()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    QCOMPARE(plan.vehicle()->defaultHoverSpeed(), 5.0);
    mission->setHomePosition(QGeoCoordinate(origin.latitude(), origin.longitude(), 0));
    auto *takeoff = qobject_cast<SimpleMissionItem *>(mission->insertTakeoffItem(origin, -1, false));
    takeoff->altitude()->setRawValue(30.0);
    const QList<QGeoCoordinate> points{origin.atDistanceAndAzimuth(400, 30), origin.atDistanceAndAzimuth(900, 80),
                                       origin.atDistanceAndAzimuth(600, 170)};
    const QList<double> altitudes{30.0, 60.0, 45.0};
    for (int i = 0; i < points.count(); i++) {
        auto *item = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(points[i], -1, false));
        item->altitude()->setRawValue(altitudes[i]);
    }
    auto *hold = simpleAt(plan, 3);
    hold->missionItem()->setParam1(20.0); // hold 20 s at the second waypoint

    // Independent expectations: legs from the takeoff point through the waypoints, flown at the
    // hover speed, plus the 30 m climb at the ascent speed and the hold.
    const QGeoCoordinate takeoffPoint = takeoff->coordinate();
    const double homeLeg = mission->plannedHomePosition().distanceTo(takeoffPoint);
    QList<double> legs{takeoffPoint.distanceTo(points[0]), points[0].distanceTo(points[1]), points[1].distanceTo(points[2])};
    const double total = homeLeg + legs[0] + legs[1] + legs[2];
    const double time = (30.0 / 3.0) + (total / 5.0) + 20.0;
    const double maxTelemetry = std::max({mission->plannedHomePosition().distanceTo(points[0]), mission->plannedHomePosition().distanceTo(points[1]),
                                          mission->plannedHomePosition().distanceTo(points[2])});

    QTRY_VERIFY(std::abs(mission->missionTotalDistance() - total) < 0.01);
    QVERIFY(std::abs(mission->missionPlannedDistance() - total) < 0.01);
    QVERIFY(std::abs(mission->missionTime() - time) < 0.01);
    QVERIFY(std::abs(mission->missionHoverTime() - time) < 0.01);
    QCOMPARE(mission->missionCruiseTime(), 0.0);
    QVERIFY(std::abs(mission->missionMaxTelemetry() - maxTelemetry) < 0.01);
    QCOMPARE(mission->batteriesRequired(), -1);
    QCOMPARE(mission->batteryChangePoint(), -1);

    // Per item: distance, azimuth and altitude difference from the previous item, and the
    // running distance.
    VisualMissionItem *third = itemAt(plan, 4);
    QVERIFY(std::abs(third->distance() - legs[2]) < 0.01);
    QVERIFY(std::abs(third->azimuth() - points[1].azimuthTo(points[2])) < 0.01);
    QVERIFY(std::abs(third->altDifference() - (45.0 - 60.0)) < 0.01);
    QVERIFY(std::abs(third->distanceFromStart() - total) < 0.01);
    QVERIFY(std::abs(mission->maxAMSLAltitude() - (mission->plannedHomePosition().altitude() + 60.0)) < 0.01);
}

void tst_MissionEditing::largeFlightStatusWalkSpreadAndWhole_data()
{
    // What changes once the walk's front has passed the second waypoint: between two of its
    // passes, or from a handler of the walk's own figures while it is under way.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fromTheWalk");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("an item behind the front moved") << QStringLiteral("move") << false;
    QTest::newRow("an item ahead removed") << QStringLiteral("remove ahead") << false;
    QTest::newRow("an item behind removed by the walk's handler") << QStringLiteral("remove behind") << true;
    QTest::newRow("everything removed") << QStringLiteral("clear") << false;
}

void tst_MissionEditing::largeFlightStatusWalkSpreadAndWhole()
{
    // The items of a large plan take their first figures over several passes of the event
    // loop, so that the GUI thread is not held for all of them at once. What is shown in the
    // end belongs to the list as it is: no total read from items that changed behind the walk,
    // no figure from a list that lost items meanwhile.
    QFETCH(QString, change);
    QFETCH(bool, fromTheWalk);
    constexpr int waypoints = 1600;
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    for (int i = 1; i <= waypoints; i++) {
        mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(20.0 * i, 45.0 + ((i % 7) * 3.0)), -1, false);
    }
    QVERIFY(mission->missionTotalDistance() < 1.0);
    // The totals published since the change (since the walk began when nothing changes).
    QList<double> publishedTotals;
    bool loopTurned = false;
    bool changed = false;
    int lastFirstFiguresAfterATurn = -1;
    // Ends the handlers below before the plan (and the figures they write to) goes.
    QObject handlers;
    (void) connect(mission, &MissionController::missionTotalDistanceChanged, &handlers, [&publishedTotals](double total) { publishedTotals.append(total); });

    const auto applyChange = [&]() {
        // Totals published before the change belonged to the plan as it was.
        publishedTotals.clear();
        if (change == QStringLiteral("move")) {
            itemAt(plan, 10)->setCoordinate(origin.atDistanceAndAzimuth(800, 270));
        } else if (change == QStringLiteral("remove ahead")) {
            mission->removeVisualItem(waypoints - 100);
        } else if (change == QStringLiteral("remove behind")) {
            mission->removeVisualItem(1);
        } else if (change == QStringLiteral("clear")) {
            mission->removeAll();
        }
    };
    VisualMissionItem *second = itemAt(plan, 2);
    (void) connect(second, &VisualMissionItem::distanceFromStartChanged, &handlers, [&]() {
        if (std::exchange(changed, true)) {
            return;
        }
        QMetaObject::invokeMethod(
            &handlers,
            [&]() {
                loopTurned = true;
                if (!fromTheWalk) {
                    applyChange();
                }
            },
            Qt::QueuedConnection);
        if (fromTheWalk) {
            applyChange();
        }
    });
    (void) connect(itemAt(plan, waypoints), &VisualMissionItem::distanceFromStartChanged, &handlers, [&]() {
        if (lastFirstFiguresAfterATurn < 0) {
            lastFirstFiguresAfterATurn = loopTurned ? 1 : 0;
        }
    });

    // The totals the list as it ends up has, worked out from its coordinates.
    QmlObjectListModel *items = mission->visualItems();
    const auto expectedFromStart = [items]() {
        QList<double> fromStart{0.0, 0.0};
        for (int i = 2; i < items->count(); i++) {
            const QGeoCoordinate from = items->value<VisualMissionItem *>(i - 1)->coordinate();
            fromStart.append(fromStart.last() + from.distanceTo(items->value<VisualMissionItem *>(i)->coordinate()));
        }
        return fromStart.mid(0, items->count());
    };
    QTRY_VERIFY_WITH_TIMEOUT(changed && loopTurned && !publishedTotals.isEmpty()
                                 && (std::abs(publishedTotals.last() - expectedFromStart().last()) < 0.01),
                             30000);
    // Nothing more is on its way.
    QTest::qWait(300);
    const QList<double> fromStart = expectedFromStart();
    const double total = fromStart.last();
    for (double published : std::as_const(publishedTotals)) {
        QVERIFY2(std::abs(published - total) < 0.01, qPrintable(QStringLiteral("published %1, the plan's total %2").arg(published).arg(total)));
    }
    for (int i = 1; i < items->count(); i++) {
        const double shown = items->value<VisualMissionItem *>(i)->distanceFromStart();
        QVERIFY2(std::abs(shown - fromStart[i]) < 0.01, qPrintable(QStringLiteral("item %1: %2 from the start, not %3").arg(i).arg(shown).arg(fromStart[i])));
    }
    if (change.isEmpty()) {
        // The last item took its first figures in a later pass than the second one.
        QCOMPARE(lastFirstFiguresAfterATurn, 1);
    }
}

void tst_MissionEditing::returnLegAndLoiterAndLand()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(origin.latitude(), origin.longitude(), 0));
    const QGeoCoordinate a = origin.atDistanceAndAzimuth(300, 0);
    const QGeoCoordinate b = origin.atDistanceAndAzimuth(300, 90);
    mission->insertSimpleMissionItem(a, -1, false);
    auto *loiter = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(b, -1, false));
    loiter->setCommand(18); // MAV_CMD_NAV_LOITER_TURNS
    loiter->missionItem()->setParam1(2);
    loiter->setLoiterRadius(50);
    mission->insertLandItem(origin, -1, false); // a return to launch for a multirotor
    mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(900, 270), -1, false);

    // Path: a → b, 2 turns of 50 m, return b → home; nothing after the return.
    const double turns = 2.0 * M_PI * 50.0 * 2.0;
    const double returnLeg = origin.distanceTo(b);
    QTRY_VERIFY(std::abs(mission->missionPlannedDistance() - (a.distanceTo(b) + turns + returnLeg)) < 0.01);
    QVERIFY(std::abs(mission->missionTotalDistance() - (a.distanceTo(b) + turns)) < 0.01);
    QTRY_COMPARE(mission->simpleFlightPathSegments()->count(), 2);
    QCOMPARE(itemAt(plan, 4)->distance(), 0.0);
}

void tst_MissionEditing::returnLegStartsAtTheLastExit_data()
{
    QTest::addColumn<bool>("surveyLast");
    QTest::newRow("waypoint before the return") << false;
    QTest::newRow("survey before the return") << true;
}

void tst_MissionEditing::returnLegStartsAtTheLastExit()
{
    QFETCH(bool, surveyLast);

    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(origin.latitude(), origin.longitude(), 0));
    const QGeoCoordinate a = origin.atDistanceAndAzimuth(300, 0);
    mission->insertSimpleMissionItem(a, -1, false);
    VisualMissionItem *last = nullptr;
    if (surveyLast) {
        auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Survey"), origin, -1, false));
        QVERIFY(survey);
        survey->cameraCalc()->adjustedFootprintSide()->setRawValue(25.0);
        survey->cameraCalc()->adjustedFootprintFrontal()->setRawValue(30.0);
        const QGeoCoordinate corner = origin.atDistanceAndAzimuth(500, 45);
        survey->surveyAreaPolygon()->setPath(QList<QGeoCoordinate>{corner, corner.atDistanceAndAzimuth(200, 90),
                                                                   corner.atDistanceAndAzimuth(200, 90).atDistanceAndAzimuth(200, 0),
                                                                   corner.atDistanceAndAzimuth(200, 0)});
        QTRY_VERIFY(survey->complexDistance() > 0);
        QVERIFY(survey->entryCoordinate().distanceTo(survey->exitCoordinate()) > 50);
        last = survey;
    } else {
        last = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(400, 90), -1, false);
    }
    mission->insertLandItem(origin, -1, false); // a return to launch for a multirotor

    // The planned distance is the path flown: to a, on to the last item, through it, and home
    // from where the vehicle leaves it.
    const double inside = surveyLast ? qobject_cast<ComplexMissionItem *>(last)->complexDistance() : 0.0;
    const double expected = a.distanceTo(last->entryCoordinate()) + inside + last->exitCoordinate().distanceTo(origin);
    QTRY_VERIFY2(std::abs(mission->missionPlannedDistance() - expected) < 0.01,
                 qPrintable(QStringLiteral("%1 != %2").arg(mission->missionPlannedDistance()).arg(expected)));
}

void tst_MissionEditing::terrainCollisionPerItem()
{
    // Ground 100 m high east of the origin, 0 elsewhere.
    _terrain->heightAt = [](const QGeoCoordinate &coordinate) { return (coordinate.longitude() > origin.longitude() + 0.002) ? 100.0 : 0.0; };
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(origin.latitude(), origin.longitude(), 0));
    // Every waypoint at the same 50 m: one of them lies below the ridge.
    VisualMissionItem *west = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 270), -1, false);
    VisualMissionItem *east = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(400, 90), -1, false);
    QTRY_VERIFY_WITH_TIMEOUT(!std::isnan(east->terrainAltitude()) && !std::isnan(west->terrainAltitude()), 10000);
    QTRY_VERIFY(east->terrainCollision());
    QVERIFY(!west->terrainCollision());
    QCOMPARE(east->altPercent(), 0.0);

    // The leg from west to east climbs into the ridge too.
    FlightPathSegment *leg = nullptr;
    QTRY_VERIFY((leg = mission->flightPathSegment(west, east)) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(leg->terrainCollision(), 10000);
    QVERIFY(!leg->amslTerrainHeights().isEmpty());

    // Raised above the ridge, nothing collides.
    qobject_cast<SimpleMissionItem *>(east)->altitude()->setRawValue(150.0);
    qobject_cast<SimpleMissionItem *>(west)->altitude()->setRawValue(150.0);
    QTRY_VERIFY(!east->terrainCollision());
    QTRY_VERIFY(!leg->terrainCollision());
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
}

void tst_MissionEditing::segmentCollision_data()
{
    QTest::addColumn<double>("alt1");
    QTest::addColumn<double>("alt2");
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<bool>("collides");

    // A 120 m leg sampled every 30 m.
    QTest::newRow("clear above flat ground") << 50.0 << 50.0 << QList<double>{0, 0, 0, 0, 0} << false;
    QTest::newRow("hill in the middle") << 50.0 << 50.0 << QList<double>{0, 0, 60, 0, 0} << true;
    QTest::newRow("climbing over a slope") << 10.0 << 110.0 << QList<double>{0, 30, 50, 70, 100} << false;
    QTest::newRow("descending into a slope") << 110.0 << 10.0 << QList<double>{0, 30, 50, 70, 20} << true;
    QTest::newRow("unknown heights ignored") << 50.0 << 50.0 << QList<double>{0, qQNaN(), qQNaN(), 0, 0} << false;
    QTest::newRow("no heights") << 50.0 << 50.0 << QList<double>{} << false;
    QTest::newRow("unknown altitude") << qQNaN() << 50.0 << QList<double>{100, 100} << false;
}

void tst_MissionEditing::segmentCollision()
{
    QFETCH(double, alt1);
    QFETCH(double, alt2);
    QFETCH(QList<double>, heights);
    QFETCH(bool, collides);
    QCOMPARE(FlightPathSegment::collides(alt1, alt2, 120.0, heights, 30.0, 30.0), collides);
}

void tst_MissionEditing::transforms()
{
    // A PX4 fixed-wing plan: its takeoff item has a coordinate of its own.
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    VisualMissionItem *takeoff = mission->insertTakeoffItem(origin, -1, false);
    takeoff->setCoordinate(origin.atDistanceAndAzimuth(50, 20));
    const QGeoCoordinate takeoffBefore = takeoff->coordinate();
    VisualMissionItem *north = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, false);
    VisualMissionItem *rtl = mission->insertLandItem(origin, -1, false);
    Q_UNUSED(rtl);

    // Rotating 90° clockwise about home: north becomes east; the takeoff stays.
    mission->rotateMission(90);
    QVERIFY(std::abs(origin.distanceTo(north->coordinate()) - 100.0) < 0.01);
    QVERIFY(std::abs(origin.azimuthTo(north->coordinate()) - 90.0) < 0.01);
    QCOMPARE(takeoff->coordinate(), takeoffBefore);
    QCOMPARE(mission->plannedHomePosition().latitude(), origin.latitude());

    // Offsetting 10 m east moves home and the waypoint, not the takeoff; up raises altitudes.
    const QGeoCoordinate waypointBefore = north->coordinate();
    mission->offsetMission(10, 0);
    QVERIFY(std::abs(origin.distanceTo(mission->plannedHomePosition()) - 10.0) < 0.01);
    QVERIFY(std::abs(waypointBefore.distanceTo(north->coordinate()) - 10.0) < 0.01);
    QVERIFY(std::abs(waypointBefore.azimuthTo(north->coordinate()) - 90.0) < 0.01);
    QCOMPARE(takeoff->coordinate(), takeoffBefore);
    const double altitudeBefore = qobject_cast<SimpleMissionItem *>(north)->altitude()->rawValue().toDouble();
    mission->offsetMission(0, 0, 5);
    QCOMPARE(qobject_cast<SimpleMissionItem *>(north)->altitude()->rawValue().toDouble(), altitudeBefore + 5.0);

    // Repositioning keeps every item's distance and bearing from home, takeoff included.
    const QGeoCoordinate home = mission->plannedHomePosition();
    const double distance = home.distanceTo(north->coordinate());
    const double azimuth = home.azimuthTo(north->coordinate());
    const QGeoCoordinate newHome = home.atDistanceAndAzimuth(1000, 90);
    mission->repositionMission(newHome);
    QVERIFY(newHome.distanceTo(mission->plannedHomePosition()) < 0.01);
    QVERIFY(std::abs(newHome.distanceTo(north->coordinate()) - distance) < 0.01);
    QVERIFY(std::abs(newHome.azimuthTo(north->coordinate()) - azimuth) < 0.01);
    QVERIFY(takeoff->coordinate() != takeoffBefore);

    // Invalid targets move nothing.
    const QGeoCoordinate unchanged = north->coordinate();
    mission->repositionMission(QGeoCoordinate());
    QCOMPARE(north->coordinate(), unchanged);
}

void tst_MissionEditing::fenceEditing()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    GeoFenceController *fence = plan.master->geoFenceController();
    // A view 1000 m wide and 600 m high.
    const QGeoCoordinate topLeft = origin;
    const QGeoCoordinate bottomRight = origin.atDistanceAndAzimuth(1000, 90).atDistanceAndAzimuth(600, 180);
    fence->addInclusionPolygon(topLeft, QGeoCoordinate(bottomRight.latitude(), bottomRight.longitude()));
    QCOMPARE(fence->polygons()->count(), 1);
    auto *polygon = fence->polygons()->value<MOXFencePolygon *>(0);
    QCOMPARE(polygon->count(), 4);
    QVERIFY(polygon->inclusion());
    QVERIFY(polygon->interactive());
    const QList<QGeoCoordinate> vertices = polygon->coordinateList();
    QVERIFY(std::abs(vertices[0].distanceTo(vertices[1]) - 750.0) < 1.0);
    QVERIFY(std::abs(vertices[1].distanceTo(vertices[2]) - 450.0) < 1.0);
    QVERIFY(fence->dirty());

    fence->addInclusionCircle(topLeft, bottomRight);
    auto *circle = fence->circles()->value<MOXFenceCircle *>(0);
    QVERIFY(std::abs(circle->radius()->rawValue().toDouble() - 225.0) < 1.0);
    QVERIFY(circle->interactive());
    QVERIFY(!polygon->interactive());

    // Editing a shape dirties a clean fence.
    fence->setDirty(false);
    polygon->adjustVertex(0, vertices[0].atDistanceAndAzimuth(20, 0));
    QVERIFY(fence->dirty());
    fence->setDirty(false);
    circle->setInclusion(false);
    QVERIFY(fence->dirty());

    fence->deletePolygon(5);
    fence->deletePolygon(-1);
    QCOMPARE(fence->polygons()->count(), 1);
    fence->setDirty(false);
    fence->deletePolygon(0);
    fence->deleteCircle(0);
    QCOMPARE(fence->polygons()->count(), 0);
    QCOMPARE(fence->circles()->count(), 0);
    QVERIFY(fence->dirty());
    QVERIFY(!fence->containsItems());
}

void tst_MissionEditing::rallyEditing()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    // The first point of an ArduPilot plan takes the default mission altitude; the next ones
    // the altitude and frame of the last point.
    rally->addPoint(origin.atDistanceAndAzimuth(100, 0));
    QCOMPARE(rally->pointAt(0)->coordinate().altitude(), 50.0);
    QCOMPARE(rally->currentRallyPoint(), rally->pointAt(0));
    rally->pointAt(0)->altitudeFact()->setRawValue(80.0);
    rally->pointAt(0)->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);
    rally->addPoint(origin.atDistanceAndAzimuth(200, 0));
    QCOMPARE(rally->pointAt(1)->coordinate().altitude(), 80.0);
    QCOMPARE(rally->pointAt(1)->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameAbsolute);
    QCOMPARE(rally->pointEntries().at(1).frame, int(MAV_FRAME_GLOBAL));
    QCOMPARE(rally->currentRallyPoint(), rally->pointAt(1));

    // Moving on the map (a position without altitude) keeps the altitude.
    const QGeoCoordinate target = origin.atDistanceAndAzimuth(300, 45);
    rally->pointAt(1)->setCoordinate(QGeoCoordinate(target.latitude(), target.longitude()));
    QCOMPARE(rally->pointAt(1)->coordinate().latitude(), target.latitude());
    QCOMPARE(rally->pointAt(1)->coordinate().altitude(), 80.0);

    // Removing the first of three leaves the last current; removing all leaves none.
    rally->addPoint(origin.atDistanceAndAzimuth(400, 0));
    rally->setDirty(false);
    RallyPoint *last = rally->pointAt(2);
    rally->removePoint(rally->pointAt(0));
    QVERIFY(rally->dirty());
    QCOMPARE(rally->count(), 2);
    QCOMPARE(rally->currentRallyPoint(), last);
    rally->removePoint(rally->pointAt(1));
    rally->removePoint(rally->pointAt(0));
    QCOMPARE(rally->currentRallyPoint(), nullptr);
    QVERIFY(!rally->containsItems());
}

void tst_MissionEditing::planTemplates()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    plan.master->start();
    QmlObjectListModel *creators = plan.master->planCreators();
    QVERIFY(creators);
    // A multirotor is offered every pattern template, the blank one last.
    QStringList names;
    for (int i = 0; i < creators->count(); i++) {
        names.append(creators->value<PlanCreator *>(i)->name());
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Survey"), QStringLiteral("Corridor Scan"), QStringLiteral("Structure Scan"),
                                 QStringLiteral("No Template")}));
    auto *blank = creators->value<PlanCreator *>(3);
    QVERIFY(blank->blankPlan());
    QCOMPARE(blank->name(), QStringLiteral("No Template"));

    // An empty plan offers templates until the user plans by hand or items come.
    QVERIFY(plan.master->showCreateFromTemplate());
    plan.master->setUserSelectedManualCreation(true);
    QVERIFY(!plan.master->showCreateFromTemplate());
    plan.master->missionController()->setHomePosition(origin);
    plan.master->missionController()->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, false);
    QVERIFY(!plan.master->showCreateFromTemplate());

    // The blank template empties the plan; the templates are offered again and the manual
    // choice is forgotten.
    blank->createPlan(origin);
    QCOMPARE(plan.master->missionController()->visualItems()->count(), 1);
    QVERIFY(!plan.master->userSelectedManualCreation());
    QVERIFY(plan.master->showCreateFromTemplate());

    // A pattern template: takeoff, the pattern waiting for its area, the return; the takeoff is
    // current.
    for (int i = 0; i < 3; i++) {
        creators->value<PlanCreator *>(i)->createPlan(origin);
        QmlObjectListModel *items = plan.master->missionController()->visualItems();
        QCOMPARE(items->count(), 4);
        QVERIFY(items->value<VisualMissionItem *>(1)->isTakeoffItem());
        auto *pattern = items->value<ComplexMissionItem *>(2);
        QVERIFY(pattern);
        QCOMPARE(pattern->patternName(), names.at(i));
        QVERIFY(pattern->wizardMode());
        QCOMPARE(items->value<SimpleMissionItem *>(3)->command(), int(MAV_CMD_NAV_RETURN_TO_LAUNCH));
        QCOMPARE(plan.master->missionController()->currentPlanViewItem(), items->value<VisualMissionItem *>(1));
    }
}

// The takeoff item is the one inserted last, or the last one of a list taken over; it goes when
// it is removed or the list is replaced.
void tst_MissionEditing::takeoffMissionItemTracking()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    QSignalSpy changed(mission, &MissionController::takeoffMissionItemChanged);
    QVERIFY(!mission->takeoffMissionItem());

    VisualMissionItem *takeoff = mission->insertTakeoffItem(QGeoCoordinate(), -1, true);
    QVERIFY(takeoff);
    QCOMPARE(mission->takeoffMissionItem(), takeoff);
    QCOMPARE(changed.count(), 1);
    (void) mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true);
    QCOMPARE(mission->takeoffMissionItem(), takeoff);
    mission->removeVisualItem(2);
    QCOMPARE(mission->takeoffMissionItem(), takeoff);
    mission->removeVisualItem(1);
    QVERIFY(!mission->takeoffMissionItem());
    QCOMPARE(changed.count(), 2);

    // A list taken over (a loaded plan, the vehicle's mission): its last takeoff item counts.
    auto *settings = new MissionSettingsItem(plan.master, false);
    settings->setCoordinate(origin);
    auto *first = new TakeoffMissionItem(MAV_CMD_NAV_TAKEOFF, plan.master, false, settings);
    auto *waypoint = new SimpleMissionItem(plan.master, false, false);
    waypoint->setCoordinate(origin.atDistanceAndAzimuth(200, 0));
    auto *second = new TakeoffMissionItem(MAV_CMD_NAV_TAKEOFF, plan.master, false, settings);
    mission->adoptVisualItems({settings, first, waypoint, second});
    QCOMPARE(mission->takeoffMissionItem(), second);
    mission->removeAll();
    QVERIFY(!mission->takeoffMissionItem());
}

// A changed default altitude is offered to a mission in one altitude frame; applying it changes
// the items of that frame (waypoints and patterns) and leaves the others.
void tst_MissionEditing::defaultMissionAltitudeOffer()
{
    Fact *defaultAltitude = MissionTestSupport::appSettings()->defaultMissionItemAltitude();
    const QVariant restore = defaultAltitude->rawValue();
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    QSignalSpy offered(mission, &MissionController::applyDefaultMissionAltitudeAvailableChanged);

    // An empty mission has nothing to take the altitude.
    defaultAltitude->setRawValue(60.0);
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());

    auto *relative = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true));
    auto *absolute = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 0), -1, true));
    QVERIFY(relative && absolute);
    absolute->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);
    absolute->altitude()->setRawValue(500.0);
    auto *survey = qobject_cast<ComplexMissionItem *>(
        mission->insertComplexMissionItem(QStringLiteral("Survey"), origin.atDistanceAndAzimuth(300, 0), -1, false));
    QVERIFY(survey);
    QVERIFY(survey->hasAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative));
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());

    defaultAltitude->setRawValue(75.0);
    QVERIFY(mission->applyDefaultMissionAltitudeAvailable());
    QCOMPARE(offered.count(), 1);
    mission->applyDefaultMissionAltitude();
    QCOMPARE(relative->altitude()->rawValue().toDouble(), 75.0);
    QCOMPARE(absolute->altitude()->rawValue().toDouble(), 500.0);
    QCOMPARE(survey->editableAltitude(), 75.0);
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());
    QCOMPARE(offered.count(), 2);

    // Switching the mission to mixed frames withdraws the offer, and a mixed mission gets none.
    defaultAltitude->setRawValue(80.0);
    QVERIFY(mission->applyDefaultMissionAltitudeAvailable());
    mission->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameMixed);
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());
    QCOMPARE(mission->globalAltitudeFrameDefault(), int(MOXAltitudeFrame::AltitudeFrameRelative));
    defaultAltitude->setRawValue(85.0);
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());

    // Emptying the mission withdraws it, item by item or all at once.
    mission->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative);
    defaultAltitude->setRawValue(90.0);
    QVERIFY(mission->applyDefaultMissionAltitudeAvailable());
    while (mission->visualItems()->count() > 1) {
        mission->removeVisualItem(1);
    }
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());
    (void) mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, true);
    defaultAltitude->setRawValue(95.0);
    QVERIFY(mission->applyDefaultMissionAltitudeAvailable());
    mission->removeAll();
    QVERIFY(!mission->applyDefaultMissionAltitudeAvailable());

    defaultAltitude->setRawValue(restore);
}

// The travel box spans the takeoff and waypoint altitudes and positions, grows by a pattern's
// own box, and is announced once per change; edits restart its 5 s quiet timer.
void tst_MissionEditing::travelBoundingCube()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(origin);
    QSignalSpy changed(mission, &MissionController::missionBoundingCubeChanged);
    auto *timer = mission->findChild<QTimer *>(QStringLiteral("missionBoundingCubeTimer"));
    QVERIFY(timer);

    auto *takeoff = qobject_cast<SimpleMissionItem *>(mission->insertTakeoffItem(QGeoCoordinate(), -1, true));
    QVERIFY(takeoff);
    takeoff->altitude()->setRawValue(20.0);
    const QGeoCoordinate north = origin.atDistanceAndAzimuth(300, 0);
    const QGeoCoordinate west = origin.atDistanceAndAzimuth(200, 270);
    auto *first = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(north, -1, true));
    auto *second = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(west, -1, true));
    QVERIFY(first && second);
    first->altitude()->setRawValue(50.0);
    second->altitude()->setRawValue(40.0);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);

    mission->_updateTimeout();
    QCOMPARE(changed.count(), 1);
    const MOXGeoBoundingCube *cube = mission->travelBoundingCube();
    QVERIFY(cube->isValid());
    QCOMPARE(cube->pointNW.altitude(), 20.0);
    QCOMPARE(cube->pointSE.altitude(), 50.0);
    QVERIFY(qFuzzyCompare(cube->pointNW.latitude(), north.latitude()));
    QVERIFY(qFuzzyCompare(cube->pointNW.longitude(), west.longitude()));
    QVERIFY(qFuzzyCompare(cube->pointSE.latitude(), std::min(takeoff->coordinate().latitude(), west.latitude())));
    QVERIFY(qFuzzyCompare(cube->pointSE.longitude(), origin.longitude()));
    QCOMPARE(mission->takeoffCoordinate().altitude(), 20.0);
    QVERIFY(qFuzzyCompare(mission->takeoffCoordinate().latitude(), takeoff->coordinate().latitude()));

    // Nothing changed: nothing announced.
    mission->_updateTimeout();
    QCOMPARE(changed.count(), 1);

    // A survey to the east widens the box to its own.
    auto *survey = qobject_cast<ComplexMissionItem *>(
        mission->insertComplexMissionItem(QStringLiteral("Survey"), origin, -1, false));
    QVERIFY(survey);
    const QGeoCoordinate sw = origin.atDistanceAndAzimuth(500, 90);
    const QGeoCoordinate ne = sw.atDistanceAndAzimuth(100, 0).atDistanceAndAzimuth(100, 90);
    qobject_cast<TransectStyleComplexItem *>(survey)->surveyAreaPolygon()->setPath(
        {sw, QGeoCoordinate(ne.latitude(), sw.longitude()), ne, QGeoCoordinate(sw.latitude(), ne.longitude())});
    QVERIFY(survey->boundingCube()->isValid());
    mission->_updateTimeout();
    QCOMPARE(changed.count(), 2);
    QVERIFY(qFuzzyCompare(cube->pointSE.longitude(), survey->boundingCube()->pointSE.longitude()));
    QVERIFY(cube->pointSE.longitude() > ne.longitude() - 0.001);
    QCOMPARE(cube->pointSE.altitude(), std::max(50.0, survey->boundingCube()->pointSE.altitude()));
}

void tst_MissionEditing::complexMissionItemTypes_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QStringList>("expected");
    const QStringList scans{QStringLiteral("Survey"), QStringLiteral("Corridor Scan")};
    QTest::newRow("multi-rotor") << int(MAV_TYPE_QUADROTOR) << (scans + QStringList{QStringLiteral("Structure Scan")});
    QTest::newRow("VTOL") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << (scans + QStringList{QStringLiteral("Structure Scan")});
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << scans;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << scans;
}

// The pattern types the plan view offers depend on the plan's vehicle.
void tst_MissionEditing::complexMissionItemTypes()
{
    QFETCH(int, vehicleType);
    QFETCH(QStringList, expected);
    Plan plan(MAV_AUTOPILOT_PX4, static_cast<MAV_TYPE>(vehicleType));
    QStringList names;
    for (const QVariant &entry : plan.master->missionController()->complexMissionItems()) {
        names.append(entry.toMap().value(QStringLiteral("canonicalName")).toString());
        QVERIFY(!entry.toMap().value(QStringLiteral("translatedName")).toString().isEmpty());
    }
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(tst_MissionEditing)
// The map's filter asks the items directly where their markers stand and whether they show
// wherever the view is; the answers are those the items' properties give (read as the filter
// reads an object without them): home, a takeoff with and without a place of its own, a
// waypoint, the current one, a command without a coordinate and a pattern.
void tst_MissionEditing::markerPlaceAnswersAsTheProperties()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(origin.latitude(), origin.longitude(), 400));
    auto *takeoff = qobject_cast<TakeoffMissionItem *>(mission->insertTakeoffItem(QGeoCoordinate(), -1, false));
    QVERIFY(takeoff);
    (void) mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(100, 0), -1, false);
    VisualMissionItem *current = mission->insertSimpleMissionItem(origin.atDistanceAndAzimuth(200, 0), -1, false);
    auto *delay = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(), -1, false));
    delay->setCommand(112); // MAV_CMD_CONDITION_DELAY: no coordinate
    (void) mission->insertComplexMissionItem(QStringLiteral("Survey"), origin.atDistanceAndAzimuth(300, 0), -1, false);
    mission->setCurrentPlanViewSeqNum(current->sequenceNumber(), true);

    const auto byProperties = [](const QObject *item) {
        QGeoCoordinate coordinate = item->property("specifiesCoordinate").toBool() ? item->property("coordinate").value<QGeoCoordinate>() : QGeoCoordinate();
        if (!coordinate.isValid() && item->property("isTakeoffItem").toBool()) {
            coordinate = item->property("launchCoordinate").value<QGeoCoordinate>();
        }
        const bool anywhere = !item->property("isSimpleItem").toBool() || item->property("isCurrentItem").toBool()
                              || item->property("hasCurrentChildItem").toBool() || (item->property("isTakeoffItem").toBool() && !coordinate.isValid());
        return std::make_pair(coordinate, anywhere);
    };
    const auto compareAll = [&](const char *when) {
        bool currentSeen = false;
        for (int i = 0; i < mission->visualItems()->count(); i++) {
            const auto *item = mission->visualItems()->value<VisualMissionItem *>(i);
            const auto expected = byProperties(item);
            const QByteArray where = QByteArray(when) + ", item " + QByteArray::number(i) + " " + item->metaObject()->className();
            QVERIFY2(item->markerCoordinate() == expected.first, where.constData());
            QVERIFY2(item->markerShownAnywhere() == expected.second, where.constData());
            currentSeen = currentSeen || (item->markerShownAnywhere() && item->isSimpleItem() && item->markerCoordinate().isValid());
        }
        QVERIFY2(currentSeen, when);
    };
    compareAll("takeoff launched from home");
    takeoff->setCoordinate(origin.atDistanceAndAzimuth(50, 90));
    compareAll("takeoff placed");
}

#include "tst_MissionEditing.moc"
