// Exporting the camera records of DataFlash logs to CSV: the exact bytes for logs written by
// make_photo_logs.py, counts and messages, refused requests, progress, and cancellation leaving
// the destination as it was.

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "DataFlashTestLog.h"
#include "DroviPhotoLogExporter.h"

namespace PhotoLogExportTest {

// Stands in for an earlier export at the destination. Tests write it first and compare the bytes
// after a failed or cancelled run, so any truncation or partial overwrite shows up. It must stay
// non-empty, because readFile returns an empty array for a file it cannot open.
const QByteArray kKeep = QByteArrayLiteral("earlier export\r\n");

// Replaces whatever the file held, and fails if the parent folder does not exist. The file is
// closed when the function returns, so callers can read it back or hand its path to an exporter
// straight away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable file and an empty one give the same result, so tests that care about existence
// check QFile::exists or list the folder as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log long enough that a scan takes a noticeable while: camera records only.
QByteArray longCamLog(int records)
{
    QList<QByteArray> payloads;
    payloads.reserve(records);
    for (int i = 0; i < records; ++i) {
        // One payload is 8 + 4 + 4 = 16 bytes, matching the "QLL" format and the 16 passed below;
        // the casts fix these widths, so change all three together. Record 3, for example, holds
        // time 3000, latitude -334999997 and longitude 1512500000.
        QByteArray p;
        DataFlashTestLog::appendLE(p, quint64(i) * 1000);
        DataFlashTestLog::appendLE(p, qint32(-335000000 + i));
        DataFlashTestLog::appendLE(p, qint32(1512500000));
        payloads.append(p);
    }
    return DataFlashTestLog::camLog("QLL", "TimeUS,Lat,Lng", 16, payloads);
}

// Runs the event loop while polling, so the exporter can receive its worker's outcome during the
// wait. It returns true at once for an exporter that never started, which is why callers first
// check that exportLog accepted the request. False means 20 seconds passed.
bool waitUntilIdle(DroviPhotoLogExporter &exporter)
{
    return QTest::qWaitFor([&exporter] { return !exporter.busy(); }, 20000);
}

} // namespace PhotoLogExportTest

// Qt Test runs initTestCase first, then each test slot once per row of its matching _data slot.
// The generated logs, the manifest and the big log are shared by the tests, while each test
// creates its own exporter, so no export result carries over.
class TestDroviPhotoLogExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportOfGeneratedLogs_data();
    void exportOfGeneratedLogs();
    void refusedRequests_data();
    void refusedRequests();
    void unreadableLogOrUnwritableDestination_data();
    void unreadableLogOrUnwritableDestination();
    void progressFromStartToFinish();
    void progressPercent_data();
    void progressPercent();
    void cancelDuringScanLeavesDestinationUntouched();
    void cancelAndDestroyWhileRunning();
    void busyExporterRefusesNewWorkAndClearing();

private:
    QString logPath(const QString &name) const { return _logs.filePath(name + QStringLiteral(".bin")); }
    QString bigLogPath();

    // Holds every source log and is removed with the test object. Tests that expect an export to
    // produce or keep files use their own temporary folder, so their directory listings are not
    // disturbed by the logs.
    QTemporaryDir _logs;
    QJsonArray _manifest;
    // Empty until bigLogPath has written the file successfully.
    QString _bigLog;
};

void TestDroviPhotoLogExporter::initTestCase()
{
    QVERIFY(_logs.isValid());
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to write the logs");
    QProcess process;
    // Puts the script's error output into the text that readAll returns below, so a failing script
    // explains itself in the test report.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(python, {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/Custom/make_photo_logs.py"), _logs.path()});
    QVERIFY(process.waitForFinished(60000));
    // The exit status is checked first because the exit code means nothing after a crash.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, process.readAll().constData());
    // A missing or malformed manifest ends up as an empty array here, which the next check turns
    // into a failure of the whole run.
    _manifest = QJsonDocument::fromJson(PhotoLogExportTest::readFile(_logs.filePath(QStringLiteral("manifest.json")))).array();
    QVERIFY(!_manifest.isEmpty());
}

QString TestDroviPhotoLogExporter::bigLogPath()
{
    // The log is built on first use and then reused, as 400000 records are costly to write. After
    // a failed write the path stays empty, so callers must check it, and the next call tries
    // again.
    if (_bigLog.isEmpty()) {
        const QString path = _logs.filePath(QStringLiteral("big.bin"));
        if (PhotoLogExportTest::writeFile(path, PhotoLogExportTest::longCamLog(400000))) {
            _bigLog = path;
        }
    }
    return _bigLog;
}

void TestDroviPhotoLogExporter::exportOfGeneratedLogs_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("destinationExists");
    QTest::addColumn<QJsonObject>("expected");
    for (const QJsonValue &value : std::as_const(_manifest)) {
        const QJsonObject c = value.toObject();
        const QString name = c.value(QStringLiteral("name")).toString();
        QTest::addRow("%s, over an earlier file", qPrintable(name)) << name << true << c;
        // A null csv marks a log whose export must fail. Such a log gets a second row without an
        // earlier file, to show that failure creates nothing. A missing key would be undefined
        // rather than null and would count as an expected success.
        if (c.value(QStringLiteral("csv")).isNull()) {
            QTest::addRow("%s, no earlier file", qPrintable(name)) << name << false << c;
        }
    }
}

// Each generated log against what make_photo_logs.py computed for it. A failed export leaves
// the destination as it was (or absent) and no temporary file beside it.
void TestDroviPhotoLogExporter::exportOfGeneratedLogs()
{
    QFETCH(QString, log);
    QFETCH(bool, destinationExists);
    QFETCH(QJsonObject, expected);

    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("photos.csv"));
    if (destinationExists) {
        QVERIFY(PhotoLogExportTest::writeFile(csvPath, PhotoLogExportTest::kKeep));
    }
    DroviPhotoLogExporter exporter;
    // True means just that the work was accepted. Even a log that cannot be exported passes here,
    // and its failure appears after the wait, in the message and the counters.
    QVERIFY(exporter.exportLog(logPath(log), csvPath));
    QVERIFY(exporter.busy());
    QVERIFY(PhotoLogExportTest::waitUntilIdle(exporter));

    const bool succeeds = !expected.value(QStringLiteral("csv")).isNull();
    QCOMPARE(exporter.message(), expected.value(QStringLiteral("message")).toString());
    QCOMPARE(exporter.exportedCount(), expected.value(QStringLiteral("exported")).toInteger());
    QCOMPARE(exporter.skippedCount(), expected.value(QStringLiteral("skipped")).toInteger());
    QCOMPARE(exporter.outputFile(), succeeds ? csvPath : QString());
    QCOMPARE(exporter.progress(), succeeds ? 100 : 0);
    if (succeeds) {
        QCOMPARE(PhotoLogExportTest::readFile(csvPath), expected.value(QStringLiteral("csv")).toString().toUtf8());
    } else {
        QCOMPARE(QFile::exists(csvPath), destinationExists);
        if (destinationExists) {
            QCOMPARE(PhotoLogExportTest::readFile(csvPath), PhotoLogExportTest::kKeep);
        }
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
    // the comparison.
    const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, (succeeds || destinationExists) ? QStringList{QStringLiteral("photos.csv")} : QStringList());
}

void TestDroviPhotoLogExporter::refusedRequests_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("message");

    const QString absolute = QStringLiteral("Choose absolute local file paths.");
    const QString same = QStringLiteral("Choose a CSV destination different from the source log.");
    const QString log = logPath(QStringLiteral("with_alt"));
    const QString csv = _logs.filePath(QStringLiteral("out.csv"));
    QTest::newRow("relative log") << QStringLiteral("with_alt.bin") << csv << absolute;
    QTest::newRow("relative csv") << log << QStringLiteral("out.csv") << absolute;
    // Two empty paths are also equal to each other, so this row fixes the order of the checks: the
    // absolute path test wins over the same file test.
    QTest::newRow("empty paths") << QString() << QString() << absolute;
    QTest::newRow("the log itself") << log << log << same;
    // The rows hold path strings only; the "sub" folder and the link they pass through are created
    // in the test body before the request is made.
    QTest::newRow("the log by another path") << log << _logs.filePath(QStringLiteral("sub/../with_alt.bin")) << same;
    QTest::newRow("a link to the log") << log << _logs.filePath(QStringLiteral("link.csv")) << same;
    const QString missing = _logs.filePath(QStringLiteral("absent.bin"));
    // Neither path exists, so there is no canonical path to compare. The match has to come from
    // cleaning "./" out of the text.
    QTest::newRow("a missing log as its own destination") << missing << _logs.filePath(QStringLiteral("./absent.bin")) << same;
}

void TestDroviPhotoLogExporter::refusedRequests()
{
    QFETCH(QString, log);
    QFETCH(QString, csv);
    QFETCH(QString, message);
    QDir(_logs.path()).mkpath(QStringLiteral("sub"));
    // Runs for every row, and from the second row on it fails because the link already exists. The
    // result is ignored for that reason.
    QFile::link(logPath(QStringLiteral("with_alt")), _logs.filePath(QStringLiteral("link.csv")));
    const QByteArray logBytes = PhotoLogExportTest::readFile(logPath(QStringLiteral("with_alt")));

    DroviPhotoLogExporter exporter;
    QSignalSpy stateChanged(&exporter, &DroviPhotoLogExporter::stateChanged);
    QVERIFY(!exporter.exportLog(log, csv));
    QVERIFY(!exporter.busy());
    QCOMPARE(exporter.message(), message);
    // The refusal is reported before exportLog returns, with one signal and no event loop
    // involved.
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(exporter.progress(), 0);
    QVERIFY(exporter.outputFile().isEmpty());
    // Matters most for the rows where the destination is the log: opening it for writing would
    // already have emptied it.
    QCOMPARE(PhotoLogExportTest::readFile(logPath(QStringLiteral("with_alt"))), logBytes);
}

void TestDroviPhotoLogExporter::unreadableLogOrUnwritableDestination_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("messageStart");

    const QString csv = _logs.filePath(QStringLiteral("out.csv"));
    // These paths are absolute and different, so the request is accepted and the error comes from
    // the worker. Only the start of the message is fixed, since the reason after it depends on the
    // system.
    QTest::newRow("missing log") << _logs.filePath(QStringLiteral("absent.bin")) << csv << QStringLiteral("Could not open log: ");
    QTest::newRow("log is a folder") << _logs.path() << csv << QStringLiteral("Could not open log: ");
    QTest::newRow("destination folder missing") << logPath(QStringLiteral("with_alt")) << _logs.filePath(QStringLiteral("absent/out.csv"))
                                                << QStringLiteral("Could not create CSV: ");
}

void TestDroviPhotoLogExporter::unreadableLogOrUnwritableDestination()
{
    QFETCH(QString, log);
    QFETCH(QString, csv);
    QFETCH(QString, messageStart);

    DroviPhotoLogExporter exporter;
    QVERIFY(exporter.exportLog(log, csv));
    QVERIFY(PhotoLogExportTest::waitUntilIdle(exporter));
    // The size check demands that some reason follows the fixed prefix.
    QVERIFY2(exporter.message().startsWith(messageStart) && exporter.message().size() > messageStart.size(), qPrintable(exporter.message()));
    QCOMPARE(exporter.progress(), 0);
    // Relies on no other test leaving an out.csv in the shared log folder; refusedRequests names
    // the same path, but its requests never start.
    QVERIFY(!QFile::exists(csv));
}

// The property goes from "not started" (-1) through what the scan reported, never down, to 100;
// the scan's own reports (every 1000th message) are checked with the DataFlash reader.
void TestDroviPhotoLogExporter::progressFromStartToFinish()
{
    QJsonObject longCase;
    for (const QJsonValue &value : std::as_const(_manifest)) {
        if (value.toObject().value(QStringLiteral("name")).toString() == QLatin1String("long")) {
            longCase = value.toObject();
        }
    }
    QList<int> reportable;
    for (const QJsonValue &v : longCase.value(QStringLiteral("progress")).toArray()) {
        reportable.append(v.toInt());
    }
    // Also catches a manifest without a "long" entry, since longCase is then empty and gives no
    // values.
    QVERIFY(reportable.size() >= 4);

    QTemporaryDir out;
    DroviPhotoLogExporter exporter;
    QCOMPARE(exporter.progress(), -1);
    QList<int> seen;
    // Signals and test share a thread, so the value is read at the moment of each change and the
    // list keeps their order.
    connect(&exporter, &DroviPhotoLogExporter::progressChanged, this, [&] { seen.append(exporter.progress()); });
    QVERIFY(exporter.exportLog(logPath(QStringLiteral("long")), out.filePath(QStringLiteral("long.csv"))));
    QCOMPARE(exporter.progress(), -1);
    QVERIFY(PhotoLogExportTest::waitUntilIdle(exporter));

    QCOMPARE(seen.first(), 0); // the reset of the previous result
    QCOMPARE(seen.at(1), -1);
    QCOMPARE(seen.last(), 100);
    // Skips the two reset values and the final 100. With seen = {0, -1, a, b, 100} it checks a and
    // b, and requires b > a. Reported values may be missing from the list, but none may appear
    // that the scan did not report.
    for (int i = 2; i < seen.size() - 1; ++i) {
        QVERIFY2(reportable.contains(seen.at(i)), qPrintable(QString::number(seen.at(i))));
        QVERIFY(i == 2 || seen.at(i) > seen.at(i - 1));
    }
}

void TestDroviPhotoLogExporter::progressPercent_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("percent");
    // The expected values fit a scale of 99 with the fraction cut off: 0.0101 gives 0.9999 and so
    // 0, 0.5 gives 49.5 and so 49. A full scan stops at 99, leaving 100 for a finished export.
    // Out-of-range input is clamped and NaN counts as 0.
    QTest::newRow("start") << 0.0f << 0;
    QTest::newRow("just below 1 %") << 0.0101f << 0;
    QTest::newRow("half") << 0.5f << 49;
    QTest::newRow("whole log") << 1.0f << 99;
    QTest::newRow("past the end") << 1.5f << 99;
    QTest::newRow("negative") << -0.25f << 0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
}

void TestDroviPhotoLogExporter::progressPercent()
{
    QFETCH(float, fraction);
    QFETCH(int, percent);
    QCOMPARE(DroviPhotoLogExporter::_progressPercent(fraction), percent);
}

// The worker is stopped once it has demonstrably scanned part of the log: it reports
// cancellation and the file that stood at the destination stays as it was.
void TestDroviPhotoLogExporter::cancelDuringScanLeavesDestinationUntouched()
{
    const QString log = bigLogPath();
    QVERIFY(!log.isEmpty());
    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("photos.csv"));
    QVERIFY(PhotoLogExportTest::writeFile(csvPath, PhotoLogExportTest::kKeep));

    const auto workState = std::make_shared<DroviPhotoLogExporter::WorkState>();
    // Runs the worker function without an exporter object, so the test can read the shared
    // progress directly instead of waiting for the event loop. The state is held by shared pointer
    // and stays valid for whichever side finishes last.
    QFuture<DroviPhotoLogExporter::Result> future = QtConcurrent::run(&DroviPhotoLogExporter::_export, log, csvPath, workState);
    // The isFinished test keeps the loop from spinning forever if the worker ends early, for
    // example because the log could not be opened.
    while (workState->progress.load() < 1 && !future.isFinished()) {
        QThread::yieldCurrentThread();
    }
    workState->cancelled = true;
    // Blocks until the worker has returned, so the file checks below cannot race with it.
    const DroviPhotoLogExporter::Result result = future.result();
    QCOMPARE(result.resultCode, int(DroviPhotoLogExporter::Cancelled));
    QCOMPARE(result.message, QStringLiteral("Export cancelled."));
    QVERIFY(result.outputFile.isEmpty());
    // Below 99 shows that the scan broke off before the end of the log, rather than being
    // cancelled after reading it all.
    QVERIFY(workState->progress.load() >= 1 && workState->progress.load() < 99);
    QCOMPARE(PhotoLogExportTest::readFile(csvPath), PhotoLogExportTest::kKeep);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photos.csv")});
}

void TestDroviPhotoLogExporter::cancelAndDestroyWhileRunning()
{
    const QString log = bigLogPath();
    QVERIFY(!log.isEmpty());
    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("photos.csv"));
    QVERIFY(PhotoLogExportTest::writeFile(csvPath, PhotoLogExportTest::kKeep));

    DroviPhotoLogExporter exporter;
    QVERIFY(exporter.exportLog(log, csvPath));
    // Only requests the stop. No event loop runs between here and the wait, so the exporter must
    // still show the running state.
    exporter.cancel();
    QVERIFY(exporter.busy()); // nothing changes before the worker ends
    QCOMPARE(exporter.message(), QStringLiteral("Reading camera records..."));
    QVERIFY(PhotoLogExportTest::waitUntilIdle(exporter));
    QCOMPARE(exporter.message(), QStringLiteral("Export cancelled."));
    QCOMPARE(exporter.progress(), 0);
    QVERIFY(exporter.outputFile().isEmpty());
    QCOMPARE(exporter.exportedCount(), 0);
    QCOMPARE(PhotoLogExportTest::readFile(csvPath), PhotoLogExportTest::kKeep);

    // Destroyed while its worker runs: the worker stops on its own and saves nothing.
    auto *doomed = new DroviPhotoLogExporter;
    QVERIFY(doomed->exportLog(log, csvPath));
    delete doomed;
    // With the exporter gone there is no busy state to poll. Waiting for the pool makes sure the
    // worker has ended before the destination is examined.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(PhotoLogExportTest::readFile(csvPath), PhotoLogExportTest::kKeep);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photos.csv")});
}

void TestDroviPhotoLogExporter::busyExporterRefusesNewWorkAndClearing()
{
    const QString log = bigLogPath();
    QVERIFY(!log.isEmpty());
    QTemporaryDir out;
    DroviPhotoLogExporter exporter;
    QVERIFY(exporter.exportLog(log, out.filePath(QStringLiteral("a.csv"))));
    // Attached after the first request, so that request's own signals are not counted and zero
    // means the two refused calls changed nothing.
    QSignalSpy stateChanged(&exporter, &DroviPhotoLogExporter::stateChanged);
    QVERIFY(!exporter.exportLog(logPath(QStringLiteral("with_alt")), out.filePath(QStringLiteral("b.csv"))));
    exporter.clearResult();
    QCOMPARE(stateChanged.count(), 0);
    QVERIFY(exporter.busy());
    QCOMPARE(exporter.message(), QStringLiteral("Reading camera records..."));
    QCOMPARE(exporter.progress(), -1);

    QVERIFY(PhotoLogExportTest::waitUntilIdle(exporter));
    // The first export runs to its end with one exported row per record, unaffected by the refused
    // request.
    QCOMPARE(exporter.exportedCount(), 400000);
    QCOMPARE(exporter.outputFile(), out.filePath(QStringLiteral("a.csv")));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("b.csv"))));
    exporter.clearResult();
    QVERIFY(exporter.message().isEmpty());
    QVERIFY(exporter.outputFile().isEmpty());
    QCOMPARE(exporter.exportedCount(), 0);
    // Clearing leaves progress at 0, unlike a new exporter, which starts at -1.
    QCOMPARE(exporter.progress(), 0);
}

// No window system is needed, but the core application object is, as waitUntilIdle depends on its
// event processing.
QTEST_GUILESS_MAIN(TestDroviPhotoLogExporter)
#include "tst_DroviPhotoLogExporter.moc"
