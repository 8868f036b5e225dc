// The threads that draw frames on the processor give way: under an X server whose OpenGL is a
// software rasteriser, the rasteriser's workers and the render thread run at the drawing
// niceness, while the GUI thread and the threads it starts keep their own.

#include "BackgroundThreadPriority.h"
#include "GraphicsSetup.h"
#include "ScreenshotTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>

namespace {

/// The nice values of this process's threads whose names start with `prefix`.
QList<int> threadNiceness(const QByteArray &prefix)
{
    QList<int> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if ((open < 0) || (close < open) || !text.mid(open + 1, close - open - 1).startsWith(prefix)) {
            continue;
        }
        // After the name: state, then fields 4 to 19; the nice value is field 19.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 16) {
            found.append(fields.at(16).toInt());
        }
    }
    return found;
}

} // namespace

class tst_DrawingThreads : public QObject
{
    Q_OBJECT

private slots:
    void drawingThreadsGiveWay();
};

void tst_DrawingThreads::drawingThreadsGiveWay()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    const int gui = BackgroundThreadPriority::currentThreadNiceness();
    GraphicsSetup::prepareProcessEnvironment();
    if (!GraphicsSetup::cpuRasterisedScene()) {
        QSKIP("this X server's OpenGL is not drawn on the processor");
    }
    QQuickWindow window;
    GraphicsSetup::configureMainWindow(&window);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.resize(160, 120);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(swapped.count() > 0, 20000);

    const QList<int> rasteriser = threadNiceness("llvmpipe");
    QVERIFY(!rasteriser.isEmpty());
    QCOMPARE(rasteriser, QList<int>(rasteriser.size(), BackgroundThreadPriority::kDrawingNiceness));
    QCOMPARE(threadNiceness("QSGRenderThread"), QList<int>{BackgroundThreadPriority::kDrawingNiceness});
    QCOMPARE(BackgroundThreadPriority::currentThreadNiceness(), gui);
    int started = -100;
    std::thread thread([&started]() { started = BackgroundThreadPriority::currentThreadNiceness(); });
    thread.join();
    QCOMPARE(started, gui);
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
    tst_DrawingThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DrawingThreads.moc"
