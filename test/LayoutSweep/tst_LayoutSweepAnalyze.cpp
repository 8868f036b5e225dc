// The layout sweep over the analyze tools: every page the analyze view lists (the core plugin's
// page list), each with its tabs, with a flight log of a real vehicle's shape loaded in the log
// viewer and a vehicle that holds onboard logs, in both laptop sizes and palettes.

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"
#include "ScriptedVehicleLogs.h"

#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

class tst_LayoutSweepAnalyze : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void analyzePages();
    void findings();

private:
    LayoutSweep::Sweep _sweep{QStringLiteral("analyze")};
    LayoutSweep::SweepVehicle _vehicle;
    QTemporaryDir _dir;
};

void tst_LayoutSweepAnalyze::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepAnalyze");
    Vehicle::setInitialConnectEnabled(true);
    QVERIFY(_sweep.openWindow());
    QVERIFY(_vehicle.start(LayoutSweep::recipe(QStringLiteral("arducopter"))));
    ScriptedVehicleLogs::install(*_vehicle.scripted())->addStandardLogs();
    QVERIFY(LayoutSweep::writeFlightLog(_dir.filePath(QStringLiteral("flight.bin")), LayoutSweep::recipe(QStringLiteral("arducopter"))));
}

void tst_LayoutSweepAnalyze::cleanupTestCase()
{
    _vehicle.stop();
    (void) VehicleTestSupport::resetStation();
}

void tst_LayoutSweepAnalyze::analyzePages()
{
    QVERIFY(_sweep.invoke("showAnalyzeTool"));
    QVERIFY(_sweep.waitFor(QStringLiteral("analyzeButton_Log Viewer")));
    QStringList names;
    for (QQuickItem *button : _sweep.findAll([](QQuickItem *item) { return item->objectName().startsWith(QLatin1String("analyzeButton_")); })) {
        names.append(button->objectName());
    }
    QVERIFY(names.size() >= 7);
    for (const QString &name : std::as_const(names)) {
        QQuickItem *button = _sweep.find(name);
        QVERIFY2(button, qPrintable(name));
        const QString title = button->property("text").toString();
        _sweep.click(button);
        if (QQuickItem *page = _sweep.find(QStringLiteral("logViewerPage"))) {
            // A flight log in the viewer, as the operator opens one.
            QObject *parser = page->property("logParser").value<QObject *>();
            QVERIFY(parser);
            if (!parser->property("parseComplete").toBool()) {
                QVERIFY(QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, _dir.filePath(QStringLiteral("flight.bin")))));
                QTRY_VERIFY_WITH_TIMEOUT(parser->property("parseComplete").toBool(), 30000);
                _sweep.settle();
            }
        }
        if (QQuickItem *refresh = _sweep.find(QStringLiteral("onboardLogs_refresh"))) {
            _sweep.click(refresh);
            (void) _sweep.waitFor(QStringLiteral("onboardLogs_row_0"), 20000);
        }
        _sweep.visitWithTabs(QStringLiteral("Analyze ") + title);
    }
}

void tst_LayoutSweepAnalyze::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepAnalyze)
#include "tst_LayoutSweepAnalyze.moc"
