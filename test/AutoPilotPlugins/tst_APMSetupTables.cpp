// The tables and calculators of the ArduPilot setup pages, without a vehicle: the battery-sensor
// calculators (and every input that must leave the parameter alone), the shipped power-module
// presets and sensor device names against fixtures written from the published lists, and preset
// files that must be refused as a whole.

#include "APMPowerComponent.h"
#include "APMSensorIds.h"
#include "PowerModulePresetController.h"
#include "ScriptingComponent.h"

#include <QtTest/QtTest>

#include <cmath>

namespace {

QList<QStringList> fixture(const char *name)
{
    QFile file(qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/AutoPilotPlugins/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QList<QStringList> rows;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) {
            rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        }
    }
    return rows;
}

} // namespace

class tst_APMSetupTables : public QObject
{
    Q_OBJECT

private slots:
    void calculations_data();
    void calculations();
    void shippedPowerModulePresets();
    void refusedPresetFiles_data();
    void refusedPresetFiles();
    void sensorDeviceNames();
    void scriptNames_data();
    void scriptNames();
};

void tst_APMSetupTables::calculations_data()
{
    QTest::addColumn<bool>("voltage"); ///< else amps per volt
    QTest::addColumn<QString>("measured");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("expected"); ///< NaN: nothing is written

    const double none = std::nan("");
    QTest::newRow("voltage") << true << "12.6" << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage with blanks") << true << " 12.6 " << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage not a number") << true << "abc" << 10.1 << 12.0 << none;
    QTest::newRow("voltage zero") << true << "0" << 10.1 << 12.0 << none;
    QTest::newRow("no vehicle voltage") << true << "12.6" << 10.1 << 0.0 << none;
    QTest::newRow("voltage multiplier zero") << true << "12.6" << 0.0 << 12.0 << none;
    QTest::newRow("current") << false << "10" << 17.0 << 8.5 << 20.0;
    QTest::newRow("current negative result") << false << "10" << 17.0 << -8.5 << none;
    QTest::newRow("current negative measurement") << false << "-10" << 17.0 << 8.5 << none;
    QTest::newRow("current empty") << false << "" << 17.0 << 8.5 << none;
    QTest::newRow("current infinite") << false << "inf" << 17.0 << 8.5 << none;
}

void tst_APMSetupTables::calculations()
{
    QFETCH(bool, voltage);
    QFETCH(QString, measured);
    QFETCH(double, scale);
    QFETCH(double, reported);
    QFETCH(double, expected);

    const double result = voltage ? APMPowerCalculator::voltageMultiplier(measured, scale, reported)
                                  : APMPowerCalculator::ampsPerVolt(measured, scale, reported);
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(result), qPrintable(QString::number(result)));
    } else {
        QVERIFY(qFuzzyCompare(result, expected));
    }
}

void tst_APMSetupTables::shippedPowerModulePresets()
{
    const QList<QStringList> expected = fixture("power_module_presets.tsv");
    QCOMPARE(expected.size(), 8);
    const QVariantList presets = PowerModulePresetController::loadPresets(QLatin1String(PowerModulePresetController::presetsFile));
    QCOMPARE(presets.size(), expected.size());
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const QVariantMap preset = presets.at(i).toMap();
        QCOMPARE(preset.keys(), QStringList({"ampOffset", "ampPerVolt", "name", "voltMult"}));
        QCOMPARE(preset.value("name").toString(), expected[i][0]);
        QCOMPARE(preset.value("voltMult").toDouble(), expected[i][1].toDouble());
        QCOMPARE(preset.value("ampPerVolt").toDouble(), expected[i][2].toDouble());
        QCOMPARE(preset.value("ampOffset").toDouble(), expected[i][3].toDouble());
    }
}

void tst_APMSetupTables::refusedPresetFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QByteArray good = R"({"name": "A", "voltMult": 1, "ampPerVolt": 2, "ampOffset": 0})";
    QTest::newRow("extra key") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": [)" + good + ", " + good + ", " + good
                                             + R"(, {"name": "D", "voltMult": 1, "ampPerVolt": 2, "ampOffset": 0, "note": "x"}]})");
    QTest::newRow("not an object") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": [)" + good + R"(, 3]})");
    QTest::newRow("number as text") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": [{"name": "A", "voltMult": "1", "ampPerVolt": 2, "ampOffset": 0}]})");
    QTest::newRow("no list") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": {}})");
    QTest::newRow("wrong file type") << QByteArray(R"({"fileType": "Other", "version": 1, "powerModules": []})");
    QTest::newRow("not JSON") << QByteArray("powerModules");
}

void tst_APMSetupTables::refusedPresetFiles()
{
    QFETCH(QByteArray, contents);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(contents);
    file.close();
    QVERIFY(PowerModulePresetController::loadPresets(file.fileName()).isEmpty());
}

void tst_APMSetupTables::sensorDeviceNames()
{
    const QList<QStringList> names = fixture("sensor_device_names.tsv");
    QCOMPARE(names.size(), 101);
    for (const QStringList &row : names) {
        bool ok = false;
        const int deviceType = row[1].toInt(&ok, 16);
        QVERIFY(ok);
        // On I2C bus 2 at address 0x1E.
        const int id = (deviceType << 16) | (0x1E << 8) | (2 << 3) | 1;
        QCOMPARE(APMSensorIds::decode(row[0], id), QStringLiteral("%1 (I2C2)").arg(row[2]));
    }
}

void tst_APMSetupTables::scriptNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("listed"); ///< as a listing entry: the name kept (empty: refused)
    QTest::addColumn<QString>("upload"); ///< as a local path: the name uploaded

    QTest::newRow("plain") << "hello.lua" << "hello.lua" << "hello.lua";
    QTest::newRow("Windows path") << "C:\\scripts\\test" << "" << "test.lua";
    QTest::newRow("upper-case suffix") << "/home/u/mission.LUA" << "" << "mission.LUA";
    QTest::newRow("parent folder") << "../evil.lua" << "" << "evil.lua";
    QTest::newRow("dots inside") << "a..b.lua" << "" << "a..b.lua";
    QTest::newRow("hidden") << ".profile" << "" << ".profile.lua";
    QTest::newRow("folder only") << "/home/u/" << "" << "";
}

void tst_APMSetupTables::scriptNames()
{
    QFETCH(QString, input);
    QFETCH(QString, listed);
    QFETCH(QString, upload);
    const QStringList entries{QStringLiteral("F") + input + QStringLiteral("\t12"), QStringLiteral("Dsub"), QStringLiteral("F")};
    QCOMPARE(ScriptingComponent::scriptNames(entries), listed.isEmpty() ? QStringList() : QStringList{listed});
    QCOMPARE(ScriptingComponent::uploadName(input), upload);
}

QTEST_GUILESS_MAIN(tst_APMSetupTables)
#include "tst_APMSetupTables.moc"
