// Fixed-wing and VTOL landing patterns: the approach geometry against GeographicLib, glide
// slope and distance, the mission items, their recognition among plain items (including lists
// too short for a whole sequence), the plan-file objects, and the flown legs checked against
// terrain.

#include "FixedWingLandingComplexItem.h"
#include "MissionController.h"
#include "MissionTestSupport.h"
#include "PatternTestSupport.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "TerrainQuery.h"
#include "VTOLLandingComplexItem.h"

#include <QtCore/QJsonArray>

using MissionTestSupport::Plan;
using namespace PatternTestSupport;

// Exercises the fixed-wing and VTOL landing patterns through their common base class, from
// geometry to mission items and back. Items generated by a pattern are turned into plain ones and
// scanned, and saved JSON is altered and loaded again, so writing and reading are checked against
// each other. Terrain comes from one provider double, installed once in initTestCase() and shared
// by all tests; a test that swaps its height function puts flat ground back at the end. Settings
// are emptied before each test function and row, yet values held by singletons have to be reset by
// the test that changes them.
class tst_LandingPatterns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QSettings().clear(); }

    void glideSlopeAndDistance();
    void approachGeometry();
    void missionItems_data();
    void missionItems();
    void recognition_data();
    void recognition();
    void vtolTransitionDistance();
    void planFileObjects_data();
    void planFileObjects();
    void terrainCollisionPerLeg_data();
    void terrainCollisionPerLeg();

private:
    // Created once with this test object as its parent, which deletes it. Replacing heightAt
    // changes the ground for every later query, whichever test makes it.
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_LandingPatterns::initTestCase()
{
    MissionTestSupport::initApplication("tst_LandingPatterns");
    _terrain = new MissionTestSupport::TerrainDouble(this);
    // Flat ground at 0 m is the state the other tests expect, so altitudes relative to home and
    // above sea level have the same numbers unless a test changes the ground.
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

namespace {

// The "land" entries in recognition() repeat these numbers as literals, so both places have to
// change together.
const QGeoCoordinate landingPoint(47.3977, 8.5456);

// Plain items as the vehicle would list them, after the mission start.
QmlObjectListModel *plainItems(Plan &plan, const QList<MissionItem *> &missionItems, QObject *owner)
{
    auto *model = new QmlObjectListModel(owner);
    // The mission start takes index 0, which is why the expected counts are one higher than the
    // number of items and patterns. It is the plan's own item and, unlike the simple items, is not
    // given to the owner.
    model->append(plan.settingsItem);
    for (const MissionItem *item : missionItems) {
        auto *simple = new SimpleMissionItem(plan.master, false, *item);
        simple->setParent(owner);
        model->append(simple);
    }
    return model;
}

} // namespace

// Follows the link between approach altitude, distance and slope: distance = altitude /
// tan(slope). Which of distance and slope is kept when the altitude changes depends on
// valueSetIsDistance.
void tst_LandingPatterns::glideSlopeAndDistance()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(plan.master, false);
    // The defaults fix the 6 degree slope from 40 m: 40 / tan(6 deg).
    QVERIFY(std::fabs(pattern.landingDistance()->rawValue().toDouble() - 40.0 / std::tan(6.0 * M_PI / 180.0)) < 0.01);
    // A pattern without a landing point cannot be saved; setting the point below is what makes it
    // ready.
    QCOMPARE(pattern.readyForSaveState(), VisualMissionItem::NotReadyForSaveData);

    pattern.setLandingCoordinate(landingPoint);
    QVERIFY(pattern.landingCoordSet());
    QCOMPARE(pattern.readyForSaveState(), VisualMissionItem::ReadyForSave);
    // From here on the distance is the given value and the slope follows from it.
    pattern.valueSetIsDistance()->setRawValue(true);
    pattern.landingDistance()->setRawValue(300.0);
    QVERIFY(std::fabs(pattern.glideSlope()->rawValue().toDouble() - std::atan(40.0 / 300.0) * 180.0 / M_PI) < 0.01); // 7.59
    // A higher approach keeps the distance and steepens the slope.
    pattern.finalApproachAltitude()->setRawValue(60.0);
    QVERIFY(std::fabs(pattern.landingDistance()->rawValue().toDouble() - 300.0) < 0.01);
    QVERIFY(std::fabs(pattern.glideSlope()->rawValue().toDouble() - std::atan(60.0 / 300.0) * 180.0 / M_PI) < 0.01);
    // A slope that gives no distance (flat) changes nothing.
    pattern.glideSlope()->setRawValue(0.0);
    QVERIFY(std::fabs(pattern.landingDistance()->rawValue().toDouble() - 300.0) < 0.01);
}

// Checks the pattern against points worked out independently with geodesic routines: first from
// heading and distance to the coordinates, then the other way round from a dragged loiter point.
void tst_LandingPatterns::approachGeometry()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    FixedWingLandingComplexItem pattern(plan.master, false);
    pattern.valueSetIsDistance()->setRawValue(true);
    pattern.landingHeading()->setRawValue(270.0);
    pattern.landingDistance()->setRawValue(400.0);
    pattern.loiterRadius()->setRawValue(80.0);

    // Until a landing point is set nothing moves.
    QVERIFY(!pattern.slopeStartCoordinate().isValid());
    pattern.setLandingCoordinate(landingPoint);

    // Slope start 400 m back along the heading; the loiter centre 80 m to its side (clockwise:
    // left of the approach), so sqrt(400^2 + 80^2) from the landing point.
    const QGeoCoordinate expectedSlope = geodDirect(landingPoint, 90.0, 400.0);
    // Azimuth 0 puts the centre due north of the slope start. A clockwise circle runs west at its
    // southernmost point, so the aircraft leaves it exactly on heading 270.
    const QGeoCoordinate expectedLoiter = geodDirect(expectedSlope, 0.0, 80.0);
    // The pattern moves on a sphere, GeodSolve on the ellipsoid: they agree within 0.5 %.
    QVERIFY2(pattern.slopeStartCoordinate().distanceTo(expectedSlope) < 2.0, qPrintable(QString::number(pattern.slopeStartCoordinate().distanceTo(expectedSlope))));
    QVERIFY2(pattern.finalApproachCoordinate().distanceTo(expectedLoiter) < 2.0,
             qPrintable(QString::number(pattern.finalApproachCoordinate().distanceTo(expectedLoiter))));
    // The length of the pattern is centre to slope start plus slope start to landing point, here
    // about 80 + 400 = 480 m, with 0.5 % or 2.4 m allowed.
    const double complexDistance = geodDistances({{expectedLoiter, expectedSlope}, {expectedSlope, landingPoint}}).value(0) + 400.0;
    QVERIFY(std::fabs(pattern.complexDistance() - complexDistance) < complexDistance * 0.005);

    // Dragging the loiter point moves the slope start onto the tangent and sets heading and distance.
    const QGeoCoordinate dragged = geodDirect(landingPoint, 45.0, 600.0);
    pattern.setFinalApproachCoordinate(dragged);
    const double d = geodDistances({{landingPoint, dragged}}).value(0);
    // The tangent from the landing point to the circle, its radius and the line to the centre form
    // a right-angled triangle: sqrt(600^2 - 80^2) is about 594.6 m. The tolerance of 0.5 % is 3 m
    // here.
    QVERIFY(std::fabs(pattern.landingDistance()->rawValue().toDouble() - std::sqrt(d * d - 80.0 * 80.0)) < d * 0.005);
    QVERIFY(std::fabs(pattern.slopeStartCoordinate().distanceTo(landingPoint) - pattern.landingDistance()->rawValue().toDouble()) < 0.01);

    // A radius larger than the distance to the loiter point puts the slope start on it.
    pattern.loiterRadius()->setRawValue(2000.0);
    QCOMPARE(pattern.slopeStartCoordinate(), pattern.finalApproachCoordinate());
    const double heading = pattern.landingHeading()->rawValue().toDouble();
    // std::remainder brings the difference into -180..180, so 359.999 and 0.001 degrees count as
    // 0.002 apart and not as almost a full turn.
    QVERIFY(std::fabs(std::remainder(heading - pattern.finalApproachCoordinate().azimuthTo(landingPoint), 360.0)) < 0.01);

    // Moving the pattern keeps heading and distance.
    pattern.loiterRadius()->setRawValue(80.0);
    const double distanceBefore = pattern.landingDistance()->rawValue().toDouble();
    const double headingBefore = pattern.landingHeading()->rawValue().toDouble();
    pattern.setCoordinate(geodDirect(landingPoint, 0.0, 1000.0));
    QVERIFY(std::fabs(pattern.landingDistance()->rawValue().toDouble() - distanceBefore) < 0.01);
    QVERIFY(std::fabs(pattern.landingHeading()->rawValue().toDouble() - headingBefore) < 0.01);
}

// Command 189 opens every sequence. Speed adds 178, photos add 206 and 2001, and video adds 2501,
// in that order. The loiter flag switches the approach between 31 and 16, and the last command is
// 21 for fixed wing and 85 for VTOL.
void tst_LandingPatterns::missionItems_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("photos");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("loiter");
    QTest::addColumn<QList<int>>("commands");

    QTest::newRow("fixed wing, plain") << false << false << false << false << true << QList<int>{189, 31, 21};
    QTest::newRow("fixed wing, everything") << false << true << true << true << true << QList<int>{189, 178, 206, 2001, 2501, 31, 21};
    QTest::newRow("fixed wing, waypoint approach") << false << true << false << false << false << QList<int>{189, 178, 16, 21};
    QTest::newRow("vtol, photos") << true << false << true << false << true << QList<int>{189, 206, 2001, 31, 85};
}

void tst_LandingPatterns::missionItems()
{
    QFETCH(bool, vtol);
    QFETCH(bool, speed);
    QFETCH(bool, photos);
    QFETCH(bool, video);
    QFETCH(bool, loiter);
    QFETCH(QList<int>, commands);

    Plan plan(MAV_AUTOPILOT_PX4, vtol ? MAV_TYPE_VTOL_TAILSITTER_QUADROTOR : MAV_TYPE_FIXED_WING);
    // The casts give both branches of the conditional the same pointer type; two different derived
    // pointers would not compile.
    LandingComplexItem *pattern = vtol ? static_cast<LandingComplexItem *>(new VTOLLandingComplexItem(plan.master, false))
                                       : static_cast<LandingComplexItem *>(new FixedWingLandingComplexItem(plan.master, false));
    // Declared after the plan and therefore destroyed before it, so the pattern does not outlive
    // the controller it was built on.
    std::unique_ptr<LandingComplexItem> owner(pattern);
    // Starting at 5 instead of 0 shows that the numbering is an offset: three items end at 5 + 3 -
    // 1 = 7, seven items at 11.
    pattern->setSequenceNumber(5);
    pattern->setLandingCoordinate(landingPoint);
    pattern->useDoChangeSpeed()->setRawValue(speed);
    // Written in every row, but it must show up as an item only where the speed flag is set. The
    // fraction is there to expose rounding to a whole number.
    pattern->finalApproachSpeed()->setRawValue(12.7);
    pattern->stopTakingPhotos()->setRawValue(photos);
    pattern->stopTakingVideo()->setRawValue(video);
    pattern->useLoiterToAlt()->setRawValue(loiter);
    pattern->loiterClockwise()->setRawValue(false);

    QObject itemOwner;
    const QList<MissionItem *> items = missionItemsOf(pattern, &itemOwner);
    QCOMPARE(commandsOf(items), commands);
    QCOMPARE(pattern->lastSequenceNumber(), 5 + int(items.count()) - 1);
    QCOMPARE(items.last()->sequenceNumber(), pattern->lastSequenceNumber());
    // PX4 lists DO_LAND_START without a position.
    QCOMPARE(items.first()->param5(), 0.0);
    if (speed) {
        // The approach speed is sent as set, not cut to a whole number.
        QCOMPARE(items.at(1)->param2(), 12.7);
    }
    // Counted from the end, because the optional items in front of the approach shift its index
    // from the start.
    const MissionItem *approach = items.at(items.count() - 2);
    if (loiter) {
        QCOMPARE(approach->param2(), -pattern->loiterRadius()->rawValue().toDouble()); // counter-clockwise
    }
    // The expected altitude is passed through float as well, since a value without an exact float
    // form would otherwise differ in the last digits.
    QCOMPARE(approach->param7(), double(float(pattern->finalApproachAltitude()->rawValue().toDouble())));
    QCOMPARE(items.last()->param5(), landingPoint.latitude());
    QCOMPARE(items.last()->frame(), 3);
}

// A recognised sequence collapses into one visual item: "wp,fw-full" becomes mission start,
// waypoint and pattern, so 3. A rejected one keeps its plain items: three of them plus the mission
// start make 4, or 5 with the extra speed item.
void tst_LandingPatterns::recognition_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("patterns");     // landing patterns after the scan
    QTest::addColumn<int>("visualCount");  // items after the scan, mission start included

    // A fixed-wing sequence with every option; preceded by a waypoint.
    QTest::newRow("full sequence") << "wp,fw-full" << 1 << 3;
    QTest::newRow("two sequences") << "fw,wp,fw" << 2 << 4;
    // The plan in recognition() is a fixed-wing one in every row, so this sequence has to be
    // recognised by its items and not by the vehicle type.
    QTest::newRow("vtol sequence") << "vtol" << 1 << 2;
    QTest::newRow("land start with a position") << "fw-start-position" << 0 << 4;
    QTest::newRow("speed below -2") << "fw-speed-bad" << 0 << 5;
    QTest::newRow("approach without position") << "fw-approach-nan" << 0 << 4;
    QTest::newRow("vtol land with yaw") << "vtol-yaw" << 0 << 4;
    // Fewer items before the land item than a sequence needs: the scan looks before the list's
    // start and must only fail the test.
    QTest::newRow("land and approach only") << "loiter,land" << 0 << 3;
    QTest::newRow("land only") << "land,land" << 0 << 3;
}

// Builds the item list from the comma-separated names, lets the scan change the model in place,
// and counts the patterns found. The faulty entries begin as a valid sequence and then get a
// single defect, so a rejection can be traced to that defect.
void tst_LandingPatterns::recognition()
{
    QFETCH(QString, list);
    QFETCH(int, patterns);
    QFETCH(int, visualCount);

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    QObject owner;
    QList<MissionItem *> items;
    // The pattern serves only as a generator. The items are created with the local owner, so the
    // pattern can be deleted at once.
    const auto sequence = [&](bool vtol, bool full) {
        LandingComplexItem *pattern = vtol ? static_cast<LandingComplexItem *>(new VTOLLandingComplexItem(plan.master, false))
                                           : static_cast<LandingComplexItem *>(new FixedWingLandingComplexItem(plan.master, false));
        pattern->setLandingCoordinate(landingPoint);
        pattern->useDoChangeSpeed()->setRawValue(full);
        pattern->stopTakingPhotos()->setRawValue(full);
        pattern->stopTakingVideo()->setRawValue(full);
        pattern->appendMissionItems(items, &owner);
        delete pattern;
    };
    for (const QString &entry : list.split(QLatin1Char(','))) {
        // Index of the first item this entry adds. Changes are made relative to it, so an entry
        // works at any place in the list.
        const int first = int(items.count());
        if (entry == QStringLiteral("wp")) {
            items.append(new MissionItem(0, 16, 3, 0, 0, 0, qQNaN(), 47.39, 8.54, 50, true, false, &owner));
        } else if (entry == QStringLiteral("fw")) {
            sequence(false, false);
        } else if (entry == QStringLiteral("fw-full")) {
            sequence(false, true);
        } else if (entry == QStringLiteral("vtol")) {
            sequence(true, false);
        } else if (entry == QStringLiteral("fw-start-position")) {
            sequence(false, false);
            // A generated land start has 0 in this parameter; any other latitude must make the
            // scan refuse the sequence.
            items.at(first)->setParam5(47.39);
        } else if (entry == QStringLiteral("fw-speed-bad")) {
            sequence(false, false);
            // Inserted where a generated speed item would stand, so its place is valid and the
            // value -3 is what spoils it.
            items.insert(first + 1, new MissionItem(0, 178, 2, 0, -3, -1, 0, 0, 0, 0, true, false, &owner));
        } else if (entry == QStringLiteral("fw-approach-nan")) {
            sequence(false, false);
            // In the plain sequence first + 1 is the approach item. The waypoint put there is a
            // permitted approach type, but its latitude and longitude are NaN. The item it
            // replaces is still deleted by the owner.
            items.replace(first + 1, new MissionItem(0, 16, 3, 0, 0, 0, qQNaN(), qQNaN(), qQNaN(), 40, true, false, &owner));
        } else if (entry == QStringLiteral("vtol-yaw")) {
            sequence(true, false);
            items.last()->setParam4(90);
        } else if (entry == QStringLiteral("loiter")) {
            items.append(new MissionItem(0, 31, 3, 1, 75, 0, 1, 47.39, 8.54, 40, true, false, &owner));
        } else if (entry == QStringLiteral("land")) {
            items.append(new MissionItem(0, 21, 3, 0, 0, 0, 0, 47.3977, 8.5456, 0, true, false, &owner));
        }
    }
    QmlObjectListModel *model = plainItems(plan, items, &owner);
    MissionController::scanForLandingPatterns(model, plan.master, false);
    QCOMPARE(model->count(), visualCount);
    int found = 0;
    for (int i = 0; i < model->count(); i++) {
        if (auto *pattern = model->value<LandingComplexItem *>(i)) {
            found++;
            QVERIFY(pattern->landingCoordinate().distanceTo(landingPoint) < 0.01);
            // Recognising a pattern is not an edit by the user, so it must not mark the plan as
            // changed.
            QVERIFY(!pattern->dirty());
        }
    }
    QCOMPARE(found, patterns);
    if (list == QStringLiteral("wp,fw-full")) {
        // Index 0 is the mission start and 1 the waypoint.
        auto *pattern = model->value<FixedWingLandingComplexItem *>(2);
        QVERIFY(pattern);
        QVERIFY(pattern->useDoChangeSpeed()->rawValue().toBool());
        // The generator did not set a speed, so 9.0 is the default, carried through the speed item
        // and back.
        QCOMPARE(pattern->finalApproachSpeed()->rawValue().toDouble(), 9.0);
        QVERIFY(pattern->stopTakingPhotos()->rawValue().toBool());
        QVERIFY(pattern->stopTakingVideo()->rawValue().toBool());
        QVERIFY(pattern->loiterClockwise()->rawValue().toBool());
        // The distance is worked out again from the coordinates in the items, so more tolerance is
        // allowed than for the default itself.
        QVERIFY(std::fabs(pattern->landingDistance()->rawValue().toDouble() - 40.0 / std::tan(6.0 * M_PI / 180.0)) < 0.5);
    }
    // Takes the plan's item out of the model before the owner, which was declared after the plan
    // and so is destroyed first, deletes the model.
    model->removeOne(plan.settingsItem);
}

void tst_LandingPatterns::vtolTransitionDistance()
{
    // Has to be set before the pattern is inserted, because the new item takes its distance from
    // this setting.
    SettingsManager::instance()->planViewSettings()->vtolTransitionDistance()->setRawValue(150.0);
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    auto *pattern = qobject_cast<VTOLLandingComplexItem *>(mission->insertLandItem(landingPoint, -1, false));
    QVERIFY(pattern);
    QCOMPARE(pattern->landingDistance()->rawValue().toDouble(), 150.0);
    // The setting also becomes the default, so resetting the fact leads back to 150.
    QCOMPARE(pattern->landingDistance()->rawDefaultValue().toDouble(), 150.0);
    QCOMPARE(pattern->landingDistance()->metaData()->rawMin().toDouble(), 100.0);
    QCOMPARE(pattern->patternName(), QStringLiteral("VTOL Landing"));
    // The first pattern is still in the mission, and that is what makes the second an alternate.
    auto *second = qobject_cast<VTOLLandingComplexItem *>(mission->insertLandItem(landingPoint, -1, false));
    QCOMPARE(second->patternName(), QStringLiteral("Alternate Landing"));
    // The settings manager is a singleton, so clearing QSettings between tests does not undo the
    // 150 it holds.
    SettingsManager::instance()->planViewSettings()->vtolTransitionDistance()->setRawValue(300.0);
}

// The change column is a small language: "key=number" sets a value, "-key" removes one,
// "loiterCoordinate" renames the approach key, and "v1" rebuilds the object as version 1. Empty
// means unchanged. As in the other tables, an empty error means that loading must succeed.
void tst_LandingPatterns::planFileObjects_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");

    QTest::newRow("fixed wing round trip") << false << QString() << QString();
    QTest::newRow("vtol round trip") << true << QString() << QString();
    QTest::newRow("fixed wing version 3") << false << "version=3" << "fwLandingPattern complex item version 3 not supported";
    QTest::newRow("vtol version 2") << true << "version=2" << "vtolLandingPattern complex item version 2 not supported";
    QTest::newRow("no land coordinate") << false << "-landCoordinate" << "landCoordinate";
    QTest::newRow("no approach coordinate") << true << "-landingApproachCoordinate" << "landingApproachCoordinate";
    QTest::newRow("older approach key") << false << "loiterCoordinate" << QString();
    QTest::newRow("fixed wing version 1 mixed frames") << false << "v1" << QString();
}

void tst_LandingPatterns::planFileObjects()
{
    QFETCH(bool, vtol);
    QFETCH(QString, change);
    QFETCH(QString, error);

    Plan plan(MAV_AUTOPILOT_PX4, vtol ? MAV_TYPE_VTOL_TAILSITTER_QUADROTOR : MAV_TYPE_FIXED_WING);
    const auto make = [&]() -> LandingComplexItem * {
        return vtol ? static_cast<LandingComplexItem *>(new VTOLLandingComplexItem(plan.master, false))
                    : static_cast<LandingComplexItem *>(new FixedWingLandingComplexItem(plan.master, false));
    };
    std::unique_ptr<LandingComplexItem> source(make());
    source->setLandingCoordinate(landingPoint);
    // Heading, speed and absolute altitudes are set to recognisable values, so that a key missing
    // after loading shows as a wrong value.
    source->landingHeading()->setRawValue(200.0);
    source->useDoChangeSpeed()->setRawValue(true);
    source->finalApproachSpeed()->setRawValue(14.5);
    source->setAltitudesAreRelative(false);
    QJsonArray array;
    source->save(array);
    QJsonObject object = array.at(0).toObject();
    // The two named changes are tested before the general forms. Otherwise "v1" would reach the
    // last branch and be taken for a key with the number 0.
    if (change == QStringLiteral("loiterCoordinate")) {
        object["loiterCoordinate"] = object.take("landingApproachCoordinate");
    } else if (change == QStringLiteral("v1")) {
        object["version"] = 1;
        object.remove("altitudesAreRelative");
        object.remove("valueSetIsDistance");
        // Version 1 has one flag per altitude. Here they contradict each other, approach relative
        // and landing absolute, and one shared flag has to come out of them.
        object["loiterAltitudeRelative"] = true;
        object["landAltitudeRelative"] = false;
    } else if (change.startsWith(QLatin1Char('-'))) {
        object.remove(change.mid(1));
    } else if (!change.isEmpty()) {
        // Splits at the equals sign: "version=3" gives the key "version" and the number 3.
        object[change.section(QLatin1Char('='), 0, 0)] = change.section(QLatin1Char('='), 1).toInt();
    }

    std::unique_ptr<LandingComplexItem> loaded(make());
    QString errorString;
    const bool ok = loaded->load(object, 7, errorString);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QVERIFY2(errorString.contains(error), qPrintable(errorString));
        return;
    }
    QCOMPARE(loaded->sequenceNumber(), 7);
    QVERIFY(loaded->landingCoordSet());
    QVERIFY(std::fabs(loaded->landingHeading()->rawValue().toDouble() - 200.0) < 0.01);
    QVERIFY(std::fabs(loaded->landingDistance()->rawValue().toDouble() - source->landingDistance()->rawValue().toDouble()) < 0.01);
    QCOMPARE(loaded->finalApproachSpeed()->rawValue().toDouble(), 14.5);
    // The source was saved with absolute altitudes, so true can come only from the way the version
    // 1 flags are read.
    QCOMPARE(loaded->altitudesAreRelative(), change == QStringLiteral("v1")); // mixed old flags become relative
    // Altered objects cannot match what a fresh save writes, so the full comparison is left to the
    // unchanged rows.
    if (change.isEmpty()) {
        QJsonArray again;
        loaded->save(again);
        QCOMPARE(again.at(0).toObject(), array.at(0).toObject());
    }
}

// A leg collides when the ground rises above it anywhere along its length, so the expected count
// depends on the ground height alone.
void tst_LandingPatterns::terrainCollisionPerLeg_data()
{
    QTest::addColumn<bool>("vtol");
    QTest::addColumn<bool>("loiter");
    QTest::addColumn<double>("ground");
    QTest::addColumn<int>("legs");
    QTest::addColumn<int>("colliding");

    // Home at 0 m, approach at 40 m relative, landing at 0 m: 16 chords of the loiter circle and
    // the descent.
    QTest::newRow("flat ground") << false << true << 0.0 << 17 << 0;
    // The circle at 40 m clears 30 m of ground, but the descent from 40 to 0 m passes below 30 m
    // after a quarter of its way.
    QTest::newRow("ground under the descent only") << false << true << 30.0 << 17 << 1;
    QTest::newRow("ground above the approach") << false << true << 50.0 << 17 << 17;
    // Without the loiter there is no circle, so the descent is the only leg.
    QTest::newRow("waypoint approach") << false << false << 50.0 << 1 << 1;
    QTest::newRow("vtol") << true << true << 50.0 << 17 << 17;
}

void tst_LandingPatterns::terrainCollisionPerLeg()
{
    QFETCH(bool, vtol);
    QFETCH(bool, loiter);
    QFETCH(double, ground);
    QFETCH(int, legs);
    QFETCH(int, colliding);

    // Home, 750 m west of the landing point, stands on ground at 0 m (home takes the height of
    // the ground under it); the pattern lies over `ground`.
    _terrain->heightAt = [ground](const QGeoCoordinate &coordinate) { return (coordinate.longitude() < landingPoint.longitude() - 0.005) ? 0.0 : ground; };
    Plan plan(MAV_AUTOPILOT_PX4, vtol ? MAV_TYPE_VTOL_TAILSITTER_QUADROTOR : MAV_TYPE_FIXED_WING);
    plan.master->missionController()->setHomePosition(QGeoCoordinate(landingPoint.latitude(), landingPoint.longitude() - 0.01, 0.0));
    LandingComplexItem *pattern = vtol ? static_cast<LandingComplexItem *>(new VTOLLandingComplexItem(plan.master, false))
                                       : static_cast<LandingComplexItem *>(new FixedWingLandingComplexItem(plan.master, false));
    // The plan's controller deletes the pattern, so no smart pointer is used here.
    pattern->setParent(plan.master);
    pattern->finalApproachAltitude()->setRawValue(40.0);
    pattern->landingAltitude()->setRawValue(0.0);
    pattern->useLoiterToAlt()->setRawValue(loiter);
    pattern->landingHeading()->setRawValue(270.0);
    pattern->landingDistance()->setRawValue(400.0);
    pattern->loiterRadius()->setRawValue(80.0);
    // Set last, because the pattern has no geometry until it has a landing point; the segments are
    // then built from the final settings.
    pattern->setLandingCoordinate(landingPoint);

    QmlObjectListModel *segments = pattern->flightPathSegments();
    // The segments may be rebuilt from the event loop, so the count is polled instead of read
    // once.
    QTRY_COMPARE(segments->count(), legs);
    // The descent ends on the landing point at the landing altitude above mean sea level.
    auto *descent = segments->value<FlightPathSegment *>(legs - 1);
    QCOMPARE(descent->segmentType(), FlightPathSegment::SegmentTypeLand);
    QVERIFY(descent->coordinate2().distanceTo(landingPoint) < 0.01);
    // Home stands at 0 m, so 40 m relative to it is also 40 m above sea level.
    QCOMPARE(descent->coord1AMSLAlt(), 40.0);
    QCOMPARE(descent->coord2AMSLAlt(), 0.0);
    if (loiter) {
        // The chords lie on the loiter circle.
        auto *chord = segments->value<FlightPathSegment *>(0);
        QVERIFY(std::fabs(chord->coordinate1().distanceTo(pattern->finalApproachCoordinate()) - 80.0) < 0.01);
        QCOMPARE(chord->coord1AMSLAlt(), 40.0);
    }

    const auto collidingLegs = [segments]() {
        int count = 0;
        for (int i = 0; i < segments->count(); i++) {
            count += segments->value<FlightPathSegment *>(i)->terrainCollision() ? 1 : 0;
        }
        return count;
    };
    // Terrain heights arrive asynchronously. Without this wait the rows that expect 0 collisions
    // would pass before any height was known.
    QTRY_VERIFY_WITH_TIMEOUT(segments->value<FlightPathSegment *>(legs - 1)->amslTerrainHeights().count() > 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(collidingLegs(), colliding, 10000);
    // The flag of the pattern sums up its legs: a single colliding leg is enough to set it.
    QCOMPARE(pattern->patternTerrainCollision(), colliding > 0);

    // Flown well above the ground nothing collides any more.
    if (colliding > 0) {
        // Descending from 200 to 150 m keeps at least 100 m above the highest ground of 50 m. This
        // also proves that a collision, once reported, is withdrawn when the altitudes change.
        pattern->setAltitudesAreRelative(false);
        pattern->finalApproachAltitude()->setRawValue(200.0);
        pattern->landingAltitude()->setRawValue(150.0);
        QTRY_COMPARE_WITH_TIMEOUT(collidingLegs(), 0, 10000);
        QTRY_VERIFY(!pattern->patternTerrainCollision());
    }
    // Puts flat ground back for whatever uses the shared terrain double next.
    _terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
}

QTEST_GUILESS_MAIN(tst_LandingPatterns)
#include "tst_LandingPatterns.moc"
