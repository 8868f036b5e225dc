// Two minutes of live video in the real fly view under a virtual X server: a camera announces a
// 1280×720 30 fps RTP H.264 stream over UDP and a 640×360 thermal stream beside it, each sent by a
// gst-launch-1.0 process on loopback. The station must keep drawing both without crashing and
// without Qt's renderer ever failing to map a frame for upload (a frame written by the decoder
// while the renderer holds it makes that mapping fail, and this Qt's renderer then crashes).

#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "../VideoManager/VideoTestStreams.h"
#include "MOXCameraManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCamera.h"
#include "SettingsManager.h"
#include "VehicleCameraControl.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> uploadMapFailures{0};
QtMessageHandler previousHandler = nullptr;

// Qt's renderer reports a frame it could not map with this warning, on the render thread.
void countUploadMapFailures(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("could not map data of QVideoFrame for upload"))) {
        uploadMapFailures.fetch_add(1);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

QString senderPipeline(int width, int height, quint16 port)
{
    return QStringLiteral("videotestsrc is-live=true ! video/x-raw,format=I420,width=%1,height=%2,framerate=30/1 ! ").arg(width).arg(height)
           + VideoTestStreams::liveEncoder()
           + QStringLiteral("rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port);
}

} // namespace

class tst_FlyViewVideoSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainAndThermalStreamsForTwoMinutes();

private:
    QQuickItem *_find(const char *name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), QLatin1String(name)); }

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
};

void tst_FlyViewVideoSoak::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the soak test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewVideoSoak");
    VideoManager *manager = VideoManager::instance();
    manager->startVideoBackendInit();
    QTRY_VERIFY_WITH_TIMEOUT(manager->backendInitState() != VideoManager::BackendInitState::Initializing, 120000);
    QCOMPARE(manager->backendInitState(), VideoManager::BackendInitState::Ready);
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
    SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(VideoSettings::disabledVideoSource());

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    manager->init(_window);
    _window->setWidth(1280);
    _window->setHeight(720);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void tst_FlyViewVideoSoak::cleanupTestCase()
{
    _linked.reset();
    (void) VehicleTestSupport::resetStation();
    if (_window) {
        VideoManager::instance()->cleanup();
    }
    _engine.reset();
}

void tst_FlyViewVideoSoak::mainAndThermalStreamsForTwoMinutes()
{
    const quint16 mainPort = VideoTestStreams::freeUdpPort();
    const quint16 thermalPort = VideoTestStreams::freeUdpPort();
    QVERIFY(mainPort != thermalPort);
    VideoTestStreams::LaunchedSender mainSender;
    VideoTestStreams::LaunchedSender thermalSender;
    QVERIFY(mainSender.start(senderPipeline(1280, 720, mainPort)));
    QVERIFY(thermalSender.start(senderPipeline(640, 360, thermalPort)));

    ScriptedVehicle::Options options;
    options.systemId = 43;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    QVERIFY(_linked->start(options, QStringLiteral("Video soak vehicle")));
    VehicleTestSupport::announceConnectComplete(_linked->vehicle);
    ScriptedVehicleCamera *camera = ScriptedVehicleCamera::install(*_linked->scripted);
    camera->setHeartbeatInterval(0);
    camera->setIdentity("Aerivon", "Soak Camera", CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
    const QByteArray mainUri = QStringLiteral("udp://0.0.0.0:%1").arg(mainPort).toUtf8();
    const QByteArray thermalUri = QStringLiteral("udp://0.0.0.0:%1").arg(thermalPort).toUtf8();
    camera->addStream("Main", mainUri.constData(), false, VIDEO_STREAM_TYPE_RTPUDP);
    camera->addStream("Thermal", thermalUri.constData(), true, VIDEO_STREAM_TYPE_RTPUDP);
    camera->setHeartbeatInterval(100);
    camera->sendHeartbeat();

    VideoManager *manager = VideoManager::instance();
    VideoStreamController *primary = manager->primaryStream();
    VideoStreamController *thermal = manager->thermalStream();
    QTRY_VERIFY_WITH_TIMEOUT(manager->hasThermal(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(primary->decoding() && thermal->decoding(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(primary->videoSize(), QSize(1280, 720), 30000);

    // The video takes the window, the map goes into the small picture; the thermal picture lies
    // over the video.
    QQuickItem *video = _find("flyView_video");
    QVERIFY(video);
    QObject *pipView = video->property("pipView").value<QObject *>();
    QVERIFY(pipView);
    if (pipView->property("fullItem").value<QObject *>() != video) {
        QVERIFY(QMetaObject::invokeMethod(pipView, "swap"));
    }
    QTRY_COMPARE(pipView->property("fullItem").value<QObject *>(), static_cast<QObject *>(video));
    QTRY_VERIFY_WITH_TIMEOUT(_find("videoViewStreamOutput") && _find("thermalVideoOutput"), 20000);
    auto *mainSink = _find("videoViewStreamOutput")->property("videoSink").value<QVideoSink *>();
    auto *thermalSink = _find("thermalVideoOutput")->property("videoSink").value<QVideoSink *>();
    QVERIFY(mainSink && thermalSink);
    int mainFrames = 0;
    int thermalFrames = 0;
    int drawn = 0;
    (void) connect(mainSink, &QVideoSink::videoFrameChanged, this, [&mainFrames]() { ++mainFrames; });
    (void) connect(thermalSink, &QVideoSink::videoFrameChanged, this, [&thermalFrames]() { ++thermalFrames; });
    (void) connect(_window, &QQuickWindow::frameSwapped, this, [&drawn]() { ++drawn; });

    // Two minutes in slices of twenty seconds: in each, both pictures move on and the window is
    // drawn again; at no time does the renderer fail to map a frame.
    uploadMapFailures.store(0);
    previousHandler = qInstallMessageHandler(countUploadMapFailures);
    const auto restoreHandler = qScopeGuard([]() { (void) qInstallMessageHandler(previousHandler); });
    constexpr int slices = 6;
    for (int slice = 0; slice < slices; ++slice) {
        const int mainBefore = mainFrames;
        const int thermalBefore = thermalFrames;
        const int drawnBefore = drawn;
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 20000) {
            QTest::qWait(500);
            QVERIFY2(uploadMapFailures.load() == 0, qPrintable(QStringLiteral("the renderer could not map %1 frame(s) in slice %2")
                                                                   .arg(uploadMapFailures.load())
                                                                   .arg(slice)));
        }
        const QString counts = QStringLiteral("slice %1: %2 main frames, %3 thermal frames, %4 window frames")
                                   .arg(slice)
                                   .arg(mainFrames - mainBefore)
                                   .arg(thermalFrames - thermalBefore)
                                   .arg(drawn - drawnBefore);
        qInfo().noquote() << counts;
        // Loose floors: a loaded machine drops frames, a stalled picture shows none at all.
        QVERIFY2(mainFrames - mainBefore >= 20, qPrintable(counts));
        QVERIFY2(thermalFrames - thermalBefore >= 20, qPrintable(counts));
        QVERIFY2(drawn - drawnBefore >= 10, qPrintable(counts));
        QVERIFY(primary->decoding() && thermal->decoding());
    }

    // Still the test picture at the end: its colour bars fill the fitted picture.
    QTest::qWait(200);
    const QImage picture = _window->grabWindow();
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    if (QDir().mkpath(outputDir)) {
        (void) picture.save(outputDir + QStringLiteral("/flyview_video_soak.png"));
    }
    QQuickItem *output = _find("videoViewStreamOutput");
    const QRectF fitted = output->mapRectToScene(output->property("contentRect").toRectF());
    const QImage content = picture.copy(fitted.toRect().intersected(picture.rect()));
    QVERIFY2(ScreenshotTestSupport::distinctColors(content) >= 8, qPrintable(QString::number(ScreenshotTestSupport::distinctColors(content))));
    QCOMPARE(uploadMapFailures.load(), 0);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewVideoSoak"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewVideoSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewVideoSoak.moc"
