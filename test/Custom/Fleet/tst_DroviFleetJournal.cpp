// The fleet audit's durable outputs with scripted aircraft on loopback UDP links and a manual
// clock: the operation journal and the mission snapshots in the save path's telemetry folder,
// the batch history, the JSON report, preflight results and what happens without a usable folder.
// Every journal line is read back with Qt's JSON reader and, when it is installed, with jq.

#include "../../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "Fleet/DroviFleetAudit.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"
#include "VehicleLinkManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using Audit = DroviFleetAudit;

// Checks what a fleet audit leaves on disk and in memory by driving it and reading its files back.
// Two aircraft, ids 21 and 22, are linked once in initTestCase() and shared by the tests, while
// each test builds its own audit, so batch numbers start at 1 again. Qt Test calls init() before
// each test function and data row, which empties the save folder and sets the save path anew. The
// static helpers turn the journal into objects, rows and event names for the checks.
class DroviFleetJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nothingBeforeTheFirstBatch();
    void batchesWriteJournalAndSnapshots();
    void heldJournalWritesAtRelease();
    void noUsableFolder_data();
    void noUsableFolder();
    void historyKeepsThirtyBatches();
    void exportReport_data();
    void exportReport();
    void preflightResultsAndInvalidation();

private:
    // Used as a prefix: the tests compare with startsWith() and then require more text after it,
    // since the reason that follows may differ between systems.
    inline static const QString kJournalError = QStringLiteral("Operation log cannot be written: ");
    inline static const QString kSnapshotSource = QStringLiteral("Cached missions at batch start; consult readback verification in the operation journal");

    // A file that cannot be opened reads as empty bytes, so a missing file shows up in the callers
    // as zero records or an empty JSON object rather than as an error of its own.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// The journal's records, one per line; a line that is no JSON object fails the test's check of
    /// the count.
    static QList<QJsonObject> records(const QString &path)
    {
        QList<QJsonObject> result;
        // A file ending in a line feed splits into one extra empty piece, which the isEmpty() test
        // skips. Blank lines in the middle are skipped as well, so the journal test looks for them
        // in the raw bytes.
        const QList<QByteArray> lines = contents(path).split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty()) {
                const QJsonDocument document = QJsonDocument::fromJson(line);
                if (document.isObject()) {
                    result.append(document.object());
                }
            }
        }
        return result;
    }

    /// The entry of aircraft `vehicleId` in a record's rows; empty when the record has none.
    static QJsonObject journalRow(const QJsonObject &record, int vehicleId)
    {
        // The first row with the id wins. A row without a vehicleId would read as 0, so the lookup
        // is meaningful for real ids, not for 0.
        for (const QJsonValue &row : record.value(QStringLiteral("rows")).toArray()) {
            if (row.toObject().value(QStringLiteral("vehicleId")).toInt() == vehicleId) {
                return row.toObject();
            }
        }
        return QJsonObject();
    }

    // Keeps file order and length: a record without an event name gives an empty string, so
    // positions in this list match positions in `lines`.
    static QStringList events(const QList<QJsonObject> &lines)
    {
        QStringList result;
        for (const QJsonObject &record : lines) {
            result.append(record.value(QStringLiteral("event")).toString());
        }
        return result;
    }

    /// Empty when `jq -c .` reads the whole file and gives one value per line; otherwise what went
    /// wrong. Also empty when jq is not installed.
    static QString jqReadsEveryLine(const QString &path)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty()) {
            qWarning() << "jq is not installed: the journal was checked with Qt's JSON reader only";
            return QString();
        }
        QProcess jq;
        jq.start(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("."), path});
        // waitForFinished() also returns false when the process could not start, so a start
        // failure and a run over 30 seconds both end here, as do a crash and a nonzero exit code.
        if (!jq.waitForFinished(30000) || (jq.exitStatus() != QProcess::NormalExit) || (jq.exitCode() != 0)) {
            return QStringLiteral("jq refused the journal: ") + QString::fromUtf8(jq.readAllStandardError());
        }
        // With -c jq prints each value on one line, so counting line feeds counts values. Two
        // values on one journal line, or one value spread over two lines, makes the two counts
        // differ.
        const qsizetype values = jq.readAllStandardOutput().count('\n');
        const qsizetype lines = contents(path).count('\n');
        return (values == lines) ? QString() : QStringLiteral("jq read %1 values from %2 lines").arg(values).arg(lines);
    }


    // The caller owns the audit through the unique_ptr. The audit gets a pointer to the shared
    // _clock, which is a member and therefore outlives the audits local to the tests.
    std::unique_ptr<Audit> _newAudit() { return std::make_unique<Audit>(MultiVehicleManager::instance(), nullptr, &_clock); }
    // Spelled out from the folder that init() sets as the save path, so the expected place of the
    // journal does not come from the audit itself.
    QString _telemetryFolder() const { return _saveDir.filePath(QStringLiteral("save/Telemetry")); }
    QStringList _journalFiles() const
    {
        // The pattern has no suffix on purpose of the checks: snapshots are named after the
        // journal and are listed too. A folder that does not exist gives an empty list, which is
        // how the tests see that nothing was written.
        return QDir(_telemetryFolder()).entryList({QStringLiteral("fleet-operations-*")}, QDir::Files, QDir::Name);
    }
    /// A heartbeat from the scripted aircraft, waited for until the audit counted it.
    bool _heartbeat(Audit &audit, VehicleTestSupport::LinkedVehicle &aircraft);
    // True when the mission manager reports completion without an error within 10 seconds. The
    // mission holds one item more than `waypoints`, because item 0 is added in front.
    bool _upload(Vehicle *vehicle, int waypoints);

    QTemporaryDir _saveDir;
    // Not advanced by any test here. The journal's times follow the system clock, as
    // heldJournalWritesAtRelease() shows by comparing them with QDateTime.
    ManualRuntimeScheduler _clock;
    // Members are destroyed in reverse order, so both aircraft go before the clock and the
    // temporary folder.
    VehicleTestSupport::LinkedVehicle _first;
    VehicleTestSupport::LinkedVehicle _second;
};

// Order matters: the application comes first, then a usable save path, and then the links.
void DroviFleetJournalTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetJournal");
    QVERIFY(_saveDir.isValid());
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    // Qt Test runs init() before the test functions but not before this one, so it is called by
    // hand to have the save path in place when the links start.
    init();

    ScriptedVehicle::Options options;
    // The tests send heartbeats by hand through _heartbeat(). A periodic one could raise the count
    // that _heartbeat() waits on before its own had arrived.
    options.heartbeatIntervalMs = 0;
    options.systemId = 21;
    QVERIFY(_first.start(options, QStringLiteral("Journal link A")));
    (void) ScriptedVehicleMission::install(*_first.scripted);
    // The options are reused with only the id changed. This aircraft gets no scripted mission and
    // no upload, which gives the snapshot test an aircraft with an empty item list.
    options.systemId = 22;
    QVERIFY(_second.start(options, QStringLiteral("Journal link B")));
    for (Vehicle *vehicle : {_first.vehicle.data(), _second.vehicle.data()}) {
        // The second value is 24 * 3600 * 1000 = 86,400,000 ms, one day. Without periodic
        // heartbeats the links are silent between tests, and a short limit could report them as
        // lost in the middle of the run.
        vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        vehicle->missionManager()->setAckTimeouts(50, 200);
    }
}

// Runs once after the last test, so the links stay up across the tests. The audits are already
// gone by then, each having been destroyed at the end of its test.
void DroviFleetJournalTest::cleanupTestCase()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviFleetJournalTest::init()
{
    // Each test starts with a usable, empty save path.
    QDir(_saveDir.filePath(QStringLiteral("save"))).removeRecursively();
    // The folder was just removed as a whole, so it has to be made again before it can serve as
    // the save path.
    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("save")));
    // Set anew each time because noUsableFolder() leaves the setting empty or pointing at a plain
    // file, which would break the tests that run after it.
    CommsTestSupport::appSettings()->savePath()->setRawValue(_saveDir.filePath(QStringLiteral("save")));
}

bool DroviFleetJournalTest::_heartbeat(Audit &audit, VehicleTestSupport::LinkedVehicle &aircraft)
{
    const int id = static_cast<int>(aircraft.scripted->options().systemId);
    // An aircraft without a record counts as 0, so its first counted heartbeat, 1 > 0, already
    // satisfies the wait below.
    const quint64 before = audit.aircraft(id) ? audit.aircraft(id)->heartbeatCount : 0;
    aircraft.scripted->sendHeartbeat();
    // qWaitFor() keeps the event loop running, which the loopback datagram needs to reach the
    // audit. The record is looked up afresh on each check, and the result is false after 10
    // seconds.
    return QTest::qWaitFor([&audit, id, before]() { return audit.aircraft(id) && (audit.aircraft(id)->heartbeatCount > before); }, 10000);
}

bool DroviFleetJournalTest::_upload(Vehicle *vehicle, int waypoints)
{
    QList<MissionItem *> items;
    // Item 0 uses the global frame, where 488 is an altitude above sea level. The waypoints after
    // it use the relative frame, where 30 is a height above home.
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, 47.397742, 8.545594, 488, true, false);
    // Each waypoint lies 0.001 degrees of latitude further north, about 111 m. With `waypoints` =
    // 3 the latitudes are 47.398742, 47.399742 and 47.400742, and the list has 4 items.
    for (int i = 1; i <= waypoints; ++i) {
        items << new MissionItem(i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.397742 + 0.001 * i, 8.545594, 30, true,
                                 false);
    }
    // The spy has to exist before the write starts, or it could miss the completion signal.
    QSignalSpy done(vehicle->missionManager(), &PlanManager::sendComplete);
    vehicle->missionManager()->writeMissionItems(items);
    // The signal's first argument is true on an error, hence the negation. If wait() times out,
    // the && stops before first() is called on an empty list.
    return done.wait(10000) && !done.first().first().toBool();
}

void DroviFleetJournalTest::nothingBeforeTheFirstBatch()
{
    const auto audit = _newAudit();
    // -1 stands for no mission item and a default QGeoCoordinate for no position, the form used
    // for a passed check.
    audit->recordPreflight(21, QStringLiteral("passed"), QString(), -1, QGeoCoordinate());
    audit->appendEvent(QStringLiteral("telemetry"), 21);
    QCOMPARE(audit->aircraft(21)->checkState, QStringLiteral("passed"));
    // Both the path and the error are empty: the audit did not fail to write, it did not try. The
    // check result above was still taken into memory.
    QCOMPARE(audit->journalPath(), QString());
    QCOMPARE(audit->storageError(), QString());
    QCOMPARE(_journalFiles(), QStringList());

    // The first batch's record is the journal's first line.
    audit->beginBatch(QStringLiteral("Pause"), {_first.vehicle.data()});
    // The preflight result and the telemetry event from before the batch are not written later on;
    // otherwise one of them would stand here.
    QCOMPARE(events(records(audit->journalPath())).first(), QStringLiteral("batch"));
}

void DroviFleetJournalTest::batchesWriteJournalAndSnapshots()
{
    // The snapshot holds the missions cached when the batch begins, so the upload has to finish
    // before beginBatch().
    QVERIFY(_upload(_first.vehicle, 3));
    const auto audit = _newAudit();
    QVERIFY(_heartbeat(*audit, _first));
    QVERIFY(_heartbeat(*audit, _second));

    // Created after the heartbeats, so the count covers beginBatch() alone: one signal for the
    // batch, although it writes two records.
    QSignalSpy batches(audit.get(), &Audit::batchChanged);
    audit->beginBatch(QStringLiteral("Run individual missions"), {_first.vehicle.data(), _second.vehicle.data()});
    QCOMPARE(batches.count(), 1);
    QCOMPARE(audit->batch(), QStringLiteral("Batch 1 · Run individual missions"));
    QCOMPARE(audit->storageError(), QString());

    // One journal per audit in the telemetry folder, named by the UTC time it was chosen.
    const QString journal = audit->journalPath();
    QCOMPARE(QFileInfo(journal).absolutePath(), QFileInfo(_telemetryFolder()).absoluteFilePath());
    // The name carries 8 digits for the date, 6 for the time and 3 for the milliseconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^fleet-operations-\\d{8}-\\d{6}-\\d{3}\\.jsonl$")).match(QFileInfo(journal).fileName()).hasMatch(),
             qPrintable(journal));
    QList<QJsonObject> lines = records(journal);
    // The batch record comes before the snapshot record, and the checks below on lines.first() and
    // lines.at(1) depend on that order.
    QCOMPARE(events(lines), QStringList({QStringLiteral("batch"), QStringLiteral("mission-snapshot")}));
    const QJsonObject first = lines.first();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order in the file.
    QCOMPARE(first.keys(), QStringList({"batch", "event", "rows", "rowsComplete", "utc", "vehicleId"}));
    // A batch's first record holds every row whole.
    QVERIFY(first.value(QStringLiteral("rowsComplete")).toBool());
    QCOMPARE(first.value(QStringLiteral("batch")).toString(), audit->batch());
    // 0 marks an event of the whole batch rather than of one aircraft. The default of -1 tells a
    // stored 0 from a missing value.
    QCOMPARE(first.value(QStringLiteral("vehicleId")).toInt(-1), 0);
    QVERIFY(QDateTime::fromString(first.value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs).isValid());
    // An ISO time without a zone would also parse as valid, so the trailing Z is checked
    // separately to pin the time to UTC.
    QVERIFY(first.value(QStringLiteral("utc")).toString().endsWith(QLatin1Char('Z')));
    const QJsonArray rows = first.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 2);
    for (const QJsonValue &row : rows) {
        // A field added to or removed from the row changes this number and the same 44 in
        // exportReport().
        QCOMPARE(row.toObject().size(), 44);
        // Neither a coordinate nor a missing position has a JSON form of its own.
        QVERIFY(row.toObject().value(QStringLiteral("issueCoordinate")).isNull());
        // isNull() is false for a missing key, which reads as undefined, so this asks for the key
        // to be present with an explicit null.
        QVERIFY(row.toObject().value(QStringLiteral("issueLatitude")).isNull());
        QVERIFY(row.toObject().value(QStringLiteral("issueLongitude")).isNull());
    }
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("vehicleId")).toInt(), 21);
    // The "batch" record was written before the snapshot existed; the next one names it.
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("missionSnapshot")).toString(), QString());

    // The snapshot lies beside the journal, named after it and the batch number.
    const QString snapshotPath = journal + QStringLiteral(".batch-1-missions.json");
    QCOMPARE(audit->snapshotPath(), snapshotPath);
    // Later records hold only what changed: here the snapshot path of both rows.
    QVERIFY(!lines.at(1).value(QStringLiteral("rowsComplete")).toBool(true));
    QCOMPARE(journalRow(lines.at(1), 22).value(QStringLiteral("missionSnapshot")).toString(), snapshotPath);
    // The id stays in a reduced row although it did not change, because a reader needs it to match
    // the change to an aircraft.
    QCOMPARE(journalRow(lines.at(1), 22).keys(), QStringList({"missionSnapshot", "vehicleId"}));
    const QByteArray snapshotBytes = contents(snapshotPath);
    // Looks for the line break and the four spaces of Qt's indented JSON. This needs the raw
    // bytes, since parsing drops the layout.
    QVERIFY(snapshotBytes.contains("\n    \"aircraft\""));
    const QJsonObject snapshot = QJsonDocument::fromJson(snapshotBytes).object();
    QCOMPARE(snapshot.keys(), QStringList({"aircraft", "batch", "createdUtc", "source"}));
    QCOMPARE(snapshot.value(QStringLiteral("batch")).toString(), audit->batch());
    QCOMPARE(snapshot.value(QStringLiteral("source")).toString(), kSnapshotSource);
    QVERIFY(QDateTime::fromString(snapshot.value(QStringLiteral("createdUtc")).toString(), Qt::ISODateWithMs).isValid());
    // Keyed by id, so the checks do not depend on the order in which the snapshot lists the
    // aircraft.
    QMap<int, QJsonObject> aircraft;
    for (const QJsonValue &entry : snapshot.value(QStringLiteral("aircraft")).toArray()) {
        aircraft.insert(entry.toObject().value(QStringLiteral("vehicleId")).toInt(), entry.toObject());
    }
    QCOMPARE(aircraft.keys(), QList<int>({21, 22}));
    QCOMPARE(aircraft.value(21).keys(), QStringList({"items", "missionFile", "vehicleId"}));
    // The upload asked for 3 waypoints, and item 0 makes it 4.
    QCOMPARE(aircraft.value(21).value(QStringLiteral("items")).toArray().size(), 4);
    QCOMPARE(aircraft.value(22).value(QStringLiteral("items")).toArray(), QJsonArray());

    // Events of the batch follow, each with the complete rows. A status text with a line break
    // stays on its line, escaped.
    _first.scripted->sendStatusText(QStringLiteral("Line one\nline two"));
    // Waits with the event loop running until the text has come over the link. The audit writes
    // the "telemetry" record for it by itself; the test appends none here.
    QTRY_COMPARE(audit->aircraft(21)->flightMessage, QStringLiteral("Line one\nline two"));
    // Gives the failed check an item number and a position, so the record read back below has a
    // latitude as a number instead of null.
    audit->recordPreflight(22, QStringLiteral("failed"), QStringLiteral("GPS"), 2, QGeoCoordinate(47.4, 8.5));
    audit->appendEvent(QStringLiteral("dispatch-stopped: ") + QStringLiteral("Operator stopped"), 0);

    // A second batch appends to the same file and gets a snapshot of its own.
    audit->beginBatch(QStringLiteral("Pause"), {_second.vehicle.data()});
    QCOMPARE(audit->journalPath(), journal);
    // Sorted by name, the journal comes first because its name is the beginning of both snapshot
    // names; batch 1 then precedes batch 2.
    QCOMPARE(_journalFiles(), QStringList({QFileInfo(journal).fileName(), QFileInfo(snapshotPath).fileName(),
                                           QFileInfo(journal).fileName() + QStringLiteral(".batch-2-missions.json")}));
    lines = records(journal);
    // Seven lines: two from the first batch, three from the events above and two from the second
    // batch.
    QCOMPARE(events(lines), QStringList({"batch", "mission-snapshot", "telemetry", "preflight", "dispatch-stopped: Operator stopped", "batch",
                                         "mission-snapshot"}));
    QCOMPARE(lines.at(2).value(QStringLiteral("vehicleId")).toInt(), 21);
    QCOMPARE(lines.at(3).value(QStringLiteral("vehicleId")).toInt(), 22);
    const QJsonObject failed = journalRow(lines.at(3), 22);
    QCOMPARE(failed.value(QStringLiteral("checkState")).toString(), QStringLiteral("failed"));
    // The value went through JSON text and back, and QCOMPARE compares doubles with a small
    // tolerance.
    QCOMPARE(failed.value(QStringLiteral("issueLatitude")).toDouble(), 47.4);
    QCOMPARE(lines.at(4).value(QStringLiteral("vehicleId")).toInt(-1), 0);
    QCOMPARE(lines.at(4).value(QStringLiteral("batch")).toString(), QStringLiteral("Batch 1 · Run individual missions"));
    QCOMPARE(lines.at(5).value(QStringLiteral("batch")).toString(), QStringLiteral("Batch 2 · Pause"));
    const QJsonObject second = QJsonDocument::fromJson(contents(journal + QStringLiteral(".batch-2-missions.json"))).object();
    // The second snapshot lists just the one target, although the first aircraft still has a row
    // in the audit.
    QCOMPARE(second.value(QStringLiteral("aircraft")).toArray().size(), 1);

    // Every record is one compact line ended by exactly one line feed.
    const QByteArray bytes = contents(journal);
    QVERIFY(bytes.endsWith("}\n"));
    // records() drops lines that do not parse as an object, so a broken or joined record leaves
    // fewer entries than line feeds.
    QCOMPARE(bytes.count('\n'), qsizetype(lines.size()));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(!bytes.contains("\n\n"));
    // The doubled backslash in the source is a backslash and the letter n in the file, so the
    // status text did not start a new line there.
    QVERIFY(bytes.contains("Line one\\nline two"));
    QVERIFY(bytes.contains("\"issueLatitude\":null"));
    const QString jq = jqReadsEveryLine(journal);
    QVERIFY2(jq.isEmpty(), qPrintable(jq));
    QCOMPARE(audit->storageError(), QString());
}

void DroviFleetJournalTest::heldJournalWritesAtRelease()
{
    const auto audit = _newAudit();
    QVERIFY(_heartbeat(*audit, _first));
    // UTC times in this format have a fixed width, so comparing the strings also compares the
    // times. That is what the range check at the end relies on.
    const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QString asked;
    {
        // The hold lasts until the closing brace of this block, and its destructor releases the
        // pending writes. The checks on the files have to stay inside the block to see the held
        // state.
        const Audit::JournalHold outer(*audit);
        audit->beginBatch(QStringLiteral("Return"), {_first.vehicle.data()});
        {
            // Holds nest: the inner release writes nothing.
            const Audit::JournalHold inner(*audit);
            audit->recordCommandDispatched(_first.vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("RTL"));
        }
        // The records changed at once; no file was touched yet.
        QCOMPARE(audit->batch(), QStringLiteral("Batch 1 · Return"));
        // Memory is not held back, so a reader of the audit sees the command before the journal
        // does.
        QCOMPARE(audit->aircraft(21)->commands.value(QStringLiteral("mode")).command, int(MAV_CMD_DO_SET_MODE));
        // Even the journal's name is not chosen yet, so both paths stay empty until the release.
        QCOMPARE(audit->journalPath(), QString());
        QCOMPARE(audit->snapshotPath(), QString());
        QCOMPARE(_journalFiles(), QStringList());
        // Taken as the upper limit while the hold is still active. The 5 ms pause then puts the
        // release measurably later, so a record stamped at release would fall outside the range.
        asked = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QTest::qSleep(5);
    }
    // Released: the lines in the order asked for, with the times they were asked for.
    const QList<QJsonObject> lines = records(audit->journalPath());
    QCOMPARE(events(lines), QStringList({QStringLiteral("batch"), QStringLiteral("mission-snapshot"), QStringLiteral("command-dispatched")}));
    // Waiting did not reduce the batch record to changes: it still holds whole rows, as if written
    // at once.
    QVERIFY(lines.first().value(QStringLiteral("rowsComplete")).toBool());
    QCOMPARE(lines.at(2).value(QStringLiteral("vehicleId")).toInt(), 21);
    for (const QJsonObject &line : lines) {
        QCOMPARE(line.value(QStringLiteral("batch")).toString(), QStringLiteral("Batch 1 · Return"));
        const QString utc = line.value(QStringLiteral("utc")).toString();
        // Both limits are inclusive because the events can fall in the same millisecond as
        // `before` or `asked`.
        QVERIFY2((utc >= before) && (utc <= asked), qPrintable(utc));
    }
    QCOMPARE(audit->snapshotPath(), audit->journalPath() + QStringLiteral(".batch-1-missions.json"));
    QVERIFY(QFileInfo::exists(audit->snapshotPath()));
    QCOMPARE(audit->storageError(), QString());
}

// Both rows expect the same outcome and differ only in why no folder can be had: an empty setting,
// or a path where a plain file already stands.
void DroviFleetJournalTest::noUsableFolder_data()
{
    QTest::addColumn<bool>("plainFile");

    QTest::newRow("save path unset") << false;
    QTest::newRow("save path names a file") << true;
}

void DroviFleetJournalTest::noUsableFolder()
{
    QFETCH(bool, plainFile);
    QString savePath;
    if (plainFile) {
        // The file lies inside the save folder, so the next init() removes it together with that
        // folder.
        savePath = _saveDir.filePath(QStringLiteral("save/not-a-folder"));
        QFile file(savePath);
        // Opening for writing creates the file, and it is closed at the end of this block, before
        // the path becomes the save path.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    CommsTestSupport::appSettings()->savePath()->setRawValue(savePath);

    const auto audit = _newAudit();
    audit->beginBatch(QStringLiteral("Return"), {_first.vehicle.data()});
    QCOMPARE(audit->journalPath(), QString());
    QVERIFY2(audit->storageError().startsWith(kJournalError), qPrintable(audit->storageError()));
    // The message has to be longer than the prefix, that is, to give a reason as well.
    QVERIFY(audit->storageError().size() > kJournalError.size());
    // Without a journal there is no snapshot either, since its name is built from the journal's
    // path. The row's own snapshot field stays empty too.
    QCOMPARE(audit->snapshotPath(), QString());
    QCOMPARE(audit->rows().first().toMap().value(QStringLiteral("missionSnapshot")).toString(), QString());
    QCOMPARE(QDir(_saveDir.path()).entryList({QStringLiteral("fleet-operations-*")}, QDir::Files), QStringList());

    // Every event tries again and fails again; only a successful report export clears the error.
    audit->appendEvent(QStringLiteral("telemetry"), 21);
    QVERIFY(audit->storageError().startsWith(kJournalError));
    QCOMPARE(audit->journalPath(), QString());
    // Lies beside the save folder, so the export can succeed while the journal still cannot be
    // written.
    const QString report = _saveDir.filePath(QStringLiteral("report.json"));
    QVERIFY(audit->exportReport(report));
    QCOMPARE(audit->storageError(), QString());
    const QJsonObject written = QJsonDocument::fromJson(contents(report)).object();
    // The default "missing" tells an absent key from one that is present and empty, and the latter
    // is expected.
    QCOMPARE(written.value(QStringLiteral("telemetryLogDirectory")).toString(QStringLiteral("missing")), QString());
    QCOMPARE(written.value(QStringLiteral("journalPath")).toString(QStringLiteral("missing")), QString());
    // init() clears only the save folder, so a report left here would stay for the next data row.
    QVERIFY(QFile::remove(report));
}

void DroviFleetJournalTest::historyKeepsThirtyBatches()
{
    const auto audit = _newAudit();
    // Without targets this batch is recognizable later as the oldest history entry, because its
    // list of rows is empty.
    audit->beginBatch(QStringLiteral("Pause"), {});
    // The running batch is not part of the history; it is archived when the next one begins.
    QCOMPARE(audit->history(), QVariantList());
    QCOMPARE(audit->batch(), QStringLiteral("Batch 1 · Pause"));
    // The snapshot of a batch without targets lists no aircraft.
    QCOMPARE(QJsonDocument::fromJson(contents(audit->snapshotPath())).object().value(QStringLiteral("aircraft")).toArray(), QJsonArray());

    // Created after batch 1, so the loop over 2 to 31 accounts for exactly 30 signals.
    QSignalSpy batches(audit.get(), &Audit::batchChanged);
    for (int i = 2; i <= 31; ++i) {
        audit->beginBatch(QStringLiteral("Return"), {_first.vehicle.data()});
    }
    QCOMPARE(batches.count(), 30);
    const QVariantList history = audit->history();
    // Of 31 batches the last is still running and 1 to 30 are archived. That fills the limit
    // exactly, so batch 1 is still there as the last entry.
    QCOMPARE(history.size(), Audit::kHistoryLimit);
    QCOMPARE(audit->batch(), QStringLiteral("Batch 31 · Return"));
    // Newest first; the oldest archived batch is the one without targets.
    QCOMPARE(history.first().toMap().value(QStringLiteral("batch")).toString(), QStringLiteral("Batch 30 · Return"));
    QCOMPARE(history.last().toMap().value(QStringLiteral("batch")).toString(), QStringLiteral("Batch 1 · Pause"));
    QCOMPARE(history.last().toMap().value(QStringLiteral("rows")).toList(), QVariantList());
    const QVariantMap newest = history.first().toMap();
    QCOMPARE(newest.keys(), QStringList({"batch", "createdUtc", "rows"}));
    QVERIFY(QDateTime::fromString(newest.value(QStringLiteral("createdUtc")).toString(), Qt::ISODateWithMs).isValid());
    // Only the batch targets were archived, although the other aircraft has a row.
    QCOMPARE(audit->rows().size(), 2);
    // The row count of an archived batch follows its targets, here 1, and not the 2 rows the audit
    // currently holds.
    QCOMPARE(newest.value(QStringLiteral("rows")).toList().size(), 1);
    QCOMPARE(newest.value(QStringLiteral("rows")).toList().first().toMap().value(QStringLiteral("vehicleId")).toInt(), 21);

    // One journal for them all.
    QCOMPARE(events(records(audit->journalPath())).count(QStringLiteral("batch")), 31);
}

void DroviFleetJournalTest::exportReport_data()
{
    QTest::addColumn<QString>("target"); // relative to the test folder
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<QString>("existing"); // "", "file" or "folder" in the target's place
    QTest::addColumn<int>("batches");
    QTest::addColumn<bool>("saved");

    // Without a batch the report is still written, with an empty journal path and creation time.
    QTest::newRow("plain path, no batch ever") << QStringLiteral("report.json") << false << QString() << 0 << true;
    QTest::newRow("local-file URL") << QStringLiteral("report.json") << true << QString() << 2 << true;
    QTest::newRow("an earlier report is replaced") << QStringLiteral("report.json") << false << QStringLiteral("file") << 2 << true;
    // The export does not create folders: the target's parent is missing, and the call is expected
    // to return false.
    QTest::newRow("missing folder") << QStringLiteral("missing/report.json") << false << QString() << 2 << false;
    QTest::newRow("a folder in the way") << QStringLiteral("report.json") << false << QStringLiteral("folder") << 2 << false;
}

void DroviFleetJournalTest::exportReport()
{
    QFETCH(QString, target);
    QFETCH(bool, asUrl);
    QFETCH(QString, existing);
    QFETCH(int, batches);
    QFETCH(bool, saved);

    // A folder for each data row, so a report or folder from one row cannot stand in the way of
    // the next.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(target);
    if (existing == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This text is not JSON. If the export added to the file instead of replacing it, parsing
        // below would give an empty object and the key check would fail.
        QVERIFY(file.write("old report") > 0);
    } else if (existing == QLatin1String("folder")) {
        // The subfolder keeps the target from being empty and serves as a marker that a failed
        // export left it alone.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/kept")));
    }

    const auto audit = _newAudit();
    for (int i = 0; i < batches; ++i) {
        audit->beginBatch(QStringLiteral("Pause"), {_first.vehicle.data()});
    }
    // Created after the batches, so it counts the export's own signal: one, whether the export
    // succeeds or fails, because both can change the storage error.
    QSignalSpy changed(audit.get(), &Audit::changed);
    // Both forms name the same file, so the call has to accept a file URL as well as a plain path.
    const QString argument = asUrl ? QUrl::fromLocalFile(path).toString() : path;
    QCOMPARE(audit->exportReport(argument), saved);
    QCOMPARE(changed.count(), 1);
    if (!saved) {
        QVERIFY2(audit->storageError().startsWith(QStringLiteral("Report export failed: ")), qPrintable(audit->storageError()));
        QVERIFY(audit->storageError().size() > QStringLiteral("Report export failed: ").size());
        QCOMPARE(QFileInfo(path).isFile(), false);
        if (existing == QLatin1String("folder")) {
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/kept")));
        }
        // The checks below read the written report and hold for successful rows alone.
        return;
    }
    QCOMPARE(audit->storageError(), QString());
    const QByteArray bytes = contents(path);
    QVERIFY(bytes.contains("\n    \"schemaVersion\": 1"));
    const QJsonObject report = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(report.keys(), QStringList({"batch", "createdUtc", "exportedUtc", "history", "journalPath", "rows", "schemaVersion",
                                         "telemetryLogDirectory"}));
    QCOMPARE(report.value(QStringLiteral("schemaVersion")).toInt(), 1);
    QCOMPARE(report.value(QStringLiteral("batch")).toString(), audit->batch());
    // The comparison works both ways: the time has to be empty with 0 batches and filled
    // otherwise. The journal path below follows the same rule.
    QCOMPARE(report.value(QStringLiteral("createdUtc")).toString().isEmpty(), batches == 0);
    QVERIFY(QDateTime::fromString(report.value(QStringLiteral("exportedUtc")).toString(), Qt::ISODateWithMs).isValid());
    QCOMPARE(report.value(QStringLiteral("journalPath")).toString(), audit->journalPath());
    QCOMPARE(report.value(QStringLiteral("journalPath")).toString().isEmpty(), batches == 0);
    QCOMPARE(report.value(QStringLiteral("telemetryLogDirectory")).toString(), AppSettings::savePathSubdirectory(QStringLiteral("Telemetry")));
    QCOMPARE(report.value(QStringLiteral("rows")).toArray().size(), audit->rows().size());
    const QJsonArray history = report.value(QStringLiteral("history")).toArray();
    // The running batch is not in the history, so 2 batches give 1 entry. qMax keeps the case
    // without batches at 0 instead of -1.
    QCOMPARE(history.size(), qMax(0, batches - 1));
    if (!history.isEmpty()) {
        const QJsonObject archived = history.first().toObject();
        QCOMPARE(archived.keys(), QStringList({"batch", "createdUtc", "rows"}));
        QCOMPARE(archived.value(QStringLiteral("rows")).toArray().first().toObject().size(), 44);
    }
}

void DroviFleetJournalTest::preflightResultsAndInvalidation()
{
    const auto audit = _newAudit();
    audit->beginBatch(QStringLiteral("Take off and run missions"), {_first.vehicle.data(), _second.vehicle.data()});
    // Taken as a base, so the checks below count added lines and do not depend on how many records
    // a batch writes.
    const int linesAfterBatch = records(audit->journalPath()).size();

    // An id never seen changes nothing and writes nothing.
    QSignalSpy changed(audit.get(), &Audit::changed);
    // The signal count, the missing record and the unchanged line count together show that an
    // unknown id does not create an aircraft as a side effect.
    audit->recordPreflight(99, QStringLiteral("failed"), QStringLiteral("nope"), 1, QGeoCoordinate(1, 1));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!audit->aircraft(99));
    QCOMPARE(records(audit->journalPath()).size(), linesAfterBatch);

    audit->recordPreflight(21, QStringLiteral("passed"), QString(), -1, QGeoCoordinate());
    audit->recordPreflight(22, QStringLiteral("failed"), QStringLiteral("Battery 29 %"), 3, QGeoCoordinate(47.1, 8.1));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(records(audit->journalPath()).size(), linesAfterBatch + 2);

    // A launch consumes the checks; a failed check and its detail stay.
    audit->invalidateChecks(QStringLiteral("Checks consumed by launch; monitor actual flight state"));
    // One signal for the whole call, and no new journal line: invalidation changes memory without
    // leaving a record.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(records(audit->journalPath()).size(), linesAfterBatch + 2);
    // A passed check turns invalid and takes the given text as its detail, while the failed one
    // below keeps its own state, detail and item.
    QCOMPARE(audit->aircraft(21)->checkState, QStringLiteral("invalid"));
    QCOMPARE(audit->aircraft(21)->checkDetail, QStringLiteral("Checks consumed by launch; monitor actual flight state"));
    QCOMPARE(audit->aircraft(22)->checkState, QStringLiteral("failed"));
    QCOMPARE(audit->aircraft(22)->checkDetail, QStringLiteral("Battery 29 %"));
    QCOMPARE(audit->aircraft(22)->issueItem, 3);

    // A new batch starts the checks over; aircraft outside a batch are never invalidated.
    audit->beginBatch(QStringLiteral("Pause"), {_first.vehicle.data()});
    // Aircraft 22 is not a target of this batch, yet its failed result is cleared too: the reset
    // covers rows outside the batch.
    QCOMPARE(audit->aircraft(22)->checkState, QStringLiteral("unchecked"));
    QCOMPARE(audit->aircraft(22)->issueItem, -1);
    audit->invalidateChecks(QStringLiteral("Stopped"));
    // The same call leaves 22 alone and turns 21 invalid, because 21 is the target of the current
    // batch.
    QCOMPARE(audit->aircraft(22)->checkState, QStringLiteral("unchecked"));
    QCOMPARE(audit->aircraft(21)->checkState, QStringLiteral("invalid"));
}

// Supplies main(), which creates the application object and runs the private slots. The moc file
// is included below because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(DroviFleetJournalTest)
#include "tst_DroviFleetJournal.moc"
