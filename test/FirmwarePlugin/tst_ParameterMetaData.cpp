// The parameter metadata readers (base helpers, ArduPilot and PX4 formats), the choice of the
// built-in ArduPilot file by firmware version and the metadata cache with its version rules.

#include "APMFirmwarePlugin.h"
#include "APMParameterMetaData.h"
#include "FirmwarePlugin.h"
#include "MoxTestPaths.h"
#include "PX4ParameterMetaData.h"
#include "TestLogCapture.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_ParameterMetaData_helpers {

// Returns the full path, or an empty string when the file cannot be opened. WriteOnly truncates a
// file left under the same name. The QFile closes as it leaves scope, so the contents are on disk
// before the caller hands the path to a reader.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    (void) file.write(contents);
    return path;
}

// A firmware of class 3 whose built-in file is given by the test.
class CachingPlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    using FirmwarePlugin::FirmwarePlugin;
    // The class number is the first field of a cache file name: 3 for ArduPilot, 12 for PX4, as in
    // ParameterFactMetaData_12.1.5.json.
    int autopilotTypeNumber() const override { return firmwareClass; }
    // Ignores the vehicle, which lets cacheChoice pass nullptr.
    QString _internalParameterMetaDataFile(const Vehicle *) const override { return internalFile; }

    // The ArduPilot default matches the "_3." names in cacheChoice_data. Tests for another
    // firmware change it before they call the plugin.
    int firmwareClass = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // Set by cacheChoice before it asks for a file; cacheWrites leaves it empty because it looks
    // at the cache directory alone.
    QString internalFile;
};

// Exposes the protected parse step.
class TestableApmReader : public APMParameterMetaData
{
    Q_OBJECT

public:
    using APMParameterMetaData::APMParameterMetaData;
    using APMParameterMetaData::parseParameterJson;
};

} // namespace tst_ParameterMetaData_helpers

using namespace tst_ParameterMetaData_helpers;

// Qt Test runs the private slots one after another on a single object and feeds a slot from the
// one with the same name plus "_data", row by row. Most tests build their own reader and temporary
// directory. The cache tests share _cacheDir and the directory registered in FirmwarePlugin, so
// they depend on initTestCase having run first and on cleanup running in between.
class tst_ParameterMetaData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void bitmaskPairs();
    void enumPairs();
    void versionFromNameAndContents();
    void loadOnceAndCache();
    void brokenFilesLeaveDefaults_data();
    void brokenFilesLeaveDefaults();

    void apmEntry();
    void apmFlags_data();
    void apmFlags();
    void apmGroupsAndDefaults();
    void apmFileWalk_data();
    void apmFileWalk();
    void shippedApmFilesDescribeWhatTheCodeReads();
    void shippedFilesAreWhatTheGeneratorWrites();

    void px4Reader();
    void px4VersionRequired();

    void cacheChoice_data();
    void cacheChoice();
    void cacheWrites();

private:
    // Lives as long as the test object, so the path registered in FirmwarePlugin stays valid
    // through the whole run; the directory is deleted with the object.
    QTemporaryDir _cacheDir;
};

void tst_ParameterMetaData::initTestCase()
{
    // Checked before the path is registered, since the cache tests write into this directory and
    // compare against its contents.
    QVERIFY(_cacheDir.isValid());
    // A static setting, so it also holds for the CachingPlugin objects that the tests create
    // later.
    FirmwarePlugin::setParameterMetaDataCacheDir(_cacheDir.path());
}

// Runs after each test function and after each data row. Without it the "older cached" row of
// cacheChoice would still find the 3.4.7 file of the row before and choose that instead of the
// built-in one.
void tst_ParameterMetaData::cleanup()
{
    QDir dir(_cacheDir.path());
    // entryList returns a finished list, so removing files inside the loop does not disturb the
    // iteration.
    for (const QString &file : dir.entryList(QDir::Files)) {
        QVERIFY(dir.remove(file));
    }
}

void tst_ParameterMetaData::bitmaskPairs()
{
    TestLogCapture log;
    // An 8-bit type has bit indices 0 to 7, so of the four pairs below two are usable, one is out
    // of range and one is not a number.
    FactMetaData metaData(FactMetaData::valueTypeInt8, QStringLiteral("FOO_BITS"));
    ParameterMetaData::setBitmaskFromPairs(&metaData, {{QStringLiteral("0"), QStringLiteral("First")},
                                                       {QStringLiteral("7"), QStringLiteral("Sign")},
                                                       {QStringLiteral("64"), QStringLiteral("Too far")},
                                                       {QStringLiteral("x"), QStringLiteral("Not a bit")}});
    // Bad pairs are dropped one by one; the good ones around them stay, in the order given.
    QCOMPARE(metaData.bitmaskStrings(), (QStringList{QStringLiteral("First"), QStringLiteral("Sign")}));
    QCOMPARE(metaData.bitmaskValues().at(0).toInt(), 1);
    // Index 7 gives 1 << 7 = 128, which in a signed byte is the bit pattern of -128.
    QCOMPARE(metaData.bitmaskValues().at(1).toInt(), -128);
    // The two kinds of bad index have separate messages: 64 is a number but too large, "x" is no
    // number.
    QVERIFY(log.contains(QStringLiteral("Skipping out-of-range bitmask index for"), QtWarningMsg));
    QVERIFY(log.contains(QStringLiteral("Skipping invalid bitmask index for"), QtWarningMsg));

    // Bit 15 of a 16-bit parameter is its sign bit.
    FactMetaData wide(FactMetaData::valueTypeInt16, QStringLiteral("WIDE"));
    ParameterMetaData::setBitmaskFromPairs(&wide, {{QStringLiteral("15"), QStringLiteral("Top")}});
    // 1 << 15 = 32768 reads as -32768 in 16 signed bits. value(0) gives 0 for an empty list, so a
    // dropped bit fails the comparison instead of stopping on an index assertion.
    QCOMPARE(wide.bitmaskValues().value(0).toInt(), -32768);
}

void tst_ParameterMetaData::enumPairs()
{
    TestLogCapture log;
    FactMetaData metaData(FactMetaData::valueTypeUint8, QStringLiteral("FOO_MODE"));
    // An unsigned byte ends at 255, so 300 cannot be converted. It is the sole pair here, which
    // leaves the enumeration empty.
    ParameterMetaData::setEnumFromPairs(&metaData, {{QStringLiteral("300"), QStringLiteral("Too big")}});
    QVERIFY(metaData.enumStrings().isEmpty());
    QVERIFY(log.contains(QStringLiteral("Skipping invalid enum value for"), QtWarningMsg));

    // The same object is filled again, now with one usable pair: the rejected value must not take
    // its neighbour with it.
    ParameterMetaData::setEnumFromPairs(&metaData, {{QStringLiteral("1"), QStringLiteral("One")}, {QStringLiteral("300"), QStringLiteral("Too big")}});
    QCOMPARE(metaData.enumStrings(), QStringList{QStringLiteral("One")});
}

void tst_ParameterMetaData::versionFromNameAndContents()
{
    // The first number is the firmware class and is left out of the version: 12.1.5 gives 1.5.
    QCOMPARE(ParameterMetaData::versionFromFileName(QStringLiteral("ParameterFactMetaData_12.1.5.json")), QVersionNumber(1, 5));
    // The 4 in "PX4" must not be taken for a version. A null version marks a file that carries
    // none, which cacheChoice relies on for the built-in PX4 file.
    QVERIFY(ParameterMetaData::versionFromFileName(QStringLiteral("PX4ParameterFactMetaData.json")).isNull());

    bool ok = false;
    QCOMPARE(ParameterMetaData::versionFromJsonData(R"({"parameter_version_major": 4, "parameter_version_minor": 6})", ok), QVersionNumber(4, 6));
    QVERIFY(ok);
    // A missing minor number counts as 0. The result has two segments, which matters because
    // QVersionNumber does not treat 2 and 2.0 as equal.
    QCOMPARE(ParameterMetaData::versionFromJsonData(R"({"parameter_version_major": 2})", ok), QVersionNumber(2, 0));
    QVERIFY(ParameterMetaData::versionFromJsonData(R"({"version": 1})", ok).isNull());
    // ok reports whether the data could be parsed, not whether a version was found. Valid JSON
    // without the version keys gives a null version with ok still true, so callers have to look at
    // both.
    QVERIFY(ok);
    (void) ParameterMetaData::versionFromJsonData("not json", ok);
    QVERIFY(!ok);
}

void tst_ParameterMetaData::loadOnceAndCache()
{
    QTemporaryDir dir;
    // Both files describe the same parameter with different names, so the description read back
    // tells which file was parsed.
    const QString first = writeFile(dir, QStringLiteral("a.json"), R"({"Lib": {"FOO_BAR": {"DisplayName": "First"}}})");
    const QString second = writeFile(dir, QStringLiteral("b.json"), R"({"Lib": {"FOO_BAR": {"DisplayName": "Second"}}})");

    APMParameterMetaData reader;
    reader.loadParameterFactMetaDataFile(first);
    reader.loadParameterFactMetaDataFile(second);  // ignored: a reader parses one file
    // The first request creates the object and fixes its type as float; the later request for
    // Int32 gets this same pointer.
    FactMetaData *asFloat = reader.getMetaDataForFact(QStringLiteral("FOO_BAR"), FactMetaData::valueTypeFloat);
    QCOMPARE(asFloat->shortDescription(), QStringLiteral("First"));
    // The cache is keyed by name: another type gets the same object.
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("FOO_BAR"), FactMetaData::valueTypeInt32), asFloat);
}

void tst_ParameterMetaData::brokenFilesLeaveDefaults_data()
{
    // Empty contents stand for a file that does not exist; brokenFilesLeaveDefaults then writes
    // nothing.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("not json") << QByteArray("{\"Lib\": {") << QStringLiteral("Unable to open parameter meta data file:");
    // This text is valid JSON, so it passes the parse step and is turned away by the check on the
    // root, with a message of its own.
    QTest::newRow("array root") << QByteArray("[1, 2]") << QStringLiteral("JSON root is not an object:");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("Unable to open parameter meta data file:");
}

void tst_ParameterMetaData::brokenFilesLeaveDefaults()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, logLine);
    QTemporaryDir dir;
    const QString path = contents.isEmpty() ? dir.filePath(QStringLiteral("absent.json")) : writeFile(dir, QStringLiteral("broken.json"), contents);

    TestLogCapture log;
    APMParameterMetaData reader;
    reader.loadParameterFactMetaDataFile(path);
    // A failed load leaves the reader unloaded but usable, as the lookup below shows.
    QVERIFY(!reader.loaded());
    QVERIFY2(log.contains(logLine, QtWarningMsg), qPrintable(log.texts().join(QLatin1Char('\n'))));
    // A lookup without an entry still returns an object. Its category is the default, and its
    // group is the part of the name before the underscore: RTL_ALT gives RTL.
    FactMetaData *metaData = reader.getMetaDataForFact(QStringLiteral("RTL_ALT"), FactMetaData::valueTypeInt32);
    QCOMPARE(metaData->category(), QStringLiteral("Advanced"));
    QCOMPARE(metaData->group(), QStringLiteral("RTL"));
}

void tst_ParameterMetaData::apmEntry()
{
    TestableApmReader reader;
    // Numbers are written as strings in this format, so increment, range and enumeration values
    // all go through a conversion. Feeding the object straight to the parse step saves a file on
    // disk.
    reader.parseParameterJson(QJsonDocument::fromJson(R"({
        "json": {"version": 0},
        "Copter": {
            "FS_MODE": {"DisplayName": "Failsafe", "Description": "What to do", "Units": "s", "User": "Advanced",
                        "Increment": "0.5", "Range": {"low": "-1", "high": "200"},
                        "Values": {"10": "Ten", "2": "Two", "-1": "Off", "x": "Bad"}},
            "ATC_RAT_RLL_P": {"DisplayName": "Gain"},
            "BYTE_ENUM": {"Values": {"0": "Zero", "255": "Max"}}
        }})").object());

    TestLogCapture log;
    FactMetaData *metaData = reader.getMetaDataForFact(QStringLiteral("FS_MODE"), FactMetaData::valueTypeFloat);
    QCOMPARE(metaData->shortDescription(), QStringLiteral("Failsafe"));
    QCOMPARE(metaData->longDescription(), QStringLiteral("What to do"));
    QCOMPARE(metaData->rawUnits(), QStringLiteral("s"));
    QCOMPARE(metaData->category(), QStringLiteral("Advanced"));
    QCOMPARE(metaData->rawIncrement(), 0.5);
    // "low" and "high" both come from "Range"; one is checked through the plain limit and the
    // other through the user limit.
    QCOMPARE(metaData->rawMin().toFloat(), -1.0f);
    QCOMPARE(metaData->rawUserMax().toFloat(), 200.0f);
    // The entries come out in numeric order. QJsonObject keeps its keys sorted as text, which
    // would give -1, 10, 2, so the reader has to sort by value: -1, 2, 10. The key "x" is no
    // number and is dropped.
    QCOMPARE(metaData->enumStrings(), (QStringList{QStringLiteral("Off"), QStringLiteral("Two"), QStringLiteral("Ten")}));

    // The entry says nothing about precision, so the six decimals come from the reader itself. The
    // related name below, not in the JSON and asked for as an integer, must not get them.
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("ATC_RAT_RLL_P"), FactMetaData::valueTypeFloat)->decimalPlaces(), 6);
    QVERIFY(reader.getMetaDataForFact(QStringLiteral("ATC_RAT_RLL_D"), FactMetaData::valueTypeInt32)->decimalPlaces() != 6);

    // An enumeration written for the unsigned byte reads as the signed byte.
    const QVariantList byteValues = reader.getMetaDataForFact(QStringLiteral("BYTE_ENUM"), FactMetaData::valueTypeInt8)->enumValues();
    QCOMPARE(byteValues.value(0).toInt(), 0);
    // 255 does not fit a signed byte and is kept as the same bit pattern: 255 - 256 = -1. Dropping
    // it would lose an option that the file documents.
    QCOMPARE(byteValues.value(1).toInt(), -1);
}

void tst_ParameterMetaData::apmFlags_data()
{
    // Holds raw JSON text, quotes included, because apmFlags splices it into the document. That is
    // how one row can be a JSON boolean while the others are strings.
    QTest::addColumn<QByteArray>("readOnly");
    QTest::addColumn<bool>("expected");
    QTest::newRow("TRUE") << QByteArray("\"TRUE\"") << true;
    QTest::newRow("true") << QByteArray("\"true\"") << true;
    QTest::newRow("json true") << QByteArray("true") << true;
    QTest::newRow("False") << QByteArray("\"False\"") << false;
    // The flag is set by the word true or the JSON boolean, not by other ways of saying yes: "yes"
    // and "1" both count as false.
    QTest::newRow("yes") << QByteArray("\"yes\"") << false;
    QTest::newRow("1") << QByteArray("\"1\"") << false;
}

void tst_ParameterMetaData::apmFlags()
{
    QFETCH(QByteArray, readOnly);
    QFETCH(bool, expected);
    TestableApmReader reader;
    // The same text goes into both flags, so one row checks that ReadOnly and RebootRequired are
    // read by the same rule.
    reader.parseParameterJson(
        QJsonDocument::fromJson("{\"Lib\": {\"STAT_X\": {\"ReadOnly\": " + readOnly + ", \"RebootRequired\": " + readOnly + "}}}").object());
    FactMetaData *metaData = reader.getMetaDataForFact(QStringLiteral("STAT_X"), FactMetaData::valueTypeInt32);
    QCOMPARE(metaData->readOnly(), expected);
    QCOMPARE(metaData->vehicleRebootRequired(), expected);
}

void tst_ParameterMetaData::apmGroupsAndDefaults()
{
    TestableApmReader reader;
    reader.parseParameterJson(QJsonDocument::fromJson(R"({
        "Lib": {"FOO_BAR": {}, "RC1_MIN": {}, "RC2_MIN": {}, "BATT2_MONITOR": {}, "BATT_MONITOR": {}}})").object());
    // FOO_BAR is the one FOO name in the file, and it is filed under Misc instead of a group of
    // its own.
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("FOO_BAR"), FactMetaData::valueTypeFloat)->group(), QStringLiteral("Misc"));
    // Digits at the end of the prefix are cut off, so RC1_MIN and RC2_MIN both count for RC, which
    // then has two members and keeps its name.
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("RC2_MIN"), FactMetaData::valueTypeFloat)->group(), QStringLiteral("RC"));
    // BATT2 and BATT meet in the same way, although one of them has no number.
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("BATT2_MONITOR"), FactMetaData::valueTypeInt8)->group(), QStringLiteral("BATT"));
    // This name is not in the file. It gets the default category, the prefix without its digits
    // (SERVO10 becomes SERVO) and the requested type, and it is not moved to Misc.
    FactMetaData *missing = reader.getMetaDataForFact(QStringLiteral("SERVO10_FUNCTION"), FactMetaData::valueTypeInt16);
    QCOMPARE(missing->category(), QStringLiteral("Advanced"));
    QCOMPARE(missing->group(), QStringLiteral("SERVO"));
    QCOMPARE(missing->type(), FactMetaData::valueTypeInt16);
}

void tst_ParameterMetaData::apmFileWalk_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("expected");
    // A release that gets no file of its own falls back to another one of the same vehicle: Copter
    // 4.9 gets 4.8, while 4.6 below is an exact match.
    QTest::newRow("copter 4.9") << "Copter" << 4 << 9 << "Copter.4.8";
    QTest::newRow("copter 4.6") << "Copter" << 4 << 6 << "Copter.4.6";
    QTest::newRow("rover 4.3") << "Rover" << 4 << 3 << "Rover.4.2";
    QTest::newRow("sub 4.6") << "Sub" << 4 << 6 << "Sub.4.5";
    // The step down can pass over more than one minor number: 4.3 ends at 4.1.
    QTest::newRow("sub 4.3") << "Sub" << 4 << 3 << "Sub.4.1";
    QTest::newRow("plane 5.0") << "Plane" << 5 << 0 << "Plane.4.0";
    QTest::newRow("plane 5.2") << "Plane" << 5 << 2 << "Plane.4.8";
    // The result can also be newer than the request: 3.5 gets the 4.0 file.
    QTest::newRow("sub 3.5") << "Sub" << 3 << 5 << "Sub.4.0";
}

void tst_ParameterMetaData::apmFileWalk()
{
    QFETCH(QString, vehicle);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, expected);
    // The choice needs neither a plugin object nor a vehicle. The comparison covers the path;
    // shippedApmFilesDescribeWhatTheCodeReads loads the files themselves.
    QCOMPARE(APMFirmwarePlugin::internalParameterMetaDataFile(vehicle, major, minor),
             QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.%1.json").arg(expected));
}

void tst_ParameterMetaData::shippedApmFilesDescribeWhatTheCodeReads()
{
    // Every shipped file parses cleanly and documents the parameters the plugins and the
    // toolbar pages read, under the name of its release.
    struct Expectation {
        // The lists are split at 4.7 because parameter names differ from that release on, for
        // example WPNAV_SPEED before it and WP_SPD after.
        const char *vehicle;
        QStringList before47;
        QStringList from47;
    };
    const QList<Expectation> expectations = {
        {"Copter", {"WPNAV_SPEED", "PILOT_TKOFF_ALT", "RTL_ALT"}, {"WP_SPD", "PILOT_TKO_ALT_M", "RTL_ALT_M"}},
        {"Plane", {"Q_PILOT_TKOFF_ALT"}, {"Q_PILOT_TKO_ALT_M", "AIRSPEED_MIN", "AIRSPEED_MAX"}},
        {"Rover", {"ARMING_CHECK"}, {"ARMING_SKIPCHK"}},
        {"Sub", {"WPNAV_SPEED"}, {"WP_SPD"}},
    };
    // What the submarine failsafe page and its summary read, in every Sub release.
    const QStringList subFailsafes = {QStringLiteral("FS_GCS_ENABLE"), QStringLiteral("FS_EKF_ACTION"), QStringLiteral("FS_EKF_THRESH"),
                                      QStringLiteral("FS_PILOT_INPUT"), QStringLiteral("FS_PILOT_TIMEOUT"), QStringLiteral("FS_LEAK_ENABLE"),
                                      QStringLiteral("FS_PRESS_ENABLE"), QStringLiteral("FS_PRESS_MAX"), QStringLiteral("FS_TEMP_ENABLE"),
                                      QStringLiteral("FS_TEMP_MAX"), QStringLiteral("LEAK1_PIN"), QStringLiteral("LEAK1_LOGIC")};
    const QStringList everywhere = {QStringLiteral("STAT_FLTTIME"), QStringLiteral("BATT_MONITOR"), QStringLiteral("BATT_FS_LOW_ACT"),
                                    QStringLiteral("BATT_LOW_VOLT"), QStringLiteral("BATT_LOW_MAH"), QStringLiteral("BATT_CRT_VOLT"),
                                    QStringLiteral("BATT_CRT_MAH"), QStringLiteral("BATT_FS_CRT_ACT")};
    // The order counts: further down these labels are compared together with the values 0 to 6, so
    // "Retracted" must be 0 and "Home Location" 6.
    const QStringList mountModes = {QStringLiteral("Retracted"), QStringLiteral("Neutral"), QStringLiteral("MavLink Targeting"),
                                    QStringLiteral("RC Targeting"), QStringLiteral("GPS Point"), QStringLiteral("SysID Target"),
                                    QStringLiteral("Home Location")};
    // Counted because the loop would pass without checking anything if the resource directory were
    // empty.
    int files = 0;
    QDirIterator it(QStringLiteral(":/FirmwarePlugin/APM"), {QStringLiteral("APMParameterFactMetaData.*.json")});
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QVersionNumber version = ParameterMetaData::versionFromFileName(path);
        // Created anew for each file and before the load, so the warning count at the end of the
        // loop body covers this file's load and lookups and nothing from the file before.
        TestLogCapture log;
        APMParameterMetaData reader;
        reader.loadParameterFactMetaDataFile(path);
        QVERIFY2(reader.loaded() && !log.contains(QStringLiteral("Duplicate")), qPrintable(path));
        QStringList names = everywhere;
        for (const Expectation &expectation : expectations) {
            // The dots on both sides match the vehicle as a whole field of the file name, not as
            // part of another word.
            if (path.contains(QStringLiteral(".%1.").arg(QLatin1String(expectation.vehicle)))) {
                // Copter.4.6 takes the old names, Copter.4.8 the new ones. A null version compares
                // lower than 4.7 and would take the old names.
                names += (version >= QVersionNumber(4, 7)) ? expectation.from47 : expectation.before47;
            }
        }
        const bool sub = path.contains(QStringLiteral(".Sub."));
        if (sub) {
            names += subFailsafes;
            // Asked for as Int8 before the loop over the names, because the reader caches by name:
            // after a float request this would return the float object.
            FactMetaData *pilotInput = reader.getMetaDataForFact(QStringLiteral("FS_PILOT_INPUT"), FactMetaData::valueTypeInt8);
            QCOMPARE(pilotInput->enumStrings(), QStringList({QStringLiteral("Disabled"), QStringLiteral("Warn only"), QStringLiteral("Disarm")}));
        }
        for (const QString &name : std::as_const(names)) {
            FactMetaData *metaData = reader.getMetaDataForFact(name, FactMetaData::valueTypeFloat);
            // An unknown name also yields an object, so a non-empty description is the proof that
            // the file documents the parameter.
            QVERIFY2(!metaData->shortDescription().isEmpty(), qPrintable(path + QLatin1Char(' ') + name));
        }
        // The sensors page offers an orientation for each of the three compasses.
        const QStringList orientations = reader.getMetaDataForFact(QStringLiteral("COMPASS_ORIENT"), FactMetaData::valueTypeInt8)->enumStrings();
        // Without this check a file that lacks all three compass parameters would pass, since
        // three empty lists are equal.
        QVERIFY2(orientations.size() > 1, qPrintable(path));
        for (const char *name : {"COMPASS_ORIENT2", "COMPASS_ORIENT3"}) {
            QVERIFY2(reader.getMetaDataForFact(QLatin1String(name), FactMetaData::valueTypeInt8)->enumStrings() == orientations,
                     qPrintable(path + QLatin1Char(' ') + QLatin1String(name)));
        }
        // Both mounts offer the mount types and the operating modes they start in.
        const QStringList mountTypes = reader.getMetaDataForFact(QStringLiteral("MNT1_TYPE"), FactMetaData::valueTypeInt8)->enumStrings();
        // Same guard as for the compasses: two empty lists would compare equal.
        QVERIFY2(mountTypes.size() > 1, qPrintable(path));
        QVERIFY2(reader.getMetaDataForFact(QStringLiteral("MNT2_TYPE"), FactMetaData::valueTypeInt8)->enumStrings() == mountTypes, qPrintable(path));
        for (const char *name : {"MNT1_DEFLT_MODE", "MNT2_DEFLT_MODE"}) {
            FactMetaData *mode = reader.getMetaDataForFact(QLatin1String(name), FactMetaData::valueTypeInt8);
            QVERIFY2(mode->enumStrings() == mountModes && mode->enumValues() == QVariantList({0, 1, 2, 3, 4, 5, 6}),
                     qPrintable(path + QLatin1Char(' ') + QLatin1String(name) + QLatin1Char(' ') + mode->enumStrings().join(QLatin1Char(','))));
        }
        // Comes last in the loop body so that it sees warnings from the lookups too, for example
        // from a bad enumeration or bitmask entry.
        QVERIFY2(log.count(QString(), QtWarningMsg) == 0, qPrintable(path + QLatin1Char('\n') + log.texts().join(QLatin1Char('\n'))));
    }
    // Has to be changed whenever a metadata file is added to the resources or removed from them.
    QCOMPARE(files, 31);
}

void tst_ParameterMetaData::px4Reader()
{
    QTemporaryDir dir;
    // Mixes good entries with broken ones: a repeated name, an unknown type, an entry without a
    // name and an element that is no object. COM_X and LND_T must still be readable. Inside the
    // raw string \n is a JSON escape, so the descriptions do contain line breaks.
    const QString path = writeFile(dir, QStringLiteral("px4.json"), R"({"version": 1, "parameters": [
        {"name": "COM_X", "type": "Int32", "default": 1, "shortDesc": "First"},
        {"name": "COM_X", "type": "Int32", "default": 2, "shortDesc": "Second\nline", "longDesc": "a\nb"},
        {"name": "LND_T", "type": "Int32", "default": 0, "shortDesc": "Time", "volatile": true, "category": "System"},
        {"name": "BAD_TYPE", "type": "Int99", "default": 0},
        {"type": "Float", "default": 0},
        "not an object"
    ]})");

    TestLogCapture log;
    PX4ParameterMetaData reader;
    reader.loadParameterFactMetaDataFile(path);
    // Checked before the first lookup, so the repeated name is noticed while the file loads.
    QVERIFY(log.contains(QStringLiteral("Duplicate parameter:"), QtWarningMsg));

    FactMetaData *duplicated = reader.getMetaDataForFact(QStringLiteral("COM_X"), FactMetaData::valueTypeFloat);
    QCOMPARE(duplicated->type(), FactMetaData::valueTypeInt32);  // the file's type, not the asked one
    // The later of two entries with the same name wins, and a line break in a description becomes
    // a space.
    QCOMPARE(duplicated->shortDescription(), QStringLiteral("Second line"));
    QCOMPARE(duplicated->longDescription(), QStringLiteral("a b"));
    // Without a category this reader uses "Standard", where the ArduPilot reader uses "Advanced".
    QCOMPARE(duplicated->category(), QStringLiteral("Standard"));
    QCOMPARE(reader.getMetaDataForFact(QStringLiteral("COM_X"), FactMetaData::valueTypeFloat), duplicated);

    FactMetaData *volatileFact = reader.getMetaDataForFact(QStringLiteral("LND_T"), FactMetaData::valueTypeInt32);
    // "volatile" in the file is what makes a parameter read-only here.
    QVERIFY(volatileFact->readOnly());
    QCOMPARE(volatileFact->category(), QStringLiteral("System"));

    // "Int99" is not a known type, so the entry is not used. The caller gets a default object of
    // the type it asked for, here Uint16.
    FactMetaData *invalid = reader.getMetaDataForFact(QStringLiteral("BAD_TYPE"), FactMetaData::valueTypeUint16);
    QVERIFY(log.contains(QStringLiteral("Skipping invalid parameter metadata:"), QtWarningMsg));
    QCOMPARE(invalid->type(), FactMetaData::valueTypeUint16);
    QCOMPARE(invalid->category(), QStringLiteral("Standard"));
}

void tst_ParameterMetaData::px4VersionRequired()
{
    // Version 0 and a missing version are refused with the same message.
    for (const QByteArray &contents : {QByteArray(R"({"version": 0, "parameters": [{"name": "A", "type": "Float", "default": 1, "shortDesc": "x"}]})"),
                                       QByteArray(R"({"parameters": [{"name": "A", "type": "Float", "default": 1, "shortDesc": "x"}]})")}) {
        QTemporaryDir dir;
        TestLogCapture log;
        PX4ParameterMetaData reader;
        reader.loadParameterFactMetaDataFile(writeFile(dir, QStringLiteral("px4.json"), contents));
        QVERIFY(log.contains(QStringLiteral("Parameter JSON version too old:"), QtWarningMsg));
        // The file does describe A as "x", so an empty description shows that nothing was taken
        // from the refused file.
        QVERIFY(reader.getMetaDataForFact(QStringLiteral("A"), FactMetaData::valueTypeFloat)->shortDescription().isEmpty());
    }

    // The built-in file loads and describes what the plugin reads.
    PX4ParameterMetaData builtIn;
    builtIn.loadParameterFactMetaDataFile(QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json"));
    // The float request does not matter for names in the file, because this reader uses the type
    // the file gives.
    for (const char *name : {"MPC_XY_VEL_MAX", "FW_AIRSPD_MIN", "COM_DISARM_LAND", "LND_FLIGHT_T_HI", "BAT_LOW_THR", "RTL_RETURN_ALT", "GF_ACTION"}) {
        QVERIFY2(!builtIn.getMetaDataForFact(QString::fromLatin1(name), FactMetaData::valueTypeFloat)->shortDescription().isEmpty(), name);
    }
    // The loop above already asked for this name, so this is the cached object and the Int32
    // argument has no effect.
    QVERIFY(builtIn.getMetaDataForFact(QStringLiteral("LND_FLIGHT_T_HI"), FactMetaData::valueTypeInt32)->readOnly());
}

void tst_ParameterMetaData::cacheChoice_data()
{
    QTest::addColumn<QStringList>("cached");
    QTest::addColumn<QString>("expected");
    // The built-in file in cacheChoice is 4.6 for class 3. Both cached files match the class, and
    // 4.7 is the highest and newer than the built-in one.
    QTest::newRow("newer cached") << QStringList{"ParameterFactMetaData_3.4.5.json", "ParameterFactMetaData_3.4.7.json"}
                                  << "ParameterFactMetaData_3.4.7.json";
    QTest::newRow("older cached") << QStringList{"ParameterFactMetaData_3.4.5.json"} << "internal";
    // 5.0 is newer than 4.6, but a cached file has to share the major version with the built-in
    // one.
    QTest::newRow("other major") << QStringList{"ParameterFactMetaData_3.5.0.json"} << "internal";
    // 4.9 would win by version, but the leading 12 belongs to another firmware class than the
    // plugin's 3.
    QTest::newRow("other firmware") << QStringList{"ParameterFactMetaData_12.4.9.json"} << "internal";
}

void tst_ParameterMetaData::cacheChoice()
{
    QFETCH(QStringList, cached);
    QFETCH(QString, expected);
    for (const QString &name : cached) {
        // The contents are the same empty object for each file, so the choice can rest on nothing
        // but the names.
        QVERIFY(!writeFile(_cacheDir, name, "{}").isEmpty());
    }
    CachingPlugin plugin;
    plugin.internalFile = QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.Copter.4.6.json");
    const QString chosen = plugin._cachedParameterMetaDataFile(nullptr);
    // "internal" in the table is a marker for the plugin's built-in path; other values are names
    // inside the cache directory.
    QCOMPARE(chosen, (expected == QStringLiteral("internal")) ? plugin.internalFile : _cacheDir.filePath(expected));

    // A built-in file without a version is never replaced (PX4).
    plugin.firmwareClass = MAV_AUTOPILOT_PX4;
    plugin.internalFile = QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");
    (void) writeFile(_cacheDir, QStringLiteral("ParameterFactMetaData_12.1.5.json"), "{}");
    // The cached file matches class 12 and still loses: the built-in name gives a null version, so
    // there is nothing to compare it with.
    QCOMPARE(plugin._cachedParameterMetaDataFile(nullptr), plugin.internalFile);
}

void tst_ParameterMetaData::cacheWrites()
{
    QTemporaryDir sources;
    // Writes a source file of version 1.minor. Its name, such as image5.json, carries no
    // cache-style version, so the plugin has to read the version from the contents.
    const auto source = [&sources](int minor) {
        return writeFile(sources, QStringLiteral("image%1.json").arg(minor),
                         QStringLiteral(R"({"parameter_version_major": 1, "parameter_version_minor": %1})").arg(minor).toUtf8());
    };
    CachingPlugin plugin;
    plugin.firmwareClass = MAV_AUTOPILOT_PX4;
    QDir cache(_cacheDir.path());

    plugin.cacheParameterMetaDataFile(source(5));
    // The cache name is built from the class and the version in the file: 12, then 1.5.
    QCOMPARE(cache.entryList(QDir::Files), QStringList{QStringLiteral("ParameterFactMetaData_12.1.5.json")});
    plugin.cacheParameterMetaDataFile(source(3));  // older: nothing written
    QCOMPARE(cache.entryList(QDir::Files), QStringList{QStringLiteral("ParameterFactMetaData_12.1.5.json")});
    plugin.cacheParameterMetaDataFile(source(7));  // newer: replaces
    // The list has one entry, so the 1.5 file was removed and not just joined by the newer one.
    QCOMPARE(cache.entryList(QDir::Files), QStringList{QStringLiteral("ParameterFactMetaData_12.1.7.json")});
    plugin.cacheParameterMetaDataFile(source(7));  // same: overwritten in place
    QCOMPARE(cache.entryList(QDir::Files), QStringList{QStringLiteral("ParameterFactMetaData_12.1.7.json")});

    // Not JSON: skipped. The generic firmware caches nothing.
    plugin.cacheParameterMetaDataFile(writeFile(sources, QStringLiteral("image.bin"), "\x01\x02"));
    CachingPlugin generic;
    generic.firmwareClass = MAV_AUTOPILOT_GENERIC;
    // 1.9 is newer than the cached 1.7, so its absence from the list below comes from the firmware
    // class and not from the version rule.
    generic.cacheParameterMetaDataFile(source(9));
    // One comparison covers both skipped files: neither may add a file or replace the 1.7 one.
    QCOMPARE(cache.entryList(QDir::Files), QStringList{QStringLiteral("ParameterFactMetaData_12.1.7.json")});
}

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ParameterMetaData)
void tst_ParameterMetaData::shippedFilesAreWhatTheGeneratorWrites()
{
    // The metadata and offline-editing files are written by tools/firmware-data from its tables;
    // a file edited by hand would be lost the next time someone runs the generator.
    const QString script = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/firmware-data/generate.py");
    // The path is built from the source directory known at compile time, so the test does not
    // depend on the directory it is started from.
    QProcess generator;
    // Puts error output into the same stream, so that readAll below also shows a Python traceback
    // when the check fails.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral("python3"), {script, QStringLiteral("--check")});
    // A machine without python3 on its path fails here; the test is not skipped.
    QVERIFY2(generator.waitForStarted(), "python3 could not be started");
    // Allows 60 seconds instead of the 30 that QProcess waits by default.
    QVERIFY(generator.waitForFinished(60000));
    // The exit status comes first because the exit code means nothing after a crash.
    QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0, generator.readAll().constData());
}

#include "tst_ParameterMetaData.moc"
