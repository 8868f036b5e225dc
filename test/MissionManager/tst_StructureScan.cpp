// Structure scan: layers and their altitudes, the flight polygon around the structure (checked
// with GeographicLib), the mission items with and without a region of interest, the limits on
// layers and items, a distance the outline cannot be grown by, the plan-file object, and the
// legs around the structure checked against terrain.

#include "MissionTestSupport.h"
#include "PatternTestSupport.h"
#include "MissionController.h"
#include "StructureScanComplexItem.h"
#include "TerrainQuery.h"

#include <QtCore/QJsonArray>

using MissionTestSupport::Plan;
using namespace PatternTestSupport;

// Each test builds its own Plan, has makeScan attach a StructureScanComplexItem with a known 40 m
// square, sets heights through the item's facts and then compares what it computes with
// hand-worked numbers. Expected distances come from geodetic helpers rather than from the item's
// own geometry. Qt Test runs initTestCase first, which fills the shared outline and installs the
// terrain double that all tests then use, and runs init before each test and data row. The _data
// slots supply rows to the tests of the same name. Only the terrain test changes the shared
// double, and it puts flat ground back at its end.
class tst_StructureScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }

    void layers_data();
    void layers();
    void flightPolygonAndItems_data();
    void flightPolygonAndItems();
    void limitsAndBadInput();
    void planFileObject();
    void terrainCollisionPerLeg_data();
    void terrainCollisionPerLeg();

private:
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
    StructureScanComplexItem *makeScan(Plan &plan, double distance, double layerHeight, double trigger);
    QList<QGeoCoordinate> _structure; // 40 m x 40 m
};

void tst_StructureScan::initTestCase()
{
    // Comes before everything else here, as the later steps rely on the application being set up.
    MissionTestSupport::initApplication("tst_StructureScan");
    _structure = geodRectangle(QGeoCoordinate(47.0, 8.0), 40, 40);
    // The outline's last point is invalid when the external tool gave no result. A failure in
    // initTestCase makes Qt Test skip the test functions, so none of them runs on a broken
    // outline.
    QVERIFY2(_structure.last().isValid(), "GeodSolve (geographiclib-tools) is needed");
    _terrain = new MissionTestSupport::TerrainDouble(this);
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
    // The batch manager is a singleton, so this one registration serves terrain lookups for the
    // whole run, and a test changes the ground just by replacing heightAt.
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

// Returns a scan whose frontal footprint acts as the layer height and whose side footprint acts as
// the trigger distance, all in metres. Structure height, scan bottom and start direction keep
// their defaults, so a test that depends on them sets them itself.
StructureScanComplexItem *tst_StructureScan::makeScan(Plan &plan, double distance, double layerHeight, double trigger)
{
    auto *scan = new StructureScanComplexItem(plan.master, false, QString());
    // Plan's master becomes the owner, so callers must not delete the scan or use it after their
    // Plan is gone.
    scan->setParent(plan.master);
    scan->cameraCalc()->distanceToSurface()->setRawValue(distance);
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(layerHeight);
    scan->cameraCalc()->adjustedFootprintSide()->setRawValue(trigger);
    scan->structurePolygon()->setPath(_structure);
    return scan;
}

void tst_StructureScan::layers_data()
{
    // Column names and types must match the QFETCH calls in layers(), and each row streams its
    // values in this same order.
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("layerHeight");
    QTest::addColumn<bool>("fromTop");
    QTest::addColumn<QList<double>>("altitudes");

    // 50 m of structure at 20 m per layer is 2.5, rounded up to 3 layers. The first is flown half
    // a layer below the top, 100 - 10 = 90, and the others follow 20 m apart.
    QTest::newRow("from the top") << 100.0 << 50.0 << 20.0 << true << QList<double>{90, 70, 50};
    // Here the half layer is added to the bottom, 50 + 10 = 60, so the rounded-up third layer ends
    // at 100 instead of 50.
    QTest::newRow("from the bottom") << 100.0 << 50.0 << 20.0 << false << QList<double>{60, 80, 100};
    // The range to scan is negative, yet one layer remains, half a layer below the top: 40 - 10 =
    // 30.
    QTest::newRow("bottom above the top") << 40.0 << 50.0 << 20.0 << true << QList<double>{30};
}

void tst_StructureScan::layers()
{
    QFETCH(double, height);
    QFETCH(double, bottom);
    QFETCH(double, layerHeight);
    QFETCH(bool, fromTop);
    QFETCH(QList<double>, altitudes);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    StructureScanComplexItem *scan = makeScan(plan, 20, layerHeight, 10);
    scan->structureHeight()->setRawValue(height);
    scan->scanBottomAlt()->setRawValue(bottom);
    scan->startFromTop()->setRawValue(fromTop);
    QCOMPARE(scan->layers()->rawValue().toInt(), int(altitudes.count()));
    // Lowest and highest are taken from the row, because the list is in flying order and its first
    // entry is the top in one direction and the bottom in the other.
    QCOMPARE(scan->bottomFlightAlt(), *std::min_element(altitudes.begin(), altitudes.end()));
    QCOMPARE(scan->topFlightAlt(), *std::max_element(altitudes.begin(), altitudes.end()));

    // Each layer's waypoints fly at its altitude (after the entrance waypoint).
    QObject owner;
    const QList<MissionItem *> items = missionItemsOf(scan, &owner);
    QList<double> flown;
    // The loop leaves out the first and last items, the waypoints for entering and leaving.
    // Command 16 is the MAVLink waypoint and param7 its altitude. Keeping only the first
    // appearance of each altitude reduces a layer's waypoints to one entry, so the comparison
    // below checks the order of layers as well as their heights.
    for (int i = 1; i < items.count() - 1; i++) {
        if ((items.at(i)->command() == 16) && !flown.contains(items.at(i)->param7())) {
            flown.append(items.at(i)->param7());
        }
    }
    QCOMPARE(flown, altitudes);
}

void tst_StructureScan::flightPolygonAndItems_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("itemCount");
    // A square flight polygon, 2 layers: 2 + 2 x (5 + 2) + 2 with a region of interest (PX4
    // offers it), 8 more per layer with gimbal and yaw items instead (ArduPilot here does not).
    QTest::newRow("region of interest") << int(MAV_AUTOPILOT_PX4) << 18;
    QTest::newRow("gimbal and yaw") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 34;
}

void tst_StructureScan::flightPolygonAndItems()
{
    QFETCH(int, firmware);
    QFETCH(int, itemCount);

    Plan plan(static_cast<MAV_AUTOPILOT>(firmware), MAV_TYPE_QUADROTOR);
    StructureScanComplexItem *scan = makeScan(plan, 15, 25, 10);
    scan->structureHeight()->setRawValue(100.0);
    scan->scanBottomAlt()->setRawValue(50.0);
    // (100 - 50) / 25 is exactly 2, so no rounding is involved.
    QCOMPARE(scan->layers()->rawValue().toInt(), 2);
    QCOMPARE(scan->readyForSaveState(), VisualMissionItem::ReadyForSave);

    // The flight polygon lies 15 m outside every side: its corners are 15 * sqrt(2) m from the
    // structure's (mitred corners), and its perimeter is 4 x 70 m.
    const QList<QGeoCoordinate> flight = scan->flightPolygon()->coordinateList();
    QCOMPARE(flight.count(), 4);
    // Corners are paired by nearness, so the test doesn't depend on both polygons starting at the
    // same corner or running the same way round. The right partner is about 21 m away and the next
    // one about 57 m, which leaves no doubt even with the approximate distanceTo; the exact check
    // follows with geodDistances.
    QList<QPair<QGeoCoordinate, QGeoCoordinate>> pairs;
    for (const QGeoCoordinate &corner : flight) {
        double nearest = 1e9;
        QGeoCoordinate nearestCorner;
        for (const QGeoCoordinate &structureCorner : _structure) {
            if (corner.distanceTo(structureCorner) < nearest) {
                nearest = corner.distanceTo(structureCorner);
                nearestCorner = structureCorner;
            }
        }
        pairs.append({corner, nearestCorner});
    }
    for (double d : geodDistances(pairs)) {
        QVERIFY2(std::fabs(d - 15.0 * std::sqrt(2.0)) < 0.05, qPrintable(QString::number(d)));
    }
    double perimeter = 0;
    // The fourth pair joins the last corner to the first, closing the ring.
    for (double d : geodDistances({{flight[0], flight[1]}, {flight[1], flight[2]}, {flight[2], flight[3]}, {flight[3], flight[0]}})) {
        perimeter += d;
    }
    QVERIFY(std::fabs(perimeter - 280.0) < 0.1);
    // Shots are cut to a whole number for one layer before doubling, so part of a trigger distance
    // left over in each layer never adds up to an extra shot.
    QCOMPARE(scan->cameraShots(), int(perimeter / 10.0) * 2);
    QVERIFY(std::fabs(scan->complexDistance() - (perimeter * 2 + 50.0)) < 1.5); // sphere vs ellipsoid

    scan->setSequenceNumber(3);
    QObject owner;
    const QList<MissionItem *> items = missionItemsOf(scan, &owner);
    QCOMPARE(int(items.count()), itemCount);
    // Numbering includes the first item, hence the - 1: 18 items starting at 3 end at 20, and 34
    // end at 36.
    QCOMPARE(scan->lastSequenceNumber(), 3 + itemCount - 1);
    QCOMPARE(items.first()->param7(), scan->entranceAlt()->rawValue().toDouble());
    QCOMPARE(items.last()->command(), 16);
    if (firmware == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        // The camera looks at the structure: 90 degrees from the direction of flight.
        const int yawIndex = int(commandsOf(items).indexOf(115));
        QVERIFY(yawIndex > 0);
        const double along = flight[0].azimuthTo(flight[1]);
        const double yaw = items.at(yawIndex)->param1();
        // The remainder folds the difference into -180 to 180, so a yaw of 350 against a course of
        // 80 gives -90 rather than 270. The absolute value accepts a structure on either side of
        // the path.
        QVERIFY(std::fabs(std::remainder(yaw - along, 360.0)) > 89.0);
    } else {
        QCOMPARE(commandsOf(items).at(1), 196);
    }

    // The entry point moves round the flight polygon.
    const QGeoCoordinate first = scan->coordinate();
    // Four corners need four steps to come back to the start; the fifth step below must then land
    // on a different corner.
    for (int i = 0; i < 4; i++) {
        scan->rotateEntryPoint();
    }
    QVERIFY(scan->coordinate().distanceTo(first) < 0.01);
    scan->rotateEntryPoint();
    QVERIFY(scan->coordinate().distanceTo(first) > 10);
}

void tst_StructureScan::limitsAndBadInput()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    StructureScanComplexItem *scan = makeScan(plan, 15, 25, 10);
    scan->structureHeight()->setRawValue(100.0);
    scan->scanBottomAlt()->setRawValue(0.0);
    QVERIFY(scan->patternError().isEmpty());

    // A layer height of 1 cm over 100 m would need 10000 layers.
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(0.01);
    QVERIFY(!scan->patternError().isEmpty());
    QCOMPARE(scan->readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    QObject owner;
    QVERIFY(missionItemsOf(scan, &owner).isEmpty());
    // With no items the last number falls one below the first, so the scan takes up no sequence
    // numbers.
    QCOMPARE(scan->lastSequenceNumber(), scan->sequenceNumber() - 1);
    // Restoring the layer height must clear the error without rebuilding the scan, giving 100 / 25
    // = 4 layers.
    scan->cameraCalc()->adjustedFootprintFrontal()->setRawValue(25.0);
    QVERIFY(scan->patternError().isEmpty());
    QCOMPARE(scan->layers()->rawValue().toInt(), 4);

    // A distance the outline cannot be moved by leaves no flight path and no items.
    scan->cameraCalc()->distanceToSurface()->setRawValue(-100.0);
    QCOMPARE(scan->flightPolygon()->count(), 0);
    QCOMPARE(scan->readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    QVERIFY(missionItemsOf(scan, &owner).isEmpty());
    // The flight polygon must come back after having been emptied, with no need to set the
    // structure again.
    scan->cameraCalc()->distanceToSurface()->setRawValue(15.0);
    QCOMPARE(scan->flightPolygon()->count(), 4);
}

void tst_StructureScan::planFileObject()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    StructureScanComplexItem *scan = makeScan(plan, 12, 20, 8);
    scan->structureHeight()->setRawValue(60.0);
    scan->scanBottomAlt()->setRawValue(10.0);
    scan->startFromTop()->setRawValue(false);
    // Together with the other values set above, this gives the round trip something specific to
    // carry: (60 - 10) / 20 is 2.5, so 3 layers.
    scan->entranceAlt()->setRawValue(70.0);
    QJsonArray array;
    scan->save(array);
    const QJsonObject object = array.at(0).toObject();
    QCOMPARE(object["version"].toInt(), 3);
    QCOMPARE(object["Layers"].toInt(), 3);

    // Clears stored settings so that the second scan has to get its values from the object and not
    // from anything remembered from the first.
    QSettings().clear();
    StructureScanComplexItem loaded(plan.master, false, QString());
    QString errorString;
    QVERIFY2(loaded.load(object, 4, errorString), qPrintable(errorString));
    QCOMPARE(loaded.sequenceNumber(), 4);
    QCOMPARE(loaded.layers()->rawValue().toInt(), 3);
    QCOMPARE(loaded.entranceAlt()->rawValue().toDouble(), 70.0);
    QCOMPARE(loaded.flightPolygon()->count(), 4);
    QJsonArray again;
    loaded.save(again);
    // Saving the loaded scan must give an equal object, which also covers keys not checked one by
    // one above.
    QCOMPARE(again.at(0).toObject(), object);

    // QJsonObject copies detach when written to, so each damaged copy differs from the valid
    // object in one key only.
    QJsonObject wrongVersion = object;
    wrongVersion["version"] = 2;
    StructureScanComplexItem other(plan.master, false, QString());
    QVERIFY(!other.load(wrongVersion, 1, errorString));
    QCOMPARE(errorString, QStringLiteral("StructureScan version 2 not supported"));
    QJsonObject missing = object;
    missing.remove("StartFromTop");
    QVERIFY(!other.load(missing, 1, errorString));
    QVERIFY(errorString.contains(QStringLiteral("StartFromTop")));
}

void tst_StructureScan::terrainCollisionPerLeg_data()
{
    QTest::addColumn<double>("ground");
    QTest::addColumn<double>("homeAltitude"); // the ground under home, which home takes
    QTest::addColumn<int>("colliding");

    // Two layers flown at 62.5 m and 87.5 m above home (bottom first), four sides each.
    QTest::newRow("flat ground") << 0.0 << 0.0 << 0;
    // The lower layer's four legs at 62.5 m are under the 70 m ground, while the upper four at
    // 87.5 m clear it.
    QTest::newRow("ground between the layers") << 70.0 << 0.0 << 4;
    // Layer altitudes are relative to home, so a home at 20 m raises them to 82.5 m and 107.5 m,
    // both above 70 m.
    QTest::newRow("home high enough") << 70.0 << 20.0 << 0;
    QTest::newRow("ground above both layers") << 100.0 << 0.0 << 8;
}

void tst_StructureScan::terrainCollisionPerLeg()
{
    QFETCH(double, ground);
    QFETCH(double, homeAltitude);
    QFETCH(int, colliding);

    // Home stands 760 m west of the structure.
    _terrain->heightAt = [ground, homeAltitude](const QGeoCoordinate &coordinate) { return (coordinate.longitude() < 7.995) ? homeAltitude : ground; };
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Longitude 7.99 lies west of the 7.995 split and the structure near 8.0 lies east of it, so
    // home and structure can stand on different ground.
    plan.master->missionController()->setHomePosition(QGeoCoordinate(47.0, 7.99, homeAltitude));
    StructureScanComplexItem *scan = makeScan(plan, 15, 25, 10);
    scan->startFromTop()->setRawValue(false);
    scan->structureHeight()->setRawValue(100.0);
    scan->scanBottomAlt()->setRawValue(50.0);
    QCOMPARE(scan->layers()->rawValue().toInt(), 2);

    // One leg per side of the flight polygon and layer, at the layer's altitude above mean sea level.
    QmlObjectListModel *segments = scan->flightPathSegments();
    QTRY_COMPARE(segments->count(), 8);
    // Waits until the home altitude has reached the legs, since the loop below compares without
    // waiting.
    QTRY_COMPARE(segments->value<FlightPathSegment *>(0)->coord1AMSLAlt(), homeAltitude + 62.5);
    const QList<QGeoCoordinate> flight = scan->flightPolygon()->coordinateList();
    for (int i = 0; i < segments->count(); i++) {
        auto *leg = segments->value<FlightPathSegment *>(i);
        // Legs are stored layer by layer, so i % 4 picks the side: leg 7 is the upper layer's last
        // side and runs from corner 3 back to corner 0.
        QCOMPARE(leg->coordinate1(), flight.at(i % 4));
        QCOMPARE(leg->coordinate2(), flight.at((i + 1) % 4));
        QCOMPARE(leg->coord1AMSLAlt(), homeAltitude + ((i < 4) ? 62.5 : 87.5));
    }

    // Counts afresh from the model on every call, which lets the QTRY macros poll it while terrain
    // results arrive and the number of legs changes.
    const auto collidingLegs = [segments]() {
        int count = 0;
        for (int i = 0; i < segments->count(); i++) {
            count += segments->value<FlightPathSegment *>(i)->terrainCollision() ? 1 : 0;
        }
        return count;
    };
    // Without this wait, rows expecting 0 collisions could pass before the last leg had any
    // terrain heights to be checked against.
    QTRY_VERIFY_WITH_TIMEOUT(segments->value<FlightPathSegment *>(7)->amslTerrainHeights().count() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(collidingLegs(), colliding, 10000);
    QCOMPARE(scan->patternTerrainCollision(), colliding > 0);
    QCOMPARE(scan->structurePolygon()->showAltColor(), colliding > 0);

    // A taller scan bottom lifts the first layer out of the ground.
    if (colliding == 4) {
        // A bottom of 75 m leaves (100 - 75) / 25 = 1 layer, flown at 87.5 m and so above the 70 m
        // ground.
        scan->scanBottomAlt()->setRawValue(75.0);
        QTRY_COMPARE_WITH_TIMEOUT(collidingLegs(), 0, 10000);
        QVERIFY(!scan->structurePolygon()->showAltColor());
    }
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_StructureScan)
#include "tst_StructureScan.moc"
