// The script libraries of the PX4 Sensors page run in a script engine: the calibrations a vehicle
// offers and their states, GPS readiness, plain-language failure texts, the heading field, the
// compasses and their stale custom angles, the side route of an orientation calibration, and the
// poses of the vehicle view. Each case is a table row: a script expression and the JSON its result
// must equal.

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

// Loads each script library from a resource as plain source text, wraps it in a function that
// hands back its named members, and sets the result as a global object, so table expressions can
// call Rows, Side and Pose directly. Qt Test runs initTestCase once, then cases_data once, then
// cases for each table row. One engine serves the whole run, so globals persist from row to row,
// including p, the map that stands in for vehicle parameters. Rows that read parameters therefore
// assign p afresh at the start of their expression, which keeps them independent of row order.
class tst_PX4SensorsRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cases_data();
    void cases();

private:
    QJSEngine _engine;
};

namespace {

// Returns an empty string when the resource cannot be opened. The empty source then makes the
// wrapper refer to undeclared names, so the missing file shows up in bind as a ReferenceError.
QString librarySource(const QString &name)
{
    QFile library(name);
    if (!library.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QStringList lines = QString::fromUtf8(library.readAll()).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String(".pragma")); });
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void tst_PX4SensorsRows::initTestCase()
{
    // Provides qsTr and its relatives, which a plain QJSEngine lacks; a library calling them would
    // otherwise throw. With no translator installed they return the source text, so the table can
    // hold English.
    _engine.installExtensions(QJSEngine::TranslationExtension);
    // A library's functions and variables become the members of an object of its alias.
    const QJSValue wrap = _engine.evaluate(QStringLiteral(R"(
        function load(source, names) {
            return (new Function(source + "\nreturn {" + names.map(function(n) { return n + ": " + n }).join(", ") + "}"))()
        }
    )"));
    QVERIFY2(!wrap.isError(), qPrintable(wrap.toString()));
    // The names become the object that the wrapper returns: ["a","b"] ends the function body with
    // "return {a: a, b: b}". A name the library does not declare throws at that point and is
    // reported here. A failed check returns from the lambda, so the later libraries are still
    // bound.
    const auto bind = [this](const char *alias, const char *file, const QString &names) {
        const QJSValue load = _engine.globalObject().property(QStringLiteral("load"));
        const QJSValue nameList = _engine.evaluate(names);
        const QJSValue library = load.call({QJSValue(librarySource(QString::fromLatin1(file))), nameList});
        QVERIFY2(!library.isError(), qPrintable(library.toString()));
        _engine.globalObject().setProperty(QString::fromLatin1(alias), library);
    };
    // Table rows can reach just the names listed for a library, so a function must be added to its
    // list before a row can use it.
    bind("Rows", ":/test/PX4SensorsRows.js",
         QStringLiteral(R"(["calibrationRows","calibrationRowShown","calibrationState","calibrationStatusText","calibrationEnabled",
                        "rowsNeedingCalibration","gpsReadiness","inlineFailureText","parseHeading","compassRows","compassExternal",
                        "staleCustomAngles","hardwareDevices","sensorRows","cellShown","rowShown","tabGroups"])"));
    bind("Side", ":/test/PX4SensorsOrientation.js",
         QStringLiteral(R"(["sideIds","stateProperty","visibleProperty","imageSource","sideName","opposite","adjacent","suggestNext"])"));
    bind("Pose", ":/test/PX4SensorsPose.js",
         QStringLiteral(R"(["identity","axisAngle","multiply","conjugate","rotate","angleBetween","slerp","bodyDown","sidePose",
                        "attitudePose","tipTarget","restHeight"])"));
    // has treats a parameter with value 0 as present and only an undefined one as missing, the
    // difference between an uncalibrated sensor and one the firmware does not offer. row builds
    // the list for a multirotor and gives undefined if the id is not in it. samePose compares by
    // angle, since a quaternion and its negation are the same rotation.
    const QJSValue helpers = _engine.evaluate(QStringLiteral(R"(
        var p = {}
        function raw(n) { return p[n] }
        function has(n) { return p[n] !== undefined }
        function ids(list) { return list.map(function(r) { return r.id }) }
        function row(id) { return Rows.calibrationRows({ multiRotor: true }, has).filter(function(r) { return r.id === id })[0] }
        function round(q) { return q.map(function(c) { var r = Math.round(c * 10000) / 10000; return r === 0 ? 0 : r }) }
        function samePose(a, b) { return Pose.angleBetween(a, b) < 1e-3 }
        function gps(lock, sats, acc) { var g = Rows.gpsReadiness(lock, sats, acc); return [g.ready, g.level, g.summary, g.detail] }
    )"));
    QVERIFY2(!helpers.isError(), qPrintable(helpers.toString()));
}

// A row that needs several steps joins them with commas inside parentheses. The parentheses
// matter: the expression is pasted into a JSON.stringify call, where a bare comma would start a
// second argument. Expected texts follow the exact output of JSON.stringify, without spaces after
// commas or colons.
void tst_PX4SensorsRows::cases_data()
{
    // The two column names must match the variable names fetched in cases.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    // Calibration rows of a vehicle: missing id parameters drop a row, the airspeed row only on planes.
    QTest::newRow("rows: multirotor without barometer id")
        << "(p = { CAL_MAG0_ID: 1, CAL_GYRO0_ID: 1, CAL_ACC0_ID: 0, SENS_DPRES_OFF: 0 }, ids(Rows.calibrationRows({ multiRotor: true }, has)))"
        << R"(["compass","gyro","accel","level"])";
    // SENS_DPRES_OFF is present in the multirotor row above too, so the vehicle type is what
    // brings in the airspeed row here.
    QTest::newRow("rows: plane gets airspeed and barometer")
        << "(p = { CAL_MAG0_ID: 1, CAL_GYRO0_ID: 1, CAL_ACC0_ID: 1, CAL_BARO0_ID: 1, SENS_DPRES_OFF: 0 }, ids(Rows.calibrationRows({ fixedWing: true }, has)))"
        << R"(["compass","gyro","accel","level","baro","airspeed"])";
    QTest::newRow("rows: only existing cells and params")
        << "(p = { CAL_MAG0_ID: 1 }, [row('compass').params, row('compass').cells.length])" << R"([["CAL_MAG0_ID"],0])";
    // The array is evaluated left to right, so the parameter is added between the two calls. A
    // missing SYS_HAS_MAG reads as undefined and must not hide the compass as 0 does.
    QTest::newRow("rows: compass hidden with SYS_HAS_MAG 0, shown without it")
        << "(p = { CAL_MAG0_ID: 0 }, [Rows.calibrationRowShown(row('compass'), raw), (p.SYS_HAS_MAG = 0, Rows.calibrationRowShown(row('compass'), raw))])"
        << "[true,false]";
    // Level and baro share the state optional but differ in text, so the text depends on the row
    // as well as on the state.
    QTest::newRow("states and texts")
        << "(p = { CAL_MAG0_ID: 0, CAL_GYRO0_ID: 7, CAL_ACC0_ID: 0, CAL_BARO0_ID: 0 }, ['compass', 'gyro', 'level', 'baro'].map(function(id) {"
           " var s = Rows.calibrationState(row(id), raw); return s + '/' + Rows.calibrationStatusText(row(id), s) }))"
        << R"(["needs/Needs calibration","ok/Calibrated","optional/Optional","optional/Not calibrated"])";
    // The accelerometer id changes from 0 to 9 between the first two calls. The third passes a
    // list without a gyroscope row, which blocks level even though CAL_GYRO0_ID is 1.
    QTest::newRow("level waits for gyroscope and accelerometer")
        << "(p = { CAL_MAG0_ID: 1, CAL_GYRO0_ID: 1, CAL_ACC0_ID: 0 }, [Rows.calibrationEnabled(row('level'), Rows.calibrationRows({}, has), raw),"
           " (p.CAL_ACC0_ID = 9, Rows.calibrationEnabled(row('level'), Rows.calibrationRows({}, has), raw)),"
           " Rows.calibrationEnabled(row('level'), [row('level'), row('accel')], raw)])"
        << "[false,true,false]";
    // Compass and gyroscope both have id 0, but SYS_HAS_MAG 0 hides the compass, so it must not be
    // counted. Level is optional and stays out as well.
    QTest::newRow("rows needing calibration")
        << "(p = { CAL_MAG0_ID: 0, CAL_GYRO0_ID: 0, CAL_ACC0_ID: 5, SYS_HAS_MAG: 0 }, ids(Rows.rowsNeedingCalibration(Rows.calibrationRows({}, has), raw)))"
        << R"(["gyro"])";

    // GPS readiness.
    QTest::newRow("gps: 3D fix, poor height") << "gps(3, 12, 9.04)" << R"([true,"poor","3D fix","±9 m vertical · 12 satellites"])";
    QTest::newRow("gps: poor message") << "Rows.gpsReadiness(3, 12, 9.04).message" << R"("GPS height is only accurate to ±9 m. Wait for a better fix if you can.")";
    QTest::newRow("gps: 2D fix") << "gps(2, 5, NaN)" << R"([false,"none","2D fix","5 satellites"])";
    // An accuracy of 3 is passed in, yet without a 3D fix the detail leaves it out.
    QTest::newRow("gps: no fix, one satellite") << "gps(0, 1, 3)" << R"([false,"none","No fix","1 satellite"])";
    QTest::newRow("gps: good fix") << "gps(3, 9, 2.26)" << R"([true,"good","3D fix","±2.3 m vertical · 9 satellites"])";
    // An accuracy of 0 is treated like NaN: it is dropped from the detail instead of being shown
    // as ±0 m. Lock value 4 also reads as 3D fix.
    QTest::newRow("gps: accuracy unknown or zero counts as good") << "[gps(4, 10, NaN), gps(3, 10, 0)]"
                                                                  << R"([[true,"good","3D fix","10 satellites"],[true,"good","3D fix","10 satellites"]])";
    // The limit belongs to the good side, so a comparison that made 8 itself poor would fail here.
    QTest::newRow("gps: exactly 8 m is good") << "gps(3, 10, 8)[1]" << R"("good")";

    // Failure texts.
    QTest::newRow("failure: gps") << "Rows.inlineFailureText('[cal] calibration failed: GPS required')"
                                  << R"("No GPS data arrived. Check the GPS has a fix and try again.")";
    QTest::newRow("failure: motion") << "Rows.inlineFailureText('Motion during calibration')" << R"("The vehicle moved. Keep it still and try again.")";
    QTest::newRow("failure: pitch") << "Rows.inlineFailureText('excess pitch angle')"
                                    << R"("The vehicle is too far from level. Place it level and try again.")";
    QTest::newRow("failure: estimator") << "Rows.inlineFailureText('attitude estimator not running')" << R"("The attitude estimator is not running.")";
    QTest::newRow("failure: no gyros") << "Rows.inlineFailureText('no gyros found')" << R"("The vehicle reports no gyroscope.")";
    QTest::newRow("failure: storage") << "[Rows.inlineFailureText('Save failed'), Rows.inlineFailureText('cannot open calibration storage')]"
                                      << R"(["The calibration could not be saved. Try again.","The calibration could not be saved. Try again."])";
    // "Gyro 1 fail" must come back unchanged, so the rule behind the "no gyros" text may not match
    // on the word gyro alone.
    QTest::newRow("failure: other text kept, empty replaced") << "[Rows.inlineFailureText('Gyro 1 fail'), Rows.inlineFailureText(''), Rows.inlineFailureText(undefined)]"
                                                              << R"(["Gyro 1 fail","The calibration did not finish. Try again.","The calibration did not finish. Try again."])";

    // The heading field.
    QTest::newRow("heading") << "[' 90 ', '12.5', '359.9', '360', '1e2', '-5', '12.', '', 'abc', '.5'].map(Rows.parseHeading).map(function(v) { return isNaN(v) ? 'NaN' : v })"
                             << R"([90,12.5,359.9,360,"NaN","NaN","NaN","NaN","NaN","NaN"])";

    // Compasses: rows of existing non-zero ids, and custom angles that a standard rotation leaves stale.
    QTest::newRow("compass rows")
        << "(p = { CAL_MAG0_ID: 5, CAL_MAG0_PRIO: 50, CAL_MAG0_ROT: -1, CAL_MAG1_ID: 0, CAL_MAG2_ID: 9, CAL_MAG2_ROT: 4, CAL_MAG2_ROLL: 3, CAL_MAG2_YAW: 0 },"
           " Rows.compassRows(raw, has).map(function(r) { return [r.id, r.params, r.cells.map(function(c) { return c.param })] }))"
        << R"([["compass0",["CAL_MAG0_ID","CAL_MAG0_PRIO","CAL_MAG0_ROT"],["CAL_MAG0_PRIO","CAL_MAG0_ROT"]],)"
           R"(["compass2",["CAL_MAG2_ID","CAL_MAG2_ROT","CAL_MAG2_ROLL","CAL_MAG2_YAW"],["CAL_MAG2_ROT","CAL_MAG2_ROLL","CAL_MAG2_YAW"]]])";
    // With no priority parameter, the cells are rotation then roll, so cells[1] is the roll cell.
    // Rotation 99 hides it and 100 shows it.
    QTest::newRow("custom angle cell shows for Custom Euler Angle only")
        << "(p = { CAL_MAG0_ID: 5, CAL_MAG0_ROT: 99, CAL_MAG0_ROLL: 1 }, [Rows.cellShown(Rows.compassRows(raw, has)[0].cells[1], raw),"
           " (p.CAL_MAG0_ROT = 100, Rows.cellShown(Rows.compassRows(raw, has)[0].cells[1], raw))])"
        << "[false,true]";
    // Rotation 4 does not use the custom angles, so the non-zero roll 2 and yaw -3 are stale.
    // Pitch is already 0 and is not listed.
    QTest::newRow("stale angles: external standard rotation")
        << "(p = { CAL_MAG0_ID: 5, CAL_MAG0_ROT: 4, CAL_MAG0_ROLL: 2, CAL_MAG0_PITCH: 0, CAL_MAG0_YAW: -3 }, Rows.staleCustomAngles(Rows.compassRows(raw, has)[0], raw))"
        << R"(["CAL_MAG0_ROLL","CAL_MAG0_YAW"])";
    // Rotation -1 marks an internal compass and 100 means the angles are in use, so neither may
    // have its roll of 2 reported.
    QTest::newRow("stale angles: internal or custom compass untouched")
        << "(p = { CAL_MAG0_ID: 5, CAL_MAG0_ROT: -1, CAL_MAG0_ROLL: 2 }, [Rows.staleCustomAngles(Rows.compassRows(raw, has)[0], raw),"
           " (p.CAL_MAG0_ROT = 100, Rows.staleCustomAngles(Rows.compassRows(raw, has)[0], raw))])"
        << "[[],[]]";
    // The gyroscope comes first although p names the compass first. Labels keep the index from the
    // parameter name, so a lone CAL_GYRO1_ID is Gyroscope 1, and the accelerometer with id 0 is
    // left out.
    QTest::newRow("hardware devices in sensor order")
        << "(p = { CAL_MAG0_ID: 5, CAL_GYRO1_ID: 2, CAL_ACC0_ID: 0, CAL_BARO0_ID: 3 }, Rows.hardwareDevices(raw, has).map(function(d) { return d.label }))"
        << R"(["Gyroscope 1","Compass 0","Barometer 0"])";
    // Passing true hides the first sensor row but not the second. The group cut to those two rows
    // still yields no tab group, so being shown by rowShown is not enough to produce one.
    QTest::newRow("tabs and fixed orientation")
        << "[Rows.tabGroups([{ name: 'A', rows: Rows.sensorRows() }], true)[0].rows.map(function(r) { return r.id }),"
           " Rows.tabGroups([{ name: 'A', rows: Rows.sensorRows().slice(0, 2) }], true).length,"
           " Rows.rowShown(Rows.sensorRows()[0], true), Rows.rowShown(Rows.sensorRows()[0], false), Rows.rowShown(Rows.sensorRows()[1], true)]"
        << R"([["autoCalibration","compassCompensation","clipping","airspeedTubing"],0,false,true,true])";

    // The side route.
    QTest::newRow("route: nothing current, nothing done") << "Side.suggestNext('', [])" << R"("level")";
    QTest::newRow("route: from level, level done") << "Side.suggestNext('level', ['level'])" << R"("nose")";
    // Nose is current but not in the done list, and the answer still moves on to left instead of
    // naming nose again.
    QTest::newRow("route: from nose, level done") << "Side.suggestNext('nose', ['level'])" << R"("left")";
    // Tail, right and flipped remain. Right is opposite left and so not a neighbour, while tail is
    // one quarter turn away.
    QTest::newRow("route: from left, level nose left done") << "Side.suggestNext('left', ['level', 'nose', 'left'])" << R"("tail")";
    QTest::newRow("route: upside down last") << "Side.suggestNext('', ['level', 'nose', 'left', 'tail', 'right'])" << R"("flipped")";
    QTest::newRow("route: from right, upside down is still cheaper than a far side")
        << "Side.suggestNext('right', ['level', 'nose', 'right'])" << R"("tail")";
    // An empty string is the answer when no side is left, and also the argument for no current
    // side.
    QTest::newRow("route: all done") << "Side.suggestNext('level', Side.sideIds)" << R"("")";
    // Opposite sides do not count as adjacent, so level pairs with tail but not with flipped. The
    // id flipped maps to names containing UpsideDown, so property and picture names cannot be
    // built from the id alone.
    QTest::newRow("sides: names, neighbours, pictures")
        << "[Side.sideName('nose'), Side.sideName('x'), Side.opposite('left'), Side.adjacent('level', 'flipped'), Side.adjacent('level', 'tail'),"
           " Side.imageSource('tail', true), Side.imageSource('flipped', false), Side.stateProperty('flipped')]"
        << R"(["Nose down","","right",false,true,"qrc:///qmlimages/VehicleTailDownRotate.png","qrc:///qmlimages/VehicleUpsideDown.png",)"
           R"("orientationCalUpsideDownSideState"])";

    // Poses.
    QTest::newRow("pose: each side puts its body-down axis at the world's down")
        << "Side.sideIds.map(function(s) { return round(Pose.rotate(Pose.sidePose(s), Pose.bodyDown(s))) })"
        << "[[0,-1,0],[0,-1,0],[0,-1,0],[0,-1,0],[0,-1,0],[0,-1,0]]";
    QTest::newRow("tip: level onto nose is the nose pose at heading 0")
        << "samePose(Pose.tipTarget(Pose.identity, 'nose'), Pose.sidePose('nose'))" << "true";
    // The two nulls are left itself and its opposite, right, which no single quarter turn reaches.
    // Their positions follow the order of Side.sideIds, so reordering that list changes this
    // result.
    QTest::newRow("tip: onto an adjacent side is a quarter turn")
        << "Side.sideIds.map(function(to) { var from = Pose.sidePose('left'); return Side.adjacent('left', to) ? Math.round(Pose.angleBetween(from, Pose.tipTarget(from, to))) : null })"
        << "[90,90,null,90,null,90]";
    // The sizes run along x to the right, y up and z fore and aft. Lying flat, y is vertical and
    // gives 6; on the nose z gives 40, and on the right side x gives 60.
    QTest::newRow("rest height: flat board") << "Pose.restHeight(Pose.identity, [60, 6, 40])" << "6";
    QTest::newRow("rest height: on its nose and on its side")
        << "[Math.round(Pose.restHeight(Pose.sidePose('nose'), [60, 6, 40])), Math.round(Pose.restHeight(Pose.sidePose('right'), [60, 6, 40]))]" << "[40,60]";
    QTest::newRow("slerp: ends and middle")
        << "[samePose(Pose.slerp(Pose.identity, Pose.sidePose('nose'), 0), Pose.identity), samePose(Pose.slerp(Pose.identity, Pose.sidePose('nose'), 1), Pose.sidePose('nose')),"
           " Math.round(Pose.angleBetween(Pose.identity, Pose.slerp(Pose.identity, Pose.sidePose('nose'), 0.5)))]"
        << "[true,true,45]";
    // Negating all four components leaves the rotation unchanged, so halfway must still be 45
    // degrees. Interpolating without first flipping the sign would take the long way round and
    // give 135.
    QTest::newRow("slerp: takes the short way for a negated target")
        << "Math.round(Pose.angleBetween(Pose.identity, Pose.slerp(Pose.identity, Pose.sidePose('nose').map(function(c) { return -c }), 0.5)))" << "45";
    // At rest the nose points along -z and the right side along +x, with y up. Pitch 30 gives the
    // nose about [0, 0.5, -0.87], of which the signs are compared, and roll 30 must lower the
    // right side. Three unusable angles give the identity quaternion, whose scalar part comes
    // first.
    QTest::newRow("attitude: heading 90 turns the nose east, pitch lifts it, bad values count as 0")
        << "[round(Pose.rotate(Pose.attitudePose(0, 0, 90), [0, 0, -1])), round(Pose.rotate(Pose.attitudePose(0, 30, 0), [0, 0, -1])).map(function(c) { return Math.sign(c) }),"
           " round(Pose.rotate(Pose.attitudePose(30, 0, 0), [1, 0, 0]))[1] < 0, round(Pose.attitudePose(NaN, undefined, Infinity))]"
        << "[[1,0,0],[0,1,-1],true,[1,0,0,0]]";
}

void tst_PX4SensorsRows::cases()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // A script exception comes back as an error value and fails the next check with its message.
    // JSON turns NaN into null, which is why the heading row replaces NaN with a string before it
    // gets here.
    const QJSValue result = _engine.evaluate(QStringLiteral("JSON.stringify(%1)").arg(expression));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), expected);
}

// Runs the tests with a QCoreApplication, so no display or platform plugin is needed.
QTEST_GUILESS_MAIN(tst_PX4SensorsRows)
#include "tst_PX4SensorsRows.moc"
