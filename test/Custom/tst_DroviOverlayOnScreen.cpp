// The reruzaraz overlay in the running main window under a virtual X server: the view selector's
// buttons by object name (eight, nine in mesh mode, the advanced grid when advanced), its pages
// opening from the overlay, and the top-right aircraft panel with two scripted aircraft that
// reach the station on its reruzaraz listening port 60000; the photo-log page exporting a log
// through the exporter it creates and through its Save dialog (a typed new name, a replaced file
// after asking); the GNSS installation and device interface pages working on a scripted
// aircraft's parameters; the DroneCAN page reading and writing an emulated module behind a
// scripted aircraft's CAN forwarding, operated with the mouse and keyboard.

#include "QuickItemProperty.h"
#include "DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AutoConnectSettings.h"
#include "DataFlashTestLog.h"
#include "DeviceSetup/DeviceSetupTestSupport.h"
#include "DroneCan/DroneCanBusEmulation.h"
#include "DeviceSetupQmlModule.h"
#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "Fleet/DroviFleetRowsModel.h"
#include "DroviPhotoLogExporter.h"
#include "DroviSettings.h"
#include "DroviSitlController.h"
#include "DroviSitlSession.h"
#include "DroviSitlStandIn.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QJSValue>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>

// Drives the station's real main window the way an operator would: it finds visible items by
// object name, clicks or invokes them, and compares what the pages show with the controllers,
// files and scripted aircraft behind them. One QML engine, one window and one set of settings
// serve the whole run, so cases put the view and the advanced switch back for the next one. Qt
// Test runs the private slots in the order they are declared, and that order matters. The
// simulation case needs a station without aircraft, while the two fleet cases reuse aircraft 21
// and 22, which the panel case connects and leaves running. What is still held at the end is
// released in cleanupTestCase().
class tst_DroviOverlayOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void viewSelectorButtons();
    void viewSelectorLabelsAreWhole_data();
    void viewSelectorLabelsAreWhole();
    void selectorOpensOverlayPages();
    void photoLogPageExports();
    void simulationPageProposesLastStart();
    void droneCanPageWithoutAircraft();
    void droneCanPageReadsAndWritesANode();
    void aircraftPanelListsConnectedAircraft();
    void fleetActionAsksForConfirmation();
    void fleetBatchReportsComeIntoView();
    void mqttPageAsksBeforeSendingAPasswordInClear();
    void mqttCatalogueImportsIntoANewConnection();
    void deviceSetupPagesWorkOnParameters();

private:
    // Gives null when no item of that name is visible, so the same call checks both presence and
    // absence. The search runs anew on each call, which lets the QTRY macros wait for items that
    // QML has yet to create or show. Lines that use the result directly rely on an earlier wait or
    // check.
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    QStringList _visibleButtons(const QString &gridName) const;
    void _openSelector();
    void _openPage(const QString &button, const QString &page);
    /// A left click in the middle of the item, through the window as a user's.
    void _click(QQuickItem *item);

    // Filled by openMainWindow() in initTestCase(). The unique_ptr holds the engine during the
    // cases; cleanupTestCase() releases it to the plugin for deletion.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    DroviSettings *_drovi = nullptr;
    // Aircraft 21 and 22, added by aircraftPanelListsConnectedAircraft(). Both fleet cases check
    // that there are exactly two here, so they cannot run without the panel case before them.
    std::vector<std::unique_ptr<ScriptedVehicle>> _aircraft;
    // Aircraft 31 of the device setup case. That case leaves it armed and connected;
    // cleanupTestCase() stops it.
    DeviceSetupTestSupport::ParameterAircraft _parameterAircraft;
    // Aircraft 33 of the DroneCAN case. It is stopped by that case's scope guard, and
    // cleanupTestCase() calls stop() again for runs that ended elsewhere.
    DeviceSetupTestSupport::ParameterAircraft _canAircraft;
    // The bus that _canAircraft is bridged to. The aircraft must be stopped before this is reset,
    // because its forwarded frames go to the bus; both places that reset it keep that order.
    std::unique_ptr<DroneCanBusEmulation::EmulatedBus> _canBus;
};

// The order matters: the overlay's plugin is registered before initApplication(), so that the
// application comes up with it as its core plugin, and the cast below proves that it did. Only
// then can the window be opened through the plugin. If a check here fails, Qt Test runs none of
// the cases, so they can use _drovi and _window without testing them.
void tst_DroviOverlayOnScreen::initTestCase()
{
    // The cases send real mouse and key events and grab the window's picture, so another platform
    // plugin is refused here with a plain message instead of failing later in less obvious ways.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviOverlayOnScreen");
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);
    _drovi = plugin->droviSettings();
    QVERIFY(_drovi);

    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    // Waits until the window system shows the window. Clicks, focus and grabbed pictures in the
    // cases depend on it.
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

// Takes things down from the outside in: aircraft first, then the bus they are bridged to, then
// the station's links and vehicles, and the QML engine last, while the plugin still exists to
// delete it.
void tst_DroviOverlayOnScreen::cleanupTestCase()
{
    (void) _parameterAircraft.stop();
    (void) _canAircraft.stop();
    _canBus.reset();
    _aircraft.clear();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        // release() empties the unique_ptr as it hands the engine over, so the engine is not
        // deleted a second time when the test object is destroyed.
        plugin->deleteQmlEngine(_engine.release());
    }
}

// Lists the visible direct children of a grid by object name, in the order of childItems().
// Callers compare whole lists, so a missing, extra or moved button fails alike. A grid that is
// absent or hidden gives an empty list rather than a failure.
QStringList tst_DroviOverlayOnScreen::_visibleButtons(const QString &gridName) const
{
    QStringList names;
    QQuickItem *const grid = _item(gridName);
    if (!grid) {
        return names;
    }
    for (QQuickItem *child : grid->childItems()) {
        // Children without an object name, such as helper items in the grid, are left out so that
        // they do not count as buttons. Buttons nested deeper than one level would not be seen.
        if (child->isVisible() && !child->objectName().isEmpty()) {
            names << child->objectName();
        }
    }
    return names;
}

// Leaves the view selector freshly opened, whatever was open before.
void tst_DroviOverlayOnScreen::_openSelector()
{
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    // Without this wait, the old drop-down could still be visible while closing and satisfy the
    // last check, and the caller would then take buttons from a selector that is about to vanish.
    QTRY_VERIFY(!_item("selectViewDropdown"));
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("selectViewDropdown"));
}

// Goes to a page through its selector button. The button's clicked signal is invoked instead of
// pressing the mouse, so the button's place on the screen does not matter. A button in the
// advanced grid needs the advanced setting switched on first, or the lookup finds nothing.
void tst_DroviOverlayOnScreen::_openPage(const QString &button, const QString &page)
{
    _openSelector();
    QQuickItem *const item = _item(button);
    QVERIFY2(item, qPrintable(button));
    // invokeMethod() returns false when the item has no clicked signal or method, so an object
    // name that has moved to another kind of item is caught here rather than at the wait for the
    // page.
    QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    QTRY_VERIFY2(_item(page), qPrintable(page));
}

// Waits for the item to accept input before clicking, since a press on a disabled item would be
// lost without an error. Unlike an invoked clicked signal, this also needs the item to be laid out
// where the pointer can reach it.
void tst_DroviOverlayOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    DroviOnScreenSupport::clickCentre(_window, item);
}

// Walks the selector through four states while it stays open: basic in network mode 0 with eight
// main buttons, mode 1 with nine, mode 0 again with eight, then advanced with nine main and nine
// advanced buttons. Changing the settings under the open selector shows that its grids follow them
// without being opened again.
void tst_DroviOverlayOnScreen::viewSelectorButtons()
{
    const QStringList mainButtons = {"drovi_fleetMenu", "drovi_networkMenu", "toolbar_viewFly", "toolbar_viewPlan",
                                     "toolbar_viewConfigure", "drovi_sitlMenu", "toolbar_viewSettings", "drovi_appLogMenu"};
    const QStringList advancedButtons = {"drovi_attitudeMenu", "drovi_videoMenu", "drovi_gnssSetupMenu", "drovi_rtkSourcesMenu", "drovi_deviceSetupMenu",
                                         "drovi_droneCanMenu", "drovi_mqttMenu", "drovi_photoLogMenu", "toolbar_viewAnalyze"};

    // Both settings are written outright, so the first list does not depend on what the settings
    // held before.
    _drovi->advancedSettings()->setRawValue(false);
    _drovi->networkMode()->setRawValue(0u);
    _openSelector();
    QCOMPARE(_visibleButtons(QStringLiteral("drovi_mainGrid")), mainButtons);
    QVERIFY(!_item("drovi_advancedGrid"));
    QVERIFY(!_item("drovi_advancedHeading"));
    // The selector says where the hidden tools (the MQTT page among them) are switched on.
    QVERIFY(_item("drovi_advancedHint"));
    QVERIFY(_item("drovi_advancedHint")->property("text").toString().contains(QStringLiteral("MQTT")));
    QVERIFY(_item("toolbar_viewClose"));
    // The base selector's update button and hidden version clicks are gone.
    QVERIFY(!MainWindowTestSupport::findItem(_window->contentItem(), QStringLiteral("toolbar_versionClickArea")));

    // Mesh mode adds the topology at once.
    _drovi->networkMode()->setRawValue(1u);
    QTRY_COMPARE(_visibleButtons(QStringLiteral("drovi_mainGrid")), mainButtons + QStringList{"drovi_meshMenu"});
    _drovi->networkMode()->setRawValue(0u);
    QTRY_COMPARE(_visibleButtons(QStringLiteral("drovi_mainGrid")), mainButtons);

    // Advanced: the topology and the advanced tools.
    _drovi->advancedSettings()->setRawValue(true);
    QTRY_VERIFY(_item("drovi_advancedGrid"));
    QVERIFY(_item("drovi_advancedHeading"));
    QVERIFY(!_item("drovi_advancedHint"));
    // The network mode is 0 again at this point, so the ninth main button comes from the advanced
    // setting alone.
    QCOMPARE(_visibleButtons(QStringLiteral("drovi_mainGrid")), mainButtons + QStringList{"drovi_meshMenu"});
    QCOMPARE(_visibleButtons(QStringLiteral("drovi_advancedGrid")), advancedButtons);
    // Switching back checks the other direction too and leaves the basic selector for the next
    // case.
    _drovi->advancedSettings()->setRawValue(false);
    QTRY_VERIFY(!_item("drovi_advancedGrid"));
}

namespace {

// The labels (texts) inside an item that are elided, by their full text.
void collectTruncatedLabels(QQuickItem *item, QStringList &truncated)
{
    // Walks the whole item tree below the given item, depth first, and appends to the caller's
    // list. Items that have no "truncated" property return an invalid QVariant, which reads as
    // false, so only elided texts are collected. Visibility in Qt Quick includes that of the
    // parents, so labels inside a hidden branch are skipped even though the walk enters it.
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->property("truncated").toBool()) {
            truncated << child->property("text").toString();
        }
        collectTruncatedLabels(child, truncated);
    }
}

} // namespace

// Every button of the view selector shows its whole label, in both languages of the station.
void tst_DroviOverlayOnScreen::viewSelectorLabelsAreWhole_data()
{
    // The language travels as an int, because the type named in addColumn() has to match the one
    // in QFETCH exactly. The test turns it back into a QLocale::Language.
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(QLocale::English);
    QTest::newRow("Chinese") << int(QLocale::Chinese);
}

void tst_DroviOverlayOnScreen::viewSelectorLabelsAreWhole()
{
    QFETCH(int, language);
    // A default-constructed QLocale is a copy of the current default locale, which is what the
    // guard below puts back.
    const QLocale previous;
    // A failed check returns from the test at once, so the clean-up sits in a guard. Otherwise a
    // cut-off label in the Chinese row would leave the station in Chinese, and later cases, which
    // compare English texts, would fail as well.
    const auto restore = qScopeGuard([this, previous]() {
        QLocale::setDefault(previous);
        _drovi->advancedSettings()->setRawValue(false);
        QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    });
    // The language is changed before the selector is opened, so the labels are read from a
    // selector opened in that language.
    QLocale::setDefault(QLocale(QLocale::Language(language)));
    _drovi->advancedSettings()->setRawValue(true);
    _openSelector();
    QTRY_VERIFY(_item("drovi_advancedGrid"));
    QQuickItem *const selector = _item("selectViewDropdown");
    QVERIFY(selector);
    QQuickItem *const droneCan = _item("drovi_droneCanMenu");
    QVERIFY(droneCan);
    // Proves that the language really changed. Without this check, a switch without effect would
    // measure the English labels twice and the Chinese row would still pass.
    QCOMPARE(droneCan->property("text").toString(),
             language == QLocale::Chinese ? QStringLiteral("DroneCAN 模块") : QStringLiteral("DroneCAN modules"));
    // Laid out and drawn once before the labels are read.
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    // The window is usually exposed already, in which case the wait above returns at once. This
    // pause runs the event loop, so that layout can settle before the elided state of the texts is
    // read.
    QTest::qWait(100);
    QStringList truncated;
    collectTruncatedLabels(selector, truncated);
    // The message lists every cut-off label by its full text, so one run shows all of them.
    QVERIFY2(truncated.isEmpty(), qPrintable(QStringLiteral("cut off: ") + truncated.join(QStringLiteral(", "))));
}

void tst_DroviOverlayOnScreen::selectorOpensOverlayPages()
{
    // The list below mixes main and advanced buttons, and the mesh button is shown here because of
    // the advanced setting, so it has to be on before the first selector is opened.
    _drovi->advancedSettings()->setRawValue(true);
    const QList<QPair<QString, QString>> pages = {
        {QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView")},
        {QStringLiteral("drovi_sitlMenu"), QStringLiteral("drovi_sitlView")},
        {QStringLiteral("drovi_meshMenu"), QStringLiteral("drovi_meshView")},
        {QStringLiteral("drovi_droneCanMenu"), QStringLiteral("drovi_droneCanView")},
        {QStringLiteral("drovi_gnssSetupMenu"), QStringLiteral("drovi_gnssSetupView")},
        {QStringLiteral("drovi_deviceSetupMenu"), QStringLiteral("drovi_deviceSetupView")},
        {QStringLiteral("drovi_photoLogMenu"), QStringLiteral("drovi_photoLogView")},
    };
    for (const auto &[button, page] : pages) {
        _openSelector();
        QQuickItem *const item = _item(button);
        QVERIFY2(item, qPrintable(button));
        QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
        QTRY_VERIFY2(_item(page), qPrintable(page));
        // Opening a page must also close the selector. This is the step that _openPage() does not
        // check.
        QVERIFY(!_item("selectViewDropdown"));
    }
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

// Exports one small log three times: directly through the page's exporter, then twice through the
// Save dialog. The first CSV is the reference, so the dialog's results are compared byte for byte
// without the CSV format being spelled out here.
void tst_DroviOverlayOnScreen::photoLogPageExports()
{
    _drovi->advancedSettings()->setRawValue(true);
    _openSelector();
    QVERIFY(QMetaObject::invokeMethod(_item(QStringLiteral("drovi_photoLogMenu")), "clicked"));
    QTRY_VERIFY(_item(QStringLiteral("drovi_photoLogView")));
    QQuickItem *const page = _item(QStringLiteral("drovi_photoLogView"));
    // The exporter is looked up as a child object of the page, so the test works on the very
    // instance that the page's button and message are tied to.
    auto *const exporter = page->findChild<DroviPhotoLogExporter *>();
    QVERIFY(exporter);
    // No log has been chosen yet, so there is nothing to export and the button must be disabled.
    QVERIFY(!_item(QStringLiteral("drovi_photoLogExport"))->isEnabled());

    QTemporaryDir dir;
    QByteArray record;
    // One record laid out as the columns name it, little-endian: eight bytes of time in
    // microseconds, then latitude and longitude as four-byte integers in units of 1e-7 degree. So
    // 1000000 is one second, -335000000 is -33.5 degrees and 1512500000 is 151.25 degrees. 8 + 4 +
    // 4 gives the 16 bytes passed to camLog(), and both coordinates are within range, hence "1
    // records; skipped 0" below.
    DataFlashTestLog::appendLE(record, quint64(1000000));
    DataFlashTestLog::appendLE(record, qint32(-335000000));
    DataFlashTestLog::appendLE(record, qint32(1512500000));
    const QString logPath = dir.filePath(QStringLiteral("flight.bin"));
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(DataFlashTestLog::camLog("QLL", "TimeUS,Lat,Lng", 16, {record}));
    // Closing writes out what QFile has buffered, so the exporter finds the complete record on
    // disk.
    log.close();

    // Sets the page's property in place of choosing a file by hand. The Export button becoming
    // enabled shows that the page took the path.
    page->setProperty("logFile", logPath);
    QTRY_VERIFY(QuickItemProperty::of(_item(QStringLiteral("drovi_photoLogExport")), "enabled").toBool());
    const QString csvPath = dir.filePath(QStringLiteral("photos.csv"));
    // The return value only says that the export was accepted; the finished export is recognised
    // by the page's message, which is waited for next.
    QVERIFY(exporter->exportLog(logPath, csvPath));
    QTRY_COMPARE(QuickItemProperty::of(_item(QStringLiteral("drovi_photoLogMessage")), "text").toString(),
                 QStringLiteral("Exported 1 records; skipped 0 records with invalid coordinates."));
    QCOMPARE(_item(QStringLiteral("drovi_photoLogOutput"))->property("text").toString(), csvPath);
    QVERIFY(!_item(QStringLiteral("drovi_photoLogCancel")));

    // Export CSV asks where to save: a new name typed and Return takes it at once; the same name
    // again is replaced only after the second Save.
    const QString newCsv = dir.filePath(QStringLiteral("new.csv"));
    // Opens the Save dialog, types a name key by key and accepts it with Return or with the
    // button. The accept button must be disabled while the name is empty and enabled once
    // something is typed. Names are sent as Latin-1 key codes, so only such characters can be
    // typed this way. The lambda does not wait for the dialog to close, because the second use
    // expects it to stay open.
    const auto saveAs = [this](const QString &name, bool byReturn) {
        _click(_item(QStringLiteral("drovi_photoLogExport")));
        QTRY_VERIFY(_item(QStringLiteral("filePicker_name")));
        QQuickItem *const accept = _item(QStringLiteral("popupDialog_acceptButton"));
        QVERIFY(accept);
        QCOMPARE(accept->property("text").toString(), QStringLiteral("Save"));
        QVERIFY(!accept->isEnabled());
        _click(_item(QStringLiteral("filePicker_name")));
        for (const QChar character : name) {
            QTest::keyClick(_window, character.toLatin1());
        }
        QTRY_VERIFY(accept->isEnabled());
        if (byReturn) {
            QTest::keyClick(_window, Qt::Key_Return);
        } else {
            _click(accept);
        }
    };
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    saveAs(QStringLiteral("new.csv"), true);
    // A failed QVERIFY inside the lambda returns from the lambda only, not from the test. Without
    // this look at the test's state, the lines below would go on with a dialog that never opened.
    if (QTest::currentTestFailed()) {
        return;
    }
    // Only a bare name was typed, so this full path also shows that the dialog saves into the
    // folder that holds the log and the first export.
    QTRY_COMPARE(exporter->outputFile(), newCsv);
    QTRY_VERIFY(!exporter->busy());
    // The dialog has to be gone before saveAs() is used again, or the next use could find the name
    // field of the old one.
    QTRY_VERIFY(!_item(QStringLiteral("filePicker_name")));
    const QByteArray exported = readAll(newCsv);
    QCOMPARE(exported, readAll(csvPath));

    {
        // Replaces the exported file by known other content. From here the file itself tells
        // whether an export has run: "stale" means that it was left alone. The block's end closes
        // the file before the dialog is used.
        QFile stale(newCsv);
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write("stale\n");
    }
    // The name is typed without its ending this time. The message below speaks of new.csv, so the
    // ending is added before the dialog looks for an existing file; a check on "new" would have
    // found none.
    saveAs(QStringLiteral("new"), false);
    if (QTest::currentTestFailed()) {
        return;
    }
    QTRY_VERIFY(_item(QStringLiteral("filePicker_problem")));
    QCOMPARE(_item(QStringLiteral("filePicker_problem"))->property("text").toString(),
             QStringLiteral("The file new.csv exists. Click Save again to replace it."));
    // Read while the question is on show: the first Save must not have touched the file.
    QCOMPARE(readAll(newCsv), QByteArray("stale\n"));
    _click(_item(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY(!_item(QStringLiteral("filePicker_name")));
    // Waits on the content, since the dialog may close before the export has finished. The same
    // log must give the same bytes as before.
    QTRY_COMPARE(readAll(newCsv), exported);
    QTRY_VERIFY(!exporter->busy());
    QCOMPARE(exporter->outputFile(), newCsv);

    // Screenshots go under the build folder when the environment names it, and otherwise under the
    // current folder, which allows a run by hand.
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_photo_log.png")));
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

void tst_DroviOverlayOnScreen::droneCanPageWithoutAircraft()
{
    // The page owns its session controller; with no aircraft nothing can start or be read.
    _drovi->advancedSettings()->setRawValue(true);
    _openPage(QStringLiteral("drovi_droneCanMenu"), QStringLiteral("drovi_droneCanView"));
    QTRY_VERIFY(_item("drovi_canHeading"));
    QCOMPARE(_item("drovi_canHeading")->property("text").toString(), QStringLiteral("Connect a disarmed aircraft and wait for parameters."));
    // The controller is found as a named child object of the page, which is how the next case
    // reaches the running session too.
    QVERIFY(_item("drovi_droneCanView")->findChild<QObject *>(QStringLiteral("drovi_droneCanController")));
    // The buttons must be shown but disabled: _item() finds visible items only, so each of them
    // has to be on the page for this line to work. The port box stays usable, since choosing a
    // port needs no aircraft.
    for (const char *name : {"drovi_canDiscover", "drovi_canStop", "drovi_canRead", "drovi_canSave", "drovi_canRestart"}) {
        QVERIFY2(!_item(QString::fromLatin1(name))->isEnabled(), name);
    }
    QVERIFY(_item("drovi_canPort")->isEnabled());
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_dronecan.png")));
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

void tst_DroviOverlayOnScreen::droneCanPageReadsAndWritesANode()
{
    // An ArduPilot aircraft with DroneCAN on CAN 1 that accepts CAN forwarding and bridges the
    // frames to modules 125-127 on the emulated bus.
    _canBus = std::make_unique<DroneCanBusEmulation::EmulatedBus>();
    // Started before the aircraft, so that the bridge below has a running bus to send to.
    QVERIFY2(_canBus->start(), "the DroneCAN bus emulator (node) did not start");
    // Set up as soon as the bus runs, so each later failed check still ends both it and the
    // aircraft. The panel case, which begins with a station without aircraft, depends on that.
    const auto stopAircraft = qScopeGuard([this]() {
        QMetaObject::invokeMethod(_window, "showFlyView");
        _drovi->advancedSettings()->setRawValue(false);
        // The aircraft first, so that nothing reaches the bridge once the bus is gone.
        (void) _canAircraft.stop();
        _canBus.reset();
    });
    // CAN port 1 is assigned to the first driver, which runs DroneCAN, and port 2 to none. That is
    // the port the page has selected, at index 0, when discovery starts.
    QVERIFY(_canAircraft.start(33, {{QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 1},
                                    {QStringLiteral("CAN_P2_DRIVER"), MAV_PARAM_TYPE_INT8, 0},
                                    {QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 1}}));
    ScriptedVehicle &scripted = _canAircraft.scripted();
    ScriptedVehicleCommands::install(scripted);
    // The scripted aircraft answers the forwarding request with "accepted". The frames themselves
    // are carried by bridge(), which is why both are set up before the page is opened.
    scripted.setCommandHandler(MAV_CMD_CAN_FORWARD, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        ScriptedVehicle::CommandReply reply;
        reply.result = MAV_RESULT_ACCEPTED;
        return reply;
    });
    _canBus->bridge(scripted);
    // The page works on the active aircraft, so aircraft 33 is made active explicitly and the
    // change is waited for before the heading is read.
    MultiVehicleManager::instance()->setActiveVehicle(_canAircraft.vehicle());
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), _canAircraft.vehicle());

    // The page from the application button and the view selector.
    _drovi->advancedSettings()->setRawValue(true);
    // Starts from the fly view with no drawer open, because this case takes the operator's full
    // way with the mouse: application button, selector, page.
    QMetaObject::invokeMethod(_window, "showFlyView");
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    QTRY_VERIFY(_item("toolbar_moxLogo"));
    _click(_item("toolbar_moxLogo"));
    QTRY_VERIFY(_item("selectViewDropdown"));
    QTRY_VERIFY(_item("drovi_droneCanMenu"));
    _click(_item("drovi_droneCanMenu"));
    QTRY_VERIFY(_item("drovi_droneCanView"));
    QVERIFY(!_item("selectViewDropdown"));
    QTRY_COMPARE(_item("drovi_canHeading")->property("text").toString(), QStringLiteral("Aircraft 33 — DroneCAN modules"));

    // Discovery on CAN 1: the session takes the highest free id and lists the three modules.
    QQuickItem *const port = _item("drovi_canPort");
    QCOMPARE(port->property("currentIndex").toInt(), 0);
    _click(_item("drovi_canDiscover"));
    QTRY_COMPARE_WITH_TIMEOUT(_item("drovi_canMessage")->property("text").toString(),
                              QStringLiteral("Discovery ready. Select a node and read its parameters."), 20000);
    QQuickItem *const nodeBox = _item("drovi_canNode");
    // The modules need not be listed all at once, so the count gets its own time to reach three
    // after the page reports that discovery is ready.
    QTRY_COMPARE_WITH_TIMEOUT(nodeBox->property("count").toInt(), 3, 10000);
    // While a session runs its port must not be changed under it.
    QVERIFY(!port->isEnabled());
    // Before one is chosen the closed box says how many were found instead of staying blank.
    QCOMPARE(nodeBox->property("currentIndex").toInt(), -1);
    QCOMPARE(nodeBox->property("alternateText").toString(), QStringLiteral("Modules found: 3. Choose one."));
    // The text property of the box is only what it was told to say; its content item is what the
    // operator sees. Both are compared, and the drawn text must not be elided either.
    QQuickItem *const nodeBoxText = nodeBox->property("contentItem").value<QQuickItem *>();
    QVERIFY(nodeBoxText);
    QCOMPARE(nodeBoxText->property("text").toString(), QStringLiteral("Modules found: 3. Choose one."));
    QVERIFY(!nodeBoxText->property("truncated").toBool());

    // Node 125 chosen from the list.
    _click(nodeBox);
    // A popup's "opened" becomes true only when its opening transition has ended, whereas
    // "visible" is true from the start. Waiting for it keeps the click from landing on an entry
    // that is still moving.
    QTRY_VERIFY(nodeBox->property("popup").value<QObject *>()->property("opened").toBool());
    QQuickItem *const list = nodeBox->property("popup").value<QObject *>()->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    // The entries' texts, made by the list's delegate (items of the list, not its children).
    const auto entry = [list](const QString &label) {
        // Compares the whole text, so "Node 125 (online)" is not taken for an entry that merely
        // contains it. The list is searched anew at each call because its delegates are made on
        // demand.
        return MainWindowTestSupport::findVisibleItemWhere(list, [&label](QQuickItem *item) { return item->property("text").toString() == label; });
    };
    for (const int node : {125, 126, 127}) {
        QTRY_VERIFY2(entry(QStringLiteral("Node %1 (online)").arg(node)), qPrintable(QString::number(node)));
    }
    _click(entry(QStringLiteral("Node 125 (online)")));
    // The popup has to be fully closed before the next click, since it would otherwise take the
    // press meant for the page.
    QTRY_VERIFY(!nodeBox->property("popup").value<QObject *>()->property("visible").toBool());
    QTRY_COMPARE(nodeBox->property("displayText").toString(), QStringLiteral("Node 125 (online)"));
    QCOMPARE(_item("drovi_droneCanView")->property("selectedNodeId").toInt(), 125);

    // Its identity and its three parameters with the module's values.
    _click(_item("drovi_canRead"));
    QTRY_COMPARE_WITH_TIMEOUT(_item("drovi_canMessage")->property("text").toString(),
                              QStringLiteral("Read 3 parameters. Values can be written and independently read back; strings support UTF-8 or HEX."),
                              20000);
    // The message can arrive before the rows exist, so one row is waited for before the values are
    // read.
    QTRY_VERIFY(_item("drovi_canObserved_KEY"));
    const QObject *const session = _item("drovi_droneCanView")->findChild<QObject *>(QStringLiteral("drovi_droneCanController"));
    QVERIFY(session);
    // The emulated module's unique id is sixteen bytes of A5, which toHex() turns into "a5"
    // repeated sixteen times, 32 digits in all.
    QCOMPARE(session->property("identity").toString(),
             QStringLiteral("CAN 1 / node 125 / com.drovi.test.node125 / UID ") + QString::fromLatin1(QByteArray(16, char(0xA5)).toHex()));
    QCOMPARE(_item("drovi_canObserved_ESC_RATE")->property("text").toString(), QStringLiteral("50"));
    QCOMPARE(_item("drovi_canObserved_GAIN")->property("text").toString(), QStringLiteral("0.5"));
    // This value is the two bytes 00 and ff. A byte ff never occurs in UTF-8, so the page cannot
    // show the value as text and falls back to hexadecimal.
    QCOMPARE(_item("drovi_canObserved_KEY")->property("text").toString(), QStringLiteral("0x00ff"));
    QQuickItem *const draft = _item("drovi_canDraft_ESC_RATE");
    QVERIFY(draft);
    // The draft starts out as the value read from the module, so an untouched field holds no
    // change.
    QCOMPARE(draft->property("text").toString(), QStringLiteral("50"));
    QTRY_VERIFY(_item("drovi_canSave")->isEnabled());

    // The operator types a new rate and writes it; the module holds it and a separate read confirms it.
    _click(draft);
    // Key events go to the item with focus; typing before the field has it would lose the first
    // keys.
    QTRY_VERIFY(draft->hasActiveFocus());
    // Selects the old "50" so that the typed digits replace it. Without this they would be
    // inserted beside the old text and the draft would not be "120".
    QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
    for (const char key : {'1', '2', '0'}) {
        QTest::keyClick(_window, key);
    }
    QTRY_COMPARE(draft->property("text").toString(), QStringLiteral("120"));
    _click(_item("drovi_canWrite_ESC_RATE"));
    QTRY_COMPARE_WITH_TIMEOUT(_item("drovi_canMessage")->property("text").toString(),
                              QStringLiteral("Value verified by a separate read. Use Save to persist the module's current parameters."), 20000);
    // The observed column shows what the module reported back, not what was typed, and the
    // neighbouring parameter must be unchanged.
    QCOMPARE(_item("drovi_canObserved_ESC_RATE")->property("text").toString(), QStringLiteral("120"));
    QCOMPARE(_item("drovi_canObserved_GAIN")->property("text").toString(), QStringLiteral("0.5"));
    // GetSet requests both read and write, so the reading ones are filtered out by their "write"
    // flag. Exactly one may remain: the changed parameter on node 125, with 120 stored by the
    // module. A page that wrote all its drafts back would fail here.
    QList<QJsonObject> writes;
    for (const QJsonObject &request : _canBus->requests(QStringLiteral("GetSet"))) {
        if (request.value(QStringLiteral("write")).toBool()) {
            writes.append(request);
        }
    }
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().value(QStringLiteral("node")).toInt(), 125);
    QCOMPARE(writes.first().value(QStringLiteral("name")).toString(), QStringLiteral("ESC_RATE"));
    QCOMPARE(writes.first().value(QStringLiteral("stored")).toInt(), 120);
    // A fresh read of the module lists the new value.
    _click(_item("drovi_canRead"));
    QTRY_COMPARE_WITH_TIMEOUT(_item("drovi_canMessage")->property("text").toString(),
                              QStringLiteral("Read 3 parameters. Values can be written and independently read back; strings support UTF-8 or HEX."),
                              20000);
    QTRY_VERIFY(_item("drovi_canObserved_ESC_RATE"));
    QCOMPARE(_item("drovi_canObserved_ESC_RATE")->property("text").toString(), QStringLiteral("120"));
    QCOMPARE(_item("drovi_canDraft_ESC_RATE")->property("text").toString(), QStringLiteral("120"));
    // The emulator keeps its own list of protocol violations, so a session that shows the right
    // values by wrong requests still fails. value(0) yields an empty object when the list is
    // empty, so the message can be built in either case.
    QVERIFY2(_canBus->violations().isEmpty(), qPrintable(QJsonDocument(_canBus->violations().value(0)).toJson()));
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_dronecan_node.png")));
}

void tst_DroviOverlayOnScreen::simulationPageProposesLastStart()
{
    _openPage(QStringLiteral("drovi_sitlMenu"), QStringLiteral("drovi_sitlView"));
    // The form proposes the last start's defaults.
    QTRY_VERIFY(_item("drovi_sitlLatitude"));
    QCOMPARE(_item("drovi_sitlLatitude")->property("text").toString(), QStringLiteral("31.2304"));
    QCOMPARE(_item("drovi_sitlHeading")->property("text").toString(), QStringLiteral("90"));
    QCOMPARE(_item("drovi_sitlStatus")->property("text").toString(), QStringLiteral("Ready to start."));
    QVERIFY(!_item("drovi_sitlSpacing"));

    // A start says plainly that this build runs no simulator.
    QQuickItem *const startButton = _item("drovi_sitlStart");
    QVERIFY(startButton);
    QTRY_VERIFY(startButton->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(startButton, "clicked"));
    QTRY_COMPARE(_item("drovi_sitlStatus")->property("text").toString(), QStringLiteral("The simulation component manifest is invalid."));
    // A refused start leaves nothing running, so there is nothing to stop.
    QVERIFY(!_item("drovi_sitlStop")->property("enabled").toBool());

    // The operator's own components (the stand-in simulator packaged with its manifest) start an
    // aircraft through the runner with the page's buttons.
    const QString binaries = qEnvironmentVariable("MOX_TEST_BINARY_DIR");
    // There is no fallback to the current folder here as there is for screenshots, because the
    // runner program itself is taken from the build folder.
    QVERIFY2(!binaries.isEmpty(), "run through ctest");
    DroviSitlSession::setRunnerPathForTesting(binaries + QStringLiteral("/src/main/DroviSitlRunner"));
    // Undone on every way out, so a later start does not use the test's runner path.
    const auto resetRunner = qScopeGuard([]() { DroviSitlSession::setRunnerPathForTesting(QString()); });
    QTemporaryDir own;
    QTemporaryDir marks;
    QVERIFY(own.isValid() && marks.isValid());
    qputenv("DROVI_TEST_STAND_INS", marks.path().toUtf8());
    QJsonArray entries;
    for (const char *name : {"ArduCopter", "ArduPlane", "cygwin1", "cygstdc++-6", "cyggcc_s-seh-1", "cygiconv-2", "cygintl-8",
                             "copter.parm", "quadplane.parm"}) {
        // Writes each component and lists it with the size and SHA-256 of exactly these bytes, so
        // the manifest matches its files. Each QFile is closed at the end of its round, before
        // anything reads it.
        const QByteArray content = DroviSitlStandIn::componentContent(QString::fromLatin1(name));
        QFile file(own.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        entries.append(QJsonObject{{"name", name}, {"bytes", qint64(content.size())},
                                   {"sha256", QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}});
    }
    QFile manifest(own.filePath(QStringLiteral("SitlAssets.json")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(QJsonDocument(entries).toJson());
    // Closed before use, so the controller reads the complete manifest and not the part already
    // flushed.
    manifest.close();
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    DroviSitlController *const sitl = plugin->sitlController();
    QVERIFY(sitl->useLocalComponents(manifest.fileName()));
    // Declared after the temporary folders and therefore run before they are removed, since locals
    // are destroyed in reverse order. The controller thus stops pointing at the manifest while it
    // still exists.
    const auto resetComponents = qScopeGuard([sitl]() { (void) sitl->useLocalComponents(QString()); });
    QTRY_COMPARE(_item("drovi_sitlComponentSource")->property("text").toString(),
                 QStringLiteral("Components from this computer: ") + manifest.fileName());
    QTRY_VERIFY(startButton->property("enabled").toBool());
    _click(startButton);
    QTRY_COMPARE_WITH_TIMEOUT(_item("drovi_sitlStatus")->property("text").toString(),
                              QStringLiteral("Simulated aircraft connected. Open Flight or Missions to continue."), 60000);
    QTRY_VERIFY(_item("drovi_sitlAircraft_230"));
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_sitl_local_components.png")));
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 1);
    // The session's own record must name the operator's manifest, which shows that the start
    // really used it and not merely that the page displayed it.
    QFile session(sitl->sessionFolder() + QStringLiteral("/session.json"));
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(session.readAll()).object().value("local_manifest").toString(), manifest.fileName());
    QTRY_VERIFY(_item("drovi_sitlStop")->property("enabled").toBool());
    _click(_item("drovi_sitlStop"));
    QTRY_COMPARE_WITH_TIMEOUT(sitl->state(), QStringLiteral("idle"), 15000);
    // The stand-in has ended and its aircraft is gone before the next case.
    const auto standInRuns = [&marks]() {
        // Reads the process id from each *.pid file and looks for it under /proc, so a file left
        // behind by an ended process does not count as running. With no files at all the answer is
        // false. This works on Linux only, as the test itself does.
        const QDir folder(marks.path());
        for (const QString &name : folder.entryList({QStringLiteral("*.pid")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly) && QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(file.readAll().trimmed())))) {
                return true;
            }
        }
        return false;
    };
    // The idle state alone is not enough. The process, the vehicle list and the active vehicle
    // each go in their own time, and the station is reset only when all three are gone, because
    // the next case expects the page of a station without aircraft.
    QTRY_VERIFY_WITH_TIMEOUT(!standInRuns(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count(), 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->activeVehicle(), 15000);
    QVERIFY(VehicleTestSupport::resetStation());
    QMetaObject::invokeMethod(_window, "showFlyView");
}

// Connects two scripted aircraft one after the other over the station's own listening port and
// follows them through the top-right panel, the fleet page and the simulation page. The aircraft
// stay connected at the end for the two fleet cases.
void tst_DroviOverlayOnScreen::aircraftPanelListsConnectedAircraft()
{
    QMetaObject::invokeMethod(_window, "showFlyView");
    AutoConnectSettings *const autoConnect = SettingsManager::instance()->autoConnectSettings();
    // Writes the default back first, so the check that follows tests the overlay's default port
    // and not a stored setting.
    autoConnect->udpListenPort()->setRawValue(autoConnect->udpListenPort()->rawDefaultValue());
    QCOMPARE(autoConnect->udpListenPort()->rawValue().toInt(), 60000);
    autoConnect->autoConnectUDP()->setRawValue(true);
    LinkManager::instance()->init();

    // The station listens on the reruzaraz port.
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().size() >= 1, 5000);
    // Asks the operating system with "ss" (UDP, listening, numeric), so the port is confirmed
    // apart from what the link manager reports. If the program cannot be run, waitForFinished()
    // returns false and the test fails there.
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-lun")});
    QVERIFY(ss.waitForFinished(5000));
    QVERIFY2(ss.readAllStandardOutput().contains(":60000 "), "nothing listens on UDP 60000");

    QVERIFY(!_item("flyViewTopRightPanel"));
    // The second aircraft is started only when the first has its Vehicle and the panel has been
    // checked with one aircraft. This also fixes the order of arrival, on which the reference
    // leader 21 below depends.
    for (const uint32_t systemId : {21u, 22u}) {
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.heartbeatIntervalMs = 300;
        auto aircraft = std::make_unique<ScriptedVehicle>(options);
        QVERIFY(aircraft->startUdp(60000));
        aircraft->sendHeartbeat();
        _aircraft.push_back(std::move(aircraft));
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(systemId), 10000);
        // One aircraft is enough for the panel; its list waits for a second, and until then
        // makes no rows (a row follows its aircraft's altitude and speed).
        QTRY_VERIFY(_item("flyViewTopRightPanel"));
        if (systemId == 21u) {
            QVERIFY(!_item("drovi_aircraftList"));
            // Searches hidden items too, unlike _item(), so finding nothing means that the row has
            // not been made rather than that it is merely not shown.
            QVERIFY(!MainWindowTestSupport::findItem(_window->contentItem(), QStringLiteral("drovi_aircraft_21")));
        }
    }
    QTRY_VERIFY(_item("drovi_aircraftList"));
    QTRY_VERIFY(_item("drovi_aircraft_21"));
    QTRY_VERIFY(_item("drovi_aircraft_22"));
    // The first aircraft becomes active a moment after it is added (a timer of the manager's).
    Vehicle *active = nullptr;
    // The assignment is repeated at each try, so the pointer that ends the wait is the one kept
    // for the lines below.
    QTRY_VERIFY((active = MultiVehicleManager::instance()->activeVehicle()) != nullptr);
    const QString activeName = QStringLiteral("drovi_aircraft_%1").arg(active->id());
    // Which aircraft is active is read and not assumed; the other name is derived from it. With 21
    // active, activeName ends in 21 and otherName in 22, and the other way round.
    const QString otherName = QStringLiteral("drovi_aircraft_%1").arg(active->id() == 21 ? 22 : 21);
    QTRY_VERIFY(_item(activeName)->property("text").toString().startsWith(QStringLiteral("● Aircraft %1 · Online").arg(active->id())));
    QVERIFY(_item(otherName)->property("text").toString().startsWith(QStringLiteral("Aircraft ")));
    QVERIFY(_item(activeName)->property("primary").toBool());
    QTRY_COMPARE(_item("drovi_aircraftCount")->property("text").toString(), QStringLiteral("Aircraft (2)"));

    // Choosing the other aircraft makes it active and moves the mark.
    QVERIFY(QMetaObject::invokeMethod(_item(otherName), "clicked"));
    // Compared with the pointer taken earlier: with only two aircraft, any other active one is the
    // one just chosen.
    QTRY_VERIFY(MultiVehicleManager::instance()->activeVehicle() != active);
    QTRY_VERIFY(_item(otherName)->property("text").toString().startsWith(QStringLiteral("● ")));

    // The fleet page lists both, the first to connect as the reference leader.
    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    QTRY_VERIFY(_item("drovi_fleetRow_21"));
    QTRY_VERIFY(_item("drovi_fleetRow_22"));
    QVERIFY(!_item("drovi_fleetWaiting"));
    QCOMPARE(_item("drovi_fleetLeader")->property("text").toString(), QStringLiteral("Reference leader: 21"));
    QCOMPARE(_item("drovi_fleetTargets")->property("text").toString(), QStringLiteral("Operation targets · Selected: None selected"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetSelectAll"), "clicked"));
    QTRY_COMPARE(_item("drovi_fleetTargets")->property("text").toString(), QStringLiteral("Operation targets · Selected: 21、22"));
    // Its status panel has a card per aircraft from the audit's rows. No batch began: nothing
    // awaits a confirmation, and there is no journal yet.
    QTRY_VERIFY(_item("drovi_statusCard_21"));
    QTRY_VERIFY(_item("drovi_statusCard_22"));
    QVERIFY(!_item("drovi_statusEmpty"));
    QVERIFY(!_item("drovi_statusJournal"));
    // Filter entry 2 matches neither aircraft, so the cards give way to the empty notice; entry 0
    // brings them back. setProperty() returns false when the item declares no such property, so a
    // renamed one fails here instead of being added silently.
    QVERIFY(_item("drovi_statusFilter")->setProperty("currentIndex", 2));
    QTRY_VERIFY(_item("drovi_statusEmpty"));
    QVERIFY(!_item("drovi_statusCard_21"));
    QVERIFY(_item("drovi_statusFilter")->setProperty("currentIndex", 0));
    QTRY_VERIFY(_item("drovi_statusCard_21"));
    // The rows are merged again every 500 ms: the cards stay (a press is never dropped by a card
    // made again under it), follow the new rows and keep their details open.
    const QPointer<QQuickItem> cardBefore = _item("drovi_statusCard_21");
    // The pointer is a QPointer, which turns null if the card is destroyed. The later comparison
    // with the card found by name therefore fails for a replaced card and never touches a deleted
    // one.
    QVERIFY(cardBefore);
    _click(_item("drovi_statusDetails_21"));
    QTRY_COMPARE(_item("drovi_statusDetails_21")->property("text").toString(), QStringLiteral("Hide details"));
    QQuickItem *const statusPanel = _item("drovi_fleetStatusPanel");
    QVERIFY(statusPanel);
    auto *const liveModel = qobject_cast<DroviFleetRowsModel *>(statusPanel->property("liveModel").value<QObject *>());
    QVERIFY(liveModel);
    // Copies each row from the model and changes only its lastUpdate, so the new set has the same
    // aircraft and the cards have no reason to be made again. The row is looked up by the vehicle
    // id read through the model's role, not by its position.
    QVariantList changedRows;
    for (int row = 0; row < liveModel->rowCount(); ++row) {
        QVariantMap map = liveModel->rowOf(liveModel->data(liveModel->index(row), liveModel->roleOf(QStringLiteral("vehicleId"))).toInt());
        map.insert(QStringLiteral("lastUpdate"), QStringLiteral("changed"));
        changedRows.append(map);
    }
    QCOMPARE(changedRows.size(), 2);
    // From here to the comparisons nothing runs the event loop, so the periodic merge cannot put
    // the real values back before the changed ones are read.
    liveModel->setRows(changedRows);
    // The card's row is the model's entry: its value is the changed one at once.
    const auto cardValue = [](QQuickItem *card, const char *key) {
        return card->property("row").value<QObject *>()->property(key);
    };
    QCOMPARE(cardValue(cardBefore, "lastUpdate").toString(), QStringLiteral("changed"));
    QCOMPARE(_item("drovi_statusCard_21"), cardBefore.data());
    // Opened details belong to one card: 21 keeps its state through the new rows while 22 stays
    // closed.
    QCOMPARE(_item("drovi_statusDetails_21")->property("text").toString(), QStringLiteral("Hide details"));
    QCOMPARE(_item("drovi_statusDetails_22")->property("text").toString(), QStringLiteral("Show details"));
    _click(_item("drovi_statusDetails_21"));
    QTRY_COMPARE(_item("drovi_statusDetails_21")->property("text").toString(), QStringLiteral("Show details"));

    // With aircraft connected the simulation page cannot start and says why.
    _openPage(QStringLiteral("drovi_sitlMenu"), QStringLiteral("drovi_sitlView"));
    QTRY_VERIFY(_item("drovi_sitlStart"));
    QVERIFY(!_item("drovi_sitlStart")->isEnabled());
    QCOMPARE(_item("drovi_sitlStatus")->property("text").toString(), QStringLiteral("Disconnect all aircraft before starting a simulation."));

    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("flyViewTopRightPanel"));

    // In a low window the panel does not hold all it shows: a scroll bar beside its content says
    // so (the aircraft list was cut at the panel's bottom with no hint).
    const QSize fullSize = _window->size();
    // Low enough that the panel's content, with two aircraft listed, is taller than the panel. The
    // width is kept so that only the height has an effect.
    _window->resize(fullSize.width(), 420);
    QQuickItem *panelFlick = nullptr;
    QTRY_VERIFY((panelFlick = _item("drovi_mainOsdFlickable")) != nullptr);
    // The panel is laid out again some time after the resize, so the overflow is waited for. The
    // extra pixel keeps rounding from passing as overflow.
    QTRY_VERIFY_WITH_TIMEOUT(panelFlick->property("contentHeight").toDouble() > panelFlick->height() + 1, 10000);
    QQuickItem *panelBar = panelFlick->findChild<QQuickItem *>(QStringLiteral("drovi_mainOsdScrollBar"));
    QVERIFY(panelBar);
    // A scroll bar can be visible in Qt's sense and still be faded out or have no width, so all
    // three are asked for.
    QTRY_VERIFY_WITH_TIMEOUT(panelBar->isVisible() && panelBar->width() > 0 && panelBar->opacity() > 0.5, 10000);
    // Compares the right edge of an aircraft row with the left edge of the bar, both in scene
    // coordinates, so the bar does not cover the row. Half a pixel is allowed for rounding.
    QTRY_VERIFY_WITH_TIMEOUT(_item("drovi_aircraft_21")->mapToScene(QPointF(_item("drovi_aircraft_21")->width(), 0)).x()
                                 <= panelBar->mapToScene(QPointF(0, 0)).x() + 0.5,
                             5000);
    // Restored at once, since the window is shared and the next case checks positions inside it.
    _window->resize(fullSize);

    // The list follows the setting.
    _drovi->showFleetPanel()->setRawValue(false);
    QTRY_VERIFY(!_item("drovi_aircraftList"));
    // The hidden list must also drop its rows, not just hide them, so the search includes items
    // that are not visible.
    QTRY_VERIFY(!MainWindowTestSupport::findItem(_window->contentItem(), QStringLiteral("drovi_aircraft_21")));
    _drovi->showFleetPanel()->setRawValue(true);
    autoConnect->autoConnectUDP()->setRawValue(false);
}

void tst_DroviOverlayOnScreen::fleetActionAsksForConfirmation()
{
    // The two aircraft of the panel test, armed and flying: a batch action on them waits for the
    // operator's confirmation, and cancelling it sends nothing.
    QCOMPARE(_aircraft.size(), size_t(2));
    for (const std::unique_ptr<ScriptedVehicle> &aircraft : _aircraft) {
        aircraft->setArmed(true);
    }
    // The next case begins by waiting for both aircraft to be disarmed, so they are disarmed here
    // even if a check fails on the way.
    const auto disarm = qScopeGuard([this]() {
        for (const std::unique_ptr<ScriptedVehicle> &aircraft : _aircraft) {
            aircraft->setArmed(false);
        }
    });
    // The station learns of the arming from the aircraft's messages, so both states are waited for
    // on the Vehicle. An action prepared too early would be refused instead of asking for
    // confirmation.
    for (const uint systemId : {21u, 22u}) {
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(systemId)->armed(), 10000);
        QTRY_VERIFY(MultiVehicleManager::instance()->getVehicleById(systemId)->airborne());
    }
    // Taken as a baseline: the last loop compares against these counts, so it holds whether or not
    // mode commands arrived earlier in the run.
    QList<int> receivedBefore;
    for (const std::unique_ptr<ScriptedVehicle> &aircraft : _aircraft) {
        receivedBefore << ScriptedVehicleCommands::install(*aircraft)->receivedCount(MAV_CMD_DO_SET_MODE);
    }

    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    QTRY_VERIFY(_item("drovi_fleetSelectAll"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetSelectAll"), "clicked"));
    QTRY_COMPARE(_item("drovi_fleetTargets")->property("text").toString(), QStringLiteral("Operation targets · Selected: 21、22"));
    QVERIFY(!_item("drovi_fleetConfirmContent"));
    // The page scrolled to its top: the confirmation must still come up where it can be seen.
    if (QQuickItem *const flickable = _item("drovi_fleetPageFlickable")) {
        flickable->setProperty("contentY", 0);
    }
    // A real click, because where the confirmation appears relative to the scrolled page is part
    // of what is tested.
    _click(_item("drovi_pauseFleet"));
    QTRY_VERIFY(_item("drovi_fleetConfirmContent"));
    QCOMPARE(_item("drovi_fleetConfirmText")->property("text").toString(),
             QStringLiteral("Pause\nAircraft: 21, 22\nCommands are sent individually; synchronized execution is not guaranteed."));
    // Plain text: the aircraft list keeps a line of its own (styled text had run it on).
    QVERIFY(_item("drovi_fleetConfirmText")->property("lineCount").toInt() >= 3);
    QQuickItem *const execute = _item("popupDialog_acceptButton");
    QVERIFY(execute);
    QVERIFY(execute->isEnabled());
    // The dialog and its buttons lie inside the window.
    for (QQuickItem *const shown : {_item("drovi_fleetConfirmContent"), execute, _item("popupDialog_rejectButton")}) {
        QVERIFY(shown);
        // Mapped to the scene, whose origin is the window's top left corner, so the rectangle can
        // be held against the window's size. All of it must fit inside, not just its centre.
        const QRectF inWindow = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        QVERIFY2(QRectF(0, 0, _window->width(), _window->height()).contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(shown->objectName()).arg(inWindow.x()).arg(inWindow.y())
                                .arg(inWindow.width()).arg(inWindow.height())));
    }
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_fleet_confirm.png")));

    // A selection change drops the prepared action: the confirmation can only be cancelled.
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    // Changed through the controller while the dialog is open, because the dialog covers the page.
    // The confirmation named aircraft 21 and 22, so it must not be carried out for a different
    // selection.
    plugin->fleetController()->setSelected(22, false);
    QTRY_VERIFY(!execute->isEnabled());
    QCOMPARE(plugin->fleetController()->confirmation(), QString());
    QVERIFY(_item("drovi_fleetConfirmDropped"));
    _click(_item("popupDialog_rejectButton"));
    QTRY_VERIFY(!_item("drovi_fleetConfirmContent"));
    // No result row and, below, unchanged command counts: cancelling reached neither the page nor
    // the aircraft.
    QVERIFY(!_item("drovi_fleetResult_21"));
    for (size_t i = 0; i < _aircraft.size(); ++i) {
        QCOMPARE(ScriptedVehicleCommands::install(*_aircraft.at(i))->receivedCount(MAV_CMD_DO_SET_MODE), receivedBefore.at(int(i)));
    }
    QMetaObject::invokeMethod(_window, "showFlyView");
}

void tst_DroviOverlayOnScreen::fleetBatchReportsComeIntoView()
{
    // On a low window with the page scrolled to its top, what a batch reports lies below the
    // window's edge unless the page brings it into view: a refusal (Pause on disarmed aircraft)
    // and, once they are armed, the results of the executed action.
    QCOMPARE(_aircraft.size(), size_t(2));
    const QSize fullSize = _window->size();
    // Declared before the first wait, so the window's size, the fly view and the disarmed state
    // come back even when a check below fails.
    const auto restore = qScopeGuard([this, fullSize]() {
        for (const std::unique_ptr<ScriptedVehicle> &aircraft : _aircraft) {
            aircraft->setArmed(false);
        }
        _window->resize(fullSize);
        QMetaObject::invokeMethod(_window, "showFlyView");
    });
    // The guard of the previous case only tells the scripted aircraft to disarm. Until the station
    // has heard of it, Pause would ask for confirmation instead of being refused.
    for (const uint systemId : {21u, 22u}) {
        QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->getVehicleById(systemId)->armed(), 10000);
    }
    _window->resize(1280, 720);
    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    QTRY_VERIFY(_item("drovi_fleetSelectAll"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetSelectAll"), "clicked"));
    QTRY_COMPARE(_item("drovi_fleetTargets")->property("text").toString(), QStringLiteral("Operation targets · Selected: 21、22"));
    QQuickItem *const page = _item("drovi_fleetPageFlickable");
    QVERIFY(page);
    // Makes sure that the page really overflows at this size. If everything fitted, the checks for
    // being in view would pass without the page scrolling at all.
    QTRY_VERIFY(_window->height() == 720 && page->property("contentHeight").toReal() > page->height());
    // Maps the item into the coordinates of the scrolling page, where 0 is its upper edge,
    // whatever the scroll position. The item must lie between 0 and the page's height in full; a
    // missing item counts as not in view, so a QTRY check keeps waiting for it.
    const auto inView = [page](QQuickItem *item) {
        if (!item) {
            return false;
        }
        const QRectF area = item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height()));
        return area.top() >= 0.0 && area.bottom() <= page->height();
    };

    // Twice the same refusal: each press shows it.
    for (int press = 0; press < 2; ++press) {
        // Scrolled back to the top before each press. At the second press the same message is
        // already on the page, so bringing it into view cannot rest on its text having changed.
        page->setProperty("contentY", 0);
        _click(_item("drovi_pauseFleet"));
        QTRY_VERIFY(_item("drovi_fleetError"));
        // Both aircraft are disarmed, yet the refusal names only 21.
        QCOMPARE(_item("drovi_fleetError")->property("text").toString(),
                 QStringLiteral("Aircraft 21: arm each aircraft before using batch operations."));
        QTRY_VERIFY2(inView(_item("drovi_fleetError")), qPrintable(QStringLiteral("press %1, page scrolled %2 of %3").arg(press)
                                                                        .arg(page->property("contentY").toReal())
                                                                        .arg(page->property("contentHeight").toReal())));
        QVERIFY(!_item("drovi_fleetConfirmContent"));
    }

    for (const std::unique_ptr<ScriptedVehicle> &aircraft : _aircraft) {
        aircraft->setArmed(true);
    }
    for (const uint systemId : {21u, 22u}) {
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(systemId)->armed(), 10000);
    }
    // The refusals scrolled the page down, so it goes back up; otherwise the results could be in
    // view without any scrolling of their own.
    page->setProperty("contentY", 0);
    _click(_item("drovi_pauseFleet"));
    QTRY_VERIFY(_item("drovi_fleetConfirmContent"));
    _click(_item("popupDialog_acceptButton"));
    // Waits for the second aircraft's row, so the results block has both rows when its position is
    // checked.
    QTRY_VERIFY(_item("drovi_fleetResult_22"));
    QTRY_VERIFY2(inView(_item("drovi_fleetResults")), qPrintable(QStringLiteral("page scrolled %1 of %2")
                                                                    .arg(page->property("contentY").toReal())
                                                                    .arg(page->property("contentHeight").toReal())));
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_fleet_results_1280.png")));
    // The results settle (confirmed, or timed out after 15 s) before the next test.
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    // The limit is longer than the 15 seconds after which an unanswered action times out, so both
    // outcomes end the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!plugin->fleetController()->busy(), 20000);
}

// Connects twice with the same form: without TLS, where a password must raise a question before
// anything starts, and with TLS, where the bridge starts at once. The controller is read beside
// the page to show that nothing began behind the question.
void tst_DroviOverlayOnScreen::mqttPageAsksBeforeSendingAPasswordInClear()
{
    _drovi->advancedSettings()->setRawValue(true);
    _openPage(QStringLiteral("drovi_mqttMenu"), QStringLiteral("drovi_mqttView"));
    auto *const controller = qobject_cast<DroviMqttController *>(MOXCorePlugin::instance()->property("mqttController").value<QObject *>());
    QVERIFY(controller);
    QTRY_VERIFY(_item("drovi_mqttHost"));
    QCOMPARE(_item("drovi_mqttTlsLabel")->property("text").toString(), QStringLiteral("Verify server certificate"));
    QVERIFY(_item("drovi_mqttTls")->property("checked").toBool());
    QCOMPARE(_item("drovi_mqttPort")->property("text").toString(), QStringLiteral("8883"));
    QCOMPARE(_item("drovi_mqttMessage")->property("text").toString(), QStringLiteral("Not connected."));

    // Listening on port 0 lets the system choose a free port. Closing the server again leaves a
    // port that nothing listens on, so the later connection is refused quickly and without any
    // broker.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    _item("drovi_mqttHost")->setProperty("text", QStringLiteral("127.0.0.1"));
    _item("drovi_mqttPort")->setProperty("text", QString::number(port));
    _item("drovi_mqttSubscribeTopic")->setProperty("text", QStringLiteral("aircraft/up"));
    _item("drovi_mqttPublishTopic")->setProperty("text", QStringLiteral("aircraft/down"));
    _item("drovi_mqttUser")->setProperty("text", QStringLiteral("pilot"));
    _item("drovi_mqttPassword")->setProperty("text", QStringLiteral("secret"));

    // TLS off with a password: the page asks first and starts nothing.
    _item("drovi_mqttTls")->setProperty("checked", false);
    QTRY_VERIFY(_item("drovi_mqttCleartextWarning"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttConnect"), "clicked"));
    QTRY_VERIFY(_item("simpleMessageDialog_text"));
    QVERIFY(_item("simpleMessageDialog_text")->property("text").toString().contains(QStringLiteral("travel in clear")));
    // The question alone must start nothing, and the password stays in its field so that the
    // operator need not type it again.
    QVERIFY(!controller->active());
    QCOMPARE(_item("drovi_mqttPassword")->property("text").toString(), QStringLiteral("secret"));
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_mqtt_cleartext_question.png")));
    QObject *dialog = _item("simpleMessageDialog_text");
    // The text found by name lies somewhere inside the dialog, so its parents are followed up to
    // the popup itself. The loop also ends when the parents run out, and the check after it
    // reports that.
    while (dialog && !dialog->inherits("QQuickPopup")) {
        dialog = dialog->parent();
    }
    QVERIFY(dialog);
    // Closes the question without agreeing to it, so the next attempt starts from an idle
    // controller.
    QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
    QTRY_VERIFY(!_item("simpleMessageDialog_text"));

    // With TLS the page starts the bridge at once and clears the password; the closed port fails it.
    _item("drovi_mqttTls")->setProperty("checked", true);
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttConnect"), "clicked"));
    // Compared without waiting: the password must be gone from the form as soon as the connection
    // is started, whatever becomes of it.
    QCOMPARE(_item("drovi_mqttPassword")->property("text").toString(), QString());
    QTRY_COMPARE(controller->state(), QStringLiteral("failed"));
    QTRY_COMPARE(_item("drovi_mqttMessage")->property("text").toString(), QStringLiteral("MQTT connection failed (error 1)."));
    // The controller's changes leave the form as the user typed it.
    QCOMPARE(_item("drovi_mqttHost")->property("text").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(_item("drovi_mqttPort")->property("text").toString(), QString::number(port));
    QCOMPARE(_item("drovi_mqttSubscribeTopic")->property("text").toString(), QStringLiteral("aircraft/up"));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_mqtt_session.png")));
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

// Adds a second connection, fills its form from a catalogue record and removes it again, ending
// with the default connection alone as at the start.
void tst_DroviOverlayOnScreen::mqttCatalogueImportsIntoANewConnection()
{
    _drovi->advancedSettings()->setRawValue(true);
    _openPage(QStringLiteral("drovi_mqttMenu"), QStringLiteral("drovi_mqttView"));
    auto *const manager = qobject_cast<DroviMqttManager *>(MOXCorePlugin::instance()->property("mqttManager").value<QObject *>());
    QVERIFY(manager);
    QTRY_VERIFY(_item("drovi_mqttSession_default"));
    // With one connection left there must be no way to remove it; the button is enabled once a
    // second one exists.
    QVERIFY(!_item("drovi_mqttSessionRemove")->isEnabled());

    // A new connection gets its own page, selected at once, with its own bridge.
    _item("drovi_mqttSessionName")->setProperty("text", QStringLiteral("Field radio"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttSessionAdd"), "clicked"));
    QCOMPARE(manager->sessions()->count(), 2);
    DroviMqttSession *const session = manager->selectedSession();
    QVERIFY(session && session->id() != QStringLiteral("default"));
    // The new connection's id is not known beforehand, so the button's name is built from it. The
    // string is kept and serves again after the connection has been removed.
    const QString sessionButton = QStringLiteral("drovi_mqttSession_") + session->id();
    // Each connection needs a bridge of its own. Sharing the plugin's default controller would mix
    // the two connections' states.
    QVERIFY(session->controller() && session->controller() != MOXCorePlugin::instance()->property("mqttController").value<QObject *>());
    QTRY_VERIFY(_item(sessionButton));
    QCOMPARE(_item("drovi_mqttSessionName")->property("text").toString(), QString());
    QTRY_VERIFY(_item("drovi_mqttSessionRemove")->isEnabled());
    // Its form starts from the defaults once the page has its controller.
    QTRY_COMPARE(_item("drovi_mqttPort")->property("text").toString(), QStringLiteral("8883"));
    QVERIFY(_item("drovi_mqttTls")->property("checked").toBool());
    QCOMPARE(_item("drovi_mqttHost")->property("text").toString(), QString());

    // The import dialog opens from the session page; the previewed record fills that page's form.
    QTRY_VERIFY(_item("drovi_mqttImport"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttImport"), "clicked"));
    QTRY_VERIFY(_item("drovi_mqttImportText"));
    // One record with host, port, subscribe topic and publish topic in that order. The four
    // comparisons after Apply trace each part to its own field, so swapped topics would be
    // noticed.
    _item("drovi_mqttImportText")->setProperty("text", QStringLiteral("127.0.0.1,1883,fleet/up,fleet/down"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttImportPreview"), "clicked"));
    QTRY_VERIFY(_item("drovi_mqttImportPreviewGrid"));
    // The parsed record is held by this connection's own controller until it is applied, and the
    // preview must be empty again afterwards.
    QVERIFY(!session->controller()->importPreview().isEmpty());
    QTRY_VERIFY(_item("drovi_mqttImportApply")->isEnabled());
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_mqtt_import_dialog.png")));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttImportApply"), "clicked"));
    QTRY_VERIFY(!_item("drovi_mqttImportText"));
    QCOMPARE(_item("drovi_mqttHost")->property("text").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(_item("drovi_mqttPort")->property("text").toString(), QStringLiteral("1883"));
    QCOMPARE(_item("drovi_mqttSubscribeTopic")->property("text").toString(), QStringLiteral("fleet/up"));
    QCOMPARE(_item("drovi_mqttPublishTopic")->property("text").toString(), QStringLiteral("fleet/down"));
    QVERIFY(session->controller()->importPreview().isEmpty());
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_mqtt_catalogue.png")));

    // Removing the connection brings back the default one's page.
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_mqttSessionRemove"), "clicked"));
    QCOMPARE(manager->sessions()->count(), 1);
    // The selection has to move to a connection that still exists, which shows on the page as the
    // default button being checked.
    QCOMPARE(manager->selectedSession()->id(), QStringLiteral("default"));
    QTRY_VERIFY(_item("drovi_mqttSession_default")->property("checked").toBool());
    QVERIFY(!_item(sessionButton));
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

// Works on an aircraft with just the parameters listed here, so what the pages enable or disable
// follows from this list. Values are checked in the aircraft's own store and not only on the page.
void tst_DroviOverlayOnScreen::deviceSetupPagesWorkOnParameters()
{
    using DeviceSetupTestSupport::Parameter;
    const QList<Parameter> parameters = {
        {QStringLiteral("GPS1_POS_X"), MAV_PARAM_TYPE_REAL32, 0.1f},   {QStringLiteral("GPS1_POS_Y"), MAV_PARAM_TYPE_REAL32, 0.0f},
        {QStringLiteral("GPS1_POS_Z"), MAV_PARAM_TYPE_REAL32, -0.05f}, {QStringLiteral("GPS2_POS_X"), MAV_PARAM_TYPE_REAL32, 0.0f},
        {QStringLiteral("GPS2_POS_Y"), MAV_PARAM_TYPE_REAL32, 0.0f},   {QStringLiteral("GPS2_POS_Z"), MAV_PARAM_TYPE_REAL32, 0.0f},
        {QStringLiteral("GPS1_MB_TYPE"), MAV_PARAM_TYPE_INT8, 1},      {QStringLiteral("GPS1_MB_OFS_X"), MAV_PARAM_TYPE_REAL32, 0.3f},
        {QStringLiteral("GPS1_MB_OFS_Y"), MAV_PARAM_TYPE_REAL32, 0.0f}, {QStringLiteral("GPS1_MB_OFS_Z"), MAV_PARAM_TYPE_REAL32, 0.0f},
        {QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 0},   {QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 0},
        {QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4},
    };
    QVERIFY(_parameterAircraft.start(31, parameters));
    MultiVehicleManager::instance()->setActiveVehicle(_parameterAircraft.vehicle());
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), _parameterAircraft.vehicle());
    _drovi->advancedSettings()->setRawValue(true);
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));

    // GNSS installation: the fields show the parameters and write what the operator enters.
    _openPage(QStringLiteral("drovi_gnssSetupMenu"), QStringLiteral("drovi_gnssSetupView"));
    QTRY_COMPARE(_item("drovi_gnssSetupAircraft")->property("text").toString(), QStringLiteral("Aircraft 31 — GNSS installation offsets"));
    QTRY_COMPARE(_item("drovi_gnssSetupStatus")->property("text").toString(), QStringLiteral("Edit a value and press Enter or leave the field to write it."));
    QTRY_VERIFY(_item("drovi_offset_GPS1_POS_X") && _item("drovi_offset_GPS1_POS_X")->isEnabled());
    QVERIFY(_item("drovi_offset_GPS1_MB_OFS_X")->isEnabled());
    QVERIFY(_item("drovi_baselineMode_1")->isEnabled());
    // The list has the moving-baseline parameters (GPS1_MB_...) for the first receiver only, so
    // the second receiver's mode cannot be edited.
    QVERIFY(!_item("drovi_baselineMode_2")->isEnabled());
    // The aircraft holds 1 in GPS1_MB_TYPE, and the box shows the entry at that index.
    QCOMPARE(_item("drovi_baselineMode_1")->property("currentIndex").toInt(), 1);
    QQuickItem *const field = _item("drovi_offset_GPS1_POS_Y");
    field->setProperty("text", QStringLiteral("0.25"));
    // Changing the text from code does not count as finished editing, so the signal that Enter or
    // leaving the field would send is raised by hand.
    QVERIFY(QMetaObject::invokeMethod(field, "editingFinished"));
    QTRY_COMPARE(_parameterAircraft.params->value(QStringLiteral("GPS1_POS_Y")).toFloat(), 0.25f);
    // The value reaching the aircraft is not yet the end of the write. The station must also have
    // its confirmation before the next field is tried, or the two would overlap.
    QTRY_VERIFY(!_parameterAircraft.vehicle()->parameterManager()->pendingWrites());
    // A refused value leaves the field for the parameter's own.
    QQuickItem *const other = _item("drovi_offset_GPS1_POS_Z");
    // The text is remembered as the page formats it, so the check does not depend on how -0.05 is
    // written.
    const QString shown = other->property("text").toString();
    other->setProperty("text", QStringLiteral("abc"));
    QVERIFY(QMetaObject::invokeMethod(other, "editingFinished"));
    QTRY_COMPARE(_item("drovi_gnssSetupError")->property("text").toString(), QStringLiteral("Enter a finite numeric offset."));
    QCOMPARE(other->property("text").toString(), shown);
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_gnss_setup.png")));

    // Device interfaces: preview, apply, every row verified.
    _openPage(QStringLiteral("drovi_deviceSetupMenu"), QStringLiteral("drovi_deviceSetupView"));
    QTRY_VERIFY(_item("drovi_devicePreview")->isEnabled());
    // Apply needs a preview first: without a plan there is nothing to write, and no aircraft is
    // named.
    QVERIFY(!_item("drovi_deviceApply")->isEnabled());
    QVERIFY(!_item("drovi_devicePlanAircraft"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_devicePreview"), "clicked"));
    QTRY_VERIFY(_item("drovi_deviceApply")->isEnabled());
    QCOMPARE(_item("drovi_devicePlanAircraft")->property("text").toString(), QStringLiteral("Preview and results for aircraft 31"));
    QCOMPARE(_item("drovi_deviceRow_2")->property("heading").toString(), QStringLiteral("BATT_MONITOR"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_deviceApply"), "clicked"));
    QTRY_COMPARE(_item("drovi_deviceStatus")->property("text").toString(), QStringLiteral("All 3 parameters verified. Follow any flight-controller restart notice."));
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(_item(QStringLiteral("drovi_deviceRowStatus_%1").arg(row))->property("text").toString(), QStringLiteral("Verified"));
    }
    // The parameter started at 4, so 8 in the aircraft's store proves that the plan was really
    // written and not just reported as verified.
    QCOMPARE(_parameterAircraft.params->value(QStringLiteral("BATT_MONITOR")).toInt(), 8);
    // A plan that has been applied is used up, so it cannot be sent a second time without a new
    // preview.
    QVERIFY(!_item("drovi_deviceApply")->isEnabled());
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_device_setup.png")));

    // Armed, the pages refuse to start.
    QVERIFY(_parameterAircraft.setArmed(true));
    QTRY_VERIFY(!_item("drovi_devicePreview")->isEnabled());
    _drovi->advancedSettings()->setRawValue(false);
    QMetaObject::invokeMethod(_window, "showFlyView");
}

int main(int argc, char **argv)
{
    // A code of zero or more means that the whole test has already run in a child process under a
    // virtual X server, and its result becomes this program's own. A negative code means that this
    // process should run the test itself. The call comes before the application object, which
    // would need a display.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    // Every icon the pages draw is logged at debug level; a failure would drown in them.
    qputenv("QT_LOGGING_RULES", qgetenv("QT_LOGGING_RULES") + ";QmlControls.ColoredSvgImageProvider.debug=false");
    // Made after the logging rules were put into the environment, because Qt reads them while the
    // application object is created. The added rule comes after those already set, and of several
    // matching rules the last one applies.
    QGuiApplication app(argc, argv);
    // The device setup pages' controllers, as the program registers them.
    DeviceSetupQmlModule::ensureRegistered();
    // Declared after the application object and so destroyed before it, which the window, engine
    // and aircraft it may still hold require. The exit code is the number of failed checks, zero
    // for success.
    tst_DroviOverlayOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviOverlayOnScreen.moc"
