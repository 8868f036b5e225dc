// Screenshots of the main window under a virtual X server: the window in both palette themes,
// and the running program itself. The pictures are kept in the build folder ("screenshots").

#include "ScreenshotTestSupport.h"
#include "GeoFenceController.h"
#include "MOXPalette.h"
#include "MOXFencePolygon.h"
#include "MainWindowTestSupport.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "RallyPointController.h"
#include "SimpleMissionItem.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <functional>

using ScreenshotTestSupport::distinctColors;
using ScreenshotTestSupport::meanLuminance;

class MainWindowScreenshotTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowInBothThemes();
    void planViewWithAPlan();
    void runningProgramShowsItsWindow();
    void firstStartShowsInitialSetupPrompt();

private:
    QString _outputDir;
};

void MainWindowScreenshotTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_MainWindowScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    SettingsManager::instance()->init();
}

void MainWindowScreenshotTest::windowInBothThemes()
{
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    window->setWidth(1280);
    window->setHeight(800);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(500);

    const QImage dark = window->grabWindow();
    QVERIFY(!dark.isNull());
    QVERIFY(dark.save(_outputDir + QStringLiteral("/mainwindow_dark.png")));

    MOXPalette::setGlobalTheme(MOXPalette::Light);
    QTest::qWait(500);
    const QImage light = window->grabWindow();
    QVERIFY(light.save(_outputDir + QStringLiteral("/mainwindow_light.png")));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);

    // The tool selector opened from the logo button, and a message dialog.
    QMetaObject::invokeMethod(window, "showToolSelectDialog");
    QTest::qWait(500);
    QVERIFY(window->grabWindow().save(_outputDir + QStringLiteral("/mainwindow_toolselect.png")));
    QMetaObject::invokeMethod(window, "closeIndicatorDrawer");
    QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, QStringLiteral("Settings Reset")),
                              Q_ARG(QVariant, QStringLiteral("The format for saved settings has been modified. Your saved settings have been reset to defaults.")));
    QMetaObject::invokeMethod(window, "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("Battery 1 is critically low")));
    QTest::qWait(500);
    QVERIFY(window->grabWindow().save(_outputDir + QStringLiteral("/mainwindow_messages.png")));

    // Not blank: a tool bar, text and a canvas give many colours; the themes differ.
    QVERIFY2(distinctColors(dark) > 20, qPrintable(QString::number(distinctColors(dark))));
    QVERIFY2(distinctColors(light) > 20, qPrintable(QString::number(distinctColors(light))));
    QVERIFY2(meanLuminance(light) > meanLuminance(dark) + 40,
             qPrintable(QStringLiteral("light %1 dark %2").arg(meanLuminance(light)).arg(meanLuminance(dark))));
}

void MainWindowScreenshotTest::planViewWithAPlan()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    window->setWidth(1400);
    window->setHeight(900);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *map = window->findChild<QQuickItem *>(QStringLiteral("planView_map"));
    QVERIFY(map);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(map->parentItem(), QStringLiteral("_planMasterController")));
    QVERIFY(master);
    auto *flyMaster = window->findChild<PlanMasterController *>(QStringLiteral("flyView_planMasterController"));
    QVERIFY(flyMaster);
    // Only the view on screen takes in its vehicle's missions: the other's plan waits until shown.
    QVERIFY(flyMaster->shown());
    QVERIFY(!master->shown());
    QVERIFY(QMetaObject::invokeMethod(window, "showPlanView"));
    QVERIFY(master->shown());
    QVERIFY(!flyMaster->shown());

    // A mission with a takeoff and four waypoints, a fence polygon and a rally point.
    const QGeoCoordinate centre(47.3977, 8.5456);
    QVERIFY(QQmlProperty::write(map, QStringLiteral("zoomLevel"), 15.5));
    QVERIFY(QQmlProperty::write(map, QStringLiteral("center"), QVariant::fromValue(centre)));
    MissionController *mission = master->missionController();
    mission->setHomePosition(centre.atDistanceAndAzimuth(250, 200));
    mission->insertTakeoffItem(centre, -1, false);
    const QList<double> azimuths{300, 20, 80, 150};
    for (double azimuth : azimuths) {
        mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(350, azimuth), -1, false);
    }
    mission->setCurrentPlanViewSeqNum(3, true);
    master->geoFenceController()->addInclusionPolygon(centre.atDistanceAndAzimuth(700, 315), centre.atDistanceAndAzimuth(700, 135));
    master->rallyPointController()->addPoint(centre.atDistanceAndAzimuth(300, 240));
    QTest::qWait(1500);

    const QImage shot = window->grabWindow();
    QVERIFY(shot.save(_outputDir + QStringLiteral("/planview_plan.png")));
    // The flight path is drawn: pixels of its orange line are on the map.
    int pathPixels = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor color = shot.pixelColor(x, y);
            if ((std::abs(color.red() - 0xf6) < 12) && (std::abs(color.green() - 0xa4) < 12) && (std::abs(color.blue() - 0x3a) < 12)) {
                pathPixels++;
            }
        }
    }
    QVERIFY2(pathPixels > 100, qPrintable(QString::number(pathPixels)));

    // The fence polygon being edited: the fence layer, a vertex dragged (the polygon drawn orange
    // with its edge lengths), the split markers and the editing toolbar.
    // The panel's tabs are delegates: look for them in the item tree.
    const std::function<QQuickItem *(QQuickItem *)> findFenceTab = [&findFenceTab](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == QLatin1String("planPanel_fenceTab") && item->isVisible()) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findFenceTab(child)) {
                return found;
            }
        }
        return nullptr;
    };
    QQuickItem *fenceTab = findFenceTab(window->contentItem());
    QVERIFY(fenceTab);
    QVERIFY(QMetaObject::invokeMethod(fenceTab, "clicked"));
    auto *polygon = master->geoFenceController()->polygons()->value<MOXFencePolygon *>(0);
    QVERIFY(polygon);
    polygon->setInteractive(true);
    QTest::qWait(500);
    QPointF vertexPoint;
    QVERIFY(QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, vertexPoint), Q_ARG(QGeoCoordinate, polygon->vertexCoordinate(1)),
                                      Q_ARG(bool, false)));
    const QPoint grabbed = map->mapToScene(vertexPoint).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grabbed);
    for (int step = 1; step <= 6; step++) {
        QTest::mouseMove(window, grabbed + QPoint(-step * 12, step * 8));
        QTest::qWait(30);
    }
    QTRY_VERIFY(polygon->vertexDrag());
    QTest::qWait(500);
    const QImage fenceShot = window->grabWindow();
    QVERIFY(fenceShot.save(_outputDir + QStringLiteral("/planview_geofence_editing.png")));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grabbed + QPoint(-72, 48));
    QTRY_VERIFY(!polygon->vertexDrag());
    // The dragged polygon's orange border is on the map.
    int dragBorderPixels = 0;
    for (int y = 0; y < fenceShot.height(); y += 2) {
        for (int x = 0; x < fenceShot.width(); x += 2) {
            const QColor color = fenceShot.pixelColor(x, y);
            if ((std::abs(color.red() - 0xff) < 12) && (std::abs(color.green() - 0xa5) < 12) && (color.blue() < 20)) {
                dragBorderPixels++;
            }
        }
    }
    QVERIFY2(dragBorderPixels > 100, qPrintable(QString::number(dragBorderPixels)));
}

void MainWindowScreenshotTest::runningProgramShowsItsWindow()
{
    const QString program = qEnvironmentVariable("DROVISTATION_BIN");
    QVERIFY2(QFileInfo::exists(program), "DROVISTATION_BIN must name the program");

    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    station.setProcessEnvironment(environment);
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.start(program, {QStringLiteral("--allow-multiple")});
    QVERIFY(station.waitForStarted());

    // The program draws its window on the shared virtual screen; grab the whole screen.
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen->grabWindow(0).toImage(), distinctColors(shot) > 20), 40000);
    // Once settled, the saved picture is a drawn one too (a loaded machine may catch the window
    // between two frames, so the grab is taken again until it shows the window).
    QTest::qWait(1500);
    QTRY_VERIFY_WITH_TIMEOUT((shot = screen->grabWindow(0).toImage(), distinctColors(shot) > 20), 20000);
    QVERIFY(shot.save(_outputDir + QStringLiteral("/program_mainwindow.png")));

    // A close request with nothing to lose ends the program.
    station.terminate();
    if (!station.waitForFinished(20000)) {
        station.kill();
        station.waitForFinished(5000);
        QFAIL("the program did not close on request");
    }
}

// The first start asks for the preferred vehicle and the units once; the next start does not.
void MainWindowScreenshotTest::firstStartShowsInitialSetupPrompt()
{
    SettingsManager::instance()->appSettings()->firstRunPromptIdsShown()->setRawValue(QString());
    {
        auto engine = MainWindowTestSupport::loadMainWindow(true);
        QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
        QVERIFY(window);
        window->setWidth(1280);
        window->setHeight(800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *prompt = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((prompt = window->findChild<QObject *>(QStringLiteral("initialSetupPrompt"))) && prompt->property("visible").toBool(),
                                 10000);
        QTest::qWait(500);
        QVERIFY(window->grabWindow().save(_outputDir + QStringLiteral("/mainwindow_initial_setup.png")));
        QMetaObject::invokeMethod(prompt, "close");
        QTRY_VERIFY_WITH_TIMEOUT(SettingsManager::instance()->appSettings()->firstRunPromptIdsShown()->rawValue().toString().split(QLatin1Char(','))
                                     .contains(QStringLiteral("3")),
                                 10000);
    }
    auto engine = MainWindowTestSupport::loadMainWindow(true);
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(500);
    const QObject *again = window->findChild<QObject *>(QStringLiteral("initialSetupPrompt"));
    QVERIFY(!again || !again->property("visible").toBool());
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    MainWindowScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindowScreenshot.moc"
