// Rally points of a plan: the "rallyPoints" plan-file section (versions, frames, bad points), the
// frame mapping for upload and download, the altitude a new point takes per firmware, and the
// terrain link of a point (ground-height lookups after moves, cancelled by a typed altitude, and
// what a failed lookup leaves) against a terrain source the test answers by hand.

#include "MOXAltitudeFrame.h"
#include "MissionTestSupport.h"
#include "QmlObjectListModel.h"
#include "RallyPoint.h"
#include "VisualMissionItem.h"
#include "RallyPointController.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

#include <limits>

using MissionTestSupport::Plan;

namespace RallyPointsTest {

// The test terrain is a slope measured from this latitude, so a lookup at this point gives 400 m,
// and a lookup further north gives more.
const QGeoCoordinate rallyOrigin(47.3977, 8.5456);
// An upper limit, not a delay: the QTRY macros poll while running the event loop and go on as soon
// as their condition holds.
constexpr int rallyTerrainWaitMs = 10000;

// Text that does not parse, or whose root is not an object, comes back as an empty object. A typo
// in a data row would therefore look to load() like a section without a version.
QJsonObject rallySection(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace RallyPointsTest

using namespace RallyPointsTest;

// Cases that need firmware behaviour or the controller build a Plan for a given autopilot and
// vehicle type; the cases under "one point" work on a bare RallyPoint. All of them share one
// terrain double, which init() puts back to its defaults.
class tst_RallyPoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadSection_data();
    void loadSection();
    void saveWritesMavlinkFrames();
    void downloadFrameMapping_data();
    void downloadFrameMapping();
    void addPointAltitude_data();
    void addPointAltitude();
    void px4PointTakesGroundHeight();
    void removeAllLeavesDirtyAndNoCurrent();
    void coordinateWrites();
    void movesWithinDelayGiveOneLookup();
    void answerForOldPositionIsRepeated();
    void typedAltitudeCancelsLookup();
    void frameChangeWithoutTerrainSeed();
    void failedTerrainSeedNeedsTypedAltitude_data();
    void failedTerrainSeedNeedsTypedAltitude();

private:
    // Child of the test object and installed as the provider of the terrain batch manager. With
    // hold set, requests stay open until a test calls answer(); without it they are answered
    // unprompted. The requests list grows over the whole run, so tests count from a baseline they
    // take themselves.
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_RallyPoints::initTestCase()
{
    MissionTestSupport::initApplication("tst_RallyPoints");
    // Deliberately different from the rally default of 0.0, so that addPointAltitude() can tell
    // which of the two defaults a new point took.
    MissionTestSupport::appSettings()->defaultMissionItemAltitude()->setRawValue(50.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    // The batch manager is a singleton, so this one call covers the lookups of every case. It has
    // to happen before the first point asks for a height.
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

// Qt Test calls this before each test function and again before each data row, so hold, fail and
// heightAt may be changed by a case without being restored there.
void tst_RallyPoints::init()
{
    _terrain->hold = false;
    _terrain->fail = false;
    // The height depends on latitude so that a result shows which position was asked for: 0.001
    // degree north of the origin gives 401 m, the origin itself 400 m.
    _terrain->heightAt = [](const QGeoCoordinate &coordinate) { return 400.0 + (coordinate.latitude() - rallyOrigin.latitude()) * 1000.0; };
    // Whatever a previous case left open is answered, so every case starts with none pending.
    while (_terrain->answered < _terrain->requests.count()) {
        // Each call has to advance answered towards the request count, as nothing else ends this
        // loop.
        _terrain->answer();
    }
}

// ---- plan file ----

void tst_RallyPoints::loadSection_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    // Compared as a prefix of the real message, so the rows with only "Rally: " leave the rest of
    // the text open.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<int>>("frames");
    // Read only when frames is not empty; in the other rows 0.0 is a filler.
    QTest::addColumn<double>("firstAltitude");

    using Frames = QList<int>;
    // Plain ints, because the frames column is a QList<int> and the loaded frames are cast to int
    // for the comparison.
    const int rel = MOXAltitudeFrame::AltitudeFrameRelative;
    const int abs = MOXAltitudeFrame::AltitudeFrameAbsolute;
    const int ter = MOXAltitudeFrame::AltitudeFrameTerrain;
    QTest::newRow("version 1: no points") << QByteArray(R"({"version": 1, "points": []})") << true << "" << Frames{} << 0.0;
    QTest::newRow("no version") << QByteArray(R"({"points": []})") << false << "The following required keys are missing: version" << Frames{} << 0.0;
    QTest::newRow("version 4") << QByteArray(R"({"version": 4, "points": []})") << false << "Rally Points supports versions 2 to 3" << Frames{} << 0.0;
    // Version 2 points are bare arrays of latitude, longitude and altitude. They carry no frame
    // and load as relative.
    QTest::newRow("version 2: relative") << QByteArray(R"({"version": 2, "points": [[47.1, 8.5, 30]]})") << true << "" << Frames{rel} << 30.0;
    // Three different frames in one section show that each point gets its own frame and that file
    // order is kept: 0 becomes absolute, 10 terrain, 3 relative, and the first altitude is 12.
    QTest::newRow("version 3: frames 0, 10, 3")
        << QByteArray(R"({"version": 3, "points": [{"coordinate": [47.1, 8.5, 12], "frame": 0},
                                                   {"coordinate": [47.2, 8.5, 20], "frame": 10},
                                                   {"coordinate": [47.3, 8.5, 30], "frame": 3}]})")
        << true << "" << Frames{abs, ter, rel} << 12.0;
    // The plan file refuses frame 6, while a download accepts it as relative. The first point here
    // is valid, and the empty frame list shows that it is not kept when a later one fails.
    QTest::newRow("version 3: frame 6")
        << QByteArray(R"({"version": 3, "points": [{"coordinate": [47.1, 8.5, 12], "frame": 0}, {"coordinate": [47.2, 8.5, 20], "frame": 6}]})")
        << false << "Rally: Unsupported frame 6" << Frames{} << 0.0;
    // The second point has the version 2 form, which is not accepted inside a version 3 section.
    QTest::newRow("version 3: array point")
        << QByteArray(R"({"version": 3, "points": [{"coordinate": [47.1, 8.5, 12], "frame": 0}, [47.2, 8.5, 20]]})")
        << false << "Rally: Each point must be an object" << Frames{} << 0.0;
    QTest::newRow("version 3: no altitude")
        << QByteArray(R"({"version": 3, "points": [{"coordinate": [47.1, 8.5], "frame": 3}]})") << false << "Rally: " << Frames{} << 0.0;
    QTest::newRow("version 3: latitude out of range")
        << QByteArray(R"({"version": 3, "points": [{"coordinate": [147.1, 8.5, 10], "frame": 3}]})") << false << "Rally: " << Frames{} << 0.0;
}

void tst_RallyPoints::loadSection()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QList<int>, frames);
    QFETCH(double, firstAltitude);

    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    rally->addPoint(rallyOrigin); // replaced by every load, good or bad
    // Filled beforehand so that a successful load has to clear the string, not merely leave it
    // alone.
    QString errorString = QStringLiteral("stale");
    QCOMPARE(rally->load(rallySection(json.constData()), errorString), ok);
    if (ok) {
        QVERIFY(errorString.isEmpty());
        // addPoint() above made the controller dirty, so the load itself must have reset it.
        QVERIFY(!rally->dirty());
    } else {
        QVERIFY2(errorString.startsWith(error), qPrintable(errorString));
    }
    // For a failed load the expected count is 0: the point added above is gone as well.
    QCOMPARE(rally->count(), int(frames.count()));
    for (int i = 0; i < frames.count(); i++) {
        QCOMPARE(int(rally->pointAt(i)->altitudeFrame()), frames.at(i));
        QVERIFY(!rally->pointAt(i)->dirty());
    }
    // The first loaded point becomes the current one; with no points there is none.
    QCOMPARE(rally->currentRallyPoint(), frames.isEmpty() ? nullptr : rally->pointAt(0));
    if (!frames.isEmpty()) {
        QCOMPARE(rally->pointAt(0)->altitudeFact()->rawValue().toDouble(), firstAltitude);
    }
}

void tst_RallyPoints::saveWritesMavlinkFrames()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    // Each frame with the number expected in the file. Mixed, CalcAboveTerrain and None have no
    // number of their own and are written as 3, the relative frame.
    const QList<QPair<MOXAltitudeFrame::AltitudeFrame, int>> cases{
        {MOXAltitudeFrame::AltitudeFrameRelative, 3},       {MOXAltitudeFrame::AltitudeFrameAbsolute, 0},
        {MOXAltitudeFrame::AltitudeFrameTerrain, 10},       {MOXAltitudeFrame::AltitudeFrameMixed, 3},
        {MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain, 3}, {MOXAltitudeFrame::AltitudeFrameNone, 3},
    };
    for (int i = 0; i < cases.count(); i++) {
        rally->addPoint(rallyOrigin.atDistanceAndAzimuth(100.0 * (i + 1), 0));
        // Set explicitly for every point, since addPoint() copies the frame of the point before
        // it. The index i works because new points are appended.
        rally->pointAt(i)->setAltitudeFrame(cases.at(i).first);
    }
    QJsonObject json;
    rally->save(json);
    QCOMPARE(json.value("version").toInt(), 3);
    const QJsonArray points = json.value("points").toArray();
    QCOMPARE(points.count(), cases.count());
    for (int i = 0; i < cases.count(); i++) {
        QCOMPARE(points.at(i).toObject().value("frame").toInt(), cases.at(i).second);
        // The altitude must always be written: loading a coordinate with two values fails.
        QCOMPARE(points.at(i).toObject().value("coordinate").toArray().count(), 3);
    }

    // What is saved loads back the same (an unusual frame comes back as relative).
    Plan other(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QString errorString;
    QVERIFY(other.master->rallyPointController()->load(json, errorString));
    // Entries are compared, not altitude frames. A Mixed point returns as relative, yet both give
    // frame 3 as an entry, so the lists still match.
    QCOMPARE(other.master->rallyPointController()->pointEntries(), rally->pointEntries());
}

void tst_RallyPoints::downloadFrameMapping_data()
{
    QTest::addColumn<int>("mavFrame");
    QTest::addColumn<int>("altitudeFrame");
    // In MAVLink 0 and 5, 10 and 11, and 3 and 6 are the plain and the INT variant of one frame. A
    // vehicle may report either, so both variants of a pair must map to the same altitude frame.
    QTest::newRow("0") << 0 << int(MOXAltitudeFrame::AltitudeFrameAbsolute);
    QTest::newRow("5") << 5 << int(MOXAltitudeFrame::AltitudeFrameAbsolute);
    QTest::newRow("10") << 10 << int(MOXAltitudeFrame::AltitudeFrameTerrain);
    QTest::newRow("11") << 11 << int(MOXAltitudeFrame::AltitudeFrameTerrain);
    QTest::newRow("3") << 3 << int(MOXAltitudeFrame::AltitudeFrameRelative);
    QTest::newRow("6") << 6 << int(MOXAltitudeFrame::AltitudeFrameRelative);
}

void tst_RallyPoints::downloadFrameMapping()
{
    QFETCH(int, mavFrame);
    QFETCH(int, altitudeFrame);
    // The vehicle's points become the plan's with the frame read from the item.
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    rally->setPointEntries({{QGeoCoordinate(47.1, 8.5, 25), mavFrame}});
    QCOMPARE(int(rally->pointAt(0)->altitudeFrame()), altitudeFrame);
    // QGeoCoordinate equality includes the altitude, so this also proves that the 25 m arrive
    // unchanged.
    QCOMPARE(rally->pointAt(0)->coordinate(), QGeoCoordinate(47.1, 8.5, 25));
}

// ---- adding points ----

void tst_RallyPoints::addPointAltitude_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<double>("altitude");
    // PX4 has no row here because its points get their altitude later, from a terrain answer;
    // px4PointTakesGroundHeight() covers that.
    QTest::newRow("ArduPilot copter: default mission altitude") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << 50.0;
    QTest::newRow("generic fixed wing: default mission altitude") << int(MAV_AUTOPILOT_GENERIC) << int(MAV_TYPE_FIXED_WING) << 50.0;
    // Differs from the row above only in vehicle type, which is enough to switch from the mission
    // default of 50 to the rally default of 0.
    QTest::newRow("generic copter: rally default") << int(MAV_AUTOPILOT_GENERIC) << int(MAV_TYPE_QUADROTOR) << 0.0;
}

void tst_RallyPoints::addPointAltitude()
{
    QFETCH(int, autopilot);
    QFETCH(int, vehicleType);
    QFETCH(double, altitude);
    Plan plan(static_cast<MAV_AUTOPILOT>(autopilot), static_cast<MAV_TYPE>(vehicleType));
    RallyPointController *rally = plan.master->rallyPointController();
    QSignalSpy current(rally, &RallyPointController::currentRallyPointChanged);

    // The coordinate's own altitude is replaced.
    rally->addPoint(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 999));
    QCOMPARE(rally->pointAt(0)->coordinate().altitude(), altitude);
    QCOMPARE(rally->pointAt(0)->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    QCOMPARE(current.count(), 1);
    QVERIFY(rally->dirty());
    // These firmware types take a fixed default, so adding a point starts no lookup.
    QVERIFY(!rally->pointAt(0)->terrainQueryPending());

    // The next one copies the last point's altitude and frame.
    rally->pointAt(0)->altitudeFact()->setRawValue(75.0);
    rally->pointAt(0)->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameTerrain);
    rally->addPoint(rallyOrigin.atDistanceAndAzimuth(100, 0));
    QCOMPARE(rally->pointAt(1)->coordinate().altitude(), 75.0);
    QCOMPARE(rally->pointAt(1)->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameTerrain);
    QCOMPARE(rally->currentRallyPoint(), rally->pointAt(1));

    // An invalid coordinate adds nothing.
    rally->addPoint(QGeoCoordinate());
    QCOMPARE(rally->count(), 2);
}

void tst_RallyPoints::px4PointTakesGroundHeight()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    // Keeps the request open, so the state between asking and answering can be checked.
    _terrain->hold = true;
    // Baseline for the counts below, as requests from earlier cases are still in the list.
    const int asked = _terrain->requests.count();
    rally->addPoint(rallyOrigin);
    RallyPoint *point = rally->pointAt(0);
    // It starts at the rally default, relative, and is not ready until the ground height is known.
    QCOMPARE(point->coordinate().altitude(), 0.0);
    QCOMPARE(point->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    QVERIFY(point->terrainQueryPending());
    QVERIFY(!rally->altitudesReady());
    // The open lookup reaches the whole plan: it reports that it waits for terrain until the
    // point's altitude is settled.
    QCOMPARE(plan.master->readyForSaveState(), int(VisualMissionItem::NotReadyForSaveTerrain));
    // The request does not go out inside addPoint() but later from the event loop, hence the wait
    // before answering.
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 1, rallyTerrainWaitMs);
    _terrain->answer();
    QTRY_VERIFY_WITH_TIMEOUT(!point->terrainQueryPending(), rallyTerrainWaitMs);
    // Terrain heights are above sea level, so the frame has to change together with the altitude.
    // 400 m left in a relative frame would mean 400 m above home.
    QCOMPARE(point->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameAbsolute);
    QCOMPARE(point->coordinate().altitude(), 400.0);
    QVERIFY(point->terrainAltitudeInUse());
    QVERIFY(!point->terrainQueryFailed());
    QVERIFY(rally->altitudesReady());
    QCOMPARE(plan.master->readyForSaveState(), int(VisualMissionItem::ReadyForSave));

    // Without an answer the point stays relative, and the failure shows.
    _terrain->fail = true;
    rally->addPoint(rallyOrigin.atDistanceAndAzimuth(200, 90));
    RallyPoint *second = rally->pointAt(1);
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 2, rallyTerrainWaitMs);
    _terrain->answer();
    QTRY_VERIFY_WITH_TIMEOUT(second->terrainQueryFailed(), rallyTerrainWaitMs);
    // The first point is absolute at 400 m by now, but the second does not copy it: it starts at
    // the rally default, relative, and stays there when the lookup fails.
    QCOMPARE(second->altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    QCOMPARE(second->coordinate().altitude(), 0.0);
    // Ready in spite of the failure, since 0 m relative is a complete altitude. Compare
    // failedTerrainSeedNeedsTypedAltitude(), where the frame switches without a matching altitude.
    QVERIFY(second->altitudeReady());
}

void tst_RallyPoints::removeAllLeavesDirtyAndNoCurrent()
{
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    RallyPointController *rally = plan.master->rallyPointController();
    rally->addPoint(rallyOrigin);
    // A QPointer turns null when its object is destroyed, which makes the deferred deletion
    // visible without touching a dead point.
    QPointer<RallyPoint> point = rally->pointAt(0);
    // Starts from clean, so that exactly one dirtyChanged is due when the points are removed.
    rally->setDirty(false);
    QSignalSpy dirty(rally, &RallyPointController::dirtyChanged);
    rally->removeAll();
    QVERIFY(rally->dirty());
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(rally->currentRallyPoint(), nullptr);
    QCOMPARE(rally->count(), 0);
    QTRY_VERIFY(point.isNull()); // deleted later

    // A clean controller hears the next edit of a point again.
    rally->setPointEntries({{rallyOrigin, 3}});
    // Taking over entries leaves the controller clean, so the edit that follows is what makes it
    // dirty.
    QVERIFY(!rally->dirty());
    rally->pointAt(0)->altitudeFact()->setRawValue(12.0);
    QVERIFY(rally->dirty());
}

// ---- one point ----

void tst_RallyPoints::coordinateWrites()
{
    RallyPoint point(QGeoCoordinate(47.1, 8.5, 30), MOXAltitudeFrame::AltitudeFrameRelative);
    QVERIFY(!point.dirty());
    QSignalSpy moved(&point, &RallyPoint::coordinateChanged);
    QSignalSpy dirty(&point, &RallyPoint::dirtyChanged);
    // Writing the position and altitude the point already has must neither signal nor mark it
    // dirty.
    point.setCoordinate(QGeoCoordinate(47.1, 8.5, 30));
    QCOMPARE(moved.count(), 0);
    QVERIFY(!point.dirty());

    point.setCoordinate(QGeoCoordinate(47.2, 8.6, 35));
    QCOMPARE(point.coordinate(), QGeoCoordinate(47.2, 8.6, 35));
    // Only the last signal is checked, so intermediate ones are allowed while latitude, longitude
    // and altitude change. There must be at least one, since last() needs a non-empty list.
    QCOMPARE(moved.last().at(0).value<QGeoCoordinate>(), QGeoCoordinate(47.2, 8.6, 35));
    QVERIFY(point.dirty());
    // One signal although three values changed: it reports the switch from clean to dirty, not
    // each write.
    QCOMPARE(dirty.count(), 1);

    // The copy has the values and frame, clean.
    point.setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameTerrain);
    const RallyPoint copy(point);
    QCOMPARE(copy.coordinate(), point.coordinate());
    QCOMPARE(copy.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameTerrain);
    QVERIFY(!copy.dirty());
    // The copy takes over no parent, so whoever makes it decides who owns it.
    QCOMPARE(copy.parent(), nullptr);

    // The facts carry the metadata.
    QCOMPARE(point.altitudeFact()->decimalPlaces(), 2);
    QCOMPARE(point.latitudeFact()->decimalPlaces(), 6);
    QCOMPARE(point.altitudeFact()->shortDescription(), QStringLiteral("Altitude"));
    QCOMPARE(RallyPoint::defaultAltitude(), 0.0);
}

void tst_RallyPoints::movesWithinDelayGiveOneLookup()
{
    RallyPoint point(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 10), MOXAltitudeFrame::AltitudeFrameRelative);
    point.useTerrainAltitude();
    // hold is off, so the answer arrives unprompted. Both conditions are needed: in use says that
    // the height was taken, not pending says that nothing is still open.
    QTRY_VERIFY_WITH_TIMEOUT(point.terrainAltitudeInUse() && !point.terrainQueryPending(), rallyTerrainWaitMs);
    QCOMPARE(point.coordinate().altitude(), 400.0);

    _terrain->hold = true;
    const int asked = _terrain->requests.count();
    const QGeoCoordinate first = rallyOrigin.atDistanceAndAzimuth(300, 0);
    const QGeoCoordinate second = rallyOrigin.atDistanceAndAzimuth(600, 0);
    // Built from latitude and longitude alone, so the move carries no altitude of its own.
    point.setCoordinate(QGeoCoordinate(first.latitude(), first.longitude()));
    point.setCoordinate(QGeoCoordinate(second.latitude(), second.longitude()));
    QVERIFY(point.terrainQueryPending());
    QVERIFY(!point.altitudeReady());
    // Created after both moves, when the lookup is already pending, so the single signal expected
    // below is the change back to not pending.
    QSignalSpy pending(&point, &RallyPoint::terrainQueryPendingChanged);
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 1, rallyTerrainWaitMs);
    QCOMPARE(_terrain->requests.last().count(), 1);
    // The one request asks for the position after the second move; the first position is never
    // looked up.
    QCOMPARE(_terrain->requests.last().first().latitude(), second.latitude());
    _terrain->answer();
    QTRY_VERIFY_WITH_TIMEOUT(!point.terrainQueryPending(), rallyTerrainWaitMs);
    QCOMPARE(pending.count(), 1); // pending from the first move until the answer
    QCOMPARE(_terrain->requests.count(), asked + 1);
    // About 405.4 m: 600 m north is roughly 0.0054 degree, which the slope turns into 5.4 m above
    // 400.
    QCOMPARE(point.coordinate().altitude(), _terrain->heightAt(second));
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameAbsolute);
}

void tst_RallyPoints::answerForOldPositionIsRepeated()
{
    RallyPoint point(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 10), MOXAltitudeFrame::AltitudeFrameRelative);
    _terrain->hold = true;
    const int asked = _terrain->requests.count();
    point.useTerrainAltitude();
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 1, rallyTerrainWaitMs);
    // Moved before the answer: the answer is dropped and the new position asked for.
    const QGeoCoordinate elsewhere = rallyOrigin.atDistanceAndAzimuth(500, 0);
    point.setCoordinate(QGeoCoordinate(elsewhere.latitude(), elsewhere.longitude()));
    _terrain->answer();
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 2, rallyTerrainWaitMs);
    // The second request is out and the altitude is still 10, so the 400 m answered for the old
    // position were not applied.
    QCOMPARE(point.coordinate().altitude(), 10.0);
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    _terrain->answer();
    QTRY_VERIFY_WITH_TIMEOUT(!point.terrainQueryPending(), rallyTerrainWaitMs);
    // About 404.5 m, the height 500 m north of the origin, and clearly different from the 400 m of
    // the dropped answer.
    QCOMPARE(point.coordinate().altitude(), _terrain->heightAt(elsewhere));
}

void tst_RallyPoints::typedAltitudeCancelsLookup()
{
    RallyPoint point(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 10), MOXAltitudeFrame::AltitudeFrameRelative);
    _terrain->hold = true;
    const int asked = _terrain->requests.count();
    // The last argument asks for the altitude to be seeded from the terrain. Frame and altitude
    // then change together when the answer arrives.
    point.changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute, 0.0, true);
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative); // switches on the answer
    QTRY_COMPARE_WITH_TIMEOUT(_terrain->requests.count(), asked + 1, rallyTerrainWaitMs);
    point.altitudeFact()->setRawValue(42.0);
    // Checked at once, without an event loop: typing an altitude ends the wait immediately,
    // although the request itself is still open at the provider.
    QVERIFY(!point.terrainQueryPending());
    _terrain->answer();
    // Nothing is supposed to change, so there is no condition to poll for. The fixed wait gives
    // the late answer time to do harm if it were still listened to.
    QTest::qWait(50);
    QCOMPARE(point.coordinate().altitude(), 42.0);
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    QVERIFY(!point.terrainAltitudeInUse());
    QVERIFY(!point.terrainQueryFailed());

    // A point no longer following the ground asks nothing when it moves.
    point.setCoordinate(rallyOrigin.atDistanceAndAzimuth(100, 0));
    QVERIFY(!point.terrainQueryPending());
}

void tst_RallyPoints::frameChangeWithoutTerrainSeed()
{
    RallyPoint point(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 10), MOXAltitudeFrame::AltitudeFrameRelative);
    point.useTerrainAltitude();
    QTRY_VERIFY_WITH_TIMEOUT(point.terrainAltitudeInUse() && !point.terrainQueryPending(), rallyTerrainWaitMs);
    // The terrain answer changed the point, so it is reset here to make the dirty check below
    // depend on the frame change alone.
    point.setDirty(false);

    // An ArduPilot-style change: the frame at once with the seed altitude; terrain following ends.
    QSignalSpy frame(&point, &RallyPoint::altitudeFrameChanged);
    // The point is absolute at 400 m here, so this is a real change of frame, and the 50 replaces
    // the ground height instead of being added to it.
    point.changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative, 50.0);
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameRelative);
    QCOMPARE(point.coordinate().altitude(), 50.0);
    QCOMPARE(frame.count(), 1);
    QVERIFY(point.dirty());
    QVERIFY(!point.terrainAltitudeInUse());

    // The same frame again changes nothing.
    point.changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative, 80.0, false);
    QCOMPARE(point.coordinate().altitude(), 50.0);
    QCOMPARE(frame.count(), 1);

    // An invalid position asks no terrain height.
    RallyPoint nowhere(QGeoCoordinate(), MOXAltitudeFrame::AltitudeFrameRelative);
    nowhere.useTerrainAltitude(true);
    QVERIFY(!nowhere.terrainQueryPending());
}

void tst_RallyPoints::failedTerrainSeedNeedsTypedAltitude_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<double>("height");
    // A lookup that fails and one that succeeds with NaN as height must end the same way, so both
    // rows run the same checks. The 0.0 is a filler.
    QTest::newRow("failed lookup") << true << 0.0;
    QTest::newRow("height unknown") << false << std::numeric_limits<double>::quiet_NaN();
}

void tst_RallyPoints::failedTerrainSeedNeedsTypedAltitude()
{
    QFETCH(bool, fail);
    QFETCH(double, height);
    RallyPoint point(QGeoCoordinate(rallyOrigin.latitude(), rallyOrigin.longitude(), 30), MOXAltitudeFrame::AltitudeFrameRelative);
    _terrain->fail = fail;
    // height is captured by value because the function outlives this case; init() replaces it
    // before the next one.
    _terrain->heightAt = [height](const QGeoCoordinate &) { return height; };
    QSignalSpy failed(&point, &RallyPoint::terrainQueryFailedChanged);
    point.changeAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute, 0.0, true);
    QTRY_VERIFY_WITH_TIMEOUT(point.terrainQueryFailed(), rallyTerrainWaitMs);
    QCOMPARE(failed.count(), 1);
    // The frame switches as asked, but 30 m is no AMSL altitude: the point is not ready.
    QCOMPARE(point.altitudeFrame(), MOXAltitudeFrame::AltitudeFrameAbsolute);
    QCOMPARE(point.coordinate().altitude(), 30.0);
    QVERIFY(!point.altitudeReady());
    QVERIFY(!point.terrainAltitudeInUse());

    // The operator enters it.
    QSignalSpy ready(&point, &RallyPoint::altitudeReadyChanged);
    point.altitudeFact()->setRawValue(512.0);
    QVERIFY(!point.terrainQueryFailed());
    QVERIFY(point.altitudeReady());
    QCOMPARE(ready.count(), 1);
}

// Runs on a QCoreApplication, so no display is needed. As the Q_OBJECT class is declared in this
// source file, its generated moc code has to be included below it.
QTEST_GUILESS_MAIN(tst_RallyPoints)
#include "tst_RallyPoints.moc"
