// The row libraries of the PX4 battery, flight-mode and ESC pages run in a script engine: which
// settings each battery source uses, the telemetry id a battery comes under, the rows the vehicle
// gets, and the calculators' arithmetic with the readings that must be refused; the RC
// arithmetic of the flight modes (normalised channels, slots and their pwm ranges, switch
// positions and on-ranges, buttons, the writes of a selection method, channel conflicts). Each case is a table row: a
// script expression and the JSON its result must equal.

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

// Loads JavaScript libraries into one QJSEngine and compares the JSON text of small expressions
// with expected strings. initTestCase() reads each library through _source(), evaluates it and
// then adds helper functions written in script, so nothing in the table can be evaluated before it
// has succeeded. cases_data() supplies expression and expected text, and cases() evaluates one
// pair per run. The engine outlives the rows, and so does its global object bat, a stand-alone map
// of vehicle parameters. Several battery rows change that map and later ones read it, so their
// order is part of the test.
class tst_PX4PageRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the table. A failed check in it keeps the table from
    // running at all.
    void initTestCase();
    // Qt Test pairs this slot with cases() through the _data suffix and then calls cases() once
    // for each row added here.
    void cases_data();
    void cases();

private:
    // Returns the script text, or an empty string when the file cannot be opened. The caller has
    // to check for that.
    QString _source(const QString &name) const;
    // Shared by all rows: globals that one expression sets are still there for the next.
    QJSEngine _engine;
};

QString tst_PX4PageRows::_source(const QString &name) const
{
    QFile library(name);
    // The empty result matters because an empty script evaluates without an error. The isEmpty()
    // checks in initTestCase() are what turn an unreadable library into a failure.
    if (!library.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // Filtering works on whole lines, and a directive is recognised only at the very start of a
    // line. Each dropped line moves the following ones up, so a line number in a script error is
    // lower than in the library file by the number of directives above it.
    QStringList lines = QString::fromUtf8(library.readAll()).split(QLatin1Char('\n'));
    // The QML import lines have no meaning in a plain engine: the imported library is given as an object.
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String(".pragma")) || line.startsWith(QLatin1String(".import")); });
    return lines.join(QLatin1Char('\n'));
}

// The order counts: first the translation functions, then ConfigRows, then the page libraries, and
// last the helpers that call into them.
void tst_PX4PageRows::initTestCase()
{
    // A plain QJSEngine has no qsTr(), so a library function calling it would throw. No translator
    // is loaded here, which leaves translated texts in their source language, as the table expects
    // them.
    _engine.installExtensions(QJSEngine::TranslationExtension);
    const QString configRows = _source(QStringLiteral(":/test/PX4ConfigRows.js"));
    QVERIFY(!configRows.isEmpty());
    // The function wrapper keeps the library's own names out of the global scope and hands them
    // out as members of ConfigRows, the way a QML import with a qualifier does. The line break
    // before the return keeps it from being swallowed by a line comment at the end of the library.
    // A function missing from the returned object is undefined to the page libraries.
    QJSValue result = _engine.evaluate(QStringLiteral("var ConfigRows = (function() {\n%1\nreturn { cellParams: cellParams, visibleRows: visibleRows, "
                                                      "isRowActive: isRowActive, isOptionalRow: isOptionalRow, allParams: allParams, usedParams: usedParams, "
                                                      "groupRows: groupRows, hasShownRowAbove: hasShownRowAbove } })()")
                                           .arg(configRows));
    // evaluate() throws nothing into C++; a script exception comes back as an error value, so each
    // result is checked and its text shown.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    // These are evaluated at the top level, so their functions become globals that the table calls
    // by plain name. A function in a later library replaces one of the same name in an earlier
    // one. The name passed to evaluate() makes an error say which library it came from.
    for (const char *name : {":/test/PX4BatteryRows.js", ":/test/PX4FlightModeRows.js", ":/test/PX4EscRows.js"}) {
        const QString source = _source(QString::fromLatin1(name));
        QVERIFY(!source.isEmpty());
        result = _engine.evaluate(source, QString::fromLatin1(name));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
    }
    // A name absent from bat stands for a parameter the vehicle does not have: batRows() passes a
    // test for existence, batActive() a getter for the value. batRow() gives undefined for a row
    // that is not visible. setBattery() first gives all thirteen parameters the value 1 and then
    // sets the source, so setBattery(1, 0) leaves BAT1_SOURCE at 0 and the rest at 1.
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
    // The expected column is compared as text with JSON.stringify() output: no spaces, properties
    // in the order they were created, strings in quotation marks.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Inputs by source; the idle-current overwrite follows the firmware version.
    QTest::newRow("inputs: disabled") << "batteryInputs(-1, 0, 0, true)" << "[]";
    // With no source set, the filtered DroneCAN reading alone still makes the battery estimated
    // here, which is why the idle overwrite comes with it.
    QTest::newRow("inputs: disabled, DroneCAN filtered") << "batteryInputs(-1, 2, 1, true)" << R"(["canFiltered","idleOverwrite"])";
    // A power module gets the idle overwrite even when the last argument is false; that argument
    // matters for the other estimated inputs.
    QTest::newRow("inputs: power module") << "batteryInputs(0, 0, 0, false)" << R"(["powerModule","idleOverwrite"])";
    QTest::newRow("inputs: external, DroneCAN raw") << "batteryInputs(1, 1, 1, true)" << R"(["external"])";
    // Against the row above, the second argument goes from 1 to 2 and canFiltered appears. The
    // last argument is false, so idleOverwrite stays away.
    QTest::newRow("inputs: external, DroneCAN filtered") << "batteryInputs(1, 2, 1, false)" << R"(["external","canFiltered"])";
    QTest::newRow("inputs: ESCs on 1.17") << "batteryInputs(2, 0, 0, overwriteInEstimator(1, 17))" << R"(["escs"])";
    QTest::newRow("inputs: ESCs on 1.18") << "batteryInputs(2, 0, 0, overwriteInEstimator(1, 18))" << R"(["escs","idleOverwrite"])";
    // An unknown version of -1, -1 is treated like 1.18, not like an old firmware.
    QTest::newRow("inputs: ESCs, unknown firmware") << "batteryInputs(2, 0, 0, overwriteInEstimator(-1, -1))" << R"(["escs","idleOverwrite"])";
    // The DroneCAN arguments are those that give canFiltered elsewhere, yet a source outside the
    // known values yields no inputs.
    QTest::newRow("inputs: unknown source") << "batteryInputs(7, 2, 1, true)" << "[]";
    // The minor number 0 is below 18, so this row holds only if the major number is compared
    // first.
    QTest::newRow("overwrite: 2.0") << "overwriteInEstimator(2, 0)" << "true";
    QTest::newRow("overwrite: 1.16") << "overwriteInEstimator(1, 16)" << "false";

    // The MAVLink id of a battery's telemetry: estimated power modules and ESCs on battery 1 only.
    QTest::newRow("telemetry id: power module 2") << "telemetryId(2, batteryInputs(0, 0, 0, true))" << "1";
    // Ids count from 0 while batteries count from 1: battery 1 has id 0, battery 2 has id 1, and
    // -1 means no id.
    QTest::newRow("telemetry id: ESCs on 1") << "telemetryId(1, batteryInputs(2, 0, 0, true))" << "0";
    QTest::newRow("telemetry id: ESCs on 2") << "telemetryId(2, batteryInputs(2, 0, 0, true))" << "-1";
    QTest::newRow("telemetry id: external") << "telemetryId(1, batteryInputs(1, 0, 0, true))" << "-1";
    // Battery 1 with a power module claims id 0. Battery 2 on ESCs has no id of its own, so it
    // claims nothing, and 1 and 254 are left.
    QTest::newRow("unclaimed ids") << "unclaimedTelemetryIds([0, 1, 254], [{instance: 1, inputs: ['powerModule']}, {instance: 2, inputs: ['escs']}])"
                                   << "[1,254]";
    QTest::newRow("ESC warning on battery 2") << "sourceWarning(2, 2)" << R"("PX4 only reads ESC telemetry into battery 1.")";
    // An empty string is two quotation marks in JSON, hence the quotes inside the raw literal.
    QTest::newRow("no ESC warning on battery 1") << "sourceWarning(1, 2)" << R"("")";

    // Rows and cells against a vehicle: battery 1 a power module, battery 2 external, battery 3 absent.
    QTest::newRow("rows of the vehicle")
        << "(setBattery(1, 0), setBattery(2, 1), bat.BAT_LOW_THR = 0.15, bat.BAT_CRIT_THR = 0.07, bat.BAT_EMERGEN_THR = 0.05, bat.VOXLPM_SHUNT_BAT = 1, ids(batRows()))"
        << R"(["battery1","battery2","levels","voxlpm"])";
    // From here on the battery rows rely on bat as filled by the row before. Run alone by its
    // name, this row would find no battery1.
    QTest::newRow("power module cells") << "batteryCells(1, batteryInputs(0, 0, 0, true))"
                                        << R"(["BAT1_SOURCE","BAT1_N_CELLS","BAT1_V_EMPTY","BAT1_V_CHARGED","BAT1_CAPACITY","BAT1_R_INTERNAL",)"
                                           R"("BAT1_I_OVERWRITE","BAT1_V_DIV","BAT1_A_PER_V","BAT1_V_CHANNEL","BAT1_I_CHANNEL","BAT1_V_FILT","BAT1_I_FILT"])";
    // The vehicle has all thirteen BAT2 parameters by now, so it is the external source that cuts
    // the list down to one.
    QTest::newRow("external cells") << "batteryCells(2, batteryInputs(1, 0, 0, true))" << R"(["BAT2_SOURCE"])";
    QTest::newRow("ESC cells") << "batteryCells(2, batteryInputs(2, 0, 0, false))"
                               << R"(["BAT2_SOURCE","BAT2_N_CELLS","BAT2_V_EMPTY","BAT2_V_CHARGED","BAT2_CAPACITY","BAT2_R_INTERNAL"])";
    // The assignment outlasts this row: battery 2 keeps the source -1 for the rows below.
    QTest::newRow("battery row active by source") << "(bat.BAT2_SOURCE = -1, [batActive('battery1'), batActive('battery2')])" << "[true,false]";
    // Battery 2 still has source -1, so the filtered DroneCAN reading is what makes it active.
    // Setting the two UAVCAN values also gives the vehicle the droneCan row, which the earlier row
    // list lacked.
    QTest::newRow("battery row active by DroneCAN filtering")
        << "(bat.UAVCAN_ENABLE = 1, bat.UAVCAN_SUB_BAT = 2, [batActive('battery2'), batActive('droneCan')])" << "[true,true]";
    QTest::newRow("power monitor active through a power-module battery") << "(bat.INA226_SHUNT = 0.0005, batActive('ina226'))" << "true";
    // Battery 1 moves to the external source here, which leaves no battery on a power module for
    // the monitor to serve.
    QTest::newRow("power monitor inactive without one")
        << "(bat.BAT1_SOURCE = 1, bat.SENS_EN_INA226 = 0, batActive('ina226'))" << "false";
    QTest::newRow("voxlpm always in use") << "batActive('voxlpm')" << "true";
    // Battery 3 is absent from the vehicle, but the request list is built from all rows, before it
    // is known which parameters exist.
    QTest::newRow("request list holds every battery's names once") << "allParams(batteryRows()).filter(function(n) { return n === 'BAT3_V_DIV' }).length"
                                                                  << "1";

    // The calculators: a finite positive result from a vehicle reading at least the minimum.
    QTest::newRow("divider") << "calculatedMultiplier('12.6', 10, 12.0, minimumVoltageReading).toFixed(3)" << R"("10.500")";
    // The new multiplier is measured value times present multiplier over vehicle reading: 2 * 36 /
    // 1.5 = 48, and in the row above 12.6 * 10 / 12 = 10.5.
    QTest::newRow("amps per volt") << "calculatedMultiplier('2', 36, 1.5, minimumCurrentReading).toFixed(3)" << R"("48.000")";
    // isNaN() is needed in these rows because JSON.stringify() writes NaN as null.
    QTest::newRow("zero current on the bench") << "isNaN(calculatedMultiplier('1', 36, 0, minimumCurrentReading))" << "true";
    // Without the minimum this would give 1 * 36 / 0.01 = 3600, a large factor drawn from a
    // reading near zero.
    QTest::newRow("reading below the minimum") << "isNaN(calculatedMultiplier('1', 36, 0.01, minimumCurrentReading))" << "true";
    QTest::newRow("no vehicle reading") << "isNaN(calculatedMultiplier('1', 36, NaN, minimumCurrentReading))" << "true";
    QTest::newRow("measured zero") << "isNaN(calculatedMultiplier('0', 10, 12, minimumVoltageReading))" << "true";
    QTest::newRow("measured not a number") << "isNaN(calculatedMultiplier('abc', 10, 12, minimumVoltageReading))" << "true";
    // JavaScript converts a blank string to 0, so a blank entry has to be refused just like a
    // measured zero.
    QTest::newRow("measured empty") << "isNaN(calculatedMultiplier('  ', 10, 12, minimumVoltageReading))" << "true";
    // A present multiplier of -1 would give 12 * -1 / 12 = -1, which is not a positive result.
    QTest::newRow("board default multiplier") << "isNaN(calculatedMultiplier('12', -1, 12, minimumVoltageReading))" << "true";

    // Flight modes: normalised channel values, with a reversed channel and a degenerate calibration.
    QTest::newRow("normalised: below min") << "normalizedChannel(900, 1000, 1500, 2000, false)" << "-1";
    QTest::newRow("normalised: low half") << "normalizedChannel(1250, 1000, 1500, 2000, false)" << "-0.5";
    // The upper half gives (1750 - 1500) / (2000 - 1500) = 0.5, and reversing flips the sign
    // afterwards.
    QTest::newRow("normalised: high half, reversed") << "normalizedChannel(1750, 1000, 1500, 2000, true)" << "-0.5";
    // With the trim at the minimum the lower half has no width; the value is taken from the upper
    // half, 0.5 / 1000.
    QTest::newRow("normalised: trim at min") << "normalizedChannel(1000.5, 1000, 1000, 2000, false)" << "0.0005";
    // Both halves are empty here, so a plain division would be 0 / 0. The channel reads as fully
    // low instead.
    QTest::newRow("normalised: zero-width half") << "normalizedChannel(1500, 1500, 1500, 1500, false)" << "-1";
    QTest::newRow("slots: ends") << "[modeSlot(-1), modeSlot(1), modeSlot(-5), modeSlot(5)]" << "[1,6,1,6]";
    // The five limits between the six slots lie 0.35 apart. Rounding to six digits keeps
    // floating-point noise out of the text comparison.
    QTest::newRow("slot boundaries") << "slotBoundaries().map(function(b) { return b.toFixed(6) })"
                                     << R"(["-0.786111","-0.436111","-0.086111","0.263889","0.613889"])";
    // The first limit falls at 1500 - 0.786111 * 500 = 1106.94, so slot 1 ends at 1106 and slot 2
    // begins at 1107. A null marks an open end, since values beyond the calibration still count as
    // slot 1 or 6.
    QTest::newRow("slot pwm ranges 1000/1500/2000") << "slotPwmRanges(1000, 1500, 2000, false)"
                                                    << R"([{"low":null,"high":1106},{"low":1107,"high":1281},{"low":1282,"high":1456},)"
                                                       R"({"low":1457,"high":1631},{"low":1632,"high":1806},{"low":1807,"high":null}])";
    QTest::newRow("reversed: lowest pwm is slot 6") << "[modeSlot(normalizedChannel(1000, 1000, 1500, 2000, true)), slotPwmRanges(1000, 1500, 2000, true)[5].low]"
                                                    << "[6,null]";
    // This calibration has three whole pwm values, which normalise to -1, 0 and 1 and cannot reach
    // six slots. The result is then an empty list instead of partial ranges.
    QTest::newRow("unreachable slot: no ranges") << "slotPwmRanges(1499, 1500, 1501, false).length" << "0";
    QTest::newRow("strip position") << "[slotStripPosition(-1), slotStripPosition(1), slotStripPosition(2)]" << "[0,1,1]";
    // The value lies midway between the limits -0.436111 and -0.086111 of slot 3, which covers 2
    // to 3 on a strip of six equal parts. A straight scaling of -1 to 1 would give 2.22.
    QTest::newRow("strip position inside slot 3") << "(slotStripPosition(-0.261111) * 6).toFixed(2)" << R"("2.50")";
    // Thresholds are on a scale of 0 to 1, channel values on -1 to 1. So 0.4 becomes 0.7, below
    // 0.75 and off, while 0.6 becomes 0.8 and is on.
    QTest::newRow("switch: two positions") << "[switchPosition(0.4, 0.75), switchPosition(0.6, 0.75, undefined), switchPosition(-0.6, -0.25)]"
                                           << R"(["off","on","on"])";
    // A negative threshold turns the comparison round: -0.6 becomes 0.2, under 0.25 and on, while
    // -0.4 becomes 0.3 and is off.
    QTest::newRow("switch: negative threshold is the lowest quarter") << "[switchPosition(-0.6, -0.25), switchPosition(-0.4, -0.25)]"
                                                                        << R"(["on","off"])";
    QTest::newRow("switch: three positions") << "[switchPosition(1, 0.75, 0.25), switchPosition(0, 0.75, 0.25), switchPosition(-1, 0.75, 0.25)]"
                                             << R"(["on","mid","off"])";
    // With a second, lower threshold the middle position counts as part of the range, so it starts
    // at 0.25. A negative second threshold does not widen it.
    QTest::newRow("on ranges") << "[switchOnRange(0.75), switchOnRange(-0.25), switchOnRange(0.75, 0.25), switchOnRange(0.75, -0.25)]"
                               << R"([{"low":0.75,"high":1},{"low":0,"high":0.25},{"low":0.25,"high":1},{"low":0.75,"high":1}])";
    // The result is the place in the list counted from 1, not the channel number: channel 4 comes
    // second.
    QTest::newRow("buttons: first pressed") << "buttonSlot([2, 4, 6], function(c) { return c === 4 || c === 6 ? 0.9 : -1 })" << "2";
    QTest::newRow("buttons: released keeps the slot") << "nextButtonSlot(3, [2, 4], function(c) { return -1 })" << "3";
    // Unlike released buttons, missing channel values drop the remembered slot.
    QTest::newRow("buttons: no input") << "nextButtonSlot(3, [2, 4], function(c) { return undefined })" << "0";
    QTest::newRow("selection writes: buttons") << "selectionWrites('buttons', 5, 0)" << R"([{"param":"RC_MAP_FLTMODE","value":0}])";
    QTest::newRow("selection writes: none") << "selectionWrites('none', 5, 12)"
                                            << R"([{"param":"RC_MAP_FLTMODE","value":0},{"param":"RC_MAP_FLTM_BTN","value":0}])";
    // The ranges 0.75 to 1 and 0 to 0.25 never hold at the same time, so one channel can serve
    // both functions.
    QTest::newRow("conflicts: thresholds apart") << "channelConflicts([{name: 'Kill', channel: 7, range: switchOnRange(0.75)}, {name: 'Return', channel: 7, range: switchOnRange(-0.25)}])"
                                                 << "[]";
    QTest::newRow("conflicts: thresholds overlap") << "channelConflicts([{name: 'Kill', channel: 7, range: switchOnRange(0.75)}, {name: 'Return', channel: 7, range: switchOnRange(0.5)}])"
                                                   << R"([{"channel":7,"names":["Kill","Return"]}])";
    // An entry without a range occupies its whole channel, so Throttle clashes with Kill on
    // channel 3. Channel 0 means unassigned, and sharing it is no conflict.
    QTest::newRow("conflicts: sticks and unassigned") << "channelConflicts([{name: 'Roll', channel: 1}, {name: 'Flaps', channel: 1}, {name: 'A', channel: 0}, {name: 'B', channel: 0}, {name: 'Kill', channel: 3, range: switchOnRange(0.75)}, {name: 'Throttle', channel: 3}])"
                                                      << R"([{"channel":1,"names":["Roll","Flaps"]},{"channel":3,"names":["Kill","Throttle"]}])";
    // RC_MAP_FLAPS and MC_SLOW_DEF_HVEL exist on this vehicle, yet neither brings in a row by
    // itself.
    QTest::newRow("flight mode rows of a copter") << "ids(visibleRows(flightModeRows(), function(n) { return ['RC_MAP_FLTMODE', 'COM_FLTMODE1', 'RC_MAP_FLAPS', 'RC_MAP_KILL_SW', 'MC_SLOW_DEF_HVEL'].indexOf(n) >= 0 }))"
                                                  << R"(["selection","slots","kill"])";

    // ESC: output kinds, what shows for them, and the per-motor pole cells.
    QTest::newRow("esc kinds: none known") << "outputKinds([])" << R"({"known":false,"dshot":false,"pwm":false})";
    QTest::newRow("esc kinds: mixed") << "outputKinds([-1, -5, 400])" << R"({"known":true,"dshot":true,"pwm":true})";
    // With no outputs known the calibration is still offered; it disappears only when the outputs
    // are known and none of them is PWM.
    QTest::newRow("esc calibration: unknown, all DShot, PWM")
        << "[calibrationShown(outputKinds([])), calibrationShown(outputKinds([-5, -3])), calibrationShown(outputKinds([-1]))]" << "[true,false,true]";
    QTest::newRow("esc DShot rows only with DShot") << "[rowShown({outputs: 'dshot'}, outputKinds([-1])), rowShown({}, outputKinds([-1])), rowShown({outputs: 'dshot'}, outputKinds([-5]))]"
                                                    << "[false,true,true]";
    // The wrapping function lets several statements stand where one expression is needed. The cell
    // stays hidden both for the value 0 and for a parameter the vehicle does not have.
    QTest::newRow("esc deadband cells follow 3D mode")
        << "(function() { var c = escRows(4)[0].cells[2]; return [cellShown(c, function(n) { return 0 }), cellShown(c, function(n) { return 1 }), cellShown(c, function(n) { return undefined })] })()"
        << "[false,true,false]";
    QTest::newRow("esc pole cells for four motors") << "escRows(4)[1].cells.filter(function(c) { return c.param.indexOf('DSHOT_MOT_POL') === 0 }).map(function(c) { return c.param })"
                                                    << R"(["DSHOT_MOT_POL1","DSHOT_MOT_POL2","DSHOT_MOT_POL3","DSHOT_MOT_POL4"])";
    // The names alternate between MAIN and AUX for each timer, so index 15 is the AUX name of
    // timer 7.
    QTest::newRow("esc timer parameters") << "[timerParams().length, timerParams()[0], timerParams()[1], timerParams()[15]]"
                                          << R"([16,"PWM_MAIN_TIM0","PWM_AUX_TIM0","PWM_AUX_TIM7"])";
}

void tst_PX4PageRows::cases()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // The expression becomes an argument of JSON.stringify(). A row that assigns before it yields
    // a value therefore needs its own parentheses, or the part after the comma would be taken as
    // the second argument.
    const QJSValue result = _engine.evaluate(QStringLiteral("JSON.stringify(%1)").arg(expression));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), expected);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(tst_PX4PageRows)
#include "tst_PX4PageRows.moc"
