// The row library of the PX4 battery page run in a script engine: which settings each battery
// source uses, the telemetry id a battery comes under, the rows the vehicle gets, and the
// calculators' arithmetic with the readings that must be refused. Each case is a table row: a
// script expression and the JSON its result must equal.

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

class tst_PX4PageRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cases_data();
    void cases();

private:
    QString _source(const QString &name) const;
    QJSEngine _engine;
};

QString tst_PX4PageRows::_source(const QString &name) const
{
    QFile library(name);
    if (!library.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QStringList lines = QString::fromUtf8(library.readAll()).split(QLatin1Char('\n'));
    // The QML import lines have no meaning in a plain engine: the imported library is given as an object.
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String(".pragma")) || line.startsWith(QLatin1String(".import")); });
    return lines.join(QLatin1Char('\n'));
}

void tst_PX4PageRows::initTestCase()
{
    _engine.installExtensions(QJSEngine::TranslationExtension);
    const QString configRows = _source(QStringLiteral(":/test/PX4ConfigRows.js"));
    QVERIFY(!configRows.isEmpty());
    QJSValue result = _engine.evaluate(QStringLiteral("var ConfigRows = (function() {\n%1\nreturn { cellParams: cellParams, visibleRows: visibleRows, "
                                                      "isRowActive: isRowActive, isOptionalRow: isOptionalRow, allParams: allParams, usedParams: usedParams, "
                                                      "groupRows: groupRows, hasShownRowAbove: hasShownRowAbove } })()")
                                           .arg(configRows));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    for (const char *name : {":/test/PX4BatteryRows.js"}) {
        const QString source = _source(QString::fromLatin1(name));
        QVERIFY(!source.isEmpty());
        result = _engine.evaluate(source, QString::fromLatin1(name));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
    }
    result = _engine.evaluate(QStringLiteral(R"(
        var bat = {}
        function batRows() { return visibleRows(batteryRows(), function(n) { return bat[n] !== undefined }) }
        function batRow(id) { return batRows().filter(function(r) { return r.id === id })[0] }
        function batActive(id) { return isRowActive(batRow(id), function(n) { return bat[n] }) }
        function ids(list) { return list.map(function(r) { return r.id }) }
        function batteryCells(n, inputs) { return usedParams(batRow("battery" + n), inputs) }
        function setBattery(n, source) {
            ["SOURCE", "N_CELLS", "V_EMPTY", "V_CHARGED", "CAPACITY", "R_INTERNAL", "I_OVERWRITE", "V_DIV", "A_PER_V",
             "V_CHANNEL", "I_CHANNEL", "V_FILT", "I_FILT"].forEach(function(s) { bat["BAT" + n + "_" + s] = 1 })
            bat["BAT" + n + "_SOURCE"] = source
        }
    )"));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
}

void tst_PX4PageRows::cases_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Inputs by source; the idle-current overwrite follows the firmware version.
    QTest::newRow("inputs: disabled") << "batteryInputs(-1, 0, 0, true)" << "[]";
    QTest::newRow("inputs: disabled, DroneCAN filtered") << "batteryInputs(-1, 2, 1, true)" << R"(["canFiltered","idleOverwrite"])";
    QTest::newRow("inputs: power module") << "batteryInputs(0, 0, 0, false)" << R"(["powerModule","idleOverwrite"])";
    QTest::newRow("inputs: external, DroneCAN raw") << "batteryInputs(1, 1, 1, true)" << R"(["external"])";
    QTest::newRow("inputs: external, DroneCAN filtered") << "batteryInputs(1, 2, 1, false)" << R"(["external","canFiltered"])";
    QTest::newRow("inputs: ESCs on 1.17") << "batteryInputs(2, 0, 0, overwriteInEstimator(1, 17))" << R"(["escs"])";
    QTest::newRow("inputs: ESCs on 1.18") << "batteryInputs(2, 0, 0, overwriteInEstimator(1, 18))" << R"(["escs","idleOverwrite"])";
    QTest::newRow("inputs: ESCs, unknown firmware") << "batteryInputs(2, 0, 0, overwriteInEstimator(-1, -1))" << R"(["escs","idleOverwrite"])";
    QTest::newRow("inputs: unknown source") << "batteryInputs(7, 2, 1, true)" << "[]";
    QTest::newRow("overwrite: 2.0") << "overwriteInEstimator(2, 0)" << "true";
    QTest::newRow("overwrite: 1.16") << "overwriteInEstimator(1, 16)" << "false";

    // The MAVLink id of a battery's telemetry: estimated power modules and ESCs on battery 1 only.
    QTest::newRow("telemetry id: power module 2") << "telemetryId(2, batteryInputs(0, 0, 0, true))" << "1";
    QTest::newRow("telemetry id: ESCs on 1") << "telemetryId(1, batteryInputs(2, 0, 0, true))" << "0";
    QTest::newRow("telemetry id: ESCs on 2") << "telemetryId(2, batteryInputs(2, 0, 0, true))" << "-1";
    QTest::newRow("telemetry id: external") << "telemetryId(1, batteryInputs(1, 0, 0, true))" << "-1";
    QTest::newRow("unclaimed ids") << "unclaimedTelemetryIds([0, 1, 254], [{instance: 1, inputs: ['powerModule']}, {instance: 2, inputs: ['escs']}])"
                                   << "[1,254]";
    QTest::newRow("ESC warning on battery 2") << "sourceWarning(2, 2)" << R"("PX4 only reads ESC telemetry into battery 1.")";
    QTest::newRow("no ESC warning on battery 1") << "sourceWarning(1, 2)" << R"("")";

    // Rows and cells against a vehicle: battery 1 a power module, battery 2 external, battery 3 absent.
    QTest::newRow("rows of the vehicle")
        << "(setBattery(1, 0), setBattery(2, 1), bat.BAT_LOW_THR = 0.15, bat.BAT_CRIT_THR = 0.07, bat.BAT_EMERGEN_THR = 0.05, bat.VOXLPM_SHUNT_BAT = 1, ids(batRows()))"
        << R"(["battery1","battery2","levels","voxlpm"])";
    QTest::newRow("power module cells") << "batteryCells(1, batteryInputs(0, 0, 0, true))"
                                        << R"(["BAT1_SOURCE","BAT1_N_CELLS","BAT1_V_EMPTY","BAT1_V_CHARGED","BAT1_CAPACITY","BAT1_R_INTERNAL",)"
                                           R"("BAT1_I_OVERWRITE","BAT1_V_DIV","BAT1_A_PER_V","BAT1_V_CHANNEL","BAT1_I_CHANNEL","BAT1_V_FILT","BAT1_I_FILT"])";
    QTest::newRow("external cells") << "batteryCells(2, batteryInputs(1, 0, 0, true))" << R"(["BAT2_SOURCE"])";
    QTest::newRow("ESC cells") << "batteryCells(2, batteryInputs(2, 0, 0, false))"
                               << R"(["BAT2_SOURCE","BAT2_N_CELLS","BAT2_V_EMPTY","BAT2_V_CHARGED","BAT2_CAPACITY","BAT2_R_INTERNAL"])";
    QTest::newRow("battery row active by source") << "(bat.BAT2_SOURCE = -1, [batActive('battery1'), batActive('battery2')])" << "[true,false]";
    QTest::newRow("battery row active by DroneCAN filtering")
        << "(bat.UAVCAN_ENABLE = 1, bat.UAVCAN_SUB_BAT = 2, [batActive('battery2'), batActive('droneCan')])" << "[true,true]";
    QTest::newRow("power monitor active through a power-module battery") << "(bat.INA226_SHUNT = 0.0005, batActive('ina226'))" << "true";
    QTest::newRow("power monitor inactive without one")
        << "(bat.BAT1_SOURCE = 1, bat.SENS_EN_INA226 = 0, batActive('ina226'))" << "false";
    QTest::newRow("voxlpm always in use") << "batActive('voxlpm')" << "true";
    QTest::newRow("request list holds every battery's names once") << "allParams(batteryRows()).filter(function(n) { return n === 'BAT3_V_DIV' }).length"
                                                                  << "1";

    // The calculators: a finite positive result from a vehicle reading at least the minimum.
    QTest::newRow("divider") << "calculatedMultiplier('12.6', 10, 12.0, minimumVoltageReading).toFixed(3)" << R"("10.500")";
    QTest::newRow("amps per volt") << "calculatedMultiplier('2', 36, 1.5, minimumCurrentReading).toFixed(3)" << R"("48.000")";
    QTest::newRow("zero current on the bench") << "isNaN(calculatedMultiplier('1', 36, 0, minimumCurrentReading))" << "true";
    QTest::newRow("reading below the minimum") << "isNaN(calculatedMultiplier('1', 36, 0.01, minimumCurrentReading))" << "true";
    QTest::newRow("no vehicle reading") << "isNaN(calculatedMultiplier('1', 36, NaN, minimumCurrentReading))" << "true";
    QTest::newRow("measured zero") << "isNaN(calculatedMultiplier('0', 10, 12, minimumVoltageReading))" << "true";
    QTest::newRow("measured not a number") << "isNaN(calculatedMultiplier('abc', 10, 12, minimumVoltageReading))" << "true";
    QTest::newRow("measured empty") << "isNaN(calculatedMultiplier('  ', 10, 12, minimumVoltageReading))" << "true";
    QTest::newRow("board default multiplier") << "isNaN(calculatedMultiplier('12', -1, 12, minimumVoltageReading))" << "true";

}

void tst_PX4PageRows::cases()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QJSValue result = _engine.evaluate(QStringLiteral("JSON.stringify(%1)").arg(expression));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), expected);
}

QTEST_GUILESS_MAIN(tst_PX4PageRows)
#include "tst_PX4PageRows.moc"
