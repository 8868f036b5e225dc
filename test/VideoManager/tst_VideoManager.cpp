// The video manager against a fake backend and fake receivers: the background start of the
// backend and the main window in either order, which of its stream slots play as the vehicle arms
// and disarms and the user stops and starts the video, when full screen is refused or ended (also
// by a scripted vehicle falling silent), and screenshots of the thermal stream alone.

#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <atomic>

#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "CameraVideoFeed.h"
#include "MOXVideoStreamInfo.h"
#include "SettingsManager.h"
#include "SettingsProviders.h"
#include "SettingsTestHelpers.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VideoManager.h"
#include "QtMultimediaVideoReceiver.h"
#include "UVCCameraController.h"
#include "UVCFrameRelay.h"
#include "VideoReceiver.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

// Named for this file only: the test programs are unity builds.
class ManagerTestBackend : public VideoBackend
{
public:
    bool backgroundInit = true;
    bool initResult = true;
    std::atomic_int initializeCalls{0};
    // While set, the background start waits (the main window can be handed over meanwhile).
    std::atomic_bool holdInit{false};
    QList<int> codecPriorities;
    QList<QQuickWindow *> windows;

    Capabilities capabilities() const override { return Capabilities{true, true, true, backgroundInit}; }
    VideoReceiver *createReceiver(QObject *) override { return nullptr; }
    GStreamer::Environment::ValidationResult prepareEnvironment() override { return {}; }
    bool initialize(const InitRequest &) override
    {
        initializeCalls.fetch_add(1);
        QDeadlineTimer deadline(60000);
        while (holdInit.load() && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
        return initResult;
    }
    bool selfTest() override { return true; }
    void setCodecPriorities(int option) override { codecPriorities.append(option); }
    QList<VideoDecoder::Options> availableDecoderFamilies() const override { return {}; }
    void setDebugLevel(int) override {}
    void onMainWindowReady(QQuickWindow *window) override { windows.append(window); }
};

class ManagerTestReceiver : public VideoReceiver
{
public:
    using VideoReceiver::VideoReceiver;
    using VideoReceiver::_setState;

protected:
    void onSourceChanged() override {}
    void onActiveChanged() override {}
    void onRestart() override {}
    void onVideoOutputChanged() override {}
    void onStartRecording(const QString &, VideoReceiver::FileFormat) override {}
    void onStopRecording() override {}
};

class VideoManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void backendStart_data();
    void backendStart();
    void windowAndBackendInEitherOrder_data();
    void windowAndBackendInEitherOrder();
    void armedAndUserChoice_data();
    void armedAndUserChoice();
    void fullScreen();
    void linkLossEndsFullScreen();
    void screenshotNeedsSavePath_data();
    void screenshotNeedsSavePath();
    void screenshotOfThermalStreamAlone();
    void usbCameraAsSource();
    void qtMultimediaBackendMakesItsReceiver();
    void camerasSeeTheProcessWideManager();

private:
    // A manager whose slots have fake receivers, with a UDP source set in the settings.
    struct Rig
    {
        VideoSettings settings;
        ManagerTestBackend backend;
        VideoManager manager{&settings, &backend};
        Vehicle vehicle{nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR};

        Rig()
        {
            backend.backgroundInit = false;
            manager.setReceiverFactory([](QObject *parent) { return new ManagerTestReceiver(parent); });
        }
    };
    static void start(Rig &rig, bool withSource = true);
    static ManagerTestReceiver *receiverOf(VideoStreamController *controller) { return static_cast<ManagerTestReceiver *>(controller->receiver()); }
    static QSet<QString> filesUnder(const QString &path);
    static bool primaryActive(const Rig &rig) { return rig.manager.primaryStream()->receiver()->active(); }
};

QSet<QString> VideoManagerTest::filesUnder(const QString &path)
{
    QSet<QString> files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.insert(it.next());
    }
    return files;
}

void VideoManagerTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_VideoManager"));
    SettingsTestHelpers::createCorePlugin();
    SettingsManager *settings = SettingsTestHelpers::freshManager();
    // Vehicles are heard only on the links a test makes; none binds the auto-connect port.
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    settings->autoConnectSettings()->udpListenPort()->setRawValue(1);
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    Vehicle::setInitialConnectEnabled(false);
}

void VideoManagerTest::init()
{
    SettingsTestHelpers::resetStore();
}

void VideoManagerTest::start(Rig &rig, bool withSource)
{
    rig.settings.streamEnabled()->setRawValue(true);
    if (withSource) {
        rig.settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:5600"));
        rig.settings.videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    } else {
        rig.settings.videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    }
    rig.manager.startVideoBackendInit();
    QCOMPARE(rig.manager.backendInitState(), VideoManager::BackendInitState::Ready);
    rig.manager._createVideoReceivers();
    QVERIFY(rig.manager.primaryStream()->receiver());
}

void VideoManagerTest::backendStart_data()
{
    QTest::addColumn<bool>("backgroundInit");
    QTest::addColumn<bool>("initResult");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("initializeCalls");
    QTest::addColumn<int>("codecCalls");
    // A backend that needs no background start is ready at once and never initialised here.
    QTest::newRow("no background start") << false << true << int(VideoManager::BackendInitState::Ready) << 0 << 0;
    QTest::newRow("started in the background") << true << true << int(VideoManager::BackendInitState::Ready) << 1 << 1;
    QTest::newRow("start fails") << true << false << int(VideoManager::BackendInitState::Failed) << 1 << 0;
}

void VideoManagerTest::backendStart()
{
    QFETCH(bool, backgroundInit);
    QFETCH(bool, initResult);
    QFETCH(int, state);
    QFETCH(int, initializeCalls);
    QFETCH(int, codecCalls);
    VideoSettings settings;
    settings.forceVideoDecoder()->setRawValue(1);
    ManagerTestBackend backend;
    backend.backgroundInit = backgroundInit;
    backend.initResult = initResult;
    VideoManager manager(&settings, &backend);
    manager.startVideoBackendInit();
    manager.startVideoBackendInit();  // a second request changes nothing
    QTRY_COMPARE_WITH_TIMEOUT(int(manager.backendInitState()), state, 30000);
    QCOMPARE(backend.initializeCalls.load(), initializeCalls);
    QCOMPARE(backend.codecPriorities.size(), codecCalls);
    if (codecCalls > 0) {
        QCOMPARE(backend.codecPriorities.first(), 1);
    }
}

void VideoManagerTest::windowAndBackendInEitherOrder_data()
{
    // Receivers are made once both the backend is ready and the main window is known, whichever
    // comes last; a backend that fails gives none.
    QTest::addColumn<bool>("backgroundInit");
    QTest::addColumn<bool>("windowFirst");
    QTest::addColumn<bool>("initResult");
    QTest::newRow("backend ready, then the window") << true << false << true;
    QTest::newRow("window, then the backend ready") << true << true << true;
    QTest::newRow("backend ready at once") << false << true << true;
    QTest::newRow("window, then the backend fails") << true << true << false;
    QTest::newRow("backend fails, then the window") << true << false << false;
}

void VideoManagerTest::windowAndBackendInEitherOrder()
{
    QFETCH(bool, backgroundInit);
    QFETCH(bool, windowFirst);
    QFETCH(bool, initResult);
    VideoSettings settings;
    ManagerTestBackend backend;
    backend.backgroundInit = backgroundInit;
    backend.initResult = initResult;
    backend.holdInit = windowFirst && backgroundInit;
    VideoManager manager(&settings, &backend);
    // Whatever happens below, the background start is let go and has ended before the backend.
    const auto finish = qScopeGuard([&backend, &manager]() {
        backend.holdInit = false;
        QFuture<bool> future = manager.backendInitFuture();
        future.waitForFinished();
    });
    int made = 0;
    manager.setReceiverFactory([&made](QObject *parent) {
        ++made;
        return new ManagerTestReceiver(parent);
    });
    QQuickWindow window;
    const auto expectedEnd = initResult ? VideoManager::BackendInitState::Ready : VideoManager::BackendInitState::Failed;
    if (!initResult) {
        QTest::ignoreMessage(QtCriticalMsg, "video initialization failed");
    }

    manager.startVideoBackendInit();
    if (windowFirst) {
        manager.init(&window);
        QCOMPARE(made, backgroundInit ? 0 : 2);
        backend.holdInit = false;
        QTRY_COMPARE_WITH_TIMEOUT(manager.backendInitState(), expectedEnd, 30000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(manager.backendInitState(), expectedEnd, 30000);
        QCOMPARE(made, 0);
        manager.init(&window);
    }

    // Both orders end alike: the window handed to the backend once, one receiver per slot.
    QCOMPARE(backend.windows, QList<QQuickWindow *>{&window});
    QCOMPARE(made, initResult ? 2 : 0);
    QCOMPARE(manager.primaryStream()->receiver() != nullptr, initResult);
    QCOMPARE(manager.thermalStream()->receiver() != nullptr, initResult);
    QCOMPARE(backend.initializeCalls.load(), backgroundInit ? 1 : 0);
    QCOMPARE(backend.codecPriorities.size(), (initResult && backgroundInit) ? 1 : 0);

    // A second window changes nothing; nor does a late completion report.
    QQuickWindow other;
    manager.init(&other);
    manager._onBackendInitComplete(true);
    QCOMPARE(backend.windows.size(), 1);
    QCOMPARE(made, initResult ? 2 : 0);
    QCOMPARE(manager.backendInitState(), expectedEnd);
    manager._setActiveVehicle(nullptr);
}

void VideoManagerTest::armedAndUserChoice_data()
{
    // Events in order ("arm", "disarm", "stop", "start"), the disable-when-disarmed setting and
    // whether the primary slot then plays.
    QTest::addColumn<bool>("disableWhenDisarmed");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("plays");
    const auto events = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    QTest::newRow("plays") << false << events("") << true;
    QTest::newRow("disarm, setting off") << false << events("arm disarm") << true;
    QTest::newRow("disarm, setting on") << true << events("arm disarm") << false;
    QTest::newRow("armed again") << true << events("arm disarm arm") << true;
    QTest::newRow("start while disarmed") << true << events("arm disarm start") << true;
    QTest::newRow("stopped by the user") << false << events("stop") << false;
    QTest::newRow("stopped, then armed") << true << events("stop arm") << false;
    QTest::newRow("stopped, then started") << false << events("stop start") << true;
    QTest::newRow("stopped, disarmed, started") << true << events("stop arm disarm start") << true;
}

void VideoManagerTest::armedAndUserChoice()
{
    QFETCH(bool, disableWhenDisarmed);
    QFETCH(QStringList, events);
    QFETCH(bool, plays);
    Rig rig;
    rig.settings.disableWhenDisarmed()->setRawValue(disableWhenDisarmed);
    start(rig);
    rig.manager._setActiveVehicle(&rig.vehicle);
    QTRY_VERIFY(primaryActive(rig));
    for (const QString &event : events) {
        if (event == QLatin1String("arm")) {
            rig.vehicle._applyArmedState(true);
        } else if (event == QLatin1String("disarm")) {
            rig.vehicle._applyArmedState(false);
        } else if (event == QLatin1String("stop")) {
            rig.manager.stopVideo();
        } else if (event == QLatin1String("start")) {
            rig.manager.startVideo();
        }
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(primaryActive(rig), plays);
    // Still so once every queued apply has run.
    QCoreApplication::processEvents();
    QCOMPARE(primaryActive(rig), plays);
    QCOMPARE(rig.manager.hasVideo(), !(disableWhenDisarmed && events.endsWith(QStringLiteral("disarm"))));
    rig.manager._setActiveVehicle(nullptr);
}

void VideoManagerTest::fullScreen()
{
    Rig rig;
    start(rig, false);
    QSignalSpy changed(&rig.manager, &VideoManager::fullScreenChanged);

    // Refused without a vehicle and without video.
    rig.manager.setFullScreen(true);
    QVERIFY(!rig.manager.fullScreen());
    rig.manager._setActiveVehicle(&rig.vehicle);
    rig.manager.setFullScreen(true);
    QVERIFY(!rig.manager.fullScreen());
    QCOMPARE(changed.count(), 0);

    // With both it is taken; losing the video ends it.
    rig.settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:5600"));
    rig.settings.videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    QTRY_VERIFY(rig.manager.hasVideo());
    rig.manager.setFullScreen(true);
    QVERIFY(rig.manager.fullScreen());
    rig.settings.streamEnabled()->setRawValue(false);
    QVERIFY(!rig.manager.hasVideo());
    QVERIFY(!rig.manager.fullScreen());

    // So does losing the vehicle.
    rig.settings.streamEnabled()->setRawValue(true);
    rig.manager.setFullScreen(true);
    QVERIFY(rig.manager.fullScreen());
    rig.manager._setActiveVehicle(nullptr);
    QVERIFY(!rig.manager.fullScreen());
    QCOMPARE(changed.count(), 4);
}

void VideoManagerTest::linkLossEndsFullScreen()
{
    // A scripted vehicle heartbeating on a UDP link: full screen is taken while it is heard,
    // ended when it falls silent and refused until it is heard again.
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    const auto reset = qScopeGuard([]() { QVERIFY(VehicleTestSupport::resetStation()); });
    VehicleLinkManager *links = linked.vehicle->vehicleLinkManager();
    links->setCommLostTiming(50, 500);

    Rig rig;
    start(rig);
    rig.manager._setActiveVehicle(linked.vehicle);
    QTRY_VERIFY(rig.manager.hasVideo());
    rig.manager.setFullScreen(true);
    QVERIFY(rig.manager.fullScreen());

    QSignalSpy fullScreenChanged(&rig.manager, &VideoManager::fullScreenChanged);
    linked.scripted->stop();
    QTRY_VERIFY_WITH_TIMEOUT(links->communicationLost(), 10000);
    QVERIFY(!rig.manager.fullScreen());
    QCOMPARE(fullScreenChanged.count(), 1);
    rig.manager.setFullScreen(true);
    QVERIFY(!rig.manager.fullScreen());
    QVERIFY(rig.manager.hasVideo());  // the picture itself is not taken away

    QVERIFY(linked.scripted->startUdp(static_cast<UDPConfiguration *>(linked.config.get())->localPort()));
    linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!links->communicationLost(), 10000);
    rig.manager.setFullScreen(true);
    QVERIFY(rig.manager.fullScreen());
    rig.manager._setActiveVehicle(nullptr);
    QVERIFY(!rig.manager.fullScreen());
}

void VideoManagerTest::screenshotNeedsSavePath_data()
{
    // The save path: empty, one that cannot be a folder (under a plain file), a folder.
    QTest::addColumn<QString>("savePath");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no save path") << QString() << false;
    QTest::newRow("save path under a file") << QStringLiteral("file/saves") << false;
    QTest::newRow("save path, nothing on display") << QStringLiteral("saves") << true;
}

void VideoManagerTest::screenshotNeedsSavePath()
{
    // Without a usable save path a screenshot is refused with a message and nothing is written
    // anywhere; with one but no picture on display nothing is written either, silently.
    QFETCH(QString, savePath);
    QFETCH(bool, usable);
    SettingsManager *settingsManager = SettingsManager::instance();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    settingsManager->appSettings()->savePath()->setRawValue(savePath.isEmpty() ? QString() : dir.filePath(savePath));
    const QSet<QString> before = filesUnder(dir.path());
    QStringList messages;
    SettingsProviders::setAppMessage([&messages](const QString &message, const QString &) { messages.append(message); });
    const auto restore = qScopeGuard([]() { SettingsProviders::setAppMessage({}); });

    Rig rig;
    start(rig);
    rig.manager._setActiveVehicle(&rig.vehicle);
    if (!usable) {
        QTest::ignoreMessage(QtWarningMsg, "Screenshot refused: no save path");
    }
    rig.manager.grabImage();
    QCOMPARE(messages, usable ? QStringList() : QStringList{QStringLiteral("Unable to save the screenshot. Photo save path must be specified in Settings.")});
    QCOMPARE(filesUnder(dir.path()), before);
    settingsManager->appSettings()->savePath()->setRawValue(QString());
    rig.manager._setActiveVehicle(nullptr);
}

void VideoManagerTest::screenshotOfThermalStreamAlone()
{
    // Only the thermal stream shows a picture: its file is written beside the requested name,
    // the primary stream writes nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    start(rig);
    mavlink_video_stream_information_t record{};
    record.type = VIDEO_STREAM_TYPE_RTPUDP;
    record.encoding = VIDEO_STREAM_ENCODING_H264;
    record.flags = VIDEO_STREAM_STATUS_FLAGS_THERMAL | VIDEO_STREAM_STATUS_FLAGS_RUNNING;
    qstrncpy(record.uri, "5601", sizeof(record.uri));
    MOXVideoStreamInfo thermalInfo(record);
    rig.manager.thermalStream()->setStreamInfo(&thermalInfo);
    QTRY_VERIFY(rig.manager.hasThermal());

    QVideoSink primarySink;
    QVideoSink thermalSink;
    // A flat 32x24 picture.
    QVideoFrame picture(QVideoFrameFormat(QSize(32, 24), QVideoFrameFormat::Format_RGBA8888));
    QVERIFY(picture.map(QVideoFrame::WriteOnly));
    memset(picture.bits(0), 0x80, size_t(picture.mappedBytes(0)));
    picture.unmap();
    thermalSink.setVideoFrame(picture);
    QQuickItem primaryOutput;
    QQuickItem thermalOutput;
    primaryOutput.setProperty("videoSink", QVariant::fromValue(&primarySink));
    thermalOutput.setProperty("videoSink", QVariant::fromValue(&thermalSink));
    rig.manager.primaryStream()->registerVideoOutput(&primaryOutput);
    rig.manager.thermalStream()->registerVideoOutput(&thermalOutput);
    receiverOf(rig.manager.primaryStream())->_setState(VideoReceiver::Connecting);
    receiverOf(rig.manager.thermalStream())->_setState(VideoReceiver::Streaming);

    const QString path = dir.filePath(QStringLiteral("shot.jpg"));
    rig.manager.grabImage(path);
    QVERIFY(!QFileInfo::exists(path));
    const QImage thermal(dir.filePath(QStringLiteral("shot.thermalVideo.jpg")));
    QCOMPARE(thermal.size(), QSize(32, 24));
    QCOMPARE(filesUnder(dir.path()).size(), 1);

    // Both streaming: both files.
    primarySink.setVideoFrame(picture);
    receiverOf(rig.manager.primaryStream())->_setState(VideoReceiver::Streaming);
    rig.manager.grabImage(dir.filePath(QStringLiteral("both.jpg")));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("both.jpg"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("both.thermalVideo.jpg"))));
    rig.manager.thermalStream()->setStreamInfo(nullptr);
}

void VideoManagerTest::usbCameraAsSource()
{
    UVCCameraController::setDeviceList([]() {
        return QList<UVCCameraDevice>{UVCCameraDevice{"usb-7", QStringLiteral("Front camera"), {}, QCameraDevice()}};
    });
    {
        Rig rig;
        start(rig, false);
        QVERIFY(!rig.manager.isUvc());
        QCOMPARE(rig.manager.uvcCamera()->deviceName(), QString());

        QSignalSpy isUvc(&rig.manager, &VideoManager::isUvcChanged);
        rig.settings.videoSource()->setRawValue(QStringLiteral("Front camera"));
        QVERIFY(rig.manager.isUvc());
        QCOMPARE(isUvc.count(), 1);
        QVERIFY(rig.manager.hasVideo());
        QVERIFY(!rig.manager.isStreamSource());
        QCOMPARE(rig.manager.uvcVideoSourceID(), QStringLiteral("Front camera"));
        QCOMPARE(rig.manager.uvcCamera()->deviceName(), QStringLiteral("Front camera"));
        QVERIFY(rig.manager.uvcCamera()->camera());

        rig.settings.uvcCameraRotation()->setRawValue(270);
        rig.settings.uvcCameraMirror()->setRawValue(true);
        QCOMPARE(rig.manager.uvcCamera()->relay()->rotation(), 270);
        QVERIFY(rig.manager.uvcCamera()->relay()->mirror());
        rig.settings.uvcZoom()->setRawValue(2.5);
        QCOMPARE(rig.manager.uvcCamera()->controls().zoom, 2.5F);

        // A name that is no video input is not a USB camera.
        rig.settings.videoSource()->setRawValue(QStringLiteral("Back camera"));
        QVERIFY(!rig.manager.isUvc());
        QCOMPARE(rig.manager.uvcCamera()->deviceName(), QString());

        rig.settings.videoSource()->setRawValue(QStringLiteral("Front camera"));
        rig.manager.cleanup();
        QCOMPARE(rig.manager.uvcCamera()->deviceName(), QString());
        QVERIFY(!rig.manager.uvcCamera()->camera());
    }
    UVCCameraController::setDeviceList(nullptr);
}

void VideoManagerTest::qtMultimediaBackendMakesItsReceiver()
{
    VideoSettings settings;
    ManagerTestBackend backend;
    backend.backgroundInit = false;
    settings.videoBackend()->setRawValue(VideoSettings::VideoBackendQtMultimedia);
    VideoManager manager(&settings, &backend);
    manager.startVideoBackendInit();
    manager._createVideoReceivers();
    QVERIFY(qobject_cast<QtMultimediaVideoReceiver *>(manager.primaryStream()->receiver()));
    QVERIFY(qobject_cast<QtMultimediaVideoReceiver *>(manager.thermalStream()->receiver()));
    QCOMPARE(manager.primaryStream()->receiver()->parent(), manager.primaryStream());
}


void VideoManagerTest::camerasSeeTheProcessWideManager()
{
    // A manager made on its own (as the rigs are) is not the station's video.
    {
        Rig rig;
        QVERIFY(!CameraVideoFeed::current() || CameraVideoFeed::current()->parent() != &rig.manager);
    }
    VideoManager *manager = VideoManager::instance();
    CameraVideoFeed *feed = CameraVideoFeed::current();
    QVERIFY(feed);
    QCOMPARE(feed->parent(), manager);
    QCOMPARE(feed->hasVideo(), manager->hasVideo());
    QCOMPARE(feed->decoding(), manager->decoding());
    QCOMPARE(feed->recording(), manager->recording());
    QSignalSpy recording(feed, &CameraVideoFeed::recordingChanged);
    QSignalSpy hasVideo(feed, &CameraVideoFeed::hasVideoChanged);
    emit manager->recordingChanged(true);
    emit manager->hasVideoChanged();
    QCOMPARE(recording.count(), 1);
    QCOMPARE(recording.first().first().toBool(), true);
    QCOMPARE(hasVideo.count(), 1);
}

QTEST_MAIN(VideoManagerTest)
#include "tst_VideoManager.moc"
