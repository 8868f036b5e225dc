// The fly view's video (also from the stream a camera announces), picture-in-picture, virtual
// joystick and orbit visuals against the scripted vehicle (PX4 flavour) and GStreamer test streams
// on loopback.

#include "../Vehicle/VehicleTestSupport.h"
#include "../VideoManager/VideoTestStreams.h"
#include "ColoredSvgImageProvider.h"
#include "MOXCameraManager.h"
#include "MOXVideoStreamInfo.h"
#include "MOXImageProvider.h"
#include "MOXMapCircle.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "SettingsManager.h"
#include "AppSettings.h"
#include "VehicleCameraControl.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

class tst_FlyViewVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void videoSharesTheWindowWithTheMap();
    void cameraStreamPlaysAndFollowsStreaming();
    void virtualJoystickSendsManualControl();
    void orbitRadiusDragAndLiveOrbit();

private:
    QObject *_find(const char *objectName) const { return _findItem(qobject_cast<QQuickItem *>(_view.get()), QLatin1String(objectName)); }
    static QObject *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        if (QObject *object = item->findChild<QObject *>(name)) {
            return object;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // A flag the views keep with the QML global settings (group "MOXQml"), true when never stored.
    static bool _globalSetting(const char *key)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("MOXQml"));
        return settings.value(QLatin1String(key), true).toBool();
    }
    QObject *_property(const char *name) const { return _view->property(name).value<QObject *>(); }

    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QObject> _view;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
    ScriptedVehicleCommands *_commands = nullptr;
};

void tst_FlyViewVideo::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FlyViewVideo");
    // The video backend starts in the background as at start-up; the manager is bound to a window.
    VideoManager *manager = VideoManager::instance();
    manager->startVideoBackendInit();
    QTRY_VERIFY_WITH_TIMEOUT(manager->backendInitState() != VideoManager::BackendInitState::Initializing, 120000);
    QCOMPARE(manager->backendInitState(), VideoManager::BackendInitState::Ready);
    _window = std::make_unique<QQuickWindow>();
    manager->init(_window.get());
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    SettingsManager::instance()->appSettings()->virtualJoystick()->setRawValue(false);
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(_engine.get());
    component.setData("import QtQuick\nimport Aerivon.FlyView\nFlyView { width: 1280; height: 800 }", QUrl());
    _view.reset(component.create());
    QVERIFY2(_view, qPrintable(component.errorString()));
    // Shown in a window, as in the running program: the display draws only then.
    qobject_cast<QQuickItem *>(_view.get())->setParentItem(_window->contentItem());
    _window->resize(1280, 800);
    _window->show();
    VideoManager::instance()->startVideo();
}

void tst_FlyViewVideo::cleanupTestCase()
{
    VideoManager::instance()->stopVideo();
    VideoManager::instance()->cleanup();
    _view.reset();
    _engine.reset();
}

void tst_FlyViewVideo::init()
{
    ScriptedVehicle::Options options;
    options.systemId = 41;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 200;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    _linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Fly video vehicle"));
    QVERIFY(_linked->config);
    _linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked->scripted;
    _commands = ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked->config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(options.systemId) != nullptr, 10000);
    _linked->vehicle = MultiVehicleManager::instance()->getVehicleById(options.systemId);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked->vehicle, 10000);
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->coordinate().isValid(), 10000);
}

void tst_FlyViewVideo::cleanup()
{
    SettingsManager::instance()->appSettings()->virtualJoystick()->setRawValue(false);
    SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    _linked.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_FlyViewVideo::videoSharesTheWindowWithTheMap()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
    QObject *pipView = _property("pipView");
    QObject *map = _property("flyMap");
    QObject *video = _property("video");
    QVERIFY(pipView && map && video);
    QVERIFY(!pipView->property("visible").toBool());
    QCOMPARE(pipView->property("fullItem").value<QObject *>(), map);

    // A source that does not answer: the picture says why it is still waiting.
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->rtspUrl()->setRawValue(QStringLiteral("rtsp://127.0.0.1:%1/none").arg(VideoTestStreams::freeUdpPort()));
    settings->videoSource()->setRawValue(VideoSettings::rtspVideoSource());
    QTRY_VERIFY_WITH_TIMEOUT(pipView->property("visible").toBool(), 10000);
    QObject *waiting = _find("flyView_videoWaiting");
    QVERIFY(waiting);
    QTRY_VERIFY_WITH_TIMEOUT(waiting->property("text").toString().startsWith(QStringLiteral("Waiting for video: ")), 60000);

    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::UdpSender sender(port);
    QVERIFY(sender.running());
    settings->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(port));
    settings->videoSource()->setRawValue(VideoSettings::udp264VideoSource());

    // The video comes up in the small picture with the map still filling the window.
    QTRY_VERIFY_WITH_TIMEOUT(pipView->property("visible").toBool(), 10000);
    QCOMPARE(pipView->property("pipItem").value<QObject *>(), video);
    QObject *frame = _find("videoViewStreamOutput");
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->property("decoding").toBool(), 60000);
    QVERIFY(!waiting->property("visible").toBool());

    // A screenshot of the picture on display goes under "Photo" in the save path, with the
    // vehicle's position in its EXIF tags; without a save path nothing is written.
    QTemporaryDir saveDir;
    AppSettings *app = SettingsManager::instance()->appSettings();
    const QVariant savedPath = app->savePath()->rawValue();
    app->savePath()->setRawValue(QString());
    VideoManager::instance()->grabImage();
    app->savePath()->setRawValue(saveDir.path());
    const QDir photos(AppSettings::savePathSubdirectory(QStringLiteral("Photo")));
    QVERIFY(QDir().mkpath(photos.path()));
    QVERIFY(photos.entryList(QDir::Files).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QQuickItem *>(frame)->property("sourceRect").toRectF().width() > 0, 60000);
    VideoManager::instance()->grabImage();
    app->savePath()->setRawValue(savedPath);
    const QStringList shots = photos.entryList({QStringLiteral("*.jpg")}, QDir::Files);
    QCOMPARE(shots.size(), 1);
    QCOMPARE(QImage(photos.filePath(shots.first())).size(), QSize(320, 240));
    if (!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
        QProcess exiftool;
        exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-GPSLatitude"),
                                                    QStringLiteral("-GPSLongitude"), photos.filePath(shots.first())});
        QVERIFY(exiftool.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(exiftool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QGeoCoordinate position = _linked->vehicle->coordinate();
        QVERIFY(qAbs(lines.at(0).toDouble() - position.latitude()) < 1e-5);
        QVERIFY(qAbs(lines.at(1).toDouble() - position.longitude()) < 1e-5);
    }

    // A click on the picture swaps the two, and the choice is remembered.
    QVERIFY(QMetaObject::invokeMethod(pipView, "swap"));
    QCOMPARE(pipView->property("fullItem").value<QObject *>(), video);
    QCOMPARE(pipView->property("pipItem").value<QObject *>(), map);
    QCOMPARE(_globalSetting("MainFlyWindowIsMap"), false);

    // The 4:3 picture leaves bars beside it in the wide window: black is kept under it there (it
    // goes only where the picture covers the whole view).
    auto *frameItem = qobject_cast<QQuickItem *>(frame);
    QObject *background = _find("videoViewBackground");
    QVERIFY(frameItem && background);
    QTRY_VERIFY(frameItem->property("contentRect").toRectF().width() < frameItem->width() - 1);
    QVERIFY(background->property("visible").toBool());

    // A distance sensor looking ahead is drawn over the video: its distance straight above the
    // centre, nothing in the directions that measure nothing.
    QObject *radar = _find("proximityRadarVideoView");
    QVERIFY(radar);
    QVERIFY(!radar->property("visible").toBool());
    _linked->scripted->send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const float quaternion[4] = {1, 0, 0, 0};
        (void) mavlink_msg_distance_sensor_pack_chan(s, c, ch, m, 0, 20, 600, 300, MAV_DISTANCE_SENSOR_LASER, 0, MAV_SENSOR_ROTATION_NONE,
                                                     0, 0, 0, quaternion, 0);
    });
    QTRY_VERIFY_WITH_TIMEOUT(radar->property("visible").toBool(), 10000);
    auto *radarItem = qobject_cast<QQuickItem *>(radar);
    auto *ahead = qobject_cast<QQuickItem *>(_find("proximityRadarVideoText_0"));
    QVERIFY(radarItem && ahead);
    QTRY_VERIFY(ahead->isVisible());
    QVERIFY(!qobject_cast<QQuickItem *>(_find("proximityRadarVideoText_2"))->isVisible());
    const QPointF aheadCentre = ahead->mapToItem(radarItem, QPointF(ahead->width() / 2, ahead->height() / 2));
    QVERIFY2(qAbs(aheadCentre.x() - radarItem->width() / 2) < 1.0, qPrintable(QString::number(aheadCentre.x())));
    // 3 m of a 6 m range: half way from the centre to the top (the drawing is stretched to the video).
    const double expectedY = radarItem->height() / 4;
    QVERIFY2(qAbs(aheadCentre.y() - expectedY) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(aheadCentre.y()).arg(expectedY)));

    // Full screen hides the toolbar and the widgets; leaving the full state ends it.
    VideoManager::instance()->setFullScreen(true);
    QObject *toolbar = _property("toolbar");
    QObject *widgets = _property("widgetLayer");
    QVERIFY(!toolbar->property("visible").toBool());
    QVERIFY(!widgets->property("visible").toBool());
    QVERIFY(!pipView->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(pipView, "swap"));
    QVERIFY(!VideoManager::instance()->fullScreen());
    QVERIFY(toolbar->property("visible").toBool());
    QCOMPARE(pipView->property("fullItem").value<QObject *>(), map);

    // Collapsing the picture is remembered too.
    QVERIFY(QMetaObject::invokeMethod(pipView, "setExpanded", Q_ARG(QVariant, false)));
    QCOMPARE(_globalSetting("IsPIPVisible"), false);
    QVERIFY(QMetaObject::invokeMethod(pipView, "setExpanded", Q_ARG(QVariant, true)));

    // The toolbar's video indicator shows the measured stream.
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_videoStreamFps") && _find("toolbar_videoStreamFps")->property("text").toString().endsWith(QStringLiteral(" fps")), 20000);

    // Without a stream source the picture goes and the map fills the window again.
    settings->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    QTRY_VERIFY_WITH_TIMEOUT(!pipView->property("visible").toBool(), 10000);
    QCOMPARE(pipView->property("fullItem").value<QObject *>(), map);
}

void tst_FlyViewVideo::cameraStreamPlaysAndFollowsStreaming()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
    VideoTestStreams::RtspServer server;
    QVERIFY(server.running());
    const QByteArray address = server.url().toUtf8();

    // No source of the operator's own: the picture can only come from the camera's announcement.
    SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    VideoManager *video = VideoManager::instance();
    VideoStreamController *primary = video->primaryStream();
    VideoStreamController *thermal = video->thermalStream();
    QVERIFY(!video->hasVideo());

    // The vehicle here serves no parameters, so its initial connection is declared complete: the
    // camera manager looks for cameras only after it.
    VehicleTestSupport::announceConnectComplete(_linked->vehicle);
    ScriptedVehicleCamera *camera = ScriptedVehicleCamera::install(*_linked->scripted);
    camera->setHeartbeatInterval(0);
    camera->setIdentity("Aerivon", "Stream Camera", CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
    camera->addStream("Main", address.constData(), false);
    camera->addStream("Thermal", address.constData(), true);
    camera->setHeartbeatInterval(100);
    camera->sendHeartbeat();

    MOXCameraManager *cameras = MOXCameraManager::forVehicle(_linked->vehicle);
    QVERIFY(cameras);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VehicleCameraControl *>(cameras->currentCameraInstance()), 20000);
    auto *control = qobject_cast<VehicleCameraControl *>(cameras->currentCameraInstance());
    QTRY_VERIFY_WITH_TIMEOUT(control->currentStreamInstance() && control->thermalStreamInstance(), 20000);
    QCOMPARE(control->currentStreamInstance()->name(), QStringLiteral("Main"));
    QVERIFY(control->thermalStreamInstance()->isThermal());

    // Both slots take the camera's records; the primary one plays the announced address.
    QTRY_COMPARE_WITH_TIMEOUT(primary->streamInfo(), control->currentStreamInstance(), 10000);
    QCOMPARE(thermal->streamInfo(), control->thermalStreamInstance());
    QVERIFY(video->autoStreamConfigured());
    QVERIFY(video->hasThermal());
    // The slot applies a new record on its next turn.
    QTRY_COMPARE_WITH_TIMEOUT(primary->uri(), server.url(), 10000);
    QCOMPARE(primary->transport(), QStringLiteral("RTSP"));
    QTRY_VERIFY_WITH_TIMEOUT(video->hasVideo(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(primary->decoding(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(primary->videoSize(), QSize(320, 240), 30000);
    QObject *frame = _find("videoViewStreamOutput");
    QVERIFY(frame);
    QTRY_VERIFY_WITH_TIMEOUT(frame->property("decoding").toBool(), 60000);
    // The camera's thermal stream blends over the picture at the camera's opacity.
    QObject *thermalOverlay = _find("videoViewThermal");
    QVERIFY(thermalOverlay);
    QTRY_VERIFY_WITH_TIMEOUT(thermalOverlay->property("visible").toBool(), 10000);
    QVERIFY(thermalOverlay->property("width").toDouble() > 0);
    QObject *thermalOutput = _find("thermalVideoOutput");
    QVERIFY(thermalOutput);
    QCOMPARE(thermalOutput->property("stream").value<QObject *>(), static_cast<QObject *>(thermal));
    QCOMPARE(thermalOutput->property("opacity").toDouble(), control->thermalOpacity() / 100.0);

    // Another vehicle (none) becomes active: the camera is told to stop its stream and the
    // receiver lets go of it.
    const int stopsBefore = camera->count(MAV_CMD_VIDEO_STOP_STREAMING);
    const int startsBefore = camera->count(MAV_CMD_VIDEO_START_STREAMING);
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(camera->count(MAV_CMD_VIDEO_STOP_STREAMING), stopsBefore + 1, 10000);
    QCOMPARE(camera->last(MAV_CMD_VIDEO_STOP_STREAMING).params[0], 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(!primary->decoding() && !primary->streaming(), 30000);
    QVERIFY(primary->uri().isEmpty());
    QVERIFY(!video->hasVideo());
    QVERIFY(!(camera->streams().at(0).flags & VIDEO_STREAM_STATUS_FLAGS_RUNNING));

    // Active again: the camera resumes and the same address decodes once more.
    MultiVehicleManager::instance()->setActiveVehicle(_linked->vehicle);
    QTRY_COMPARE_WITH_TIMEOUT(camera->count(MAV_CMD_VIDEO_START_STREAMING), startsBefore + 1, 10000);
    QCOMPARE(camera->last(MAV_CMD_VIDEO_START_STREAMING).params[0], 1.0f);
    QVERIFY(camera->streams().at(0).flags & VIDEO_STREAM_STATUS_FLAGS_RUNNING);
    QTRY_COMPARE_WITH_TIMEOUT(primary->uri(), server.url(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(primary->decoding(), 60000);
    QVERIFY(video->hasVideo());

    // Let go of the stream before its server goes.
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!primary->streaming(), 30000);
}

void tst_FlyViewVideo::virtualJoystickSendsManualControl()
{
    ScriptedVehicle &scripted = *_linked->scripted;
    Vehicle *vehicle = _linked->vehicle;
    QObject *loader = _property("virtualJoystick");
    QVERIFY(loader);
    QVERIFY(!loader->property("active").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->isInitialConnectComplete(), 20000);

    SettingsManager::instance()->appSettings()->virtualJoystick()->setRawValue(true);
    QTRY_VERIFY_WITH_TIMEOUT(loader->property("item").value<QObject *>() != nullptr, 10000);
    QObject *joystick = loader->property("item").value<QObject *>();
    QObject *right = joystick->property("rightStick").value<QObject *>();
    QObject *left = joystick->property("leftStick").value<QObject *>();
    QVERIFY(right && left);

    // Full right roll and full throttle.
    right->setProperty("stickPositionX", right->property("width"));
    left->setProperty("stickPositionY", 0.0);
    QCOMPARE(right->property("xAxis").toDouble(), 1.0);
    QCOMPARE(left->property("yAxis").toDouble(), 1.0);
    scripted.clearReceived();
    const auto latest = [&scripted](mavlink_manual_control_t &control) {
        for (qsizetype i = scripted.received().size() - 1; i >= 0; --i) {
            if (scripted.received().at(i).msgid == MAVLINK_MSG_ID_MANUAL_CONTROL) {
                mavlink_msg_manual_control_decode(&scripted.received().at(i), &control);
                return true;
            }
        }
        return false;
    };
    mavlink_manual_control_t control{};
    QTRY_VERIFY_WITH_TIMEOUT(latest(control), 10000);
    QCOMPARE(int(control.target), int(vehicle->id()));
    QCOMPARE(int(control.y), 1000);   // roll
    QCOMPARE(int(control.z), 1000);   // throttle

    SettingsManager::instance()->appSettings()->virtualJoystick()->setRawValue(false);
    QTRY_VERIFY_WITH_TIMEOUT(!loader->property("active").toBool(), 10000);
}

void tst_FlyViewVideo::orbitRadiusDragAndLiveOrbit()
{
    ScriptedVehicle &scripted = *_linked->scripted;
    Vehicle *vehicle = _linked->vehicle;
    QObject *map = _property("flyMap");
    QObject *orbit = map->property("orbitIndicator").value<QObject *>();
    QVERIFY(orbit);

    // Dragging the handle sets the radius to the distance from the centre; the confirmed orbit
    // carries it, negative for counter-clockwise.
    const QGeoCoordinate center = vehicle->coordinate().atDistanceAndAzimuth(200, 0);
    QVERIFY(QMetaObject::invokeMethod(orbit, "show", Q_ARG(QVariant, QVariant::fromValue(center))));
    QCOMPARE(orbit->property("radiusMeters").toDouble(), 30.0);
    QVERIFY(QMetaObject::invokeMethod(orbit, "setRadiusToward", Q_ARG(QVariant, QVariant::fromValue(center.atDistanceAndAzimuth(120, 90)))));
    QVERIFY(std::abs(orbit->property("radiusMeters").toDouble() - 120.0) < 0.5);
    orbit->setProperty("clockwiseRotation", false);
    QObject *controller = _find("guidedActionsController");
    QVERIFY(controller);
    const int orbitsBefore = _commands->receivedCount(MAV_CMD_DO_ORBIT);
    QVariant ignored;
    QVERIFY(QMetaObject::invokeMethod(controller, "executeAction", Q_RETURN_ARG(QVariant, ignored),
                                      Q_ARG(QVariant, controller->property("actionOrbit")), Q_ARG(QVariant, QVariant::fromValue(center)),
                                      Q_ARG(QVariant, 0), Q_ARG(QVariant, false)));
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_ORBIT), orbitsBefore + 1, 10000);
    QVERIFY(std::abs(_commands->lastReceived(MAV_CMD_DO_ORBIT).params[0] + 120.0f) < 0.5f);

    // While the vehicle reports its orbit, the map draws it where the vehicle says.
    QObject *liveCircle = _find("flyView_liveOrbitCircle");
    QVERIFY(liveCircle);
    QVERIFY(!liveCircle->property("visible").toBool());
    const QGeoCoordinate flown = vehicle->coordinate().atDistanceAndAzimuth(150, 45);
    scripted.send([&](uint8_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message) {
        return mavlink_msg_orbit_execution_status_pack_chan(sysid, compid, channel, message, 0, -45.0f, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT,
                                                            int32_t(std::lround(flown.latitude() * 1e7)),
                                                            int32_t(std::lround(flown.longitude() * 1e7)), 30.0f);
    });
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->orbitActive(), 10000);
    MOXMapCircle *circle = vehicle->orbitMapCircle();
    QVERIFY(circle->center().distanceTo(flown) < 1.0);
    QCOMPARE(circle->radius()->rawValue().toDouble(), 45.0);
    QVERIFY(!circle->clockwiseRotation());
    QTRY_VERIFY_WITH_TIMEOUT(liveCircle->property("visible").toBool(), 10000);
    QCOMPARE(liveCircle->property("radius").toDouble(), 45.0);
}

QTEST_MAIN(tst_FlyViewVideo)
#include "tst_FlyViewVideo.moc"
