// The row-table library of the PX4 setup pages, run in a script engine: which rows and cells a
// vehicle gets, row activity (missing parameters, "activeWhenAny", "onlyIfMissing", the
// operators), grouping, the rule above a row, and the parameter lists; then the failsafe table
// through it (rows by vehicle class, the rows whose activity hangs on optional parameters, action
// severities). Each case is a table row: a script expression and the JSON its result must equal.

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

// All cases share one engine. The functions and tables that initTestCase() loads become globals
// that every case expression can call, so a case that assigns a global such as fs leaves its value
// for the cases after it. The failsafe cases that depend on fs therefore set it themselves first.
class tst_PX4ConfigRows : public QObject
{
    Q_OBJECT

private slots:
    // Loads the two libraries and the test's own helpers as globals. If a check fails here, Qt
    // Test skips the cases instead of running them against a half-filled engine.
    void initTestCase();
    void cases_data();
    void cases();

private:
    // Lives as long as the test object, so globals set by one case are still there in the next.
    QJSEngine _engine;
};

void tst_PX4ConfigRows::initTestCase()
{
    // A bare QJSEngine has no qsTr(). The extension adds it and its relatives, and must be in
    // place before a script that calls them is evaluated.
    _engine.installExtensions(QJSEngine::TranslationExtension);
    QJSValue result;
    for (const char *name : {":/test/PX4ConfigRows.js", ":/test/PX4FailsafeRows.js"}) {
        QFile library(QString::fromLatin1(name));
        QVERIFY(library.open(QIODevice::ReadOnly));
        QString source = QString::fromUtf8(library.readAll());
        source.remove(QStringLiteral(".pragma library"));
        result = _engine.evaluate(source, QString::fromLatin1(name));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
    }

    // A small table and vehicle: A and B exist (A = 2, B = 0), C does not; T1..T3 are battery levels.
    result = _engine.evaluate(QStringLiteral(R"(
        var values = { A: 2, B: 0, T1: 0.1, T2: 0.2, T3: 0.3 }
        function exists(name) { return values[name] !== undefined }
        function raw(name) { return values[name] }
        var copter = { multiRotor: true, fixedWing: false, vtol: false }
        var rows = [
            { id: "a", group: "G1", title: "A", cells: [ { label: "a", param: "A" }, { label: "f", fixed: "Fixed" } ] },
            { id: "fixedOnly", group: "G1", title: "F", cells: [ { label: "f", fixed: "Fixed" } ] },
            { id: "missing", group: "G1", title: "M", cells: [ { label: "c", param: "C" } ] },
            { id: "plane", group: "G2", title: "P", vehicles: ["fixedWing"], cells: [ { label: "a", param: "A" } ] },
            { id: "mixed", group: "G2", title: "X", warnOnly: true, activeWhen: [],
              cells: [ { label: "b", param: "B", vehicles: ["multiRotor"] }, { label: "a", param: "A", vehicles: ["vtol"] },
                       { label: "alt", param: "A", onlyIfMissing: "C" }, { label: "alt2", param: "B", onlyIfMissing: "A" } ] },
            { id: "bar", group: "G1", title: "T", cells: [ { label: "t", thresholdBar: ["T1", "T2", "T3"] }, { label: "t1", param: "T1" } ] },
            { id: "badBar", group: "G1", title: "U", cells: [ { label: "t", thresholdBar: ["T1", "C", "T3"] } ] }
        ]
        function ids(list) { return list.map(function(r) { return r.id }) }
        function active(row) { return isRowActive(row, raw) }

        // The failsafe table against a parameter set of the test's choosing.
        var fs = {}
        function fsRows(classes) { return visibleRows(failsafeRows(), classes, function(n) { return fs[n] !== undefined }) }
        function fsRow(classes, id) { return fsRows(classes).filter(function(r) { return r.id === id })[0] }
        function fsActive(classes, id) { return isRowActive(fsRow(classes, id), function(n) { return fs[n] }) }
        function fsCells(classes, id) { return fsRow(classes, id).cells.map(function(c) { return c.param !== undefined ? c.param : c.fixed }) }
    )"));
    // A slip in the script above shows up here, once, and not as a failure of every case that uses
    // its helpers.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
}

void tst_PX4ConfigRows::cases_data()
{
    // The expected text is compared character by character with the output of JSON.stringify, so
    // it has to be compact JSON: no blanks after commas, and double quotes around strings.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Shown rows: fixed-only and all-missing rows dropped; vehicle lists; an empty class record drops listed rows and cells.
    QTest::newRow("visible rows, copter") << "ids(visibleRows(rows, copter, exists))" << R"(["a","mixed","bar"])";
    // "mixed" survives an empty class record through its "alt" cell: it lists no vehicles, its
    // parameter A exists, and C, which it stands in for, is missing. "plane" lists a class and is
    // dropped.
    QTest::newRow("visible rows, no classes") << "ids(visibleRows(rows, {}, exists))" << R"(["a","mixed","bar"])";
    // "plane" comes back in its place in the table, between "a" and "mixed": filtering keeps the
    // table's order.
    QTest::newRow("visible rows, plane") << "ids(visibleRows(rows, {fixedWing: true}, exists))" << R"(["a","plane","mixed","bar"])";
    QTest::newRow("fixed cell kept beside a parameter") << "visibleRows(rows, copter, exists)[0].cells.length" << "2";
    // Of the four cells of "mixed", "b" fits the multirotor, "a" is for VTOLs only, "alt" steps in
    // for the missing C, and "alt2" is dropped because A exists.
    QTest::newRow("cells by class and onlyIfMissing") << "visibleRows(rows, copter, exists)[1].cells.map(function(c){return c.label})"
                                                      << R"(["b","alt"])";
    // A row's params come from the cells left after filtering: B went with the multirotor cell,
    // and A is there through "alt".
    QTest::newRow("cells with no classes") << "visibleRows(rows, {}, exists)[1].params" << R"(["A"])";
    // T1 is named by both the threshold bar and the cell beside it but is listed once. "badBar"
    // never gets this far: a bar needs all its parameters, and its C is missing although T1 and T3
    // exist.
    QTest::newRow("params once, in cell order") << "visibleRows(rows, copter, exists)[2].params" << R"(["T1","T2","T3"])";
    // Rows "a" and "bar" do not set warnOnly. Were it passed on as undefined, JSON.stringify would
    // write null in the array and the comparison would fail.
    QTest::newRow("warnOnly made boolean") << "visibleRows(rows, copter, exists).map(function(r){return r.warnOnly})"
                                           << "[false,true,false]";
    // Compares identity, not content: a filtered row holds the table's own cell objects, so
    // changing a shown cell also changes the table.
    QTest::newRow("table cells are shared") << "visibleRows(rows, copter, exists)[0].cells[0] === rows[0].cells[0]" << "true";

    // Activity.
    QTest::newRow("no conditions") << "active({})" << "true";
    // A condition on a missing parameter is skipped. In activeWhen that leaves nothing to fail, so
    // the row is active; in activeWhenAny a list with nothing left to test does not count as
    // holding, so the next case gives false.
    QTest::newRow("activeWhen only missing params") << "active({activeWhen: [{param: 'C', op: 'gt', value: 0}]})" << "true";
    QTest::newRow("activeWhenAny only missing params") << "active({activeWhenAny: [[{param: 'C', op: 'gt', value: 0}]]})" << "false";
    QTest::newRow("activeWhenAny empty") << "active({activeWhenAny: []})" << "false";
    // One holding list is enough: B is 0 and fails "gt 0", but A is 2 and passes "eq 2".
    QTest::newRow("activeWhenAny second list holds") << "active({activeWhenAny: [[{param: 'B', op: 'gt', value: 0}], [{param: 'A', op: 'eq', value: 2}]]})"
                                                    << "true";
    // Only the condition on C is skipped; the rest of the list still decides, here 2 >= 2.
    QTest::newRow("activeWhenAny list with a missing and a holding") << "active({activeWhenAny: [[{param: 'C', op: 'gt', value: 9}, {param: 'A', op: 'ge', value: 2}]]})"
                                                                     << "true";
    // activeWhenAny holds with A = 2, but activeWhen fails with B = 0, and one failure is enough
    // to make the row inactive.
    QTest::newRow("both must pass") << "active({activeWhen: [{param: 'B', op: 'gt', value: 0}], activeWhenAny: [[{param: 'A', op: 'gt', value: 0}]]})"
                                    << "false";
    QTest::newRow("gt fails at equal") << "active({activeWhen: [{param: 'A', op: 'gt', value: 2}]})" << "false";
    QTest::newRow("ge holds at equal") << "active({activeWhen: [{param: 'A', op: 'ge', value: 2}]})" << "true";
    QTest::newRow("ne fails only when identical") << "[active({activeWhen: [{param: 'B', op: 'ne', value: 0}]}), active({activeWhen: [{param: 'B', op: 'ne', value: -1}]})]"
                                                  << "[false,true]";
    QTest::newRow("eq holds only when identical") << "[active({activeWhen: [{param: 'A', op: 'eq', value: 2}]}), active({activeWhen: [{param: 'A', op: 'eq', value: 3}]})]"
                                                  << "[true,false]";
    // 0 is not below -5, so a working "lt" would give false here. An operator the library does not
    // know counts as fulfilled.
    QTest::newRow("unknown operator never fails") << "active({activeWhen: [{param: 'B', op: 'lt', value: -5}]})" << "true";
    // The condition on B would fail (0 > 0), but it counts only while the parameter in
    // onlyIfMissing is absent. A exists, so it is skipped; in the next case C is absent, so it
    // applies.
    QTest::newRow("onlyIfMissing ignored when present") << "active({activeWhen: [{param: 'B', op: 'gt', value: 0, onlyIfMissing: 'A'}]})" << "true";
    QTest::newRow("onlyIfMissing used when missing") << "active({activeWhen: [{param: 'B', op: 'gt', value: 0, onlyIfMissing: 'C'}]})" << "false";
    // What matters is that one of the two properties is present, not what it holds: empty lists
    // make a row optional too.
    QTest::newRow("optional rows") << "[isOptionalRow({}), isOptionalRow({activeWhen: []}), isOptionalRow({activeWhenAny: []})]" << "[false,true,true]";

    // Grouping, rule above a row, parameter lists.
    QTest::newRow("groups split on every change") << "groupRows(visibleRows(rows, copter, exists)).map(function(g){return [g.name, ids(g.rows)]})"
                                                  << R"([["G1",["a"]],["G2",["mixed"]],["G1",["bar"]]])";
    QTest::newRow("no groups without rows") << "groupRows([])" << "[]";
    // "fixedOnly", directly above "missing", is not shown, yet the answer is true: the search goes
    // on up to "a". The first row has nothing above it, and a row that is not in the list gets
    // false even when all rows are shown.
    QTest::newRow("shown row above") << "[hasShownRowAbove(rows, rows[2], function(r){return r.id === 'a'}), hasShownRowAbove(rows, rows[0], function(){return true}), hasShownRowAbove(rows, {id: 'x'}, function(){return true})]"
                                     << "[true,false,false]";
    // Takes the whole table without looking at the vehicle, so C is listed although it does not
    // exist. The order is that of first appearance.
    QTest::newRow("all params") << "allParams(rows)" << R"(["A","C","B","T1","T2","T3"])";
    QTest::newRow("used params") << "usedParams(rows[5], function(c){return c.label === 't1'})" << R"(["T1"])";
    // Failsafes. The quadchute only on VTOLs, the GPS loiter only on fixed wings and VTOLs.
    const QString all = QStringLiteral("fs = {COM_QC_ACT: 0, FW_GPSF_LT: 30, COM_RC_IN_MODE: 0, NAV_RCL_ACT: 2, FD_IMB_PROP_THR: 30}; ");
    // The same parameter set serves three vehicle classes, so the differences between the lists
    // come from the class alone: COM_QC_ACT exists here too, but a copter gets no quadchute row.
    QTest::newRow("failsafes, copter") << all + "ids(fsRows(copter))" << R"(["manualControl","imbalancedPropeller"])";
    QTest::newRow("failsafes, plane") << all + "ids(fsRows({fixedWing: true}))" << R"(["manualControl","fixedWingGps"])";
    QTest::newRow("failsafes, vtol") << all + "ids(fsRows({vtol: true}))" << R"(["manualControl","fixedWingGps","quadchute","imbalancedPropeller"])";
    QTest::newRow("manual control off with source 4") << "fs = {COM_RC_IN_MODE: 4, NAV_RCL_ACT: 2}; fsActive(copter, 'manualControl')" << "false";
    // The threshold of 30 alone would make the row active; the action of -1 switches it off. In
    // the next case the action parameter is absent, so its condition is skipped and a fixed
    // "Warning" cell takes its place.
    QTest::newRow("imbalanced propeller, action -1") << "fs = {FD_IMB_PROP_THR: 30, COM_IMB_PROP_ACT: -1}; [fsActive(copter, 'imbalancedPropeller'), fsCells(copter, 'imbalancedPropeller')]"
                                                     << R"([false,["FD_IMB_PROP_THR","COM_IMB_PROP_ACT"]])";
    QTest::newRow("imbalanced propeller, no action parameter") << "fs = {FD_IMB_PROP_THR: 30}; [fsActive(copter, 'imbalancedPropeller'), fsCells(copter, 'imbalancedPropeller')]"
                                                               << R"([true,["FD_IMB_PROP_THR","Warning"]])";
    QTest::newRow("ESC arming ignores FD_ACT_EN beside FD_ESCS_EN") << "fs = {FD_ESCS_EN: 1, FD_ACT_EN: 0}; [fsActive(copter, 'escArming'), fsCells(copter, 'escArming')]"
                                                                   << R"([true,["FD_ESCS_EN","Disarm"]])";
    QTest::newRow("ESC arming on FD_ACT_EN alone") << "fs = {FD_ACT_EN: 0}; [fsActive(copter, 'escArming'), fsCells(copter, 'escArming')]"
                                                   << R"([false,["FD_ACT_EN","Disarm"]])";
    // An action of 2 is not enough while both wind limits are 0. The first result is kept in a
    // variable before the limit is raised, because the array is built only after all the setup
    // statements.
    QTest::newRow("high wind") << "fs = {COM_WIND_WARN: 0, COM_WIND_MAX_ACT: 2, COM_WIND_MAX: 0}; var a = fsActive(copter, 'highWind'); fs.COM_WIND_MAX = 10; [a, fsActive(copter, 'highWind')]"
                               << "[false,true]";
    // The numbers are positions in the unfiltered failsafe table, so adding or moving a row or
    // cell there means adjusting them. The value 0 is "none" in one cell and "warning" in another:
    // severity belongs to the cell's own choices, not to the number.
    QTest::newRow("severities") << "var r = failsafeRows(); [actionSeverity(r[4].cells[1], 0), actionSeverity(r[4].cells[1], 2), actionSeverity(r[0].cells[6], 0), actionSeverity({}, 1), actionSeverity(r[16].cells[0], -1)]"
                                << R"(["none","return","warning","none","warning"])";

    // A threshold bar wins over a param in the same cell, and a fixed cell has no parameters at
    // all.
    QTest::newRow("cell params") << "[cellParams({param: 'A'}), cellParams({fixed: 'x'}), cellParams({thresholdBar: ['X', 'Y', 'Z'], param: 'A'})]"
                                 << R"([["A"],[],["X","Y","Z"]])";
}

void tst_PX4ConfigRows::cases()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // Statements before the last ";" set up the case; the last expression is the result.
    const qsizetype split = expression.lastIndexOf(QLatin1Char(';'));
    // Without a semicolon split is -1, so the setup is empty and mid(0) returns the whole text. A
    // semicolon inside the last expression would cut it in two, which is why the small functions
    // in the table are written without one.
    const QString setup = split < 0 ? QString() : expression.left(split + 1);
    const QString last = expression.mid(split + 1);
    // The function wrapper keeps a case's var declarations local, while a plain assignment such as
    // "fs = ..." still reaches the global. Both texts go into one arg() call, so a percent sign
    // with a digit in a case is not taken for a placeholder.
    const QJSValue result = _engine.evaluate(QStringLiteral("(function() { %1 return JSON.stringify(%2); })()").arg(setup, last));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), expected);
}

QTEST_GUILESS_MAIN(tst_PX4ConfigRows)

#include "tst_PX4ConfigRows.moc"
