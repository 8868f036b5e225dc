// End-to-end tests of the mission protocol over UDP against the scripted vehicle, PX4 and
// ArduPilot flavours: mission, geofence and rally upload, download and clear with what arrives
// at the vehicle, a table of faults on the link or at the vehicle each ending in the right state
// and signal order, the current item, resuming and the guided go-to item.

#include "../Vehicle/VehicleTestSupport.h"

#include "GeoFenceController.h"
#include "GeoFenceManager.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "CameraSection.h"
#include "SimpleMissionItem.h"
#include "SpeedSection.h"
#include "PlanMasterController.h"
#include "PlanTransferAnswer.h"
#include "QmlObjectListModel.h"
#include "RallyPointController.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionItem.h"
#include "MissionManager.h"
#include "RallyPointManager.h"
#include "ScriptedVehicleFirmware.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "EventLoopShare.h"
#include "ParameterManager.h"
#include "RealShapePlan.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

using VehicleTestSupport::LinkedVehicle;

namespace tst_PlanTransfer_helpers {

constexpr int systemId = 7;

// The signals of one manager in the order they came, by name.
class SignalLog : public QObject
{
public:
    explicit SignalLog(PlanManager *manager)
    {
        (void) connect(manager, &PlanManager::error, this, [this](int code, const QString &text) {
            errors.append(text);
            codes.append(code);
            names.append(QStringLiteral("error"));
        });
        (void) connect(manager, &PlanManager::progressPctChanged, this, [this](double value) {
            if (value == 1.0) {
                names.append(QStringLiteral("progress1"));
            }
        });
        (void) connect(manager, &PlanManager::inProgressChanged, this, [this](bool value) {
            names.append(value ? QStringLiteral("inProgress") : QStringLiteral("idle"));
        });
        (void) connect(manager, &PlanManager::newMissionItemsAvailable, this, [this]() { names.append(QStringLiteral("loaded")); });
        (void) connect(manager, &PlanManager::sendComplete, this, [this](bool error) {
            names.append(error ? QStringLiteral("sendFailed") : QStringLiteral("sent"));
        });
        (void) connect(manager, &PlanManager::removeAllComplete, this, [this](bool error) {
            names.append(error ? QStringLiteral("removeFailed") : QStringLiteral("removed"));
        });
    }
    bool ended() const
    {
        return names.contains(QStringLiteral("loaded")) || names.contains(QStringLiteral("sent")) || names.contains(QStringLiteral("sendFailed"))
            || names.contains(QStringLiteral("removed")) || names.contains(QStringLiteral("removeFailed"));
    }
    QStringList names;
    QStringList errors;
    QList<int> codes;
};

// Home, takeoff, two waypoints, a jump back to the first waypoint and a camera item whose
// coordinate is not set.
QList<MissionItem *> missionWithHome()
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, 47.3977420, 8.5455940, 488, true, false),
        new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, nan, 47.3977420, 8.5455940, 30, true, false),
        new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, nan, 47.39812345678, 8.54612345678, 30, true, false),
        new MissionItem(3, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, nan, -47.39856789012, -8.54656789012, 40, true, false),
        new MissionItem(4, MAV_CMD_DO_JUMP, MAV_FRAME_MISSION, 2, 3, 0, 0, 0, 0, 0, true, false),
        new MissionItem(5, MAV_CMD_IMAGE_START_CAPTURE, MAV_FRAME_MISSION, 0, 2, 0, nan, nan, nan, nan, true, false),
    };
}

// The station's answers of one transfer (its item requests of a download, its items of an
// upload) and how many of them left before the vehicle's frame they answer went through the
// message path: such an answer leaves while the vehicle's count of received messages still
// stands where the last hand-on of received bytes left it. Until the first hand-on that is the
// count when the watch starts: the reading thread may answer a hundred steps before the GUI
// thread takes in any bytes at all, and those answers reach this thread before the first.
class AnswerOrder : public QObject
{
public:
    AnswerOrder(LinkInterface *link, Vehicle *vehicle)
        : _settledCount(vehicle->messagesReceived())
    {
        (void) connect(link, &LinkInterface::bytesReceived, this, [this, vehicle](LinkInterface *, const QByteArray &) {
            _settledCount = vehicle->messagesReceived();
        });
        (void) connect(link, &LinkInterface::bytesSent, this, [this, vehicle](LinkInterface *, const QByteArray &bytes) {
            for (const char byte : bytes) {
                mavlink_message_t message;
                if (mavlink_frame_char_buffer(&_buffer, &_status, uint8_t(byte), &message, &_status) != MAVLINK_FRAMING_OK) {
                    continue;
                }
                if (message.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) {
                    ++itemsSent;
                } else if (message.msgid != MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
                    continue;
                }
                ++answers;
                answeredFirst += (vehicle->messagesReceived() == _settledCount) ? 1 : 0;
            }
        });
    }
    int itemsSent = 0;
    int answers = 0;
    int answeredFirst = 0;

private:
    mavlink_status_t _status{};
    mavlink_message_t _buffer{};
    uint _settledCount = 0;
};

} // namespace tst_PlanTransfer_helpers

using namespace tst_PlanTransfer_helpers;

class tst_PlanTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void missionRoundTrip_data();
    void missionRoundTrip();
    void fenceAndRallyRoundTrip();
    void faults_data();
    void faults();
    void refusedRequests();
    void currentIndexFollowsVehicle();
    void resumeMission();
    void guidedItem();
    void wholePlan_data();
    void wholePlan();
    void overlongPlanRefusedBeforeItsItemsAreMade_data();
    void overlongPlanRefusedBeforeItsItemsAreMade();
    void realShapePlanComesBack_data();
    void realShapePlanComesBack();
    void editsAfterUploadAreDueForUpload_data();
    void editsAfterUploadAreDueForUpload();
    void hiddenFlyViewPlanCatchesUpWhenShown();
    void hiddenPlanViewBuildsOnlyWhenShown();
    void downloadReckonsAltitudesFromTheVehicleHome_data();
    void downloadReckonsAltitudesFromTheVehicleHome();
    void vehicleMissionStartsWithTakeoff_data();
    void vehicleMissionStartsWithTakeoff();
    void downloadFoldsSectionsLikeAFile_data();
    void downloadFoldsSectionsLikeAFile();
    void downloadInterrupted_data();
    void downloadInterrupted();
    void actionWhileTakingIn_data();
    void actionWhileTakingIn();
    void paramCircularFence_data();
    void paramCircularFence();
    void largeTransferShowsItsProgressInSteps();
    void stepsLeaveAsTheAnswerIsRead_data();
    void stepsLeaveAsTheAnswerIsRead();
    void readingThreadRule_data();
    void readingThreadRule();
    void readingThreadRuleRunsAheadOfTheManager_data();
    void readingThreadRuleRunsAheadOfTheManager();

private:
    bool _start(uint8_t autopilot);
    bool _startHidden(PlanMasterController &plan, bool flyView);
    void _waitLongForSteps();
    MissionManager *_missionManager() const { return _linked.vehicle->missionManager(); }

    LinkedVehicle _linked;
    ScriptedVehicleMission *_mission = nullptr;
};

void tst_PlanTransfer::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PlanTransfer");
}

void tst_PlanTransfer::cleanup()
{
    _mission = nullptr;
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = LinkedVehicle();
}

bool tst_PlanTransfer::_start(uint8_t autopilot)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    options.heartbeatIntervalMs = 500;
    if (!_linked.start(options, QStringLiteral("Plan transfer link"))) {
        return false;
    }
    _mission = ScriptedVehicleMission::install(*_linked.scripted);
    return _linked.vehicle != nullptr;
}

// The scripted PX4 vehicle linked (the mission protocol with integer coordinates) and a plan of
// the fly view or the plan view, hidden, started on it.
bool tst_PlanTransfer::_startHidden(PlanMasterController &plan, bool flyView)
{
    if (!_start(MAV_AUTOPILOT_PX4)) {
        return false;
    }
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    plan.setFlyView(flyView);
    plan.setShown(false);
    plan.start();
    return QTest::qWaitFor([&]() { return plan.managerVehicle() == _linked.vehicle.data(); }, 10000);
}

// The station's waits for each step of the mission, fence and rally transfers, and the vehicle's
// before it asks for an upload's item again, long enough that a starved test process does not miss
// them.
void tst_PlanTransfer::_waitLongForSteps()
{
    constexpr int stepWaitMs = 15000;
    for (PlanManager *manager : std::initializer_list<PlanManager *>{_linked.vehicle->missionManager(), _linked.vehicle->geoFenceManager(),
                                                                     _linked.vehicle->rallyPointManager()}) {
        manager->setAckTimeouts(stepWaitMs, stepWaitMs);
    }
    _mission->setUploadRetryMs(stepWaitMs);
}

void tst_PlanTransfer::missionRoundTrip_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4);
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA);
}

// Upload with the real timings: what the vehicle stores (home item dropped for PX4 with the jump
// target moved, current on item 0, coordinates rounded, an unset coordinate as INT32_MAX), then
// the download gives the station's numbering back, then clearing empties the vehicle.
void tst_PlanTransfer::missionRoundTrip()
{
    QFETCH(int, autopilot);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    const bool px4 = (autopilot == MAV_AUTOPILOT_PX4);
    MissionManager *manager = _missionManager();

    SignalLog log(manager);
    manager->writeMissionItems(missionWithHome());
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 20000);
    QCOMPARE(log.names, (QStringList{"inProgress", "progress1", "idle", "sent"}));

    const QList<mavlink_mission_item_int_t> &stored = _mission->items(MAV_MISSION_TYPE_MISSION);
    const int offset = px4 ? 1 : 0;
    QCOMPARE(stored.count(), 6 - offset);
    for (int i = 0; i < stored.count(); i++) {
        QCOMPARE(int(stored.at(i).seq), i);
        QCOMPARE(int(stored.at(i).current), (i == 0) ? 1 : 0);
        QCOMPARE(int(stored.at(i).mission_type), int(MAV_MISSION_TYPE_MISSION));
    }
    const mavlink_mission_item_int_t &waypoint = stored.at(2 - offset);
    QCOMPARE(waypoint.x, 473981235);   // rounded, not truncated
    QCOMPARE(waypoint.y, 85461235);
    QCOMPARE(stored.at(3 - offset).x, -473985679);
    QCOMPARE(stored.at(3 - offset).y, -85465679);
    QCOMPARE(int(stored.at(4 - offset).command), int(MAV_CMD_DO_JUMP));
    QCOMPARE(stored.at(4 - offset).param1, px4 ? 1.0f : 2.0f);
    QCOMPARE(stored.at(5 - offset).x, std::numeric_limits<int32_t>::max());
    QCOMPARE(stored.at(5 - offset).y, std::numeric_limits<int32_t>::max());
    QCOMPARE(manager->missionItems().count(), 6 - offset);

    // Download: the station's numbering again, the unset coordinate unset again.
    SignalLog readLog(manager);
    manager->loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(readLog.ended(), 20000);
    QCOMPARE(readLog.names, (QStringList{"inProgress", "progress1", "idle", "loaded"}));
    const QList<MissionItem *> &read = manager->missionItems();
    QCOMPARE(read.count(), 6 - offset);
    QCOMPARE(read.at(4 - offset)->param1(), 2.0);
    QCOMPARE(read.at(2 - offset)->param5(), 47.3981235);
    QCOMPARE(read.at(2 - offset)->frame(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QVERIFY(std::isnan(read.at(5 - offset)->param5()));
    QTRY_COMPARE_WITH_TIMEOUT(_mission->acksReceived, 1, 10000);

    // Clear.
    SignalLog clearLog(manager);
    manager->removeAll();
    QTRY_VERIFY_WITH_TIMEOUT(clearLog.ended(), 20000);
    QCOMPARE(clearLog.names.last(), QStringLiteral("removed"));
    QVERIFY(clearLog.errors.isEmpty());
    QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());
    QVERIFY(manager->missionItems().isEmpty());

    // An empty plan goes out as MISSION_COUNT 0 (no home item of its own on either flavour).
    SignalLog emptyLog(manager);
    manager->writeMissionItems({});
    QTRY_VERIFY_WITH_TIMEOUT(emptyLog.ended(), 20000);
    QCOMPARE(emptyLog.names.last(), QStringLiteral("sent"));
    QVERIFY(emptyLog.errors.isEmpty());
    QCOMPARE(_mission->countsReceived, 2);
}

// The fence and rally managers over the same protocol with their own mission types.
void tst_PlanTransfer::fenceAndRallyRoundTrip()
{
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    GeoFenceManager *fence = _linked.vehicle->geoFenceManager();
    RallyPointManager *rally = _linked.vehicle->rallyPointManager();

    const QList<GeoFencePolygonEntry> polygons{
        {{QGeoCoordinate(47.0, 8.0), QGeoCoordinate(47.001, 8.0), QGeoCoordinate(47.001, 8.001), QGeoCoordinate(47.0, 8.001)}, true}};
    const QList<GeoFenceCircleEntry> circles{{QGeoCoordinate(47.0005, 8.0005), 50, false}};
    const QGeoCoordinate breachReturn(47.0002, 8.0002, 30);
    QSignalSpy fenceSent(fence, &PlanManager::sendComplete);
    fence->sendToVehicle(breachReturn, polygons, circles);
    QTRY_COMPARE_WITH_TIMEOUT(fenceSent.count(), 1, 20000);
    QCOMPARE(fenceSent.at(0).at(0).toBool(), false);
    const QList<mavlink_mission_item_int_t> &fenceItems = _mission->items(MAV_MISSION_TYPE_FENCE);
    QCOMPARE(fenceItems.count(), 6);
    QCOMPARE(int(fenceItems.at(0).command), int(MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION));
    QCOMPARE(fenceItems.at(0).param1, 4.0f);
    QCOMPARE(int(fenceItems.at(4).command), int(MAV_CMD_NAV_FENCE_CIRCLE_EXCLUSION));
    QCOMPARE(fenceItems.at(4).param1, 50.0f);
    QCOMPARE(int(fenceItems.at(5).command), int(MAV_CMD_NAV_FENCE_RETURN_POINT));
    QCOMPARE(int(fenceItems.at(5).frame), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QCOMPARE(fenceItems.at(5).z, 30.0f);
    QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());

    const QList<RallyPointEntry> points{{QGeoCoordinate(47.01, 8.01, 25), MAV_FRAME_GLOBAL_RELATIVE_ALT},
                                        {QGeoCoordinate(47.02, 8.02, 15), MAV_FRAME_GLOBAL_TERRAIN_ALT}};
    QSignalSpy rallySent(rally, &PlanManager::sendComplete);
    rally->sendToVehicle(points);
    QTRY_COMPARE_WITH_TIMEOUT(rallySent.count(), 1, 20000);
    QCOMPARE(_mission->items(MAV_MISSION_TYPE_RALLY).count(), 2);
    QCOMPARE(int(_mission->items(MAV_MISSION_TYPE_RALLY).at(1).frame), int(MAV_FRAME_GLOBAL_TERRAIN_ALT));

    // Read both back; the vehicle sends the _INT frames, which decode to the plain ones.
    _mission->items(MAV_MISSION_TYPE_RALLY)[1].frame = MAV_FRAME_GLOBAL_TERRAIN_ALT_INT;
    QSignalSpy fenceLoaded(fence, &PlanManager::loadComplete);
    fence->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(fenceLoaded.count(), 1, 20000);
    QCOMPARE(fence->polygons(), polygons);
    QCOMPARE(fence->circles(), circles);
    QCOMPARE(fence->breachReturnPoint(), breachReturn);
    QSignalSpy rallyLoaded(rally, &PlanManager::loadComplete);
    rally->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(rallyLoaded.count(), 1, 20000);
    QCOMPARE(rally->points(), points);

    // A fence whose polygon is cut short is reported and not shown in part; a fence read without
    // a return point has none (the earlier one does not linger).
    _mission->items(MAV_MISSION_TYPE_FENCE).removeAt(3);
    SignalLog partial(fence);
    fence->loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(partial.ended(), 20000);
    QCOMPARE(partial.errors, QStringList{QStringLiteral("GeoFence load: Incomplete polygon loaded")});
    QVERIFY(fence->polygons().isEmpty());
    QVERIFY(fence->circles().isEmpty());
    QVERIFY(!fence->breachReturnPoint().isValid());

    // A rally set with an item that is not a rally point is reported, not cut silently.
    mavlink_mission_item_int_t waypoint = _mission->items(MAV_MISSION_TYPE_RALLY).at(0);
    waypoint.command = MAV_CMD_NAV_WAYPOINT;
    _mission->items(MAV_MISSION_TYPE_RALLY).insert(1, waypoint);
    SignalLog rallyPartial(rally);
    rally->loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(rallyPartial.ended(), 20000);
    QCOMPARE(rallyPartial.errors, QStringList{QStringLiteral("Rally Point load: Unsupported command 16")});
    QVERIFY(rally->points().isEmpty());
}

enum Operation { Write, Read, Clear };

void tst_PlanTransfer::faults_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");  // empty: the transfer succeeds

    const int px4 = MAV_AUTOPILOT_PX4;
    const int ap = MAV_AUTOPILOT_ARDUPILOTMEGA;
    QTest::newRow("write: lost MISSION_COUNTs") << px4 << int(Write) << "dropCounts" << "";
    QTest::newRow("write: duplicated requests") << px4 << int(Write) << "duplicateRequests" << "";
    QTest::newRow("write: requests out of order") << ap << int(Write) << "reverseOrder" << "";
    QTest::newRow("write: lost items") << px4 << int(Write) << "dropUploadItems" << "";
    QTest::newRow("write: lost final ack, PX4") << px4 << int(Write) << "dropFinalAck" << "";
    QTest::newRow("write: lost final ack, ArduPilot") << ap << int(Write) << "dropFinalAck" << "";
    QTest::newRow("write: acks for others") << px4 << int(Write) << "foreignAcks" << "";
    QTest::newRow("write: rejected item")
        << px4 << int(Write) << "rejectItem" << "Param 5 invalid value. Item #2 Command: %1 Value: -47.39856789012";
    QTest::newRow("write: request past the end")
        << px4 << int(Write) << "requestPastEnd" << "Vehicle requested item outside range, count:request 5:5. Send to Vehicle failed.";
    QTest::newRow("write: final ack never comes")
        << px4 << int(Write) << "noFinalAck" << "Mission write failed, maximum retries exceeded waiting for final ack.";
    QTest::newRow("write: vehicle silent") << ap << int(Write) << "neverRequest" << "Mission write mission count failed, maximum retries exceeded.";
    QTest::newRow("read: lost list requests") << px4 << int(Read) << "dropListRequests" << "";
    QTest::newRow("read: lost item requests") << ap << int(Read) << "dropItemRequests" << "";
    QTest::newRow("read: duplicated items") << px4 << int(Read) << "duplicateItems" << "";
    QTest::newRow("read: wrong sequence numbers") << px4 << int(Read) << "wrongSeqItems" << "";
    QTest::newRow("read: count for another station first") << ap << int(Read) << "foreignCount" << "";
    QTest::newRow("read: count too high, PX4") << px4 << int(Read) << "countTooHigh" << "Received mission item out of sequence.";
    QTest::newRow("read: count too high, ArduPilot") << ap << int(Read) << "countTooHigh" << "Mission read failed, maximum retries exceeded.";
    QTest::newRow("clear: lost request") << px4 << int(Clear) << "dropClearAll" << "";
    QTest::newRow("clear: rejected") << ap << int(Clear) << "rejectClearAll" << "Vehicle remove all failed. Error: Unspecified error.";
}

// Each fault ends in the right state: a recovered transfer holds exactly the plan, a failed one
// reports one error before its completion and leaves the last confirmed items as they were.
void tst_PlanTransfer::faults()
{
    QFETCH(int, autopilot);
    QFETCH(int, operation);
    QFETCH(QString, fault);
    QFETCH(QString, error);

    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    MissionManager *manager = _missionManager();
    manager->setAckTimeouts(250, 1000);
    _mission->setUploadRetryMs(400);
    _mission->addWaypoints(5);
    ScriptedVehicleMission::Faults &faults = _mission->faults;

    // The station's confirmed items before the transfer: a first clean read.
    QSignalSpy firstRead(manager, &PlanManager::loadComplete);
    manager->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(firstRead.count(), 1, 20000);
    QCOMPARE(manager->missionItems().count(), 5);
    const QList<mavlink_mission_item_int_t> before = _mission->items(MAV_MISSION_TYPE_MISSION);

    if (fault == "dropCounts") faults.dropCounts = 2;
    else if (fault == "duplicateRequests") faults.duplicateRequests = 3;
    else if (fault == "reverseOrder") faults.reverseOrder = true;
    else if (fault == "dropUploadItems") faults.dropUploadItems = 2;
    else if (fault == "dropFinalAck") faults.dropFinalAcks = 1;
    else if (fault == "noFinalAck") faults.dropFinalAcks = 100;
    else if (fault == "foreignAcks") faults.foreignAcks = true;
    else if (fault == "rejectItem") { faults.rejectSeq = 2; faults.rejectResult = MAV_MISSION_INVALID_PARAM5_X; }
    else if (fault == "requestPastEnd") faults.requestPastEnd = true;
    else if (fault == "neverRequest") faults.neverRequest = true;
    else if (fault == "dropListRequests") faults.dropListRequests = 2;
    else if (fault == "dropItemRequests") faults.dropItemRequests = 3;
    else if (fault == "duplicateItems") faults.duplicateItems = 3;
    else if (fault == "wrongSeqItems") faults.wrongSeqItems = 2;
    else if (fault == "foreignCount") faults.foreignCount = true;
    else if (fault == "countTooHigh") faults.countOffset = 1;
    else if (fault == "dropClearAll") faults.dropClearAll = 1;
    else if (fault == "rejectClearAll") faults.rejectClearAll = MAV_MISSION_ERROR;
    else QFAIL("unknown fault");

    SignalLog log(manager);
    const QList<MissionItem *> plan = missionWithHome();
    const QString commandName = MissionCommandTree::instance()->friendlyName(MAV_CMD_NAV_WAYPOINT);
    switch (operation) {
    case Write: manager->writeMissionItems(plan); break;
    case Read: manager->loadFromVehicle(); break;
    case Clear: manager->removeAll(); break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 30000);
    QVERIFY(!manager->inProgress());

    if (error.isEmpty()) {
        QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join("; ")));
        switch (operation) {
        case Write: {
            const int expected = (autopilot == MAV_AUTOPILOT_PX4) ? 5 : 6;
            QCOMPARE(_mission->items(MAV_MISSION_TYPE_MISSION).count(), expected);
            QCOMPARE(manager->missionItems().count(), expected);
            QCOMPARE(log.names.last(), QStringLiteral("sent"));
            for (int i = 0; i < expected; i++) {
                QCOMPARE(int(_mission->items(MAV_MISSION_TYPE_MISSION).at(i).seq), i);
            }
            break;
        }
        case Read:
            QCOMPARE(manager->missionItems().count(), 5);
            for (int i = 0; i < 5; i++) {
                QCOMPARE(manager->missionItems().at(i)->sequenceNumber(), i);
                QCOMPARE(manager->missionItems().at(i)->param5(), before.at(i).x * 1e-7);
            }
            QCOMPARE(log.names.last(), QStringLiteral("loaded"));
            break;
        case Clear:
            QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());
            QCOMPARE(log.names.last(), QStringLiteral("removed"));
            break;
        }
        return;
    }

    // One error, then the end of the transaction, then its completion.
    QCOMPARE(log.errors.count(), 1);
    QCOMPARE(log.errors.first(), error.contains("%1") ? error.arg(commandName) : error);
    const int errorAt = log.names.indexOf("error");
    QCOMPARE(log.names.mid(errorAt, 3), (QStringList{"error", "progress1", "idle"}));
    switch (operation) {
    case Write:
        QCOMPARE(log.names.last(), QStringLiteral("sendFailed"));
        // The station keeps the items it last confirmed, not the refused upload.
        QCOMPARE(manager->missionItems().count(), 5);
        QCOMPARE(manager->missionItems().at(2)->param5(), before.at(2).x * 1e-7);
        break;
    case Read:
        QCOMPARE(log.names.last(), QStringLiteral("loaded"));
        QVERIFY(manager->missionItems().isEmpty());
        break;
    case Clear:
        QCOMPARE(log.names.last(), QStringLiteral("removeFailed"));
        QCOMPARE(_mission->items(MAV_MISSION_TYPE_MISSION).count(), 5);
        break;
    }
}

// One transaction at a time; a refused call changes and emits nothing and adopts nothing.
void tst_PlanTransfer::refusedRequests()
{
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    MissionManager *manager = _missionManager();
    _mission->faults.dropListRequests = 1;
    manager->loadFromVehicle();
    QVERIFY(manager->inProgress());

    SignalLog log(manager);
    manager->removeAll();
    QPointer<MissionItem> item = new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, 1, 2, 3, true, false);
    manager->writeMissionItems({item});
    QVERIFY(log.names.isEmpty());
    QVERIFY(item);
    QVERIFY(item->parent() == nullptr);
    delete item;
    QTRY_VERIFY_WITH_TIMEOUT(!manager->inProgress(), 20000);

    // An offline-editing vehicle never transfers.
    Vehicle offline(nullptr);
    QVERIFY(offline.isOfflineEditingVehicle());
    SignalLog offlineLog(offline.missionManager());
    offline.missionManager()->loadFromVehicle();
    QVERIFY(!offline.missionManager()->inProgress());
    QVERIFY(offlineLog.names.isEmpty());
}

// MISSION_CURRENT moves the current index; the last index moves only on a heartbeat in the
// mission flight mode.
void tst_PlanTransfer::currentIndexFollowsVehicle()
{
    QVERIFY(_start(MAV_AUTOPILOT_ARDUPILOTMEGA));
    MissionManager *manager = _missionManager();
    QSignalSpy current(manager, &PlanManager::currentIndexChanged);
    const auto sendCurrent = [this](uint16_t seq) {
        _linked.scripted->send([seq](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_current_pack_chan(s, c, ch, m, seq, 9, 0, 0, 0, 0, 0);
        });
    };
    bool markerSeen = false;
    QObject watcher;  // ends the watch with this function: the vehicle lives on until cleanup
    (void) connect(_linked.vehicle, &Vehicle::mavlinkMessageReceived, &watcher, [&markerSeen](const mavlink_message_t &message) {
        markerSeen |= (message.msgid == MAVLINK_MSG_ID_STATUSTEXT);
    });
    sendCurrent(3);
    sendCurrent(3);
    _linked.scripted->sendHeartbeat();
    // Messages arrive in order: once this one is seen, everything before it has been handled.
    _linked.scripted->sendStatusText(QStringLiteral("marker"));
    QTRY_VERIFY_WITH_TIMEOUT(markerSeen, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(manager->currentIndex(), 3, 10000);
    QCOMPARE(current.count(), 1);
    QCOMPARE(manager->lastCurrentIndex(), -1);  // not in the mission mode yet

    _linked.scripted->flightState().customMode = 3;  // AUTO
    _linked.scripted->sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(manager->lastCurrentIndex(), 3, 10000);

    _linked.scripted->send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        mavlink_high_latency2_t highLatency{};
        highLatency.wp_num = 300;
        (void) mavlink_msg_high_latency2_encode_chan(s, c, ch, m, &highLatency);
    });
    QTRY_COMPARE_WITH_TIMEOUT(manager->currentIndex(), 300, 10000);

    // A successful upload starts the indices again.
    QSignalSpy sent(manager, &PlanManager::sendComplete);
    manager->writeMissionItems(missionWithHome());
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 20000);
    QCOMPARE(manager->currentIndex(), -1);
    QCOMPARE(manager->lastCurrentIndex(), -1);
}

// An ArduPilot mission resumed at its third waypoint keeps home, takeoff and the last settings
// before that point; a mission without items or with a jump is not resumed at all.
void tst_PlanTransfer::resumeMission()
{
    QVERIFY(_start(MAV_AUTOPILOT_ARDUPILOTMEGA));
    MissionManager *manager = _missionManager();

    // Nothing read yet: nothing to resume, and nothing is sent.
    manager->generateResumeMission(3);
    QVERIFY(!manager->inProgress());

    const auto item = [](int command, double param1 = 0, double param3 = 0) {
        mavlink_mission_item_int_t out{};
        out.command = static_cast<uint16_t>(command);
        out.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        out.param1 = static_cast<float>(param1);
        out.param3 = static_cast<float>(param3);
        out.x = 473977420;
        out.y = 85455940;
        out.z = 30;
        out.autocontinue = 1;
        return out;
    };
    _mission->items(MAV_MISSION_TYPE_MISSION) = {
        item(MAV_CMD_NAV_WAYPOINT), item(MAV_CMD_NAV_TAKEOFF), item(MAV_CMD_NAV_WAYPOINT), item(MAV_CMD_DO_SET_ROI),
        item(MAV_CMD_NAV_WAYPOINT), item(MAV_CMD_DO_SET_CAM_TRIGG_DIST, 25), item(MAV_CMD_NAV_WAYPOINT), item(MAV_CMD_DO_SET_ROI),
        item(MAV_CMD_NAV_WAYPOINT),
    };
    QSignalSpy loaded(manager, &PlanManager::loadComplete);
    manager->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);

    QSignalSpy ready(manager, &PlanManager::resumeMissionReady);
    manager->generateResumeMission(6);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    QList<int> commands;
    for (const mavlink_mission_item_int_t &stored : _mission->items(MAV_MISSION_TYPE_MISSION)) {
        commands.append(stored.command);
    }
    QCOMPARE(commands, (QList<int>{MAV_CMD_NAV_WAYPOINT, MAV_CMD_NAV_TAKEOFF, MAV_CMD_DO_SET_ROI, MAV_CMD_DO_SET_CAM_TRIGG_DIST,
                                   MAV_CMD_NAV_WAYPOINT, MAV_CMD_DO_SET_ROI, MAV_CMD_NAV_WAYPOINT}));

    // A mission with a jump is refused with a message.
    _mission->items(MAV_MISSION_TYPE_MISSION)[3].command = MAV_CMD_DO_JUMP;
    QSignalSpy loadedAgain(manager, &PlanManager::loadComplete);
    manager->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(loadedAgain.count(), 1, 20000);
    const int countsBefore = _mission->countsReceived;
    manager->generateResumeMission(4);
    QVERIFY(!manager->inProgress());
    QCOMPARE(_mission->countsReceived, countsBefore);
}

// ArduPilot's guided target: accepted without a completion signal; unanswered it fails with
// the no-response text and a failed completion.
void tst_PlanTransfer::guidedItem()
{
    QVERIFY(_start(MAV_AUTOPILOT_ARDUPILOTMEGA));
    MissionManager *manager = _missionManager();
    ScriptedVehicleFirmware *firmware = ScriptedVehicleFirmware::install(*_linked.scripted);

    SignalLog log(manager);
    manager->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.4, 8.55, 20), false);
    QVERIFY(manager->inProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!manager->inProgress(), 10000);
    QCOMPARE(firmware->guidedItems.count(), 1);
    QCOMPARE(int(firmware->guidedItems.first().current), 2);
    QCOMPARE(firmware->guidedItems.first().x, 474000000);
    QVERIFY(log.errors.isEmpty());
    QVERIFY(!log.names.contains("sent") && !log.names.contains("sendFailed"));

    // Targets asked for in quick succession: the first goes out at once, of those asked while it
    // is unanswered only the newest follows, after the answer.
    firmware->guidedItems.clear();
    manager->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.41, 8.55, 20), false);
    manager->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.42, 8.55, 20), false);
    manager->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.43, 8.55, 20), false);
    QTRY_COMPARE_WITH_TIMEOUT(firmware->guidedItems.count(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->inProgress(), 10000);
    QCOMPARE(firmware->guidedItems.count(), 2);
    QCOMPARE(firmware->guidedItems.at(0).x, 474100000);
    QCOMPARE(firmware->guidedItems.at(1).x, 474300000);
    QVERIFY(log.errors.isEmpty());

    // Without the firmware's answer nothing acknowledges the target.
    _linked.scripted->stop();
    SignalLog silent(manager);
    manager->writeArduPilotGuidedMissionItem(QGeoCoordinate(47.4, 8.55, 20), false);
    QTRY_VERIFY_WITH_TIMEOUT(silent.ended(), 10000);
    QCOMPARE(silent.errors, QStringList{QStringLiteral("Vehicle did not respond to mission item communication: Guided Mode Item")});
    QCOMPARE(silent.names.last(), QStringLiteral("sendFailed"));
}

void tst_PlanTransfer::wholePlan_data()
{
    missionRoundTrip_data();
}

// The plan view's plan with a vehicle: mission, geofence and rally points go up in turn and count
// as uploaded only when all three arrived; a download replaces the plan; clearing empties the
// vehicle.
void tst_PlanTransfer::wholePlan()
{
    QFETCH(int, autopilot);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    Vehicle *vehicle = _linked.vehicle;
    vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    const int homeOffset = (autopilot == MAV_AUTOPILOT_PX4) ? 1 : 0;

    PlanMasterController plan;
    // Not started yet: the plan has only its offline-editing vehicle, so there is nothing to upload to.
    QCOMPARE(plan.missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateNoActiveVehicle);
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), vehicle, 10000);
    QVERIFY(!plan.offline());
    MissionController *mission = plan.missionController();
    QCOMPARE(mission->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateOk);
    mission->settingsItem()->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
    (void) mission->insertTakeoffItem(QGeoCoordinate(), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.398, 8.546), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.399, 8.547), -1, false);
    GeoFencePlanData fence;
    fence.polygons = {{{QGeoCoordinate(47.39, 8.54), QGeoCoordinate(47.41, 8.54), QGeoCoordinate(47.41, 8.56)}, true}};
    fence.breachReturn = QGeoCoordinate(47.395, 8.545, 40);
    plan.geoFenceController()->setData(fence);
    plan.rallyPointController()->addPoint(QGeoCoordinate(47.401, 8.551, 30));
    // A PX4 rally point asks for the ground height first: the plan is not sent before it is settled.
    if (autopilot == MAV_AUTOPILOT_PX4) {
        QVERIFY(!plan.rallyPointController()->altitudesReady());
        plan.sendToVehicle();
        QVERIFY(!plan.syncInProgress());
    }
    QTRY_VERIFY_WITH_TIMEOUT(plan.rallyPointController()->altitudesReady(), 10000);
    QVERIFY(plan.dirtyForSave());
    QVERIFY(plan.dirtyForUpload());
    QList<MissionItem *> expected;
    QObject scratch;
    mission->convertToMissionItems(expected, &scratch);

    // The vehicle refuses the mission: fence and rally still go up, the plan stays due for upload.
    _mission->faults.rejectSeq = 1;
    QSignalSpy complete(&plan, &PlanMasterController::sendToVehicleComplete);
    plan.sendToVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QCOMPARE(complete.at(0).at(0).toBool(), true);
    QVERIFY(plan.dirtyForUpload());
    QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());
    QCOMPARE(_mission->items(MAV_MISSION_TYPE_FENCE).count(), 4);
    QCOMPARE(_mission->items(MAV_MISSION_TYPE_RALLY).count(), 1);

    // Sent again, everything arrives.
    plan.sendToVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 30000);
    QCOMPARE(complete.at(1).at(0).toBool(), false);
    QVERIFY(!plan.dirtyForUpload());
    const QList<mavlink_mission_item_int_t> &stored = _mission->items(MAV_MISSION_TYPE_MISSION);
    QCOMPARE(stored.count(), expected.count() - homeOffset);
    for (int i = 0; i < stored.count(); i++) {
        QCOMPARE(int(stored.at(i).command), expected.at(i + homeOffset)->command());
    }

    // The vehicle's plan changes; a download replaces the plan on screen.
    _mission->items(MAV_MISSION_TYPE_MISSION).removeLast();
    _mission->items(MAV_MISSION_TYPE_RALLY).clear();
    QSignalSpy itemsFromVehicle(mission, &MissionController::newItemsFromVehicle);
    plan.loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(itemsFromVehicle.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress() && (plan.rallyPointController()->count() == 0), 30000);
    QCOMPARE(mission->visualItems()->count(), 1 + stored.count() - (1 - homeOffset));
    QCOMPARE(plan.geoFenceController()->polygons()->count(), 1);
    QVERIFY(!plan.dirtyForSave());
    QVERIFY(!plan.dirtyForUpload());

    // Clearing the vehicle removes all three.
    plan.removeAllFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(_mission->clearAllReceived == 3, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress(), 30000);
    QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());
    QVERIFY(_mission->items(MAV_MISSION_TYPE_FENCE).isEmpty());

    // A breach return point without an altitude keeps the fence back; the rest still goes up.
    fence.breachReturn = QGeoCoordinate(47.395, 8.545);
    plan.geoFenceController()->setData(fence);
    plan.rallyPointController()->addPoint(QGeoCoordinate(47.401, 8.551, 30));
    QTRY_VERIFY_WITH_TIMEOUT(plan.rallyPointController()->altitudesReady(), 10000);
    plan.sendToVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 3, 30000);
    QCOMPARE(complete.at(2).at(0).toBool(), true);
    QVERIFY(plan.dirtyForUpload());
    QVERIFY(_mission->items(MAV_MISSION_TYPE_FENCE).isEmpty());
    QCOMPARE(_mission->items(MAV_MISSION_TYPE_RALLY).count(), 1);
    QVERIFY(!_mission->items(MAV_MISSION_TYPE_MISSION).isEmpty());
}

void tst_PlanTransfer::overlongPlanRefusedBeforeItsItemsAreMade_data()
{
    missionRoundTrip_data();
}

// MISSION_COUNT carries 16 bits: a plan of more items (counted as they would go: PX4 keeps the
// station's home) is refused as an upload's failure, with nothing sent; one of just as many is not.
void tst_PlanTransfer::overlongPlanRefusedBeforeItsItemsAreMade()
{
    QFETCH(int, autopilot);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    const qsizetype longest = PlanManager::maxItemCount + ((autopilot == MAV_AUTOPILOT_PX4) ? 1 : 0);
    MissionManager *manager = _missionManager();
    SignalLog log(manager);
    QVERIFY(!manager->refuseOverlongWrite(longest));
    QVERIFY(log.names.isEmpty());
    QVERIFY(manager->refuseOverlongWrite(longest + 1));
    QCOMPARE(log.names, (QStringList{"error", "sendFailed"}));
    QCOMPARE(log.errors.value(0), QStringLiteral("The plan has 65536 items; a vehicle accepts at most 65535. Send to Vehicle failed."));
    QVERIFY(!manager->inProgress());
    QCOMPARE(_mission->countsReceived, 0);
}

void tst_PlanTransfer::realShapePlanComesBack_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("everyCommand");
    QTest::newRow("PX4, real shape") << int(MAV_AUTOPILOT_PX4) << false;
    QTest::newRow("ArduPilot, real shape") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false;
    QTest::newRow("PX4, every command") << int(MAV_AUTOPILOT_PX4) << true;
    QTest::newRow("ArduPilot, every command") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << true;
}

// A takeoff, then one item of every command the vehicle's firmware offers in a plan, each with
// params of its own: a coordinate and a relative altitude where the command has one, other
// params set apart from their defaults, a jump back to the takeoff.
static QJsonArray everyCommandItems(Vehicle *vehicle)
{
    MissionCommandTree *tree = MissionCommandTree::instance();
    const QVariantList commands = tree->getCommandsForCategory(vehicle, tree->allCommandsText(), true);
    QJsonArray items;
    const auto add = [&items](int command, int frame, const QJsonArray &params, bool altitude) {
        QJsonObject object{{"type", "SimpleItem"}, {"frame", frame}, {"command", command}, {"autoContinue", true},
                           {"doJumpId", int(items.count()) + 1}, {"params", params}};
        if (altitude) {
            object.insert("AltitudeMode", 1);
            object.insert("Altitude", params.at(6));
            object.insert("AMSLAltAboveTerrain", QJsonValue());
        }
        items.append(object);
    };
    add(MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, {0, 0, 0, QJsonValue(), 47.3977, 8.5456, 40}, true);
    for (const QVariant &entry : commands) {
        const MissionCommandUIInfo *info = entry.value<MissionCommandUIInfo *>();
        const int n = int(items.count());
        if (info->command() == MAV_CMD_DO_JUMP) {
            add(MAV_CMD_DO_JUMP, MAV_FRAME_MISSION, {1, 3, 0, 0, 0, 0, 0}, false);
        } else if (info->specifiesCoordinate()) {
            add(info->command(), MAV_FRAME_GLOBAL_RELATIVE_ALT, {1, 2.5, 0.25 * n, 45, 47.3977 + 1e-4 * n, 8.5456 + 2e-4 * n, 30 + n}, true);
        } else {
            add(info->command(), MAV_FRAME_MISSION, {n, 1.5, 3, 0.5, 0, 0, 2}, info->specifiesAltitudeOnly());
        }
    }
    return items;
}

// A plan uploaded from one plan and downloaded into another: every mission item comes back as
// it went (what MISSION_ITEM_INT carries: params 1 to 4 and the altitude as floats, the position
// in 1e-7 degrees), the takeoff too (a copter's takes off where it stands, and its position was
// replaced by home). Plans: one of real shape (takeoff, waypoints in three altitude frames,
// speed, camera, gimbal, loiter, region of interest, jump and land commands) and one of every
// command the firmware offers. Item 0, the home, is the vehicle's.
void tst_PlanTransfer::realShapePlanComesBack()
{
    QFETCH(int, autopilot);
    QFETCH(bool, everyCommand);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("real.plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QJsonArray planItems = everyCommand ? everyCommandItems(_linked.vehicle.data()) : RealShapePlan::realShapeItems(600);
    QVERIFY(planItems.count() > 20);
    QVERIFY(file.write(RealShapePlan::planFile(planItems)) > 0);
    file.close();

    PlanMasterController source;
    source.start();
    QTRY_COMPARE_WITH_TIMEOUT(source.managerVehicle(), _linked.vehicle.data(), 10000);
    bool loaded = false;
    QVERIFY(source.loadFromFileThen(path, [&loaded](bool ok, const QString &) { loaded = ok; }));
    QTRY_VERIFY_WITH_TIMEOUT(loaded && !source.missionController()->takingInItems(), 30000);
    QList<MissionItem *> sent;
    QObject scratch;
    source.missionController()->convertToMissionItems(sent, &scratch);
    QCOMPARE(sent.count(), planItems.count() + 1);
    QSignalSpy complete(&source, &PlanMasterController::sendToVehicleComplete);
    source.sendToVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QCOMPARE(complete.at(0).at(0).toBool(), false);

    PlanMasterController target;
    target.start();
    QTRY_COMPARE_WITH_TIMEOUT(target.managerVehicle(), _linked.vehicle.data(), 10000);
    QSignalSpy itemsFromVehicle(target.missionController(), &MissionController::newItemsFromVehicle);
    target.loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(itemsFromVehicle.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!target.syncInProgress() && !target.missionController()->takingInItems(), 30000);
    QList<MissionItem *> received;
    target.missionController()->convertToMissionItems(received, &scratch);

    QCOMPARE(received.count(), sent.count());
    const auto asSent = [](double value) { return std::isnan(value) ? value : double(float(value)); };
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || (a == b); };
    QStringList differences;
    for (qsizetype i = 1; i < sent.count(); ++i) {
        const MissionItem &out = *sent.at(i);
        const MissionItem &back = *received.at(i);
        QStringList what;
        if (out.command() != back.command()) {
            what << QStringLiteral("command %1/%2").arg(out.command()).arg(back.command());
        }
        if (out.frame() != back.frame()) {
            what << QStringLiteral("frame %1/%2").arg(out.frame()).arg(back.frame());
        }
        if (out.autoContinue() != back.autoContinue()) {
            what << QStringLiteral("autocontinue");
        }
        const double outParams[] = {out.param1(), out.param2(), out.param3(), out.param4(), out.param5(), out.param6(), out.param7()};
        const double backParams[] = {back.param1(), back.param2(), back.param3(), back.param4(), back.param5(), back.param6(), back.param7()};
        for (int p = 0; p < 7; ++p) {
            const bool position = (p == 4) || (p == 5);
            const double expected = position ? (std::isnan(outParams[p]) ? outParams[p] : std::round(outParams[p] * 1e7) / 1e7) : asSent(outParams[p]);
            const bool equal = position ? ((std::isnan(expected) && std::isnan(backParams[p])) || (std::abs(expected - backParams[p]) < 1e-9))
                                        : same(expected, backParams[p]);
            if (!equal) {
                what << QStringLiteral("param%1 %2/%3").arg(p + 1).arg(outParams[p], 0, 'g', 12).arg(backParams[p], 0, 'g', 12);
            }
        }
        if (!what.isEmpty()) {
            differences << QStringLiteral("item %1 (command %2): %3").arg(i).arg(out.command()).arg(what.join(QStringLiteral(", ")));
        }
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 10).join(QStringLiteral("; "))));
}

void tst_PlanTransfer::editsAfterUploadAreDueForUpload_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("whileUploading");
    QTest::newRow("return inserted") << QStringLiteral("return") << false;
    QTest::newRow("waypoint moved") << QStringLiteral("move") << false;
    QTest::newRow("altitude changed") << QStringLiteral("altitude") << false;
    QTest::newRow("command changed to land") << QStringLiteral("land") << false;
    QTest::newRow("item removed") << QStringLiteral("remove") << false;
    QTest::newRow("rally point added") << QStringLiteral("rally") << false;
    QTest::newRow("waypoint moved while uploading") << QStringLiteral("move") << true;
}

// An upload leaves the plan due for saving; any edit after it (or made while it went up) makes the
// plan differ from the vehicle's again, after every upload, not only the first.
void tst_PlanTransfer::editsAfterUploadAreDueForUpload()
{
    QFETCH(QString, edit);
    QFETCH(bool, whileUploading);
    QVERIFY(_start(MAV_AUTOPILOT_ARDUPILOTMEGA));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    // What is checked here is what is due for upload, not the protocol's waits. The vehicle
    // answers on this test's own thread: on a loaded machine a pause of the whole process must
    // not count as a lost step on either side (on loopback nothing is lost, so no wait runs out).
    _waitLongForSteps();

    PlanMasterController plan;
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle, 10000);
    MissionController *mission = plan.missionController();
    mission->settingsItem()->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
    (void) mission->insertTakeoffItem(QGeoCoordinate(), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.398, 8.546), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.399, 8.547), -1, false);
    plan.rallyPointController()->addPoint(QGeoCoordinate(47.401, 8.551, 30));
    QTRY_VERIFY_WITH_TIMEOUT(plan.rallyPointController()->altitudesReady(), 10000);

    const auto lastWaypoint = [mission]() { return mission->visualItems()->value<SimpleMissionItem *>(mission->visualItems()->count() - 1); };
    int round = 0;
    const auto applyEdit = [&]() {
        ++round;
        if (edit == QLatin1String("return")) {
            auto *item = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(), -1, false));
            QVERIFY(item);
            item->setCommand(MAV_CMD_NAV_RETURN_TO_LAUNCH);
        } else if (edit == QLatin1String("move")) {
            lastWaypoint()->setCoordinate(QGeoCoordinate(47.399 + (0.001 * round), 8.548));
        } else if (edit == QLatin1String("altitude")) {
            lastWaypoint()->altitude()->setRawValue(60.0 + round);
        } else if (edit == QLatin1String("land")) {
            lastWaypoint()->setCommand((round % 2) ? MAV_CMD_NAV_LAND : MAV_CMD_NAV_WAYPOINT);
        } else if (edit == QLatin1String("remove")) {
            mission->removeVisualItem(mission->visualItems()->count() - 1);
        } else if (edit == QLatin1String("rally")) {
            plan.rallyPointController()->addPoint(QGeoCoordinate(47.402 + (0.001 * round), 8.552, 30));
        }
    };

    QSignalSpy complete(&plan, &PlanMasterController::sendToVehicleComplete);
    for (int upload = 1; upload <= 2; upload++) {
        plan.sendToVehicle();
        if (whileUploading) {
            applyEdit();
        }
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), upload, 60000);
        QCOMPARE(complete.last().at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress(), 30000);
        QVERIFY(plan.dirtyForSave());
        if (whileUploading) {
            QVERIFY2(plan.dirtyForUpload(), "an edit made while the plan went up is not on the vehicle");
            continue;
        }
        QVERIFY(!plan.dirtyForUpload());
        QSignalSpy dueForUpload(&plan, &PlanMasterController::dirtyForUploadChanged);
        applyEdit();
        QTRY_VERIFY_WITH_TIMEOUT(plan.rallyPointController()->altitudesReady(), 10000);
        QVERIFY2(plan.dirtyForUpload(), qPrintable(QStringLiteral("edit after upload %1").arg(upload)));
        QCOMPARE(dueForUpload.count(), 1);
    }
}

void tst_PlanTransfer::vehicleMissionStartsWithTakeoff_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA);
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4);
}

// The copter's own mission (the stand-alone vehicle's --mission 5), read into the plan view, is
// one a planner makes: after the start item (ArduPilot's Home) a takeoff, then the waypoints.
void tst_PlanTransfer::vehicleMissionStartsWithTakeoff()
{
    QFETCH(int, autopilot);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->homePosition().isValid(), 10000);

    PlanMasterController plan;
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle.data(), 10000);
    _mission->addWaypoints(5);
    MissionController *missions = plan.missionController();
    QSignalSpy itemsFromVehicle(missions, &MissionController::newItemsFromVehicle);
    plan.loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(itemsFromVehicle.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress(), 30000);

    // The start item, then all five items of PX4 or the four after ArduPilot's Home.
    const int expected = (autopilot == MAV_AUTOPILOT_PX4) ? 6 : 5;
    QCOMPARE(missions->visualItems()->count(), expected);
    QVERIFY(missions->visualItems()->value<MissionSettingsItem *>(0));
    QList<int> commands;
    for (int i = 1; i < expected; ++i) {
        auto *item = missions->visualItems()->value<SimpleMissionItem *>(i);
        QVERIFY(item);
        commands.append(item->command());
    }
    QList<int> planned(expected - 1, int(MAV_CMD_NAV_WAYPOINT));
    planned[0] = MAV_CMD_NAV_TAKEOFF;
    QCOMPARE(commands, planned);
}

void tst_PlanTransfer::downloadFoldsSectionsLikeAFile_data()
{
    missionRoundTrip_data();
}

// The camera and speed commands the mission start and a waypoint write come back from the vehicle
// as those settings, not as items of their own: the downloaded plan looks as the uploaded one
// does, and as the same items read from a plan file.
// A fly view's plan hidden behind the plan view leaves the vehicle's missions alone until it is
// shown; then it takes in the newest, and while shown it follows each download at once.
void tst_PlanTransfer::hiddenFlyViewPlanCatchesUpWhenShown()
{
    PlanMasterController fly;
    QVERIFY(_startHidden(fly, true));
    QSignalSpy shown(&fly, &PlanMasterController::shownChanged);
    MissionController *flown = fly.missionController();
    MissionManager *manager = _missionManager();
    QSignalSpy downloaded(manager, &PlanManager::newMissionItemsAvailable);

    _mission->addWaypoints(3);
    manager->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, 30000);
    QCOMPARE(manager->missionItems().count(), 3);
    QCOMPARE(flown->visualItems()->count(), 1);

    fly.setShown(true);
    QCOMPARE(shown.count(), 1);
    // The start item and the three waypoints.
    QTRY_COMPARE_WITH_TIMEOUT(flown->visualItems()->count(), 4, 10000);

    _mission->addWaypoints(2);
    manager->loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(flown->visualItems()->count(), 6, 10000);

    // Hidden during a transfer and shown before it ends: the transfer's end brings the items.
    fly.setShown(false);
    _mission->addWaypoints(1);
    manager->loadFromVehicle();
    fly.setShown(true);
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(flown->visualItems()->count(), 7, 10000);
}

// The plan view's plan hidden behind the fly view builds nothing from the vehicle's downloads (a
// large mission was built twice at the start, once for each view, though only the fly view's map
// showed it); shown, it takes in the newest download as it would have at once: one it asked for
// replaces its plan, one it did not ask for leaves the operator's plan alone.
void tst_PlanTransfer::hiddenPlanViewBuildsOnlyWhenShown()
{
    PlanMasterController plan;
    QVERIFY(_startHidden(plan, false));
    MissionController *planned = plan.missionController();
    MissionManager *manager = _missionManager();
    QSignalSpy downloaded(manager, &PlanManager::newMissionItemsAvailable);

    // Waypoints added on the vehicle and downloaded (by the plan or by another asker) while the
    // plan is hidden: its items stay as they are until it is shown again.
    const auto downloadWhileHidden = [&](int waypoints, bool planAsks) {
        plan.setShown(false);
        const qsizetype before = planned->visualItems()->count();
        const qsizetype downloads = downloaded.count();
        _mission->addWaypoints(waypoints);
        planAsks ? plan.loadFromVehicle() : manager->loadFromVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), downloads + 1, 30000);
        QTest::qWait(100);
        QCOMPARE(planned->visualItems()->count(), before);
        plan.setShown(true);
    };

    // An empty plan takes the vehicle's mission, once shown.
    downloadWhileHidden(3, false);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(planned->visualItems()->count(), 4, 10000);

    // A download the plan asked for, ended while hidden, replaces it when shown.
    downloadWhileHidden(2, true);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(planned->visualItems()->count(), 6, 10000);

    // One it did not ask for leaves the plan as it is, shown or not.
    downloadWhileHidden(1, false);
    QVERIFY(!QTest::currentTestFailed());
    QTest::qWait(100);
    QCOMPARE(planned->visualItems()->count(), 6);
}

void tst_PlanTransfer::downloadReckonsAltitudesFromTheVehicleHome_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("flyView");
    QTest::newRow("ArduPilot fly view") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << true;
    QTest::newRow("ArduPilot plan view") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false;
    QTest::newRow("PX4 fly view") << int(MAV_AUTOPILOT_PX4) << true;
}

// The mission's altitudes above home become heights above mean sea level from the home the
// vehicle reports (488 m), in the fly view and the plan view alike: the 3D views draw the
// waypoints and the vehicle from that one home.
void tst_PlanTransfer::downloadReckonsAltitudesFromTheVehicleHome()
{
    QFETCH(int, autopilot);
    QFETCH(bool, flyView);

    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->homePosition().isValid(), 10000);
    const double homeAmsl = _linked.scripted->flightState().homeAltitudeAmsl;
    QCOMPARE(_linked.vehicle->homePosition().altitude(), homeAmsl);

    PlanMasterController plan;
    plan.setFlyView(flyView);
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle.data(), 10000);
    _mission->addWaypoints(4);
    MissionController *missions = plan.missionController();
    QSignalSpy downloaded(_missionManager(), &PlanManager::newMissionItemsAvailable);
    // The fly view takes whatever the vehicle's mission manager reads; the plan view asks.
    if (flyView) {
        _missionManager()->loadFromVehicle();
    } else {
        plan.loadFromVehicle();
    }
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, 30000);
    // ArduPilot's item 0 is home: three items follow it; PX4 keeps all four.
    const int expected = (autopilot == MAV_AUTOPILOT_PX4) ? 5 : 4;
    QTRY_COMPARE_WITH_TIMEOUT(missions->visualItems()->count(), expected, 10000);

    auto *settings = missions->visualItems()->value<MissionSettingsItem *>(0);
    QVERIFY(settings);
    QCOMPARE(settings->coordinate().altitude(), homeAmsl);
    auto *last = missions->visualItems()->value<SimpleMissionItem *>(expected - 1);
    QVERIFY(last);
    QTRY_COMPARE_WITH_TIMEOUT(last->amslEntryAlt(), homeAmsl + 30.0, 5000);
}

void tst_PlanTransfer::downloadFoldsSectionsLikeAFile()
{
    QFETCH(int, autopilot);
    QVERIFY(_start(static_cast<uint8_t>(autopilot)));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);

    PlanMasterController plan;
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle.data(), 10000);
    MissionController *mission = plan.missionController();
    MissionSettingsItem *start = mission->settingsItem();
    start->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
    start->cameraSectionObject()->cameraAction()->setRawValue(CameraSection::TakePhotosIntervalTime);
    start->cameraSectionObject()->cameraPhotoIntervalTime()->setRawValue(3);
    start->speedSectionObject()->setSpecifyFlightSpeed(true);
    start->speedSectionObject()->flightSpeed()->setRawValue(7);
    (void) mission->insertTakeoffItem(QGeoCoordinate(), -1, false);
    auto *waypoint = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(47.398, 8.546), -1, false));
    QVERIFY(waypoint && waypoint->speedSectionObject());
    waypoint->speedSectionObject()->setSpecifyFlightSpeed(true);
    waypoint->speedSectionObject()->flightSpeed()->setRawValue(4);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.399, 8.547), -1, false);
    const int visualCount = mission->visualItems()->count();
    QCOMPARE(visualCount, 4);

    QSignalSpy complete(&plan, &PlanMasterController::sendToVehicleComplete);
    plan.sendToVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QCOMPARE(complete.at(0).at(0).toBool(), false);
    // The vehicle holds the section commands as items of their own.
    QVERIFY(_mission->items(MAV_MISSION_TYPE_MISSION).count() >= visualCount + 2);

    QSignalSpy itemsFromVehicle(mission, &MissionController::newItemsFromVehicle);
    plan.loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(itemsFromVehicle.count(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress(), 30000);
    QCOMPARE(mission->visualItems()->count(), visualCount);
    start = mission->settingsItem();
    QCOMPARE(start->cameraSectionObject()->cameraAction()->rawValue().toInt(), int(CameraSection::TakePhotosIntervalTime));
    QCOMPARE(start->cameraSectionObject()->cameraPhotoIntervalTime()->rawValue().toDouble(), 3.0);
    QVERIFY(start->speedSectionObject()->specifyFlightSpeed());
    QCOMPARE(start->speedSectionObject()->flightSpeed()->rawValue().toDouble(), 7.0);
    waypoint = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(2));
    QVERIFY(waypoint && waypoint->speedSectionObject());
    QVERIFY(waypoint->speedSectionObject()->specifyFlightSpeed());
    QCOMPARE(waypoint->speedSectionObject()->flightSpeed()->rawValue().toDouble(), 4.0);

    // The same items written to a plan file and read again look the same.
    QJsonObject json;
    mission->save(json);
    QString error;
    const QList<VisualMissionItem *> fromFile = mission->buildFromJson(json, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(fromFile.count(), visualCount);
    qDeleteAll(fromFile);
}

void tst_PlanTransfer::downloadInterrupted_data()
{
    QTest::addColumn<bool>("whileConnecting");
    QTest::addColumn<bool>("secondDownload");
    QTest::newRow("building, then cleared") << false << false;
    QTest::newRow("building, then downloaded again") << false << true;
    QTest::newRow("connecting, then cleared") << true << false;
    QTest::newRow("connecting, then downloaded again") << true << true;
}

// A large download is taken in over several turns of the event loop (its items built, then
// connected, then adopted). A clear or a newer download in the middle of it wins: the plan ends
// as exactly the later one, in order, and every item of the abandoned download and of the plan
// it would have replaced is deleted.
void tst_PlanTransfer::downloadInterrupted()
{
    QFETCH(bool, whileConnecting);
    QFETCH(bool, secondDownload);
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);

    PlanMasterController plan;
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle.data(), 10000);
    MissionController *mission = plan.missionController();
    const auto visualChildren = [&plan]() { return int(plan.findChildren<VisualMissionItem *>(QString(), Qt::FindDirectChildrenOnly).count()); };
    const int childrenBefore = visualChildren();
    QCOMPARE(mission->visualItems()->count(), 1);

    // The vehicle's missions: every item's altitude tells which mission and which item it is.
    const auto setVehicleMission = [this](int count, float firstAltitude) {
        QList<mavlink_mission_item_int_t> &items = _mission->items(MAV_MISSION_TYPE_MISSION);
        items.clear();
        _mission->addWaypoints(count);
        for (int i = 0; i < count; i++) {
            items[i].z = firstAltitude + float(i);
        }
    };
    // Enough items that building them takes several turns of the event loop.
    constexpr int firstCount = 12000;
    constexpr int secondCount = 400;
    constexpr float secondAltitude = 100.0f;
    setVehicleMission(firstCount, 5000.0f);

    // Looks at every turn of the event loop for the stage of the first download's intake, and
    // interrupts it there once.
    bool interrupted = false;
    QTimer watch;
    watch.setInterval(0);
    (void) connect(&watch, &QTimer::timeout, this, [&]() {
        const int built = visualChildren() - childrenBefore;
        const bool adopted = mission->visualItems()->count() > 1;
        const bool atStage = whileConnecting ? (built == firstCount + 1) : ((built > 10) && (built < firstCount + 1));
        if (interrupted || adopted || !atStage) {
            return;
        }
        interrupted = true;
        watch.stop();
        if (secondDownload) {
            setVehicleMission(secondCount, secondAltitude);
            plan.loadFromVehicle();
        } else {
            plan.removeAll();
        }
    });
    watch.start();
    plan.loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(interrupted, 60000);

    const int expected = secondDownload ? secondCount + 1 : 1;
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress() && (mission->visualItems()->count() == expected), 60000);
    // Nothing of the first download comes later, and nothing is left over.
    QTRY_COMPARE_WITH_TIMEOUT(visualChildren(), childrenBefore - 1 + expected, 30000);
    QTest::qWait(200);
    QCOMPARE(mission->visualItems()->count(), expected);
    QCOMPARE(visualChildren(), childrenBefore - 1 + expected);
    QVERIFY(qobject_cast<MissionSettingsItem *>(mission->visualItems()->value<VisualMissionItem *>(0)));
    for (int i = 1; i < expected; i++) {
        auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(i));
        QVERIFY2(item, qPrintable(QStringLiteral("item %1").arg(i)));
        QCOMPARE(item->sequenceNumber(), i);
        QCOMPARE(item->missionItem()->param7(), double(secondAltitude) + (i - 1));
    }
}

void tst_PlanTransfer::actionWhileTakingIn_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("nothing") << "";
    QTest::newRow("save") << "save";
    QTest::newRow("insert an item") << "insert";
    QTest::newRow("edit an item") << "edit";
    QTest::newRow("upload") << "upload";
    QTest::newRow("clear") << "clear";
}

// A large download is taken into the plan in stages, one pass of the event loop each, and the
// plan counts as in a transfer until the last one. At every pass the list is either the old plan
// or all of the vehicle's items in order; a save, an edit, an upload or a clear asked for between
// two stages waits for the plan to be whole, and an edit made then keeps the plan marked changed.
void tst_PlanTransfer::actionWhileTakingIn()
{
    QFETCH(QString, action);
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    PlanMasterController plan;
    plan.start();
    QTRY_COMPARE_WITH_TIMEOUT(plan.managerVehicle(), _linked.vehicle.data(), 10000);
    MissionController *mission = plan.missionController();

    // Every item's altitude tells which item it is.
    constexpr int count = MissionController::stepwiseItemCount + 50;
    constexpr double firstAltitude = 1000.0;
    QList<mavlink_mission_item_int_t> &vehicleItems = _mission->items(MAV_MISSION_TYPE_MISSION);
    vehicleItems.clear();
    _mission->addWaypoints(count);
    for (int i = 0; i < count; i++) {
        vehicleItems[i].z = float(firstAltitude + i);
    }
    const auto holdsTheDownloadFrom = [mission](int first) {
        for (int i = 0; i < count; i++) {
            auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(first + i));
            if (!item || (item->missionItem()->param7() != firstAltitude + i)) {
                return false;
            }
        }
        return true;
    };

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("taken.plan"));
    bool acted = false;
    bool consistent = true;
    quint64 passesWithTheListIn = 0;
    quint64 lastPass = 0;
    QTimer watch;
    watch.setInterval(0);
    (void) connect(&watch, &QTimer::timeout, this, [&]() {
        const int shown = mission->visualItems()->count();
        if (shown == 1) {
            return;
        }
        // Never a part of the download (until the action changes the plan).
        consistent = consistent && (acted || ((shown == count + 1) && holdsTheDownloadFrom(1)));
        if (!mission->takingInItems()) {
            return;
        }
        consistent = consistent && plan.syncInProgress();
        if (EventLoopShare::currentPass() != lastPass) {
            lastPass = EventLoopShare::currentPass();
            ++passesWithTheListIn;
        }
        if (acted || action.isEmpty()) {
            return;
        }
        acted = true;
        if (action == QLatin1String("save")) {
            QVERIFY(plan.saveToFile(file));
        } else if (action == QLatin1String("insert")) {
            (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.5, 8.6), -1, false);
        } else if (action == QLatin1String("edit")) {
            auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(3));
            QVERIFY(item);
            item->altitude()->setRawValue(firstAltitude + 2.5);
        } else if (action == QLatin1String("upload")) {
            plan.sendToVehicle();
        } else if (action == QLatin1String("clear")) {
            plan.removeAll();
        }
        // The plan was completed before the action (an item's own field edits it as it is).
        QCOMPARE(mission->takingInItems(), action == QLatin1String("edit"));
    });
    watch.start();
    QSignalSpy itemsFromVehicle(mission, &MissionController::newItemsFromVehicle);
    plan.loadFromVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(itemsFromVehicle.count(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!plan.syncInProgress(), 30000);
    watch.stop();
    QVERIFY(consistent);
    QVERIFY(!mission->takingInItems());
    QCOMPARE(itemsFromVehicle.count(), 1);

    if (action.isEmpty()) {
        // The stages came in passes of their own, and the plan is the vehicle's, unchanged.
        QVERIFY2(passesWithTheListIn >= 2, qPrintable(QString::number(passesWithTheListIn)));
        QVERIFY(consistent);
        QCOMPARE(mission->visualItems()->count(), count + 1);
        QVERIFY(holdsTheDownloadFrom(1));
        QVERIFY(!plan.dirtyForSave());
        QCOMPARE(mission->currentPlanViewSeqNum(), 0);
        return;
    }
    QVERIFY(acted);
    if (action == QLatin1String("save")) {
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QJsonArray items = QJsonDocument::fromJson(saved.readAll()).object().value(QStringLiteral("mission")).toObject().value(QStringLiteral("items")).toArray();
        QCOMPARE(items.count(), count);
        for (int i = 0; i < count; i++) {
            QCOMPARE(items.at(i).toObject().value(QStringLiteral("params")).toArray().at(6).toDouble(), firstAltitude + i);
        }
        QVERIFY(!plan.dirtyForSave());
    } else if (action == QLatin1String("insert")) {
        QCOMPARE(mission->visualItems()->count(), count + 2);
        QVERIFY(holdsTheDownloadFrom(1));
        QVERIFY(plan.dirtyForSave());
    } else if (action == QLatin1String("edit")) {
        QCOMPARE(mission->visualItems()->count(), count + 1);
        QCOMPARE(qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(3))->altitude()->rawValue().toDouble(), firstAltitude + 2.5);
        QVERIFY(plan.dirtyForSave());
    } else if (action == QLatin1String("upload")) {
        QCOMPARE(vehicleItems.count(), count);
        for (int i = 0; i < count; i++) {
            QCOMPARE(double(vehicleItems.at(i).z), firstAltitude + i);
        }
        QVERIFY(holdsTheDownloadFrom(1));
    } else if (action == QLatin1String("clear")) {
        QCOMPARE(mission->visualItems()->count(), 1);
    }
}

void tst_PlanTransfer::paramCircularFence_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<double>("expected");
    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    QTest::newRow("ArduPilot, circle enabled") << apm << QVariantMap{{"FENCE_ENABLE", 1}, {"FENCE_TYPE", 6}, {"FENCE_RADIUS", 300}} << 300.0;
    QTest::newRow("ArduPilot, no circle type") << apm << QVariantMap{{"FENCE_ENABLE", 1}, {"FENCE_TYPE", 5}, {"FENCE_RADIUS", 300}} << 0.0;
    QTest::newRow("ArduPilot, fence off") << apm << QVariantMap{{"FENCE_ENABLE", 0}, {"FENCE_TYPE", 6}, {"FENCE_RADIUS", 300}} << 0.0;
    QTest::newRow("ArduPilot, no FENCE_TYPE") << apm << QVariantMap{{"FENCE_ENABLE", 1}, {"FENCE_RADIUS", 300}} << 0.0;
    QTest::newRow("PX4, GF_MAX_HOR_DIST") << int(MAV_AUTOPILOT_PX4) << QVariantMap{{"GF_MAX_HOR_DIST", 250}} << 250.0;
    QTest::newRow("PX4, none") << int(MAV_AUTOPILOT_PX4) << QVariantMap{} << 0.0;
}

// The circular fence the vehicle's parameters set around home: its radius once the parameters
// are in, and every change of a watched parameter announced.
void tst_PlanTransfer::paramCircularFence()
{
    QFETCH(int, autopilot);
    QFETCH(QVariantMap, parameters);
    QFETCH(double, expected);

    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = static_cast<uint8_t>(autopilot);
    options.heartbeatIntervalMs = 500;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Fence parameter link"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(*_linked.scripted);
    params->addDefaultParameters(10);
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const bool radius = it.key().endsWith(QStringLiteral("RADIUS")) || it.key().startsWith(QStringLiteral("GF_"));
        params->addParameter(it.key(), radius ? MAV_PARAM_TYPE_REAL32 : MAV_PARAM_TYPE_INT8,
                             radius ? QVariant(it.value().toFloat()) : QVariant(it.value().toInt()));
    }
    _mission = ScriptedVehicleMission::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    QVERIFY(_linked.scripted->startUdp(stationPort));
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr, 10000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    _linked.vehicle = vehicle;

    PlanMasterController plan;
    plan.startStaticActiveVehicle(vehicle);
    GeoFenceController *fence = plan.geoFenceController();
    ParameterManager *parameterManager = vehicle->parameterManager();
    parameterManager->setTiming(1500, 400, 400);
    VehicleTestSupport::shortenUnansweredFtp(vehicle);
    parameterManager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(parameterManager->parametersReady(), 45000);
    QCOMPARE(fence->paramCircularFence(), expected);
    if (expected > 0) {
        QSignalSpy changed(fence, &GeoFenceController::paramCircularFenceChanged);
        const QString name = (autopilot == MAV_AUTOPILOT_PX4) ? QStringLiteral("GF_MAX_HOR_DIST") : QStringLiteral("FENCE_RADIUS");
        parameterManager->getParameter(ParameterManager::defaultComponentId, name)->setRawValue(expected + 100);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(fence->paramCircularFence(), expected + 100);
        QTRY_VERIFY_WITH_TIMEOUT(!parameterManager->pendingWrites(), 20000);
    }
}

// A transfer of a thousand items shows its progress about once a percent, not once an item (each
// announcement updates the views that show it): from its start to 1.0, never going back.
void tst_PlanTransfer::largeTransferShowsItsProgressInSteps()
{
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    MissionManager *manager = _missionManager();
    constexpr int count = 1000;
    QList<double> shown;
    (void) connect(manager, &PlanManager::progressPctChanged, this, [&shown](double value) { shown.append(value); });
    const auto checkSteps = [&shown](const char *what) {
        QVERIFY2(shown.size() >= 50 && shown.size() <= 102, qPrintable(QStringLiteral("%1: %2 announcements").arg(what).arg(shown.size())));
        QCOMPARE(shown.first(), 0.0);
        QCOMPARE(shown.last(), 1.0);
        for (int i = 1; i < shown.size(); ++i) {
            QVERIFY2(shown[i] > shown[i - 1], what);
        }
    };

    QList<MissionItem *> items;
    for (int i = 0; i < count; ++i) {
        items.append(new MissionItem(i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.39 + i * 1e-5, 8.54, 30, true, i == 0));
    }
    SignalLog writeLog(manager);
    manager->writeMissionItems(items);
    QTRY_VERIFY_WITH_TIMEOUT(writeLog.ended(), 60000);
    QVERIFY(writeLog.names.contains(QStringLiteral("sent")));
    checkSteps("upload");

    shown.clear();
    SignalLog readLog(manager);
    manager->loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(readLog.ended(), 60000);
    QVERIFY(readLog.names.contains(QStringLiteral("loaded")));
    // (The vehicle holds the items after the home item the upload leaves out.)
    QVERIFY(manager->missionItems().count() >= count - 1);
    checkSteps("download");
}

void tst_PlanTransfer::stepsLeaveAsTheAnswerIsRead_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("planType");
    constexpr int mission = MAV_MISSION_TYPE_MISSION;
    QTest::newRow("download") << false << "" << mission;
    QTest::newRow("download, items sent twice") << false << "duplicateItems" << mission;
    QTest::newRow("download, requests lost") << false << "dropItemRequests" << mission;
    QTest::newRow("download, wrong items") << false << "wrongSeqItems" << mission;
    QTest::newRow("download, fence") << false << "" << int(MAV_MISSION_TYPE_FENCE);
    QTest::newRow("download, rally") << false << "" << int(MAV_MISSION_TYPE_RALLY);
    QTest::newRow("upload") << true << "" << mission;
    QTest::newRow("upload, requests sent twice") << true << "duplicateRequests" << mission;
    QTest::newRow("upload, items lost") << true << "dropUploadItems" << mission;
    QTest::newRow("upload, last to first") << true << "reverseOrder" << mission;
    QTest::newRow("upload, fence") << true << "" << int(MAV_MISSION_TYPE_FENCE);
    QTest::newRow("upload, rally") << true << "" << int(MAV_MISSION_TYPE_RALLY);
}

// During a transfer over UDP the station's next step leaves as the vehicle's frame is read (from
// the link's reading thread), before the frame goes its way through the message path; the frame
// is then handled in full without a second answer: every item asked for once (a download) or
// sent once per request (an upload), the plan whole and in order, the retries of lost or
// repeated frames as before, and the vehicle's count of sent messages holds every step.
void tst_PlanTransfer::stepsLeaveAsTheAnswerIsRead()
{
    QFETCH(bool, upload);
    QFETCH(QString, fault);
    QFETCH(int, planType);
    QVERIFY(_start(MAV_AUTOPILOT_PX4));
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE
                                      | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    const auto type = static_cast<MAV_MISSION_TYPE>(planType);
    PlanManager *manager = (type == MAV_MISSION_TYPE_FENCE)   ? static_cast<PlanManager *>(_linked.vehicle->geoFenceManager())
                           : (type == MAV_MISSION_TYPE_RALLY) ? static_cast<PlanManager *>(_linked.vehicle->rallyPointManager())
                                                              : static_cast<PlanManager *>(_missionManager());
    manager->setAckTimeouts(100, 300);
    _mission->setUploadRetryMs(100);
    constexpr int count = 200;
    int faults = 0;
    if (fault == QLatin1String("duplicateItems")) {
        faults = _mission->faults.duplicateItems = 3;
    } else if (fault == QLatin1String("dropItemRequests")) {
        faults = _mission->faults.dropItemRequests = 2;
    } else if (fault == QLatin1String("wrongSeqItems")) {
        faults = _mission->faults.wrongSeqItems = 2;
    } else if (fault == QLatin1String("duplicateRequests")) {
        faults = _mission->faults.duplicateRequests = 3;
    } else if (fault == QLatin1String("dropUploadItems")) {
        faults = _mission->faults.dropUploadItems = 2;
    } else if (fault == QLatin1String("reverseOrder")) {
        _mission->faults.reverseOrder = true;
    }
    // A mission's waypoints, one fence polygon of `count` vertices, or `count` rally points.
    const auto command = [type](int) -> int {
        return (type == MAV_MISSION_TYPE_FENCE)   ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION
               : (type == MAV_MISSION_TYPE_RALLY) ? MAV_CMD_NAV_RALLY_POINT
                                                  : MAV_CMD_NAV_WAYPOINT;
    };
    const double param1 = (type == MAV_MISSION_TYPE_FENCE) ? count : 0;

    AnswerOrder order(_linked.config->link(), _linked.vehicle);
    const uint sentBefore = _linked.vehicle->messagesSent();
    int vehicleReceived = 0;
    if (upload) {
        QList<MissionItem *> items;
        // A mission's first item is the station's home, which a PX4 vehicle is not sent.
        const int first = (type == MAV_MISSION_TYPE_MISSION) ? 0 : 1;
        for (int i = first; i <= count; ++i) {
            items.append(new MissionItem(i - first, command(i), MAV_FRAME_GLOBAL_RELATIVE_ALT, param1, 0, 0, 0, 47.39 + i * 1e-5, 8.54, 30,
                                         true, i == 0));
        }
        SignalLog log(manager);
        manager->writeMissionItems(items);
        QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 60000);
        QCOMPARE(log.names.last(), QStringLiteral("sent"));
        // One item for each request the vehicle sent (a repeated one answered again, a lost one
        // asked for again), none more.
        QCOMPARE(order.itemsSent, count + faults);
        vehicleReceived = int(_mission->uploadedItems.count()) + _mission->countsReceived;
    } else {
        if (type == MAV_MISSION_TYPE_MISSION) {
            _mission->addWaypoints(count);
        } else {
            QList<mavlink_mission_item_int_t> &list = _mission->items(type);
            for (int i = 0; i < count; ++i) {
                mavlink_mission_item_int_t item{};
                item.seq = static_cast<uint16_t>(i);
                item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
                item.command = static_cast<uint16_t>(command(i));
                item.param1 = static_cast<float>(param1);
                item.x = static_cast<int32_t>((47.39 + i * 1e-5) * 1e7);
                item.y = static_cast<int32_t>(8.54 * 1e7);
                item.z = 30.0f;
                item.mission_type = static_cast<uint8_t>(type);
                list.append(item);
            }
        }
        SignalLog log(manager);
        manager->loadFromVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 60000);
        QCOMPARE(log.names.last(), QStringLiteral("loaded"));
        // Each item asked for once; a lost request or a wrong item once more, a duplicate item not
        // at all.
        const bool repeats = (fault == QLatin1String("dropItemRequests")) || (fault == QLatin1String("wrongSeqItems"));
        QCOMPARE(_mission->itemRequests, count + (repeats ? faults : 0));
        QCOMPARE(_mission->acksReceived, 1);
        vehicleReceived = _mission->itemRequests + _mission->acksReceived + _mission->listRequests;
    }
    const QList<mavlink_mission_item_int_t> &stored = _mission->items(type);
    const QList<MissionItem *> &held = manager->missionItems();
    QCOMPARE(stored.count(), count);
    QCOMPARE(held.count(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(int(stored.at(i).seq), i);
        QCOMPARE(qRound(held.at(i)->param5() * 1e7), int(stored.at(i).x));
    }
    // Most answers left before their frame went through the message path.
    QVERIFY2(order.answeredFirst * 2 > order.answers, qPrintable(QStringLiteral("%1 of %2").arg(order.answeredFirst).arg(order.answers)));
    // Most of them left from the link's reading thread, and the vehicle counts them as sent.
    QVERIFY2(manager->stepsSentAsRead() * 2 > count, qPrintable(QStringLiteral("%1 of %2").arg(manager->stepsSentAsRead()).arg(count)));
    const int sent = int(_linked.vehicle->messagesSent() - sentBefore);
    QVERIFY2(sent >= vehicleReceived, qPrintable(QStringLiteral("%1 counted, the vehicle received %2").arg(sent).arg(vehicleReceived)));
}

namespace {
/// readingThreadRule's "in flight" of a download that asked for the list only.
constexpr int listAsked = -2;
} // namespace

void tst_PlanTransfer::readingThreadRule_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("inFlight");  ///< a download's item in flight of ten; listAsked: the list asked for
    QTest::addColumn<int>("msgid");
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("sender");      ///< system * 256 + component
    QTest::addColumn<int>("target");      ///< the frame's target system
    QTest::addColumn<int>("planType");    ///< the frame's
    QTest::addColumn<int>("armedType");   ///< the transfer's
    QTest::addColumn<int>("answerId");    ///< 0: not answered
    QTest::addColumn<int>("answerSeq");
    QTest::addColumn<bool>("again");      ///< the same frame once more is answered again

    constexpr int item = MAVLINK_MSG_ID_MISSION_ITEM_INT;
    constexpr int request = MAVLINK_MSG_ID_MISSION_REQUEST_INT;
    constexpr int oldRequest = MAVLINK_MSG_ID_MISSION_REQUEST;
    constexpr int ack = MAVLINK_MSG_ID_MISSION_ACK;
    constexpr int missionCount = MAVLINK_MSG_ID_MISSION_COUNT;
    constexpr int vehicle = 7 * 256 + 1;
    constexpr int station = 255;
    constexpr int mission = MAV_MISSION_TYPE_MISSION;
    QTest::newRow("item in flight: next asked") << false << 5 << item << 5 << vehicle << station << mission << mission << request << 6 << false;
    QTest::newRow("broadcast item") << false << 5 << item << 5 << vehicle << 0 << mission << mission << request << 6 << false;
    QTest::newRow("fence item") << false << 5 << item << 5 << vehicle << station << int(MAV_MISSION_TYPE_FENCE) << int(MAV_MISSION_TYPE_FENCE) << request << 6 << false;
    QTest::newRow("last item: acknowledged") << false << 9 << item << 9 << vehicle << station << mission << mission << ack << 9 << false;
    QTest::newRow("item asked before") << false << 5 << item << 4 << vehicle << station << mission << mission << 0 << 0 << false;
    QTest::newRow("item not yet asked") << false << 5 << item << 6 << vehicle << station << mission << mission << 0 << 0 << false;
    QTest::newRow("item of another type") << false << 5 << item << 5 << vehicle << station << int(MAV_MISSION_TYPE_RALLY) << mission << 0 << 0 << false;
    QTest::newRow("item of another component") << false << 5 << item << 5 << 7 * 256 + 2 << station << mission << mission << 0 << 0 << false;
    QTest::newRow("item of another vehicle") << false << 5 << item << 5 << 8 * 256 + 1 << station << mission << mission << 0 << 0 << false;
    QTest::newRow("item for another station") << false << 5 << item << 5 << vehicle << 254 << mission << mission << 0 << 0 << false;
    QTest::newRow("request while downloading") << false << 5 << request << 5 << vehicle << station << mission << mission << 0 << 0 << false;
    QTest::newRow("request: its item") << true << -1 << request << 3 << vehicle << station << mission << mission << item << 3 << true;
    QTest::newRow("older request: its item") << true << -1 << oldRequest << 0 << vehicle << station << mission << mission << item << 0 << true;
    QTest::newRow("broadcast request") << true << -1 << request << 9 << vehicle << 0 << mission << mission << item << 9 << true;
    QTest::newRow("request past the end") << true << -1 << request << 10 << vehicle << station << mission << mission << 0 << 0 << false;
    QTest::newRow("request of another type") << true << -1 << request << 3 << vehicle << station << int(MAV_MISSION_TYPE_FENCE) << mission << 0 << 0 << false;
    QTest::newRow("request of another component") << true << -1 << request << 3 << 7 * 256 + 2 << station << mission << mission << 0 << 0 << false;
    QTest::newRow("request of another vehicle") << true << -1 << oldRequest << 3 << 8 * 256 + 1 << station << mission << mission << 0 << 0 << false;
    QTest::newRow("request for another station") << true << -1 << request << 3 << vehicle << 254 << mission << mission << 0 << 0 << false;
    QTest::newRow("item while uploading") << true << -1 << item << 3 << vehicle << station << mission << mission << 0 << 0 << false;
    QTest::newRow("not armed") << false << -1 << item << 0 << vehicle << station << mission << mission << 0 << 0 << false;
    // A count's "seq" is the number of items it announces.
    QTest::newRow("count: the first item asked") << false << listAsked << missionCount << 10 << vehicle << station << mission << mission << request << 0 << false;
    QTest::newRow("rally count") << false << listAsked << missionCount << 10 << vehicle << station << int(MAV_MISSION_TYPE_RALLY) << int(MAV_MISSION_TYPE_RALLY) << request << 0 << false;
    QTest::newRow("empty count: acknowledged") << false << listAsked << missionCount << 0 << vehicle << station << mission << mission << ack << 0 << false;
    QTest::newRow("empty fence count") << false << listAsked << missionCount << 0 << vehicle << station << int(MAV_MISSION_TYPE_FENCE) << int(MAV_MISSION_TYPE_FENCE) << ack << 0 << false;
    QTest::newRow("count of another type") << false << listAsked << missionCount << 10 << vehicle << station << int(MAV_MISSION_TYPE_FENCE) << mission << 0 << 0 << false;
    QTest::newRow("count for another station") << false << listAsked << missionCount << 10 << vehicle << 254 << mission << mission << 0 << 0 << false;
    QTest::newRow("count of another vehicle") << false << listAsked << missionCount << 10 << 8 * 256 + 1 << station << mission << mission << 0 << 0 << false;
    QTest::newRow("count while downloading") << false << 5 << missionCount << 10 << vehicle << station << mission << mission << 0 << 0 << false;
}

// The rule a link's reading thread runs for a transfer: which frames it answers and with what, and
// the note the manager takes in afterwards (once; none when the answer could not be sent).
void tst_PlanTransfer::readingThreadRule()
{
    QFETCH(bool, upload);
    QFETCH(int, inFlight);
    QFETCH(int, msgid);
    QFETCH(int, seq);
    QFETCH(int, sender);
    QFETCH(int, target);
    QFETCH(int, planType);
    QFETCH(int, armedType);
    QFETCH(int, answerId);
    QFETCH(int, answerSeq);
    QFETCH(bool, again);

    constexpr int count = 10;
    PlanTransferAnswer::Ids ids;
    ids.vehicleId = 7;
    ids.vehicleCompId = 1;
    ids.stationId = 255;
    ids.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    ids.channel = 0;
    ids.planType = static_cast<uint8_t>(armedType);
    PlanTransferAnswer rule;
    std::vector<mavlink_mission_item_int_t> items;
    for (int i = 0; i < count; ++i) {
        mavlink_mission_item_int_t out{};
        out.seq = static_cast<uint16_t>(i);
        out.command = MAV_CMD_NAV_WAYPOINT;
        out.x = 473900000 + i;
        out.target_system = 7;
        out.target_component = MAV_COMP_ID_AUTOPILOT1;
        items.push_back(out);
    }
    const auto arm = [&](PlanTransferAnswer &armed) {
        if (upload) {
            armed.armUpload(ids, items);
        } else if (inFlight == listAsked) {
            armed.armList(ids);
        } else if (inFlight >= 0) {
            armed.armDownload(ids, inFlight, count);
        }
    };
    arm(rule);

    mavlink_message_t frame{};
    const auto system = uint8_t(sender / 256);
    const auto component = uint8_t(sender % 256);
    const auto type = uint8_t(planType);
    if (msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) {
        mavlink_mission_item_int_t in = items.at(size_t(std::min(seq, count - 1)));
        in.seq = uint16_t(seq);
        in.target_system = uint8_t(target);
        in.target_component = MAV_COMP_ID_MISSIONPLANNER;
        in.mission_type = type;
        (void) mavlink_msg_mission_item_int_encode_chan(system, component, 1, &frame, &in);
    } else if (msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
        (void) mavlink_msg_mission_request_int_pack_chan(system, component, 1, &frame, uint8_t(target), 0, uint16_t(seq), type);
    } else if (msgid == MAVLINK_MSG_ID_MISSION_COUNT) {
        (void) mavlink_msg_mission_count_pack_chan(system, component, 1, &frame, uint8_t(target), 0, uint16_t(seq), type, 0);
    } else {
        (void) mavlink_msg_mission_request_pack_chan(system, component, 1, &frame, uint8_t(target), 0, uint16_t(seq), type);
    }

    const QByteArray bytes = rule.answer(frame);
    if (answerId == 0) {
        QVERIFY(bytes.isEmpty());
        QCOMPARE(rule.sentCount(), 0);
        QVERIFY(!rule.takeSentForCount(seq));
        QVERIFY(!rule.takeSentForItem(seq).has_value());
        QVERIFY(!rule.takeSentForRequest(LinkEarlyAnswers::FrameKey::of(frame)));
        return;
    }
    // One whole frame from the station to the vehicle's autopilot.
    mavlink_status_t status{};
    mavlink_message_t answer{};
    // The whole frames in `sent`, the last one left in `into`.
    const auto framesIn = [&status, &answer](const QByteArray &sent, mavlink_message_t &into) {
        int count = 0;
        for (const char byte : sent) {
            if (mavlink_frame_char_buffer(&answer, &status, uint8_t(byte), &into, &status) == MAVLINK_FRAMING_OK) {
                ++count;
            }
        }
        return count;
    };
    mavlink_message_t parsed{};
    QCOMPARE(framesIn(bytes, parsed), 1);
    QCOMPARE(int(parsed.msgid), answerId);
    QCOMPARE(int(parsed.sysid), 255);
    QCOMPARE(int(parsed.compid), int(MAV_COMP_ID_MISSIONPLANNER));
    if (answerId == MAVLINK_MSG_ID_MISSION_REQUEST_INT) {
        mavlink_mission_request_int_t out;
        mavlink_msg_mission_request_int_decode(&parsed, &out);
        QCOMPARE(int(out.seq), answerSeq);
        QCOMPARE(int(out.target_system), 7);
        QCOMPARE(int(out.target_component), int(MAV_COMP_ID_AUTOPILOT1));
        QCOMPARE(int(out.mission_type), int(ids.planType));
        if (msgid == MAVLINK_MSG_ID_MISSION_COUNT) {
            QVERIFY(rule.takeSentForCount(seq));
        } else {
            QVERIFY(rule.takeSentForItem(seq) == std::optional<int>(answerSeq));
        }
    } else if (answerId == MAVLINK_MSG_ID_MISSION_ACK) {
        mavlink_mission_ack_t out;
        mavlink_msg_mission_ack_decode(&parsed, &out);
        QCOMPARE(int(out.type), int(MAV_MISSION_ACCEPTED));
        QCOMPARE(int(out.target_system), 7);
        QCOMPARE(int(out.mission_type), int(ids.planType));
        if (msgid == MAVLINK_MSG_ID_MISSION_COUNT) {
            QVERIFY(rule.takeSentForCount(seq));
        } else {
            QVERIFY(rule.takeSentForItem(seq) == std::optional<int>(PlanTransferAnswer::ackSent));
        }
    } else {
        mavlink_mission_item_int_t out;
        mavlink_msg_mission_item_int_decode(&parsed, &out);
        QCOMPARE(int(out.seq), answerSeq);
        QCOMPARE(out.x, items.at(size_t(answerSeq)).x);
        QCOMPARE(int(out.target_system), 7);
        QVERIFY(rule.takeSentForRequest(LinkEarlyAnswers::FrameKey::of(frame)));
    }
    // Taken in once.
    QVERIFY(!rule.takeSentForCount(seq));
    QVERIFY(!rule.takeSentForItem(seq).has_value());
    QVERIFY(!rule.takeSentForRequest(LinkEarlyAnswers::FrameKey::of(frame)));
    QCOMPARE(rule.sentCount(), 1);
    // A download asks each item once; an upload answers each request the vehicle repeats.
    const QByteArray repeated = rule.answer(frame);
    QCOMPARE(!repeated.isEmpty(), again);
    if (again && (answerId == MAVLINK_MSG_ID_MISSION_ITEM_INT)) {
        // The item asked for again leaves whole, the same, with the channel's next sequence number.
        mavlink_message_t second{};
        QCOMPARE(framesIn(repeated, second), 1);
        QCOMPARE(int(second.seq), (parsed.seq + 1) % 256);
        QCOMPARE(QByteArray(_MAV_PAYLOAD(&second), second.len), QByteArray(_MAV_PAYLOAD(&parsed), parsed.len));
    }
    if ((msgid == MAVLINK_MSG_ID_MISSION_COUNT) && (seq > 0)) {
        // The download goes on from the first item, as the count announced it.
        mavlink_mission_item_int_t first = items.front();
        first.target_system = uint8_t(target);
        first.target_component = MAV_COMP_ID_MISSIONPLANNER;
        first.mission_type = type;
        mavlink_message_t itemFrame{};
        (void) mavlink_msg_mission_item_int_encode_chan(system, component, 1, &itemFrame, &first);
        QVERIFY(!rule.answer(itemFrame).isEmpty());
        QVERIFY(rule.takeSentForItem(0) == std::optional<int>(1));
    }
    rule.disarm();
    QVERIFY(rule.answer(frame).isEmpty());

    // The link could not send the answer: its note is forgotten, and the manager sends it.
    PlanTransferAnswer unsent;
    arm(unsent);
    QVERIFY(!unsent.answer(frame).isEmpty());
    unsent.unsent();
    QCOMPARE(unsent.sentCount(), 0);
    QVERIFY(!unsent.takeSentForCount(seq));
    QVERIFY(!unsent.takeSentForItem(seq).has_value());
    QVERIFY(!unsent.takeSentForRequest(LinkEarlyAnswers::FrameKey::of(frame)));
}



void tst_PlanTransfer::readingThreadRuleRunsAheadOfTheManager_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("count");
    QTest::newRow("download of 1000 items") << false << 1000;
    QTest::newRow("upload of 1000 items") << true << 1000;
}

// A GUI thread busy with what came before (taking in thousands of items, drawing the plan view)
// holds no transfer back: the reading thread answers every step of it while the manager has taken
// in none, and the manager then finds each step's note, in order.
void tst_PlanTransfer::readingThreadRuleRunsAheadOfTheManager()
{
    QFETCH(bool, upload);
    QFETCH(int, count);

    PlanTransferAnswer::Ids ids;
    ids.vehicleId = 7;
    ids.vehicleCompId = 1;
    ids.stationId = 255;
    ids.stationCompId = MAV_COMP_ID_MISSIONPLANNER;
    ids.planType = MAV_MISSION_TYPE_MISSION;
    std::vector<mavlink_mission_item_int_t> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        items[size_t(i)].seq = uint16_t(i);
        items[size_t(i)].command = MAV_CMD_NAV_WAYPOINT;
        items[size_t(i)].target_system = 255;
        items[size_t(i)].target_component = MAV_COMP_ID_MISSIONPLANNER;
    }
    PlanTransferAnswer rule;
    if (upload) {
        rule.armUpload(ids, items);
    } else {
        rule.armDownload(ids, 0, count);
    }

    std::vector<mavlink_message_t> frames(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (upload) {
            (void) mavlink_msg_mission_request_int_pack_chan(7, 1, 1, &frames[size_t(i)], 255, MAV_COMP_ID_MISSIONPLANNER, uint16_t(i),
                                                             MAV_MISSION_TYPE_MISSION);
        } else {
            (void) mavlink_msg_mission_item_int_encode_chan(7, 1, 1, &frames[size_t(i)], &items[size_t(i)]);
        }
        QVERIFY2(!rule.answer(frames[size_t(i)]).isEmpty(), qPrintable(QStringLiteral("step %1 not answered").arg(i)));
    }
    QCOMPARE(rule.sentCount(), count);
    for (int i = 0; i < count; ++i) {
        if (upload) {
            QVERIFY(rule.takeSentForRequest(LinkEarlyAnswers::FrameKey::of(frames[size_t(i)])));
        } else {
            QCOMPARE(rule.takeSentForItem(i), std::optional<int>((i + 1 < count) ? i + 1 : PlanTransferAnswer::ackSent));
        }
    }
}

QTEST_GUILESS_MAIN(tst_PlanTransfer)
#include "tst_PlanTransfer.moc"
