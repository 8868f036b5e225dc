// The tables and calculators of the ArduPilot setup pages, without a vehicle: the battery-sensor
// calculators (and every input that must leave the parameter alone), the shipped power-module
// presets and sensor device names against fixtures written from the published lists, and preset
// files that must be refused as a whole.

#include "APMFollowComponentController.h"
#include "APMPowerComponent.h"
#include "FactMetaData.h"
#include "APMSensorIds.h"
#include "ESP8266ComponentController.h"
#include "PowerModulePresetController.h"
#include "ScriptingComponent.h"

#include <QtTest/QtTest>

#include <cmath>

namespace {

// Reads a tab-separated table from the source tree, skipping blank lines and lines that start with
// #. A file that can't be opened gives an empty list, so each caller checks the number of rows
// first; otherwise its loop would pass without testing anything. Empty columns are kept, which
// followMetaData relies on.
QList<QStringList> fixture(const char *name)
{
    QFile file(qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/AutoPilotPlugins/data/") + QLatin1String(name));
    // Text mode turns CRLF into LF; otherwise the last column would end in a carriage return on
    // some checkouts.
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

// The slots call static functions of the page controllers directly and compare the results with
// literal rows or with fixture files. They share no state, so they can run alone or in any order.
// Where a function refuses its input, the expected result is a marker such as NaN, an empty list
// or an empty name.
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
    void followPlacement_data();
    void followPlacement();
    void followOffsets_data();
    void followOffsets();
    void followMetaData();
    void wifiBridgeTexts_data();
    void wifiBridgeTexts();
    void wifiBridgeNumbers();
};

void tst_APMSetupTables::calculations_data()
{
    QTest::addColumn<bool>("voltage"); ///< else amps per volt
    QTest::addColumn<QString>("measured");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("expected"); ///< NaN: nothing is written

    const double none = std::nan("");
    // The new multiplier is measured * scale / reported: 12.6 * 10.1 / 12.0 = 10.605.
    QTest::newRow("voltage") << true << "12.6" << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage with blanks") << true << " 12.6 " << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage not a number") << true << "abc" << 10.1 << 12.0 << none;
    QTest::newRow("voltage zero") << true << "0" << 10.1 << 12.0 << none;
    // A reported voltage of 0 would be a division by zero.
    QTest::newRow("no vehicle voltage") << true << "12.6" << 10.1 << 0.0 << none;
    QTest::newRow("voltage multiplier zero") << true << "12.6" << 0.0 << 12.0 << none;
    // The same formula for the current: 10 * 17.0 / 8.5 = 20.
    QTest::newRow("current") << false << "10" << 17.0 << 8.5 << 20.0;
    // The input itself is a valid number, but the result would be -20, which makes no sense as a
    // scale.
    QTest::newRow("current negative result") << false << "10" << 17.0 << -8.5 << none;
    QTest::newRow("current negative measurement") << false << "-10" << 17.0 << 8.5 << none;
    QTest::newRow("current empty") << false << "" << 17.0 << 8.5 << none;
    // Qt parses "inf" successfully, so a check for failed parsing alone would let it through.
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
    // NaN compares unequal even to itself, so refused inputs need their own branch.
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(result), qPrintable(QString::number(result)));
    } else {
        // qFuzzyCompare works relative to the size of the values and is no use around 0; the
        // expected results here are 10.605 and 20.
        QVERIFY(qFuzzyCompare(result, expected));
    }
}

void tst_APMSetupTables::shippedPowerModulePresets()
{
    const QList<QStringList> expected = fixture("power_module_presets.tsv");
    // Guards against a missing or shortened fixture, which would otherwise shrink the comparison
    // below.
    QCOMPARE(expected.size(), 8);
    const QVariantList presets = PowerModulePresetController::loadPresets(QLatin1String(PowerModulePresetController::presetsFile));
    QCOMPARE(presets.size(), expected.size());
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const QVariantMap preset = presets.at(i).toMap();
        // QVariantMap sorts its keys, so the expected list is alphabetical and not in file order.
        // Comparing the whole list also rules out additional keys.
        QCOMPARE(preset.keys(), QStringList({"ampOffset", "ampPerVolt", "name", "voltMult"}));
        // The fixture's columns are name, voltage multiplier, amps per volt and offset, and its
        // rows must be in the same order as the shipped file.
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
    // Three valid presets come before the one with the unknown key "note". The result must still
    // be empty, not the three good ones.
    QTest::newRow("extra key") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": [)" + good + ", " + good + ", " + good
                                             + R"(, {"name": "D", "voltMult": 1, "ampPerVolt": 2, "ampOffset": 0, "note": "x"}]})");
    QTest::newRow("not an object") << QByteArray(R"({"fileType": "PowerModulePresets", "version": 1, "powerModules": [)" + good + R"(, 3]})");
    // The multiplier is the string "1"; it must not be converted to a number silently.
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
    // Closing writes the contents out for the loader. The file stays on disk under its name until
    // the QTemporaryFile object is destroyed.
    file.close();
    QVERIFY(PowerModulePresetController::loadPresets(file.fileName()).isEmpty());
}

void tst_APMSetupTables::sensorDeviceNames()
{
    const QList<QStringList> names = fixture("sensor_device_names.tsv");
    // A fixture that fails to load or loses rows is caught here, before the loop.
    QCOMPARE(names.size(), 101);
    for (const QStringList &row : names) {
        bool ok = false;
        // The device type column is hexadecimal; ok catches a malformed cell, which would
        // otherwise count as type 0.
        const int deviceType = row[1].toInt(&ok, 16);
        QVERIFY(ok);
        // On I2C bus 2 at address 0x1E.
        const int id = (deviceType << 16) | (0x1E << 8) | (2 << 3) | 1;
        // The id holds the bus type in its lowest three bits (1 for I2C), the bus number from bit
        // 3, the address from bit 8 and the device type from bit 16. Type 0x01 thus gives 0x11E11.
        // The text shows the name and the bus, but not the address.
        QCOMPARE(APMSensorIds::decode(row[0], id), QStringLiteral("%1 (I2C2)").arg(row[2]));
    }
}

void tst_APMSetupTables::scriptNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("listed"); ///< as a listing entry: the name kept (empty: refused)
    QTest::addColumn<QString>("upload"); ///< as a local path: the name uploaded

    QTest::newRow("plain") << "hello.lua" << "hello.lua" << "hello.lua";
    // As a listing entry the backslash rules the name out. As a local path only the part after the
    // last separator counts, and the missing suffix is added.
    QTest::newRow("Windows path") << "C:\\scripts\\test" << "" << "test.lua";
    // The suffix is recognised whatever its case, so no second .lua is appended.
    QTest::newRow("upper-case suffix") << "/home/u/mission.LUA" << "" << "mission.LUA";
    QTest::newRow("parent folder") << "../evil.lua" << "" << "evil.lua";
    // Two dots in a row are refused in a listing even inside a name, while an upload keeps the
    // name as it is.
    QTest::newRow("dots inside") << "a..b.lua" << "" << "a..b.lua";
    QTest::newRow("hidden") << ".profile" << "" << ".profile.lua";
    // Nothing follows the last slash, so there is no name to upload and no bare ".lua" may be made
    // up.
    QTest::newRow("folder only") << "/home/u/" << "" << "";
}

void tst_APMSetupTables::scriptNames()
{
    QFETCH(QString, input);
    QFETCH(QString, listed);
    QFETCH(QString, upload);
    // A listing entry is a type letter and the name, with a tab and the size after a file's name.
    // The folder entry and the bare "F" without a name must be skipped in every row.
    const QStringList entries{QStringLiteral("F") + input + QStringLiteral("\t12"), QStringLiteral("Dsub"), QStringLiteral("F")};
    QCOMPARE(ScriptingComponent::scriptNames(entries), listed.isEmpty() ? QStringList() : QStringList{listed});
    QCOMPARE(ScriptingComponent::uploadName(input), upload);
}

void tst_APMSetupTables::followPlacement_data()
{
    QTest::addColumn<QList<double>>("offsets"); ///< FOLL_OFS_X, Y, Z
    QTest::addColumn<bool>("maintain");
    QTest::addColumn<QList<double>>("placement"); ///< distance, angle, height

    // All three offsets at 0 is the one combination that means keeping the present position.
    QTest::newRow("no offsets: maintain") << QList<double>{0, 0, 0} << true << QList<double>{0, 0, 0};
    // The distance is the root of 3² + 4², so 5; the angle is atan2(4, 3), so 53.1301 degrees. The
    // height is Z with its sign turned, as Z counts downwards.
    QTest::newRow("3, 4, -5") << QList<double>{3, 4, -5} << false << QList<double>{5, 53.1301, 5};
    QTest::newRow("straight ahead") << QList<double>{0, 10, -2} << false << QList<double>{10, 90, 2};
    // atan2(-4, -3) is -126.8699 degrees; adding 360 brings it into the range from 0 to 360.
    QTest::newRow("behind on the left") << QList<double>{-3, -4, 0} << false << QList<double>{5, 233.1301, 0};
    QTest::newRow("straight behind keeps its distance") << QList<double>{0, -10, -2} << false << QList<double>{10, 270, 2};
    // Without a horizontal offset there is no direction to compute, and 90 is expected. The height
    // alone is enough to keep maintain false.
    QTest::newRow("height only") << QList<double>{0, 0, -4} << false << QList<double>{0, 90, 4};
}

void tst_APMSetupTables::followPlacement()
{
    QFETCH(QList<double>, offsets);
    QFETCH(bool, maintain);
    QFETCH(QList<double>, placement);
    const auto result = APMFollowComponentController::placementFor(offsets[0], offsets[1], offsets[2]);
    QCOMPARE(result.maintain, maintain);
    // The expected angles are rounded to four decimals, so the results are compared with a
    // tolerance.
    QVERIFY2(std::abs(result.distance - placement[0]) < 1e-3, qPrintable(QString::number(result.distance)));
    QVERIFY2(std::abs(result.angle - placement[1]) < 1e-3, qPrintable(QString::number(result.angle)));
    QVERIFY2(std::abs(result.height - placement[2]) < 1e-3, qPrintable(QString::number(result.height)));
}

void tst_APMSetupTables::followOffsets_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    // X is distance * cos(heading) and Y is distance * sin(heading). In floating point, 10 *
    // cos(90°) is about 6e-16 and not 0, so X has to be cleaned up.
    QTest::newRow("heading 90") << 90.0 << 10.0 << 0.0 << 10.0;
    QTest::newRow("heading 0: tiny Y written as 0") << 0.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("defaults 45, 5") << 45.0 << 5.0 << 3.5355 << 3.5355;
    QTest::newRow("no distance") << 123.0 << 0.0 << 0.0 << 0.0;
}

void tst_APMSetupTables::followOffsets()
{
    QFETCH(double, heading);
    QFETCH(double, distance);
    QFETCH(double, x);
    QFETCH(double, y);
    const auto offsets = APMFollowComponentController::offsetsFor(heading, distance);
    QVERIFY2(std::abs(offsets.x - x) < 1e-4, qPrintable(QString::number(offsets.x)));
    QVERIFY2(std::abs(offsets.y - y) < 1e-4, qPrintable(QString::number(offsets.y)));
    // The tolerance above would accept a tiny remainder. Comparing with 0.0 here passes only for a
    // true zero, which is what should be written to the parameter.
    if (x == 0.0) {
        QCOMPARE(offsets.x, 0.0);
    }
    if (y == 0.0) {
        QCOMPARE(offsets.y, 0.0);
    }
}

void tst_APMSetupTables::followMetaData()
{
    const QList<QStringList> expected = fixture("follow_metadata.tsv");
    QCOMPARE(expected.size(), 3);
    // Passed as the parent for the created meta data and declared before the map, so it outlives
    // the map.
    QObject parent;
    const FactMetaData::NameToMetaDataMap map = FactMetaData::createMapFromJsonFile(QLatin1String(APMFollowComponentController::metaDataFile), &parent);
    QCOMPARE(map.size(), expected.size());
    for (const QStringList &row : expected) {
        // A name that is absent from the file gives a null pointer, and the next check then prints
        // that name.
        const FactMetaData *metaData = map.value(row[0]);
        QVERIFY2(metaData, qPrintable(row[0]));
        QCOMPARE(metaData->type(), FactMetaData::valueTypeDouble);
        QCOMPARE(metaData->shortDescription(), row[1]);
        QCOMPARE(metaData->rawMin().toDouble(), row[2].toDouble());
        // An empty cell means that the fixture states no upper limit, so none is compared.
        if (!row[3].isEmpty()) {
            QCOMPARE(metaData->rawMax().toDouble(), row[3].toDouble());
        }
        QCOMPARE(metaData->decimalPlaces(), row[4].toInt());
        QCOMPARE(metaData->rawUnits(), row[5]);
        QCOMPARE(metaData->rawDefaultValue().toDouble(), row[6].toDouble());
    }
}

void tst_APMSetupTables::wifiBridgeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<QString>("readBack");

    // Four characters go into each word, the first in the lowest byte: D, r, o, n are 0x44, 0x72,
    // 0x6f, 0x6e and give 0x6e6f7244. The rest is filled with zeros, and there are four words
    // whatever the length.
    QTest::newRow("short") << "Drone" << QList<quint32>{0x6e6f7244, 0x65, 0, 0} << "Drone";
    // All 16 bytes are in use and no terminating zero is left, so reading back must stop at the
    // end of the words.
    QTest::newRow("exactly 16 bytes") << "ABCDEFGHIJKLMNOP" << QList<quint32>{0x44434241, 0x48474645, 0x4c4b4a49, 0x504f4e4d} << "ABCDEFGHIJKLMNOP";
    QTest::newRow("20 characters cut to 16") << "ABCDEFGHIJKLMNOPQRST" << QList<quint32>{0x44434241, 0x48474645, 0x4c4b4a49, 0x504f4e4d}
                                             << "ABCDEFGHIJKLMNOP";
    QTest::newRow("empty") << "" << QList<quint32>{0, 0, 0, 0} << "";
}

void tst_APMSetupTables::wifiBridgeTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<quint32>, words);
    QFETCH(QString, readBack);
    QCOMPARE(ESP8266ComponentController::packText(text), words);
    QCOMPARE(ESP8266ComponentController::unpackText(words), readBack);
}

void tst_APMSetupTables::wifiBridgeNumbers()
{
    // The major number sits from bit 24, the minor from bit 16 and the last one in the low bits.
    QCOMPARE(ESP8266ComponentController::versionText((1u << 24) | (2u << 16) | 3u), QStringLiteral("1.2.3"));
    // 9600 is not in the list and falls back to index 4, the fastest rate.
    const QList<QPair<int, int>> baudToIndex = {{57600, 0}, {115200, 1}, {230400, 2}, {460800, 3}, {921600, 4}, {9600, 4}};
    for (const auto &[baud, index] : baudToIndex) {
        QCOMPARE(ESP8266ComponentController::baudIndexFor(baud), index);
    }
    QCOMPARE(ESP8266ComponentController::baudFor(4), 921600);
    // An index past the list gives the same fallback, 921600, so both directions agree on unknown
    // values.
    QCOMPARE(ESP8266ComponentController::baudFor(9), 921600);
    QCOMPARE(ESP8266ComponentController::baudFor(1), 115200);
}

QTEST_GUILESS_MAIN(tst_APMSetupTables)
#include "tst_APMSetupTables.moc"
