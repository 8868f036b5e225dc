// The Onboard Logs page in the running station's main window under a virtual X server of its own,
// with a scripted vehicle on UDP loopback: the listing started by opening the page, "Date Unknown"
// for a log without a time, the enabling of the action buttons, selection counts, the navigation
// lock during a download, "Erase Selected" only over MAVLink FTP, and the armed state.

#include "QuickItemProperty.h"
#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MultiVehicleManager.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleLogs.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

// Drives the page from outside: items are found by object name, clicked with synthesized mouse
// events and checked through their own properties and those of the page's controller. initTestCase
// builds one main window, one UDP link and one scripted vehicle, and the test methods share them
// in declaration order. State carries over: the second test uses the rows the first one waited
// for, and the third moves the same vehicle from log messages to FTP, where it stays for the
// fourth. What the vehicle sends reaches the page asynchronously, so such changes are awaited with
// the QTRY macros.
class tst_OnboardLogPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listingSelectionAndButtons();
    void navigationLockDuringDownload();
    void eraseSelectedOnlyOverFtp();
    void armedDisablesActions();

private:
    QQuickItem *item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    // False stands for a missing item as well as a disabled one, so a negated check alone does not
    // prove that the item is on the screen.
    bool enabled(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isEnabled();
    }
    QObject *controller() const;
    void click(const QString &name);
    int rowOfId(uint id) const;

    QTemporaryDir _dir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    SharedLinkConfigurationPtr _config;
    std::unique_ptr<ScriptedVehicle> _scripted;
    // Returned by install() on _scripted and never deleted by this class.
    ScriptedVehicleLogs *_logs = nullptr;
};

void tst_OnboardLogPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(_dir.isValid());
    qputenv("MOX_MAP_TILES_OFFLINE", "1");
    VehicleTestSupport::initApplication("tst_OnboardLogPage");
    // Set before the main window is loaded, so files stored under the save path land in the
    // temporary directory, which is removed with the test object.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_dir.filePath(QStringLiteral("Station")));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    QVERIFY(MainWindowTestSupport::placeWindow(_window, QRect(0, 0, 1400, 900)));

    // The link comes before the vehicle because startUdp() below needs the local port from its
    // configuration.
    _config = VehicleTestSupport::connectUdp(QStringLiteral("Onboard log page vehicle"));
    QVERIFY(_config);
    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.autopilot = MAV_AUTOPILOT_GENERIC;  // lists its empty log too (ArduPilot's are skipped)
    options.heartbeatIntervalMs = 300;
    _scripted = std::make_unique<ScriptedVehicle>(options);
    _logs = ScriptedVehicleLogs::install(*_scripted);
    _logs->addStandardLogs();
    QVERIFY(_scripted->startUdp(static_cast<UDPConfiguration *>(_config.get())->localPort()));
    // Sent at once instead of waiting for the next periodic heartbeat; the wait below ends when
    // the station has an active vehicle.
    _scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);

    // The page is opened only after a vehicle is active, because opening it is what requests the
    // log list.
    QVERIFY(QMetaObject::invokeMethod(_window, "showAnalyzeTool"));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("analyzeView_root")) != nullptr, 10000);
    click(QStringLiteral("analyzeButton_Onboard Logs"));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardLogPage")) != nullptr, 10000);
}

void tst_OnboardLogPage::cleanupTestCase()
{
    _scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    // The window belongs to the engine's root objects, so the pointer is cleared before the engine
    // goes.
    _window = nullptr;
    _engine.reset();
}

// Looked up afresh on each call and null while the page is not visible, so no pointer to a
// controller is kept between tests.
QObject *tst_OnboardLogPage::controller() const
{
    QQuickItem *page = item(QStringLiteral("onboardLogPage"));
    return page ? page->property("controller").value<QObject *>() : nullptr;
}

void tst_OnboardLogPage::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    // mouseClick() takes window coordinates, so the item's center is mapped to the scene: an 80 by
    // 20 item at (100, 50) is clicked at (140, 60). The QVERIFY2 above returns only from this
    // helper; the calling test is marked as failed but goes on.
    const QPointF center = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, center.toPoint());
}

// Finds the row by the id shown in its label, so the tests do not depend on the sort order. Rows 0
// to 9 are tried, and -1 means that no visible label shows the id.
int tst_OnboardLogPage::rowOfId(uint id) const
{
    for (int row = 0; row < 10; ++row) {
        QQuickItem *label = item(QStringLiteral("onboardLogs_id_%1").arg(row));
        if (label && (label->property("text").toString() == QString::number(id))) {
            return row;
        }
    }
    return -1;
}

void tst_OnboardLogPage::listingSelectionAndButtons()
{
    // Opening the page listed the logs.
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardLogs_row_2")) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->property("requestingList").toBool(), 20000);
    QCOMPARE(_logs->requestListCount, 1);

    const int unknownRow = rowOfId(2);  // the log without a time
    QVERIFY(unknownRow >= 0);
    QCOMPARE(item(QStringLiteral("onboardLogs_date_%1").arg(unknownRow))->property("text").toString(), QStringLiteral("Date Unknown"));
    const int datedRow = rowOfId(1);
    QVERIFY(datedRow >= 0);
    const QString dated = item(QStringLiteral("onboardLogs_date_%1").arg(datedRow))->property("text").toString();
    // Only the presence of a date is checked, not its format.
    QVERIFY2(!dated.isEmpty() && dated != QStringLiteral("Date Unknown"), qPrintable(dated));
    QCOMPARE(item(QStringLiteral("onboardLogs_status_%1").arg(datedRow))->property("text").toString(), QStringLiteral("Available"));

    QVERIFY(enabled(QStringLiteral("onboardLogs_refresh")));
    QVERIFY(enabled(QStringLiteral("onboardLogs_selectAll")));
    // Nothing is selected and nothing is running yet, so Download and Cancel are the two buttons
    // that must be off.
    QVERIFY(!enabled(QStringLiteral("onboardLogs_download")));
    QVERIFY(enabled(QStringLiteral("onboardLogs_sort")));
    QVERIFY(enabled(QStringLiteral("onboardLogs_eraseAll")));
    QVERIFY(!enabled(QStringLiteral("onboardLogs_cancel")));
    QVERIFY(item(QStringLiteral("onboardLogs_eraseSelected")) == nullptr);  // messages: not shown
    QVERIFY(item(QStringLiteral("onboardLogs_armedWarning")) == nullptr);

    click(QStringLiteral("onboardLogs_check_%1").arg(datedRow));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("selectedCount").toInt(), 1, 5000);
    QVERIFY(enabled(QStringLiteral("onboardLogs_download")));
    // With one log of three selected the button still offers to select the rest. Its text changes
    // once all three are selected, and the same button then clears the selection.
    QCOMPARE(item(QStringLiteral("onboardLogs_selectAll"))->property("text").toString(), QStringLiteral("Select All"));

    click(QStringLiteral("onboardLogs_selectAll"));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("selectedCount").toInt(), 3, 5000);
    QCOMPARE(item(QStringLiteral("onboardLogs_selectAll"))->property("text").toString(), QStringLiteral("Deselect All"));
    click(QStringLiteral("onboardLogs_selectAll"));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("selectedCount").toInt(), 0, 5000);

    const QString sortText = item(QStringLiteral("onboardLogs_sort"))->property("text").toString();
    QCOMPARE(sortText, QStringLiteral("Sort Ascending"));
    click(QStringLiteral("onboardLogs_sort"));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(item(QStringLiteral("onboardLogs_sort")), "text").toString(), QStringLiteral("Sort Descending"), 5000);
    // Puts the sort order back for the tests that follow.
    click(QStringLiteral("onboardLogs_sort"));
}

void tst_OnboardLogPage::navigationLockDuringDownload()
{
    QObject *globals = _window->findChild<QObject *>(QStringLiteral("globals"));
    QVERIFY(globals);
    // One packet per 20 ms tick is nominally 50 a second, which keeps the download running while
    // the checks below are made. The pace set at the end, 20 packets per 2 ms, is nominally 10,000
    // a second.
    _logs->packetsPerTick = 1;
    _logs->tickMs = 20;
    const int row = rowOfId(2);
    QVERIFY(row >= 0);
    click(QStringLiteral("onboardLogs_check_%1").arg(row));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("selectedCount").toInt(), 1, 5000);
    // Calling the controller directly hands it the target folder without going through the
    // Download button. An empty file name makes filePath() give the temporary directory itself.
    QVERIFY(QMetaObject::invokeMethod(controller(), "download", Q_ARG(QString, _dir.filePath(QString()))));
    QTRY_VERIFY_WITH_TIMEOUT(controller()->property("downloadingLogs").toBool(), 5000);
    QCOMPARE(globals->property("navigationBlockedReason").toString(), QStringLiteral("Wait for the log download to complete or cancel it first"));
    QVERIFY(enabled(QStringLiteral("onboardLogs_cancel")));
    QVERIFY(!enabled(QStringLiteral("onboardLogs_refresh")));
    QVERIFY(!enabled(QStringLiteral("onboardLogs_eraseAll")));

    click(QStringLiteral("onboardLogs_cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->property("downloadingLogs").toBool(), 5000);
    QCOMPARE(globals->property("navigationBlockedReason").toString(), QString());
    // The row number is still valid here, as the list was neither refreshed nor sorted since it
    // was looked up.
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("onboardLogs_status_%1").arg(row))->property("text").toString(), QStringLiteral("Canceled"), 5000);
    _logs->packetsPerTick = 20;
    _logs->tickMs = 2;
}

void tst_OnboardLogPage::eraseSelectedOnlyOverFtp()
{
    // The FTP server and its two files are in place before the capability is set and Refresh is
    // clicked, so the new listing finds them at once.
    ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(*_scripted);
    ftp->listsWithTime = true;
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-01/10_20_30.BIN"), QByteArray(500, 'a'));
    ftp->files.insert(QStringLiteral("@MAV_LOG/2024-05-02/11_00_00.BIN"), QByteArray(600, 'b'));
    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    vehicle->ftpManager()->setAckTimeout(300);
    // Sets the capability bits on the station's vehicle object directly, without a message from
    // the scripted vehicle. The transport is then expected to read "ftp" after the refresh.
    vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_FTP | MAV_PROTOCOL_CAPABILITY_MAVLINK2);
    click(QStringLiteral("onboardLogs_refresh"));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("transport").toString(), QStringLiteral("ftp"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->property("requestingList").toBool(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardLogs_eraseSelected")) != nullptr, 5000);
    // The button is shown now but stays disabled until a log is selected.
    QVERIFY(!enabled(QStringLiteral("onboardLogs_eraseSelected")));
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardLogs_row_1")) != nullptr, 5000);
    click(QStringLiteral("onboardLogs_check_0"));
    QTRY_VERIFY_WITH_TIMEOUT(enabled(QStringLiteral("onboardLogs_eraseSelected")), 5000);
    // Clears the selection again; the erase button itself is never clicked, so both files stay.
    click(QStringLiteral("onboardLogs_check_0"));
}

void tst_OnboardLogPage::armedDisablesActions()
{
    _scripted->setArmed(true);
    // The armed state travels in the heartbeat, so one is sent right away. Once the warning shows,
    // the page has taken in the state and the buttons can be checked without waiting.
    _scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardLogs_armedWarning")) != nullptr, 10000);
    for (const char *name : {"onboardLogs_refresh", "onboardLogs_selectAll", "onboardLogs_download", "onboardLogs_sort", "onboardLogs_eraseAll",
                             "onboardLogs_cancel"}) {
        QVERIFY2(!enabled(QString::fromLatin1(name)), name);
    }
    _scripted->setArmed(false);
    _scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(enabled(QStringLiteral("onboardLogs_refresh")), 10000);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // A code of zero or more is the result of the run under xvfb-run and is passed on; a negative
    // one means that this process runs the tests itself. This must come before QApplication, which
    // connects to the display when it is constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    tst_OnboardLogPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OnboardLogPage.moc"
