// Per-vehicle services: the thinned flight track, status texts and spoken announcements,
// autotune through progress acknowledgements, and Remote ID driven by the transmitter's arm
// status.

#include "Autotune.h"
#include "DisplayUpdates.h"
#include "MAVLinkProtocol.h"
#include "MavCommandQueue.h"
#include "MoxTestMain.h"
#include "RemoteIDManager.h"
#include "RemoteIDSettings.h"
#include "SettingsManager.h"
#include "TrajectoryPoints.h"
#include "VehicleCsvLogger.h"
#include "VehicleDerivedTelemetry.h"
#include "VehicleFactGroup.h"
#include "MavlinkSettings.h"
#include "VehicleReadiness.h"
#include "VehicleStatusTexts.h"
#include "VehicleTestSupport.h"
#include "TestLogCapture.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

namespace VehicleServicesTestDetail {

// The result is passed directly to handleFenceStatus(), not sent over a link, so the fixed system
// and component ids 1, 1 need not match the vehicle under test.
mavlink_message_t fenceStatus(uint8_t breachStatus, uint8_t breachType)
{
    mavlink_fence_status_t status{};
    status.breach_status = breachStatus;
    status.breach_type = breachType;
    mavlink_message_t message{};
    (void) mavlink_msg_fence_status_encode(1, 1, &message, &status);
    return message;
}

// Packed with the scripted vehicle's own system id and channel so that it can go out over its
// link. The component id is left to the caller because the Remote ID tests send from several
// components.
mavlink_message_t armStatus(const ScriptedVehicle &scripted, uint8_t compid, uint8_t status, const char *error = "")
{
    mavlink_message_t message;
    // The message's text field is a fixed 50 bytes and is copied whole, so a shorter string
    // literal can't be handed to the pack function directly. The zero fill pads the rest, and
    // qstrncpy cuts a longer text to 49 characters plus the end.
    char text[50] = {};
    qstrncpy(text, error, sizeof(text));
    (void) mavlink_msg_open_drone_id_arm_status_pack_chan(static_cast<uint8_t>(scripted.options().systemId), compid, scripted.channel(),
                                                          &message, status, text);
    return message;
}

// Collects in order what would be spoken. The sink captures this object's address, so a copy made
// after attach() receives nothing.
struct SpokenTexts {
    QStringList texts;
    void attach(VehicleStatusTexts *statusTexts)
    {
        statusTexts->setSpeechSink([this](const QString &text) { texts.append(text); });
    }
};

} // namespace VehicleServicesTestDetail

using namespace VehicleServicesTestDetail;

class VehicleServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void trackThinning();
    void trackClimbAndLevelSteps();
    void statusTextRouting_data();
    void statusTextRouting();
    void prearmRepeatHeldBack();
    void statusTextChunks_data();
    void statusTextChunks();
    void criticalTextsReachTheOperator();
    void fenceBreachPerVehicle();
    void announcementsNameTheVehicle();
    void autotuneProgress();
    void autotuneSlowVehicleIsNotAFailure();
    void remoteIdFollowsArmStatus();
    void remoteIdLocationRules();
    void readinessComputation_data();
    void readinessComputation();
    void readinessOverridesAndWait();
    void derivedHomeAndWaypointValues();
    void supersededStateLeftToTheLatest();
    void csvLogWritesHeaderAndRows();
    void csvLogTicksOnlyWhileSavingOrOpen();

private:
    // A member rather than a local, so that cleanup() can drop the link even when a failed check
    // has left the test function early. Tests that need a second vehicle keep that one as a local.
    VehicleTestSupport::LinkedVehicle _linked;
    bool _start(uint32_t systemId, uint8_t autopilot);
};

void VehicleServicesTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VehicleServices");
}

// Runs after each test function and each data row. The vehicle and its link are dropped first,
// then the station is reset, so the next test starts without the previous vehicle.
void VehicleServicesTest::cleanup()
{
    _linked = VehicleTestSupport::LinkedVehicle();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Hands the result back instead of checking it here, so that the caller's QVERIFY ends the test
// function itself when the vehicle does not come up.
bool VehicleServicesTest::_start(uint32_t systemId, uint8_t autopilot)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    return _linked.start(options);
}

void VehicleServicesTest::trackThinning()
{
    // A bare fact group is enough for the track: it supplies the flightDistance fact that the
    // track adds to. Positions are then fed in by direct calls, without a link.
    VehicleFactGroup vehicle;
    TrajectoryPoints track(&vehicle);
    QSignalSpy added(&track, &TrajectoryPoints::pointAdded);
    QSignalSpy moved(&track, &TrajectoryPoints::updateLastPoint);

    const QGeoCoordinate start(47.0, 8.0, 100.0);
    track._vehicleCoordinateChanged(start);
    QCOMPARE(track.count(), 1);
    QCOMPARE(vehicle.flightDistance()->rawValue().toDouble(), 0.0);

    // 1.9 m: dropped; 2.1 m: accepted with its full length.
    track._vehicleCoordinateChanged(start.atDistanceAndAzimuth(1.9, 0.0));
    QCOMPARE(track.count(), 1);
    // Measured from the start, not from the dropped point. If the dropped point had become the
    // reference, this step would be 0.2 m long and would be dropped too.
    const QGeoCoordinate second = start.atDistanceAndAzimuth(2.1, 0.0);
    track._vehicleCoordinateChanged(second);
    QCOMPARE(track.count(), 2);
    QVERIFY(qAbs(vehicle.flightDistance()->rawValue().toDouble() - 2.1) < 1e-6);

    // A straight line north in 10 m steps moves the last point.
    QGeoCoordinate position = second;
    // The step from start to second already ran north, so each of the five steps keeps the
    // direction of the last segment. The count stays at 2 while the last point moves five times,
    // ending 52.1 m from the start.
    for (int i = 0; i < 5; ++i) {
        position = position.atDistanceAndAzimuth(10.0, 0.0);
        track._vehicleCoordinateChanged(position);
    }
    QCOMPARE(track.count(), 2);
    QCOMPARE(moved.count(), 5);
    QCOMPARE(track.list().last().value<QGeoCoordinate>(), position);

    // A 1 degree turn continues the segment, a 90 degree turn starts a new one.
    position = position.atDistanceAndAzimuth(10.0, 1.0);
    track._vehicleCoordinateChanged(position);
    QCOMPARE(track.count(), 2);
    position = position.atDistanceAndAzimuth(10.0, 90.0);
    track._vehicleCoordinateChanged(position);
    QCOMPARE(track.count(), 3);
    // One signal each for the start, the 2.1 m point and the 90 degree turn. The dropped point and
    // the six steps that moved the last point gave none.
    QCOMPARE(added.count(), 3);

    QSignalSpy cleared(&track, &TrajectoryPoints::pointsCleared);
    track.clear();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(track.count(), 0);
}

void VehicleServicesTest::trackClimbAndLevelSteps()
{
    VehicleFactGroup vehicle;
    TrajectoryPoints track(&vehicle);
    const QGeoCoordinate start(47.0, 8.0, 100.0);
    track._vehicleCoordinateChanged(start);
    // The horizontal distance is 0, and QGeoCoordinate::distanceTo() ignores altitude. The climb
    // has to be counted separately, or this step would fall under the 2 m limit and be lost.
    track._vehicleCoordinateChanged(QGeoCoordinate(47.0, 8.0, 105.0)); // straight up
    QCOMPARE(track.count(), 2);
    QVERIFY(qAbs(vehicle.flightDistance()->rawValue().toDouble() - 5.0) < 1e-9);
    track._vehicleCoordinateChanged(QGeoCoordinate(47.0, 8.0, 112.0)); // continues the climb
    QCOMPARE(track.count(), 2);

    // Coordinates without altitude count as level steps.
    TrajectoryPoints level(&vehicle);
    // Both tracks add to the same flightDistance fact. Without this reset the first track's climb
    // would still be in the sum checked below.
    vehicle.flightDistance()->setRawValue(0);
    const QGeoCoordinate flat(47.0, 8.0);
    level._vehicleCoordinateChanged(flat);
    // The altitude of a two-dimensional coordinate is NaN. Taken into the step length it would
    // turn the whole flight distance into NaN, so the expected value here is the plain 3 m.
    level._vehicleCoordinateChanged(flat.atDistanceAndAzimuth(3.0, 45.0));
    QVERIFY(qAbs(vehicle.flightDistance()->rawValue().toDouble() - 3.0) < 1e-6);
}

void VehicleServicesTest::statusTextRouting_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("severity");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("spoken"); // empty: not spoken
    QTest::addColumn<QString>("listedText");
    QTest::addColumn<bool>("prearm");

    const int px4 = MAV_AUTOPILOT_PX4;
    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // The leading '#' does two things: it has a severity 6 text spoken, which the next row shows
    // is otherwise silent, and it is removed from both the listed and the spoken text.
    QTest::newRow("hash severity 6") << apm << "#Hello World" << 6 << true << "hello world" << "Hello World" << false;
    QTest::newRow("severity 6 not spoken") << apm << "Info text" << 6 << true << "" << "Info text" << false;
    QTest::newRow("notice spoken") << apm << "Notice Me" << 5 << true << "notice me" << "Notice Me" << false;
    QTest::newRow("prearm") << apm << "PreArm: Compass not calibrated" << 2 << true << "prearm: compass not calibrated"
                            << "PreArm: Compass not calibrated" << true;
    // The trailing tab marks a text that also arrives as an event. Both listed and listedText are
    // empty or false here, which the test reads as "nothing is emitted at all".
    QTest::newRow("PX4 tab dropped") << px4 << "expected as event\t" << 4 << false << "" << "" << false;
    // Spoken and listed, but not kept as the prearm error. The critical row below is kept.
    QTest::newRow("PX4 preflight alert") << px4 << "Preflight Fail: baro" << 1 << true << "preflight fail: baro" << "Preflight Fail: baro"
                                         << false;
    QTest::newRow("PX4 preflight critical") << px4 << "preflight fail: mag" << 2 << true << "preflight fail: mag" << "preflight fail: mag"
                                            << true;
    // Not listed, yet listedText is set: the text is still emitted through textMessageReceived,
    // and the test must wait for it instead of expecting it to be dropped.
    QTest::newRow("PX4 calibration") << px4 << "[cal] progress <10>" << 6 << false << "" << "[cal] progress <10>" << false;
}

void VehicleServicesTest::statusTextRouting()
{
    QFETCH(int, autopilot);
    QFETCH(QString, text);
    QFETCH(int, severity);
    QFETCH(bool, listed);
    QFETCH(QString, spoken);
    QFETCH(QString, listedText);
    QFETCH(bool, prearm);

    QVERIFY(_start(31, static_cast<uint8_t>(autopilot)));
    Vehicle *vehicle = _linked.vehicle;
    SpokenTexts speech;
    speech.attach(vehicle->statusTexts());
    QSignalSpy emitted(vehicle, &Vehicle::textMessageReceived);
    QSignalSpy prearmChanged(vehicle->statusTexts(), &VehicleStatusTexts::prearmErrorChanged);

    _linked.scripted->sendStatusText(text, static_cast<uint8_t>(severity));
    // Three cases meet here. Listed texts and calibration texts (not listed, but with a
    // listedText) must be emitted; a row with neither must be dropped, which the branch below
    // shows with a second text.
    if (listed || !listedText.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(emitted.count(), 1, 10000);
        QCOMPARE(emitted.at(0).at(3).toString(), listedText);
    } else {
        // Dropped: a later text still arrives, proving the first was taken and discarded.
        _linked.scripted->sendStatusText(QStringLiteral("marker"), 6);
        QTRY_COMPARE_WITH_TIMEOUT(emitted.count(), 1, 10000);
        QCOMPARE(emitted.at(0).at(3).toString(), QStringLiteral("marker"));
    }
    // Holds for the dropped case as well: the marker goes out with severity 6 and no '#', so it
    // adds nothing to the spoken texts.
    QCOMPARE(speech.texts, spoken.isEmpty() ? QStringList() : QStringList{ spoken });
    QCOMPARE(prearmChanged.count(), prearm ? 1 : 0);
    // The prearm error keeps the text as it was sent, with its prefix and its upper and lower
    // case, unlike the spoken form.
    QCOMPARE(vehicle->statusTexts()->prearmError(), prearm ? text : QString());
}

void VehicleServicesTest::prearmRepeatHeldBack()
{
    QVERIFY(_start(32, MAV_AUTOPILOT_ARDUPILOTMEGA));
    VehicleStatusTexts *statusTexts = _linked.vehicle->statusTexts();
    SpokenTexts speech;
    speech.attach(statusTexts);
    QSignalSpy prearmChanged(statusTexts, &VehicleStatusTexts::prearmErrorChanged);
    const QString text = QStringLiteral("PreArm: Throttle below failsafe");
    const VehicleStatusTexts::Routing first = statusTexts->handleTextMessage(1, MAV_SEVERITY_CRITICAL, text, QString());
    // The same text again at once, given directly to the handler so that its Routing can be read.
    // The repeat is still listed, but it is not spoken and does not signal a prearm change a
    // second time.
    const VehicleStatusTexts::Routing second = statusTexts->handleTextMessage(1, MAV_SEVERITY_CRITICAL, text, QString());
    QVERIFY(first.spoken && first.listed);
    QVERIFY(!second.spoken && second.listed);
    QCOMPARE(prearmChanged.count(), 1);
    QCOMPARE(speech.texts.size(), 1);

    // Texts of components that report their checks as events are dropped.
    statusTexts->setHealthAndArmingChecksSupported([](uint8_t) { return true; });
    // Uses a text not seen before, so the drop can't come from the rule for repeats. It comes from
    // the callback, which answers true for every component.
    QVERIFY(statusTexts->handleTextMessage(1, MAV_SEVERITY_CRITICAL, QStringLiteral("PreArm: other"), QString()).dropped);
}

void VehicleServicesTest::statusTextChunks_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("chunks"); // sent with chunk_seq = index; an empty one is lost
    QTest::addColumn<QString>("expected");

    // Filling all 50 bytes leaves no room for a terminating zero, and that is what tells the
    // receiver that another chunk follows.
    const QString full50 = QStringLiteral("Battery failsafe: land now, the remaining capacity"); // 50 bytes, no end
    // Guards the rows below: if someone edits the text to another length, it would no longer be a
    // full first chunk and the rows would test something else.
    QVERIFY(full50.toUtf8().size() == 50);
    QTest::newRow("two chunks") << 9 << QStringList{full50, QStringLiteral(" is below the limit")}
                                << full50 + QStringLiteral(" is below the limit");
    // A non-zero id alone does not mean that more is coming. The text is shorter than 50 bytes, so
    // its first chunk is also its last and it is shown as it is.
    QTest::newRow("one chunk with an id") << 12 << QStringList{QStringLiteral("EKF3 IMU0 is using GPS")} << QStringLiteral("EKF3 IMU0 is using GPS");
    // Chunks 0 and 2 are sent. The gap at 1 shows up as " ... " between the two parts that did
    // arrive.
    QTest::newRow("lost middle chunk") << 7 << QStringList{full50, QString(), QStringLiteral("tail")} << full50 + QStringLiteral(" ... tail");
    QTest::newRow("chunks stop arriving") << 8 << QStringList{full50} << full50 + QStringLiteral(" ... ");
}

// Texts longer than one STATUSTEXT reach the operator joined; a text whose chunks stop arriving
// shows after the chunk timeout, ending in " ... ".
void VehicleServicesTest::statusTextChunks()
{
    QFETCH(int, id);
    QFETCH(QStringList, chunks);
    QFETCH(QString, expected);

    QVERIFY(_start(38, MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    // The sequence number is the position in the list, counted even for a chunk that is not sent.
    // That is how an empty entry leaves a gap in the numbering.
    for (int seq = 0; seq < chunks.count(); ++seq) {
        if (!chunks.at(seq).isEmpty()) {
            _linked.scripted->sendStatusText(chunks.at(seq), MAV_SEVERITY_INFO, static_cast<uint16_t>(id), static_cast<uint8_t>(seq));
        }
    }
    // For the row whose chunks stop, this wait also has to cover the chunk timeout, since nothing
    // is emitted before it.
    QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, 10000);
    QCOMPARE(texts.at(0).at(3).toString(), expected);
    // Counted once for the joined text, not once per chunk.
    QCOMPARE(vehicle->unreadMessageCount(), 1);
    QVERIFY(vehicle->formattedMessages().contains(expected.toHtmlEscaped()));

    // Nothing of the joined text comes again: the next text is the only other one.
    _linked.scripted->sendStatusText(QStringLiteral("marker"));
    QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 2, 10000);
    QCOMPARE(texts.at(1).at(3).toString(), QStringLiteral("marker"));
    vehicle->markMessagesRead();
    QCOMPARE(vehicle->unreadMessageCount(), 0);
}

// A critical text pops up for the operator (naming the vehicle when there are several) and
// counts as unread critical; a warning does neither.
void VehicleServicesTest::criticalTextsReachTheOperator()
{
    // Set up before the vehicle starts. The pop-up itself is not visible in a test without a GUI,
    // so the test looks for the log line that goes with it.
    TestLogCapture log({QStringLiteral("Vehicle.Vehicle")});
    QVERIFY(_start(39, MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);

    _linked.scripted->sendStatusText(QStringLiteral("Low airspeed"), MAV_SEVERITY_WARNING);
    // Sent after the warning, so once two texts have arrived the warning has been handled as well,
    // and a count of one log line shows that it caused none. The angle brackets check that the
    // text is escaped.
    _linked.scripted->sendStatusText(QStringLiteral("Motor 3 <failed>"), MAV_SEVERITY_CRITICAL);
    QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 2, 10000);
    QCOMPARE(log.count(QStringLiteral("Critical vehicle message:")), 1);
    QVERIFY(log.contains(QStringLiteral("Critical vehicle message: Motor 3 &lt;failed&gt;")));
    QCOMPARE(vehicle->unreadCriticalMessageCount(), 1);
    QCOMPARE(vehicle->unreadWarningMessageCount(), 1);

    ScriptedVehicle::Options options;
    options.systemId = 40;
    VehicleTestSupport::LinkedVehicle second;
    QVERIFY(second.start(options, QStringLiteral("Second vehicle link")));
    // With a second vehicle connected the text gets the prefix "Vehicle 40: ". The message above,
    // sent while there was one vehicle, had none.
    second.scripted->sendStatusText(QStringLiteral("Engine out"), MAV_SEVERITY_EMERGENCY);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Critical vehicle message: Vehicle 40: Engine out")), 10000);
}

void VehicleServicesTest::fenceBreachPerVehicle()
{
    QVERIFY(_start(33, MAV_AUTOPILOT_ARDUPILOTMEGA));
    VehicleStatusTexts *statusTexts = _linked.vehicle->statusTexts();
    SpokenTexts speech;
    speech.attach(statusTexts);

    // A lasting breach is repeated at most every 3 s; a new breach after a clear status at once.
    statusTexts->handleFenceStatus(fenceStatus(1, FENCE_BREACH_BOUNDARY));
    statusTexts->handleFenceStatus(fenceStatus(1, FENCE_BREACH_BOUNDARY));
    QCOMPARE(speech.texts, QStringList{ QStringLiteral("boundary fence breached") });
    // The clear status ends the hold on repeats, so the next breach is spoken although far less
    // than 3 s have passed.
    statusTexts->handleFenceStatus(fenceStatus(0, 0));
    statusTexts->handleFenceStatus(fenceStatus(1, FENCE_BREACH_MAXALT));
    QCOMPARE(speech.texts.size(), 2);
    QCOMPARE(speech.texts.last(), QStringLiteral("maximum altitude fence breached"));

    // Another vehicle's clear reports (here: a second, independent object) do not hold this one back.
    VehicleStatusTexts other(_linked.vehicle);
    // The speech sink is attached to statusTexts alone, so these reports can't add to the
    // collected texts. They would matter only if the state of a breach were shared between
    // objects.
    for (int i = 0; i < 3; ++i) {
        other.handleFenceStatus(fenceStatus(0, 0));
    }
    statusTexts->handleFenceStatus(fenceStatus(0, 0));
    // This breach type has no name in the announcement, so the part before " fence breached" stays
    // empty and the leading space remains.
    statusTexts->handleFenceStatus(fenceStatus(1, 7));
    QCOMPARE(speech.texts.size(), 3);
    QCOMPARE(speech.texts.last(), QStringLiteral(" fence breached"));
}

void VehicleServicesTest::announcementsNameTheVehicle()
{
    // Started only so that two vehicles are connected. With a single one the name is left out, as
    // in the fence test, where the text begins with "boundary".
    QVERIFY(_start(34, MAV_AUTOPILOT_ARDUPILOTMEGA));
    ScriptedVehicle::Options options;
    options.systemId = 35;
    VehicleTestSupport::LinkedVehicle second;
    QVERIFY(second.start(options, QStringLiteral("Second vehicle link")));

    SpokenTexts speech;
    speech.attach(second.vehicle->statusTexts());
    second.vehicle->statusTexts()->announceArmed(true);
    // The two spaces are part of the expected text. The comparison is exact, so changing how the
    // prefix is joined to the rest shows up here.
    QCOMPARE(speech.texts, QStringList{ QStringLiteral("vehicle 35  armed") });
    second.vehicle->statusTexts()->handleFenceStatus(fenceStatus(1, FENCE_BREACH_MINALT));
    QCOMPARE(speech.texts.last(), QStringLiteral("vehicle 35 minimum altitude fence breached"));
    second.vehicle->statusTexts()->announceFlightMode(QStringLiteral("Loiter"));
    second.vehicle->statusTexts()->announceFlightMode(QStringLiteral("Loiter"));
    // Announcing the same mode twice gives one spoken text: a mode is announced when it differs
    // from the last one.
    QCOMPARE(speech.texts.count(QStringLiteral("vehicle 35  loiter flight mode")), 1);
}

void VehicleServicesTest::autotuneProgress()
{
    QVERIFY(_start(36, MAV_AUTOPILOT_PX4));
    // One entry is used up per request, so reaching the end takes five requests. The repeated 95
    // is a poll that finds no advance, and the final 100 still goes out as "in progress": the
    // success comes from the progress value, not from an accepted result.
    QList<int> progressSteps{ 10, 30, 95, 95, 100 };
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [&progressSteps](ScriptedVehicle &scripted, const mavlink_message_t &message) {
        if (mavlink_msg_command_long_get_command(&message) != MAV_CMD_DO_AUTOTUNE_ENABLE) {
            return;
        }
        // Takes the command over before looking at the list, so that this handler alone decides on
        // the answer. Once the steps are used up, it sends none.
        scripted.takeCommand();
        if (progressSteps.isEmpty()) {
            return;
        }
        // Addressed back to the system and component that sent the command, so the station can
        // recognise it as the answer to its own request.
        mavlink_message_t ack;
        (void) mavlink_msg_command_ack_pack_chan(static_cast<uint8_t>(scripted.options().systemId), 1, scripted.channel(), &ack,
                                                 MAV_CMD_DO_AUTOTUNE_ENABLE, MAV_RESULT_IN_PROGRESS, static_cast<uint8_t>(progressSteps.takeFirst()),
                                                 0, message.sysid, message.compid);
        scripted.sendMessage(ack);
    });

    Autotune *autotune = _linked.vehicle->autotune();
    QCOMPARE(autotune->autotuneStatus(), QStringLiteral("Autotune: Not performed"));
    autotune->autotuneRequest();
    // True as soon as the request is made, before any acknowledgement has come back.
    QVERIFY(autotune->autotuneInProgress());
    QTRY_COMPARE_WITH_TIMEOUT(autotune->autotuneStatus(), QStringLiteral("Autotune: Success"), 20000);
    QVERIFY(!autotune->autotuneInProgress());
    // The acknowledgement reports percent and the property a fraction: 100 becomes 1.0.
    QCOMPARE(autotune->autotuneProgress(), 1.0f);
}

void VehicleServicesTest::autotuneSlowVehicleIsNotAFailure()
{
    // An ArduPilot vehicle keeps the command open with in-progress answers for longer than a poll
    // period: the polls in between must neither be sent nor end the run as failed.
    QVERIFY(_start(37, MAV_AUTOPILOT_ARDUPILOTMEGA));
    int requests = 0;
    uint8_t stationSystem = 0;
    uint8_t stationComponent = 0;
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [&](ScriptedVehicle &scripted, const mavlink_message_t &message) {
        if (mavlink_msg_command_long_get_command(&message) == MAV_CMD_DO_AUTOTUNE_ENABLE) {
            scripted.takeCommand();  // answered below, over time
            ++requests;
            // The station's ids are read from its own command, because the answers are sent later,
            // outside this handler, and must be addressed to it.
            stationSystem = message.sysid;
            stationComponent = message.compid;
        }
    });
    const auto answer = [&](uint8_t result, uint8_t progress) {
        mavlink_message_t ack;
        (void) mavlink_msg_command_ack_pack_chan(37, 1, _linked.scripted->channel(), &ack, MAV_CMD_DO_AUTOTUNE_ENABLE, result, progress, 0,
                                                 stationSystem, stationComponent);
        _linked.scripted->sendMessage(ack);
    };

    Autotune *autotune = _linked.vehicle->autotune();
    autotune->autotuneRequest();
    // Answers may start only after the request has arrived. Before that the station's ids are
    // still 0 and the acknowledgement would not be addressed to the sender.
    QTRY_COMPARE_WITH_TIMEOUT(requests, 1, 10000);
    QElapsedTimer running;
    running.start();
    // Answers about every 300 ms for 2.6 s, so the command stays open the whole time. The check
    // inside the loop catches a run that is ended early, even if its status recovered later.
    while (running.elapsed() < 2600) {
        answer(MAV_RESULT_IN_PROGRESS, 40);
        QTest::qWait(300);
        QVERIFY(autotune->autotuneInProgress());
    }
    QCOMPARE(autotune->autotuneStatus(), QStringLiteral("Autotune: pitch"));
    // Still the first request: none of the polls that fell due in the meantime was sent.
    QCOMPARE(requests, 1);
    // Here the run ends by an accepted result, unlike the PX4 test, where it ends by reaching 100
    // percent.
    answer(MAV_RESULT_ACCEPTED, 100);
    QTRY_COMPARE_WITH_TIMEOUT(autotune->autotuneStatus(), QStringLiteral("Autotune: Success"), 10000);
}

void VehicleServicesTest::remoteIdFollowsArmStatus()
{
    QVERIFY(_start(38, MAV_AUTOPILOT_ARDUPILOTMEGA));
    RemoteIDManager *remoteId = _linked.vehicle->remoteIDManager();
    QVERIFY(!remoteId->available());

    // Another component of the vehicle is ignored.
    _linked.scripted->sendMessage(armStatus(*_linked.scripted, 2, MAV_ODID_ARM_STATUS_GOOD_TO_ARM));
    // Sent by another component, which is taken as the transmitter. Its text names basic_id, so
    // besides being kept as the error it also sets vehicleReportsBasicIDMissing().
    _linked.scripted->sendMessage(armStatus(*_linked.scripted, 237, MAV_ODID_ARM_STATUS_PRE_ARM_FAIL_GENERIC, "missing basic_id message"));
    QTRY_VERIFY_WITH_TIMEOUT(remoteId->ridDeviceCommsGood(), 10000);
    QVERIFY(remoteId->available());
    QVERIFY(remoteId->vehicleReportsBasicIDMissing());
    QCOMPARE(remoteId->armStatusError(), QStringLiteral("missing basic_id message"));
    QVERIFY(!remoteId->armStatusGoodToArm());

    _linked.scripted->sendMessage(armStatus(*_linked.scripted, 237, MAV_ODID_ARM_STATUS_GOOD_TO_ARM));
    QTRY_VERIFY_WITH_TIMEOUT(remoteId->armStatusGoodToArm(), 10000);
    // Good-to-arm has to clear what the failure left behind, both the flag and the error text.
    QVERIFY(!remoteId->vehicleReportsBasicIDMissing());
    QVERIFY(remoteId->armStatusError().isEmpty());

    // SYSTEM goes out once a second while the transmitter is heard; silence stops it.
    QTRY_VERIFY_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) >= 1, 10000);
    // No arm status is sent any more, so the flag must fall by itself when the transmitter has
    // been silent for long enough. It stays available(), as it has been heard once.
    QTRY_VERIFY_WITH_TIMEOUT(!remoteId->ridDeviceCommsGood(), 10000);
    QVERIFY(remoteId->available());
    // Lets a SYSTEM message that was already under way arrive before the count is taken.
    QTest::qWait(300);
    const int sent = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM);
    // Longer than the one second between two SYSTEM messages, so a sender that was still running
    // would raise the count by at least one.
    QTest::qWait(1500);
    QCOMPARE(_linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM), sent);
}

void VehicleServicesTest::remoteIdLocationRules()
{
    QVERIFY(_start(39, MAV_AUTOPILOT_ARDUPILOTMEGA));
    RemoteIDSettings *settings = SettingsManager::instance()->remoteIDSettings();
    RemoteIDManager *remoteId = _linked.vehicle->remoteIDManager();

    const auto lastSystem = [this]() {
        // Walks through everything received and decodes each match over the one before, which
        // leaves the newest. With no SYSTEM message at all the result is all zeros.
        mavlink_open_drone_id_system_t system{};
        for (const mavlink_message_t &message : _linked.scripted->received()) {
            if (message.msgid == MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) {
                mavlink_msg_open_drone_id_system_decode(&message, &system);
            }
        }
        return system;
    };
    // The transmitter's arm status is repeated every 500 ms, as a real one does, while waiting.
    const auto keepAliveAndWait = [this](int systemMessages) {
        QElapsedTimer sinceArmStatus;
        // The number is the total received since the vehicle started, not how many more to wait
        // for, so callers add to the present count. The unstarted timer is invalid, which makes
        // the first pass send an arm status at once.
        return QTest::qWaitFor([this, systemMessages, &sinceArmStatus]() {
            if (!sinceArmStatus.isValid() || sinceArmStatus.elapsed() > 500) {
                _linked.scripted->sendMessage(armStatus(*_linked.scripted, 1, MAV_ODID_ARM_STATUS_GOOD_TO_ARM));
                sinceArmStatus.start();
            }
            return _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) >= systemMessages;
        }, 15000);
    };

    // FIXED with an impossible latitude: position zeroed, altitude unknown, not usable.
    settings->locationType()->setRawValue(2);
    // Latitudes end at 90 degrees. The message is still sent, with latitude 0 and altitude -1000,
    // the value for "unknown".
    settings->latitudeFixed()->setRawValue(91.0);
    QVERIFY(keepAliveAndWait(1));
    QVERIFY(!remoteId->gcsPositionUsable());
    QCOMPARE(lastSystem().operator_latitude, 0);
    QCOMPARE(lastSystem().operator_altitude_geo, -1000.0f);

    // LIVE, FAA region, a fix without altitude: not usable; the same fix in the EU region is.
    GcsPositionReport report;
    report.hasObservation = true;
    report.sourceStatus = GcsPositionReport::Active;
    report.coordinate = QGeoCoordinate(46.5, 7.5);
    // The provider refers to the local report, so later changes to it take effect without setting
    // the provider again. For the same reason it is removed at the end of the test.
    remoteId->setGcsPositionProvider([&report](int, int) { return report; });
    settings->locationType()->setRawValue(1);
    settings->region()->setRawValue(0);
    int expected = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) + 1;
    QVERIFY(keepAliveAndWait(expected));
    QVERIFY(!remoteId->gcsPositionUsable());
    settings->region()->setRawValue(1);
    expected = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) + 1;
    QVERIFY(keepAliveAndWait(expected));
    QVERIFY(remoteId->gcsPositionUsable());
    // MAVLink carries latitudes in units of 1e-7 degrees: 46.5 * 1e7 = 465000000.
    QCOMPARE(lastSystem().operator_latitude, 465000000);

    // TAKEOFF: the operator position at arming is reported for the whole flight.
    settings->locationType()->setRawValue(0);
    report.coordinate = QGeoCoordinate(46.6, 7.6, 500.0);
    expected = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) + 1;
    // One message with the new position before arming, so that 46.6 is the operator position when
    // the vehicle arms.
    QVERIFY(keepAliveAndWait(expected));
    _linked.scripted->setArmed(true);
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->armed(), 10000);
    report.coordinate = QGeoCoordinate(46.9, 7.9, 510.0); // the operator walks away
    // Waits for two more, because the first may have been built before the position changed. The
    // second then shows whether the new position was taken over.
    expected = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) + 2;
    QVERIFY(keepAliveAndWait(expected));
    // 46.6 degrees, the position at arming, although the provider has been giving 46.9 since.
    QCOMPARE(lastSystem().operator_latitude, 466000000);
    QCOMPARE(lastSystem().operator_location_type, uint8_t(0));
    _linked.scripted->setArmed(false);
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->armed(), 10000);
    expected = _linked.scripted->receivedCount(MAVLINK_MSG_ID_OPEN_DRONE_ID_SYSTEM) + 2;
    QVERIFY(keepAliveAndWait(expected));
    // After disarming, the position is no longer held: 46.9 degrees is reported again.
    QCOMPARE(lastSystem().operator_latitude, 469000000);
    remoteId->setGcsPositionProvider({});
}

void VehicleServicesTest::readinessComputation_data()
{
    using R = VehicleReadiness;
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("current");
    QTest::addColumn<quint64>("canArmMask");
    QTest::addColumn<quint64>("canRunMask");
    QTest::addColumn<bool>("canArm");
    QTest::addColumn<bool>("canTakeoff");
    QTest::addColumn<int>("status");

    // Takeoff: armed in group 3, then running in group 5.
    const quint64 bit3 = quint64(1) << 3;
    const quint64 bit5 = quint64(1) << 5;
    QTest::newRow("disarmed, both allowed") << false << 3 << bit3 << bit5 << true << true << int(R::Ready);
    // The status follows arming alone: takeoff is refused for lack of bit 5 in the run mask, and
    // the status is still Ready.
    QTest::newRow("disarmed, run not allowed") << false << 3 << bit3 << quint64(0) << true << false << int(R::Ready);
    QTest::newRow("disarmed, arm not allowed") << false << 3 << quint64(0) << bit5 << false << false << int(R::NotReady);
    // An empty arm mask doesn't matter once the vehicle is armed. Takeoff then needs just bit 5 of
    // the run mask.
    QTest::newRow("armed needs run only") << true << 5 << quint64(0) << bit5 << true << true << int(R::Ready);
    // Every bit is set, so the result comes from the group number alone: without a known mode the
    // right to arm can't be looked up. Takeoff uses its own groups 3 and 5 and stays allowed.
    QTest::newRow("unknown mode group") << false << -1 << ~quint64(0) << ~quint64(0) << false << true << int(R::Unknown);
    // The masks have 64 bits, so 63 is the last group. Shifting a 64-bit value by 64 is undefined
    // in C++, so the group must be checked before the shift; here it counts as not allowed.
    QTest::newRow("group above 63") << false << 64 << ~quint64(0) << ~quint64(0) << false << true << int(R::NotReady);
}

void VehicleServicesTest::readinessComputation()
{
    QFETCH(bool, armed);
    QFETCH(int, current);
    QFETCH(quint64, canArmMask);
    QFETCH(quint64, canRunMask);
    QFETCH(bool, canArm);
    QFETCH(bool, canTakeoff);
    QFETCH(int, status);

    VehicleReadiness::Inputs inputs;
    inputs.armed = armed;
    // Support and a present report together make the two masks decide. Without them the pre-arm or
    // sensor values would be used, which the next test covers.
    inputs.healthChecksSupported = true;
    inputs.healthReportPresent = true;
    inputs.currentModeGroup = current;
    inputs.canArmMask = canArmMask;
    inputs.canRunMask = canRunMask;
    inputs.takeoffArmGroup = 3;
    inputs.takeoffTargetGroup = 5;
    const VehicleReadiness::Result result = VehicleReadiness::compute(inputs, false);
    QCOMPARE(result.canArm, canArm);
    QCOMPARE(result.canTakeoff, canTakeoff);
    QCOMPARE(int(result.status), status);
}

void VehicleServicesTest::readinessOverridesAndWait()
{
    VehicleReadiness readiness(nullptr);
    VehicleReadiness::Inputs inputs;
    // The source returns the local inputs as they are at the time of the call, so each step below
    // changes a field and then calls update().
    readiness.setInputSource([&inputs]() { return inputs; });

    inputs.initialConnectComplete = false;
    inputs.preArmAvailable = true;
    inputs.preArmPassed = true;
    readiness.update();
    // An unfinished connection comes before everything else: the passed pre-arm check is already
    // set and must not yet show as Ready.
    QCOMPARE(readiness.status(), VehicleReadiness::Syncing);

    // Health checks supported but no report: Unknown until the wait ends, then the fallback.
    inputs.initialConnectComplete = true;
    inputs.healthChecksSupported = true;
    readiness.update();
    QCOMPARE(readiness.status(), VehicleReadiness::Unknown);
    QVERIFY(!readiness.canArm());
    // Has to come before the call that logs the warning. It also makes the warning required: the
    // test fails if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No health and arming check report received")));
    // Runs the end of the wait by name instead of waiting for the timer. Both are in the same
    // thread, so the call is direct and the status is up to date on the next line.
    QMetaObject::invokeMethod(&readiness, "_healthReportWaitTimeout");
    QCOMPARE(readiness.status(), VehicleReadiness::Ready);
    QVERIFY(readiness.canArm());

    // An enforced, unpassed checklist blocks a disarmed vehicle only.
    inputs.checklistBlocksArming = true;
    readiness.update();
    QCOMPARE(readiness.status(), VehicleReadiness::NotReady);
    QVERIFY(!readiness.canTakeoff());
    // checklistBlocksArming is still true here. Being armed is what lifts the block.
    inputs.armed = true;
    readiness.update();
    QCOMPARE(readiness.status(), VehicleReadiness::Ready);

    // No pre-arm information: sensor health and setup decide.
    VehicleReadiness::Inputs fallback;
    fallback.sensorsHealthy = false;
    fallback.setupComplete = true;
    QCOMPARE(VehicleReadiness::compute(fallback, true).status, VehicleReadiness::NotReady);
    // The failed sensors change the status but not the right to arm: in this fallback the result
    // is NotReady with canArm still true.
    QVERIFY(VehicleReadiness::compute(fallback, true).canArm);
}

void VehicleServicesTest::derivedHomeAndWaypointValues()
{
    QVERIFY(_start(40, MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    const QGeoCoordinate home(47.0, 8.0, 400.0);
    // Half a metre is chosen on purpose: far enough for a distance, but too close for a meaningful
    // heading, so both headings are expected to be NaN below.
    const QGeoCoordinate position = home.atDistanceAndAzimuth(0.5, 90.0);
    mavlink_message_t message;
    (void) mavlink_msg_global_position_int_pack_chan(40, 1, _linked.scripted->channel(), &message, 0, int32_t(position.latitude() * 1e7),
                                                     int32_t(position.longitude() * 1e7), 400000, 0, 0, 0, 0, 0);
    _linked.scripted->sendMessage(message);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);
    QVERIFY(std::isnan(vehicle->distanceToHome()->rawValue().toDouble())); // no home yet
    {
        // Still unknown on every further update: nobody is told again.
        QSignalSpy distanceSpy(vehicle->distanceToHome(), &Fact::rawValueChanged);
        QSignalSpy gcsSpy(vehicle->distanceToGCS(), &Fact::rawValueChanged);
        // NaN is not equal to itself, so a plain "has it changed" comparison would signal on each
        // of these updates. The spies show that an unknown value replaced by an unknown one is no
        // change.
        for (int i = 0; i < 3; i++) {
            vehicle->derivedTelemetry()->updateDistanceHeadingHome();
            vehicle->derivedTelemetry()->updateDistanceHeadingGCS();
        }
        QCOMPARE(distanceSpy.count(), 0);
        QCOMPARE(gcsSpy.count(), 0);
    }
    vehicle->_setHomePosition(home);
    vehicle->derivedTelemetry()->updateDistanceHeadingHome();
    // The message cuts the position to 1e-7 degrees, which is up to about 0.8 cm of longitude at
    // this latitude. The tolerance of 1 cm covers that.
    QVERIFY(qAbs(vehicle->distanceToHome()->rawValue().toDouble() - 0.5) < 0.01);
    QVERIFY(std::isnan(vehicle->headingToHome()->rawValue().toDouble()));
    QVERIFY(std::isnan(vehicle->headingFromHome()->rawValue().toDouble()));

    VehicleDerivedTelemetry *derived = vehicle->derivedTelemetry();
    // The same rule applies to the waypoint: at 4 m the heading is unknown, at 100 m it is given.
    derived->updateHeadingToNextWP(vehicle->coordinate().atDistanceAndAzimuth(4.0, 0.0));
    QVERIFY(std::isnan(vehicle->headingToNextWP()->rawValue().toDouble()));
    derived->updateHeadingToNextWP(vehicle->coordinate().atDistanceAndAzimuth(100.0, 180.0));
    QVERIFY(qAbs(vehicle->headingToNextWP()->rawValue().toDouble() - 180.0) < 0.01);

    const QGeoCoordinate gcs = vehicle->coordinate().atDistanceAndAzimuth(50.0, 270.0);
    derived->setGcsPosition(gcs);
    QVERIFY(qAbs(vehicle->distanceToGCS()->rawValue().toDouble() - 50.0) < 0.01);
    // The station is 50 m to the west (270 degrees), so the way from it to the vehicle runs east,
    // at 90.
    QVERIFY(qAbs(vehicle->headingFromGCS()->rawValue().toDouble() - 90.0) < 0.1);

    // A burst of positions: the distances and headings are made of the latest, for the display's
    // next frame (not of each one).
    DisplayUpdates *const updates = DisplayUpdates::instance();
    QVERIFY(updates);
    QSignalSpy distanceChanges(vehicle->distanceToHome(), &Fact::rawValueChanged);
    QGeoCoordinate latest;
    for (int step = 1; step <= 5; ++step) {
        latest = home.atDistanceAndAzimuth(100.0 * step, 45.0);
        (void) mavlink_msg_global_position_int_pack_chan(40, 1, _linked.scripted->channel(), &message, 0, int32_t(latest.latitude() * 1e7),
                                                         int32_t(latest.longitude() * 1e7), 400000, 0, 0, 0, 0, 0);
        _linked.scripted->sendMessage(message);
    }
    // (Positions of one received block are taken as the latest alone.)
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().distanceTo(latest) < 0.05, 10000);
    // Makes the pending update happen now, so the checks below don't depend on when the display
    // draws its next frame.
    updates->announceNow();
    // Not an exact number: the five positions may arrive in more than one block, and a frame may
    // fall in between.
    QVERIFY(distanceChanges.count() >= 1);
    QVERIFY(qAbs(vehicle->distanceToHome()->rawValue().toDouble() - 500.0) < 0.5);
    QVERIFY(qAbs(vehicle->headingFromHome()->rawValue().toDouble() - 45.0) < 0.1);
    // The way back is the opposite of 45 degrees: 45 + 180 = 225.
    QVERIFY(qAbs(vehicle->headingToHome()->rawValue().toDouble() - 225.0) < 0.1);
    QVERIFY(qAbs(vehicle->distanceToGCS()->rawValue().toDouble() - vehicle->coordinate().distanceTo(gcs)) < 0.5);
}

void VehicleServicesTest::supersededStateLeftToTheLatest()
{
    // A block of a busy link: eight attitudes and positions. The fact groups and the position
    // take the latest of each (once); the vehicle's listeners still hear every message, in order.
    QVERIFY(_start(42, MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    // The messages below are packed as coming from this component, so the vehicle must first have
    // taken it as the one whose heartbeat it follows.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->heartbeatComponentId() == MAV_COMP_ID_AUTOPILOT1, 10000);
    const uint8_t channel = _linked.scripted->channel();
    QByteArray block;
    const QGeoCoordinate home(47.0, 8.0, 400.0);
    // Attitude and position take turns, so the block holds two interleaved streams. Keeping the
    // latest must work for each message id separately, not just for neighbours of the same kind.
    for (int step = 1; step <= 8; ++step) {
        mavlink_message_t message;
        (void) mavlink_msg_attitude_pack_chan(42, MAV_COMP_ID_AUTOPILOT1, channel, &message, uint32_t(step), float(step) * 0.01f, 0.0f, 0.5f, 0, 0, 0);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        block.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
        const QGeoCoordinate position = home.atDistanceAndAzimuth(10.0 * step, 0.0);
        (void) mavlink_msg_global_position_int_pack_chan(42, MAV_COMP_ID_AUTOPILOT1, channel, &message, uint32_t(step),
                                                         int32_t(position.latitude() * 1e7), int32_t(position.longitude() * 1e7), 400000,
                                                         0, 0, 0, 0, 0);
        block.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    }
    QSignalSpy rolls(vehicle->roll(), &Fact::rawValueChanged);
    QSignalSpy coordinates(vehicle, &Vehicle::coordinateChanged);
    QSignalSpy heard(vehicle, &Vehicle::mavlinkMessageReceived);
    // Given to the protocol in a single call, because bytes sent over the scripted link could
    // arrive in pieces. The checks follow without a wait, so the whole block must be handled
    // before this returns.
    MAVLinkProtocol::instance()->receiveBytes(_linked.config->link(), block);
    QCOMPARE(heard.count(), 16);
    for (int i = 0; i < heard.count(); ++i) {
        const auto message = heard.at(i).at(0).value<mavlink_message_t>();
        QCOMPARE(message.msgid, uint32_t((i % 2 == 0) ? MAVLINK_MSG_ID_ATTITUDE : MAVLINK_MSG_ID_GLOBAL_POSITION_INT));
    }
    QCOMPARE(rolls.count(), 1);
    // The roll of the last attitude, 8 * 0.01 = 0.08 rad, converted to degrees: about 4.58.
    QVERIFY(qAbs(vehicle->roll()->rawValue().toDouble() - 0.08 * 57.29577951308232) < 1e-3);
    QCOMPARE(coordinates.count(), 1);
    // The last position is 8 * 10 = 80 m north of home.
    QVERIFY(vehicle->coordinate().distanceTo(home.atDistanceAndAzimuth(80.0, 0.0)) < 0.05);
}

void VehicleServicesTest::csvLogWritesHeaderAndRows()
{
    QVERIFY(_start(41, MAV_AUTOPILOT_ARDUPILOTMEGA));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    MavlinkSettings *settings = SettingsManager::instance()->mavlinkSettings();
    settings->saveCsvTelemetry()->setRawValue(true);
    settings->telemetrySaveNotArmed()->setRawValue(false);

    VehicleCsvLogger logger(_linked.vehicle, directory.path());
    // Called directly instead of waiting for the logger's timer. A row that may not be written
    // must not create a file either.
    logger.writeRow();
    QVERIFY(!logger.isOpen()); // disarmed and not allowed while disarmed
    settings->telemetrySaveNotArmed()->setRawValue(true);
    logger.writeRow();
    QVERIFY(logger.isOpen());
    // A second row in the file that is already open, which gives the header and two rows expected
    // below.
    logger.writeRow();
    QVERIFY(logger.fileName().endsWith(QStringLiteral(" vehicle41.csv")));
    QVERIFY(logger.columns().contains(QStringLiteral("gps.lat")));
    // The columns hold the facts only: the time stamp is put in front when the header is written,
    // so the file begins with "Timestamp,roll".
    QCOMPARE(logger.columns().first(), QStringLiteral("roll"));

    // The logger still has the file open while it is read here, so the rows must already have
    // reached the file and not wait in a buffer until it is closed.
    QFile file(logger.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 3);
    QVERIFY(lines.at(0).startsWith("Timestamp,roll,pitch,"));
    // Equal numbers of commas mean that the row has a value, possibly an empty one, for every
    // column of the header.
    QCOMPARE(lines.at(1).count(','), lines.at(0).count(','));
    // The settings belong to the one SettingsManager and not to this test, so they are turned off
    // again for the tests that follow.
    settings->saveCsvTelemetry()->setRawValue(false);
    settings->telemetrySaveNotArmed()->setRawValue(false);
}

void VehicleServicesTest::csvLogTicksOnlyWhileSavingOrOpen()
{
    QVERIFY(_start(43, MAV_AUTOPILOT_ARDUPILOTMEGA));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    MavlinkSettings *settings = SettingsManager::instance()->mavlinkSettings();
    settings->saveCsvTelemetry()->setRawValue(false);
    // The vehicle stays disarmed in this test. Without this setting the tick would run but no file
    // would open.
    settings->telemetrySaveNotArmed()->setRawValue(true);

    VehicleCsvLogger logger(_linked.vehicle, directory.path());
    // The timer is found as a child object of the logger, which ties this test to the logger
    // having its QTimer as a child.
    const QTimer *const tick = logger.findChild<QTimer *>();
    QVERIFY(tick);
    // Saving off: nothing to write, no tick once a second for every vehicle.
    QVERIFY(!tick->isActive());
    settings->saveCsvTelemetry()->setRawValue(true);
    QVERIFY(tick->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(logger.isOpen(), 3 * VehicleCsvLogger::intervalMs);
    // An open file goes on being written, as before, after the setting is turned off.
    settings->saveCsvTelemetry()->setRawValue(false);
    // The open file keeps the tick going, not the setting.
    QVERIFY(tick->isActive());

    VehicleCsvLogger unopened(_linked.vehicle, directory.path());
    const QTimer *const unopenedTick = unopened.findChild<QTimer *>();
    QVERIFY(unopenedTick && !unopenedTick->isActive());
    // On and off again without returning to the event loop, so the timer can't fire in between and
    // no file is opened. With nothing open, turning the setting off must stop the tick.
    settings->saveCsvTelemetry()->setRawValue(true);
    settings->saveCsvTelemetry()->setRawValue(false);
    QVERIFY(!unopenedTick->isActive());
    settings->telemetrySaveNotArmed()->setRawValue(false);
}

QTEST_GUILESS_MAIN(VehicleServicesTest)
#include "tst_VehicleServices.moc"
