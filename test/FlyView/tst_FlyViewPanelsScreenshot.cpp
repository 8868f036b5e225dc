// Screenshots of the fly view's panels under a virtual X server with scripted vehicles: the
// pre-flight checklist in the status drawer, the unlocked value grid with its editor, a failed
// pre-arm check and the multi-vehicle panel. The pictures are kept in the build folder
// ("screenshots").

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "MOXPalette.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsManager.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

using ScreenshotTestSupport::distinctColors;

// Runs one long scripted tour of the fly view and saves a picture at each stop. initTestCase()
// loads the real main window at a fixed size; panels() then links simulated vehicles over UDP,
// drives the QML by object name and waits for each panel to become visible before _save() grabs
// the window. The stops share one window and one link, so each closes or resets what it opened
// before the next begins. The second vehicle starts last, since the earlier pictures show a single
// vehicle.
class tst_FlyViewPanelsScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panels();

private:
    // Depth-first search of the visual tree, where the first match wins. A hidden item ends the
    // search of its whole branch, so a non-null result also means the item is visible; the waits
    // in panels() rely on this.
    static QQuickItem *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *_item(const char *objectName) const { return _findItem(_window->contentItem(), QLatin1String(objectName)); }
    bool _save(const QString &name)
    {
        // Keeps the event loop running so that bindings, animations and rendering can catch up
        // before the grab.
        QTest::qWait(400);
        const QImage image = _window->grabWindow();
        // A nearly uniform picture, with 30 distinct colours or fewer, counts as a failure and is
        // not written.
        return distinctColors(image) > 30 && image.save(_outputDir + QLatin1Char('/') + name);
    }
    std::unique_ptr<ScriptedVehicle> _startVehicle(uint32_t systemId);

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Belongs to the QML engine and dangles once _engine is reset.
    QQuickWindow *_window = nullptr;
    SharedLinkConfigurationPtr _config;
};

// Needs _config to hold a connected UDP link, as its local port is where the vehicle sends.
// Returns null when the socket cannot be started.
std::unique_ptr<ScriptedVehicle> tst_FlyViewPanelsScreenshot::_startVehicle(uint32_t systemId)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 10;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    (void) ScriptedVehicleCommands::install(*scripted);
    (void) ScriptedVehicleMessages::install(*scripted);
    (void) ScriptedVehicleParameters::install(*scripted);
    // Keeps the vehicles apart on the map: system 1 moves 0.0005° north and system 2 0.001°,
    // leaving about 55 m between them.
    scripted->flightState().latitude += 0.0005 * systemId;
    scripted->flightState().batteryRemaining = 30;
    if (!scripted->startUdp(static_cast<UDPConfiguration *>(_config.get())->localPort())) {
        return nullptr;
    }
    // Announces the vehicle at once instead of waiting for the 500 ms heartbeat timer.
    scripted->sendHeartbeat();
    return scripted;
}

void tst_FlyViewPanelsScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewPanelsScreenshot");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    SettingsManager::instance()->appSettings()->useChecklist()->setRawValue(true);

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

void tst_FlyViewPanelsScreenshot::cleanupTestCase()
{
    (void) VehicleTestSupport::resetStation();
    // Destroys the window too, so it comes after the station has been reset.
    _engine.reset();
}

void tst_FlyViewPanelsScreenshot::panels()
{
    _config = VehicleTestSupport::connectUdp(QStringLiteral("Panels screenshot link"));
    QVERIFY(_config);
    std::unique_ptr<ScriptedVehicle> first = _startVehicle(1);
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);

    // The status drawer opens on the unfinished checklist; the low battery fails its check.
    QObject *flyView = _window->findChild<QObject *>(QStringLiteral("mainView_fly"))->findChild<QObject *>(QStringLiteral("flyView_mapHolder"))->parent();
    // False opens the drawer without asking for its message tab.
    QMetaObject::invokeMethod(flyView, "dropMainStatusIndicatorTool", Q_ARG(QVariant, false));
    QTRY_VERIFY_WITH_TIMEOUT(_item("preFlightCheckList") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_checklist.png")));
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");

    // The unlocked value grid with the editor of one value.
    QQuickItem *grid = _item("telemetryValuesGrid");
    QVERIFY(grid);
    grid->setProperty("settingsUnlocked", true);
    QTRY_VERIFY_WITH_TIMEOUT(_item("valueGridAddColumn") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_value_grid_unlocked.png")));
    QQuickItem *value = _item("telemetryValue_altitudeRelative");
    QVERIFY(value);
    QVariant dialog;
    // The editor is opened by a point in the grid's own coordinates: an unscaled 80 x 40 value at
    // (100, 20) in the grid gives (140, 40).
    const QPointF centre = value->mapToItem(grid, QPointF(value->width() / 2, value->height() / 2));
    QVERIFY(QMetaObject::invokeMethod(grid, "openEditorAt", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, centre)));
    // Turns null by itself if the dialog is destroyed while the picture is being taken.
    QPointer<QObject> editor = dialog.value<QObject *>();
    QVERIFY(editor);
    QVERIFY(_save(QStringLiteral("flyview_value_editor.png")));
    QMetaObject::invokeMethod(editor, "close");
    grid->setProperty("settingsUnlocked", false);

    // A failed pre-arm check in the middle of the map.
    vehicle->setPrearmError(QStringLiteral("PreArm: Compass not calibrated"));
    QTRY_VERIFY_WITH_TIMEOUT(_item("vehicleWarnings") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_prearm_warning.png")));
    // An empty text clears the error, keeping the warning out of the multi-vehicle picture.
    vehicle->setPrearmError(QString());

    // A second vehicle brings the multi-vehicle panel.
    std::unique_ptr<ScriptedVehicle> second = _startVehicle(2);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewTopRightPanel") != nullptr, 10000);
    MultiVehicleManager::instance()->selectVehicle(1);
    MultiVehicleManager::instance()->selectVehicle(2);
    // The item is looked up afresh on each try and tested for null first, since the panel may not
    // have built its button yet.
    QTRY_VERIFY_WITH_TIMEOUT(_item("multiVehicle_arm") && _item("multiVehicle_arm")->isEnabled(), 10000);
    QVERIFY(_save(QStringLiteral("flyview_multivehicle.png")));
    first->stop();
    second->stop();
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // Zero or more is the exit code of the finished rerun; a negative value means this process
    // should run the test itself. This comes before QGuiApplication, which picks its platform on
    // construction.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewPanelsScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewPanelsScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewPanelsScreenshot.moc"
