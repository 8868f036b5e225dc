// The fly view's USB camera output and the toolbar's USB camera statistics under a virtual X
// server. No camera exists here: a device described by hand is chosen as the video source and a
// timer feeds synthetic frames into the camera's frame relay, as the capture session would. The
// pictures go to <build>/screenshots (and to MOX_SCREENSHOT_COPY_DIR when that is set).

#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"
#include "UVCCameraController.h"
#include "UVCFrameRelay.h"
#include "UVCStreamMonitor.h"
#include "VideoManager.h"
#include "VideoSettings.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

namespace {

const QString fakeCameraName = QStringLiteral("Synthetic USB camera");
constexpr QSize frameSize(320, 240);
constexpr qreal frameRate = 25.0;

// Four quadrants, one colour each, so that every rotation and mirror gives another picture.
enum Quadrant { TopLeft, TopRight, BottomLeft, BottomRight };
const QColor quadrantColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};

QVideoFrame quadrantFrame()
{
    QVideoFrameFormat format(frameSize, QVideoFrameFormat::Format_RGBA8888);
    format.setFrameRate(frameRate);
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return QVideoFrame();
    }
    for (int y = 0; y < frameSize.height(); ++y) {
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < frameSize.width(); ++x) {
            const int quadrant = (y < frameSize.height() / 2 ? 0 : 2) + (x < frameSize.width() / 2 ? 0 : 1);
            const QColor colour = quadrantColours[quadrant];
            line[x * 4 + 0] = uchar(colour.red());
            line[x * 4 + 1] = uchar(colour.green());
            line[x * 4 + 2] = uchar(colour.blue());
            line[x * 4 + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// The camera's stand-in: a new frame into the relay's input sink at the camera's rate, from the
// GUI thread (the relay then delivers at once).
class SyntheticCamera
{
public:
    explicit SyntheticCamera(UVCFrameRelay *relay)
    {
        _timer.setInterval(int(1000 / frameRate));
        QObject::connect(&_timer, &QTimer::timeout, [relay]() { relay->inputSink()->setVideoFrame(quadrantFrame()); });
        _timer.start();
    }

private:
    QTimer _timer;
};

// Every channel within a margin of the expected colour.
bool closeTo(QColor seen, QColor expected)
{
    constexpr int margin = 48;
    return (qAbs(seen.red() - expected.red()) <= margin) && (qAbs(seen.green() - expected.green()) <= margin)
           && (qAbs(seen.blue() - expected.blue()) <= margin);
}

} // namespace

class tst_UVCCameraScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void orientedPicture_data();
    void orientedPicture();
    void statisticsGroup();

private:
    bool _save(const QString &name, QImage *image = nullptr);
    QQuickItem *_find(const char *name) const
    {
        return MainWindowTestSupport::findVisibleItem(_window->contentItem(), QLatin1String(name));
    }
    QQuickItem *_uvcOutput() const;

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QString _outputDir;
    std::unique_ptr<SyntheticCamera> _camera;
};

bool tst_UVCCameraScreenshot::_save(const QString &name, QImage *image)
{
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

QQuickItem *tst_UVCCameraScreenshot::_uvcOutput() const
{
    QQuickItem *loader = _find("videoViewUvcLoader");
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

void tst_UVCCameraScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_UVCCameraScreenshot");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    UVCCameraController::setDeviceList([]() {
        UVCCameraFormat format{frameSize, float(frameRate), QVideoFrameFormat::Format_RGBA8888, QCameraFormat()};
        return QList<UVCCameraDevice>{UVCCameraDevice{"synthetic-0", fakeCameraName, {format}, QCameraDevice()}};
    });
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    settings->videoFit()->setRawValue(VideoSettings::VideoFitNoCrop);
    settings->uvcCameraRotation()->setRawValue(0);
    settings->uvcCameraMirror()->setRawValue(false);

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    VideoManager *manager = VideoManager::instance();
    manager->init(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    settings->videoSource()->setRawValue(fakeCameraName);
    QTRY_VERIFY_WITH_TIMEOUT(manager->isUvc(), 10000);
    UVCCameraController *camera = manager->uvcCamera();
    QCOMPARE(camera->deviceName(), fakeCameraName);

    // The video takes the window, the map goes into the small picture.
    QTRY_VERIFY_WITH_TIMEOUT(_find("flyView_video") != nullptr, 20000);
    QQuickItem *video = _find("flyView_video");
    QObject *pipView = video->property("pipView").value<QObject *>();
    QVERIFY(pipView);
    if (pipView->property("fullItem").value<QObject *>() != video) {
        QVERIFY(QMetaObject::invokeMethod(pipView, "swap"));
    }
    QTRY_COMPARE(pipView->property("fullItem").value<QObject *>(), static_cast<QObject *>(video));

    // The fly view's USB output registered itself: the relay and the monitor work on its sink.
    QTRY_VERIFY_WITH_TIMEOUT(_uvcOutput() != nullptr, 10000);
    QVideoSink *displaySink = _uvcOutput()->property("videoSink").value<QVideoSink *>();
    QVERIFY(displaySink);
    QTRY_COMPARE_WITH_TIMEOUT(camera->relay()->target(), displaySink, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(camera->monitor()->attached(), 10000);
    _camera = std::make_unique<SyntheticCamera>(camera->relay());
}

void tst_UVCCameraScreenshot::cleanupTestCase()
{
    _camera.reset();
    if (_window) {
        VideoSettings *settings = SettingsManager::instance()->videoSettings();
        settings->uvcCameraRotation()->setRawValue(0);
        settings->uvcCameraMirror()->setRawValue(false);
        settings->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
        VideoManager::instance()->cleanup();
    }
    _engine.reset();
    UVCCameraController::setDeviceList(nullptr);
}

void tst_UVCCameraScreenshot::orientedPicture_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirror");
    // Colour index (red, green, blue, white) expected in the top-left, top-right, bottom-left and
    // bottom-right quadrants of the displayed picture: turned clockwise, then mirrored left-right.
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("file");
    QTest::newRow("upright") << 0 << false << QList<int>{0, 1, 2, 3} << QStringLiteral("uvc_camera_upright.png");
    QTest::newRow("turned 90") << 90 << false << QList<int>{2, 0, 3, 1} << QStringLiteral("uvc_camera_rot90.png");
    QTest::newRow("turned 180") << 180 << false << QList<int>{3, 2, 1, 0} << QStringLiteral("uvc_camera_rot180.png");
    QTest::newRow("turned 270") << 270 << false << QList<int>{1, 3, 0, 2} << QStringLiteral("uvc_camera_rot270.png");
    QTest::newRow("mirrored") << 0 << true << QList<int>{1, 0, 3, 2} << QStringLiteral("uvc_camera_mirror.png");
    QTest::newRow("turned 90 and mirrored") << 90 << true << QList<int>{0, 2, 1, 3} << QStringLiteral("uvc_camera_rot90_mirror.png");
}

void tst_UVCCameraScreenshot::orientedPicture()
{
    QFETCH(int, rotation);
    QFETCH(bool, mirror);
    QFETCH(QList<int>, expected);
    QFETCH(QString, file);

    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->uvcCameraRotation()->setRawValue(rotation);
    settings->uvcCameraMirror()->setRawValue(mirror);
    UVCFrameRelay *relay = VideoManager::instance()->uvcCamera()->relay();
    QCOMPARE(relay->rotation(), rotation);
    QCOMPARE(relay->mirror(), mirror);

    QQuickItem *output = _uvcOutput();
    QVERIFY(output);
    // The picture's shape follows the rotation.
    const bool sideways = (rotation % 180) != 0;
    const QSizeF shown = sideways ? QSizeF(frameSize.height(), frameSize.width()) : QSizeF(frameSize);
    QTRY_COMPARE_WITH_TIMEOUT(QSizeF(output->implicitWidth(), output->implicitHeight()), shown, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(output->property("contentRect").toRectF().width() > 0, 10000);

    QImage picture;
    QVERIFY(_save(file, &picture));
    const QRectF content = output->mapRectToScene(output->property("contentRect").toRectF());
    const qreal ratio = picture.width() / qreal(_window->width());
    const qreal contentRatio = content.width() / content.height();
    QVERIFY2(qAbs(contentRatio - shown.width() / shown.height()) < 0.02, qPrintable(QString::number(contentRatio)));
    const QPointF centres[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int quadrant = TopLeft; quadrant <= BottomRight; ++quadrant) {
        const QPointF point(content.left() + centres[quadrant].x() * content.width(), content.top() + centres[quadrant].y() * content.height());
        const QColor seen = picture.pixelColor((point * ratio).toPoint());
        const QColor want = quadrantColours[expected.at(quadrant)];
        QVERIFY2(closeTo(seen, want), qPrintable(QStringLiteral("quadrant %1: seen %2, expected %3").arg(quadrant).arg(seen.name(), want.name())));
    }
}

void tst_UVCCameraScreenshot::statisticsGroup()
{
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->uvcCameraRotation()->setRawValue(90);
    settings->uvcCameraMirror()->setRawValue(false);
    UVCStreamMonitor *monitor = VideoManager::instance()->uvcCamera()->monitor();
    QTRY_VERIFY_WITH_TIMEOUT(monitor->stats().valid, 15000);

    // With no network stream measured, the toolbar's video indicator stands for the USB camera.
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_videoStreamIndicator") != nullptr, 20000);
    QQuickItem *fps = _find("toolbar_videoStreamFps");
    QVERIFY(fps);
    QTRY_VERIFY_WITH_TIMEOUT(fps->property("text").toString().endsWith(QStringLiteral(" fps")), 10000);
    QVERIFY2(fps->property("text").toString() != QStringLiteral("0 fps"), qPrintable(fps->property("text").toString()));
    QQuickItem *indicator = _find("toolbar_videoStreamIndicator");
    const QPointF centre = indicator->mapToScene(QPointF(indicator->width() / 2, indicator->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_uvcCameraStats") != nullptr, 10000);
    // The network stream's group stays hidden: it has nothing measured.
    QVERIFY(!_find("toolbar_videoStreamStats"));

    QQuickItem *rateRow = _find("uvcStatsFrameRate");
    QVERIFY(rateRow);
    // "<measured> fps (camera 25 fps)": the measured rate, then the rate the frames carry.
    const QRegularExpression rateText(QStringLiteral("^(\\d+\\.\\d) fps \\(camera 25 fps\\)$"));
    QTRY_VERIFY_WITH_TIMEOUT(rateText.match(rateRow->property("labelText").toString()).hasMatch(), 10000);
    const double measured = rateText.match(rateRow->property("labelText").toString()).captured(1).toDouble();
    // A loaded machine may drop timer ticks; the rate must still be a real one.
    QVERIFY2(measured > 2.0 && measured <= frameRate + 5.0, qPrintable(rateRow->property("labelText").toString()));

    // The frame's own size and pixel format: the monitor measures frames, not the turned picture.
    QQuickItem *videoRow = _find("uvcStatsVideo");
    QVERIFY(videoRow);
    QCOMPARE(videoRow->property("labelText").toString(), QStringLiteral("320 × 240 RGBA8888"));
    QQuickItem *path = _find("uvcStatsDisplayPath");
    QVERIFY(path);
    QCOMPARE(path->property("labelText").toString(), QStringLiteral("CPU"));
    QQuickItem *uptime = _find("uvcStatsUptime");
    QVERIFY(uptime);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(uptime->property("labelText").toString()).hasMatch(),
             qPrintable(uptime->property("labelText").toString()));
    // A device described by hand has no system description, so the camera row stays hidden;
    // it carries the monitor's name whenever there is one.
    QCOMPARE(_find("uvcStatsCamera") != nullptr, !monitor->cameraName().isEmpty());
    QVERIFY(_save(QStringLiteral("uvc_camera_statistics.png")));

    // Without frames the statistics go away once the camera's output is gone.
    _camera.reset();
    settings->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    QTRY_VERIFY_WITH_TIMEOUT(!VideoManager::instance()->isUvc(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!monitor->stats().valid, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_find("toolbar_uvcCameraStats") == nullptr, 10000);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_UVCCameraScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_UVCCameraScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UVCCameraScreenshot.moc"
