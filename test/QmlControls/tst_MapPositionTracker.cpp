/*
 * Drives a map position tracker through its setters and watches the signals with which it asks the
 * map to move. Vehicle and GCS positions go in; centerMap comes out for the first position of each
 * kind and while the vehicle is being followed, and recenterVehicleTo when the vehicle's point on
 * screen is hidden or outside the view. Activation, user gestures, a timed pause and a running
 * animation hold some of these back. Since a signal spy records just what is emitted after its
 * creation, the place where each test creates its spy decides which requests it counts.
 */
#include "MapPositionTracker.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Two distinct vehicle positions, so that switching between them is a real change; writing the
// same one again emits nothing.
const QGeoCoordinate trackedVehicleA(47.0, 8.0);
const QGeoCoordinate trackedVehicleB(47.1, 8.1);
const QGeoCoordinate trackedGcs(46.0, 7.0);

} // namespace

// Each test builds its own tracker, because the one-shot centring is used up by the first position
// and cannot be tested twice on one object.
class MapPositionTrackerTest : public QObject
{
    Q_OBJECT

private slots:
    void firstVehiclePositionCentresOnce();
    void gcsFirstThenVehicle();
    void gcsOneShotSpentWhenVehicleKnown_data();
    void gcsOneShotSpentWhenVehicleKnown();
    void inactiveTrackerWaitsForActivation();
    void keepVehicleCenteredFollows();
    void userInteractionPausesFollowing();
    void pauseFollowingRestartsThePause();
    void occluderFollow_data();
    void occluderFollow();
    void occluderFollowBlocked_data();
    void occluderFollowBlocked();
};

void MapPositionTrackerTest::firstVehiclePositionCentresOnce()
{
    MapPositionTracker tracker;
    // The first position centres the map just when this has been allowed; without it the
    // coordinate is merely stored.
    tracker.setAllowVehicleLocationCenter(true);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    QSignalSpy first(&tracker, &MapPositionTracker::firstVehiclePositionReceivedChanged);
    tracker.setVehicleCoordinate(trackedVehicleA);
    QCOMPARE(centre.count(), 1);
    QCOMPARE(centre.at(0).at(0).value<QGeoCoordinate>(), trackedVehicleA);
    // The flag is true when the vehicle's first position centres the map, and false for the GCS
    // and for following.
    QCOMPARE(centre.at(0).at(1).toBool(), true);
    QCOMPARE(first.count(), 1);
    QVERIFY(tracker.firstVehiclePositionReceived());
    // The one-shot is spent, and with following off a new position no longer moves the map.
    tracker.setVehicleCoordinate(trackedVehicleB);
    QCOMPARE(centre.count(), 1);
    // An equal write changes nothing.
    QSignalSpy changed(&tracker, &MapPositionTracker::vehicleCoordinateChanged);
    tracker.setVehicleCoordinate(trackedVehicleB);
    QCOMPARE(changed.count(), 0);
}

void MapPositionTrackerTest::gcsFirstThenVehicle()
{
    MapPositionTracker tracker;
    tracker.setAllowGCSLocationCenter(true);
    tracker.setAllowVehicleLocationCenter(true);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    tracker.setGcsPosition(trackedGcs);
    QCOMPARE(centre.count(), 1);
    QCOMPARE(centre.at(0).at(0).value<QGeoCoordinate>(), trackedGcs);
    QCOMPARE(centre.at(0).at(1).toBool(), false);
    // The GCS has a one-shot of its own, and this later position finds it spent.
    tracker.setGcsPosition(QGeoCoordinate(46.5, 7.5));
    QCOMPARE(centre.count(), 1);
    // Centring on the GCS first must not use up the vehicle's turn: the vehicle still centres the
    // map once.
    tracker.setVehicleCoordinate(trackedVehicleA);
    QCOMPARE(centre.count(), 2);
    QCOMPARE(centre.at(1).at(0).value<QGeoCoordinate>(), trackedVehicleA);
    QCOMPARE(centre.at(1).at(1).toBool(), true);
}

// With a vehicle position already known, the first GCS position moves the map just when one of the
// two flags is set.
void MapPositionTrackerTest::gcsOneShotSpentWhenVehicleKnown_data()
{
    QTest::addColumn<bool>("keepVehicleCentered");
    QTest::addColumn<bool>("centerGCSWhenVehicleValid");
    QTest::addColumn<bool>("centresOnGcs");
    QTest::newRow("neither flag") << false << false << false;
    QTest::newRow("centre GCS when vehicle valid") << false << true << true;
    QTest::newRow("keep vehicle centred") << true << false << true;
}

void MapPositionTrackerTest::gcsOneShotSpentWhenVehicleKnown()
{
    QFETCH(bool, keepVehicleCentered);
    QFETCH(bool, centerGCSWhenVehicleValid);
    QFETCH(bool, centresOnGcs);
    MapPositionTracker tracker;
    tracker.setVehicleCoordinate(trackedVehicleA); // known, but the vehicle one-shot is not allowed
    tracker.setCenterGCSWhenVehicleValid(centerGCSWhenVehicleValid);
    tracker.setAllowGCSLocationCenter(true);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    // With a position known, switching this on centres the map at once. The spy is therefore
    // cleared, so that the next count covers the GCS position alone.
    tracker.setKeepVehicleCentered(keepVehicleCentered);
    centre.clear();
    tracker.setGcsPosition(trackedGcs);
    QCOMPARE(centre.count(), centresOnGcs ? 1 : 0);
    // Spent either way: a later position does not centre.
    centre.clear();
    tracker.setGcsPosition(QGeoCoordinate(46.5, 7.5));
    QCOMPARE(centre.count(), 0);
}

// While inactive the tracker keeps the positions but asks for nothing. Activation gives a single
// request, on the vehicle, although the GCS position came first and was allowed too.
void MapPositionTrackerTest::inactiveTrackerWaitsForActivation()
{
    MapPositionTracker tracker;
    tracker.setActive(false);
    tracker.setAllowVehicleLocationCenter(true);
    tracker.setAllowGCSLocationCenter(true);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    tracker.setGcsPosition(trackedGcs);
    tracker.setVehicleCoordinate(trackedVehicleA);
    QCOMPARE(centre.count(), 0);
    tracker.setActive(true);
    QCOMPARE(centre.count(), 1);
    QCOMPARE(centre.at(0).at(0).value<QGeoCoordinate>(), trackedVehicleA);
    QCOMPARE(centre.at(0).at(1).toBool(), true);
}

void MapPositionTrackerTest::keepVehicleCenteredFollows()
{
    MapPositionTracker tracker;
    // The one-shot is not allowed here, so the requests counted below come from following alone.
    tracker.setVehicleCoordinate(trackedVehicleA);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    // Following does not wait for the next position: it centres on the known one immediately.
    tracker.setKeepVehicleCentered(true);
    QCOMPARE(centre.count(), 1);
    tracker.setVehicleCoordinate(trackedVehicleB);
    QCOMPARE(centre.count(), 2);
    QCOMPARE(centre.at(1).at(0).value<QGeoCoordinate>(), trackedVehicleB);
    QCOMPARE(centre.at(1).at(1).toBool(), false);
}

void MapPositionTrackerTest::userInteractionPausesFollowing()
{
    MapPositionTracker tracker;
    // A short pause in milliseconds keeps the test quick.
    tracker.setFollowPauseInterval(50);
    tracker.setKeepVehicleCentered(true);
    // This already centres the map, which is why the spy is created after it.
    tracker.setVehicleCoordinate(trackedVehicleA);
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    tracker.setUserInteracting(true);
    tracker.setVehicleCoordinate(trackedVehicleB);
    QCOMPARE(centre.count(), 0);
    // The end of the gesture starts the pause, so following stays off for a while after the user
    // lets go.
    tracker.setUserInteracting(false);
    QVERIFY(tracker.followPaused());
    tracker.setVehicleCoordinate(trackedVehicleA);
    QCOMPARE(centre.count(), 0);
    // The end of the pause re-centres on the vehicle.
    QTRY_COMPARE_WITH_TIMEOUT(centre.count(), 1, 5000);
    // The request carries the position that arrived during the pause, not the one from before it,
    // so updates are stored while following is held back.
    QCOMPARE(centre.at(0).at(0).value<QGeoCoordinate>(), trackedVehicleA);
    QVERIFY(!tracker.followPaused());
}

void MapPositionTrackerTest::pauseFollowingRestartsThePause()
{
    MapPositionTracker tracker;
    QSignalSpy paused(&tracker, &MapPositionTracker::followPausedChanged);
    QVERIFY(!tracker.followPaused());
    tracker.pauseFollowing();
    QVERIFY(tracker.followPaused());
    QCOMPARE(paused.count(), 1);
    // Without keepVehicleCentered the end of the pause centres nothing.
    QSignalSpy centre(&tracker, &MapPositionTracker::centerMap);
    // The new interval takes effect with the next pauseFollowing(), which starts the pause afresh
    // with 10 ms.
    tracker.setFollowPauseInterval(10);
    tracker.pauseFollowing();
    QCOMPARE(paused.count(), 1);  // restarted, still paused
    QTRY_VERIFY_WITH_TIMEOUT(!tracker.followPaused(), 5000);
    // One signal for the start and one for the end; the restart in between added none.
    QCOMPARE(paused.count(), 2);
    QCOMPARE(centre.count(), 0);
    // A gesture ends the pause at once (following waits for the gesture's own end).
    tracker.pauseFollowing();
    QCOMPARE(paused.count(), 3);
    // The pause gives way to the gesture, so followPaused() is false although following is still
    // held back.
    tracker.setUserInteracting(true);
    QVERIFY(!tracker.followPaused());
    QCOMPARE(paused.count(), 4);
}

// The point is the vehicle's place on the screen, in the same coordinates as the viewport and the
// occluders.
void MapPositionTrackerTest::occluderFollow_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QVariantList>("occluders");
    QTest::addColumn<bool>("recentres");
    const QVariantList panel{QRectF(0, 0, 100, 100)};
    QTest::newRow("visible, no occluders") << QPointF(200, 200) << QVariantList{} << false;
    QTest::newRow("visible, outside occluders") << QPointF(200, 200) << panel << false;
    QTest::newRow("inside an occluder") << QPointF(50, 50) << panel << true;
    // QML may pass a rectangle as an object with x, y, width and height, and it must count like a
    // QRectF.
    QTest::newRow("occluder as plain object") << QPointF(50, 50)
        << QVariantList{QVariantMap{{"x", 0}, {"y", 0}, {"width", 100}, {"height", 100}}} << true;
    // The viewport is 800 wide, so x 900 is outside it and calls for a move even with nothing on
    // top of the map.
    QTest::newRow("outside the viewport") << QPointF(900, 50) << QVariantList{} << true;
}

void MapPositionTrackerTest::occluderFollow()
{
    QFETCH(QPointF, point);
    QFETCH(QVariantList, occluders);
    QFETCH(bool, recentres);
    MapPositionTracker tracker;
    // A first vehicle position must have been received before the tracker reacts to occluders, so
    // it is supplied here.
    tracker.setAllowVehicleLocationCenter(true);
    tracker.setVehicleCoordinate(trackedVehicleA);
    QSignalSpy recentre(&tracker, &MapPositionTracker::recenterVehicleTo);
    const QRectF viewport(0, 0, 800, 600);
    tracker.evaluateOccluderFollow(point, viewport, occluders);
    QCOMPARE(recentre.count(), recentres ? 1 : 0);
    if (recentres) {
        // The target is a point on the screen, the middle of the 800 by 600 viewport, not a
        // coordinate.
        QCOMPARE(recentre.at(0).at(0).toPointF(), QPointF(400, 300));
    }
}

// Each row names one state that must hold back the move on its own.
void MapPositionTrackerTest::occluderFollowBlocked_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("animating") << "animating";
    QTest::newRow("paused") << "paused";
    QTest::newRow("keepVehicleCentered") << "keepVehicleCentered";
    QTest::newRow("userInteracting") << "userInteracting";
    QTest::newRow("no first position") << "noFirstPosition";
    QTest::newRow("inactive") << "inactive";
}

void MapPositionTrackerTest::occluderFollowBlocked()
{
    QFETCH(QString, blocker);
    MapPositionTracker tracker;
    // Without this permission the position set next does not count as a first position received,
    // though the coordinate is known.
    tracker.setAllowVehicleLocationCenter(blocker != QLatin1String("noFirstPosition"));
    tracker.setVehicleCoordinate(trackedVehicleA);
    if (blocker == QLatin1String("animating")) {
        tracker.setAnimating(true);
    } else if (blocker == QLatin1String("paused")) {
        tracker.pauseFollowing();
    } else if (blocker == QLatin1String("keepVehicleCentered")) {
        tracker.setKeepVehicleCentered(true);
    } else if (blocker == QLatin1String("userInteracting")) {
        tracker.setUserInteracting(true);
    } else if (blocker == QLatin1String("inactive")) {
        // Deactivated after the position was received, so the row tests inactivity and not a
        // missing first position.
        tracker.setActive(false);
    }
    QSignalSpy recentre(&tracker, &MapPositionTracker::recenterVehicleTo);
    // This point lies outside the viewport, and occluderFollow() shows that it causes a move when
    // nothing blocks it. A count of 0 is therefore due to the blocker.
    tracker.evaluateOccluderFollow(QPointF(900, 50), QRectF(0, 0, 800, 600), QVariantList{});
    QCOMPARE(recentre.count(), 0);
}

// The application object created here also gives the pause tests the event loop that runs while
// they wait.
QTEST_GUILESS_MAIN(MapPositionTrackerTest)

#include "tst_MapPositionTracker.moc"
