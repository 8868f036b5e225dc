// The painted video output, which shows a stream while Qt Quick draws with its software scene
// graph or on OpenGL through a CPU rasteriser: where the picture lies by fill mode (and the size it
// logs for the benchmarks that show the same stream beside it), and a running
// pipeline's frames on the window's pixels (the display element then offers packed RGB, which its
// converter makes from YUV), a new colour of the stream included. The OpenGL case runs this
// executable again with MOX_TEST_OPENGL_SCENE set, since a process has one kind of scene graph.

#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <gst/gst.h>

#include <memory>

#include "GstHwBuffers.h"
#include "GstMoxVideoSinkBin.h"
#include "MOXQVideoSinkController.h"
#include "PaintedVideoOutput.h"
#include "VideoChildWindow.h"
#include "VideoOverlap.h"
#include "ScreenshotTestSupport.h"
#include "VideoBackendTestSupport.h"

class tst_PaintedVideoOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fittedRect_data();
    void fittedRect();
    void streamDrawn_data();
    void streamDrawn();
    void streamDrawnOnOpenGl();
    void coveredAbove_data();
    void coveredAbove();
    void streamInChildWindow_data();
    void streamInChildWindow();

private:
    static constexpr int timeoutMs = 30000;
};

void tst_PaintedVideoOutput::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void tst_PaintedVideoOutput::fittedRect_data()
{
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("fillMode");
    QTest::addColumn<QRectF>("expected");
    const int fit = PaintedVideoOutput::PreserveAspectFit;
    const int crop = PaintedVideoOutput::PreserveAspectCrop;
    QTest::newRow("fit, same shape") << QSizeF(1600, 900) << QSize(640, 360) << fit << QRectF(0, 0, 1600, 900);
    QTest::newRow("fit, wider frame: bars above and below") << QSizeF(800, 800) << QSize(640, 360) << fit << QRectF(0, 175, 800, 450);
    QTest::newRow("fit, taller frame: bars left and right") << QSizeF(1600, 900) << QSize(480, 480) << fit << QRectF(350, 0, 900, 900);
    QTest::newRow("crop, wider frame overflows the sides") << QSizeF(800, 800) << QSize(640, 360) << crop
                                                           << QRectF(-311.111111, 0, 1422.222222, 800);
    QTest::newRow("stretch") << QSizeF(800, 800) << QSize(640, 360) << int(PaintedVideoOutput::Stretch) << QRectF(0, 0, 800, 800);
    QTest::newRow("no frame yet") << QSizeF(800, 600) << QSize() << fit << QRectF(0, 0, 800, 600);
}

void tst_PaintedVideoOutput::fittedRect()
{
    QFETCH(QSizeF, box);
    QFETCH(QSize, frame);
    QFETCH(int, fillMode);
    QFETCH(QRectF, expected);
    const QRectF rect = PaintedVideoOutput::fittedRect(box, frame, fillMode);
    QVERIFY2(qAbs(rect.x() - expected.x()) < 0.01 && qAbs(rect.y() - expected.y()) < 0.01 && qAbs(rect.width() - expected.width()) < 0.01
                 && qAbs(rect.height() - expected.height()) < 0.01,
             qPrintable(QStringLiteral("got %1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
}

namespace {

bool openGlRun()
{
    return !qEnvironmentVariableIsEmpty("MOX_TEST_OPENGL_SCENE");
}

/// A live YUV stream of one colour (R 0x20, G 0xc0, B 0x40), 16:9, into the station's sink bin;
/// the element is the bin's display element. Stopped and released when it goes.
struct SolidColourStream
{
    GstElement *pipeline = nullptr;
    GstElement *element = nullptr;

    SolidColourStream() = default;
    SolidColourStream(const SolidColourStream &) = delete;
    SolidColourStream &operator=(const SolidColourStream &) = delete;
    ~SolidColourStream()
    {
        if (element) {
            gst_object_unref(element);
        }
        if (pipeline) {
            (void) gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    /// Empty on success, else what failed.
    QString open()
    {
        GError *error = nullptr;
        pipeline = gst_parse_launch("videotestsrc name=source is-live=true pattern=solid-color foreground-color=0xff20c040 ! "
                                    "video/x-raw,format=I420,width=320,height=180,framerate=30/1 ! "
                                    "moxvideosinkbin name=bin sync=false",
                                    &error);
        if (error) {
            const QString failure = QString::fromUtf8(error->message);
            g_error_free(error);
            return failure;
        }
        if (!pipeline) {
            return QStringLiteral("no pipeline");
        }
        GstElement *bin = gst_bin_get_by_name(GST_BIN(pipeline), "bin");
        if (!bin) {
            return QStringLiteral("no sink bin");
        }
        element = gst_mox_video_sink_bin_get_qvideosink(bin);
        gst_object_unref(bin);
        return element ? QString() : QStringLiteral("no display element");
    }
};

} // namespace

void tst_PaintedVideoOutput::streamDrawn_data()
{
    // The window's size; a point inside the picture and one in the bar beside it (or none).
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");
    // The picture's size in window pixels as the output logs it.
    QTest::addColumn<QString>("pictureLogged");
    QTest::newRow("picture fills the window") << QSize(480, 270) << QPoint(240, 135) << QPoint(-1, -1) << QStringLiteral("video picture 480x270");
    QTest::newRow("bars above and below") << QSize(480, 400) << QPoint(240, 200) << QPoint(240, 20) << QStringLiteral("video picture 480x270");
}

void tst_PaintedVideoOutput::streamDrawn()
{
    QFETCH(QSize, windowSize);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);
    QFETCH(QString, pictureLogged);
    QLoggingCategory::setFilterRules(QStringLiteral("Video.PaintedVideoOutput.debug=true"));
    const auto rules = qScopeGuard([]() { QLoggingCategory::setFilterRules(QString()); });
    QTest::ignoreMessage(QtDebugMsg, pictureLogged.toUtf8().constData());

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(windowSize);
    // The display element learns the scene graph kind from the window it is given.
    GstHwBuffers::attachWindow(&window);
    QCOMPARE(GstHwBuffers::rendererBackend().softwareScene, !openGlRun());

    SolidColourStream colourStream;
    const QString streamFailure = colourStream.open();
    QVERIFY2(streamFailure.isEmpty(), qPrintable(streamFailure));
    GstElement *pipeline = colourStream.pipeline;
    GstElement *element = colourStream.element;

    PaintedVideoOutput output;
    // The scene's own drawing of the frames (what covers a child window is drawn that way too).
    output.setChildWindowAllowed(false);
    output.setParentItem(window.contentItem());
    output.setSize(QSizeF(windowSize));
    QSignalSpy frames(output.videoSink(), &QVideoSink::videoFrameChanged);
    auto controller = std::make_unique<MOXQVideoSinkController>(element, nullptr);
    controller->setVideoSink(QPointer<QVideoSink>(output.videoSink()));
    controller->setOutputItem(&output);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (openGlRun()) {
        QTRY_VERIFY_WITH_TIMEOUT(window.isSceneGraphInitialized(), timeoutMs);
        if (!GstHwBuffers::rendererBackend().softwareRasteriser) {
            QSKIP("OpenGL on a GPU shows the stream through Qt's VideoOutput, not the painted output");
        }
    }
    QCOMPARE(gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE, false);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, timeoutMs);

    // The element took packed RGB, made by the bin's converter.
    GstPad *pad = gst_element_get_static_pad(element, "sink");
    GstCaps *caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    QVERIFY(caps);
    const QString format = QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "format"));
    gst_caps_unref(caps);
    QCOMPARE(format, QStringLiteral("BGRx"));

    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
    };
    const QColor stream(0x20, 0xc0, 0x40);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), near(shot.pixelColor(inside), stream)), timeoutMs);
    if (outside.x() >= 0) {
        QVERIFY2(!near(shot.pixelColor(outside), stream), "the picture is drawn over the bar its fill mode leaves");
    }

    // A new colour of the same stream reaches the window (the picture is replaced, not kept).
    GstElement *source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    QVERIFY(source);
    g_object_set(source, "foreground-color", guint(0xffc02060), nullptr);
    gst_object_unref(source);
    const QColor changed(0xc0, 0x20, 0x60);
    QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), near(shot.pixelColor(inside), changed)), timeoutMs);
    controller.reset();
}

void tst_PaintedVideoOutput::streamDrawnOnOpenGl()
{
    if (openGlRun()) {
        QSKIP("this is the OpenGL run itself");
    }
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOX_TEST_OPENGL_SCENE"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("streamDrawn")});
    QVERIFY(run.waitForStarted());
    // Within the test's own time limit, so that a hung run still shows its output.
    QVERIFY(run.waitForFinished(3 * timeoutMs));
    const QByteArray output = run.readAll();
    QVERIFY2((run.exitStatus() == QProcess::NormalExit) && (run.exitCode() == 0), output.constData());
}

void tst_PaintedVideoOutput::coveredAbove_data()
{
    // A scene of 400x300 whose item "video" fills it; what the other items leave of it to the
    // child window.
    QTest::addColumn<QString>("items");
    QTest::addColumn<QRegion>("covered");
    QTest::newRow("an item below it (before it)") << QStringLiteral("Rectangle { x: 10; y: 10; width: 50; height: 50; color: 'red'; z: -1 }")
                                                    << QRegion();
    QTest::newRow("a sibling after it") << QStringLiteral("Rectangle { x: 10; y: 20; width: 50; height: 40; color: 'red' }") << QRegion(10, 20, 50, 40);
    QTest::newRow("a hidden one, an unfilled one without border, one faded out")
        << QStringLiteral("Rectangle { width: 50; height: 50; color: 'red'; visible: false } "
                          "Rectangle { width: 60; height: 60; color: 'transparent'; border.width: 0 } "
                          "Rectangle { width: 70; height: 70; color: 'red'; opacity: 0 }")
        << QRegion();
    QTest::newRow("an unfilled frame: its border's ring; a plain item's child")
        << QStringLiteral("Rectangle { width: 100; height: 100; color: 'transparent'; border.width: 2 } "
                          "Item { x: 200; y: 100; Rectangle { width: 40; height: 20; color: 'red' } }")
        << (QRegion(0, 0, 100, 100) - QRegion(2, 2, 96, 96) + QRegion(200, 100, 40, 20));
    QTest::newRow("cut to the area and to a clipping parent")
        << QStringLiteral("Item { x: 350; y: 250; width: 30; height: 30; clip: true; Rectangle { width: 100; height: 100; color: 'red' } } "
                          "Rectangle { x: 380; y: -10; width: 40; height: 20; color: 'red' }")
        << (QRegion(350, 250, 30, 30) + QRegion(380, 0, 20, 10));
}

void tst_PaintedVideoOutput::coveredAbove()
{
    QFETCH(QString, items);
    QFETCH(QRegion, covered);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nItem { width: 400; height: 300\n"
                                     "Item { width: 400; height: 300; Rectangle { objectName: 'video'; anchors.fill: parent; color: 'black' } }\n%1 }")
                          .arg(items)
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    const auto *video = root->findChild<QQuickItem *>(QStringLiteral("video"));
    QVERIFY(video);
    const QRectF area = VideoOverlap::visibleSceneRect(video);
    QCOMPARE(area, QRectF(0, 0, 400, 300));
    QCOMPARE(VideoOverlap::coveredAbove(video, area), covered);
}

void tst_PaintedVideoOutput::streamInChildWindow_data()
{
    QTest::addColumn<bool>("openGl");
    QTest::newRow("software scene") << false;
    QTest::newRow("OpenGL") << true;
}

// On an X server the frames go to a child window of the output's own: the screen shows them, the
// scene is not drawn again for each of them, and what lies over the picture still shows (the
// child window's mask leaves it to the scene). Run in a process of its own per scene graph kind.
void tst_PaintedVideoOutput::streamInChildWindow()
{
    QFETCH(bool, openGl);
    if (openGl != openGlRun()) {
        if (openGlRun()) {
            QSKIP("the other scene graph kind's run");
        }
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOX_TEST_OPENGL_SCENE"), QStringLiteral("1"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("streamInChildWindow:OpenGL")});
        QVERIFY(run.waitForStarted());
        QVERIFY(run.waitForFinished(3 * timeoutMs));
        const QByteArray output = run.readAll();
        QVERIFY2((run.exitStatus() == QProcess::NormalExit) && (run.exitCode() == 0), output.constData());
        return;
    }
    const QSize windowSize(480, 270);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(windowSize);
    window.setFramePosition(QPoint(0, 0));
    GstHwBuffers::attachWindow(&window);

    SolidColourStream colourStream;
    const QString streamFailure = colourStream.open();
    QVERIFY2(streamFailure.isEmpty(), qPrintable(streamFailure));
    GstElement *pipeline = colourStream.pipeline;
    GstElement *element = colourStream.element;

    PaintedVideoOutput output;
    output.setParentItem(window.contentItem());
    output.setSize(QSizeF(windowSize));
    QVERIFY(output.childWindowAllowed());
    // An item over the picture's top left corner, drawn by the scene.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { x: 20; y: 20; width: 100; height: 60; color: '#ff00ff' }", QUrl());
    std::unique_ptr<QQuickItem> cover(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(cover, qPrintable(component.errorString()));
    cover->setParentItem(window.contentItem());
    auto controller = std::make_unique<MOXQVideoSinkController>(element, nullptr);
    controller->setVideoSink(QPointer<QVideoSink>(output.videoSink()));
    controller->setOutputItem(&output);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (openGlRun()) {
        QTRY_VERIFY_WITH_TIMEOUT(window.isSceneGraphInitialized(), timeoutMs);
        if (!GstHwBuffers::rendererBackend().softwareRasteriser) {
            QSKIP("OpenGL on a GPU shows the stream through Qt's VideoOutput, not the painted output");
        }
    }
    QCOMPARE(gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE, false);
    QTRY_VERIFY_WITH_TIMEOUT(output.childWindowShown(), timeoutMs);
    QVERIFY(output.childWindow());

    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
    };
    // What the display server shows: the screen's pixels, child windows included.
    const auto screen = [&window]() { return window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height()).toImage(); };
    const QColor stream(0x20, 0xc0, 0x40);
    const QColor covering(0xff, 0x00, 0xff);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen(), near(shot.pixelColor(300, 200), stream) && near(shot.pixelColor(70, 50), covering)), timeoutMs);

    // Frames keep coming to the child window; the scene draws only now and then meanwhile.
    int sceneFrames = 0;
    const QMetaObject::Connection counting = connect(&window, &QQuickWindow::afterAnimating, [&sceneFrames]() { ++sceneFrames; });
    const quint64 drawnBefore = output.childWindow()->framesDrawn();
    QTRY_VERIFY_WITH_TIMEOUT(output.childWindow()->framesDrawn() >= drawnBefore + 30, timeoutMs);
    disconnect(counting);
    QVERIFY2(sceneFrames <= 15, qPrintable(QStringLiteral("%1 scene frames for 30 video frames").arg(sceneFrames)));

    // A new colour reaches the screen; the covering item stays on top.
    GstElement *source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    QVERIFY(source);
    g_object_set(source, "foreground-color", guint(0xffc02060), nullptr);
    gst_object_unref(source);
    const QColor changed(0xc0, 0x20, 0x60);
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen(), near(shot.pixelColor(300, 200), changed) && near(shot.pixelColor(70, 50), covering)), timeoutMs);

    // Moved and made smaller (as into the small picture), the picture follows: the screen shows
    // it in its new place and the window's own colour where it lay before.
    output.setPosition(QPointF(240, 135));
    output.setSize(QSizeF(240, 135));
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen(), near(shot.pixelColor(360, 200), changed) && near(shot.pixelColor(100, 200), Qt::black)
                                                   && near(shot.pixelColor(300, 100), Qt::black) && near(shot.pixelColor(70, 50), covering)),
                             timeoutMs);

    // Hidden, the output takes its frames back into the scene.
    output.setVisible(false);
    QVERIFY(!output.childWindowShown());
    QVERIFY(!output.childWindow()->isVisible());
    controller.reset();
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    // Before anything of Qt Quick starts: the windows of this test draw with the software scene
    // graph, or with OpenGL in the run the OpenGL case starts.
    QQuickWindow::setGraphicsApi(openGlRun() ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    tst_PaintedVideoOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PaintedVideoOutput.moc"
