// The PX4 tuning pages as data, run in a script engine: each tab's chart settings (title,
// telemetry mode, unit, axes, chart length, auto mode change and auto-tuning), the gains of the
// tabs (title, parameter, slider range and step, description), and for every gain and extra
// control the parameter metadata the station ships: the parameter is described, its slider
// range lies within the metadata's range and its decimal places show the slider's step. A tab
// that only some vehicles have is listed only for a vehicle with one of its gains.

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQml/QJSEngine>
#include <QtTest/QtTest>

#include <cmath>

// The script engine and the metadata table are filled once by initTestCase() and then read by each
// test through _tab() or _metaData. The _data functions supply rows to the test of the same name.
// gains() pins exact values for chosen gains, while everyGainIsDescribed() walks the gains of the
// listed pages against the metadata.
class tst_PX4TuningTables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so they can rely on a
    // loaded script and a non-empty metadata table.
    void initTestCase();
    void tabSettings_data();
    void tabSettings();
    void gains_data();
    void gains();
    void everyGainIsDescribed();
    void optionalTabsNeedOneOfTheirGains_data();
    void optionalTabsNeedOneOfTheirGains();

private:
    // Returns whatever the script's tab function gives for the page name. Reading a property of an
    // undefined result gives undefined again, so callers must check the value or count what they
    // find.
    QJSValue _tab(const QString &name);
    static int decimalsOf(double step);

    // Shared by all tests: globals set by one test stay for the next, and the QJSValues handed out
    // belong to this engine.
    QJSEngine _engine;
    // Parameter name to its whole metadata object. If a name occurs twice in the JSON, the later
    // entry replaces the earlier one.
    QHash<QString, QJsonObject> _metaData;
};

void tst_PX4TuningTables::initTestCase()
{
    // A plain QJSEngine has no qsTr(), so a call to it would throw a ReferenceError. This must
    // come before evaluate(), which runs the script's top-level code. With no translator installed
    // qsTr() returns the source text, which is what the English expectations compare with.
    _engine.installExtensions(QJSEngine::TranslationExtension);
    QFile library(QStringLiteral(":/test/PX4TuningTables.js"));
    QVERIFY(library.open(QIODevice::ReadOnly));
    QString source = QString::fromUtf8(library.readAll());
    source.remove(QStringLiteral(".pragma library"));
    // Evaluated at global scope, the script's top-level functions become properties of the global
    // object, where _tab() and the tab list test look them up.
    const QJSValue result = _engine.evaluate(source, library.fileName());
    // Script exceptions don't reach C++ as exceptions; they come back as an error value that has
    // to be asked for.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));

    QFile metaData(QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json"));
    QVERIFY(metaData.open(QIODevice::ReadOnly));
    // Nothing in this chain reports an error: unparsable JSON, a root that is no object or a
    // missing key all end in an empty array, which the next check turns into a failure.
    const QJsonArray parameters = QJsonDocument::fromJson(metaData.readAll()).object().value(QStringLiteral("parameters")).toArray();
    QVERIFY(!parameters.isEmpty());
    for (const QJsonValue &parameter : parameters) {
        _metaData.insert(parameter.toObject().value(QStringLiteral("name")).toString(), parameter.toObject());
    }
}

QJSValue tst_PX4TuningTables::_tab(const QString &name)
{
    return _engine.globalObject().property(QStringLiteral("tab")).call({name});
}

// Finds the smallest number of decimals that shows the step exactly, by multiplying by growing
// powers of ten until the result is whole. 0.05 gives 0.05, 0.5, 5, so 2; 0.0002 becomes 2 after
// four rounds, so 4; a whole step gives 0.
int tst_PX4TuningTables::decimalsOf(double step)
{
    int decimals = 0;
    // The tolerance is needed because steps such as 0.0002 have no exact binary form, so the
    // product may miss the whole number slightly. The limit of 8 ends the loop for a step that
    // never becomes whole, such as one third.
    while (decimals < 8 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9) {
        ++decimals;
    }
    return decimals;
}

// Values are streamed in the order of the columns and must match their types. The test fetches
// them by column name, so renaming a column means changing the string in tabSettings() too.
void tst_PX4TuningTables::tabSettings_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("mode");  // 1 rate and attitude, 2 velocity and position, 3 altitude and airspeed
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("axes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("autoModeChange");
    QTest::addColumn<bool>("autoTuning");
    const QStringList rpy = {QStringLiteral("Roll"), QStringLiteral("Pitch"), QStringLiteral("Yaw")};
    const QStringList hv = {QStringLiteral("Horizontal"), QStringLiteral("Vertical")};
    QTest::newRow("CopterRate") << "CopterRate" << "Rate" << 1 << "deg/s" << rpy << 3 << true << true;
    QTest::newRow("CopterAttitude") << "CopterAttitude" << "Attitude" << 1 << "deg" << rpy << 8 << true << true;
    QTest::newRow("CopterVelocity") << "CopterVelocity" << "Velocity" << 2 << "m/s" << hv << 8 << false << false;
    QTest::newRow("CopterPosition") << "CopterPosition" << "Position" << 2 << "m" << hv << 50 << false << false;
    QTest::newRow("PlaneRate") << "PlaneRate" << "Rate" << 1 << "deg/s" << rpy << 3 << true << true;
    // mid(0, 2) keeps Roll and Pitch: this page has no yaw axis, unlike the plane's rate page.
    QTest::newRow("PlaneAttitude") << "PlaneAttitude" << "Attitude" << 1 << "deg" << rpy.mid(0, 2) << 8 << true << true;
    QTest::newRow("PlaneTECS") << "PlaneTECS" << "TECS" << 3 << "m"
                               << QStringList{QStringLiteral("Altitude"), QStringLiteral("Airspeed"), QStringLiteral("Climb and Sink")} << 30 << false
                               << false;
    QTest::newRow("SpacecraftRate") << "SpacecraftRate" << "Rate" << 1 << "deg/s" << rpy << 3 << false << false;
    QTest::newRow("SpacecraftAttitude") << "SpacecraftAttitude" << "Attitude" << 1 << "deg" << rpy << 8 << true << false;
    QTest::newRow("SpacecraftVelocity") << "SpacecraftVelocity" << "Velocity" << 2 << "m/s" << QStringList{QStringLiteral("Velocity")} << 8 << false
                                        << false;
    QTest::newRow("SpacecraftPosition") << "SpacecraftPosition" << "Position" << 2 << "m" << QStringList{QStringLiteral("Position")} << 50 << false
                                        << false;
}

void tst_PX4TuningTables::tabSettings()
{
    QFETCH(QString, page);
    const QJSValue tab = _tab(page);
    // Stops at a page the script doesn't know, before undefined properties turn into 0 or false
    // and show up as misleading mismatches.
    QVERIFY(tab.isObject());
    // QTEST compares with the named column of the current row and leaves the function at the first
    // mismatch, so later settings of that row are then not compared.
    QTEST(tab.property(QStringLiteral("title")).toString(), "title");
    QTEST(tab.property(QStringLiteral("mode")).toInt(), "mode");
    QTEST(tab.property(QStringLiteral("unit")).toString(), "unit");
    QTEST(tab.property(QStringLiteral("seconds")).toInt(), "seconds");
    QTEST(tab.property(QStringLiteral("autoModeChange")).toBool(), "autoModeChange");
    QTEST(tab.property(QStringLiteral("autoTuning")).toBool(), "autoTuning");
    // The names are gathered in script order and compared as one list, so a missing, extra or
    // reordered axis fails as well as a renamed one.
    QStringList axes;
    const QJSValue list = tab.property(QStringLiteral("axes"));
    for (int i = 0; i < list.property(QStringLiteral("length")).toInt(); ++i) {
        axes.append(list.property(i).property(QStringLiteral("name")).toString());
    }
    QTEST(axes, "axes");
}

// axis is an index into the tab's axes in the order tabSettings_data() expects, so on CopterRate 2
// is Yaw and on PlaneTECS 2 is Climb and Sink. descriptionStart is only a prefix and may stop in
// mid-sentence.
void tst_PX4TuningTables::gains_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("descriptionStart");
    // The finest steps, the widest ranges, the titles that differ from their neighbours' and
    // the descriptions of their own.
    QTest::newRow("copter roll D") << "CopterRate" << 0 << "MC_ROLLRATE_D" << "Differential Gain (MC_ROLLRATE_D)" << 0.0004 << 0.01 << 0.0002
                                   << "Damping: increase";
    QTest::newRow("copter yaw I") << "CopterRate" << 2 << "MC_YAWRATE_I" << "Integral Gain (MC_YAWRATE_I)" << 0.04 << 0.4 << 0.02 << "Generally";
    QTest::newRow("copter yaw attitude") << "CopterAttitude" << 2 << "MC_YAW_P" << "Proportional Gain (MC_YAW_P)" << 1.0 << 5.0 << 0.1
                                         << "Increase for more responsiveness, reduce if the attitude overshoots (there";
    // Titles are compared with their case: "gain" here and "Gain" in the rate rows are different
    // expectations.
    QTest::newRow("copter horizontal I") << "CopterVelocity" << 0 << "MPC_XY_VEL_I_ACC" << "Integral gain (MPC_XY_VEL_I_ACC)" << 0.2 << 10.0 << 0.2
                                         << "Increase to reduce steady-state error (e.g. wind)";
    QTest::newRow("copter vertical P") << "CopterVelocity" << 1 << "MPC_Z_VEL_P_ACC" << "Proportional gain (MPC_Z_VEL_P_ACC)" << 2.0 << 15.0 << 0.5
                                       << "Increase for more responsiveness, reduce if the velocity";
    QTest::newRow("copter vertical position") << "CopterPosition" << 1 << "MPC_Z_P" << "Proportional gain (MPC_Z_P)" << 0.0 << 2.0 << 0.05
                                              << "Increase for more responsiveness, reduce if the position overshoots (there";
    QTest::newRow("plane roll P") << "PlaneRate" << 0 << "FW_RR_P" << "Proportional gain (FW_RR_P)" << 0.0 << 1.0 << 0.005 << "Proportional gain.";
    QTest::newRow("plane yaw I") << "PlaneRate" << 2 << "FW_YR_I" << "Integral Gain (FW_YR_I)" << 0.0 << 50.0 << 0.5 << "Generally";
    QTest::newRow("plane roll to yaw") << "PlaneRate" << 2 << "FW_RLL_TO_YAW_FF" << "Roll control to yaw feedforward (FW_RLL_TO_YAW_FF)" << 0.0 << 1.0
                                       << 0.01 << "Used to counteract";
    QTest::newRow("plane pitch time constant") << "PlaneAttitude" << 1 << "FW_P_TC" << "Time Constant (FW_P_TC)" << 0.2 << 1.0 << 0.05
                                               << "The latency between a pitch step";
    QTest::newRow("plane altitude time constant") << "PlaneTECS" << 0 << "FW_T_ALT_TC" << "Altitude time constant (FW_T_ALT_TC)" << 2.0 << 10.0 << 0.5
                                                  << "Increase for a slower, smoother altitude response";
    QTest::newRow("plane throttle integrator") << "PlaneTECS" << 1 << "FW_T_THR_INTEG" << "Throttle integrator gain (FW_T_THR_INTEG)" << 0.0 << 1.0
                                               << 0.005 << "Increase to remove a steady energy error";
    QTest::newRow("plane sink limit") << "PlaneTECS" << 2 << "FW_T_SINK_MAX" << "Maximum sink rate (FW_T_SINK_MAX)" << 1.0 << 15.0 << 0.5
                                      << "Reduce if the airspeed rises";
    QTest::newRow("spacecraft yaw D") << "SpacecraftRate" << 2 << "SC_YAWRATE_D" << "Derivative Gain (SC_YAWRATE_D)" << 0.0 << 10.0 << 0.005
                                      << "Damping: increase";
    QTest::newRow("spacecraft yaw limit") << "SpacecraftRate" << 2 << "SC_YR_INT_LIM" << "Integral Limit (SC_YR_INT_LIM)" << 0.0 << 5.0 << 0.005
                                          << "Increase if the robot";
    QTest::newRow("spacecraft position I") << "SpacecraftPosition" << 0 << "SPC_POS_I" << "Integral gain (SPC_POS_I)" << 0.0 << 2.0 << 0.001
                                           << "Increase for faster convergence";
}

void tst_PX4TuningTables::gains()
{
    QFETCH(QString, page);
    QFETCH(int, axis);
    QFETCH(QString, param);
    // An unknown page or an axis out of range gives undefined all the way down; the loop then
    // doesn't run and the isObject() check below fails with the parameter's name.
    const QJSValue params = _tab(page).property(QStringLiteral("axes")).property(quint32(axis)).property(QStringLiteral("params"));
    QJSValue gain;
    // Searched by parameter name, so the position of a gain within its axis is not tested. There
    // is no break: if a name were listed twice, the last entry would be the one compared.
    for (int i = 0; i < params.property(QStringLiteral("length")).toInt(); ++i) {
        if (params.property(quint32(i)).property(QStringLiteral("param")).toString() == param) {
            gain = params.property(quint32(i));
        }
    }
    QVERIFY2(gain.isObject(), qPrintable(param));
    QTEST(gain.property(QStringLiteral("title")).toString(), "title");
    // Doubles are compared with a small relative tolerance, so decimal rounding does no harm, but
    // an expected 0 matches only 0.
    QTEST(gain.property(QStringLiteral("min")).toNumber(), "min");
    QTEST(gain.property(QStringLiteral("max")).toNumber(), "max");
    QTEST(gain.property(QStringLiteral("step")).toNumber(), "step");
    QFETCH(QString, descriptionStart);
    QVERIFY2(gain.property(QStringLiteral("description")).toString().startsWith(descriptionStart),
             qPrintable(gain.property(QStringLiteral("description")).toString()));
}

// Collects faults as text instead of stopping at the first, so one run names every gain that
// doesn't fit. A new page must be added to the list here to be covered.
void tst_PX4TuningTables::everyGainIsDescribed()
{
    const QStringList pages = {QStringLiteral("CopterRate"),     QStringLiteral("CopterAttitude"), QStringLiteral("CopterVelocity"),
                               QStringLiteral("CopterPosition"), QStringLiteral("PlaneRate"),      QStringLiteral("PlaneAttitude"),
                               QStringLiteral("PlaneTECS"),      QStringLiteral("SpacecraftRate"), QStringLiteral("SpacecraftAttitude"), QStringLiteral("SpacecraftVelocity"),
                               QStringLiteral("SpacecraftPosition")};
    QStringList faults;
    int gains = 0;
    for (const QString &page : pages) {
        const QJSValue tab = _tab(page);
        const QJSValue axes = tab.property(QStringLiteral("axes"));
        for (int a = 0; a < axes.property(QStringLiteral("length")).toInt(); ++a) {
            const QJSValue params = axes.property(quint32(a)).property(QStringLiteral("params"));
            for (int i = 0; i < params.property(QStringLiteral("length")).toInt(); ++i) {
                const QJSValue gain = params.property(quint32(i));
                const QString name = gain.property(QStringLiteral("param")).toString();
                // Counted before the checks, so a gain without metadata counts too, and one listed
                // on two tabs counts twice.
                ++gains;
                if (!_metaData.contains(name)) {
                    faults << name + QStringLiteral(": no metadata");
                    // Without an entry the checks below would read an empty object and add
                    // follow-on faults for the same gain.
                    continue;
                }
                const QJsonObject meta = _metaData.value(name);
                if (meta.value(QStringLiteral("type")).toString() != QLatin1String("Float")) {
                    faults << name + QStringLiteral(": not a float");
                }
                // Limits are compared only where the metadata has them. A missing maximum would
                // otherwise read as 0, and a slider up to 2.0 would be reported. A slider that
                // ends exactly on the limit is accepted.
                if (meta.contains(QStringLiteral("min")) && gain.property(QStringLiteral("min")).toNumber() < meta.value(QStringLiteral("min")).toDouble()) {
                    faults << name + QStringLiteral(": slider below the metadata minimum");
                }
                if (meta.contains(QStringLiteral("max")) && gain.property(QStringLiteral("max")).toNumber() > meta.value(QStringLiteral("max")).toDouble()) {
                    faults << name + QStringLiteral(": slider above the metadata maximum");
                }
                // Missing decimal places read as -1, below even the 0 a whole step needs, so they
                // are always a fault. A step of 0.0002 needs at least 4.
                if (meta.value(QStringLiteral("decimalPlaces")).toInt(-1) < decimalsOf(gain.property(QStringLiteral("step")).toNumber())) {
                    faults << name + QStringLiteral(": too few decimal places for the slider's step");
                }
                if (meta.value(QStringLiteral("shortDesc")).toString().isEmpty()) {
                    faults << name + QStringLiteral(": no description");
                }
            }
        }
        // The controls above the chart: a choice of values or a number.
        const QJSValue extras = tab.property(QStringLiteral("extras"));
        // A tab without extras yields undefined, whose length converts to 0, so the loop is
        // skipped.
        for (int i = 0; i < extras.property(QStringLiteral("length")).toInt(); ++i) {
            const QString name = extras.property(quint32(i)).toString();
            // THR_MDL_FAC is the one extra treated as a number and must have no "values" list; the
            // others must have one. A further numeric extra has to be added to this condition.
            const bool choice = name != QLatin1String("THR_MDL_FAC");
            if (!_metaData.contains(name) || _metaData.value(name).contains(QStringLiteral("values")) != choice) {
                faults << name + QStringLiteral(": extra control without fitting metadata");
            }
        }
    }
    // Missing tables would produce no faults at all; this floor keeps the test from passing on
    // nothing.
    QVERIFY(gains > 50);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void tst_PX4TuningTables::optionalTabsNeedOneOfTheirGains_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("vehicleParameters");
    QTest::addColumn<QStringList>("tabs");
    const QStringList planeTabs = {QStringLiteral("Rate Controller"), QStringLiteral("Attitude Controller")};
    // An airspeed parameter alone doesn't bring the TECS tab. The attitude tab is expected
    // although none of its gains is given, so it isn't optional.
    QTest::newRow("plane without energy gains") << "Plane" << QStringList{QStringLiteral("FW_RR_P"), QStringLiteral("FW_AIRSPD_TRIM")} << planeTabs;
    // A single one of the tab's gains is enough.
    QTest::newRow("plane with one energy gain") << "Plane" << QStringList{QStringLiteral("FW_RR_P"), QStringLiteral("FW_T_SINK_MIN")}
                                                << planeTabs + QStringList{QStringLiteral("TECS")};
    // The vehicle has a plane's energy gain but gets no TECS tab: the kind decides which tabs are
    // considered at all. The four copter tabs appear without any of their own gains.
    QTest::newRow("copter") << "Copter" << QStringList{QStringLiteral("FW_T_ALT_TC")}
                            << QStringList{QStringLiteral("Rate Controller"), QStringLiteral("Attitude Controller"), QStringLiteral("Velocity Controller"),
                                           QStringLiteral("Position Controller")};
}

void tst_PX4TuningTables::optionalTabsNeedOneOfTheirGains()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, vehicleParameters);
    // Replaces the list of the previous row. It must be set before tabList is called, since the
    // script function below reads the global each time it runs.
    _engine.globalObject().setProperty(QStringLiteral("vehicleParameters"), _engine.toScriptValue(vehicleParameters));
    // The outer parentheses make this a function expression, so evaluate() returns the function
    // itself; a nameless function statement would be a syntax error.
    const QJSValue hasParameter = _engine.evaluate(QStringLiteral("(function(name) { return vehicleParameters.indexOf(name) >= 0 })"));
    QVERIFY(hasParameter.isCallable());
    const QJSValue list = _engine.globalObject().property(QStringLiteral("tabList")).call({kind, hasParameter});
    // A script error would otherwise look like an empty list and be reported as missing tabs,
    // without its message.
    QVERIFY2(!list.isError(), qPrintable(list.toString()));
    QStringList tabs;
    for (int i = 0; i < list.property(QStringLiteral("length")).toInt(); ++i) {
        tabs << list.property(quint32(i)).property(QStringLiteral("buttonText")).toString();
        // The prefix is exactly 18 characters long; what follows it in the page name is left open.
        QCOMPARE(list.property(quint32(i)).property(QStringLiteral("tuningPage")).toString().left(18), QStringLiteral("PX4TuningComponent"));
    }
    QTEST(tabs, "tabs");
    // The airspeed is charted in its own unit.
    QCOMPARE(_tab(QStringLiteral("PlaneTECS")).property(QStringLiteral("axes")).property(1).property(QStringLiteral("unit")).toString(),
             QStringLiteral("m/s"));
}

// Creates a QCoreApplication, which QJSEngine needs, before the test object with its engine member
// is constructed; no display is required.
QTEST_GUILESS_MAIN(tst_PX4TuningTables)

#include "tst_PX4TuningTables.moc"
