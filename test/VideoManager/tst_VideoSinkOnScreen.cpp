// The display element of a running pipeline follows the window of its output item on a real X
// display: it draws only while the item sits in a shown window that is not minimised, and a
// detached element stays off whatever the window does. Frames are counted where they end.

#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <gst/gst.h>

#include <memory>

#include "GstMoxVideoSinkBin.h"
#include "MOXQVideoSinkController.h"
#include "ScreenshotTestSupport.h"
#include "VideoBackendTestSupport.h"

class tst_VideoSinkOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void activeFollowsWindow();

private:
    static constexpr int timeoutMs = 30000;
};

void tst_VideoSinkOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void tst_VideoSinkOnScreen::activeFollowsWindow()
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch("videotestsrc is-live=true ! video/x-raw,width=64,height=48,framerate=30/1 ! "
                                            "moxvideosinkbin name=bin sync=false",
                                            &error);
    QVERIFY2(pipeline && !error, error ? error->message : "no pipeline");
    const auto stopPipeline = qScopeGuard([pipeline]() {
        (void) gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
    GstElement *bin = gst_bin_get_by_name(GST_BIN(pipeline), "bin");
    QVERIFY(bin);
    GstElement *element = gst_mox_video_sink_bin_get_qvideosink(bin);
    gst_object_unref(bin);
    QVERIFY(element);
    const auto releaseElement = qScopeGuard([element]() { gst_object_unref(element); });
    const auto active = [element]() {
        gboolean value = FALSE;
        g_object_get(element, "active", &value, nullptr);
        return value == TRUE;
    };
    const auto counter = [element](const char *name) {
        guint64 value = 0;
        g_object_get(element, name, &value, nullptr);
        return value;
    };

    QVideoSink sink;
    QSignalSpy shown(&sink, &QVideoSink::videoFrameChanged);
    QQuickWindow window;
    window.setTitle(QStringLiteral("video sink on screen"));
    window.resize(320, 240);
    QQuickItem item;
    auto controller = std::make_unique<MOXQVideoSinkController>(element, nullptr);
    controller->setVideoSink(QPointer<QVideoSink>(&sink));
    controller->setOutputItem(&item);
    QCOMPARE(gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE, false);

    // An item in no window: the element drops every frame.
    QVERIFY(!active());
    QTRY_VERIFY_WITH_TIMEOUT(counter("frames-dropped") >= 5, timeoutMs);
    QCOMPARE(counter("frames-delivered"), guint64(0));

    // In a window shown on the display: frames reach the sink.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    item.setParentItem(window.contentItem());
    QTRY_VERIFY(active());
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3, timeoutMs);

    // Minimised: nothing more is delivered (a frame already past the check may still arrive)
    // while the source goes on.
    window.showMinimized();
    QTRY_VERIFY(!active());
    const guint64 deliveredWhileMinimised = counter("frames-delivered");
    const guint64 droppedWhileMinimised = counter("frames-dropped");
    QTRY_VERIFY_WITH_TIMEOUT(counter("frames-dropped") >= droppedWhileMinimised + 5, timeoutMs);
    QVERIFY(counter("frames-delivered") <= deliveredWhileMinimised + 1);

    // Restored: frames flow again.
    window.showNormal();
    QTRY_VERIFY(active());
    const guint64 deliveredAfterRestore = counter("frames-delivered");
    QTRY_VERIFY_WITH_TIMEOUT(counter("frames-delivered") >= deliveredAfterRestore + 3, timeoutMs);

    // Hidden and shown again.
    window.hide();
    QTRY_VERIFY(!active());
    window.show();
    QTRY_VERIFY(active());

    // Moved to another window, which is not shown yet.
    QQuickWindow other;
    other.resize(200, 150);
    item.setParentItem(other.contentItem());
    QTRY_VERIFY(!active());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTRY_VERIFY(active());

    // Detached from its sink the element stays off, whatever the window does.
    controller->setVideoSink(QPointer<QVideoSink>());
    QVERIFY(!active());
    other.showMinimized();
    other.showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!active());
    gpointer target = nullptr;
    g_object_get(element, "qvideosink", &target, nullptr);
    QVERIFY(!target);
    controller.reset();
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_VideoSinkOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VideoSinkOnScreen.moc"
