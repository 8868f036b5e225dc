// Which setup components an ArduPilot vehicle gets, by vehicle class, firmware version and
// parameter set, listed in the order the configuration view shows them (by name); and the
// board check of the service bulletin on its parameters alone.

#include "APMAutoPilotPlugin.h"
#include "APMComponentPlan.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

#include <algorithm>

// Checks the component choice as a plain function of its inputs, with no vehicle, link or window.
// The helper sortedNames() fills an APMComponentPlan::Inputs with a vehicle type, a version and a
// parameter lookup, turns the resulting roles into names and sorts them, so each data row compares
// one complete list. Further tests cover an unknown version, the naming of battery instances and
// the board check, which takes its parameters through a lookup function as well.
class tst_APMComponentPlan : public QObject
{
    Q_OBJECT

private slots:
    void sortedNames_data();
    void sortedNames();
    void unknownVersionFailsEveryThreshold();
    void batteryInstanceNaming_data();
    void batteryInstanceNaming();
    void boardCheck_data();
    void boardCheck();
};

namespace {
using Params = QStringList;

QStringList sortedNames(int mavType, int major, int minor, int patch, const Params &params, const Params &wifiBridgeParams = {},
                        bool supportsRadio = true)
{
    APMComponentPlan::Inputs inputs;
    inputs.mavType = mavType;
    inputs.major = major;
    inputs.minor = minor;
    inputs.patch = patch;
    inputs.supportsRadio = supportsRadio;
    // Parameters are looked up per component: 240 answers from the WiFi bridge's list, -1 from the
    // vehicle's, and any other component has none. A name in the wrong list is therefore not
    // found.
    inputs.parameterExists = [params, wifiBridgeParams](int componentId, const QString &name) {
        return componentId == 240 ? wifiBridgeParams.contains(name) : (componentId == -1 && params.contains(name));
    };
    QStringList names;
    for (const APMComponentPlan::Role role : APMComponentPlan::roles(inputs)) {
        names.append(APMComponentPlan::roleName(role));
    }
    // The plug-in's order: by lower-cased name.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}
} // namespace

void tst_APMComponentPlan::sortedNames_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("wifiBridgeParams");
    QTest::addColumn<bool>("supportsRadio");
    QTest::addColumn<QStringList>("expected");

    const QStringList copter = {"Airspeed", "ESC", "Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Logging",
                                "Motors", "Power", "Radio", "Remote Support", "Scripting", "Sensors", "Servo Outputs", "Tuning",
                                "Tuning - Advanced"};
    // The rows below without these parameters expect neither "Airspeed" nor "Servo Outputs"; "ESC"
    // appears again only for the plane, which has Q_M_PWM_TYPE instead.
    const QStringList copterParams = {"ARSPD_TYPE", "MOT_PWM_TYPE", "SERVO1_MIN"};
    QTest::newRow("multirotor") << 2 << QList<int>{4, 5, 0} << copterParams << QStringList() << true << copter;
    // The shared list is copied first because << changes its left side. Appending keeps the order,
    // since "WiFi Bridge" sorts after "Tuning - Advanced".
    QTest::newRow("multirotor with WiFi bridge") << 2 << QList<int>{4, 5, 0} << copterParams << QStringList{"SW_VER"} << true
                                                 << (QStringList(copter) << "WiFi Bridge");
    // The follow page is offered to a vehicle that has the follow parameters.
    QStringList copterFollow = copter;
    // Expected lists must already be in sorted order, because only the actual names are sorted:
    // "Follow Me" belongs between "Flight Safety" and "Frame".
    copterFollow.insert(copterFollow.indexOf("Frame"), "Follow Me");
    QTest::newRow("multirotor with follow parameters") << 2 << QList<int>{4, 5, 0} << (QStringList(copterParams) << "FOLL_ENABLE") << QStringList()
                                                       << true << copterFollow;
    // The same parameter name as in the bridge row, but held by the vehicle itself, must not bring
    // up the bridge page.
    QTest::newRow("SW_VER on the vehicle is no WiFi bridge") << 2 << QList<int>{4, 5, 0} << (QStringList(copterParams) << "SW_VER")
                                                             << QStringList() << true << copter;
    QTest::newRow("plane, quad-plane ESC") << 1 << QList<int>{4, 5, 0} << QStringList{"Q_M_PWM_TYPE"} << QStringList() << true
                                           << QStringList{"ESC", "Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick",
                                                          "Logging", "Motors", "Power", "Radio", "Remote Support", "Scripting", "Sensors", "Tuning"};
    // The submarine rows pass false for radio support, so "Radio" is not in this list.
    const QStringList subCommon = {"Failsafes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Lights", "Logging", "Power",
                                   "Remote Support", "Scripting", "Sensors"};
    QStringList sub350 = subCommon;
    // Index 3 is the place right after the "Frame" already at index 2, so from 3.5.0 on the name
    // is expected twice.
    sub350.insert(3, "Frame");
    QTest::newRow("submarine 3.5.0") << 12 << QList<int>{3, 5, 0} << QStringList() << QStringList() << false << sub350;
    QStringList sub353 = sub350;
    // Built on the 3.5.0 list: 3.5.3 adds "Motors" and keeps both frames, so the patch number
    // counts as well.
    sub353.insert(sub353.indexOf("Logging") + 1, "Motors");
    QTest::newRow("submarine 3.5.3") << 12 << QList<int>{3, 5, 3} << QStringList() << QStringList() << false << sub353;
    // Starts again from the common list, because before 3.5.0 there is one "Frame" only, and
    // "Flight Modes" is offered instead.
    QStringList sub349 = subCommon;
    sub349.insert(sub349.indexOf("Flight Safety"), "Flight Modes");
    QTest::newRow("submarine 3.4.9") << 12 << QList<int>{3, 4, 9} << QStringList() << QStringList() << false << sub349;

    const QStringList heli36 = {"Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Logging", "Motors", "Power",
                                "Radio", "Remote Support", "Scripting", "Sensors", "Tuning", "Tuning - Advanced"};
    QTest::newRow("helicopter 3.6") << 4 << QList<int>{3, 6, 0} << QStringList() << QStringList() << true << heli36;
    QStringList heli40 = heli36;
    // The rows on either side of the threshold, 3.6 and 4.0, differ by this one page.
    heli40.insert(heli40.indexOf("Joystick"), "Heli");
    QTest::newRow("helicopter 4.0") << 4 << QList<int>{4, 0, 0} << QStringList() << QStringList() << true << heli40;
    QTest::newRow("rover") << 10 << QList<int>{4, 5, 0} << QStringList() << QStringList() << true
                           << QStringList{"Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Logging", "Motors",
                                          "Power", "Radio", "Remote Support", "Scripting", "Sensors", "Tuning"};
}

void tst_APMComponentPlan::sortedNames()
{
    QFETCH(int, mavType);
    QFETCH(QList<int>, version);
    QFETCH(QStringList, params);
    QFETCH(QStringList, wifiBridgeParams);
    QFETCH(bool, supportsRadio);
    QFETCH(QStringList, expected);
    // The leading :: is needed: inside the class the plain name finds the test slot, which takes
    // no arguments, and hides the helper.
    QCOMPARE(::sortedNames(mavType, version.at(0), version.at(1), version.at(2), params, wifiBridgeParams, supportsRadio), expected);
}

void tst_APMComponentPlan::unknownVersionFailsEveryThreshold()
{
    APMComponentPlan::Inputs unknown;
    unknown.mavType = 12;
    // Even 0.0.0 must not be reached, so a page that needs a minimum version stays away while the
    // version is unknown.
    QVERIFY(!APMComponentPlan::versionAtLeast(unknown, 0, 0, 0));
    // A submarine of unknown version is older than 3.5.0: flight modes, no second frame, no motors.
    const QStringList names = ::sortedNames(12, -1, -1, -1, {}, {}, false);
    QVERIFY(names.contains("Flight Modes"));
    // Counted rather than looked up, because the difference from 3.5.0 is one "Frame" against two.
    QCOMPARE(names.count("Frame"), 1);
    QVERIFY(!names.contains("Motors"));
    // A helicopter of unknown version has no "Heli" page.
    QVERIFY(!::sortedNames(4, -1, -1, -1, {}).contains("Heli"));
}

void tst_APMComponentPlan::batteryInstanceNaming_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("label");
    // The index starts at 0, but the names start at 1, and the first instance has no number in its
    // prefix. Index 8 gives "9"; from index 9 on letters follow, so index 15 is the seventh
    // letter, "G".
    QTest::newRow("first") << 0 << "BATT_" << "1";
    QTest::newRow("second") << 1 << "BATT2_" << "2";
    QTest::newRow("ninth") << 8 << "BATT9_" << "9";
    QTest::newRow("tenth") << 9 << "BATTA_" << "A";
    QTest::newRow("sixteenth") << 15 << "BATTG_" << "G";
}

void tst_APMComponentPlan::batteryInstanceNaming()
{
    QFETCH(int, index);
    QFETCH(QString, prefix);
    QFETCH(QString, label);
    QCOMPARE(batteryInstancePrefix(QStringLiteral("BATT"), index), prefix);
    QCOMPARE(batteryInstanceLabel(index), label);
}

void tst_APMComponentPlan::boardCheck_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("affected");
    // The base case reports the board as affected; each later row changes one parameter of a copy,
    // so a wrong result points to a single condition.
    const QVariantMap affected = {{"INS_ACC3_ID", 0}, {"INS_GYR3_ID", 0}, {"INS_ENABLE_MASK", 7}};
    QTest::newRow("third IMU missing, mask 7") << affected << true;
    QVariantMap mask6 = affected;
    mask6["INS_ENABLE_MASK"] = 6;
    QTest::newRow("mask 6") << mask6 << false;
    QVariantMap withImu = affected;
    withImu["INS_GYR3_ID"] = 1234;
    QTest::newRow("third gyro present") << withImu << false;
    QVariantMap missing = affected;
    // A missing parameter is not the same as one with value 0, although an invalid QVariant also
    // converts to 0; the check has to tell the two apart.
    missing.remove("INS_ACC3_ID");
    QTest::newRow("parameter missing") << missing << false;
}

void tst_APMComponentPlan::boardCheck()
{
    QFETCH(QVariantMap, params);
    QFETCH(bool, affected);
    // QVariantMap::value() returns an invalid QVariant for an absent key, which is how the lookup
    // reports a missing parameter.
    QCOMPARE(APMAutoPilotPlugin::boardParametersAffected([&params](const QString &name) { return params.value(name); }), affected);
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(tst_APMComponentPlan)

#include "tst_APMComponentPlan.moc"
