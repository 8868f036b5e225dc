#pragma once

// What the screenshot tests share: they run themselves again under xvfb-run so that they always
// have an X server of their own, and they judge a picture by its colours and brightness.

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>

namespace ScreenshotTestSupport {

/// Colours of a picture sampled every third pixel: a blank or one-colour window has few.
inline int distinctColors(const QImage &image)
{
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colors.insert(image.pixel(x, y));
        }
    }
    return int(colors.size());
}

/// Mean grey level sampled every fourth pixel (0 black to 255 white).
inline double meanLuminance(const QImage &image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

/// Runs xdotool with `arguments`, the event loop running meanwhile; false when it failed.
inline bool runXdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted()) {
        return false;
    }
    if (!QTest::qWaitFor([&xdotool]() { return xdotool.state() == QProcess::NotRunning; }, 20000)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return (xdotool.exitStatus() == QProcess::NormalExit) && (xdotool.exitCode() == 0);
}

/// A real pointer click (or `clicks` quick clicks) at `globalPoint` through the X server
/// (xdotool), the event loop running meanwhile; false when xdotool failed. The pointer is moved
/// there first, waiting until it has moved, unless it is there already: xdotool waits for a move
/// that is not needed until its own time-out (15 s).
inline bool pointerClick(const QPoint &globalPoint, int clicks = 1)
{
    QStringList arguments;
    if (QCursor::pos() != globalPoint) {
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(globalPoint.x())
                  << QString::number(globalPoint.y());
    }
    arguments << QStringLiteral("click");
    if (clicks > 1) {
        arguments << QStringLiteral("--repeat") << QString::number(clicks) << QStringLiteral("--delay") << QStringLiteral("80");
    }
    arguments << QStringLiteral("1");
    return runXdotool(arguments);
}

/// Real key presses through the X server typing `text` into the focused window.
inline bool typeText(const QString &text)
{
    return runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

/// A real press of a named key ("Return", "Escape") through the X server.
inline bool pressKey(const QString &key)
{
    return runXdotool({QStringLiteral("key"), key});
}

/// Outside xvfb-run: runs this test again under it and returns its exit code. Under it: -1, and
/// the test goes on.
inline int rerunUnderXvfb(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("MOX_SCREENSHOT_UNDER_XVFB")) {
        return -1;
    }
    QCoreApplication launcher(argc, argv);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOX_SCREENSHOT_UNDER_XVFB"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                          QCoreApplication::applicationFilePath()};
    arguments += launcher.arguments().mid(1);
    QProcess xvfb;
    xvfb.setProcessEnvironment(environment);
    xvfb.setProcessChannelMode(QProcess::ForwardedChannels);
    xvfb.start(QStringLiteral("xvfb-run"), arguments);
    if (!xvfb.waitForStarted()) {
        qCritical("xvfb-run could not be started (install xvfb: tools/install-deps.sh)");
        return 1;
    }
    xvfb.waitForFinished(-1);
    return xvfb.exitStatus() == QProcess::NormalExit ? xvfb.exitCode() : 1;
}

/// A Qt Quick 3D test's rendering: OpenGL, and frames drawn on the GUI thread (with the threaded
/// render loop, Qt Quick 3D 6.4 on llvmpipe now and then corrupts memory while it builds meshes on
/// the render thread, which has nothing to do with what the tests check).
inline void useQuick3DRendering()
{
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QSG_RENDER_LOOP", "basic");
}

/// The main of a Qt Quick 3D test class: runs again under xvfb-run, renders as above and runs the
/// class, named as the application when a name is given.
template <typename TestClass>
int runQuick3DTest(int argc, char **argv, const char *applicationName = nullptr)
{
    if (const int code = rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    useQuick3DRendering();
    QGuiApplication app(argc, argv);
    if (applicationName) {
        QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    }
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace ScreenshotTestSupport
