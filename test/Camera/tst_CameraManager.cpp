// The camera manager and the MAVLink camera against the scripted vehicle's camera component:
// discovery and its retry schedule, the simulated camera, lost cameras, field of view, the
// first requests, the command tables of the actions, reset handling, streams and bad input.

#include "CameraTiming.h"
#include "CameraVideoFeed.h"
#include "GimbalControllerSettings.h"
#include "MOXCameraManager.h"
#include "MOXVideoStreamInfo.h"
#include "MavCommandQueue.h"
#include "MavlinkCameraControlInterface.h"
#include "RequestMessageCoordinator.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCommands.h"
#include "SettingsManager.h"
#include "SimulatedCameraControl.h"
#include "VehicleCameraControl.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <cmath>
#include <functional>

using namespace VehicleTestSupport;

namespace {

// Intervals of the camera protocol run twenty times faster here.
constexpr double kScale = 0.05;

// One linked vehicle together with the scripted camera behind it. Each test builds its own as a
// local and checks start() with QVERIFY, because after a failed link there is neither a manager
// nor a camera to work with.
struct Station
{
    LinkedVehicle linked;
    // Set by start() and never deleted here. It stays null when start() ran with withCamera false
    // or when the link failed, so tests that use it start with the default.
    ScriptedVehicleCamera *camera = nullptr;

    // Brings up the link, shortens the timings, reports the connection complete and only then
    // installs the camera. prepare runs while the camera's heartbeats are off, so identity,
    // streams or refusals set in it are in place before the heartbeats that lead to discovery.
    bool start(const std::function<void(ScriptedVehicleCamera &)> &prepare = {}, bool withCamera = true)
    {
        ScriptedVehicle::Options options;
        options.heartbeatIntervalMs = 200;
        if (!linked.start(options)) {
            return false;
        }
        ScriptedVehicleCommands::install(*linked.scripted);
        // Set before the connection is announced complete, so that whatever starts on that
        // announcement already works with the short timings and not with the normal ones.
        linked.vehicle->mavCommandQueue()->setTiming(50, 300, 300);
        linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(300);
        announceConnectComplete(linked.vehicle);
        if (withCamera) {
            camera = ScriptedVehicleCamera::install(*linked.scripted);
            // An interval of 0 silences the camera while prepare() changes it. The test for lost
            // cameras uses the same call later to play a camera that has gone.
            camera->setHeartbeatInterval(0);
            if (prepare) {
                prepare(*camera);
            }
            camera->setHeartbeatInterval(100);
            // Sends one heartbeat at once, so discovery does not have to wait for the first 100 ms
            // interval to pass.
            camera->sendHeartbeat();
        }
        return true;
    }

    // Looks the manager up on each call and gives null when the link has no vehicle, which
    // realCamera() relies on.
    MOXCameraManager *manager() const { return linked.vehicle ? MOXCameraManager::forVehicle(linked.vehicle) : nullptr; }
    // The cast gives null as long as the current camera is not a VehicleCameraControl, for example
    // while the simulated one stands in. Tests poll this until it is non-null to learn that
    // discovery is done, and should fetch the pointer again after a camera was lost.
    VehicleCameraControl *realCamera() const
    {
        return manager() ? qobject_cast<VehicleCameraControl *>(manager()->currentCameraInstance()) : nullptr;
    }
};

// The station's video as a camera without capture of its own sees it.
class FakeVideoFeed final : public CameraVideoFeed
{
public:
    // Answers both hasVideo() and decoding(), so the fake has a picture that is decoded or no
    // picture at all, nothing in between.
    bool video = true;
    // Public so that a test can compare the feed's own state with the state the camera reports.
    bool isRecording = false;
    int grabs = 0;

    bool hasVideo() const override { return video; }
    bool decoding() const override { return video; }
    bool recording() const override { return isRecording; }
    void startRecording() override { setRecording(true); }
    void stopRecording() override { setRecording(false); }
    void grabImage() override { ++grabs; }

private:
    // Stores the flag before emitting, so a slot that calls recording() from within the signal
    // already sees the new state. It emits on every call, even when the value stays the same.
    void setRecording(bool on)
    {
        isRecording = on;
        emit recordingChanged(on);
    }
};

} // namespace

// Each slot starts its own Station. Qt Test calls cleanup() after every slot and after every data
// row, so a row never continues with the vehicle of the row before.
class CameraManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // The scale is set once for the whole process and before any Station exists. With 0.05 a
    // protocol wait of 2000 ms becomes 100 ms; the polling timeouts in the tests are real
    // milliseconds and are not scaled.
    void initTestCase()
    {
        initApplication("tst_CameraManager");
        CameraTiming::setScale(kScale);
    }
    void cleanup() { QVERIFY(resetStation()); }

    void simulatedCameraWithoutCamera();
    void simulatedCameraRecordsTheStationsVideo();
    void cameraReplacesSimulatedAndSilenceBringsItBack();
    void informationRequestSchedule();
    void fieldOfView_data();
    void fieldOfView();
    void firstRequestsAfterInformation();
    void actionCommands_data();
    void actionCommands();
    void resetBlocksActionsUntilAnswered();
    void streamsAndStreaming();
    void badCameraInformation();
};

// Nothing is polled here: the simulated camera must be present as soon as the vehicle is
// connected, without any discovery having taken place.
void CameraManagerTest::simulatedCameraWithoutCamera()
{
    Station station;
    QVERIFY(station.start({}, false));
    MOXCameraManager *manager = station.manager();
    QVERIFY(manager);
    // The vehicle's property and forVehicle() must lead to the same object, otherwise users of the
    // two ways would see different camera lists.
    QCOMPARE(station.linked.vehicle->property("cameraManager").value<QObject *>(), manager);
    QCOMPARE(manager->cameras()->count(), 1);
    QCOMPARE(manager->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});
    QVERIFY(qobject_cast<SimulatedCameraControl *>(manager->currentCameraInstance()));
    // Component ID 0 tells the simulated camera from a real one, which reports its MAVLink
    // component ID, such as MAV_COMP_ID_CAMERA.
    QCOMPARE(manager->currentCameraInstance()->compID(), 0);
    // Out-of-range selections are ignored.
    for (int index : {-1, 0, 1}) {
        // With one camera in the list, 0 is the only valid index. Both -1, before the list, and 1,
        // just past its end, must leave the selection at 0.
        manager->setCurrentCamera(index);
        QCOMPARE(manager->currentCamera(), 0);
    }
}

void CameraManagerTest::simulatedCameraRecordsTheStationsVideo()
{
    // Published before the Station starts, so the simulated camera has a feed from the beginning.
    // It lives on the heap because the test deletes it halfway to take the video away.
    auto *feed = new FakeVideoFeed;
    CameraVideoFeed::publish(feed);
    Station station;
    QVERIFY(station.start({}, false));
    auto *camera = qobject_cast<SimulatedCameraControl *>(station.manager()->currentCameraInstance());
    QVERIFY(camera);
    QVERIFY(camera->capturesVideo());
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);

    // The camera passes the call on to the feed, whose recordingChanged signal tells of the new
    // state. Checking both ends shows that the camera started the feed and that its own capture
    // state follows.
    QVERIFY(camera->startVideoRecording());
    QVERIFY(feed->isRecording);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    QVERIFY(camera->stopVideoRecording());
    QVERIFY(!feed->isRecording);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);

    // Without the station's video the camera has nothing to record.
    delete feed;
    // Deleting the feed must be enough to clear the published pointer; nobody unpublishes it by
    // hand. The camera outlives the feed and has to report Disabled here, not Idle, which would
    // mean that it could record.
    QVERIFY(!CameraVideoFeed::current());
    QVERIFY(!camera->capturesVideo());
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateDisabled);
}

// Takes the list through a whole cycle: real camera, simulated camera, real camera. The label list
// is compared as a whole each time, so a real camera that joined the simulated one instead of
// taking its place would fail.
void CameraManagerTest::cameraReplacesSimulatedAndSilenceBringsItBack()
{
    Station station;
    QVERIFY(station.start());
    MOXCameraManager *manager = station.manager();
    // Discovery needs a heartbeat, a request and its answer, all through the event loop, so the
    // label is polled and not read once.
    QTRY_COMPARE_WITH_TIMEOUT(manager->cameraLabels(), QStringList{QStringLiteral("Test Camera")}, 10000);
    QCOMPARE(manager->cameras()->count(), 1);
    VehicleCameraControl *camera = station.realCamera();
    QVERIFY(camera);
    QCOMPARE(camera->compID(), int(MAV_COMP_ID_CAMERA));
    QCOMPARE(camera->vendor(), QStringLiteral("Aerivon"));
    QCOMPARE(camera->firmwareVersion(), QStringLiteral("1.2.3"));
    QVERIFY(camera->hasZoom());

    // Created after discovery, so that it counts only the change caused by the silence and not the
    // one that brought the real camera in.
    QSignalSpy currentChanged(manager, &MOXCameraManager::currentCameraChanged);
    // From here on the camera pointer taken above must not be used: the manager drops the control
    // of a camera that has fallen silent and makes a new one when it returns.
    station.camera->setHeartbeatInterval(0);
    QTRY_COMPARE_WITH_TIMEOUT(manager->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")}, 10000);
    QVERIFY(qobject_cast<SimulatedCameraControl *>(manager->currentCameraInstance()));
    QCOMPARE(manager->currentCamera(), 0);
    QVERIFY(currentChanged.count() >= 1);

    // Heartbeats again: discovery starts afresh with a new camera control.
    station.camera->setHeartbeatInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(manager->cameraLabels(), QStringList{QStringLiteral("Test Camera")}, 10000);
}

// The camera refuses to answer, so the manager runs through its whole retry schedule. Requests
// come in pairs, one by each of the two commands, and the wait between pairs doubles.
void CameraManagerTest::informationRequestSchedule()
{
    Station station;
    QVERIFY(station.start([](ScriptedVehicleCamera &camera) { camera.setBehaviour(ScriptedVehicleCamera::Behaviour::Refuse); }));
    ScriptedVehicleCamera *camera = station.camera;
    // Collects both ways of asking for the camera information. MAV_CMD_REQUEST_MESSAGE also serves
    // other messages, so it counts only when its first parameter, a float that carries the message
    // ID, names CAMERA_INFORMATION.
    const auto infoRequests = [camera]() {
        QList<ScriptedVehicleCamera::LoggedCommand> out;
        for (const auto &c : camera->log()) {
            if ((c.command == MAV_CMD_REQUEST_CAMERA_INFORMATION)
                || ((c.command == MAV_CMD_REQUEST_MESSAGE) && (static_cast<int>(c.params[0]) == MAVLINK_MSG_ID_CAMERA_INFORMATION))) {
                out.append(c);
            }
        }
        return out;
    };
    // The waits add up to 2 + 4 + 8 + 16 = 30 s, which is 1.5 s at this scale. The 20 s limit
    // leaves the rest for the commands and their answers.
    QTRY_COMPARE_WITH_TIMEOUT(infoRequests().count(), 10, 20000);
    const QList<ScriptedVehicleCamera::LoggedCommand> requests = infoRequests();
    // Back-off before the 3rd, 5th, 7th and 9th request: 2, 4, 8 and 16 s on the test clock.
    const QHash<int, int> backoffSeconds = {{2, 2}, {4, 4}, {6, 8}, {8, 16}};
    for (int i = 0; i < requests.count(); ++i) {
        // Indexes are zero-based: the first, third and further odd-numbered requests use the
        // general message request, those in between the older dedicated command.
        const uint16_t expected = (i % 2 == 0) ? MAV_CMD_REQUEST_MESSAGE : MAV_CMD_REQUEST_CAMERA_INFORMATION;
        QCOMPARE(requests.at(i).command, expected);
        if (backoffSeconds.contains(i)) {
            // The smallest index in the table is 2, so i - 1 is in range. For i = 4 the wait is
            // 4000 ms, scaled to 200 ms; with 20 ms of tolerance a gap of 180 ms or more passes.
            // There is no upper bound, since a busy machine may only be late.
            const qint64 gap = requests.at(i).atMs - requests.at(i - 1).atMs;
            QVERIFY2(gap >= CameraTiming::ms(1000 * backoffSeconds.value(i)) - 20, qPrintable(QStringLiteral("request %1 after %2 ms").arg(i).arg(gap)));
        }
    }
    // Nothing after the tenth: the 32 s wait ends in giving up.
    QTest::qWait(CameraTiming::ms(34000));
    // The wait of 34 s is 1700 ms at this scale and outlasts the 32 s, so an eleventh request
    // would be in the log by now.
    QCOMPARE(infoRequests().count(), 10);
    QCOMPARE(station.manager()->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});
}

void CameraManagerTest::fieldOfView_data()
{
    QTest::addColumn<float>("hfov");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("vfov");
    // The vertical angle follows from the picture's proportions: 2 * atan(tan(45°) * 1080 / 1920)
    // = 2 * atan(0.5625) = 58.7155 degrees.
    QTest::newRow("90 on 1920x1080") << 90.0f << true << 58.7155;
    // In the refused rows the vfov column is not read; the test expects the setting to keep its
    // earlier value. Neither 0 nor 180 degrees gives a usable picture width, and at 180 the
    // tangent of the half angle has no finite value.
    QTest::newRow("zero") << 0.0f << false << 0.0;
    QTest::newRow("180") << 180.0f << false << 0.0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << false << 0.0;
}

void CameraManagerTest::fieldOfView()
{
    QFETCH(float, hfov);
    QFETCH(bool, taken);
    QFETCH(double, vfov);
    GimbalControllerSettings *gimbal = SettingsManager::instance()->gimbalControllerSettings();
    // 1.0 serves as a marker that no row produces, so finding it later proves that nothing was
    // written. The settings belong to a process-wide instance and would otherwise still hold the
    // result of the row before.
    gimbal->cameraHFov()->setRawValue(1.0);
    gimbal->cameraVFov()->setRawValue(1.0);

    Station station;
    // The camera holds the row's field of view before it is found: the manager asks for the
    // FOV status itself on discovery, and that answer must carry the row's value too.
    QVERIFY(station.start([hfov](ScriptedVehicleCamera &camera) { camera.hfov() = hfov; }));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 10000);
    station.camera->sendFovStatus();
    if (taken) {
        // Both settings hold whole degrees: the computed angle arrives rounded.
        QTRY_COMPARE_WITH_TIMEOUT(gimbal->cameraVFov()->rawValue().toDouble(), double(std::lround(vfov)), 5000);
        // 90 is already a whole number, so the horizontal angle can be compared without rounding.
        QCOMPARE(gimbal->cameraHFov()->rawValue().toDouble(), double(hfov));
    } else {
        // A message the station does take (the settings answer) proves the FOV status was read.
        station.camera->sendFovStatus();
        QSignalSpy zoom(station.manager(), &MOXCameraManager::currentZoomLevelChanged);
        // The settings leave after the FOV status on the same link, so once the zoom change shows,
        // a wrongly accepted angle would have reached the setting too. 7 differs from the zoom
        // level the camera starts with, without which no change would be signalled.
        station.camera->settings().zoomLevel = 7.0f;
        station.camera->sendSettings();
        QVERIFY(zoom.wait(5000));
        QCOMPARE(gimbal->cameraVFov()->rawValue().toDouble(), 1.0);
    }
}

void CameraManagerTest::firstRequestsAfterInformation()
{
    Station station;
    QVERIFY(station.start());
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 30000);
    ScriptedVehicleCamera *camera = station.camera;
    // Generous on a loaded machine: the requests go one at a time through the vehicle's queue.
    QTRY_VERIFY_WITH_TIMEOUT(camera->requestCount(MAVLINK_MSG_ID_STORAGE_INFORMATION) >= 1, 30000);
    // Settings after 500 ms, capture status after 1500 ms, storage after 2000 ms: in that order.
    // (Other requests may reach the component too: the gimbal client asks every component
    // whether it manages a gimbal.)
    const QList<int> polled = {MAVLINK_MSG_ID_CAMERA_SETTINGS, MAVLINK_MSG_ID_CAMERA_CAPTURE_STATUS, MAVLINK_MSG_ID_STORAGE_INFORMATION};
    QList<int> order;
    int requests = 0;
    // QTRY_VERIFY calls this many times, so it rebuilds both results from the whole log; without
    // the reset, requests would add up over the polls. order keeps the first appearance of each
    // message, requests counts repeats too. A log of settings, settings, capture status, storage
    // gives an order of three and four requests, and the order check is then skipped.
    const auto readLog = [&]() {
        order.clear();
        requests = 0;
        for (const auto &c : camera->log()) {
            if (c.command == MAV_CMD_REQUEST_MESSAGE) {
                const int msgid = static_cast<int>(c.params[0]);
                if (polled.contains(msgid)) {
                    ++requests;
                    if (!order.contains(msgid)) {
                        order.append(msgid);
                    }
                }
            }
        }
        return order.size() == polled.size();
    };
    // A loaded machine may delay a request past a later one's answer (a request that timed out is
    // sent again): all three arrive, in that order when each went out once.
    QTRY_VERIFY_WITH_TIMEOUT(readLog(), 30000);
    if (requests == polled.size()) {
        QCOMPARE(order, polled);
    }
    // The answers reached the camera.
    VehicleCameraControl *control = station.realCamera();
    // Polled, because the request in the log only shows that the camera was asked; its answer may
    // still be on the way.
    QTRY_COMPARE_WITH_TIMEOUT(control->storageTotal(), 32000u, 5000);
    QCOMPARE(control->storageStatus(), MavlinkCameraControlInterface::STORAGE_READY);
    QCOMPARE(control->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_PHOTO);
    QVERIFY(control->paramComplete());
}

using CameraAction = std::function<void(MavlinkCameraControlInterface *)>;
// Makes the function type known to Qt's meta type system, which addColumn() and QFETCH need to
// carry it as a column of the test table.
Q_DECLARE_METATYPE(CameraAction)

void CameraManagerTest::actionCommands_data()
{
    QTest::addColumn<CameraAction>("action");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<float>>("params");
    // Keeps the columns in one order for every row. params lists only the leading command
    // parameters; actionCommands() expects zero for those left out, up to the seventh.
    const auto row = [](const char *name, CameraAction action, int command, QList<float> params) {
        QTest::newRow(name) << action << command << params;
    };
    // Parameter 2 is the interval and parameter 3 the number of pictures: 0 and 1 for a single
    // photo. The time-lapse row carries its 3 s and 12 pictures in the same places.
    row("single photo", [](auto *c) { QVERIFY(c->takePhoto()); }, MAV_CMD_IMAGE_START_CAPTURE, {0, 0, 1});
    row("time-lapse", [](auto *c) {
        c->setPhotoLapse(3.0);
        c->setPhotoLapseCount(12);
        c->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
        QVERIFY(c->takePhoto());
        c->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_SINGLE);
    }, MAV_CMD_IMAGE_START_CAPTURE, {0, 3, 12});
    row("video mode", [](auto *c) { c->setCameraModeVideo(); }, MAV_CMD_SET_CAMERA_MODE, {0, 1});
    // The camera starts in photo mode, so startVideoRecording() is tried again until it returns
    // true, which gives the mode change requested just before time to take effect.
    row("video", [](auto *c) {
        c->setCameraModeVideo();
        QTRY_VERIFY(c->startVideoRecording());
    }, MAV_CMD_VIDEO_START_CAPTURE, {0, 0});
    // Parameter 1 is the kind of zoom: 0 for a step, 1 for a continuous move, 2 for a level.
    // Stopping is therefore a continuous move with direction 0, and focus uses the same first
    // three kinds.
    row("zoom step", [](auto *c) { c->stepZoom(-1); }, MAV_CMD_SET_CAMERA_ZOOM, {0, -1});
    row("zoom start", [](auto *c) { c->startZoom(1); }, MAV_CMD_SET_CAMERA_ZOOM, {1, 1});
    row("zoom stop", [](auto *c) { c->stopZoom(); }, MAV_CMD_SET_CAMERA_ZOOM, {1, 0});
    // 150 lies above the range of 0 to 100 and has to leave the station as 100, not be dropped.
    // The focus row checks the lower end in the same way, where -5 becomes 0.
    row("zoom level clamped", [](auto *c) { c->setZoomLevel(150); }, MAV_CMD_SET_CAMERA_ZOOM, {2, 100});
    row("focus step", [](auto *c) { c->stepFocus(1); }, MAV_CMD_SET_CAMERA_FOCUS, {0, 1});
    row("focus level clamped", [](auto *c) { c->setFocusLevel(-5); }, MAV_CMD_SET_CAMERA_FOCUS, {2, 0});
    // Storage 1, format requested, and the image log left alone.
    row("format", [](auto *c) { c->formatCard(); }, MAV_CMD_STORAGE_FORMAT, {1, 1, 0});
    row("reset", [](auto *c) { c->resetSettings(); }, MAV_CMD_RESET_CAMERA_SETTINGS, {1});
    row("track point", [](auto *c) { c->startTrackingPoint(QPointF(0.25, 0.5), 0.1); }, MAV_CMD_CAMERA_TRACK_POINT, {0.25f, 0.5f, 0.1f});
    // QRectF holds a corner and a size, the command wants two opposite corners: 0.1 + 0.3 = 0.4
    // and 0.2 + 0.4 = 0.6.
    row("track rectangle", [](auto *c) { c->startTrackingRect(QRectF(0.1, 0.2, 0.3, 0.4)); }, MAV_CMD_CAMERA_TRACK_RECTANGLE,
        {0.1f, 0.2f, 0.4f, 0.6f});
    row("stop tracking", [](auto *c) { c->stopTracking(); }, MAV_CMD_CAMERA_STOP_TRACKING, {});
}

void CameraManagerTest::actionCommands()
{
    QFETCH(CameraAction, action);
    QFETCH(int, command);
    QFETCH(QList<float>, params);
    Station station;
    QVERIFY(station.start([](ScriptedVehicleCamera &camera) {
        // The mask sets the low eleven capability flags, so an action that depends on one of them
        // is not held back, and clears the one for video streams, so the camera offers none.
        camera.setIdentity("Aerivon", "Test Camera", 0x7ff & ~CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 10000);
    VehicleCameraControl *camera = station.realCamera();
    // Settled: the mode is known from the camera's settings.
    QTRY_COMPARE_WITH_TIMEOUT(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_PHOTO, 5000);
    action(camera);
    // At least one and not exactly one: a slow answer can make the station send a command again.
    // The newest one is then compared.
    QTRY_VERIFY_WITH_TIMEOUT(station.camera->count(static_cast<uint16_t>(command)) >= 1, 5000);
    const ScriptedVehicleCamera::LoggedCommand sent = station.camera->last(static_cast<uint16_t>(command));
    for (int i = 0; i < 7; ++i) {
        const float expected = i < params.count() ? params.at(i) : 0.0f;
        // qFuzzyCompare works relative to the size of its operands and is of no use when one of
        // them is zero. Adding 1 to both sides avoids that: an expected 0 is compared as 1.0 with
        // 1.0.
        QVERIFY2(qFuzzyCompare(sent.params[i] + 1.0f, expected + 1.0f), qPrintable(QStringLiteral("param%1 %2").arg(i + 1).arg(sent.params[i])));
    }
}

void CameraManagerTest::resetBlocksActionsUntilAnswered()
{
    Station station;
    QVERIFY(station.start([](ScriptedVehicleCamera &camera) { camera.setCommandResult(MAV_CMD_RESET_CAMERA_SETTINGS, MAV_RESULT_UNSUPPORTED); }));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 10000);
    VehicleCameraControl *camera = station.realCamera();
    QTRY_COMPARE_WITH_TIMEOUT(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_PHOTO, 5000);
    camera->resetSettings();
    // The state has to begin with the call itself, before the event loop runs and any answer can
    // arrive, or an action could slip in between.
    QVERIFY(camera->isResetting());
    // Both actions are turned down on the station's side and say so by returning false. The count
    // of 0 image commands further down confirms that none went out.
    QVERIFY(!camera->takePhoto());
    QVERIFY(!camera->startVideoRecording());
    // An unsupported reset ends the resetting state: photos work again.
    QTRY_VERIFY_WITH_TIMEOUT(!camera->isResetting(), 5000);
    QCOMPARE(station.camera->count(MAV_CMD_IMAGE_START_CAPTURE), 0);
    QVERIFY(camera->takePhoto());
    QTRY_COMPARE_WITH_TIMEOUT(station.camera->count(MAV_CMD_IMAGE_START_CAPTURE), 1, 5000);
}

void CameraManagerTest::streamsAndStreaming()
{
    Station station;
    QVERIFY(station.start([](ScriptedVehicleCamera &camera) {
        camera.setIdentity("Aerivon", "Stream Camera", CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
        camera.addStream("Main", "rtsp://127.0.0.1:8554/main", false);
        camera.addStream("Thermal", "rtsp://127.0.0.1:8554/thermal", true);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 10000);
    VehicleCameraControl *camera = station.realCamera();
    QSignalSpy streamChanged(station.manager(), &MOXCameraManager::streamChanged);
    // Each stream is described by a message of its own, so the wait covers both the normal and the
    // thermal one before anything is counted.
    QTRY_VERIFY_WITH_TIMEOUT(camera->thermalStreamInstance() && camera->currentStreamInstance(), 10000);
    QCOMPARE(camera->streams()->count(), 2);
    // The thermal stream counts in streams() but gets no label, since it is reached through
    // thermalStreamInstance(). That is why there are two streams and one label.
    QCOMPARE(camera->streamLabels(), QStringList{QStringLiteral("Main")});
    QCOMPARE(camera->currentStreamInstance()->uri(), QStringLiteral("rtsp://127.0.0.1:8554/main"));
    QVERIFY(camera->thermalStreamInstance()->isThermal());
    QVERIFY(camera->autoStream());
    // The identity grants nothing but the video stream flag, so both capture abilities here rest
    // on the stream, and there are no modes to switch between.
    QVERIFY(camera->capturesVideo() && camera->capturesPhotos() && !camera->hasModes());
    QVERIFY(streamChanged.count() >= 1);

    camera->stopStream();
    QTRY_COMPARE_WITH_TIMEOUT(station.camera->count(MAV_CMD_VIDEO_STOP_STREAMING), 1, 5000);
    // Parameter 1 is the stream ID, which counts from 1, while currentStream() counts from 0:
    // index 0 is stream 1.
    QCOMPARE(station.camera->last(MAV_CMD_VIDEO_STOP_STREAMING).params[0], 1.0f);
    camera->resumeStream();
    QTRY_COMPARE_WITH_TIMEOUT(station.camera->count(MAV_CMD_VIDEO_START_STREAMING), 1, 5000);
    // A single label: selecting stream 1 does nothing.
    camera->setCurrentStream(1);
    // Index 1 would be valid for the list of two streams but is past the end of the labels, and
    // the labels set the limit.
    QCOMPARE(camera->currentStream(), 0);
}

void CameraManagerTest::badCameraInformation()
{
    // A model name that fills its field without a terminating zero and a definition address of
    // a refused kind: the camera is listed as a basic camera with the 32 bytes as its name.
    Station station;
    QVERIFY(station.start([](ScriptedVehicleCamera &camera) {
        // 26 letters and six digits make 32 bytes, the whole field. Reading it as an ordinary C
        // string would run on into the fields behind it, which the exact comparison of the name
        // below would show.
        camera.setIdentity("Aerivon", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", CAMERA_CAP_FLAGS_CAPTURE_IMAGE);
        std::memset(camera.information().vendor_name, 'V', sizeof(camera.information().vendor_name));
        std::strncpy(camera.information().cam_definition_uri, "file:///etc/passwd", sizeof(camera.information().cam_definition_uri) - 1);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 10000);
    VehicleCameraControl *camera = station.realCamera();
    QCOMPARE(camera->modelName(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    QCOMPARE(camera->vendor(), QString(32, QLatin1Char('V')));
    QVERIFY(camera->isBasic());
    // A basic camera has no settings to wait for, so it counts as complete at once.
    QVERIFY(camera->paramComplete());

    // Not-a-number zoom and focus in CAMERA_SETTINGS are ignored.
    QTRY_COMPARE_WITH_TIMEOUT(camera->zoomLevel(), 1.0, 5000);
    station.camera->settings().zoomLevel = std::numeric_limits<float>::quiet_NaN();
    station.camera->settings().focusLevel = std::numeric_limits<float>::infinity();
    // The valid mode travels in the same message as the two bad numbers. Once the mode has
    // changed, the message was handled, and the unchanged zoom and focus show that only those two
    // fields were passed over.
    station.camera->settings().mode_id = CAMERA_MODE_VIDEO;
    station.camera->sendSettings();
    QTRY_COMPARE_WITH_TIMEOUT(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_VIDEO, 5000);
    QCOMPARE(camera->zoomLevel(), 1.0);
    QCOMPARE(camera->focusLevel(), 0.0);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CameraManagerTest)
#include "tst_CameraManager.moc"
