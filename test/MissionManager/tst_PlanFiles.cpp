// Plan files of the plan master controller: save and load round trips of mission, geofence and
// rally points, the file name rules, legacy text missions, and bad files (malformed, truncated,
// of a newer or older version, huge, with broken sections): each gives a clear message and
// leaves the plan in memory and the files on disk as they were.

#include "MoxTestPaths.h"
#include "CorridorScanComplexItem.h"
#include "EventLoopShare.h"
#include "GeoFenceController.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "MissionTestSupport.h"
#include "PlanFileReader.h"
#include "QmlObjectListModel.h"
#include "RallyPointController.h"
#include "SimpleMissionItem.h"
#include "SurveyComplexItem.h"
#include "TestLogCapture.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

using MissionTestSupport::Plan;

namespace tst_PlanFiles_helpers {

// A file that cannot be opened gives the same empty array as a file with no bytes, so a caller
// comparing contents needs a non-empty side to compare with.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing alone truncates a file already there. The QFile is closed, and so flushed,
// when it goes out of scope, which puts the bytes on disk before the caller goes on to load them.
// A folder that does not exist makes the open fail and gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && (file.write(bytes) == bytes.size());
}

// A plan with a takeoff, three waypoints, one fence polygon and circle with a return point and
// two rally points.
void fillPlan(PlanMasterController *master)
{
    // Together with the settings item, which holds home, this makes five visual items: home,
    // takeoff and three waypoints. The file stores home apart as plannedHomePosition, so its item
    // list has four entries; roundTrip() relies on both counts.
    MissionController *mission = master->missionController();
    mission->settingsItem()->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
    (void) mission->insertTakeoffItem(QGeoCoordinate(), -1, false);
    // The waypoints lie at latitudes 47.398, 47.399 and 47.400. Being distinct, they let a lost or
    // swapped item show when two saved documents are compared.
    for (int i = 0; i < 3; i++) {
        (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.398 + i * 0.001, 8.546 + i * 0.001), -1, false);
    }
    GeoFencePlanData fence;
    // Three vertices are the fewest a fence polygon may have: a row of badFiles_data() has one
    // with two refused.
    fence.polygons = {{{QGeoCoordinate(47.39, 8.54), QGeoCoordinate(47.41, 8.54), QGeoCoordinate(47.41, 8.56)}, true}};
    fence.circles = {{QGeoCoordinate(47.40, 8.55), 75, false}};
    fence.breachReturn = QGeoCoordinate(47.395, 8.545, 40);
    master->geoFenceController()->setData(fence);
    // The two points use different frames, 3 and 10. roundTrip() looks for the 10 in the second
    // point of the saved file, which would fail if the frame were dropped or replaced by one
    // common value.
    master->rallyPointController()->setPointEntries({{QGeoCoordinate(47.401, 8.551, 30), 3}, {QGeoCoordinate(47.402, 8.552, 20), 10}});
}

// The version argument is that of the whole document; the sections keep their own (2 for mission
// and fence, 3 for rally points), so a test can spoil one without touching the others. Firmware 12
// and vehicle 2 are MAVLink's PX4 and quadrotor. A caller that needs a broken section replaces it
// in the returned object.
QJsonObject planObject(const QJsonArray &items, int version = 1)
{
    return QJsonObject{
        {"fileType", "Plan"},
        {"version", version},
        {"groundStation", "Other station"},
        {"mission", QJsonObject{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2}, {"plannedHomePosition", QJsonArray{47.1, 8.1, 400}}, {"items", items}}},
        {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
        {"rallyPoints", QJsonObject{{"version", 3}, {"points", QJsonArray()}}},
    };
}

// The latitude follows from the id, so a test can tell from the position which item it has: id 3
// lies at 47.103. From an id of about 42,900 the latitude passes 90, so plans meant to load must
// stay below that or bring their own params. The fourth param is null, which is accepted there,
// unlike a null in the position. For a jump (command 177), param1 is the doJumpId to go to.
QJsonObject simpleItem(int doJumpId, int command, double param1 = 0)
{
    return QJsonObject{{"type", "SimpleItem"}, {"command", command}, {"frame", 3}, {"autoContinue", true}, {"doJumpId", doJumpId},
                       {"params", QJsonArray{param1, 0, 0, QJsonValue(), 47.1 + doJumpId * 0.001, 8.1, 30}}};
}

} // namespace tst_PlanFiles_helpers

using namespace tst_PlanFiles_helpers;

// Qt Test runs the private slots in the order they are declared, and calls a slot for each row of
// the slot with the same name and the ending _data, if there is one. A new test must therefore be
// a private slot, and its data slot must keep that name.
class tst_PlanFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTrip_data();
    void roundTrip();
    void fileNames();
    void legacyTextMissions();
    void largePlanBuiltInSteps();
    void largePlanTakenInOverPasses_data();
    void largePlanTakenInOverPasses();
    void badFiles_data();
    void badFiles();
    void largeFileOvertaken_data();
    void largeFileOvertaken();
    void failedSaveKeepsFile();
    void kmlExport();
    void kmlExportPatternAreas();

private:
    // One folder serves all the tests and goes with its contents when the object is destroyed. A
    // test must therefore use file names of its own, or expect to overwrite what an earlier row
    // has left.
    QTemporaryDir _dir;
};

void tst_PlanFiles::initTestCase()
{
    // Runs before the first test and before the data slots, one of which builds a plan itself. If
    // a check fails here, Qt Test skips the tests.
    MissionTestSupport::initApplication("tst_PlanFiles");
    QVERIFY(_dir.isValid());
}

void tst_PlanFiles::roundTrip_data()
{
    QTest::addColumn<int>("firmware");
    // The enum values travel through the table as int, the type of the column, and are cast back
    // where the plan is made.
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4);
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA);
}

// Saved, loaded into another plan of the other firmware, saved again: the same document, the
// loaded plan is clean for saving and due for upload, and the controller vehicle follows the file.
void tst_PlanFiles::roundTrip()
{
    QFETCH(int, firmware);
    Plan source(static_cast<MAV_AUTOPILOT>(firmware), MAV_TYPE_QUADROTOR);
    fillPlan(source.master);
    // The name has no suffix, so that the save must add ".plan", as the next checks expect. The
    // firmware number keeps the two rows apart: PX4 writes round-12.plan and ArduPilot
    // round-3.plan.
    const QString path = _dir.filePath(QStringLiteral("round-%1").arg(firmware));
    QVERIFY(source.master->saveToFile(path));
    QCOMPARE(source.master->currentPlanFile(), path + QStringLiteral(".plan"));
    QVERIFY(!source.master->dirtyForSave());

    const QJsonObject saved = QJsonDocument::fromJson(readFile(path + QStringLiteral(".plan"))).object();
    QCOMPARE(saved.value("fileType").toString(), QStringLiteral("Plan"));
    QCOMPARE(saved.value("version").toInt(), 1);
    // The takeoff and the three waypoints; home is not in the item list.
    QCOMPARE(saved.value("mission").toObject().value("items").toArray().count(), 4);
    QCOMPARE(saved.value("mission").toObject().value("firmwareType").toInt(), firmware);
    QCOMPARE(saved.value("geoFence").toObject().value("breachReturn").toArray(), (QJsonArray{47.395, 8.545, 40}));
    QCOMPARE(saved.value("rallyPoints").toObject().value("points").toArray().at(1).toObject().value("frame").toInt(), 10);

    // The target starts with the other firmware and as a fixed wing. If it matched the file from
    // the start, the two vehicle checks after the load would pass even if the load left the
    // vehicle alone.
    const int other = (firmware == MAV_AUTOPILOT_PX4) ? MAV_AUTOPILOT_ARDUPILOTMEGA : MAV_AUTOPILOT_PX4;
    Plan target(static_cast<MAV_AUTOPILOT>(other), MAV_TYPE_FIXED_WING);
    target.master->loadFromFile(path + QStringLiteral(".plan"));
    QCOMPARE(target.vehicle()->firmwareType(), firmware);
    QCOMPARE(target.vehicle()->vehicleType(), int(MAV_TYPE_QUADROTOR));
    // The four items of the file and the settings item.
    QCOMPARE(target.master->missionController()->visualItems()->count(), 5);
    QCOMPARE(target.master->geoFenceController()->polygons()->count(), 1);
    QCOMPARE(target.master->rallyPointController()->count(), 2);
    QCOMPARE(target.master->currentPlanFile(), path + QStringLiteral(".plan"));
    QVERIFY(!target.master->dirtyForSave());
    QVERIFY(target.master->dirtyForUpload());

    // The objects are compared, not the bytes, so the order of keys and the white space do not
    // matter. This covers the fields that have no check of their own above.
    QCOMPARE(target.master->saveToJson().object(), source.master->saveToJson().object());

    // The same document compressed loads the same.
    QByteArray compressed;
    // Checked by itself, so that a machine without the tool fails here and not with a puzzling
    // load error further down.
    QVERIFY(QFile::exists(QStringLiteral("/usr/bin/gzip")));
    QProcess gzip;
    // With -c gzip writes to its standard output and leaves the plan file where it is. The bytes
    // then go in through loadFromBytes(), so the compression has to be recognised with no file
    // name to go by.
    gzip.start(QStringLiteral("/usr/bin/gzip"), {QStringLiteral("-c"), path + QStringLiteral(".plan")});
    QVERIFY(gzip.waitForFinished(20000));
    compressed = gzip.readAllStandardOutput();
    // A gzip header alone takes 10 bytes, so more than that means there is a body too.
    QVERIFY(compressed.size() > 10);
    Plan fromCompressed(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QString error;
    QVERIFY2(fromCompressed.master->loadFromBytes(compressed, error), qPrintable(error));
    QCOMPARE(fromCompressed.master->saveToJson().object(), source.master->saveToJson().object());
}

void tst_PlanFiles::fileNames()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The dot is in the folder's name, not the file's. A suffix search over the whole path would
    // take ".dot/name" for a suffix and add no ".plan".
    QVERIFY(QDir(_dir.path()).mkpath(QStringLiteral("with.dot")));
    QVERIFY(plan.master->saveToFile(_dir.filePath(QStringLiteral("with.dot/name"))));
    QVERIFY(QFile::exists(_dir.filePath(QStringLiteral("with.dot/name.plan"))));
    // A suffix that is already there is kept: the file is other.json, not other.json.plan.
    QVERIFY(plan.master->saveToFile(_dir.filePath(QStringLiteral("other.json"))));
    QVERIFY(QFile::exists(_dir.filePath(QStringLiteral("other.json"))));
    // Works because the save above has given the plan a current file. An empty name, by contrast,
    // is refused and not taken to mean the current file.
    QVERIFY(plan.master->saveToCurrent());
    QVERIFY(!plan.master->saveToFile(QString()));

    Plan fresh(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // A plan that has been neither saved nor loaded has no current file to save to.
    QVERIFY(!fresh.master->saveToCurrent());
}

// "MOX WPL 110" carries home as its first line; "MOX WPL 120" does not, and its jump targets
// move up by the home item the plan starts with. Another header is refused.
void tst_PlanFiles::legacyTextMissions()
{
    const QString v110 = _dir.filePath(QStringLiteral("legacy.waypoints"));
    // A line has twelve fields separated by tabs. The fourth is the command: 16 is a waypoint, 22
    // a takeoff and 177 a jump. Then come four params, latitude, longitude and altitude.
    QVERIFY(writeFile(v110, "MOX WPL 110\n"
                            "0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.6\t400\t1\n"
                            "1\t0\t3\t22\t0\t0\t0\t0\t47.5\t8.6\t20\t1\n"
                            "2\t0\t3\t16\t0\t0\t0\t0\t47.51\t8.61\t30\t1\n"));
    Plan plan(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    plan.master->loadFromFile(v110);
    MissionController *mission = plan.master->missionController();
    // Three lines give three visual items, because the first line becomes the settings item
    // instead of being added behind it.
    QCOMPARE(mission->visualItems()->count(), 3);
    QCOMPARE(mission->plannedHomePosition().latitude(), 47.5);
    // The plan's file gets the suffix ".plan", so a later save to the current file writes a new
    // plan document beside the text mission and does not overwrite it.
    QCOMPARE(plan.master->currentPlanFile(), _dir.filePath(QStringLiteral("legacy.plan")));
    QVERIFY(!plan.master->dirtyForSave());
    QVERIFY(plan.master->dirtyForUpload());

    const QString v120 = _dir.filePath(QStringLiteral("legacy120.txt"));
    QVERIFY(writeFile(v120, "MOX WPL 120\n"
                            "0\t1\t3\t16\t0\t0\t0\t0\t47.51\t8.61\t30\t1\n"
                            "1\t0\t3\t16\t0\t0\t0\t0\t47.52\t8.62\t30\t1\n"
                            "2\t0\t2\t177\t0\t2\t0\t0\t0\t0\t0\t1\n"));
    plan.master->loadFromFile(v120);
    // The same three lines as a count, but one item more than for version 110: home is not among
    // them, so the settings item comes on top.
    QCOMPARE(mission->visualItems()->count(), 4);
    auto *jump = mission->visualItems()->value<SimpleMissionItem *>(3);
    QVERIFY(jump);
    QCOMPARE(jump->command(), 177);
    // The file's jump goes to index 0, its own first waypoint. That waypoint is item 1 of the
    // plan, behind the settings item, so the target must become 0 + 1 = 1; left at 0 the jump
    // would lead to home.
    QCOMPARE(jump->missionItem()->param1(), 1.0);

    const QString v130 = _dir.filePath(QStringLiteral("legacy130.txt"));
    QVERIFY(writeFile(v130, "MOX WPL 130\n0\t1\t3\t16\t0\t0\t0\t0\t47.51\t8.61\t30\t1\n"));
    // Taken just before the refused load, while the plan still holds the version 120 mission, so
    // that "unchanged" is tested on a plan with content.
    const QJsonObject before = plan.master->saveToJson().object();
    TestLogCapture log;
    plan.master->loadFromFile(v130);
    QCOMPARE(plan.master->saveToJson().object(), before);
    QVERIFY(log.contains(QStringLiteral("The mission file is not compatible with this version of")));
}

// A plan too large to be built at once is built in steps and taken when complete: every item
// in order, numbered, and connected to the plan once (a moved item changes the figures).
void tst_PlanFiles::largePlanBuiltInSteps()
{
    // Going past the constant, not a fixed number, keeps the test on the stepwise path if the
    // threshold is changed.
    const int count = MissionController::stepwiseItemCount + 50;
    QJsonArray items;
    for (int i = 1; i <= count; i++) {
        items.append(simpleItem(i, 16));
    }
    const QString path = _dir.filePath(QStringLiteral("large.plan"));
    QVERIFY(writeFile(path, QJsonDocument(planObject(items)).toJson()));
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    // Set up before the load so that it counts what the load itself announces. One signal is
    // expected for the whole file, however many steps built it.
    QSignalSpy announced(mission, &MissionController::plannedHomePositionChanged);
    bool loaded = false;
    bool finished = false;
    // A true return means here that the load is under way; whether it worked is told to the
    // callback later, from the event loop.
    QVERIFY(plan.master->loadFromFileThen(path, [&loaded, &finished](bool ok, const QString &) {
        loaded = ok;
        finished = true;
    }));
    // Built in steps: nothing is taken yet.
    QCOMPARE(mission->visualItems()->count(), 1);
    QTRY_VERIFY(finished);
    QVERIFY(loaded);
    QCOMPARE(mission->visualItems()->count(), count + 1);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(mission->plannedHomePosition(), QGeoCoordinate(47.1, 8.1, 400));
    // Index 0 is the settings item with sequence number 0, so the file's items are numbered from 1
    // and a visual item's index equals its number.
    for (int i = 0; i <= count; i++) {
        const auto *item = mission->visualItems()->value<VisualMissionItem *>(i);
        QCOMPARE(item->sequenceNumber(), i);
    }
    // The figures may be worked out from the event loop after the items are in, hence a wait and
    // not a plain check.
    QTRY_VERIFY(mission->missionTotalDistance() > 0);
    const double distance = mission->missionTotalDistance();
    auto *last = mission->visualItems()->value<VisualMissionItem *>(count);
    // The items run north in steps of 0.001 degrees, about 111 m, and azimuth 0 moves the last one
    // a further 1000 m north, so the total grows by about that much. The limit of 500 m leaves
    // ample room for rounding while being far above it. Without a connection from the item to the
    // plan the total would stay and the wait would time out.
    last->setCoordinate(last->coordinate().atDistanceAndAzimuth(1000, 0));
    QTRY_VERIFY(mission->missionTotalDistance() > distance + 500);
}

void tst_PlanFiles::largePlanTakenInOverPasses_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("none") << QString();
    QTest::newRow("insert an item") << "insert";
    QTest::newRow("edit an item") << "edit";
    QTest::newRow("save") << "save";
    QTest::newRow("clear") << "clear";
}

// A large plan file is taken into the plan over several passes of the event loop once built,
// the plan counting as in a transfer meanwhile. At every pass the list is either the plan before
// or all of the file's items in order; an action asked for between two parts finds the plan
// whole first, and an edit made then leaves the plan changed, while one left alone is the
// file's, unchanged.
void tst_PlanFiles::largePlanTakenInOverPasses()
{
    // An empty action is the undisturbed load; the other rows act once, at the first tick that
    // finds the file's list in place while the rest is still being taken in.
    QFETCH(QString, action);
    const int count = MissionController::stepwiseItemCount + 50;
    QJsonArray items;
    for (int i = 1; i <= count; i++) {
        items.append(simpleItem(i, 16));
    }
    const QString path = _dir.filePath(QStringLiteral("passes.plan"));
    QVERIFY(writeFile(path, QJsonDocument(planObject(items)).toJson()));
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    // Compares latitudes exactly, which works because JSON writes a double so that it reads back
    // as the same value and the expression is the one simpleItem() uses. The altitude is left out
    // on purpose of the check's use: the "edit" row changes an altitude and must still count as
    // holding the file. Index 0, the settings item, is skipped.
    const auto holdsTheFile = [mission, count]() {
        if (mission->visualItems()->count() != count + 1) {
            return false;
        }
        for (int i = 1; i <= count; i++) {
            const auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(i));
            if (!item || (item->coordinate().latitude() != QGeoCoordinate(47.1 + i * 0.001, 8.1).latitude())) {
                return false;
            }
        }
        return true;
    };

    bool acted = false;
    bool consistent = true;
    int passesTakingIn = 0;
    quint64 lastPass = 0;
    QTimer watch;
    // An interval of 0 makes the timer fire whenever the event loop comes round, so it gets its
    // turn between the parts of the taking in. It is started before the load, so that the first of
    // them is not missed.
    watch.setInterval(0);
    (void) connect(&watch, &QTimer::timeout, this, [&]() {
        // The plan before (its settings item alone) until the list is taken.
        if (!mission->takingInItems() || (!acted && (mission->visualItems()->count() == 1))) {
            return;
        }
        // Once the test has acted, the list may rightly differ from the file, for example by the
        // inserted item, so from then on this checks just that the plan still counts as in a
        // transfer. The flag is gathered over the ticks and checked at the end, so one bad tick is
        // enough to fail.
        consistent = consistent && plan.master->syncInProgress() && (acted || holdsTheFile());
        // The timer may fire more than once in a pass, so passes are told apart by their number;
        // counting ticks could make one pass look like several.
        if (EventLoopShare::currentPass() != lastPass) {
            lastPass = EventLoopShare::currentPass();
            ++passesTakingIn;
        }
        if (acted || action.isEmpty()) {
            return;
        }
        // Set before the action runs, so that a tick arriving during it could not start the action
        // a second time.
        acted = true;
        if (action == QLatin1String("insert")) {
            (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.5, 8.6), -1, false);
        } else if (action == QLatin1String("edit")) {
            auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(3));
            // Inside the lambda a failed check leaves the lambda alone. The failure is recorded,
            // but the test function goes on to its own waits and checks.
            QVERIFY(item);
            // This goes straight to the item's field and not through the mission controller, so
            // nothing makes the controller finish first. That is why "edit" is the one action
            // after which the taking in is expected to be still going on.
            item->altitude()->setRawValue(55.0);
        } else if (action == QLatin1String("save")) {
            QVERIFY(plan.master->saveToFile(_dir.filePath(QStringLiteral("saved.plan"))));
        } else if (action == QLatin1String("clear")) {
            plan.master->removeAll();
        }
        // The plan was completed before the action (an item's own field edits it as it is).
        consistent = consistent && (mission->takingInItems() == (action == QLatin1String("edit")));
    });
    watch.start();
    int finishedCount = 0;
    bool loaded = false;
    // Counts the calls and does not just note one, so that an outcome told twice, once by the load
    // and once because of the action, would be seen.
    QVERIFY(plan.master->loadFromFileThen(path, [&finishedCount, &loaded](bool ok, const QString &) {
        ++finishedCount;
        loaded = ok;
    }));
    QTRY_COMPARE(finishedCount, 1);
    // The outcome and the end of the transfer state are waited for separately, as the test does
    // not assume that they come in the same pass.
    QTRY_VERIFY(!plan.master->syncInProgress());
    // Stopped before the checks, because the "save" row runs the event loop again further down.
    watch.stop();
    // True for "clear" as well: the file's list was already in the plan when the clear came. In
    // largeFileOvertaken() the clear comes while the file is still being read, and there the
    // outcome is false.
    QVERIFY(loaded);
    QVERIFY(consistent);
    QVERIFY(!mission->takingInItems());
    // The file is the plan's (until a save names another, or a clear, offline, leaves it without one).
    const QString current = (action == QLatin1String("clear")) ? QString() : (action == QLatin1String("save")) ? _dir.filePath(QStringLiteral("saved.plan")) : path;
    QCOMPARE(plan.master->currentPlanFile(), current);

    if (action.isEmpty()) {
        // Two passes are the least that show the work was spread. A plan taken in at one go would
        // give 0 or 1 and leave the other rows without a moment to act in.
        QVERIFY2(passesTakingIn >= 2, qPrintable(QString::number(passesTakingIn)));
        QVERIFY(holdsTheFile());
        QVERIFY(!plan.master->dirtyForSave());
        QCOMPARE(mission->currentPlanViewSeqNum(), 0);
    } else if (action == QLatin1String("insert")) {
        // The file's items, the settings item and the inserted one. An insert into a half-taken
        // plan could have lost items or been overwritten by later parts.
        QCOMPARE(mission->visualItems()->count(), count + 2);
        QVERIFY(plan.master->dirtyForSave());
    } else if (action == QLatin1String("edit")) {
        QVERIFY(holdsTheFile());
        auto *item = qobject_cast<SimpleMissionItem *>(mission->visualItems()->value<VisualMissionItem *>(3));
        QVERIFY(item);
        // The value and the changed flag must outlast the parts taken in after the edit. If the
        // load marked the plan unchanged at its end, the user's edit would be lost without a
        // question.
        QCOMPARE(item->altitude()->rawValue().toDouble(), 55.0);
        QVERIFY(plan.master->dirtyForSave());
    } else if (action == QLatin1String("save")) {
        // The saved file holds the whole plan.
        Plan saved(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        // The saved plan is as large as the first one, so it is again loaded in steps and has to
        // be waited for.
        bool savedLoaded = false;
        QVERIFY(saved.master->loadFromFileThen(_dir.filePath(QStringLiteral("saved.plan")), [&savedLoaded](bool ok, const QString &) { savedLoaded = ok; }));
        QTRY_VERIFY(savedLoaded);
        QTRY_VERIFY(!saved.master->syncInProgress());
        QCOMPARE(saved.master->missionController()->visualItems()->count(), count + 1);
    } else if (action == QLatin1String("clear")) {
        QCOMPARE(mission->visualItems()->count(), 1);
    }
}

void tst_PlanFiles::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // Part of the message is enough: badFiles() searches the log for it. For broken JSON that part
    // is often just "(offset", because the offset differs between the plain file and the one
    // padded with white space.
    QTest::addColumn<QString>("message");

    // Two valid waypoints, cut in half for the "truncated" row, so the JSON ends in the middle of
    // a structure that is correct up to there.
    const QByteArray good = QJsonDocument(planObject({simpleItem(1, 16), simpleItem(2, 16)})).toJson();
    QTest::newRow("not JSON") << QByteArray("this is not a plan") << "illegal value";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "(offset";
    QTest::newRow("empty") << QByteArray() << "(offset";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "does not hold a JSON object";
    QTest::newRow("newer version") << QJsonDocument(planObject({}, 2)).toJson() << "File version 2 is newer than current supported version 1";
    QTest::newRow("older version") << QJsonDocument(planObject({}, 0)).toJson() << "File version 0 is no longer supported";

    QJsonObject wrongType = planObject({});
    wrongType["fileType"] = "Mission";
    QTest::newRow("wrong file type") << QJsonDocument(wrongType).toJson() << "Incorrect file type key expected:Plan actual:Mission";
    QJsonObject noStation = planObject({});
    noStation.remove("groundStation");
    QTest::newRow("no ground station") << QJsonDocument(noStation).toJson() << "groundStation";
    QJsonObject fenceArray = planObject({});
    // The key is present but holds an array, a different case from the missing key above; the
    // message has to name the section.
    fenceArray["geoFence"] = QJsonArray();
    QTest::newRow("geofence is an array") << QJsonDocument(fenceArray).toJson() << "geoFence";
    QTest::newRow("unknown item type") << QJsonDocument(planObject({QJsonObject{{"type", "Survey"}}})).toJson() << "Mission: Unknown item type: Survey";
    // The plan has the ids 1 and 2, and the jump asks for 9.
    QTest::newRow("jump to nowhere") << QJsonDocument(planObject({simpleItem(1, 16), simpleItem(2, 177, 9)})).toJson()
                                     << "Mission: Could not find doJumpId: 9";
    QJsonObject badHome = planObject({});
    // QJsonObject hands out nested objects as copies, so the section is taken out, changed and put
    // back. Without the last assignment badHome would still hold the good home position.
    QJsonObject mission = badHome["mission"].toObject();
    mission["plannedHomePosition"] = QJsonArray{47.1, 8.1};
    badHome["mission"] = mission;
    QTest::newRow("home of two numbers") << QJsonDocument(badHome).toJson() << "Mission: Coordinate array must contain 3 values";
    QJsonObject newerFence = planObject({});
    newerFence["geoFence"] = QJsonObject{{"version", 3}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}};
    QTest::newRow("newer fence") << QJsonDocument(newerFence).toJson() << "GeoFence supports version 2";
    QJsonObject shortPolygon = planObject({});
    shortPolygon["geoFence"] = QJsonObject{{"version", 2},
                                           {"polygons", QJsonArray{QJsonObject{{"version", 1}, {"inclusion", true}, {"polygon", QJsonArray{QJsonArray{1, 2}, QJsonArray{1, 3}}}}}},
                                           {"circles", QJsonArray()}};
    QTest::newRow("two-vertex fence") << QJsonDocument(shortPolygon).toJson() << "GeoFence polygon needs at least 3 vertices";
    QJsonObject newerRally = planObject({});
    newerRally["rallyPoints"] = QJsonObject{{"version", 4}, {"points", QJsonArray()}};
    QTest::newRow("newer rally points") << QJsonDocument(newerRally).toJson() << "Rally Points supports versions 2 to 3";
    QJsonObject badRallyFrame = planObject({});
    // Frame 7 is refused, while the frames 3 and 10 that fillPlan() uses are accepted.
    badRallyFrame["rallyPoints"] = QJsonObject{{"version", 3}, {"points", QJsonArray{QJsonObject{{"coordinate", QJsonArray{47, 8, 10}}, {"frame", 7}}}}};
    QTest::newRow("rally point frame") << QJsonDocument(badRallyFrame).toJson() << "Rally: Unsupported frame 7";
    // The word stands for a file that badFiles() makes itself, one byte over the limit, which
    // keeps a content of that size out of the table.
    QTest::newRow("huge") << QByteArray("huge") << "larger than 64 MB";
    // More items than a plan may hold: refused before any is built, the memory they would take said.
    QJsonArray tooMany;
    // The "<=" makes one item more than allowed, 100001 for a limit of 100000. Many of these items
    // have latitudes above 90 (item 50000 would be at 97.1), yet the row expects the message about
    // the count, so the count has to be checked before the positions.
    for (int i = 0; i <= PlanFileReader::maxMissionItems; ++i) {
        tooMany.append(simpleItem(i + 1, 16));
    }
    // The compact form keeps the file to a small part of the 64 MB limit, at somewhat over 100
    // bytes an item. A file above that limit would be refused for its size and never get to the
    // item count.
    QTest::newRow("too many items") << QJsonDocument(planObject(tooMany)).toJson(QJsonDocument::Compact)
                                    << "The plan has 100001 mission items; a plan may have at most 100000, which take up to 781 MB of memory";

    // Items that could not be flown: a position off the Earth or missing (it would travel as
    // MAVLink's "unused" marker), an altitude that is not a number outside the terrain frames.
    const auto withParams = [](const QJsonArray &params, const QJsonObject &extra = {}) {
        QJsonObject item = simpleItem(1, 16);
        item["params"] = params;
        // Keys in extra are added to the item or replace what simpleItem() has put there. The plan
        // holds this item alone, hence "item 1" in the messages.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            item[it.key()] = it.value();
        }
        return QJsonDocument(planObject({item})).toJson();
    };
    const QJsonValue null;
    QTest::newRow("latitude 123") << withParams({0, 0, 0, null, 123, 8.1, 30}) << "Mission: Mission item 1 has no position on Earth";
    QTest::newRow("longitude -200") << withParams({0, 0, 0, null, 47.1, -200, 30}) << "Mission: Mission item 1 has no position on Earth";
    QTest::newRow("no latitude and longitude") << withParams({0, 0, 0, null, null, null, 30}) << "Mission: Mission item 1 has no position on Earth";
    QTest::newRow("no altitude") << withParams({0, 0, 0, null, 47.1, 8.1, null}) << "Mission: Mission item 1 has no altitude";
    // The Altitude of 50 beside the null does not stand in for the missing seventh param: the item
    // is refused in this mode and in the terrain one of the next row.
    QTest::newRow("no altitude, relative frame")
        << withParams({0, 0, 0, null, 47.1, 8.1, null}, {{"AltitudeMode", 1}, {"Altitude", 50}, {"AMSLAltAboveTerrain", null}})
        << "Mission: Mission item 1 has no altitude";
    QTest::newRow("no altitude, terrain frame")
        << withParams({0, 0, 0, null, 47.1, 8.1, null}, {{"AltitudeMode", 4}, {"Altitude", 50}, {"AMSLAltAboveTerrain", null}})
        << "Mission: Mission item 1 has no altitude";
    // A pattern is checked whole before anything is built.
    {
        Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        auto *survey = qobject_cast<SurveyComplexItem *>(
            plan.master->missionController()->insertComplexMissionItem(QStringLiteral("Survey"), QGeoCoordinate(47.0, 8.0), -1, false));
        // A real survey is built and saved to get a complete, valid document. Changing one value
        // in it makes sure that the refusal comes from that value and not from some other missing
        // key.
        survey->surveyAreaPolygon()->setPath(QList<QGeoCoordinate>{{47.0, 8.0}, {47.0, 8.002}, {47.002, 8.002}, {47.002, 8.0}});
        QJsonObject document = plan.master->saveToJson().object();
        QJsonObject missionSection = document["mission"].toObject();
        QJsonArray items = missionSection["items"].toArray();
        // The survey may follow a takeoff item the plan inserted first.
        qsizetype surveyIndex = 0;
        while ((surveyIndex < items.count()) && (items.at(surveyIndex).toObject().value("type").toString() != QLatin1String("ComplexItem"))) {
            surveyIndex++;
        }
        QVERIFY(surveyIndex < items.count());
        QJsonObject surveyObject = items.at(surveyIndex).toObject();
        // The first two vertices are good and the third has latitude 123, so a check that stopped
        // at the first vertex would let it through.
        surveyObject["polygon"] = QJsonArray{QJsonArray{47.0, 8.0}, QJsonArray{47.0, 8.002}, QJsonArray{123.0, 8.002}};
        items[surveyIndex] = surveyObject;
        missionSection["items"] = items;
        document["mission"] = missionSection;
        QTest::newRow("survey vertex off the Earth") << QJsonDocument(document).toJson() << "Mission: Coordinate latitude 123 is not from -90 to 90";
        // Takes the first place in the list. If that was the takeoff item, the damaged survey
        // still follows, and the row expects the landing pattern's message all the same. The null
        // is the altitude of the approach point; its latitude and longitude are valid.
        items[0] = QJsonObject{{"type", "ComplexItem"}, {"complexItemType", "fwLandingPattern"}, {"version", 2}, {"valueSetIsDistance", true},
                               {"altitudesAreRelative", true}, {"loiterRadius", 75}, {"loiterClockwise", true},
                               {"landingApproachCoordinate", QJsonArray{47.01, 8.0, null}}, {"landCoordinate", QJsonArray{47.0, 8.0, 0}}};
        missionSection["items"] = items;
        document["mission"] = missionSection;
        QTest::newRow("landing approach without altitude") << QJsonDocument(document).toJson()
                                                           << "Mission: Landing pattern coordinates are not valid positions.";
    }
    // A valid header and home line, so that the fault in the next three rows lies in the line
    // added to it. The last row spoils the home line itself.
    const QByteArray textHeader("MOX WPL 110\n0\t1\t0\t16\t0\t0\t0\t0\t47.5\t8.6\t400\t1\n");
    // Qt's text to number conversion accepts "nan" and "inf" as doubles, so a line like this can
    // pass the number parsing and has to be caught by a check of the value.
    QTest::newRow("text: latitude nan") << textHeader + "1\t0\t3\t16\t0\t0\t0\t0\tnan\t8.6\t30\t1\n" << "The mission file is corrupted.";
    QTest::newRow("text: altitude inf") << textHeader + "1\t0\t3\t16\t0\t0\t0\t0\t47.5\t8.6\tinf\t1\n" << "The mission file is corrupted.";
    QTest::newRow("text: latitude 123") << textHeader + "1\t0\t3\t16\t0\t0\t0\t0\t123\t8.6\t30\t1\n" << "The mission file is corrupted.";
    QTest::newRow("text: home at latitude 95") << QByteArray("MOX WPL 110\n0\t1\t0\t16\t0\t0\t0\t0\t95\t8.6\t400\t1\n")
                                               << "The mission file is corrupted.";
}

// The plan in memory, its current file and the file on disk stay as they were. A plan document
// large enough to be read on a worker thread (here the same one after as much white space)
// reports the same message once read, and tells the outcome once.
void tst_PlanFiles::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const bool textMission = content.startsWith("MOX WPL");
    const bool huge = (content == "huge");
    // A content that is large itself is read in the background as it is.
    const bool largeItself = content.size() >= PlanMasterController::backgroundReadBytes;
    for (const bool large : {false, true}) {
        // Blanks in front would spoil the header by which a text mission is known, the huge file
        // is made without the content, and a content that is large already takes the background
        // path in the first round.
        if (large && (textMission || huge || largeItself)) {
            continue;
        }
        // A new plan for each round, so that the second does not start from whatever the first has
        // left.
        Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        fillPlan(plan.master);
        const QString goodPath = _dir.filePath(QStringLiteral("good.plan"));
        QVERIFY(plan.master->saveToFile(goodPath));
        const QByteArray goodBytes = readFile(goodPath);
        const QJsonObject before = plan.master->saveToJson().object();

        // Legacy text missions go by their suffix.
        const QString badPath = _dir.filePath(textMission ? QStringLiteral("bad.waypoints") : QStringLiteral("bad.plan"));
        // Rows share the name, so the file of the row before is removed first.
        QFile::remove(badPath);
        if (huge) {
            QFile file(badPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Setting the length avoids writing the bytes one by one. One byte over the limit
            // tests the boundary itself.
            QVERIFY(file.resize(PlanFileReader::maxFileBytes + 1));
        } else {
            // White space before a JSON document is allowed, so the parser comes to the same
            // result, while the size is now at least backgroundReadBytes whatever the content,
            // even an empty one.
            QVERIFY(writeFile(badPath, large ? QByteArray(PlanMasterController::backgroundReadBytes, ' ') + content : content));
        }

        TestLogCapture log;
        int outcomes = 0;
        // Starts as true, so the later check for false can pass only if the callback has set it.
        bool loaded = true;
        const bool started = plan.master->loadFromFileThen(badPath, [&outcomes, &loaded](bool ok, const QString &) {
            ++outcomes;
            loaded = ok;
        });
        const QByteArray variant = large ? "read in the background: " : "read at once: ";
        // Read at once, the failure is known on return and the call gives false. Read in the
        // background, the call gives true, as the file has yet to be parsed. The callback tells
        // the failure in both cases.
        QVERIFY2(started == (large || largeItself), variant.constData());
        QTRY_COMPARE(outcomes, 1);
        QVERIFY2(!loaded, variant.constData());
        // The path in the message ties the error to this file.
        QVERIFY2(log.contains(QStringLiteral("Error loading Plan file (%1). ").arg(badPath)), QByteArray(variant + "no load error reported").constData());
        QVERIFY2(log.contains(message), qPrintable(variant + QStringLiteral("expected a message with: ") + message));
        QCOMPARE(plan.master->saveToJson().object(), before);
        QCOMPARE(plan.master->currentPlanFile(), goodPath);
        QCOMPARE(readFile(goodPath), goodBytes);
        QCOMPARE(plan.vehicle()->firmwareType(), int(MAV_AUTOPILOT_PX4));
        // Gives a second call of the callback time to arrive; checked straight away, the count
        // could not show one.
        QTest::qWait(20);
        QCOMPARE(outcomes, 1);
    }
}

void tst_PlanFiles::largeFileOvertaken_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("cleared") << "clear";
    QTest::newRow("a small file loaded") << "small";
    QTest::newRow("another large file loaded") << "large";
}

// A large plan file being read in the background is overtaken by whatever replaces the plan
// meanwhile: that plan stays, the file's items never show, and the file is told as not loaded
// without an error message.
void tst_PlanFiles::largeFileOvertaken()
{
    QFETCH(QString, then);
    // The params are replaced for two reasons: the base latitude tells which file an item came
    // from, and the step of 0.0001 degrees keeps long lists on the Earth where simpleItem()'s
    // 0.001 might not.
    const auto planOf = [](int count, double latitude) {
        QJsonArray items;
        for (int i = 1; i <= count; i++) {
            QJsonObject item = simpleItem(i, 16);
            item["params"] = QJsonArray{0, 0, 0, QJsonValue(), latitude + i * 0.0001, 8.1, 30};
            items.append(item);
        }
        return QJsonDocument(planObject(items)).toJson();
    };
    // Of at least the background size, by its items alone.
    const int largeCount = int(PlanMasterController::backgroundReadBytes / 100);
    const QString firstPath = _dir.filePath(QStringLiteral("overtaken.plan"));
    QVERIFY(writeFile(firstPath, planOf(largeCount, 47.1)));
    QVERIFY(QFileInfo(firstPath).size() >= PlanMasterController::backgroundReadBytes);
    // The seven extra items give the two large plans different counts, so a mix-up between them
    // shows. For "clear" the count is 0, which leaves the settings item alone at the end.
    const int laterCount = (then == QLatin1String("large")) ? largeCount + 7 : (then == QLatin1String("small")) ? 3 : 0;
    const QString laterPath = _dir.filePath(QStringLiteral("later.plan"));
    // The file is written for "clear" too, though it is not loaded then; the 1 just gives it an
    // item.
    QVERIFY(writeFile(laterPath, planOf(std::max(laterCount, 1), 46.1)));

    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    TestLogCapture log;
    QList<bool> firstOutcomes;
    // The outcomes are kept in a list, which shows both how many came and what they were.
    QVERIFY(plan.master->loadFromFileThen(firstPath, [&firstOutcomes](bool ok, const QString &) { firstOutcomes.append(ok); }));
    // Updated at each reset of the list and not just read at the end, because the first file's
    // items could appear for a moment and then be replaced by the later plan.
    bool firstShown = false;
    (void) connect(mission, &MissionController::visualItemsReset, this, [&]() { firstShown = firstShown || (mission->visualItems()->count() == largeCount + 1); });
    QList<bool> laterOutcomes;
    if (then == QLatin1String("clear")) {
        // Follows the first load with no event loop run in between, so the first file's result
        // cannot have been taken into the plan yet. A wait before this line could let that load
        // finish and void the test.
        plan.master->removeAll();
    } else {
        QVERIFY(plan.master->loadFromFileThen(laterPath, [&laterOutcomes](bool ok, const QString &) { laterOutcomes.append(ok); }));
    }
    QTRY_COMPARE(firstOutcomes.count(), 1);
    QCOMPARE(firstOutcomes.first(), false);
    if (then != QLatin1String("clear")) {
        // The later file may be done on return (small) or need the event loop (large); waiting for
        // the list covers both and also fails on a second outcome.
        QTRY_COMPARE(laterOutcomes, QList<bool>{true});
    }
    // Both conditions are needed: the plan must be out of its transfer state and no list may still
    // be under construction when the items are counted.
    QTRY_VERIFY(!plan.master->syncInProgress() && !mission->building());
    // Time for a late result of the first file to do harm, before the checks that it has not.
    QTest::qWait(50);
    QVERIFY(!firstShown);
    QCOMPARE(mission->visualItems()->count(), laterCount + 1);
    for (int i = 1; i <= laterCount; i++) {
        const auto *item = mission->visualItems()->value<VisualMissionItem *>(i);
        // The 46.1 base belongs to the later file; items of the first one would start from 47.1.
        QCOMPARE(item->coordinate().latitude(), 46.1 + i * 0.0001);
    }
    QCOMPARE(plan.master->currentPlanFile(), (then == QLatin1String("clear")) ? QString() : laterPath);
    QVERIFY2(!log.contains(QStringLiteral("Error loading Plan file")), "an overtaken file was reported as an error");
    // Asked again after the waits, to catch a second report that came late.
    QCOMPARE(firstOutcomes.count(), 1);
}

// A save that cannot be written reports it and changes neither the plan's file nor its flags.
void tst_PlanFiles::failedSaveKeepsFile()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    fillPlan(plan.master);
    const QString goodPath = _dir.filePath(QStringLiteral("kept.plan"));
    // This save clears the changed flag, and the insert after it sets the flag again, so the
    // failed save has both a file name and a raised flag that it could wrongly change.
    QVERIFY(plan.master->saveToFile(goodPath));
    (void) plan.master->missionController()->insertSimpleMissionItem(QGeoCoordinate(47.5, 8.5), -1, false);
    QVERIFY(plan.master->dirtyForSave());

    TestLogCapture log;
    // The folder is not created for the save; its absence is what makes the write fail.
    QVERIFY(!plan.master->saveToFile(_dir.filePath(QStringLiteral("missing-folder/plan.plan"))));
    QVERIFY(log.contains(QStringLiteral("Plan save error")));
    // If the failed name were kept, the next save to the current file would go to the wrong place.
    QCOMPARE(plan.master->currentPlanFile(), goodPath);
    QVERIFY(plan.master->dirtyForSave());

    // A folder where the file should be: the save fails and the folder is untouched.
    QVERIFY(QDir(_dir.path()).mkpath(QStringLiteral("occupied.plan")));
    QVERIFY(!plan.master->saveToFile(_dir.filePath(QStringLiteral("occupied.plan"))));
    QVERIFY(QFileInfo(_dir.filePath(QStringLiteral("occupied.plan"))).isDir());
}

// The KML export is well-formed KML 2.2 (checked by xmllint against the schema the program
// ships), names and describes every positioned item and draws the flight path with the climb
// from home.
void tst_PlanFiles::kmlExport()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    mission->settingsItem()->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 480));
    (void) mission->insertTakeoffItem(QGeoCoordinate(), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.398, 8.546), -1, false);
    (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.399, 8.547), -1, false);
    QObject scratch;
    QList<MissionItem *> items;
    mission->convertToMissionItems(items, &scratch);
    // Home, takeoff and the two waypoints, so index 2 below is the first waypoint.
    QCOMPARE(items.count(), 4);
    // Read from the item and not written as a number, so the test does not depend on the default
    // altitude. It is relative to home: the description is expected to give this value as relative
    // and 480 m more as the altitude above sea level.
    const double waypointAltitude = items.at(2)->param7();

    const QString path = _dir.filePath(QStringLiteral("export"));
    QVERIFY(plan.master->saveToKml(path));
    const QString file = path + QStringLiteral(".kml");
    QVERIFY(QFile::exists(file));

    QProcess xmllint;
    // The tool is looked up in the PATH, the schema in the source tree beside the tests. xmllint
    // ends with a code other than 0 if the file is malformed or does not fit the schema, and its
    // error output becomes the failure text.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src/Utilities/Shape/kml22-subset.xsd"), file});
    QVERIFY(xmllint.waitForFinished(30000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());

    QDomDocument document;
    QVERIFY(document.setContent(readFile(file), true));
    const QDomNodeList placemarks = document.elementsByTagName(QStringLiteral("Placemark"));
    QStringList names;
    QString waypointDescription;
    QString pathCoordinates;
    for (int i = 0; i < placemarks.count(); i++) {
        const QDomElement placemark = placemarks.at(i).toElement();
        const QString name = placemark.firstChildElement(QStringLiteral("name")).text();
        names.append(name);
        // Names of items are the sequence number followed by a space, so the comparison needs that
        // space.
        if (name == QStringLiteral("2 ")) {
            waypointDescription = placemark.firstChildElement(QStringLiteral("description")).text();
        }
        if (name == QStringLiteral("Flight Path")) {
            pathCoordinates = placemark.firstChildElement(QStringLiteral("LineString")).firstChildElement(QStringLiteral("coordinates")).text();
        }
    }
    // Home, takeoff and two waypoints each have a position; the path climbs from home first.
    QCOMPARE(names.count(), 5);
    QVERIFY(names.contains(QStringLiteral("Flight Path")));
    QVERIFY(names.contains(QStringLiteral("0 ")));
    QVERIFY(names.contains(QStringLiteral("3 ")));
    QVERIFY2(waypointDescription.contains(QStringLiteral("Alt AMSL: %1 m").arg(480 + waypointAltitude, 0, 'f', 2)), qPrintable(waypointDescription));
    QVERIFY(waypointDescription.contains(QStringLiteral("Alt Rel: %1 m").arg(waypointAltitude, 0, 'f', 2)));
    QVERIFY(waypointDescription.contains(QStringLiteral("Lat: 47.3980000")));
    // One point more than there are positions: the climb from home adds its own, which would be
    // missing if the path went from the ground at home straight to the takeoff item.
    QCOMPARE(pathCoordinates.split(QLatin1Char('\n'), Qt::SkipEmptyParts).count(), 5);

    // An empty plan exports its styles only.
    Plan empty(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // The name already ends in ".kml" and is used as it is, while the export above had the suffix
    // added.
    QVERIFY(empty.master->saveToKml(_dir.filePath(QStringLiteral("empty.kml"))));
    QDomDocument emptyDocument;
    QVERIFY(emptyDocument.setContent(readFile(_dir.filePath(QStringLiteral("empty.kml"))), true));
    QCOMPARE(emptyDocument.elementsByTagName(QStringLiteral("Style")).count(), 3);
}

// Survey and corridor scan areas follow the mission in the KML export as ground-clamped polygons
// in the survey style (still valid KML); items without an area add nothing.
void tst_PlanFiles::kmlExportPatternAreas()
{
    Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan.master->missionController();
    const QGeoCoordinate home(47.3977, 8.5456, 480);
    mission->settingsItem()->setCoordinate(home);
    (void) mission->insertSimpleMissionItem(home.atDistanceAndAzimuth(100, 0), -1, false);

    auto *survey = qobject_cast<SurveyComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Survey"), home, -1, false));
    QVERIFY(survey);
    // The survey is a square of 200 m, starting 300 m east of home. The corridor further down lies
    // 300 to 600 m west, so the two areas are apart.
    const QGeoCoordinate sw = home.atDistanceAndAzimuth(300, 90);
    const QGeoCoordinate nw = sw.atDistanceAndAzimuth(200, 0);
    const QGeoCoordinate ne = nw.atDistanceAndAzimuth(200, 90);
    const QGeoCoordinate se = sw.atDistanceAndAzimuth(200, 90);
    survey->surveyAreaPolygon()->setPath({sw, nw, ne, se});

    auto *corridor = qobject_cast<CorridorScanComplexItem *>(mission->insertComplexMissionItem(QStringLiteral("Corridor Scan"), home, -1, false));
    QVERIFY(corridor);
    corridor->corridorPolyline()->appendVertex(home.atDistanceAndAzimuth(300, 270));
    corridor->corridorPolyline()->appendVertex(home.atDistanceAndAzimuth(600, 270));
    // Checked before the export, so that a corridor without an area fails here and is not mistaken
    // for a fault in the KML writing.
    QVERIFY(!corridor->kmlPolygons().isEmpty());
    QVERIFY(!corridor->kmlPolygons().first().isEmpty());

    const QString file = _dir.filePath(QStringLiteral("areas.kml"));
    QVERIFY(plan.master->saveToKml(file));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src/Utilities/Shape/kml22-subset.xsd"), file});
    QVERIFY(xmllint.waitForFinished(30000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());

    QDomDocument document;
    QVERIFY(document.setContent(readFile(file), true));
    QList<QDomElement> areas;
    const QDomNodeList placemarks = document.elementsByTagName(QStringLiteral("Placemark"));
    for (int i = 0; i < placemarks.count(); i++) {
        const QDomElement placemark = placemarks.at(i).toElement();
        // Both kinds of pattern use this name for their area, so the corridor's placemark is found
        // by it too.
        if (placemark.firstChildElement(QStringLiteral("name")).text() == QStringLiteral("Survey Area")) {
            areas.append(placemark);
        }
    }
    QCOMPARE(areas.count(), 2);
    // In mission order, after the mission's own placemarks, in the Document itself.
    QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("Document")).lastChildElement(QStringLiteral("Placemark")), areas.last());
    for (const QDomElement &area : areas) {
        QCOMPARE(area.parentNode().toElement().tagName(), QStringLiteral("Document"));
        QCOMPARE(area.firstChildElement(QStringLiteral("styleUrl")).text(), QStringLiteral("#SurveyPolygonStyle"));
        const QDomElement polygon = area.firstChildElement(QStringLiteral("Polygon"));
        QCOMPARE(polygon.firstChildElement(QStringLiteral("altitudeMode")).text(), QStringLiteral("clampToGround"));
    }
    // The survey's ring: its four corners, closed.
    const QStringList ring = areas.first()
                                 .firstChildElement(QStringLiteral("Polygon"))
                                 .firstChildElement(QStringLiteral("outerBoundaryIs"))
                                 .firstChildElement(QStringLiteral("LinearRing"))
                                 .firstChildElement(QStringLiteral("coordinates"))
                                 .text()
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // KML wants a ring closed, so the four corners give five points and the last repeats the
    // first.
    QCOMPARE(ring.count(), 5);
    QCOMPARE(ring.first(), ring.last());
    // KML puts longitude before latitude, the reverse of QGeoCoordinate's constructor. The ring
    // starts at the first vertex given to setPath(), with seven decimals, and the comma at the end
    // shows that an altitude follows.
    QVERIFY2(ring.first().startsWith(QStringLiteral("%1,%2,").arg(sw.longitude(), 0, 'f', 7).arg(sw.latitude(), 0, 'f', 7)), qPrintable(ring.first()));
}

// Gives the test a QCoreApplication, so it runs without a display. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_PlanFiles)
#include "tst_PlanFiles.moc"
