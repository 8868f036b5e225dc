// The fleet page's preflight panel in the running main window under a virtual X server, with two
// scripted aircraft on a loopback UDP link of their own: the panel counts the selection, and a
// takeoff asked for before the checks passed starts them, which the aircraft gate refuses (these
// aircraft send heartbeats only) without opening the confirmation.

#include "DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "Fleet/DroviPreflightController.h"
#include "MOXPalette.h"

#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

// The page is driven by item names, looked up anew at each use; the page and the message are kept
// in variables because their geometry is read repeatedly. One window serves the whole run, and the
// aircraft stay connected until cleanupTestCase().
class tst_DroviPreflightPanelOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void takeoffBeforeTheChecksStartsThem();

private:
    // Gives null while no visible item has this name, so a negated call states that something is
    // not on screen, and a QTRY_VERIFY around the call waits for it to appear.
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    void _click(QQuickItem *item);

    // Owned here until cleanupTestCase() releases it to the plugin. The window below is a plain
    // pointer that this class does not delete.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    std::vector<VehicleTestSupport::LinkedVehicle> _aircraft;
};

void tst_DroviPreflightPanelOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    // The plugin is registered before the application is set up and before instance() is first
    // asked for here; the cast then confirms that the instance is the one openMainWindow() takes.
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviPreflightPanelOnScreen");
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);
    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void tst_DroviPreflightPanelOnScreen::cleanupTestCase()
{
    _aircraft.clear();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        // Using release() gives up ownership, so the unique_ptr does not delete the engine a
        // second time when the test object goes.
        plugin->deleteQmlEngine(_engine.release());
    }
}

void tst_DroviPreflightPanelOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    // A disabled item takes no mouse input, so the click waits until the item can react to it.
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    DroviOnScreenSupport::clickCentre(_window, item);
}

void tst_DroviPreflightPanelOnScreen::takeoffBeforeTheChecksStartsThem()
{
    for (const uint32_t systemId : {31u, 32u}) {
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.heartbeatIntervalMs = 300;
        VehicleTestSupport::LinkedVehicle aircraft;
        QVERIFY(aircraft.start(options, QStringLiteral("Preflight panel link %1").arg(systemId)));
        // Moved into the member so that the links outlive the loop body and are still up while the
        // panel is used.
        _aircraft.push_back(std::move(aircraft));
    }
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("drovi_fleetMenu"));
    // Emits the signal by name instead of clicking with the mouse. The row of aircraft 32, the
    // second one started, is awaited before the panel is read.
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMenu"), "clicked"));
    QTRY_VERIFY(_item("drovi_fleetView"));
    QTRY_VERIFY(_item("drovi_fleetRow_32"));

    QTRY_VERIFY(_item("drovi_preflightTitle"));
    QCOMPARE(_item("drovi_preflightTitle")->property("text").toString(), QStringLiteral("Fleet takeoff and mission start · Selected 0 / 16"));
    // Connecting does not select: with two aircraft listed the count is still 0, and both buttons
    // stay off until something is selected.
    QVERIFY(!_item("drovi_checkTakeoff")->isEnabled());
    QVERIFY(!_item("drovi_takeoffFleet")->isEnabled());
    _click(_item("drovi_preflightSelectAll"));
    QTRY_COMPARE(_item("drovi_preflightTitle")->property("text").toString(), QStringLiteral("Fleet takeoff and mission start · Selected 2 / 16"));
    QVERIFY(_item("drovi_checkTakeoff")->isEnabled());
    QVERIFY(!_item("drovi_cancelTakeoff")->isEnabled());
    QVERIFY(_item("drovi_horizontalClearance"));
    QVERIFY(!_item("drovi_preflightMessage"));

    // On a low window the page brings the stage texts into view as they are written: they lie
    // below the window's edge otherwise.
    _window->resize(1280, 720);
    QQuickItem *const page = _item("drovi_fleetPageFlickable");
    QVERIFY(page);
    // The resize takes effect asynchronously, and the content must be taller than the page:
    // without that overflow there would be nothing to scroll and the visibility check below would
    // prove nothing.
    QTRY_VERIFY(_window->height() == 720 && page->property("contentHeight").toReal() > page->height());
    QCOMPARE(page->property("contentY").toReal(), 0.0);
    _click(_item("drovi_takeoffFleet"));
    QTRY_VERIFY(_item("drovi_preflightMessage"));
    QQuickItem *const message = _item("drovi_preflightMessage");
    QCOMPARE(message->property("text").toString(),
             QStringLiteral("Aircraft 31: Position, health, or landed state is more than 3 seconds old."));
    const auto shownInPage = [&]() {
        // Coordinates are relative to the page's visible area, so scrolling changes them. In a
        // page 600 high, a message 40 high at 580 ends at 620 and is not shown; scrolled up by 30
        // it spans 550 to 590 and is.
        const QRectF area = message->mapRectToItem(page, QRectF(0, 0, message->width(), message->height()));
        return area.top() >= 0.0 && area.bottom() <= page->height();
    };
    QTRY_VERIFY2(shownInPage(), qPrintable(QStringLiteral("message at %1+%2 in a page of %3, scrolled %4 of %5")
                                               .arg(message->mapRectToItem(page, QRectF(0, 0, 1, 1)).top())
                                               .arg(message->height()).arg(page->height())
                                               .arg(page->property("contentY").toReal()).arg(page->property("contentHeight").toReal())));
    // A failed check in the warning colour (a confirmed takeoff has the success colour).
    MOXPalette palette;
    QCOMPARE(message->property("color").value<QColor>(), palette.warningText());
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    // Asks the controller itself, so that a check still running behind a finished-looking panel
    // would be noticed.
    QVERIFY(!plugin->fleetController()->preflightController()->busy());
    QVERIFY(!_item("drovi_preflightConfirm"));

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_fleet_preflight.png")));
}

int main(int argc, char **argv)
{
    // Comes before QGuiApplication, which picks its platform when constructed. A code of 0 or more
    // is the result of the rerun and ends this process; a negative one means that the tests run
    // here.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_DroviPreflightPanelOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviPreflightPanelOnScreen.moc"
