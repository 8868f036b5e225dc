#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include "Fleet/DroviFleetJournalFile.h"

#include <cerrno>
#include <csignal>
#include <cmath>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace JournalFileTest {

const QString kErrorPrefix = QStringLiteral("Operation log cannot be written: ");

QDateTime startTime()
{
    return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
}

/// A record as the audit writes it: rows with a missing issue position (NaN) and a status text
/// with line breaks, padded to `padding` characters.
QJsonObject record(const QString &event, int vehicleId, int padding = 0)
{
    QVariantMap row;
    row.insert(QStringLiteral("vehicleId"), vehicleId);
    row.insert(QStringLiteral("issueLatitude"), std::nan(""));
    row.insert(QStringLiteral("statusText"), QStringLiteral("PreArm: Compass\nnot calibrated\r\u2028\u2029\u0085"));
    row.insert(QStringLiteral("note"), QString(padding, QLatin1Char('x')));
    QJsonObject out;
    out.insert(QStringLiteral("batch"), QStringLiteral("Batch 1 · Pause"));
    out.insert(QStringLiteral("event"), event);
    out.insert(QStringLiteral("rows"), QJsonArray{QJsonObject::fromVariantMap(row)});
    out.insert(QStringLiteral("utc"), QStringLiteral("2026-03-04T05:06:07.089Z"));
    out.insert(QStringLiteral("vehicleId"), vehicleId);
    out.insert(QStringLiteral("issueLongitude"), QJsonValue(std::nan("")));
    return out;
}

QByteArray lineOf(const QJsonObject &object)
{
    return DroviFleetJournalFile::lineFor(object);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Empty when `jq -c .` reads the whole file and gives one value per line of it; otherwise what
/// went wrong.
QString jqReadsEveryLine(const QString &path)
{
    QProcess jq;
    jq.start(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("."), path});
    if (!jq.waitForFinished(30000) || jq.exitStatus() != QProcess::NormalExit || jq.exitCode() != 0) {
        return QStringLiteral("jq refused the journal: ") + QString::fromUtf8(jq.readAllStandardError());
    }
    const qsizetype values = jq.readAllStandardOutput().count('\n');
    const qsizetype lines = contents(path).count('\n');
    if (values != lines) {
        return QStringLiteral("jq read %1 values from %2 lines").arg(values).arg(lines);
    }
    return QString();
}

bool haveJq()
{
    return !QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty();
}

/// Appends `object` in a child process whose files may grow by `allowedGrowth` bytes only, with
/// the file-size signal ignored so that the write comes back short. Returns the child's verdict:
/// 0 when the append reported the failure with its cause, 1 when it claimed success, -1 otherwise.
int appendUnderSizeLimit(DroviFleetJournalFile &journal, const QJsonObject &object, qint64 allowedGrowth)
{
    const qint64 size = QFileInfo(journal.journalPath()).size();
    const pid_t child = fork();
    if (child == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(size + allowedGrowth);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            _exit(2);
        }
        const bool appended = journal.appendRecord(object);
        // The short write names its cause, not an unknown error.
        _exit(appended ? 1 : (journal.lastError() == kErrorPrefix + qt_error_string(EFBIG) ? 0 : 3));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
}

} // namespace JournalFileTest

using namespace JournalFileTest;

class DroviFleetJournalFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathIsChosenOnceAndKept_data();
    void pathIsChosenOnceAndKept();
    void unusableFolderFailsAndRetries_data();
    void unusableFolderFailsAndRetries();
    void everyLineIsOneCompactJsonObject();
    void batchesShareTheJournalAndNumberTheirSnapshots();
    void snapshotThatCannotBeSavedIsReported();
    void failedWriteLeavesNoPartialLine_data();
    void failedWriteLeavesNoPartialLine();
    void fullFileRotatesKeepingTheNewest();
    void earlierRunsAreRemovedOutsideTheBounds_data();
    void earlierRunsAreRemovedOutsideTheBounds();
    void snapshotsOfALongRunStayWithinTheSize();

private:
    DroviFleetJournalFile journal();
    QString telemetryFolder() const { return _dir->filePath(QStringLiteral("save/Telemetry")); }
    QStringList journalFiles() const;

    std::unique_ptr<QTemporaryDir> _dir;
    QString _folder;
    QDateTime _now;
};

void DroviFleetJournalFileTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    QVERIFY(QDir(_dir->path()).mkpath(QStringLiteral("save")));
    _folder = telemetryFolder();
    _now = startTime();
}

DroviFleetJournalFile DroviFleetJournalFileTest::journal()
{
    return DroviFleetJournalFile([this] { return _folder; }, [this] { return _now; });
}

QStringList DroviFleetJournalFileTest::journalFiles() const
{
    QStringList found;
    QDirIterator it(_dir->path(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    return found;
}

void DroviFleetJournalFileTest::fullFileRotatesKeepingTheNewest()
{
    // Files of about four records each, two rotated files kept: ten records leave the newest
    // three files, each beginning with the complete form of its first record.
    DroviFleetJournalFile file = journal();
    // Two-digit ids, so that every record has the same length.
    const qint64 recordBytes = lineOf(record(QStringLiteral("telemetry"), 10, 200)).size();
    file.setLimits(recordBytes * 4, 2);
    const auto complete = [](int id) { return [id]() { return record(QStringLiteral("complete"), id, 200); }; };
    QList<bool> started;
    for (int id = 10; id <= 19; ++id) {
        QVERIFY2(file.appendRecord(record(QStringLiteral("telemetry"), id, 200), complete(id)), qPrintable(file.lastError()));
        started.append(file.lastRecordStartedFile());
    }
    QCOMPARE(started, QList<bool>({true, false, false, false, true, false, false, false, true, false}));
    const QString path = file.journalPath();
    QCOMPARE(journalFiles(), QStringList{path});
    QVERIFY(!QFileInfo::exists(file.rotatedPath(3)));
    const auto firstLine = [](const QString &from) { return QJsonDocument::fromJson(contents(from).split('\n').first()).object(); };
    // The journal holds records 18 and 19, ".1" holds 14 to 17 and ".2" 10 to 13.
    QCOMPARE(contents(path).count('\n'), 2);
    QCOMPARE(firstLine(path).value(QStringLiteral("event")).toString(), QStringLiteral("complete"));
    QCOMPARE(firstLine(path).value(QStringLiteral("vehicleId")).toInt(), 18);
    QCOMPARE(contents(file.rotatedPath(1)).count('\n'), 4);
    QCOMPARE(firstLine(file.rotatedPath(1)).value(QStringLiteral("vehicleId")).toInt(), 14);
    QCOMPARE(firstLine(file.rotatedPath(2)).value(QStringLiteral("vehicleId")).toInt(), 10);
    for (const QString &each : {path, file.rotatedPath(1), file.rotatedPath(2)}) {
        QVERIFY(QFileInfo(each).size() <= recordBytes * 4);
    }

    // Four more: the oldest file (10 to 13) goes, the newest three stay.
    for (int id = 20; id <= 23; ++id) {
        QVERIFY(file.appendRecord(record(QStringLiteral("telemetry"), id, 200), complete(id)));
    }
    QCOMPARE(firstLine(path).value(QStringLiteral("vehicleId")).toInt(), 22);
    QCOMPARE(firstLine(file.rotatedPath(1)).value(QStringLiteral("vehicleId")).toInt(), 18);
    QCOMPARE(firstLine(file.rotatedPath(2)).value(QStringLiteral("vehicleId")).toInt(), 14);
    QVERIFY(!QFileInfo::exists(file.rotatedPath(3)));
}

void DroviFleetJournalFileTest::pathIsChosenOnceAndKept_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("UTC clock") << startTime();
    QTest::newRow("local clock two hours ahead") << startTime().toOffsetFromUtc(2 * 3600);
}

void DroviFleetJournalFileTest::pathIsChosenOnceAndKept()
{
    QFETCH(QDateTime, now);
    _now = now;
    DroviFleetJournalFile file = journal();
    QVERIFY(file.journalPath().isEmpty());

    QVERIFY(file.appendRecord(record(QStringLiteral("batch"), 0)));
    const QString path = telemetryFolder() + QStringLiteral("/fleet-operations-20260304-050607-089.jsonl");
    QCOMPARE(file.journalPath(), path);

    // Later records, a later clock and a folder change do not move the journal.
    _now = _now.addSecs(3600);
    _folder = _dir->path();
    QVERIFY(file.appendRecord(record(QStringLiteral("preflight"), 3)));
    QCOMPARE(file.journalPath(), path);
    QCOMPARE(journalFiles(), QStringList{path});
    QCOMPARE(contents(path).count('\n'), 2);
    QVERIFY(file.lastError().isEmpty());
}

void DroviFleetJournalFileTest::unusableFolderFailsAndRetries_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no save path") << QStringLiteral("none");
    QTest::newRow("folder below a plain file") << QStringLiteral("file");
    QTest::newRow("journal on a full device") << QStringLiteral("full");
}

void DroviFleetJournalFileTest::unusableFolderFailsAndRetries()
{
    QFETCH(QString, fault);
    const QString plainFile = _dir->filePath(QStringLiteral("plain"));
    const QString journalName = telemetryFolder() + QStringLiteral("/fleet-operations-20260304-050607-089.jsonl");
    if (fault == QLatin1String("none")) {
        _folder.clear();
    } else if (fault == QLatin1String("file")) {
        QFile plain(plainFile);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        _folder = plainFile + QStringLiteral("/Telemetry");
    } else {
        QVERIFY(QDir().mkpath(telemetryFolder()));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), journalName));
    }

    DroviFleetJournalFile file = journal();
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!file.appendRecord(record(QStringLiteral("batch"), 0)));
        QVERIFY2(file.lastError().startsWith(kErrorPrefix), qPrintable(file.lastError()));
        QVERIFY2(file.lastError().size() > kErrorPrefix.size(), "the platform's error text is missing");
    }
    QCOMPARE(file.journalPath().isEmpty(), fault != QLatin1String("full"));
    QCOMPARE(QFileInfo(journalName).isFile(), false);
    QCOMPARE(journalFiles().size(), fault == QLatin1String("full") ? 1 : 0);

    // Once the folder is usable, the next record creates the journal.
    _folder = telemetryFolder();
    QFile::remove(journalName);
    QVERIFY(file.appendRecord(record(QStringLiteral("preflight"), 2)));
    QVERIFY(file.lastError().isEmpty());
    QCOMPARE(file.journalPath(), journalName);
    QCOMPARE(contents(journalName), lineOf(record(QStringLiteral("preflight"), 2)));
}

void DroviFleetJournalFileTest::everyLineIsOneCompactJsonObject()
{
    DroviFleetJournalFile file = journal();
    const QList<QJsonObject> records{record(QStringLiteral("batch"), 0), record(QStringLiteral("telemetry"), 7, 3000),
                                     record(QStringLiteral("dispatch-stopped: Aircraft 7 is not armed"), 0)};
    for (const QJsonObject &object : records) {
        QVERIFY(file.appendRecord(object));
    }
    const QByteArray written = contents(file.journalPath());
    QVERIFY(written.endsWith('\n'));

    const QList<QByteArray> lines = written.chopped(1).split('\n');
    QCOMPARE(lines.size(), records.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // No line break of any kind inside a record: the JSON writer escapes CR and LF, the journal
        // the Unicode separators.
        for (const char *lineBreak : {"\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
            QVERIFY2(!line.contains(lineBreak), line.constData());
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(error.errorString()));
        // Otherwise it is the compact form, keys in ascending order, and reads back as that does.
        const QByteArray compact = QJsonDocument(records.at(i)).toJson(QJsonDocument::Compact);
        QCOMPARE(document.object(), QJsonDocument::fromJson(compact).object());
        QByteArray unescaped = line;
        unescaped.replace("\\u2028", "\xE2\x80\xA8").replace("\\u2029", "\xE2\x80\xA9").replace("\\u0085", "\xC2\x85");
        QCOMPARE(unescaped, compact);
        // A missing position is written as null, which every JSON reader accepts.
        QVERIFY(line.contains("\"issueLongitude\":null"));
        QVERIFY(line.contains("\"issueLatitude\":null"));
        QVERIFY(document.object().value(QStringLiteral("issueLongitude")).isNull());
    }

    if (!haveJq()) {
        QSKIP("jq is not installed: the journal was checked with Qt's JSON reader only");
    }
    const QString jq = jqReadsEveryLine(file.journalPath());
    QVERIFY2(jq.isEmpty(), qPrintable(jq));
}

void DroviFleetJournalFileTest::batchesShareTheJournalAndNumberTheirSnapshots()
{
    DroviFleetJournalFile file = journal();

    // Before the first record there is no journal to write a snapshot beside; that is no failure.
    QVERIFY(file.writeSnapshot(1, {}).isEmpty());
    QVERIFY(file.lastError().isEmpty());
    QVERIFY(!QFileInfo::exists(telemetryFolder()));

    QByteArray expected;
    for (int batch = 1; batch <= 2; ++batch) {
        const QString name = QStringLiteral("Batch %1 · Return").arg(batch);
        QJsonObject begun = record(QStringLiteral("batch"), 0);
        begun.insert(QStringLiteral("batch"), name);
        QVERIFY(file.appendRecord(begun));
        expected += lineOf(begun);

        const QJsonObject snapshot{{QStringLiteral("batch"), name},
                                   {QStringLiteral("aircraft"), QJsonArray{QJsonObject{{QStringLiteral("vehicleId"), batch},
                                                                                       {QStringLiteral("items"), QJsonArray{}}}}}};
        const QString snapshotPath = file.writeSnapshot(batch, snapshot);
        QCOMPARE(snapshotPath, file.journalPath() + QStringLiteral(".batch-%1-missions.json").arg(batch));
        QCOMPARE(file.snapshotPath(batch), snapshotPath);
        QVERIFY(file.lastError().isEmpty());
        const QByteArray saved = contents(snapshotPath);
        QCOMPARE(saved, QJsonDocument(snapshot).toJson(QJsonDocument::Indented));
        QVERIFY(saved.contains("\n    \"aircraft\""));
    }

    QCOMPARE(journalFiles(), QStringList{file.journalPath()});
    QCOMPARE(contents(file.journalPath()), expected);
    // Each batch keeps its own snapshot.
    QVERIFY(contents(file.snapshotPath(1)).contains("Batch 1 · Return"));
    QCOMPARE(QDir(telemetryFolder()).entryList(QDir::Files).size(), 3);
}

void DroviFleetJournalFileTest::snapshotThatCannotBeSavedIsReported()
{
    DroviFleetJournalFile file = journal();
    QVERIFY(file.appendRecord(record(QStringLiteral("batch"), 0)));
    // A folder in the snapshot's place: the save cannot replace it.
    QVERIFY(QDir().mkpath(file.snapshotPath(1)));

    QVERIFY(file.writeSnapshot(1, QJsonObject{{QStringLiteral("batch"), QStringLiteral("Batch 1 · Pause")}}).isEmpty());
    QVERIFY2(file.lastError().startsWith(kErrorPrefix) && file.lastError().size() > kErrorPrefix.size(),
             qPrintable(file.lastError()));
    QVERIFY(QFileInfo(file.snapshotPath(1)).isDir());
    QCOMPARE(QDir(telemetryFolder()).entryList(QDir::Files), QStringList{QFileInfo(file.journalPath()).fileName()});

    // The journal goes on.
    QVERIFY(file.appendRecord(record(QStringLiteral("mission-snapshot"), 0)));
    QCOMPARE(contents(file.journalPath()).count('\n'), 2);
}

void DroviFleetJournalFileTest::failedWriteLeavesNoPartialLine_data()
{
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<QByteArray>("leftOver");
    // The write of the middle record stops part-way at the file size limit: the record is
    // reported as failed and its bytes are cut off again.
    QTest::newRow("write stopped by the file size limit") << false << QByteArray();
    // An earlier run died in the middle of a line: its bytes stay as evidence, on a line of their own.
    QTest::newRow("line left unfinished by a crash") << true << QByteArray(R"({"batch":"Batch 1 · Pause","ev)") + '\n';
}

void DroviFleetJournalFileTest::failedWriteLeavesNoPartialLine()
{
    QFETCH(bool, crashed);
    QFETCH(QByteArray, leftOver);
    DroviFleetJournalFile file = journal();
    const QJsonObject first = record(QStringLiteral("batch"), 0);
    const QJsonObject last = record(QStringLiteral("command-result"), 4);
    QVERIFY(file.appendRecord(first));

    if (crashed) {
        QFile journalFile(file.journalPath());
        QVERIFY(journalFile.open(QIODevice::Append));
        QVERIFY(journalFile.write(leftOver.chopped(1)) == leftOver.size() - 1);
    } else {
        QCOMPARE(appendUnderSizeLimit(file, record(QStringLiteral("telemetry"), 4, 4000), 64), 0);
    }

    QVERIFY(file.appendRecord(last));
    QCOMPARE(contents(file.journalPath()), lineOf(first) + leftOver + lineOf(last));
    if (!crashed && haveJq()) {
        const QString jq = jqReadsEveryLine(file.journalPath());
        QVERIFY2(jq.isEmpty(), qPrintable(jq));
    }
}

namespace JournalFileTest {

/// Sets the time a file was last written.
bool setWritten(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

/// The file names in `folder`, sorted.
QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace JournalFileTest

void DroviFleetJournalFileTest::earlierRunsAreRemovedOutsideTheBounds_data()
{
    QTest::addColumn<int>("maximumAgeDays");
    /// The size bound in runs' worth of files above the new run's own journal (0: none).
    QTest::addColumn<int>("maximumRuns");
    /// The earlier runs (0 the oldest, ten days ago; 9 yesterday) still there afterwards.
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("no bounds") << 0 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A run written exactly five days ago is still within five days.
    QTest::newRow("by age") << 5 << 0 << QList<int>{5, 6, 7, 8, 9};
    QTest::newRow("by size") << 0 << 3 << QList<int>{7, 8, 9};
    QTest::newRow("by age, then size") << 4 << 2 << QList<int>{8, 9};
    QTest::newRow("size within the bound") << 0 << 12 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

void DroviFleetJournalFileTest::earlierRunsAreRemovedOutsideTheBounds()
{
    QFETCH(int, maximumAgeDays);
    QFETCH(int, maximumRuns);
    QFETCH(QList<int>, kept);

    // Ten earlier runs, one a day, each a journal and two batches' snapshots of the same sizes;
    // beside them a telemetry log, as old as the oldest run, that is not the journal's.
    const QJsonObject snapshot{{QStringLiteral("batch"), QStringLiteral("Batch 1 · Return")}};
    QList<QStringList> runs;
    qint64 runBytes = 0;
    for (int run = 0; run < 10; ++run) {
        _now = startTime().addDays(run - 10);
        DroviFleetJournalFile earlier = journal();
        QVERIFY(earlier.appendRecord(record(QStringLiteral("batch"), 10, 300)));
        QStringList files{earlier.journalPath()};
        for (int batch = 1; batch <= 2; ++batch) {
            files << earlier.writeSnapshot(batch, snapshot);
        }
        runBytes = 0;
        for (const QString &file : std::as_const(files)) {
            QVERIFY(setWritten(file, _now));
            runBytes += QFileInfo(file).size();
        }
        runs << files;
    }
    const QString telemetryLog = QDir(_folder).filePath(QStringLiteral("2026-02-22 05-06-07.tlog"));
    QFile log(telemetryLog);
    QVERIFY(log.open(QIODevice::WriteOnly) && log.write(QByteArray(100000, 'x')) == 100000);
    log.close();
    QVERIFY(setWritten(telemetryLog, startTime().addDays(-10)));

    // The new run: its first record applies the bounds.
    _now = startTime();
    DroviFleetJournalFile file = journal();
    const qint64 ownBytes = lineOf(record(QStringLiteral("batch"), 10, 300)).size();
    file.setRetention([&]() {
        DroviFleetJournalRetention::Limits limits;
        limits.maximumAgeMs = qint64(maximumAgeDays) * 24 * 3600 * 1000;
        limits.maximumBytes = maximumRuns > 0 ? ownBytes + maximumRuns * runBytes : 0;
        return limits;
    });
    QVERIFY(file.appendRecord(record(QStringLiteral("batch"), 10, 300)));

    QStringList expected{QFileInfo(telemetryLog).fileName(), QFileInfo(file.journalPath()).fileName()};
    for (const int run : std::as_const(kept)) {
        for (const QString &each : runs.at(run)) {
            expected << QFileInfo(each).fileName();
        }
    }
    expected.sort();
    QCOMPARE(namesIn(_folder), expected);
    QCOMPARE(file.lastRetention().removed.size(), (10 - kept.size()) * 3);
    QVERIFY(file.lastRetention().failures.isEmpty());
    // A second record applies nothing again.
    QVERIFY(file.appendRecord(record(QStringLiteral("telemetry"), 10)));
    QCOMPARE(namesIn(_folder), expected);
}

void DroviFleetJournalFileTest::snapshotsOfALongRunStayWithinTheSize()
{
    // A run of 100 batches under a bound of its journal and about five snapshots: the oldest
    // snapshots go as new ones come, the journal and the newest snapshot always stay.
    DroviFleetJournalFile file = journal();
    QJsonArray items;
    for (int item = 0; item < 20; ++item) {
        items.append(QJsonObject{{QStringLiteral("command"), 16}, {QStringLiteral("doJumpId"), item}});
    }
    const QJsonObject snapshot{{QStringLiteral("aircraft"), QJsonArray{QJsonObject{{QStringLiteral("items"), items}}}}};
    const qint64 snapshotBytes = QJsonDocument(snapshot).toJson(QJsonDocument::Indented).size();
    qint64 journalBytes = 0;
    file.setRetention([&]() {
        DroviFleetJournalRetention::Limits limits;
        limits.maximumBytes = journalBytes + 5 * snapshotBytes + snapshotBytes / 2;
        return limits;
    });
    for (int batch = 1; batch <= 100; ++batch) {
        QVERIFY(file.appendRecord(record(QStringLiteral("batch"), 10)));
        journalBytes = QFileInfo(file.journalPath()).size();
        const QString saved = file.writeSnapshot(batch, snapshot);
        QVERIFY2(!saved.isEmpty(), qPrintable(file.lastError()));
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(QFileInfo::exists(file.journalPath()));
        QVERIFY(file.lastRetention().keptBytes <= journalBytes + 6 * snapshotBytes);
    }
    QStringList expected{QFileInfo(file.journalPath()).fileName()};
    for (int batch = 96; batch <= 100; ++batch) {
        expected << QFileInfo(file.snapshotPath(batch)).fileName();
    }
    expected.sort();
    QCOMPARE(namesIn(_folder), expected);
}

QTEST_GUILESS_MAIN(DroviFleetJournalFileTest)
#include "tst_DroviFleetJournalFile.moc"
