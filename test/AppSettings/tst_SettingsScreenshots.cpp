// Screenshots of every settings page in both palettes, taken in the main window under a virtual X
// server. The pictures are kept in the build folder ("screenshots/settings").

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "LogManager.h"
#include "MOXCorePlugin.h"
#include "MOXPalette.h"
#include "SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

using ScreenshotTestSupport::distinctColors;
using ScreenshotTestSupport::meanLuminance;

// Drives the real main window through its settings pages and saves one dark and one light picture
// of each. main() first hands the run to an xvfb-run child; only the process that goes on creates
// the application and runs the tests. initTestCase() prepares a cleared store, the singletons, the
// log and the output folder, which the page loop relies on. The loop selects a page by key,
// confirms through the item tree that its button is checked, then compares the two grabs, so a
// blank page or one that ignores the theme fails.
class SettingsScreenshotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageInBothPalettes();

private:
    static QObject *findItem(QQuickItem *from, const QString &objectName);
    QString _outputDir;
};

void SettingsScreenshotsTest::initTestCase()
{
    // The names and the format must be set before the first QSettings object, because they decide
    // which store clear() empties.
    QCoreApplication::setApplicationName(QStringLiteral("tst_SettingsScreenshots"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    // The expected warning is announced before instance() can raise it; Qt Test fails the function
    // if an announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No vendor core plugin is registered")));
    MOXCorePlugin::instance()->setShowAdvancedUI(true);
    SettingsManager::instance()->init();
    new LogManager(this);
    // qInstallMessageHandler() returns the handler in place until now, and that one is handed to
    // LogManager as the previous handler.
    LogManager::setPreviousHandler(qInstallMessageHandler(&LogManager::messageHandler));
    qInfo() << "Settings screenshots: a line for the log viewer";
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/settings");
    QVERIFY(QDir().mkpath(_outputDir));
}

// Items made by repeaters are reached through the item tree, not the object tree.
QObject *SettingsScreenshotsTest::findItem(QQuickItem *from, const QString &objectName)
{
    // The search is depth first, parent before children, and returns the first match; a null start
    // item counts as not found.
    if (!from) {
        return nullptr;
    }
    if (from->objectName() == objectName) {
        return from;
    }
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children) {
        if (QObject *found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

void SettingsScreenshotsTest::everyPageInBothPalettes()
{
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    window->setWidth(1400);
    window->setHeight(900);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Each key serves twice: as the argument of showSettingsTool and as the end of the button's
    // object name, so it must match both exactly, spaces included.
    const QStringList pages = {QStringLiteral("reruzaraz"), QStringLiteral("General"), QStringLiteral("Fly View"), QStringLiteral("Plan View"),
                               QStringLiteral("ADSB Server"), QStringLiteral("Comm Links"), QStringLiteral("App Logging"),
                               QStringLiteral("App Log Viewer"), QStringLiteral("Maps"), QStringLiteral("GNSS Receiver"),
                               QStringLiteral("RTK Corrections"), QStringLiteral("Remote ID"), QStringLiteral("Telemetry"),
                               QStringLiteral("Video"), QStringLiteral("3D View"), QStringLiteral("Help"),
                               QStringLiteral("Debug"), QStringLiteral("Palette Test")};
    int taken = 0;
    for (const QString &key : pages) {
        // The call goes by name and its result is not checked; the panel and the checked button
        // below show whether the page opened.
        QMetaObject::invokeMethod(window, "showSettingsTool", Q_ARG(QVariant, key));
        QTest::qWait(300);
        QVERIFY(findItem(window->contentItem(), QStringLiteral("settings_rightPanel")));
        // Pages of a debug build only: skip them in other builds.
        QObject *selectedButton = findItem(window->contentItem(), QStringLiteral("settingsButton_") + key);
        if (!selectedButton || !selectedButton->property("checked").toBool()) {
            QVERIFY2(key == QStringLiteral("Debug") || key == QStringLiteral("Palette Test"), qPrintable(key));
            continue;
        }
        QString fileKey = key;
        fileKey.remove(QLatin1Char(' '));
        QImage images[2];
        const MOXPalette::Theme themes[2] = {MOXPalette::Dark, MOXPalette::Light};
        // Index 0 is the dark picture and index 1 the light one; the file names and the brightness
        // comparison depend on this order.
        for (int t = 0; t < 2; ++t) {
            MOXPalette::setGlobalTheme(themes[t]);
            QTest::qWait(300);
            images[t] = window->grabWindow();
            QVERIFY(!images[t].isNull());
            QVERIFY(images[t].save(_outputDir + QStringLiteral("/%1_%2.png").arg(fileKey, t == 0 ? QStringLiteral("dark") : QStringLiteral("light"))));
            QVERIFY2(distinctColors(images[t]) > 20, qPrintable(key));
        }
        // The palette test page keeps its own white background; every other page follows the theme.
        if (key != QStringLiteral("Palette Test")) {
            QVERIFY2(meanLuminance(images[1]) > meanLuminance(images[0]) + 30, qPrintable(key));
        }
        // Back to dark, so that the next page is opened under the same theme as the first.
        MOXPalette::setGlobalTheme(MOXPalette::Dark);
        ++taken;
    }
    // Of the 18 keys only "Debug" and "Palette Test" may be skipped, which leaves at least 16.
    QVERIFY(taken >= 16);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // A negative code means that this process should run the tests itself. This comes before
    // QGuiApplication, which connects to the display when constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    SettingsScreenshotsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsScreenshots.moc"
