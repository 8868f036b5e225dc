// The main window's first frame, which its GUI thread waits for, is drawn without the content;
// the content comes in the frames after it, as it was.

#include "FirstFrameReveal.h"
#include "ScreenshotTestSupport.h"

#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class tst_FirstFrameReveal : public QObject
{
    Q_OBJECT

private slots:
    void firstFrameWithoutContent_data();
    void firstFrameWithoutContent();
};

void tst_FirstFrameReveal::firstFrameWithoutContent_data()
{
    QTest::addColumn<qreal>("contentOpacity");
    QTest::newRow("opaque content") << 1.0;
    QTest::newRow("content of its own opacity") << 0.6;
}

void tst_FirstFrameReveal::firstFrameWithoutContent()
{
    QFETCH(qreal, contentOpacity);
    QQuickWindow window;
    window.setColor(Qt::blue);
    window.resize(160, 120);
    window.contentItem()->setOpacity(contentOpacity);
    QQuickItem content(window.contentItem());
    content.setFlag(QQuickItem::ItemHasContents, false);
    content.setSize(QSizeF(160, 120));

    // What the scene graph takes in at each frame's synchronisation (the GUI thread is held then).
    QMutex mutex;
    QList<qreal> syncedOpacity;
    (void) connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        const QMutexLocker lock(&mutex);
        syncedOpacity.append(window.contentItem()->opacity());
    }, Qt::DirectConnection);
    FirstFrameReveal::install(&window);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.show();

    QTRY_COMPARE_WITH_TIMEOUT(window.contentItem()->opacity(), contentOpacity, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(swapped.count() >= 2, 20000);
    const QMutexLocker lock(&mutex);
    QVERIFY(syncedOpacity.size() >= 2);
    QCOMPARE(syncedOpacity.first(), 0.0);
    QCOMPARE(syncedOpacity.last(), contentOpacity);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own, drawn by
// OpenGL with a render thread.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "threaded");
    qputenv("MOX_RHI_PIPELINE_CACHE", "0");
    QGuiApplication app(argc, argv);
    tst_FirstFrameReveal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FirstFrameReveal.moc"
