// The fly view's live video under a virtual X server: a UDP H.264 test stream on loopback fills
// the window, and the toolbar's video indicator opens the stream's statistics. The pictures go to
// <build>/screenshots (and to MOX_SCREENSHOT_COPY_DIR when that is set).

#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "../VideoManager/VideoTestStreams.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

// Brings up the video backend and the real main window once, then runs one test that follows a
// stream from a loopback sender, through the video settings, to decoded frames, the picture on
// screen and the toolbar's statistics. The setup leaves the video source disabled, so the test
// decides when the stream begins, after its sender is running. Checks of the screen find items by
// name in the window's visible item tree. The cleanup disables the source and shuts the video
// manager down before the engine takes the window with it.
class tst_FlyViewVideoScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveStreamWithStatistics();

private:
    // The grabbed picture reaches the caller through image even when writing fails; the result
    // tells only whether the file in _outputDir was written.
    bool _save(const QString &name, QImage *image = nullptr);
    QQuickItem *_find(const char *name) const
    {
        return MainWindowTestSupport::findVisibleItem(_window->contentItem(), QLatin1String(name));
    }

    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Owned by _engine, so it dangles once the engine is reset; it stays null when the setup ends
    // early.
    QQuickWindow *_window = nullptr;
    QString _outputDir;
};

bool tst_FlyViewVideoScreenshot::_save(const QString &name, QImage *image)
{
    // Runs the event loop for a moment so that pending changes are drawn before the grab.
    QTest::qWait(400);
    const QImage grabbed = _window->grabWindow();
    if (image) {
        *image = grabbed;
    }
    const QString copyDir = qEnvironmentVariable("MOX_SCREENSHOT_COPY_DIR");
    if (!copyDir.isEmpty() && QDir().mkpath(copyDir)) {
        (void) grabbed.save(copyDir + QLatin1Char('/') + name);
    }
    return grabbed.save(_outputDir + QLatin1Char('/') + name);
}

void tst_FlyViewVideoScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewVideoScreenshot");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    VideoManager *manager = VideoManager::instance();
    manager->startVideoBackendInit();
    // A failed start also leaves Initializing, so it ends this wait at once and is reported by the
    // comparison below.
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
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void tst_FlyViewVideoScreenshot::cleanupTestCase()
{
    // Still null if the setup failed or skipped before loading the window.
    if (_window) {
        // Also covers a test that failed halfway and returned before disabling the source itself.
        SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
        VideoManager::instance()->cleanup();
    }
    _engine.reset();
}

void tst_FlyViewVideoScreenshot::liveStreamWithStatistics()
{
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::UdpSender sender(port);
    QVERIFY(sender.running());
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(port));
    settings->videoFit()->setRawValue(VideoSettings::VideoFitNoCrop);
    settings->gridLines()->setRawValue(true);
    // Set last, so that the address and display options are in place when the source is switched
    // on.
    settings->videoSource()->setRawValue(VideoSettings::udp264VideoSource());

    VideoStreamController *stream = VideoManager::instance()->primaryStream();
    QTRY_VERIFY_WITH_TIMEOUT(stream->decoding(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(stream->stats().valid, 30000);

    // The video takes the window, the map goes into the small picture.
    QQuickItem *video = _find("flyView_video");
    QVERIFY(video);
    QObject *pipView = video->property("pipView").value<QObject *>();
    QVERIFY(pipView);
    // The swap is a toggle: calling it with the video already full would send the video to the
    // small picture.
    if (pipView->property("fullItem").value<QObject *>() != video) {
        QVERIFY(QMetaObject::invokeMethod(pipView, "swap"));
    }
    QTRY_COMPARE(pipView->property("fullItem").value<QObject *>(), static_cast<QObject *>(video));
    QQuickItem *output = _find("videoViewStreamOutput");
    QVERIFY(output);
    // Decoding alone does not prove that a frame reached this output; its source rectangle stays
    // empty until one does.
    QTRY_VERIFY_WITH_TIMEOUT(output->property("sourceRect").toRectF().width() > 0, 30000);

    // The test pattern's colour bars show inside the fitted picture.
    QImage picture;
    QVERIFY(_save(QStringLiteral("flyview_video_live.png"), &picture));
    // The content rectangle leaves out the bars beside the picture. If the output filled the 1400
    // by 860 window, a 320 by 240 video would be scaled by 860/240 to about 1147 by 860, leaving
    // about 127 pixels on each side.
    const QRectF fitted = output->mapRectToScene(output->property("contentRect").toRectF());
    // Clipped because copying beyond the image would add blank pixels, which could count as
    // another colour.
    const QImage content = picture.copy(fitted.toRect().intersected(picture.rect()));
    QVERIFY2(ScreenshotTestSupport::distinctColors(content) >= 8, qPrintable(QString::number(ScreenshotTestSupport::distinctColors(content))));

    // The toolbar's video indicator opens the statistics group.
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_videoStreamIndicator") != nullptr, 20000);
    QQuickItem *indicator = _find("toolbar_videoStreamIndicator");
    // The click needs window coordinates, so the item's own centre is mapped to the scene first.
    const QPointF centre = indicator->mapToScene(QPointF(indicator->width() / 2, indicator->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_videoStreamStats") != nullptr, 10000);
    QQuickItem *frameRate = _find("videoStatsFrameRate");
    QVERIFY(frameRate);
    // Only the unit is checked, as the measured rate varies with the machine's load.
    QTRY_VERIFY_WITH_TIMEOUT(frameRate->property("labelText").toString().endsWith(QStringLiteral(" fps")), 10000);
    QQuickItem *videoRow = _find("videoStatsVideo");
    QVERIFY(videoRow);
    QVERIFY2(videoRow->property("labelText").toString().startsWith(QStringLiteral("320 × 240")), qPrintable(videoRow->property("labelText").toString()));
    QVERIFY(_find("videoStatsUrl"));
    QVERIFY(_save(QStringLiteral("flyview_video_statistics.png")));

    settings->gridLines()->setRawValue(false);
    settings->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    // The sender lives until this function returns, so decoding must stop because of the setting,
    // not for lack of packets.
    QTRY_VERIFY_WITH_TIMEOUT(!stream->decoding(), 30000);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when constructed. A code
    // of zero or more is the rerun's result and is passed on; a negative one means the test runs
    // in this process.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewVideoScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewVideoScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewVideoScreenshot.moc"
