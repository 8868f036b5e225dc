#include "CameraSection.h"
#include "MissionCommandTree.h"
#include "MissionTestSupport.h"
#include "QmlObjectListModel.h"
#include "SharedChangeAnnouncement.h"
#include "SimpleMissionItem.h"
#include "SpeedSection.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// The simple item: plan-file and text forms, sections folding back, the altitude frames with
// terrain, the terrain lookup of a visual item, and the editing facts per command.
class tst_SimpleMissionItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void planItemsRoundTrip_data();
    void planItemsRoundTrip();
    void badPlanItemsChangeNothing_data();
    void badPlanItemsChangeNothing();
    void calcAboveTerrainWaitsForTerrain();
    void frameFromTextLineAndFromVehicle();
    void sectionItemsNumberedAfterTheirOwner();
    void newCommandDefaults();
    void editingFacts_data();
    void editingFacts();
    void autoContinueOffFallsBackToRawEditing();
    void rawAltitudeEditKeptBySaveAndLoad();
    void loiterAndWaypointDetails();
    void smallRules();
    void terrainLookupDebouncedAndSkipped();
    void terrainLookupFailure();
    void amslAltitudesFollowHome();
    void homeMovesOnlyRelativeAltitudes_data();
    void homeMovesOnlyRelativeAltitudes();
    void vtolModeKeepsFactsOfTheSameCommand();
    void downloadedItemBuildsEditorFactsWhenAsked();
    void factsMadeForTheEditorDriveTheItem_data();
    void factsMadeForTheEditorDriveTheItem();
    void failedLookupOfUnknownHeightChangesNothing();
    void announcedSignalsAreAnnounced_data();
    void announcedSignalsAreAnnounced();

private:
    static QJsonArray _array(const QByteArray &text) { return QJsonDocument::fromJson(text).array(); }
    /// Loads the plan's items the way the mission controller does: one simple item per object,
    /// then each item's sections take over what follows it.
    static bool _loadItems(MissionTestSupport::Plan &plan, const QJsonArray &items, QString &error);
    static QJsonArray _saveItems(MissionTestSupport::Plan &plan);
    static QStringList _names(QmlObjectListModel *facts);
    /// How many terrain requests asked for a coordinate at this latitude.
    int _requestsFor(double latitude) const;

    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_SimpleMissionItem::initTestCase()
{
    MissionTestSupport::initApplication("tst_SimpleMissionItem");
    MissionTestSupport::appSettings()->offlineEditingHoverSpeed()->setRawValue(5.0);
    MissionTestSupport::appSettings()->defaultMissionItemAltitude()->setRawValue(50.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

void tst_SimpleMissionItem::init()
{
    _terrain->fail = false;
    _terrain->heightAt = [](const QGeoCoordinate &) { return 100.0; };
}

bool tst_SimpleMissionItem::_loadItems(MissionTestSupport::Plan &plan, const QJsonArray &items, QString &error)
{
    QmlObjectListModel *visualItems = plan.master->missionController()->visualItems();
    for (qsizetype i = 0; i < items.count(); i++) {
        auto *item = new SimpleMissionItem(plan.master, false, true);
        if (!item->load(items[i].toObject(), int(i) + 1, error)) {
            delete item;
            return false;
        }
        visualItems->append(item);
    }
    plan.settingsItem->scanForMissionSettings(visualItems, 1);
    for (int i = 1; i < visualItems->count(); i++) {
        visualItems->value<SimpleMissionItem *>(i)->scanForSections(visualItems, i + 1);
    }
    // Renumber as the mission controller does: on from the last item of the one before.
    int sequence = plan.settingsItem->lastSequenceNumber() + 1;
    for (int i = 1; i < visualItems->count(); i++) {
        auto *item = visualItems->value<VisualMissionItem *>(i);
        item->setSequenceNumber(sequence);
        sequence = item->lastSequenceNumber() + 1;
    }
    return true;
}

QJsonArray tst_SimpleMissionItem::_saveItems(MissionTestSupport::Plan &plan)
{
    QJsonArray saved;
    QmlObjectListModel *visualItems = plan.master->missionController()->visualItems();
    for (int i = 0; i < visualItems->count(); i++) {
        visualItems->value<VisualMissionItem *>(i)->save(saved);
    }
    return saved;
}

int tst_SimpleMissionItem::_requestsFor(double latitude) const
{
    int count = 0;
    for (const QList<QGeoCoordinate> &request : std::as_const(_terrain->requests)) {
        for (const QGeoCoordinate &coordinate : request) {
            if (coordinate.latitude() == latitude) {
                count++;
            }
        }
    }
    return count;
}

QStringList tst_SimpleMissionItem::_names(QmlObjectListModel *facts)
{
    QStringList names;
    for (int i = 0; i < facts->count(); i++) {
        names << facts->value<Fact *>(i)->name();
    }
    return names;
}

void tst_SimpleMissionItem::planItemsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("visualItems");
    // The index in the saved items of the flight speed the first waypoint's sections took, or -1.
    QTest::addColumn<int>("savedSpeedIndex");

    // A waypoint with a camera mode, gimbal and photos by time, then a speed change, then a
    // land; and a mission-start speed after the home position.
    QTest::newRow("sections fold back") << QByteArray(R"([
        {"type": "SimpleItem", "autoContinue": true, "command": 178, "doJumpId": 1, "frame": 2, "params": [1, 7, -1, 0, 0, 0, 0]},
        {"AMSLAltAboveTerrain": null, "Altitude": 50, "AltitudeMode": 1, "type": "SimpleItem", "autoContinue": true, "command": 16,
         "doJumpId": 2, "frame": 3, "params": [0, 0, 0, null, 47.3977419, 8.5455938, 50]},
        {"type": "SimpleItem", "autoContinue": true, "command": 530, "doJumpId": 3, "frame": 2, "params": [0, 1, null, null, null, null, null]},
        {"type": "SimpleItem", "autoContinue": true, "command": 205, "doJumpId": 4, "frame": 2, "params": [-45, 0, 30, 0, 0, 0, 2]},
        {"type": "SimpleItem", "autoContinue": true, "command": 2000, "doJumpId": 5, "frame": 2, "params": [0, 10, 0, null, null, null, null]},
        {"type": "SimpleItem", "autoContinue": true, "command": 178, "doJumpId": 6, "frame": 2, "params": [1, 9, -1, 0, 0, 0, 0]},
        {"AMSLAltAboveTerrain": null, "Altitude": 0, "AltitudeMode": 1, "type": "SimpleItem", "autoContinue": true, "command": 21,
         "doJumpId": 7, "frame": 3, "params": [0, 0, 0, null, 47.398, 8.546, 0]}
    ])") << 3 << 5;
    // Items the sections do not recognise stay items of their own, unchanged.
    QTest::newRow("foreign items stay") << QByteArray(R"([
        {"AMSLAltAboveTerrain": null, "Altitude": 30, "AltitudeMode": 2, "type": "SimpleItem", "autoContinue": true, "command": 16,
         "doJumpId": 1, "frame": 0, "params": [5, 0, 0, 90, 47.1, 8.1, 30]},
        {"type": "SimpleItem", "autoContinue": true, "command": 206, "doJumpId": 2, "frame": 2, "params": [0, 0, 0, 0, 0, 0, 0]},
        {"type": "SimpleItem", "autoContinue": true, "command": 205, "doJumpId": 3, "frame": 2, "params": [-45, 0, 30, 0, 0, 0, 3]},
        {"type": "SimpleItem", "autoContinue": false, "command": 31000, "doJumpId": 4, "frame": 2, "params": [1, 2, 3, 4, 5, 6, 7]},
        {"AMSLAltAboveTerrain": 130, "Altitude": 30, "AltitudeMode": 4, "type": "SimpleItem", "autoContinue": true, "command": 16,
         "doJumpId": 5, "frame": 10, "params": [0, 0, 0, null, 47.2, 8.2, 30]}
    ])") << 6 << -1;
}

// Loading a plan's items and saving them again gives the same objects: the camera and speed
// items fold into the sections of their waypoint (and the mission start) and come back out.
void tst_SimpleMissionItem::planItemsRoundTrip()
{
    QFETCH(QByteArray, items);
    QFETCH(int, visualItems);
    QFETCH(int, savedSpeedIndex);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    const QJsonArray original = _array(items);
    QString error;
    QVERIFY2(_loadItems(plan, original, error), qPrintable(error));
    QCOMPARE(plan.master->missionController()->visualItems()->count(), visualItems);

    // A terrain-frame item shows its height above sea level again once the terrain under it
    // has been looked up.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(QJsonDocument(_saveItems(plan)).toJson()),
                              QString::fromUtf8(QJsonDocument(original).toJson()), 10000);

    // The waypoint's sections, kept as its commands until its editor asks for them, show what
    // they took, and only a change made there changes the item.
    auto *waypoint = plan.master->missionController()->visualItems()->value<SimpleMissionItem *>(1);
    QVERIFY(waypoint);
    QCOMPARE(waypoint->lastSequenceNumber() > waypoint->sequenceNumber(), savedSpeedIndex >= 0);
    if (savedSpeedIndex >= 0) {
        waypoint->setDirty(false);
        QCOMPARE(waypoint->cameraSectionObject()->gimbalPitch()->rawValue().toDouble(), -45.0);
        QVERIFY(waypoint->speedSectionObject()->specifyFlightSpeed());
        QCOMPARE(waypoint->speedSectionObject()->flightSpeed()->rawValue().toDouble(), 9.0);
        QVERIFY(!waypoint->dirty());
        QCOMPARE(QString::fromUtf8(QJsonDocument(_saveItems(plan)).toJson()), QString::fromUtf8(QJsonDocument(original).toJson()));
        waypoint->speedSectionObject()->flightSpeed()->setRawValue(11.0);
        QVERIFY(waypoint->dirty());
        QCOMPARE(_saveItems(plan).at(savedSpeedIndex).toObject().value("params").toArray().at(1).toDouble(), 11.0);
    }
}

void tst_SimpleMissionItem::badPlanItemsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("error");

    QTest::newRow("altitude without mode")
        << QByteArray(R"({"Altitude": 50, "AMSLAltAboveTerrain": null, "type": "SimpleItem", "autoContinue": true, "command": 16,
            "frame": 3, "params": [0, 0, 0, 0, 47, 8, 50]})")
        << QStringLiteral("The following required keys are missing: AltitudeMode");
    QTest::newRow("mode of the wrong type")
        << QByteArray(R"({"Altitude": 50, "AltitudeMode": "relative", "AMSLAltAboveTerrain": null, "type": "SimpleItem",
            "autoContinue": true, "command": 16, "frame": 3, "params": [0, 0, 0, 0, 47, 8, 50]})")
        << QStringLiteral("Incorrect value type - key:type:expected AltitudeMode:String:Double");
    QTest::newRow("mode out of range")
        << QByteArray(R"({"Altitude": 50, "AltitudeMode": 7, "AMSLAltAboveTerrain": null, "type": "SimpleItem",
            "autoContinue": true, "command": 16, "frame": 3, "params": [0, 0, 0, 0, 47, 8, 50]})")
        << QStringLiteral("Value 7 of key AltitudeMode is not a valid altitude frame");
    QTest::newRow("damaged latitude")
        << QByteArray(R"({"Altitude": 50, "AltitudeMode": 1, "AMSLAltAboveTerrain": null, "type": "SimpleItem",
            "autoContinue": true, "command": 16, "frame": 3, "params": [0, 0, 0, 0, "47", 8, 50]})")
        << QStringLiteral("Param 5 incorrect type 3, must be double or null");
}

void tst_SimpleMissionItem::badPlanItemsChangeNothing()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, error);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *simple = new SimpleMissionItem(plan.master, false, true);
    QString loadError;
    QVERIFY(!simple->load(QJsonDocument::fromJson(item).object(), 3, loadError));
    QCOMPARE(loadError, error);
    QCOMPARE(simple->missionItem()->command(), 16);
    QCOMPARE(simple->missionItem()->param5(), 0.0);
    QCOMPARE(simple->missionItem()->sequenceNumber(), 0);
    delete simple;
}

// A calculated-above-terrain item is not ready to save until the terrain height under it is
// known; then param 7 holds terrain height + altitude.
void tst_SimpleMissionItem::calcAboveTerrainWaitsForTerrain()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, true);
    QString error;
    QVERIFY2(item->load(QJsonDocument::fromJson(R"({"AMSLAltAboveTerrain": null, "Altitude": 50, "AltitudeMode": 3,
        "type": "SimpleItem", "autoContinue": true, "command": 16, "frame": 0, "params": [0, 0, 0, null, 47.3, 8.5, null]})").object(), 1, error),
             qPrintable(error));
    QVERIFY(std::isnan(item->missionItem()->param7()));
    QCOMPARE(item->readyForSaveState(), VisualMissionItem::NotReadyForSaveTerrain);

    QTRY_COMPARE_WITH_TIMEOUT(item->missionItem()->param7(), 150.0, 10000);
    QCOMPARE(item->amslAltAboveTerrain()->rawValue().toDouble(), 150.0);
    QCOMPARE(item->readyForSaveState(), VisualMissionItem::ReadyForSave);
    QCOMPARE(item->amslEntryAlt(), 150.0);

    // Back to relative: MAV_FRAME 3 and the altitude itself.
    item->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameRelative);
    QCOMPARE(item->missionItem()->frame(), 3);
    QCOMPARE(item->missionItem()->param7(), 50.0);

    // Terrain frame: param 7 stays the altitude, the AMSL altitude follows the terrain.
    item->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameTerrain);
    QCOMPARE(item->missionItem()->frame(), 10);
    QCOMPARE(item->missionItem()->param7(), 50.0);
    QCOMPARE(item->amslAltAboveTerrain()->rawValue().toDouble(), 150.0);
    delete item;
}

void tst_SimpleMissionItem::frameFromTextLineAndFromVehicle()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QString line = QStringLiteral("1\t0\t10\t16\t0\t0\t0\t0\t47.3\t8.5\t40\t1");
    QTextStream stream(&line);
    auto *fromText = new SimpleMissionItem(plan.master, false, true);
    QVERIFY(fromText->load(stream));
    QCOMPARE(fromText->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
    QCOMPARE(fromText->missionItem()->frame(), 10);
    QCOMPARE(fromText->altitude()->rawValue().toDouble(), 40.0);
    QVERIFY(!fromText->dirty());

    auto *fromVehicle = new SimpleMissionItem(plan.master, false, *fromText->missionItem());
    QCOMPARE(fromVehicle->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameTerrain));
    QVERIFY(!fromVehicle->dirty());

    QString damaged = QStringLiteral("1\t0\t3\t16\t0\t0\t0\t0\tx\t8.5\t40\t1");
    QTextStream damagedStream(&damaged);
    auto *refused = new SimpleMissionItem(plan.master, false, true);
    QVERIFY(!refused->load(damagedStream));
    delete fromText;
    delete fromVehicle;
    delete refused;
}

// A waypoint whose camera section adds two items saves three objects, numbered on; only the
// first carries the altitude keys. The upload list is the same three items.
void tst_SimpleMissionItem::sectionItemsNumberedAfterTheirOwner()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCoordinate(QGeoCoordinate(47.3, 8.5));
    item->setSequenceNumber(4);
    QSignalSpy lastSpy(item, &VisualMissionItem::lastSequenceNumberChanged);
    item->cameraSectionObject()->cameraAction()->setRawValue(CameraSection::StopTakingPhotos);
    QCOMPARE(item->lastSequenceNumber(), 6);
    QVERIFY(!lastSpy.isEmpty());
    QCOMPARE(lastSpy.last().at(0).toInt(), 6);
    QVERIFY(item->dirty());

    QJsonArray saved;
    item->save(saved);
    QCOMPARE(saved.count(), 3);
    for (int i = 0; i < 3; i++) {
        const QJsonObject object = saved[i].toObject();
        QCOMPARE(object.value(QStringLiteral("doJumpId")).toInt(), 4 + i);
        QCOMPARE(object.contains(QStringLiteral("AltitudeMode")), i == 0);
    }

    QList<MissionItem *> upload;
    item->appendMissionItems(upload, item);
    QCOMPARE(upload.count(), 3);
    QCOMPARE(upload[1]->command(), 206);
    QCOMPARE(upload[2]->command(), 2001);
    QCOMPARE(upload[2]->sequenceNumber(), 6);
    delete item;
}

void tst_SimpleMissionItem::newCommandDefaults()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    plan.master->missionController()->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);

    // Before any map centre was given a coordinate command has no position.
    auto *item = new SimpleMissionItem(plan.master, false, false);
    QVERIFY(!item->coordinate().isValid());
    QVERIFY(!item->dirty());

    item->setCommand(112);
    QCOMPARE(item->missionItem()->param1(), 30.0);
    QCOMPARE(item->missionItem()->param5(), 0.0);
    QCOMPARE(item->missionItem()->param7(), 0.0);
    QCOMPARE(item->missionItem()->frame(), 2);
    QCOMPARE(item->specifiesAltitude(), false);

    item->setMapCenterHintForCommandChange(QGeoCoordinate(47.1, 8.5));
    item->setCommand(16);
    QCOMPARE(item->missionItem()->param5(), 47.1);
    QCOMPARE(item->missionItem()->param6(), 8.5);
    QCOMPARE(item->altitude()->rawValue().toDouble(), 50.0);
    QCOMPARE(item->missionItem()->param7(), 50.0);
    QCOMPARE(item->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
    QCOMPARE(item->missionItem()->frame(), 0);
    QCOMPARE(item->missionItem()->param2(), 0.0);
    QVERIFY(item->missionItem()->autoContinue());
    QVERIFY(std::isnan(item->missionItem()->param4()));
    QVERIFY(item->cameraSectionObject()->available());

    // The ROI keeps the position and lies on the ground; its sections are not offered.
    item->setCommand(195);
    QCOMPARE(item->missionItem()->param5(), 47.1);
    QCOMPARE(item->missionItem()->param7(), 0.0);
    QVERIFY(!item->cameraSectionObject()->available());

    // The raw command choice changes the command the same way.
    item->missionItem()->commandFact()->setRawValue(16);
    QVERIFY(item->cameraSectionObject()->available());
    delete item;
}

void tst_SimpleMissionItem::editingFacts_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("rawEdit");
    QTest::addColumn<QStringList>("lists");

    // text | text advanced | NaN | NaN advanced | choice | choice advanced
    QTest::newRow("generic waypoint") << int(MAV_AUTOPILOT_GENERIC) << 16 << false
                                      << QStringList{"", "Hold,Acceptance,Pass Radius", "", "Yaw", "", ""};
    QTest::newRow("PX4 waypoint") << int(MAV_AUTOPILOT_PX4) << 16 << false << QStringList{"", "Hold", "", "Yaw", "", ""};
    QTest::newRow("generic land") << int(MAV_AUTOPILOT_GENERIC) << 21 << false
                                  << QStringList{"Abort Alt", "", "", "Yaw", "Precision Land", ""};
    QTest::newRow("ArduPilot land") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 21 << false
                                    << QStringList{"", "", "", "", "Precision Land", ""};
    QTest::newRow("delay") << int(MAV_AUTOPILOT_GENERIC) << 112 << false << QStringList{"Delay", "", "", "", "", ""};
    QTest::newRow("change speed") << int(MAV_AUTOPILOT_GENERIC) << 178 << false
                                  << QStringList{"Speed,Throttle", "", "", "", "Speed Type", ""};
    QTest::newRow("raw waypoint") << int(MAV_AUTOPILOT_GENERIC) << 16 << true
                                  << QStringList{"Param1,Param2,Param3,Param4,Lat/X,Lon/Y,Alt/Z", "", "", "", ",", ""};
    QTest::newRow("unknown command") << int(MAV_AUTOPILOT_GENERIC) << 31000 << false
                                     << QStringList{"Param1,Param2,Param3,Param4,Lat/X,Lon/Y,Alt/Z", "", "", "", ",", ""};
}

// The editor's fields per command and firmware, friendly and raw.
void tst_SimpleMissionItem::editingFacts()
{
    QFETCH(int, firmware);
    QFETCH(int, command);
    QFETCH(bool, rawEdit);
    QFETCH(QStringList, lists);

    MissionTestSupport::Plan plan(static_cast<MAV_AUTOPILOT>(firmware), MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCommand(command);
    item->setRawEdit(rawEdit);
    QCOMPARE(item->rawEdit(), rawEdit || (command == 31000));
    QCOMPARE(item->friendlyEditAllowed(), command != 31000);

    QmlObjectListModel *models[] = {item->textFieldFacts(), item->textFieldFactsAdvanced(), item->nanFacts(),
                                    item->nanFactsAdvanced(), item->comboboxFacts(), item->comboboxFactsAdvanced()};
    for (int i = 0; i < 6; i++) {
        QCOMPARE(_names(models[i]).join(QLatin1Char(',')), lists[i]);
    }
    if (item->rawEdit()) {
        QCOMPARE(item->comboboxFacts()->value<Fact *>(0), item->missionItem()->commandFact());
        QCOMPARE(item->comboboxFacts()->value<Fact *>(1), item->missionItem()->frameFact());
    }
    // Building the lists is no edit.
    item->setDirty(false);
    item->setRawEdit(!item->rawEdit());
    item->setRawEdit(!item->rawEdit());
    QVERIFY(!item->dirty());
    delete item;
}

void tst_SimpleMissionItem::autoContinueOffFallsBackToRawEditing()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    QVERIFY(!item->rawEdit());
    // The editor has the lists (they are built when first asked for).
    QCOMPARE(_names(item->textFieldFactsAdvanced()), (QStringList{"Hold", "Acceptance", "Pass Radius"}));
    QSignalSpy friendlySpy(item, &SimpleMissionItem::friendlyEditAllowedChanged);

    item->missionItem()->setAutoContinue(false);
    QCOMPARE(friendlySpy.count(), 1);
    QVERIFY(!friendlySpy.at(0).at(0).toBool());
    QVERIFY(item->rawEdit());
    // The lists keep their content until the next rebuild.
    QCOMPARE(_names(item->textFieldFactsAdvanced()), (QStringList{"Hold", "Acceptance", "Pass Radius"}));
    item->setPreviousVTOLMode(MOXMAVLink::VehicleClassMultiRotor);
    QCOMPARE(item->textFieldFacts()->count(), 7);
    QCOMPARE(item->comboboxFacts()->count(), 2);

    // A frame the friendly editor cannot express does the same.
    auto *other = new SimpleMissionItem(plan.master, false, false);
    other->missionItem()->setFrame(6);
    QVERIFY(!other->friendlyEditAllowed());
    delete item;
    delete other;
}

void tst_SimpleMissionItem::rawAltitudeEditKeptBySaveAndLoad()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QmlObjectListModel *visualItems = plan.master->missionController()->visualItems();
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCoordinate(QGeoCoordinate(47.39, 8.54, 0));
    item->altitude()->setRawValue(30.0);
    visualItems->append(item);
    item->setRawEdit(true);
    QCOMPARE(_names(item->textFieldFacts()).last(), QStringLiteral("Alt/Z"));

    // The operator types 45 into Alt/Z: the altitude the editor and the list show follows.
    item->textFieldFacts()->value<Fact *>(6)->setRawValue(45.0);
    QCOMPARE(item->missionItem()->param7(), 45.0);
    QCOMPARE(item->altitude()->rawValue().toDouble(), 45.0);

    // Saved and loaded again, the plan keeps it.
    const QJsonArray saved = _saveItems(plan);
    MissionTestSupport::Plan reloaded(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QString error;
    QVERIFY2(_loadItems(reloaded, saved, error), qPrintable(error));
    auto *loaded = reloaded.master->missionController()->visualItems()->value<SimpleMissionItem *>(1);
    QVERIFY(loaded);
    QCOMPARE(loaded->missionItem()->param7(), 45.0);
    QCOMPARE(loaded->altitude()->rawValue().toDouble(), 45.0);

    // The frame chosen raw moves the altitude frame along, and a saved plan keeps it too.
    item->missionItem()->setFrame(0);
    QCOMPARE(item->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
    QCOMPARE(item->missionItem()->param7(), 45.0);
    {
        MissionTestSupport::Plan again(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        QVERIFY2(_loadItems(again, _saveItems(plan), error), qPrintable(error));
        auto *absolute = again.master->missionController()->visualItems()->value<SimpleMissionItem *>(1);
        QCOMPARE(absolute->missionItem()->frame(), 0);
        QCOMPARE(absolute->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
    }
    item->missionItem()->setFrame(3);
    QCOMPARE(item->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameRelative));

    // In the calculated frame param 7 is derived, and the altitude above terrain stays.
    item->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain);
    QTRY_COMPARE(item->missionItem()->param7(), 145.0);
    QCOMPARE(item->altitude()->rawValue().toDouble(), 45.0);
    QCOMPARE(item->missionItem()->frame(), 0);
    QCOMPARE(item->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain));
}

void tst_SimpleMissionItem::loiterAndWaypointDetails()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_FIXED_WING);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    QCOMPARE(item->waypointHoldTime(), (Fact *)nullptr); // hidden for fixed wing
    QCOMPARE(item->waypointAcceptanceRadius(), item->missionItem()->param2Fact());
    QVERIFY(std::isnan(item->loiterRadius()));

    item->setCommand(31);
    QVERIFY(item->isLoiterItem());
    QVERIFY(item->showLoiterRadius());
    item->setLoiterRadius(80);
    QCOMPARE(item->missionItem()->param2(), 80.0);
    QCOMPARE(item->waypointAcceptanceRadius(), (Fact *)nullptr);

    item->setCommand(18);
    QSignalSpy radiusSpy(item, &SimpleMissionItem::loiterRadiusChanged);
    item->setLoiterRadius(60);
    QCOMPARE(item->missionItem()->param3(), 60.0);
    QCOMPARE(radiusSpy.count(), 1);

    MissionTestSupport::Plan copter(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *copterItem = new SimpleMissionItem(copter.master, false, false);
    QCOMPARE(copterItem->waypointHoldTime(), copterItem->missionItem()->param1Fact());
    copterItem->setRawEdit(true);
    QCOMPARE(copterItem->waypointHoldTime(), (Fact *)nullptr);
    copterItem->setCommand(17);
    QVERIFY(!copterItem->showLoiterRadius());
    delete item;
    delete copterItem;
}

void tst_SimpleMissionItem::smallRules()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCoordinate(QGeoCoordinate(47.0, 8.0));

    // Same position with another altitude: nothing.
    QSignalSpy coordinateSpy(item, &VisualMissionItem::coordinateChanged);
    item->setCoordinate(QGeoCoordinate(47.0, 8.0, 500));
    QCOMPARE(coordinateSpy.count(), 0);

    // Landings keep their altitude when an altitude is applied to all.
    item->applyNewAltitude(80);
    QCOMPARE(item->missionItem()->param7(), 80.0);
    for (const int land : {21, 85}) {
        item->setCommand(land);
        item->applyNewAltitude(120);
        QCOMPARE(item->missionItem()->param7(), 0.0);
    }

    // Clearing a clean item still says so.
    item->setDirty(false);
    QSignalSpy dirtySpy(item, &VisualMissionItem::dirtyChanged);
    item->setDirty(false);
    QCOMPARE(dirtySpy.count(), 1);
    QVERIFY(!dirtySpy.at(0).at(0).toBool());

    // A command without metadata.
    TestLogCapture capture;
    item->missionItem()->commandFact()->setRawValue(31000);
    QCOMPARE(item->commandName(), QStringLiteral("Unknown: 31000"));
    QVERIFY(capture.contains(QStringLiteral("Request for command name on unknown command"), QtWarningMsg));

    // Distance setters announce only real changes, NaN included.
    item->setDistance(std::numeric_limits<double>::quiet_NaN());
    QSignalSpy distanceSpy(item, &VisualMissionItem::distanceChanged);
    item->setDistance(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(distanceSpy.count(), 0);
    delete item;
}

// A burst of moves costs one lookup; an unplaced item, boats and submarines never look up,
// and in the fly view only terrain-frame items do.
void tst_SimpleMissionItem::terrainLookupDebouncedAndSkipped()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GROUND_ROVER);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCoordinate(QGeoCoordinate(12.10, 8.10));
    item->setCoordinate(QGeoCoordinate(12.11, 8.11));
    item->setCoordinate(QGeoCoordinate(12.12, 8.12));
    QTRY_COMPARE_WITH_TIMEOUT(item->terrainAltitude(), 100.0, 10000);
    QCOMPARE(_requestsFor(12.10), 0);
    QCOMPARE(_requestsFor(12.11), 0);
    QCOMPARE(_requestsFor(12.12), 1);

    // Exactly (0, 0): an unplaced item keeps what it has and asks nothing.
    item->setCoordinate(QGeoCoordinate(0.0, 0.0));
    QCOMPARE(item->terrainAltitude(), 100.0);

    // Boats and submarines: no lookup at all. The rover above did look up.
    for (const MAV_TYPE type : {MAV_TYPE_SURFACE_BOAT, MAV_TYPE_SUBMARINE}) {
        MissionTestSupport::Plan water(MAV_AUTOPILOT_GENERIC, type);
        auto *boatItem = new SimpleMissionItem(water.master, false, false);
        boatItem->setCoordinate(QGeoCoordinate(12.2, 8.2));
        delete boatItem;
    }
    // Fly view: a relative item asks nothing, a terrain-frame item does.
    auto *flyRelative = new SimpleMissionItem(plan.master, true, MissionItem(1, 16, 3, 0, 0, 0, 0, 12.3, 8.3, 20, true, false));
    auto *flyTerrain = new SimpleMissionItem(plan.master, true, MissionItem(2, 16, 10, 0, 0, 0, 0, 12.4, 8.4, 20, true, false));
    QTRY_COMPARE_WITH_TIMEOUT(flyTerrain->terrainAltitude(), 100.0, 10000);
    QVERIFY(std::isnan(flyRelative->terrainAltitude()));
    QCOMPARE(_requestsFor(12.2), 0);
    QCOMPARE(_requestsFor(12.3), 0);
    QCOMPARE(_requestsFor(12.4), 1);
    delete item;
    delete flyRelative;
    delete flyTerrain;
}

void tst_SimpleMissionItem::terrainLookupFailure()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    _terrain->fail = true;
    item->setCoordinate(QGeoCoordinate(46.0, 7.0));
    QTRY_VERIFY_WITH_TIMEOUT(item->terrainQueryFailed(), 10000);
    QVERIFY(std::isnan(item->terrainAltitude()));

    _terrain->fail = false;
    QSignalSpy failedSpy(item, &VisualMissionItem::terrainQueryFailedChanged);
    item->setCoordinate(QGeoCoordinate(46.1, 7.1));
    QCOMPARE(failedSpy.count(), 1);
    QVERIFY(!item->terrainQueryFailed());
    QTRY_COMPARE_WITH_TIMEOUT(item->terrainAltitude(), 100.0, 10000);
    delete item;
}

void tst_SimpleMissionItem::amslAltitudesFollowHome()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setCoordinate(QGeoCoordinate(47.001, 8.001));
    QCOMPARE(item->amslEntryAlt(), 450.0);

    QSignalSpy amslSpy(item, &VisualMissionItem::amslEntryAltChanged);
    plan.settingsItem->plannedHomePositionAltitude()->setRawValue(410.0);
    QVERIFY(!amslSpy.isEmpty());
    QCOMPARE(amslSpy.last().at(0).toDouble(), 460.0);

    // Without a settings item a relative altitude has no AMSL value.
    PlanMasterController bare(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *loose = new SimpleMissionItem(&bare, false, false);
    QVERIFY(std::isnan(loose->amslEntryAlt()));
    delete item;
    delete loose;
}

void tst_SimpleMissionItem::homeMovesOnlyRelativeAltitudes_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("altitudeMoves");
    QTest::addColumn<int>("announcements");
    QTest::newRow("relative, home altitude moved") << int(MOXAltitudeFrame::AltitudeFrameRelative) << true << 1;
    QTest::newRow("relative, home moved level") << int(MOXAltitudeFrame::AltitudeFrameRelative) << false << 0;
    QTest::newRow("absolute, home altitude moved") << int(MOXAltitudeFrame::AltitudeFrameAbsolute) << true << 0;
    QTest::newRow("terrain, home altitude moved") << int(MOXAltitudeFrame::AltitudeFrameTerrain) << true << 0;
}

void tst_SimpleMissionItem::homeMovesOnlyRelativeAltitudes()
{
    // The home announcement reaches every item of a plan: only an item whose AMSL altitude
    // really moved passes it on (thousands of items would otherwise each tell their lines,
    // views and the plan's figures).
    QFETCH(int, frame);
    QFETCH(bool, altitudeMoves);
    QFETCH(int, announcements);
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));
    auto *item = new SimpleMissionItem(plan.master, false, false);
    item->setAltitudeFrame(frame);
    item->setCoordinate(QGeoCoordinate(47.001, 8.001));
    QSignalSpy entrySpy(item, &VisualMissionItem::amslEntryAltChanged);
    QSignalSpy exitSpy(item, &VisualMissionItem::amslExitAltChanged);
    QSignalSpy homeSpy(plan.master->missionController(), &MissionController::plannedHomePositionChanged);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.002, 8.002, altitudeMoves ? 420 : 400));
    QVERIFY(!homeSpy.isEmpty());
    QCOMPARE(entrySpy.count(), announcements);
    QCOMPARE(exitSpy.count(), announcements);
    if (announcements > 0) {
        QCOMPARE(entrySpy.last().at(0).toDouble(), item->amslEntryAlt());
        QCOMPARE(item->amslEntryAlt(), 470.0);
    }
    // The same announcement again changes nothing.
    entrySpy.clear();
    emit plan.master->missionController()->plannedHomePositionChanged(plan.master->missionController()->plannedHomePosition());
    QCOMPARE(entrySpy.count(), 0);
    delete item;
}

void tst_SimpleMissionItem::vtolModeKeepsFactsOfTheSameCommand()
{
    // A multirotor's waypoint reads the same in every VTOL mode: the mission's figures set the
    // mode on every item, and rebuilding thousands of editors for it held the program.
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, false);
    const QStringList names = _names(item->textFieldFacts());
    QSignalSpy detailsSpy(item, &SimpleMissionItem::waypointDetailsChanged);
    QSignalSpy resetSpy(item->textFieldFacts(), &QAbstractItemModel::modelReset);
    item->setPreviousVTOLMode(MOXMAVLink::VehicleClassFixedWing);
    item->setPreviousVTOLMode(MOXMAVLink::VehicleClassMultiRotor);
    QCOMPARE(detailsSpy.count(), 0);
    QCOMPARE(resetSpy.count(), 0);
    QCOMPARE(_names(item->textFieldFacts()), names);
    // Another editing mode is another editor.
    item->setRawEdit(true);
    QCOMPARE(item->textFieldFacts()->count(), 7);
    delete item;
}

// A downloaded item gets its editor's fields when something first looks at them: building them
// is no edit and announces nothing, and they describe the item's command as it is then.
void tst_SimpleMissionItem::downloadedItemBuildsEditorFactsWhenAsked()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, MissionItem(1, 16, 3, 5, 2, 0, 0, 12.3, 8.3, 20, true, false));
    QSignalSpy detailsSpy(item, &SimpleMissionItem::waypointDetailsChanged);
    QSignalSpy dirtySpy(item, &VisualMissionItem::dirtyChanged);
    item->setCommand(19); // loiter for a time, before anything looked
    detailsSpy.clear();
    dirtySpy.clear();
    item->setDirty(false);
    const double time = item->missionItem()->param1();

    QCOMPARE(_names(item->textFieldFacts()).value(0), QStringLiteral("Time"));
    QCOMPARE(item->missionItem()->param1Fact()->name(), QStringLiteral("Time"));
    QCOMPARE(item->waypointHoldTime(), (Fact *)nullptr);
    QCOMPARE(detailsSpy.count(), 0);
    QVERIFY(!item->dirty());
    QCOMPARE(item->missionItem()->param1(), time);
    delete item;
}

void tst_SimpleMissionItem::factsMadeForTheEditorDriveTheItem_data()
{
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("value");
    QTest::newRow("latitude") << "param5" << 12.5;
    QTest::newRow("hold time") << "param1" << 7.0;
    QTest::newRow("altitude (param 7)") << "param7" << 35.0;
    QTest::newRow("altitude") << "altitude" << 45.0;
    QTest::newRow("frame") << "frame" << 0.0;
    QTest::newRow("command") << "command" << 19.0;
}

// A downloaded item holds its values as plain numbers until the editor asks for its facts; from
// then on a change made through a fact reaches the item as one made through the item does.
void tst_SimpleMissionItem::factsMadeForTheEditorDriveTheItem()
{
    QFETCH(QString, fact);
    QFETCH(double, value);
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *item = new SimpleMissionItem(plan.master, false, MissionItem(1, 16, 3, 5, 2, 0, 0, 12.3, 8.3, 20, true, false));
    QVERIFY(!item->missionItem()->hasFacts());
    QSignalSpy dirtySpy(item, &VisualMissionItem::dirtyChanged);
    QSignalSpy coordinateSpy(item, &VisualMissionItem::coordinateChanged);
    QSignalSpy entrySpy(item, &VisualMissionItem::entryCoordinateChanged);
    QSignalSpy delaySpy(item, &VisualMissionItem::additionalTimeDelayChanged);
    QSignalSpy amslSpy(item, &VisualMissionItem::amslEntryAltChanged);
    QSignalSpy exitAmslSpy(item, &VisualMissionItem::amslExitAltChanged);
    QSignalSpy frameSpy(item, &SimpleMissionItem::altitudeFrameChanged);
    QSignalSpy commandSpy(item, &SimpleMissionItem::commandChanged);
    QVERIFY(!item->textFieldFactsAdvanced()->isEmpty());
    QVERIFY(item->missionItem()->hasFacts());
    dirtySpy.clear();

    MissionItem *missionItem = item->missionItem();
    const QHash<QString, Fact *> facts{{"param1", missionItem->param1Fact()}, {"param5", missionItem->param5Fact()},
                                       {"param7", missionItem->param7Fact()}, {"altitude", item->altitude()},
                                       {"frame", missionItem->frameFact()}, {"command", missionItem->commandFact()}};
    facts.value(fact)->setRawValue(value);
    QVERIFY(item->dirty());
    QVERIFY(!dirtySpy.isEmpty());
    if (fact == QLatin1String("param5")) {
        QCOMPARE(coordinateSpy.count(), 1);
        QCOMPARE(entrySpy.count(), 1);
        QCOMPARE(item->coordinate().latitude(), value);
    } else if (fact == QLatin1String("param1")) {
        QCOMPARE(delaySpy.count(), 1);
        QCOMPARE(item->additionalTimeDelay(), value);
    } else if (fact == QLatin1String("param7") || fact == QLatin1String("altitude")) {
        // The altitude and param 7 follow each other; the heights above sea level are announced.
        QCOMPARE(item->altitudeValue(), value);
        QCOMPARE(item->missionItem()->param7(), value);
        QVERIFY(amslSpy.count() >= 1);
        QCOMPARE(exitAmslSpy.count(), amslSpy.count());
    } else if (fact == QLatin1String("frame")) {
        QCOMPARE(frameSpy.count(), 1);
        QCOMPARE(item->altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameAbsolute));
    } else {
        QCOMPARE(commandSpy.count(), 1);
        QCOMPARE(item->abbreviation(), QStringLiteral("Loiter"));
        QCOMPARE(_names(item->textFieldFacts()).value(0), QStringLiteral("Time"));
        QVERIFY(item->cameraSectionObject());
    }
    delete item;
}

void tst_SimpleMissionItem::failedLookupOfUnknownHeightChangesNothing()
{
    // Every new item looks its terrain up; a failing server must not make each of them ask for
    // the mission's figures again with the height still unknown.
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    _terrain->fail = true;
    auto *item = new SimpleMissionItem(plan.master, false, false);
    QSignalSpy heightSpy(item, &VisualMissionItem::terrainAltitudeChanged);
    item->setCoordinate(QGeoCoordinate(46.0, 7.0));
    QTRY_VERIFY_WITH_TIMEOUT(item->terrainQueryFailed(), 10000);
    QCOMPARE(heightSpy.count(), 0);

    // A known height that is lost again is announced both ways.
    _terrain->fail = false;
    item->setCoordinate(QGeoCoordinate(46.1, 7.1));
    QTRY_COMPARE_WITH_TIMEOUT(item->terrainAltitude(), 100.0, 10000);
    QCOMPARE(heightSpy.count(), 1);
    _terrain->fail = true;
    item->setCoordinate(QGeoCoordinate(46.2, 7.2));
    QCOMPARE(heightSpy.count(), 2);
    QVERIFY(std::isnan(heightSpy.last().at(0).toDouble()));
    QTRY_VERIFY_WITH_TIMEOUT(item->terrainQueryFailed(), 10000);
    QCOMPARE(heightSpy.count(), 2);
    delete item;
}

namespace {

// The signals a plan's item says its plan announces, and its announcers' announcements, in the
// order they came.
class AnnouncementLog : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        const QObject *sender = nullptr;
        int signal = -1;
    };
    QList<Entry> entries;

    void follow(const QObject *item, const SharedChangeAnnouncement *shared)
    {
        const int slot = metaObject()->indexOfSlot("record()");
        const QMetaObject *type = item->metaObject();
        for (int signal = 0; signal < type->methodCount(); ++signal) {
            const QMetaMethod method = type->method(signal);
            if (method.methodType() != QMetaMethod::Signal) {
                continue;
            }
            if (QObject *announcer = shared->announcerOf(method)) {
                (void) QMetaObject::connect(item, signal, this, slot);
                if (!_announcers.contains(announcer)) {
                    _announcers << announcer;
                    (void) QMetaObject::connect(announcer, announcer->metaObject()->indexOfSignal("objectsChanged()"), this, slot);
                }
            }
        }
    }
    int announcerCount() const { return int(_announcers.size()); }

public slots:
    void record() { entries.append({sender(), senderSignalIndex()}); }

private:
    QList<const QObject *> _announcers;
};

} // namespace

void tst_SimpleMissionItem::announcedSignalsAreAnnounced_data()
{
    QTest::addColumn<int>("edit");
    QTest::newRow("moved") << 0;
    QTest::newRow("its altitude") << 1;
    QTest::newRow("its altitude frame") << 2;
    QTest::newRow("its command") << 3;
    QTest::newRow("the home's altitude") << 4;
    QTest::newRow("the ground's height looked up") << 5;
    QTest::newRow("made current") << 6;
}

// Views of a plan's thousands of items follow what the plan announces instead of each item's
// signals: every signal an item says its plan announces is followed by its announcer's
// announcement, whatever the edit.
void tst_SimpleMissionItem::announcedSignalsAreAnnounced()
{
    QFETCH(int, edit);
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));
    MissionController *mission = plan.master->missionController();
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.001, 8.001), -1, false);
    auto *item = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(QGeoCoordinate(47.002, 8.002), -1, false));
    QVERIFY(item);
    if (edit == 5) {
        QTRY_VERIFY(!std::isnan(item->terrainAltitude()));
    }
    AnnouncementLog log;
    log.follow(item, item);
    // The place, the heights.
    QCOMPARE(log.announcerCount(), 2);

    switch (edit) {
    case 0:
        item->setCoordinate(QGeoCoordinate(47.003, 8.003));
        break;
    case 1:
        item->altitude()->setRawValue(80.0);
        break;
    case 2:
        item->setAltitudeFrame(MOXAltitudeFrame::AltitudeFrameAbsolute);
        break;
    case 3:
        item->setCommand(MAV_CMD_NAV_LAND);
        break;
    case 4:
        plan.settingsItem->plannedHomePositionAltitude()->setRawValue(410.0);
        break;
    case 5:
        _terrain->heightAt = [](const QGeoCoordinate &) { return 120.0; };
        item->setCoordinate(QGeoCoordinate(47.004, 8.004));
        QTRY_COMPARE(item->terrainAltitude(), 120.0);
        break;
    case 6:
        item->setIsCurrentItem(true);
        break;
    }
    int announced = 0;
    for (qsizetype i = 0; i < log.entries.size(); ++i) {
        const AnnouncementLog::Entry &entry = log.entries.at(i);
        if (entry.sender != item) {
            continue;
        }
        ++announced;
        const QMetaMethod signal = item->metaObject()->method(entry.signal);
        const QObject *announcer = item->announcerOf(signal);
        const bool followed = std::any_of(log.entries.cbegin() + i + 1, log.entries.cend(),
                                          [announcer](const AnnouncementLog::Entry &later) { return later.sender == announcer; });
        QVERIFY2(followed, signal.methodSignature().constData());
    }
    QVERIFY(announced > 0);
}

QTEST_GUILESS_MAIN(tst_SimpleMissionItem)
#include "tst_SimpleMissionItem.moc"
