/*
 * Checks command descriptions at three levels: one JSON object read into a MissionCommandUIInfo,
 * one file read into a MissionCommandList, and the merged answers of the shared
 * MissionCommandTree. Qt Test runs the slots in the order they are declared, and each table-driven
 * slot takes its rows from the slot of the same name ending in _data. The tests that ask for a
 * vehicle's view create their vehicles through one helper, which keeps them until the end of the
 * run. The tree is shared too, so views merged for one test are still there when later ones check
 * that the base answers are unchanged.
 */
#include "JsonParsing.h"
#include "MissionCommandList.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionTestSupport.h"
#include "TestLogCapture.h"
#include "TestResourceBundle.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// The command descriptions: the format reader, the shipped files, and the four-layer merge per
// firmware and vehicle class that the plan editor and the mission items see.
class tst_MissionCommandTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shippedFilesLoadWithoutComplaint();
    void baseCommandsAsPublished_data();
    void baseCommandsAsPublished();
    void loadJsonInfo_data();
    void loadJsonInfo();
    void hiddenParameterShownAgainByLaterOverride();
    void listSkipsBadElementsAndBadFiles();
    void builtInFileNotKeptOnceRead();
    void mergeLayers_data();
    void mergeLayers();
    void flagsOverriddenPerFirmware();
    void categoriesPerFirmware_data();
    void categoriesPerFirmware();
    void commandsOfCategory();
    void vtolModeGivesSeparateViews();
    void baseNamesAndUnknownCommands();

private:
    // Each call makes a new vehicle that stays alive until cleanupTestCase, so a test may hold on
    // to the pointer without deleting it.
    Vehicle *_vehicle(MAV_AUTOPILOT firmware, MAV_TYPE type);
    static MissionCommandUIInfo *_loadInfo(const QByteArray &json, bool full, QString &error, bool &ok);

    // Borrowed from MissionCommandTree::instance() and not deleted here.
    MissionCommandTree *_tree = nullptr;
    // Owns the vehicles, which have no parent object. Its length also supplies the next vehicle's
    // id, so removing entries during the run would hand out an id twice.
    QList<Vehicle *> _vehicles;
};

// Runs before the other slots. If the check at the end fails, Qt Test skips the tests, which is
// why they use _tree without testing it for null.
void tst_MissionCommandTree::initTestCase()
{
    MissionTestSupport::initApplication("tst_MissionCommandTree");
    _tree = MissionCommandTree::instance();
    QVERIFY(_tree);
}

// Runs once after the last test. The pointers stay in the list after deletion, so nothing may use
// it from here on.
void tst_MissionCommandTree::cleanupTestCase()
{
    qDeleteAll(_vehicles);
}

// The id is 200 plus the number of vehicles made so far: the first gets 200, the second 201. A
// full run makes 34 vehicles, 22 of them for the rows of mergeLayers, and so ends at 233. MAVLink
// system ids are 8 bits wide, so many more rows would run into the limit of 255.
Vehicle *tst_MissionCommandTree::_vehicle(MAV_AUTOPILOT firmware, MAV_TYPE type)
{
    auto *vehicle = new Vehicle(nullptr, 200 + _vehicles.count(), MAV_COMP_ID_AUTOPILOT1, firmware, type);
    _vehicles.append(vehicle);
    return vehicle;
}

// The caller owns the returned object, which exists even when loading failed, with the outcome in
// ok and error. Malformed JSON is not reported as such: QJsonDocument then yields an empty object,
// and the reader complains about missing keys instead.
MissionCommandUIInfo *tst_MissionCommandTree::_loadInfo(const QByteArray &json, bool full, QString &error, bool &ok)
{
    auto *info = new MissionCommandUIInfo();
    ok = info->loadJsonInfo(QJsonDocument::fromJson(json).object(), full, error);
    return info;
}

// Every one of the 18 files parses and every command object in them is accepted.
void tst_MissionCommandTree::shippedFilesLoadWithoutComplaint()
{
    // The capture has to exist before the tree is constructed, otherwise warnings logged during
    // construction would go uncounted.
    TestLogCapture capture;
    MissionCommandTree tree;
    // Checked here for the tree alone and again at the end for the lists read one by one, so a
    // failure tells which of the two complained.
    QCOMPARE(capture.count(QString(), QtWarningMsg), 0);
    QCOMPARE(tree.allCommandIds().count(), 89);

    const QStringList prefixes{QString(), QStringLiteral("APM-"), QStringLiteral("PX4-")};
    const QStringList classes{QStringLiteral("Common"), QStringLiteral("FixedWing"), QStringLiteral("MultiRotor"),
                              QStringLiteral("Rover"), QStringLiteral("Sub"), QStringLiteral("VTOL")};
    // Three prefixes times six vehicle classes give the 18 paths, from
    // :/json/MavCmdInfoCommon.json to :/json/PX4-MavCmdInfoVTOL.json.
    for (const QString &prefix : prefixes) {
        for (const QString &vehicleClass : classes) {
            const QString path = QStringLiteral(":/json/%1MavCmdInfo%2.json").arg(prefix, vehicleClass);
            // Only the unprefixed Common file is read as the base list, with full objects. The
            // other 17 are overrides, in which a rawName or friendlyName is an error, so a wrong
            // flag here would produce warnings.
            const bool base = prefix.isEmpty() && (vehicleClass == QLatin1String("Common"));
            MissionCommandList list(path, base);
            // A list built from a missing path is still an object, so the file's presence is
            // checked separately and the path is printed on failure.
            QVERIFY2(QFile::exists(path), qPrintable(path));
            if (base) {
                QCOMPARE(list.commandIds().count(), 89);
            }
        }
    }
    QCOMPARE(capture.count(QString(), QtWarningMsg), 0);
}

// The flags column holds letters separated by spaces. A letter that is absent is an expectation as
// well, because the test compares all six flags in every row.
void tst_MissionCommandTree::baseCommandsAsPublished_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("friendlyName");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("flags");

    QTest::newRow("waypoint") << 16 << "Waypoint" << "Basic" << "C";
    QTest::newRow("loiter") << 17 << "Loiter" << "Loiter" << "C O";
    QTest::newRow("land") << 21 << "Land" << "Basic" << "C L";
    QTest::newRow("takeoff") << 22 << "Takeoff" << "Basic" << "C T";
    QTest::newRow("change altitude") << 30 << "Change Altitude" << "Flight control" << "A";
    QTest::newRow("VTOL takeoff") << 84 << "VTOL takeoff" << "Basic" << "C T";
    QTest::newRow("VTOL land") << 85 << "VTOL land" << "Basic" << "C L";
    QTest::newRow("home") << 95 << "Home Position" << "Basic" << "C";
    QTest::newRow("wait for altitude") << 113 << "Wait for altitude" << "Conditionals" << "A";
    QTest::newRow("set flight mode (second description)") << 176 << "Set flight mode" << "Advanced" << "";
    QTest::newRow("set launch location") << 179 << "Set launch location" << "Advanced" << "C S";
    QTest::newRow("land start") << 189 << "Land start" << "Flight control" << "C S";
    QTest::newRow("ROI") << 195 << "Region of interest (ROI)" << "Camera" << "C S";
    QTest::newRow("ROI next waypoint") << 196 << "ROI to next waypoint" << "Camera" << "S";
    QTest::newRow("geofence") << 207 << "Enable geofence" << "Safety" << "";
    // This row and the next expect the raw name as the friendly name, the same fallback that
    // loadJsonInfo checks on a minimal object.
    QTest::newRow("quaternion mount: raw name") << 220 << "MAV_CMD_DO_MOUNT_CONTROL_QUAT" << "Advanced" << "";
    QTest::newRow("request message: raw name") << 512 << "MAV_CMD_REQUEST_MESSAGE" << "Advanced" << "";
    QTest::newRow("VTOL transition") << 3000 << "VTOL Transition" << "VTOL" << "";
    QTest::newRow("condition gate") << 4501 << "Condition Gate" << "Conditionals" << "C";
    QTest::newRow("payload deploy") << 30002 << "Payload control deploy" << "Advanced" << "";
}

// The names, categories and flags the plan editor relies on (C coordinate, A altitude only,
// S stand-alone, L land, T takeoff, O loiter).
void tst_MissionCommandTree::baseCommandsAsPublished()
{
    QFETCH(int, command);
    QFETCH(QString, friendlyName);
    QFETCH(QString, category);
    QFETCH(QString, flags);

    // A null vehicle with class 0 asks for the base description, without any firmware or vehicle
    // class override.
    const MissionCommandUIInfo *info = _tree->getUIInfo(nullptr, 0, command);
    QVERIFY(info);
    QCOMPARE(info->friendlyName(), friendlyName);
    QCOMPARE(info->category(), category);
    // For "C O" the list is {C, O}: coordinate and loiter must be true and the other four flags
    // false. An empty string gives an empty list, so all six must be false.
    const QStringList flagList = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(info->specifiesCoordinate(), flagList.contains(QStringLiteral("C")));
    QCOMPARE(info->specifiesAltitudeOnly(), flagList.contains(QStringLiteral("A")));
    QCOMPARE(info->isStandaloneCoordinate(), flagList.contains(QStringLiteral("S")));
    QCOMPARE(info->isLandCommand(), flagList.contains(QStringLiteral("L")));
    QCOMPARE(info->isTakeoffCommand(), flagList.contains(QStringLiteral("T")));
    QCOMPARE(info->isLoiterCommand(), flagList.contains(QStringLiteral("O")));
}

// An empty error means that loading must succeed. The expected texts also pin down the prefix of a
// message: MAV_CMD(id) at first, the raw name once it has been taken from the object, and nothing
// when there is no id.
void tst_MissionCommandTree::loadJsonInfo_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("error");

    QTest::newRow("minimal full object") << QByteArray(R"({"id": 5000, "rawName": "RAW"})") << true << QString();
    QTest::newRow("friendly edit without friendly name")
        << QByteArray(R"({"id": 5000, "rawName": "RAW", "friendlyEdit": true})") << true
        << QStringLiteral("RAW Missing friendlyName for friendly edit");
    // The names belong to the base layer, so an override that brings one is refused as a whole.
    QTest::newRow("override names the command")
        << QByteArray(R"({"id": 16, "friendlyName": "Other"})") << false
        << QStringLiteral("MAV_CMD(16) Only the full object should specify rawName or friendlyName");
    QTest::newRow("full object without raw name")
        << QByteArray(R"({"id": 16})") << true << QStringLiteral("MAV_CMD(16) The following required keys are missing: rawName");
    QTest::newRow("unknown key") << QByteArray(R"({"id": 16, "colour": "red"})") << false << QStringLiteral("MAV_CMD(16) Unknown key: colour");
    // The object has a raw name, yet the message starts with MAV_CMD(16): value types are checked
    // before the raw name is taken over. In the rows about parameters the prefix is RAW.
    QTest::newRow("wrong type") << QByteArray(R"({"id": 16, "rawName": "RAW", "isLandCommand": "yes"})") << true
                                << QStringLiteral("MAV_CMD(16) Incorrect value type - key:type:expected isLandCommand:String:Bool");
    QTest::newRow("comments accepted everywhere")
        << QByteArray(R"({"id": 16, "comment": "c", "param1": {"label": "L", "comment": "c"}})") << false << QString();
    QTest::newRow("unknown param key")
        << QByteArray(R"({"id": 16, "rawName": "RAW", "param1": {"label": "L", "colour": 1}})") << true
        << QStringLiteral("RAW Unknown param key: colour");
    QTest::newRow("param without label")
        << QByteArray(R"({"id": 16, "rawName": "RAW", "param3": {"units": "m"}})") << true
        << QStringLiteral("RAW param object missing label key: param3");
    // The brackets in the message hold the number of entries: "A,B" counts 2 and "1" counts 1.
    QTest::newRow("enum count mismatch")
        << QByteArray(R"({"id": 16, "rawName": "RAW", "param2": {"label": "Mode", "enumStrings": "A,B", "enumValues": "1"}})") << true
        << QStringLiteral("RAW Enum strings/values count mismatch - label: 'Mode' strings: 'A,B'[2] values: '1'[1]");
    // Two strings and two values pass the count check, so it is the text x, which is not a number,
    // that fails.
    QTest::newRow("bad enum value")
        << QByteArray(R"({"id": 16, "rawName": "RAW", "param2": {"label": "Mode", "enumStrings": "A,B", "enumValues": "1,x"}})") << true
        << QStringLiteral("RAW Bad enumValue: x");
    // A null default stands for NaN and needs a parameter that allows NaN. The parameter in
    // hiddenParameterShownAgainByLaterOverride that sets nanUnchanged shows the allowed case.
    QTest::newRow("null default without NaN allowed: no prefix")
        << QByteArray(R"({"id": 16, "rawName": "RAW", "param4": {"label": "Yaw", "default": null}})") << true
        << QStringLiteral("Param 4 default value was null/NaN but NaN is not allowed");
    QTest::newRow("no id at all") << QByteArray(R"({"rawName": "RAW"})") << true
                                  << QStringLiteral("The following required keys are missing: id");
}

void tst_MissionCommandTree::loadJsonInfo()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, full);
    QFETCH(QString, error);

    QString loadError;
    bool ok = false;
    // The unique_ptr takes over the object from _loadInfo, so it is freed even when one of the
    // checks below leaves the function early.
    std::unique_ptr<MissionCommandUIInfo> info(_loadInfo(json, full, loadError, ok));
    QCOMPARE(loadError, error);
    // The result and the message must agree: success leaves no text, and failure always explains
    // itself.
    QCOMPARE(ok, error.isEmpty());
    // Of the present rows only the minimal full object gets here. The override that loads
    // successfully is left out, since it carries no raw name to compare with.
    if (ok && full) {
        // Defaults of a full object.
        QCOMPARE(info->category(), QStringLiteral("Advanced"));
        // With no friendlyName in the JSON the raw name stands in, so both are RAW in the minimal
        // row.
        QCOMPARE(info->friendlyName(), info->rawName());
        QCOMPARE(info->description(), QString());
        QVERIFY(!info->specifiesCoordinate() && !info->isStandaloneCoordinate() && !info->isLandCommand());
        QVERIFY(!info->isTakeoffCommand() && !info->isLoiterCommand() && !info->friendlyEdit());
    }
}

// A parameter hidden by one layer is shown again by a later one that describes it; the reader
// trims and drops empty choice values, and a NaN-capable parameter defaults to NaN.
void tst_MissionCommandTree::hiddenParameterShownAgainByLaterOverride()
{
    QString error;
    bool ok = false;
    // Both lists split into four pieces. Trimming and dropping the blank one leaves A, B, C and 1,
    // 2, 3, so the count check passes although the blanks stand at different positions in the raw
    // text.
    std::unique_ptr<MissionCommandUIInfo> base(_loadInfo(R"({"id": 16, "rawName": "RAW", "friendlyName": "Friendly",
        "param2": {"label": "Two", "enumStrings": " A , B ,,C", "enumValues": " 1 ,2, ,3"},
        "param3": {"label": "Three", "nanUnchanged": true}})", true, error, ok));
    QVERIFY2(ok, qPrintable(error));
    // The JSON has no friendlyEdit key. Giving a friendlyName is enough to switch it on, whereas
    // the minimal object in loadJsonInfo has it off.
    QVERIFY(base->friendlyEdit());

    bool showUI = false;
    const MissionCmdParamInfo *two = base->getParamInfo(2, showUI);
    // showUI starts out false, so a true value here can only have come from the call.
    QVERIFY(two && showUI);
    QCOMPARE(two->enumStrings(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(two->enumValues(), (QVariantList{1.0, 2.0, 3.0}));
    QVERIFY(std::isnan(base->getParamInfo(3, showUI)->defaultValue()));
    // A parameter that was never described returns null, while a hidden one returns its
    // description with showUI false. The order of the operands matters: the call must write showUI
    // before it is read.
    QVERIFY(!base->getParamInfo(5, showUI) && !showUI);

    std::unique_ptr<MissionCommandUIInfo> hide(_loadInfo(R"({"id": 16, "paramRemove": "2,3"})", false, error, ok));
    QVERIFY(ok);
    std::unique_ptr<MissionCommandUIInfo> describe(_loadInfo(R"({"id": 16, "param2": {"label": "Shown again"}})", false, error, ok));
    QVERIFY(ok);

    // The merge follows the order the tree depends on: copy the base, then apply the overrides one
    // after another, a later one winning over an earlier one.
    MissionCommandUIInfo merged;
    merged.copyFrom(*base);
    merged._applyOverride(*hide);
    // Hiding keeps the description and only clears showUI, for parameter 2 and for parameter 3.
    QVERIFY(merged.getParamInfo(2, showUI));
    QVERIFY(!showUI);
    QVERIFY(merged.getParamInfo(3, showUI));
    QVERIFY(!showUI);
    merged._applyOverride(*describe);
    QCOMPARE(merged.getParamInfo(2, showUI)->label(), QStringLiteral("Shown again"));
    QVERIFY(showUI);
    // Describing parameter 2 again brings back that one alone, and parameter 3 stays hidden.
    QVERIFY(merged.getParamInfo(3, showUI) && !showUI);
    // The copy owns its own parameter descriptions.
    base.reset();
    QCOMPARE(merged.getParamInfo(3, showUI)->label(), QStringLiteral("Three"));
}

void tst_MissionCommandTree::listSkipsBadElementsAndBadFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&dir](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        // The file object is destroyed on return, which flushes and closes it, so the content is
        // complete on disk before a list reads the path.
        return file.fileName();
    };

    // One capture serves all four files and keeps collecting, so each case looks for a text of its
    // own.
    TestLogCapture capture;
    const QString mixed = write(QStringLiteral("mixed.json"), R"({"fileType": "MavCmdInfo", "version": 1, "mavCmdInfo": [
        {"id": 1, "rawName": "ONE"}, {"id": 2, "rawName": "TWO", "bogus": 1}, {"id": 3, "rawName": "THREE"}]})");
    MissionCommandList list(mixed, true);
    // A rejected object costs only itself: command 2 is dropped with a warning, and command 3
    // after it is still read.
    QCOMPARE(list.commandIds(), (QList<int>{1, 3}));
    QVERIFY(capture.contains(QStringLiteral("MAV_CMD(2) Unknown key: bogus"), QtWarningMsg));

    const QString notObjects = write(QStringLiteral("notobjects.json"), R"({"fileType": "MavCmdInfo", "version": 1, "mavCmdInfo": [
        {"id": 1, "rawName": "ONE"}, 7]})");
    // An element that is no object at all has a wider effect than a rejected one. Command 1, which
    // stands before the number 7, can still be looked up, but the list of ids stays empty.
    MissionCommandList partial(notObjects, true);
    QVERIFY(partial.getUIInfo(1));
    QVERIFY(partial.commandIds().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("mavCmdArray should contain objects"), QtWarningMsg));

    const QString wrongType = write(QStringLiteral("wrongtype.json"), R"({"fileType": "FactMetaData", "version": 1, "mavCmdInfo": []})");
    // The fileType is checked, not just the array: a file of another type yields no commands even
    // though its mavCmdInfo is a valid array.
    MissionCommandList none(wrongType, false);
    QVERIFY(none.commandIds().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("Internal Error: "), QtWarningMsg));

    const QString notArray = write(QStringLiteral("notarray.json"), R"({"fileType": "MavCmdInfo", "version": 1, "mavCmdInfo": {}})");
    MissionCommandList empty(notArray, false);
    QVERIFY(empty.commandIds().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("mavCmdInfo not array"), QtWarningMsg));
}

// The tree reads each of its files once per process and keeps the commands it took out of them:
// the parsed file is not held beside them (all the files together about a quarter of a megabyte,
// paid at the first plan).
void tst_MissionCommandTree::builtInFileNotKeptOnceRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile json(dir.filePath(QStringLiteral("Commands.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"fileType": "MavCmdInfo", "version": 1, "mavCmdInfo": [{"id": 16, "rawName": "MAV_CMD_NAV_WAYPOINT"}]})");
    // Closing flushes the buffered text. The resource bundle is built from these files further
    // down and would otherwise pick up incomplete ones.
    json.close();
    QFile qrc(dir.filePath(QStringLiteral("commands.qrc")));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    // The file entry is relative to the qrc file, so both must lie in the same directory. Prefix
    // and name together form the path :/commandTreeTest/Commands.json read below.
    qrc.write(R"(<RCC><qresource prefix="/commandTreeTest"><file>Commands.json</file></qresource></RCC>)");
    qrc.close();
    const QString bundle = dir.filePath(QStringLiteral("commands.rcc"));
    QByteArray rccErrors;
    QVERIFY2(TestResourceBundle::make(qrc.fileName(), bundle, rccErrors), rccErrors.constData());
    QVERIFY(QResource::registerResource(bundle));

    const QString path = QStringLiteral(":/commandTreeTest/Commands.json");
    MissionCommandList list(path, true);
    QCOMPARE(list.commandIds(), QList<int>{16});
    // Must name the same bundle that was registered. Qt returns false while the resource data is
    // still referenced, so this check also shows that the list does not hold the file open.
    QVERIFY(QResource::unregisterResource(bundle));
    // Its commands stay; the file, gone from the program, is not kept parsed anywhere.
    QCOMPARE(list.getUIInfo(16)->rawName(), QStringLiteral("MAV_CMD_NAV_WAYPOINT"));
    QJsonDocument document;
    QString error;
    // The path no longer exists, so reading could succeed only from a stored copy of the parsed
    // document. Failure is therefore the wanted result.
    QVERIFY(!JsonParsing::readJsonFile(path, document, error));
}

void tst_MissionCommandTree::mergeLayers_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("shown");

    // Held as int because the columns are declared as int, and Qt Test insists that the type of
    // each value matches its column.
    const int generic = MAV_AUTOPILOT_GENERIC;
    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int quad = MAV_TYPE_QUADROTOR;
    const int plane = MAV_TYPE_FIXED_WING;
    const int rover = MAV_TYPE_GROUND_ROVER;

    // Any firmware, any vehicle: the base file.
    QTest::newRow("generic rover waypoint hold") << generic << rover << 16 << 1 << "Hold" << true;
    // An empty label stands for a parameter without any description, as opposed to one that is
    // described but hidden, whose label is still expected.
    QTest::newRow("generic rover takeoff yaw: undescribed") << generic << rover << 22 << 4 << "" << false;
    // Any firmware, vehicle class.
    QTest::newRow("generic quad takeoff yaw from multi-rotor file") << generic << quad << 22 << 4 << "Yaw" << true;
    QTest::newRow("generic quad loiter radius hidden") << generic << quad << 17 << 3 << "Radius" << false;
    QTest::newRow("generic plane takeoff pitch") << generic << plane << 22 << 1 << "Pitch" << true;
    QTest::newRow("generic plane waypoint hold hidden") << generic << plane << 16 << 1 << "Hold" << false;
    // The vehicle class file leaves this parameter visible for planes. The ArduPilot plane row
    // further down expects it hidden, so the difference comes from the firmware layers.
    QTest::newRow("generic plane waypoint acceptance") << generic << plane << 16 << 2 << "Acceptance" << true;
    // Firmware, any vehicle.
    QTest::newRow("ArduPilot rover waypoint acceptance hidden") << apm << rover << 16 << 2 << "Acceptance" << false;
    QTest::newRow("ArduPilot relay setting choices") << apm << rover << 181 << 2 << "Setting" << true;
    QTest::newRow("ArduPilot mount pitch") << apm << quad << 205 << 1 << "Pitch" << true;
    QTest::newRow("ArduPilot mount mode hidden") << apm << quad << 205 << 7 << "Mode" << false;
    // Firmware and vehicle class: the takeoff yaw comes from the multi-rotor file and goes again.
    QTest::newRow("ArduPilot quad takeoff yaw hidden again") << apm << quad << 22 << 4 << "Yaw" << false;
    QTest::newRow("ArduPilot plane waypoint hold hidden") << apm << plane << 16 << 1 << "Hold" << false;
    QTest::newRow("ArduPilot plane waypoint acceptance hidden") << apm << plane << 16 << 2 << "Acceptance" << false;
    QTest::newRow("ArduPilot plane waypoint pass radius hidden") << apm << plane << 16 << 3 << "Pass Radius" << false;
    QTest::newRow("ArduPilot plane waypoint yaw hidden") << apm << plane << 16 << 4 << "Yaw" << false;
    QTest::newRow("ArduPilot quad land abort hidden") << apm << quad << 21 << 1 << "Abort Alt" << false;
    QTest::newRow("PX4 quad waypoint hold") << px4 << quad << 16 << 1 << "Hold" << true;
    QTest::newRow("PX4 quad waypoint acceptance hidden") << px4 << quad << 16 << 2 << "Acceptance" << false;
    QTest::newRow("PX4 quad waypoint pass radius hidden") << px4 << quad << 16 << 3 << "Pass Radius" << false;
    QTest::newRow("PX4 quad waypoint yaw") << px4 << quad << 16 << 4 << "Yaw" << true;
    QTest::newRow("PX4 quad takeoff yaw") << px4 << quad << 22 << 4 << "Yaw" << true;
}

void tst_MissionCommandTree::mergeLayers()
{
    QFETCH(int, firmware);
    QFETCH(int, vehicleType);
    QFETCH(int, command);
    QFETCH(int, param);
    QFETCH(QString, label);
    QFETCH(bool, shown);

    Vehicle *vehicle = _vehicle(static_cast<MAV_AUTOPILOT>(firmware), static_cast<MAV_TYPE>(vehicleType));
    const MissionCommandUIInfo *info = _tree->getUIInfo(vehicle, 0, command);
    QVERIFY(info);
    // Starts as true, so the rows that expect false prove that the call wrote the value.
    bool showUI = true;
    const MissionCmdParamInfo *paramInfo = info->getParamInfo(param, showUI);
    // A null description is turned into an empty label, which lets one comparison cover
    // undescribed, hidden and shown parameters.
    QCOMPARE(paramInfo ? paramInfo->label() : QString(), label);
    QCOMPARE(showUI, shown);
}

// The firmware files change flags and texts, never the base list's own answers.
void tst_MissionCommandTree::flagsOverriddenPerFirmware()
{
    // The base takeoff has a coordinate. ArduPilot's multi-rotor view swaps it for an altitude
    // only, so both flags have to change together.
    const MissionCommandUIInfo *apmTakeoff = _tree->getUIInfo(_vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR), 0, 22);
    QVERIFY(!apmTakeoff->specifiesCoordinate());
    QVERIFY(apmTakeoff->specifiesAltitudeOnly());
    QCOMPARE(apmTakeoff->description(), QStringLiteral("Take off from the ground and ascend to specified altitude."));
    const MissionCommandUIInfo *apmVtolTakeoff = _tree->getUIInfo(_vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_VTOL_TILTROTOR), 0, 84);
    QCOMPARE(apmVtolTakeoff->category(), QStringLiteral("VTOL"));

    const MissionCommandUIInfo *px4LandStart = _tree->getUIInfo(_vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING), 0, 189);
    QVERIFY(!px4LandStart->specifiesCoordinate());
    QVERIFY(!px4LandStart->isStandaloneCoordinate());
    // Asked after PX4's view of the same command and vehicle type was merged: the generic view
    // must still have the coordinate that the PX4 override took away.
    QVERIFY(_tree->getUIInfo(_vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_FIXED_WING), 0, 189)->specifiesCoordinate());

    QVERIFY(_tree->getUIInfo(_vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR), 0, 22)->specifiesCoordinate());
}

void tst_MissionCommandTree::categoriesPerFirmware_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QStringList>("categories");

    // With the generic firmware the single entry is the one that stands for all commands. The
    // other two rows end with it as well.
    QTest::newRow("generic multi-rotor") << int(MAV_AUTOPILOT_GENERIC) << int(MAV_TYPE_QUADROTOR) << QStringList{QStringLiteral("All commands")};
    QTest::newRow("PX4 multi-rotor") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_HEXAROTOR)
                                     << QStringList{QStringLiteral("Basic"), QStringLiteral("Loiter"), QStringLiteral("Advanced"),
                                                    QStringLiteral("Conditionals"), QStringLiteral("Flight control"),
                                                    QStringLiteral("Camera"), QStringLiteral("All commands")};
    // The order is part of the expectation: Flight control precedes Advanced here but follows
    // Conditionals in the PX4 row. Safety appears here and not for PX4.
    QTest::newRow("ArduPilot rover") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_GROUND_ROVER)
                                     << QStringList{QStringLiteral("Basic"), QStringLiteral("Loiter"), QStringLiteral("Flight control"),
                                                    QStringLiteral("Advanced"), QStringLiteral("Conditionals"), QStringLiteral("Camera"),
                                                    QStringLiteral("Safety"), QStringLiteral("All commands")};
}

void tst_MissionCommandTree::categoriesPerFirmware()
{
    QFETCH(int, firmware);
    QFETCH(int, vehicleType);
    QFETCH(QStringList, categories);

    QCOMPARE(_tree->categoriesForVehicle(_vehicle(static_cast<MAV_AUTOPILOT>(firmware), static_cast<MAV_TYPE>(vehicleType))),
             categories);
}

void tst_MissionCommandTree::commandsOfCategory()
{
    // Reduces the entries, each a pointer to a description inside a QVariant, to command numbers,
    // so that whole lists can be compared including their order.
    const auto commandsOf = [](const QVariantList &list) {
        QList<int> commands;
        for (const QVariant &entry : list) {
            commands << entry.value<MissionCommandUIInfo *>()->command();
        }
        return commands;
    };

    // The generic plugin restricts nothing: every merged command, in order.
    Vehicle *genericQuad = _vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QCOMPARE(commandsOf(_tree->getCommandsForCategory(genericQuad, _tree->allCommandsText(), true)), _tree->allCommandIds());

    // Without fly-through commands: no waypoint, but the stand-alone ROI and the delay.
    const QList<int> noFlyThrough = commandsOf(_tree->getCommandsForCategory(genericQuad, _tree->allCommandsText(), false));
    // The waypoint has a coordinate without being stand-alone and is filtered out. The region of
    // interest has one too, but its stand-alone flag keeps it in the list.
    QVERIFY(!noFlyThrough.contains(16));
    QVERIFY(noFlyThrough.contains(195));
    QVERIFY(noFlyThrough.contains(112));

    // A firmware offers only its own commands.
    Vehicle *px4Quad = _vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QCOMPARE(commandsOf(_tree->getCommandsForCategory(px4Quad, QStringLiteral("Loiter"), true)), (QList<int>{17, 19, 31}));
    const QList<int> px4All = commandsOf(_tree->getCommandsForCategory(px4Quad, _tree->allCommandsText(), true));
    // Only 28 of the 89 base commands remain. The delay, 112, which the generic vehicle was
    // offered above, is among those left out.
    QCOMPARE(px4All.count(), 28);
    QVERIFY(!px4All.contains(112));
}

// A VTOL plan item sees the fixed-wing or the multi-rotor view of its command, each merged
// once, besides the VTOL view itself.
void tst_MissionCommandTree::vtolModeGivesSeparateViews()
{
    Vehicle *vtol = _vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR);
    // The second argument picks the class whose layers are merged in place of the vehicle's own
    // class. The value 0 stands for the vehicle itself.
    MissionCommandUIInfo *asPlane = _tree->getUIInfo(vtol, MOXMAVLink::VehicleClassFixedWing, 16);
    MissionCommandUIInfo *asCopter = _tree->getUIInfo(vtol, MOXMAVLink::VehicleClassMultiRotor, 16);
    MissionCommandUIInfo *asVtol = _tree->getUIInfo(vtol, 0, 16);
    QVERIFY(asPlane && asCopter && asVtol);
    QVERIFY((asPlane != asCopter) && (asPlane != asVtol) && (asCopter != asVtol));
    // Getting the same pointer after two other views were merged shows that the first was kept and
    // neither rebuilt nor replaced.
    QCOMPARE(_tree->getUIInfo(vtol, MOXMAVLink::VehicleClassFixedWing, 16), asPlane);

    bool showUI = false;
    (void) asPlane->getParamInfo(1, showUI);
    // Parameter 1 of the waypoint is the hold time, which the plane files hide and the multi-rotor
    // files leave visible, matching the rows of mergeLayers.
    QVERIFY(!showUI);
    (void) asCopter->getParamInfo(1, showUI);
    QVERIFY(showUI);
}

// Lookups by number alone give placeholder answers for an unknown command, while a lookup of its
// description gives null. The takeoff text at the end is checked after flagsOverriddenPerFirmware
// had ArduPilot's own wording merged for the same command.
void tst_MissionCommandTree::baseNamesAndUnknownCommands()
{
    QCOMPARE(_tree->friendlyName(99999), QStringLiteral("MAV_CMD(99999)"));
    QCOMPARE(_tree->rawName(99999), QStringLiteral("MAV_CMD(99999)"));
    QVERIFY(!_tree->isLandCommand(99999));
    QCOMPARE(_tree->rawName(95), QStringLiteral("HomeRaw"));
    QCOMPARE(_tree->friendlyName(22), QStringLiteral("Takeoff"));
    QVERIFY(_tree->isLandCommand(85));
    QVERIFY(!_tree->getUIInfo(_vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR), 0, 99999));
    // An ArduPilot override never changes the base list's answers.
    QCOMPARE(_tree->getUIInfo(nullptr, 0, 22)->description(),
             QStringLiteral("Take off from the ground and climb to the specified altitude."));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_MissionCommandTree)
#include "tst_MissionCommandTree.moc"
