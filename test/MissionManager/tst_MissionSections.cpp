/*
 * Checks that what the camera and speed sections write as mission items and what they read back
 * from a list agree, item by item and parameter by parameter. Most tests build a plan for one
 * vehicle type, put a waypoint at index 0 of a list with candidate items behind it, and scan from
 * index 1. An item that a section takes must leave the list, and one it refuses must stay, so the
 * list count is checked along with the restored settings. Later tests go through the waypoint that
 * owns both sections, and the last compares a whole plan read from JSON with that same scan.
 */
#include "CameraSection.h"
#include "MissionController.h"
#include "MissionTestSupport.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "RealShapePlan.h"
#include "SimpleMissionItem.h"
#include "SpeedSection.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// The camera and speed sections: the mission items they write after their owner, and how they
// recognise those items again when a mission is loaded.
class tst_MissionSections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cameraItemsInOrder();
    void stopTakingPhotosIsTwoItems();
    void takePhotoNumbersEachBuild();
    void cameraScanRestoresWhatWasWritten_data();
    void cameraScanRestoresWhatWasWritten();
    void cameraScanLeavesForeignItems_data();
    void cameraScanLeavesForeignItems();
    void cameraScanOrderRules();
    void zeroTriggerDistanceStaysAPlainItem();
    void unavailableSectionScansNothing();
    void speedItemPerVehicleClass();
    void speedSectionOnlyForPlanesAndMultirotors();
    void speedScanIsStrict_data();
    void speedScanIsStrict();
    void speedSectionSignals();
    void speedDefaultsBelongToEachPlan();
    void waypointTakesEverySectionItem_data();
    void waypointTakesEverySectionItem();
    void flightStatusReachesSectionsAskedForLater();
    void longPlanFoldsAsWholeListScan_data();
    void longPlanFoldsAsWholeListScan();

private:
    /// The owner waypoint and, after it, the given mission items as plain simple items.
    static void _fillList(QmlObjectListModel &list, MissionTestSupport::Plan &plan, const QList<MissionItem *> &items, bool flyView = false);
    // Returns the items the section writes, numbered from firstSequence. They are made with no
    // parent, so the caller deletes them; the advanced sequence number is dropped, and tests that
    // check it call appendItems themselves.
    static QList<MissionItem *> _items(Section &section, int firstSequence);
};

// Runs once before the tests. The two speeds differ so that a test can tell which one a section
// picked: multirotor sections are expected to start at 5 and fixed-wing ones at 15.
void tst_MissionSections::initTestCase()
{
    MissionTestSupport::initApplication("tst_MissionSections");
    MissionTestSupport::appSettings()->offlineEditingHoverSpeed()->setRawValue(5.0);
    MissionTestSupport::appSettings()->offlineEditingCruiseSpeed()->setRawValue(15.0);
}

// The sources stay with the caller: each list entry is built from a dereferenced item, and callers
// delete their items, or pass addresses of locals, while the list lives on. The entries themselves
// are freed through clearAndDeleteContents.
void tst_MissionSections::_fillList(QmlObjectListModel &list, MissionTestSupport::Plan &plan, const QList<MissionItem *> &items, bool flyView)
{
    // The owner takes sequence number 1 and index 0, which is why items behind it are numbered
    // from 2 and scans start at index 1.
    list.append(new SimpleMissionItem(plan.master, flyView, MissionItem(1, 16, 3, 0, 0, 0, 0, 47, 8, 50, true, false)));
    for (const MissionItem *item : items) {
        list.append(new SimpleMissionItem(plan.master, flyView, *item));
    }
}

QList<MissionItem *> tst_MissionSections::_items(Section &section, int firstSequence)
{
    QList<MissionItem *> items;
    int seqNum = firstSequence;
    section.appendItems(items, nullptr, seqNum);
    return items;
}

// Fixes the order of a full camera section: mode (530), then gimbal (205), then the action (2000
// here). The settings are made through the same facts an editor would change, and itemCount has to
// agree with what appendItems really adds.
void tst_MissionSections::cameraItemsInOrder()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    CameraSection section(plan.master);
    section.setSpecifyCameraMode(true);
    section.cameraMode()->setRawValue(1);
    section.setSpecifyGimbal(true);
    section.gimbalPitch()->setRawValue(-45);
    section.gimbalYaw()->setRawValue(30);
    section.cameraAction()->setRawValue(CameraSection::TakePhotosIntervalTime);
    section.cameraPhotoIntervalTime()->setRawValue(10);
    QCOMPARE(section.itemCount(), 3);

    QList<MissionItem *> items;
    int seqNum = 5;
    section.appendItems(items, nullptr, seqNum);
    // appendItems takes the sequence number by reference and leaves it at the next free one:
    // started at 5 with three items written, it ends at 8, ready for whatever writes next.
    QCOMPARE(seqNum, 8);
    QCOMPARE(items.count(), 3);
    QCOMPARE(items[0]->sequenceNumber(), 5);
    QCOMPARE(items[0]->command(), 530);
    QCOMPARE(items[0]->param2(), 1.0);
    // NaN marks a parameter left unset. It needs isnan because NaN is not equal to itself under
    // ==.
    QVERIFY(std::isnan(items[0]->param3()));
    // Pitch goes in param1 and yaw in param3, with 2 in param7. The scan relies on that last
    // value: the same command with 3 there is refused as foreign in cameraScanLeavesForeignItems.
    QCOMPARE(items[1]->command(), 205);
    QCOMPARE(items[1]->param1(), -45.0);
    QCOMPARE(items[1]->param3(), 30.0);
    QCOMPARE(items[1]->param7(), 2.0);
    QCOMPARE(items[2]->command(), 2000);
    QCOMPARE(items[2]->param2(), 10.0);
    for (const MissionItem *item : std::as_const(items)) {
        QCOMPARE(item->frame(), 2);
        QVERIFY(item->autoContinue());
    }
    qDeleteAll(items);
}

// Stopping photos ends both ways of taking them, by distance (206) and by time (2001), so one
// action costs two sequence numbers. The order matters as well, since the scan recognises the pair
// with 206 first.
void tst_MissionSections::stopTakingPhotosIsTwoItems()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    CameraSection section(plan.master);
    section.cameraAction()->setRawValue(CameraSection::StopTakingPhotos);
    QCOMPARE(section.itemCount(), 2);
    const QList<MissionItem *> items = _items(section, 0);
    QCOMPARE(items.count(), 2);
    QCOMPARE(items[0]->command(), 206);
    QCOMPARE(items[1]->command(), 2001);
    qDeleteAll(items);
}

// The section counts its single-photo builds and puts the count in param4, so two builds of an
// unchanged section differ: 0 the first time, 1 the second. Code that compares written items has
// to leave this parameter out.
void tst_MissionSections::takePhotoNumbersEachBuild()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    CameraSection section(plan.master);
    section.cameraAction()->setRawValue(CameraSection::TakePhoto);
    const QList<MissionItem *> first = _items(section, 0);
    const QList<MissionItem *> second = _items(section, 0);
    QCOMPARE(first[0]->param4(), 0.0);
    QCOMPARE(second[0]->param4(), 1.0);
    qDeleteAll(first);
    qDeleteAll(second);
}

// Covers each action alone or with a gimbal or mode item, then those two without an action. The
// first row writes three items, so its list goes from five entries (owner, three items, the
// foreign one) to two.
void tst_MissionSections::cameraScanRestoresWhatWasWritten_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("gimbal");
    QTest::addColumn<bool>("cameraMode");

    QTest::newRow("photos by time, gimbal, mode") << int(CameraSection::TakePhotosIntervalTime) << true << true;
    QTest::newRow("photos by distance") << int(CameraSection::TakePhotoIntervalDistance) << false << false;
    QTest::newRow("stop photos with gimbal") << int(CameraSection::StopTakingPhotos) << true << false;
    QTest::newRow("video with mode") << int(CameraSection::TakeVideo) << false << true;
    QTest::newRow("stop video") << int(CameraSection::StopTakingVideo) << false << false;
    QTest::newRow("one photo") << int(CameraSection::TakePhoto) << true << false;
    QTest::newRow("gimbal only") << int(CameraSection::CameraActionNone) << true << false;
    QTest::newRow("mode only") << int(CameraSection::CameraActionNone) << false << true;
}

// What a section writes after its owner, a fresh section takes back: the same settings, and
// exactly those items leave the list.
void tst_MissionSections::cameraScanRestoresWhatWasWritten()
{
    QFETCH(int, action);
    QFETCH(bool, gimbal);
    QFETCH(bool, cameraMode);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    CameraSection written(plan.master);
    // Both intervals and both angles are set whatever the row says. Only those the row's action
    // and flags make the section write can come back, and only those are checked below.
    written.cameraAction()->setRawValue(action);
    written.cameraPhotoIntervalTime()->setRawValue(7);
    written.cameraPhotoIntervalDistance()->setRawValue(12.5);
    written.setSpecifyGimbal(gimbal);
    written.gimbalPitch()->setRawValue(-30);
    written.gimbalYaw()->setRawValue(45);
    written.setSpecifyCameraMode(cameraMode);
    written.cameraMode()->setRawValue(2);

    // Numbered from 2 because the owner made by _fillList is number 1.
    QList<MissionItem *> items = _items(written, 2);
    // Something after the section's items that is not the section's.
    items.append(new MissionItem(99, 21, 3, 0, 0, 0, 0, 47, 8, 0, true, false));
    QmlObjectListModel list;
    _fillList(list, plan, items);
    // Deleted before the scan on purpose: the list entries must hold their own copies by now, and
    // the scan would read freed memory if they did not.
    qDeleteAll(items);

    CameraSection scanned(plan.master);
    // A section that is not available takes nothing from a list, so this has to come before the
    // scan.
    scanned.setAvailable(true);
    QSignalSpy specifiedSpy(&scanned, &Section::settingsSpecifiedChanged);
    // Any one of an action, a gimbal or a mode is enough for the scan to report a find.
    const bool expectFound = (action != CameraSection::CameraActionNone) || gimbal || cameraMode;
    QCOMPARE(scanned.scanForSection(&list, 1), expectFound);
    QVERIFY(!specifiedSpy.isEmpty());
    // Restoring several settings may announce more than once, so only the last announcement is
    // held to the final state.
    QCOMPARE(specifiedSpy.last().at(0).toBool(), expectFound);

    // What is left is the owner and the foreign item, now moved up to index 1. A higher count
    // would mean an item was missed, a lower one that the scan ran past its own items.
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.value<SimpleMissionItem *>(1)->command(), 21);
    QCOMPARE(scanned.cameraAction()->rawValue().toInt(), action);
    QCOMPARE(scanned.specifyGimbal(), gimbal);
    QCOMPARE(scanned.specifyCameraMode(), cameraMode);
    if (gimbal) {
        QCOMPARE(scanned.gimbalPitch()->rawValue().toDouble(), -30.0);
        QCOMPARE(scanned.gimbalYaw()->rawValue().toDouble(), 45.0);
    }
    if (cameraMode) {
        QCOMPARE(scanned.cameraMode()->rawValue().toInt(), 2);
    }
    if (action == CameraSection::TakePhotosIntervalTime) {
        QCOMPARE(scanned.cameraPhotoIntervalTime()->rawValue().toInt(), 7);
    }
    if (action == CameraSection::TakePhotoIntervalDistance) {
        QCOMPARE(scanned.cameraPhotoIntervalDistance()->rawValue().toDouble(), 12.5);
    }
    // Written again, the section gives the same items.
    QCOMPARE(scanned.itemCount(), written.itemCount());
    list.clearAndDeleteContents();
}

// Near misses: the first four rows use commands the section does write, but with one value it
// never writes, such as 0.5 in param2 of a video item where the section's own has 0.2. The last
// row is a command that belongs to no camera setting. Values are param1 to param7 in order.
void tst_MissionSections::cameraScanLeavesForeignItems_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<double>>("params");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("mount in another mode") << 205 << QList<double>{-30, 0, 45, 0, 0, 0, 3};
    QTest::newRow("camera mode 3") << 530 << QList<double>{0, 3, nan, nan, nan, nan, nan};
    QTest::newRow("photo interval below a second") << 2000 << QList<double>{0, 0.5, 0, nan, nan, nan, nan};
    QTest::newRow("video at another status rate") << 2500 << QList<double>{0, 0.5, nan, nan, nan, nan, nan};
    QTest::newRow("a delay") << 112 << QList<double>{5, 0, 0, 0, 0, 0, 0};
}

// Taking a near miss would lose its odd value, because the section would write its own value back.
// Refusal therefore means three things: the scan reports false, the item stays in the list, and no
// setting is marked as specified.
void tst_MissionSections::cameraScanLeavesForeignItems()
{
    QFETCH(int, command);
    QFETCH(QList<double>, params);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MissionItem foreign(2, command, 2, params[0], params[1], params[2], params[3], params[4], params[5], params[6], true, false);
    QmlObjectListModel list;
    _fillList(list, plan, {&foreign});

    CameraSection section(plan.master);
    section.setAvailable(true);
    QVERIFY(!section.scanForSection(&list, 1));
    QCOMPARE(list.count(), 2);
    QVERIFY(!section.settingsSpecified());
    list.clearAndDeleteContents();
}

// Rule order: a gimbal item is taken before or after the action, a second action or a second
// gimbal ends the scan.
void tst_MissionSections::cameraScanOrderRules()
{
    // One plan serves both lists. Each list gets a fresh section, since a section that has already
    // taken an action could not show which of two actions wins.
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MissionItem photo(2, 2000, 2, 0, 0, 1, 0, nan, nan, nan, true, false);
    MissionItem gimbal(3, 205, 2, -10, 0, 20, 0, 0, 0, 2, true, false);
    MissionItem secondGimbal(4, 205, 2, -20, 0, 40, 0, 0, 0, 2, true, false);
    MissionItem video(5, 2500, 2, 0, 0.2, nan, nan, nan, nan, nan, true, false);

    QmlObjectListModel list;
    _fillList(list, plan, {&photo, &gimbal, &secondGimbal, &video});
    CameraSection section(plan.master);
    section.setAvailable(true);
    QVERIFY(section.scanForSection(&list, 1));
    QCOMPARE(section.cameraAction()->rawValue().toInt(), int(CameraSection::TakePhoto));
    QCOMPARE(section.gimbalYaw()->rawValue().toDouble(), 20.0);
    // Five entries went in; the photo and the first gimbal were taken. The owner, the second
    // gimbal (yaw 40) and the video remain, the video untouched because the scan had already ended
    // at the second gimbal.
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.value<SimpleMissionItem *>(1)->missionItem()->param3(), 40.0);
    list.clearAndDeleteContents();

    // The same photo item as above, now behind a video, is left alone: the first action in the
    // list wins, whatever its kind. Three entries become two.
    QmlObjectListModel twoActions;
    _fillList(twoActions, plan, {&video, &photo});
    CameraSection first(plan.master);
    first.setAvailable(true);
    QVERIFY(first.scanForSection(&twoActions, 1));
    QCOMPARE(first.cameraAction()->rawValue().toInt(), int(CameraSection::TakeVideo));
    QCOMPARE(twoActions.count(), 2);
    QCOMPARE(twoActions.value<SimpleMissionItem *>(1)->command(), 2000);
    twoActions.clearAndDeleteContents();
}

// A trigger-distance item with every parameter 0 is not taken as "photos every 0 m": written
// back it would become "trigger once now" and change the mission. It stays a plain item; with
// an image-stop item after it, the two are the stop-photos pair.
void tst_MissionSections::zeroTriggerDistanceStaysAPlainItem()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MissionItem zeroTrigger(2, 206, 2, 0, 0, 0, 0, 0, 0, 0, true, false);
    MissionItem stopCapture(3, 2001, 2, 0, nan, nan, nan, nan, nan, nan, true, false);

    // On its own the item has to survive with the section still empty, so itemCount is checked
    // too: a section that kept a trace of it would write an extra item.
    QmlObjectListModel lone;
    _fillList(lone, plan, {&zeroTrigger});
    CameraSection section(plan.master);
    section.setAvailable(true);
    QVERIFY(!section.scanForSection(&lone, 1));
    QCOMPARE(lone.count(), 2);
    QCOMPARE(section.cameraAction()->rawValue().toInt(), int(CameraSection::CameraActionNone));
    QCOMPARE(section.itemCount(), 0);
    lone.clearAndDeleteContents();

    // The same zero item is now followed by 2001, so its meaning depends on the item after it.
    // Both leave the list and only the owner remains.
    QmlObjectListModel pair;
    _fillList(pair, plan, {&zeroTrigger, &stopCapture});
    CameraSection stop(plan.master);
    stop.setAvailable(true);
    QVERIFY(stop.scanForSection(&pair, 1));
    QCOMPARE(stop.cameraAction()->rawValue().toInt(), int(CameraSection::StopTakingPhotos));
    QCOMPARE(pair.count(), 1);
    pair.clearAndDeleteContents();
}

// Two ways for a scan to have nothing to do: the section is not available, or the start index lies
// at the end of the list. Neither may change the list, and the first must stay silent as well.
void tst_MissionSections::unavailableSectionScansNothing()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MissionItem gimbal(2, 205, 2, -10, 0, 20, 0, 0, 0, 2, true, false);
    QmlObjectListModel list;
    _fillList(list, plan, {&gimbal});

    CameraSection unavailable(plan.master);
    QSignalSpy spy(&unavailable, &Section::settingsSpecifiedChanged);
    QVERIFY(!unavailable.scanForSection(&list, 1));
    CameraSection atEnd(plan.master);
    // Made available so that the index alone is what stops this scan: the list has two entries, so
    // index 2 is one past the last.
    atEnd.setAvailable(true);
    QVERIFY(!atEnd.scanForSection(&list, 2));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(list.count(), 2);

    // Camera mode is offered where the firmware restricts nothing, and always once specified.
    QVERIFY(unavailable.cameraModeSupported());
    list.clearAndDeleteContents();
}

// The section picks both its starting speed and param1 from the vehicle class: 1 with the hover
// speed for a multirotor, 0 with the cruise speed for a fixed wing. The speed itself travels in
// param2.
void tst_MissionSections::speedItemPerVehicleClass()
{
    MissionTestSupport::Plan copter(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    SpeedSection copterSpeed(copter.master);
    QCOMPARE(copterSpeed.flightSpeed()->rawValue().toDouble(), 5.0);
    copterSpeed.setSpecifyFlightSpeed(true);
    QList<MissionItem *> items;
    int seqNum = 7;
    copterSpeed.appendItems(items, nullptr, seqNum);
    QCOMPARE(seqNum, 8);
    QCOMPARE(items.count(), 1);
    const MissionItem *item = items[0];
    QCOMPARE(item->sequenceNumber(), 7);
    QCOMPARE(item->command(), 178);
    QCOMPARE(item->frame(), 2);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. Comparing the seven parameters as one list also pins the -1 in param3, which the
    // strict scan asks for.
    QCOMPARE((QList<double>{item->param1(), item->param2(), item->param3(), item->param4(), item->param5(), item->param6(), item->param7()}),
             (QList<double>{1, 5, -1, 0, 0, 0, 0}));
    qDeleteAll(items);

    MissionTestSupport::Plan plane(MAV_AUTOPILOT_GENERIC, MAV_TYPE_FIXED_WING);
    SpeedSection planeSpeed(plane.master);
    planeSpeed.setSpecifyFlightSpeed(true);
    const QList<MissionItem *> planeItems = _items(planeSpeed, 0);
    QCOMPARE(planeItems[0]->param1(), 0.0);
    QCOMPARE(planeItems[0]->param2(), 15.0);
    qDeleteAll(planeItems);
}

// Availability depends on the vehicle class and not just on the request: rovers and submarines
// stay unavailable when asked to turn on, and a multirotor stays available when asked to turn off.
void tst_MissionSections::speedSectionOnlyForPlanesAndMultirotors()
{
    // The vehicle type is given when the plan is built, so each type needs a plan and a section of
    // its own.
    for (const MAV_TYPE type : {MAV_TYPE_GROUND_ROVER, MAV_TYPE_SUBMARINE}) {
        MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, type);
        SpeedSection section(plan.master);
        section.setAvailable(true);
        QVERIFY(!section.available());
    }
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    SpeedSection section(plan.master);
    section.setAvailable(true);
    section.setAvailable(false);
    QVERIFY(section.available());
}

// A speed item is taken only if it is exactly what the section would write for this vehicle.
// Param1 of 0 is refused for a multirotor but taken for a plane, a param3 other than -1 is
// refused, and a rover refuses even the multirotor form.
void tst_MissionSections::speedScanIsStrict_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<bool>("taken");

    QTest::newRow("multi-rotor ground speed") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 8, -1, 0, 0, 0, 0} << true;
    QTest::newRow("multi-rotor airspeed") << int(MAV_TYPE_QUADROTOR) << QList<double>{0, 8, -1, 0, 0, 0, 0} << false;
    QTest::newRow("throttle set") << int(MAV_TYPE_QUADROTOR) << QList<double>{1, 8, 0, 0, 0, 0, 0} << false;
    QTest::newRow("plane airspeed") << int(MAV_TYPE_FIXED_WING) << QList<double>{0, 20, -1, 0, 0, 0, 0} << true;
    QTest::newRow("rover never") << int(MAV_TYPE_GROUND_ROVER) << QList<double>{1, 3, -1, 0, 0, 0, 0} << false;
}

void tst_MissionSections::speedScanIsStrict()
{
    QFETCH(int, vehicleType);
    QFETCH(QList<double>, params);
    QFETCH(bool, taken);

    // The column holds an int, so the value is cast back to the enum the plan expects.
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, static_cast<MAV_TYPE>(vehicleType));
    MissionItem change(2, 178, 2, params[0], params[1], params[2], params[3], params[4], params[5], params[6], true, false);
    QmlObjectListModel list;
    _fillList(list, plan, {&change});
    SpeedSection section(plan.master);
    section.setAvailable(true);
    QCOMPARE(section.scanForSection(&list, 1), taken);
    // With the item taken only the owner is left; refused, it stays behind the owner as a plain
    // item.
    QCOMPARE(list.count(), taken ? 1 : 2);
    QCOMPARE(section.specifyFlightSpeed(), taken);
    if (taken) {
        QCOMPARE(section.flightSpeed()->rawValue().toDouble(), params[1]);
    }
    list.clearAndDeleteContents();
}

// The spies are attached after construction, so only signals caused by the calls below are
// counted.
void tst_MissionSections::speedSectionSignals()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    SpeedSection section(plan.master);
    QSignalSpy specifySpy(&section, &SpeedSection::specifyFlightSpeedChanged);
    QSignalSpy specifiedSpy(&section, &Section::settingsSpecifiedChanged);
    QSignalSpy dirtySpy(&section, &Section::dirtyChanged);
    QSignalSpy countSpy(&section, &Section::itemCountChanged);
    QSignalSpy speedSpy(&section, &SpeedSection::specifiedFlightSpeedChanged);

    // Not specified: a speed change neither dirties nor announces a speed.
    section.flightSpeed()->setRawValue(9.0);
    QVERIFY(!section.dirty());
    QCOMPARE(speedSpy.count(), 0);

    // One call has to announce each consequence exactly once. Missing signals would leave
    // listeners stale, and repeated ones would make them redo their work.
    section.setSpecifyFlightSpeed(true);
    QCOMPARE(specifySpy.count(), 1);
    QCOMPARE(specifiedSpy.count(), 1);
    QVERIFY(specifiedSpy.at(0).at(0).toBool());
    QCOMPARE(dirtySpy.count(), 1);
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(countSpy.at(0).at(0).toInt(), 1);
    QCOMPARE(speedSpy.count(), 1);
    // The announced speed is the 9.0 set while the speed was still unspecified: that change was
    // kept silently and takes effect now.
    QCOMPARE(speedSpy.at(0).at(0).toDouble(), 9.0);
}

// Each section keeps its own plan's default speed, however many plans build sections.
void tst_MissionSections::speedDefaultsBelongToEachPlan()
{
    // Both sections are alive together and the copter's default is read after the plane's section
    // was built. A default held in shared metadata would give the same number for both, so the
    // metadata objects must differ as well.
    MissionTestSupport::Plan copter(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    SpeedSection copterSpeed(copter.master);
    MissionTestSupport::Plan plane(MAV_AUTOPILOT_GENERIC, MAV_TYPE_FIXED_WING);
    SpeedSection planeSpeed(plane.master);
    QCOMPARE(copterSpeed.flightSpeed()->rawDefaultValue().toDouble(), 5.0);
    QCOMPARE(planeSpeed.flightSpeed()->rawDefaultValue().toDouble(), 15.0);
    QVERIFY(copterSpeed.flightSpeed()->metaData() != planeSpeed.flightSpeed()->metaData());
}

// Ten rows for each view. The single-setting rows put each kind of section item directly behind
// the waypoint in turn; the last row mixes items of both sections, gimbal and photo from the
// camera and then the speed.
void tst_MissionSections::waypointTakesEverySectionItem_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("gimbal");
    QTest::addColumn<bool>("cameraMode");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("flyView");

    for (const bool flyView : {false, true}) {
        const char *view = flyView ? "fly view" : "plan view";
        QTest::addRow("%s, one photo", view) << int(CameraSection::TakePhoto) << false << false << false << flyView;
        QTest::addRow("%s, photos by time", view) << int(CameraSection::TakePhotosIntervalTime) << false << false << false << flyView;
        QTest::addRow("%s, photos by distance", view) << int(CameraSection::TakePhotoIntervalDistance) << false << false << false << flyView;
        QTest::addRow("%s, stop photos", view) << int(CameraSection::StopTakingPhotos) << false << false << false << flyView;
        QTest::addRow("%s, video", view) << int(CameraSection::TakeVideo) << false << false << false << flyView;
        QTest::addRow("%s, stop video", view) << int(CameraSection::StopTakingVideo) << false << false << false << flyView;
        QTest::addRow("%s, gimbal", view) << int(CameraSection::CameraActionNone) << true << false << false << flyView;
        QTest::addRow("%s, camera mode", view) << int(CameraSection::CameraActionNone) << false << true << false << flyView;
        QTest::addRow("%s, speed", view) << int(CameraSection::CameraActionNone) << false << false << true << flyView;
        QTest::addRow("%s, gimbal, photo and speed", view) << int(CameraSection::TakePhoto) << true << false << true << flyView;
    }
}

// A waypoint read from a vehicle or a file takes back every item its sections write, whichever
// section item comes first after it; nothing else in the mission is touched. The fly view's
// waypoint, which keeps them as plain commands, numbers, flies and writes them as the sections
// would, and gives the same sections when asked for them.
void tst_MissionSections::waypointTakesEverySectionItem()
{
    QFETCH(int, action);
    QFETCH(bool, gimbal);
    QFETCH(bool, cameraMode);
    QFETCH(bool, speed);
    QFETCH(bool, flyView);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    CameraSection camera(plan.master);
    camera.cameraAction()->setRawValue(action);
    camera.cameraPhotoIntervalTime()->setRawValue(7);
    camera.cameraPhotoIntervalDistance()->setRawValue(12.5);
    camera.setSpecifyGimbal(gimbal);
    camera.gimbalYaw()->setRawValue(35.0);
    camera.gimbalPitch()->setRawValue(-40.0);
    // The mode keeps its default value here, since only the flag and the written item are
    // compared.
    camera.setSpecifyCameraMode(cameraMode);
    SpeedSection speedSection(plan.master);
    speedSection.setSpecifyFlightSpeed(speed);
    speedSection.flightSpeed()->setRawValue(8.0);

    // Camera items come first and the speed item continues their numbering, the order the waypoint
    // itself is expected to write. With gimbal, photo and speed these are 2, 3 and 4, and the next
    // waypoint is 5.
    QList<MissionItem *> items = _items(camera, 2);
    items += _items(speedSection, 2 + int(items.count()));
    // Counted before the next waypoint is appended, so that one is not expected to fold.
    const int sectionItems = int(items.count());
    // The next waypoint stays in the list.
    items.append(new MissionItem(2 + sectionItems, 16, 3, 0, 0, 0, 0, 47.1, 8.1, 50, true, false));
    QmlObjectListModel list;
    _fillList(list, plan, items, flyView);

    auto *owner = list.value<SimpleMissionItem *>(0);
    owner->scanForSections(&list, 1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.value<SimpleMissionItem *>(1)->command(), 16);
    // The folded items still occupy sequence numbers: with three of them, waypoint 1 ends at 4.
    // Without this, the items after it would be numbered too low.
    QCOMPARE(owner->lastSequenceNumber(), owner->sequenceNumber() + sectionItems);
    const double noAngle = std::numeric_limits<double>::quiet_NaN();
    // QCOMPARE treats two NaN doubles as equal, unlike ==, so one line covers both the specified
    // and the unspecified case.
    QCOMPARE(owner->specifiedGimbalYaw(), gimbal ? 35.0 : noAngle);
    QCOMPARE(owner->specifiedGimbalPitch(), gimbal ? -40.0 : noAngle);
    QCOMPARE(owner->specifiedFlightSpeed(), speed ? 8.0 : std::numeric_limits<double>::quiet_NaN());
    // Written back as they came, before and after the sections are asked for.
    const auto writesItemsBack = [owner, &items, sectionItems]() {
        // The result is a bool because QVERIFY returns from the function it stands in, and here
        // that would be the lambda and not the test. It also lets the written items be deleted
        // whether or not they match.
        QList<MissionItem *> written;
        owner->appendMissionItems(written, nullptr);
        bool same = (written.count() == sectionItems + 1);
        // Entry 0 is the waypoint itself, so written item i is compared with sent item i - 1. The
        // loops stop at the first difference.
        for (int i = 1; same && (i < written.count()); ++i) {
            const MissionItem &back = *written.at(i);
            const MissionItem &sent = *items.at(i - 1);
            same = (back.sequenceNumber() == sent.sequenceNumber()) && (back.command() == sent.command()) && (back.frame() == sent.frame())
                && (back.autoContinue() == sent.autoContinue());
            const double backParams[] = {back.param1(), back.param2(), back.param3(), back.param4(), back.param5(), back.param6(), back.param7()};
            const double sentParams[] = {sent.param1(), sent.param2(), sent.param3(), sent.param4(), sent.param5(), sent.param6(), sent.param7()};
            for (int p = 0; same && (p < 7); ++p) {
                // A single photo's number counts the section's builds.
                const bool photoNumber = (back.command() == 2000) && (p == 3);
                // Plain doubles are compared here, so the case of NaN on both sides has to be
                // allowed for by hand.
                same = photoNumber || (backParams[p] == sentParams[p]) || (std::isnan(backParams[p]) && std::isnan(sentParams[p]));
            }
        }
        qDeleteAll(written);
        return same;
    };
    QVERIFY(writesItemsBack());
    // Asking for the sections below may build them from the kept commands. That is only looking,
    // so it must not alter whether the waypoint counts as changed.
    const bool dirtyAfterScan = owner->dirty();
    QCOMPARE(owner->cameraSectionObject()->cameraAction()->rawValue().toInt(), action);
    QCOMPARE(owner->cameraSectionObject()->specifyGimbal(), gimbal);
    QCOMPARE(owner->cameraSectionObject()->specifyCameraMode(), cameraMode);
    QCOMPARE(owner->speedSectionObject()->specifyFlightSpeed(), speed);
    QCOMPARE(owner->specifiedFlightSpeed(), speed ? 8.0 : std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(owner->lastSequenceNumber(), owner->sequenceNumber() + sectionItems);
    // Repeated now that the section objects exist: the items may come from another source than
    // before, but must be the same ones in the same order.
    QVERIFY(writesItemsBack());
    QCOMPARE(owner->dirty(), dirtyAfterScan);
    qDeleteAll(items);
    list.clearAndDeleteContents();
}

// The speed and gimbal angles in force at a waypoint, given by the flight status before anyone
// looked at its sections, show in them once they are looked at, and later changes follow.
void tst_MissionSections::flightStatusReachesSectionsAskedForLater()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    // Built straight from a mission item with no list and no scan, so nothing is specified and
    // both values start as NaN.
    SimpleMissionItem waypoint(plan.master, false, MissionItem(1, 16, 3, 0, 0, 0, 0, 47, 8, 50, true, false));
    QVERIFY(std::isnan(waypoint.specifiedFlightSpeed()));
    QVERIFY(std::isnan(waypoint.specifiedGimbalYaw()));
    MissionFlightStatus status;
    status.vehicleSpeed = 7.5;
    status.gimbalYaw = 30;
    status.gimbalPitch = -20;
    // Given before either section object is asked for, so the waypoint has to remember the status
    // and hand it over later.
    waypoint.setMissionFlightStatus(status);

    QCOMPARE(waypoint.speedSectionObject()->flightSpeed()->rawValue().toDouble(), 7.5);
    QCOMPARE(waypoint.cameraSectionObject()->gimbalYaw()->rawValue().toDouble(), 30.0);
    QCOMPARE(waypoint.cameraSectionObject()->gimbalPitch()->rawValue().toDouble(), -20.0);
    // Shown, not specified: the item still writes no speed or gimbal of its own.
    QVERIFY(std::isnan(waypoint.specifiedFlightSpeed()));
    QVERIFY(std::isnan(waypoint.specifiedGimbalYaw()));

    // The sections exist by now, so this update has to reach them directly.
    status.vehicleSpeed = 9;
    waypoint.setMissionFlightStatus(status);
    QCOMPARE(waypoint.speedSectionObject()->flightSpeed()->rawValue().toDouble(), 9.0);

    // A new command gives fresh sections that show the same.
    waypoint.setCommand(21);
    // The detour through 21 makes this a real change of command even though it ends where it
    // began. No new status is given, so the 9 can only come from the one remembered. The section
    // is asked for again instead of reusing an earlier pointer, because setCommand may have
    // replaced it.
    waypoint.setCommand(16);
    QCOMPARE(waypoint.speedSectionObject()->flightSpeed()->rawValue().toDouble(), 9.0);
}

// Shifts of 0 to 9 plain waypoints, each giving a plan of its own.
void tst_MissionSections::longPlanFoldsAsWholeListScan_data()
{
    QTest::addColumn<int>("leadingWaypoints");
    // The plan's items shifted along, so that section items fall on either side of wherever the
    // fold takes in or hands on a run of items.
    for (int shift = 0; shift < 10; ++shift) {
        QTest::addRow("shifted by %d", shift) << shift;
    }
}

// A plan of thousands of items read from a file folds each waypoint's section items into it as
// the sections' own scan over the whole list at once does.
void tst_MissionSections::longPlanFoldsAsWholeListScan()
{
    QFETCH(int, leadingWaypoints);

    QJsonArray items;
    // Plain waypoints with nothing to fold, numbered from 1. With a shift of 3 they take 1 to 3,
    // and each item after them has its doJumpId raised by 3 so that the numbers stay unique.
    for (int i = 0; i < leadingWaypoints; ++i) {
        items.append(QJsonObject{{"type", "SimpleItem"}, {"frame", 3}, {"command", 16}, {"autoContinue", true}, {"doJumpId", i + 1},
                                 {"params", QJsonArray{0, 0, 0, 0, 47.39, 8.54, 50}}});
    }
    for (const QJsonValue &item : RealShapePlan::realShapeItems(2200)) {
        QJsonObject object = item.toObject();
        object.insert("doJumpId", object.value("doJumpId").toInt() + leadingWaypoints);
        items.append(object);
    }

    // The same JSON now goes two ways: here by hand into one list, one entry per item, to give the
    // expected result, and further down through the controller.
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QmlObjectListModel whole;
    for (const QJsonValue &value : std::as_const(items)) {
        const QJsonObject object = value.toObject();
        const QJsonArray params = object.value("params").toArray();
        const auto param = [&params](int index) { return params.at(index).isNull() ? std::nan("") : params.at(index).toDouble(); };
        whole.append(new SimpleMissionItem(plan.master, false,
                                           MissionItem(whole.count() + 1, object.value("command").toInt(), object.value("frame").toInt(), param(0),
                                                       param(1), param(2), param(3), param(4), param(5), param(6), true, false)));
    }
    // Each scan removes the items it takes, so the count is read again on every pass. Whatever
    // then stands at i + 1 is the first item the current entry did not take, and is the next one
    // to scan.
    for (int i = 0; i < whole.count(); ++i) {
        whole.value<SimpleMissionItem *>(i)->scanForSections(&whole, i + 1);
    }

    const QJsonObject mission{{"version", 2}, {"firmwareType", 0}, {"vehicleType", 2}, {"plannedHomePosition", QJsonArray{47.3977, 8.5456, 488}},
                              {"items", items}};
    QString error;
    // The items returned belong to the caller, who deletes them at the end.
    const QList<VisualMissionItem *> folded = plan.master->missionController()->buildFromJson(mission, error);
    QVERIFY2(!folded.isEmpty(), qPrintable(error));
    // The built list starts with one entry that has no counterpart in the plain list, hence the
    // minus one here and the i + 1 below. Equal counts already show that the same number of items
    // was folded overall.
    QCOMPARE(folded.count() - 1, whole.count());
    for (int i = 0; i < whole.count(); ++i) {
        auto *expected = whole.value<SimpleMissionItem *>(i);
        auto *item = qobject_cast<SimpleMissionItem *>(folded.at(i + 1));
        // The cast gives null for an entry of another class, which would crash the comparisons
        // that follow.
        QVERIFY(item);
        QCOMPARE(item->command(), expected->command());
        // The span is how many items were folded into this one: 0 for a bare waypoint, 2 for one
        // that took a gimbal and a photo. Matching it entry by entry catches an item folded into
        // the wrong waypoint, which the total count would miss.
        QCOMPARE(item->lastSequenceNumber() - item->sequenceNumber(), expected->lastSequenceNumber() - expected->sequenceNumber());
        QCOMPARE(std::isnan(item->specifiedFlightSpeed()), std::isnan(expected->specifiedFlightSpeed()));
        // Asking for the section objects turns what each item kept into settings, so both sides
        // are compared in the same form however they were stored.
        CameraSection *camera = item->cameraSectionObject();
        CameraSection *expectedCamera = expected->cameraSectionObject();
        QCOMPARE(camera->settingsSpecified(), expectedCamera->settingsSpecified());
        QCOMPARE(camera->specifyGimbal(), expectedCamera->specifyGimbal());
        QCOMPARE(camera->cameraAction()->rawValue(), expectedCamera->cameraAction()->rawValue());
    }
    qDeleteAll(folded);
    whole.clearAndDeleteContents();
}

// Runs on a QCoreApplication, so no test here may need a window. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_MissionSections)
#include "tst_MissionSections.moc"
