// The recordings list over real recordings made by gst-launch-1.0 (Matroska, QuickTime, MP4) with
// MPEG-TS and ASS decoys: order, keys, subtitle addresses, the folder watch, a recording still
// being written, deleting with the subtitle file (and refusing anything outside the folder), and
// following the save-path setting.

#include "RecordingFixtures.h"
#include "CommsTestSupport.h"
#include "AppSettings.h"
#include "VideoRecordingList.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using RecordingFixtures::Container;

namespace {

// Fills folders with real and fake recordings, points a VideoRecordingList at them and compares
// its entries with what is on disk. Before each test or table row, init() makes a new numbered
// folder, so one test's files never reach another's list. Results of a direct call are checked at
// once, while changes on disk reach the list later and are waited for with QTRY macros, which keep
// the event loop running. Deleting is checked by the return value, the stored result and the files
// left behind. The helpers read the entries by key, and names() keeps the list's order because the
// order is tested.
QStringList names(const VideoRecordingList &list)
{
    QStringList result;
    for (const QVariant &entry : list.recordings()) {
        result.append(entry.toMap().value(QStringLiteral("name")).toString());
    }
    return result;
}

// Gives an empty map when no entry has that name. Its values then read as 0, false or an empty
// address, so a polling check can start before the file is listed, but a check for false or empty
// says something only if the entry is known to exist.
QVariantMap entryNamed(const VideoRecordingList &list, const QString &name)
{
    for (const QVariant &entry : list.recordings()) {
        if (entry.toMap().value(QStringLiteral("name")).toString() == name) {
            return entry.toMap();
        }
    }
    return {};
}

} // namespace

class tst_VideoRecordingList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listsRecordingsNewestFirst();
    void followsTheFolder();
    void recordingBeingWritten();
    void removeDeletesRecordingAndTelemetry();
    void removeRefusesOtherFiles_data();
    void removeRefusesOtherFiles();
    void telemetryThatStaysIsAPartialFailure();
    void followsTheSavePathUntilSetExplicitly();

private:
    // Uses the folder of the current test, so it is valid only after init() has run.
    QString _path(const QString &name) const { return _folder + QLatin1Char('/') + name; }

    // One temporary folder for the whole run. The numbered folders lie below it, next to the ones
    // that tests create outside the listed folder.
    QTemporaryDir _dir;
    QString _folder;
    // Only ever goes up, so a folder name is not used twice. Tests also put it into the names of
    // their own extra folders.
    int _run = 0;
};

void tst_VideoRecordingList::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Checked once at the start, so a missing tool is named instead of showing up as failed
    // recordings in the tests.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(), "gst-launch-1.0 is needed (tools/install-deps.sh)");
    // A new list takes its folder from the save-path setting, so the application is set up before
    // any list is built.
    CommsTestSupport::initApplication("tst_VideoRecordingList");
}

void tst_VideoRecordingList::init()
{
    // Also runs before each row of a table, so the seven rows of the refusal test use seven
    // folders.
    _folder = _dir.filePath(QStringLiteral("Video%1").arg(++_run));
    QVERIFY(QDir().mkpath(_folder));
}

// Recordings are picked by suffix in any case. The .ts file, the subtitle file without a recording
// and the folder named like an MP4 must stay out of the list.
void tst_VideoRecordingList::listsRecordingsNewestFirst()
{
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("2026-12-01_10.00.00.mkv")), Container::Matroska));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("2026-12-02_10.00.00.mov")), Container::QuickTime));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("2026-12-03_10.00.00.mp4")), Container::Mp4));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("flight.part1.mkv")), Container::Matroska));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("stream.ts")), Container::MpegTs));
    QVERIFY(RecordingFixtures::writeText(_path(QStringLiteral("2026-12-03_10.00.00.ass")), "[Script Info]\n"));
    QVERIFY(RecordingFixtures::writeText(_path(QStringLiteral("flight.part1.ass")), "[Script Info]\n"));
    QVERIFY(RecordingFixtures::writeText(_path(QStringLiteral("orphan.ass")), "[Script Info]\n"));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("CAMERA.MP4")), Container::Mp4));
    QVERIFY(QDir().mkpath(_path(QStringLiteral("folder.mp4"))));
    // The mkv's subtitle "file" is a folder: no subtitle address.
    QVERIFY(QDir().mkpath(_path(QStringLiteral("2026-12-01_10.00.00.ass"))));
    // A recording of exactly 1 GiB, sparse so that it takes no room.
    {
        // The inner block closes the file before its time is set below. resize() gives it 1024 *
        // 1024 * 1024 = 1073741824 bytes without writing any data.
        QFile big(_path(QStringLiteral("big.mp4")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(Q_INT64_C(1073741824)));
    }
    // Times are set after the files are written, because writing would renew them. The order they
    // give differs from the alphabetical one and from the dates in the names, so only sorting by
    // modification time can pass.
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("2026-12-01_10.00.00.mkv")), now.addSecs(-500)));
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("2026-12-02_10.00.00.mov")), now.addSecs(-400)));
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("2026-12-03_10.00.00.mp4")), now.addSecs(-100)));
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("flight.part1.mkv")), now.addSecs(-300)));
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("big.mp4")), now.addSecs(-200)));
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("CAMERA.MP4")), now.addSecs(-600)));

    VideoRecordingList list;
    QSignalSpy directorySpy(&list, &VideoRecordingList::directoryChanged);
    list.setDirectory(_folder);
    // The list already had a folder from the settings, so moving to this one is a single change.
    QCOMPARE(directorySpy.size(), 1);
    QCOMPARE(list.directory(), _folder);
    // From 100 to 600 seconds old: six recordings and none of the decoys.
    QCOMPARE(names(list), (QStringList{"2026-12-03_10.00.00.mp4", "big.mp4", "flight.part1.mkv", "2026-12-02_10.00.00.mov", "2026-12-01_10.00.00.mkv",
                           "CAMERA.MP4"}));

    const QVariantMap mp4 = entryNamed(list, QStringLiteral("2026-12-03_10.00.00.mp4"));
    const QString mp4Path = QFileInfo(_path(QStringLiteral("2026-12-03_10.00.00.mp4"))).absoluteFilePath();
    QCOMPARE(mp4.value(QStringLiteral("path")).toString(), mp4Path);
    QCOMPARE(mp4.value(QStringLiteral("url")).toUrl(), QUrl::fromLocalFile(mp4Path));
    QCOMPARE(mp4.value(QStringLiteral("size")).toLongLong(), QFileInfo(mp4Path).size());
    QCOMPARE(mp4.value(QStringLiteral("modified")).toDateTime(), QFileInfo(mp4Path).lastModified());
    QCOMPARE(mp4.value(QStringLiteral("subtitles")).toUrl(), QUrl::fromLocalFile(_path(QStringLiteral("2026-12-03_10.00.00.ass"))));
    QCOMPARE(mp4.value(QStringLiteral("growing")).toBool(), false);

    // Only the last suffix is swapped for .ass: "flight.part1.mkv" belongs to "flight.part1.ass",
    // not to "flight.ass".
    QCOMPARE(entryNamed(list, QStringLiteral("flight.part1.mkv")).value(QStringLiteral("subtitles")).toUrl(),
             QUrl::fromLocalFile(_path(QStringLiteral("flight.part1.ass"))));
    QCOMPARE(entryNamed(list, QStringLiteral("2026-12-02_10.00.00.mov")).value(QStringLiteral("subtitles")).toUrl(), QUrl());
    QCOMPARE(entryNamed(list, QStringLiteral("2026-12-01_10.00.00.mkv")).value(QStringLiteral("subtitles")).toUrl(), QUrl());
    QCOMPARE(entryNamed(list, QStringLiteral("big.mp4")).value(QStringLiteral("size")).toLongLong(), Q_INT64_C(1073741824));

    // Setting the same folder again lists again without a folder change.
    QSignalSpy recordingsSpy(&list, &VideoRecordingList::recordingsChanged);
    // 50 seconds old is now the newest, ahead of the MP4 at 100, so this file moves from fifth
    // place to first.
    QVERIFY(RecordingFixtures::setModified(_path(QStringLiteral("2026-12-01_10.00.00.mkv")), now.addSecs(-50)));
    list.setDirectory(_folder);
    QCOMPARE(directorySpy.size(), 1);
    // No event loop has run since the call, so the folder was read within setDirectory itself.
    QCOMPARE(recordingsSpy.size(), 1);
    QCOMPARE(names(list).first(), QStringLiteral("2026-12-01_10.00.00.mkv"));
}

// After the folder is set, the first part makes no further call on the list except to read it, so
// each change must come from the list watching the folder.
void tst_VideoRecordingList::followsTheFolder()
{
    VideoRecordingList list;
    list.setDirectory(_folder);
    QVERIFY(list.recordings().isEmpty());

    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("new.mp4")), Container::Mp4));
    QTRY_COMPARE_WITH_TIMEOUT(names(list), QStringList{"new.mp4"}, 10000);
    QCOMPARE(entryNamed(list, QStringLiteral("new.mp4")).value(QStringLiteral("subtitles")).toUrl(), QUrl());

    // The recording itself does not change here; a new file beside it has to update its entry.
    QVERIFY(RecordingFixtures::writeText(_path(QStringLiteral("new.ass")), "[Script Info]\n"));
    QTRY_COMPARE_WITH_TIMEOUT(entryNamed(list, QStringLiteral("new.mp4")).value(QStringLiteral("subtitles")).toUrl(),
                              QUrl::fromLocalFile(_path(QStringLiteral("new.ass"))), 10000);

    QVERIFY(QFile::remove(_path(QStringLiteral("new.mp4"))));
    QTRY_VERIFY_WITH_TIMEOUT(list.recordings().isEmpty(), 10000);

    // A folder that appears later is watched once it is there.
    const QString later = _dir.filePath(QStringLiteral("later%1").arg(_run));
    list.setDirectory(later);
    QVERIFY(list.recordings().isEmpty());
    QVERIFY(QDir().mkpath(later));
    QVERIFY(RecordingFixtures::make(later + QStringLiteral("/first.mkv"), Container::Matroska));
    // The same path is set again once the folder exists, which lists it. The second file then has
    // to turn up without another call.
    list.setDirectory(later);
    QCOMPARE(names(list), QStringList{"first.mkv"});
    QVERIFY(RecordingFixtures::make(later + QStringLiteral("/second.mkv"), Container::Matroska));
    QTRY_COMPARE_WITH_TIMEOUT(list.recordings().size(), 2, 10000);

    // No folder: an empty list.
    list.setDirectory(QString());
    QVERIFY(list.recordings().isEmpty());
}

void tst_VideoRecordingList::recordingBeingWritten()
{
    VideoRecordingList list;
    // Set before the recorder starts, so the file is seen to appear and not found already there.
    list.setDirectory(_folder);

    // A live source records for about four seconds, as the station writes a recording: the file
    // appears at once and grows without any further folder event.
    const QString path = _path(QStringLiteral("live.mkv"));
    QProcess recorder;
    // 40 frames at 10 a second make the four seconds. is-live keeps the source at that pace, since
    // otherwise the frames would be made as fast as they can be encoded, and streamable lets the
    // muxer write straight on without going back in the file.
    recorder.start(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"), QStringLiteral("num-buffers=40"),
                    QStringLiteral("!"), QStringLiteral("video/x-raw,width=320,height=240,framerate=10/1"), QStringLiteral("!"), QStringLiteral("vp8enc"),
                    QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("matroskamux"), QStringLiteral("streamable=true"), QStringLiteral("!"),
                    QStringLiteral("filesink"), QStringLiteral("location=") + path});
    QVERIFY(recorder.waitForStarted());
    // While the file is not listed the size reads as 0, so this waits for an entry that already
    // has data.
    QTRY_VERIFY_WITH_TIMEOUT(entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("size")).toLongLong() > 0, 20000);
    QVERIFY(entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("growing")).toBool());
    const qint64 early = entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("size")).toLongLong();
    // Growth inside a file brings no folder event, so a larger size means that the list looked
    // again by itself.
    QTRY_VERIFY_WITH_TIMEOUT(entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("size")).toLongLong() > early, 20000);

    // Waits with the event loop running. waitForFinished would block it and keep the list from
    // updating in the meantime.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), QProcess::NotRunning, 60000);
    QCOMPARE(recorder.exitCode(), 0);
    // Once it stops changing it is an ordinary recording with its final size.
    QTRY_VERIFY_WITH_TIMEOUT(!entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("growing")).toBool(), 20000);
    // Also proves that the entry is still there, since a missing one would have passed the check
    // for not growing.
    QCOMPARE(entryNamed(list, QStringLiteral("live.mkv")).value(QStringLiteral("size")).toLongLong(), QFileInfo(path).size());
}

void tst_VideoRecordingList::removeDeletesRecordingAndTelemetry()
{
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("keep.mov")), Container::QuickTime));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("drop.mp4")), Container::Mp4));
    QVERIFY(RecordingFixtures::writeText(_path(QStringLiteral("drop.ass")), "[Script Info]\n"));
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("bare.mkv")), Container::Matroska));
    VideoRecordingList list;
    list.setDirectory(_folder);
    // Three recordings; the subtitle file is not an entry of its own.
    QCOMPARE(list.recordings().size(), 3);

    QVERIFY(list.remove(_path(QStringLiteral("drop.mp4"))));
    QCOMPARE(list.lastRemoveResult(), VideoRecordingList::Removed);
    QVERIFY(!QFileInfo::exists(_path(QStringLiteral("drop.mp4"))));
    QVERIFY(!QFileInfo::exists(_path(QStringLiteral("drop.ass"))));
    // The list is up to date at once, not only after the folder event.
    QCOMPARE(names(list).size(), 2);
    QVERIFY(!names(list).contains(QStringLiteral("drop.mp4")));

    // Without a subtitle file, and through a relative-looking path into the same folder.
    QVERIFY(list.remove(_folder + QStringLiteral("/./bare.mkv")));
    QVERIFY(!QFileInfo::exists(_path(QStringLiteral("bare.mkv"))));
    QCOMPARE(names(list), QStringList{"keep.mov"});

    // A recording that is already gone.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to delete .*gone\\.mp4")));
    QVERIFY(!list.remove(_path(QStringLiteral("gone.mp4"))));
    // The name is that of a recording in this folder, so the request is accepted and fails at the
    // deletion; that is a different result from NotARecording.
    QCOMPARE(list.lastRemoveResult(), VideoRecordingList::RecordingNotDeleted);
}

// VIDEO stands for the numbered folder of the row, whose name is not known while the table is
// filled.
void tst_VideoRecordingList::removeRefusesOtherFiles_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("another folder") << "other/clip.mp4";
    // As text this path begins with the listed folder, yet it leads out of it, so comparing the
    // beginning of the path is not enough.
    QTest::newRow("up and back into another folder") << "VIDEO/../other/clip.mp4";
    // Only files directly in the folder are recordings; a sub-folder is out of bounds too.
    QTest::newRow("a sub-folder") << "VIDEO/sub/clip.mp4";
    QTest::newRow("the subtitle file itself") << "VIDEO/clip.ass";
    QTest::newRow("a decoy of another format") << "VIDEO/clip.ts";
    QTest::newRow("a folder named like a recording") << "VIDEO/dir.mp4";
    QTest::newRow("empty") << "";
}

void tst_VideoRecordingList::removeRefusesOtherFiles()
{
    QFETCH(QString, target);
    // Outside the numbered folder and shared by the rows; mkpath succeeds when it is already
    // there.
    const QString other = _dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QDir().mkpath(_path(QStringLiteral("sub"))));
    QVERIFY(QDir().mkpath(_path(QStringLiteral("dir.mp4"))));
    // The targets really exist, so a file that survives was refused and not merely missing.
    for (const QString &file : QStringList{other + QStringLiteral("/clip.mp4"), _path(QStringLiteral("sub/clip.mp4")), _path(QStringLiteral("clip.mp4")),
                                _path(QStringLiteral("clip.ass")), _path(QStringLiteral("clip.ts"))}) {
        QVERIFY(RecordingFixtures::writeText(file, "data"));
    }
    // The test folder's own name stands for VIDEO.
    QString path = target;
    path.replace(QLatin1String("VIDEO"), QFileInfo(_folder).fileName());
    // An empty target has to stay empty; joined to the folder it would become the folder's path
    // and test something else.
    if (!path.isEmpty()) {
        path = _dir.filePath(path);
    }
    const QString before = QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(','));

    VideoRecordingList list;
    list.setDirectory(_folder);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not a recording in ")));
    QVERIFY(!list.remove(path));
    QCOMPARE(list.lastRemoveResult(), VideoRecordingList::NotARecording);
    // More than the target is checked: refusing clip.ass, for example, must also leave clip.mp4
    // beside it alone.
    for (const QString &file : QStringList{other + QStringLiteral("/clip.mp4"), _path(QStringLiteral("sub/clip.mp4")), _path(QStringLiteral("clip.mp4")),
                                _path(QStringLiteral("clip.ass")), _path(QStringLiteral("clip.ts")), _path(QStringLiteral("dir.mp4"))}) {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }
    QCOMPARE(QDir(_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(',')), before);

    // Without any folder nothing is a recording.
    VideoRecordingList none;
    // An explicit empty folder, because a new list would otherwise start with the one from the
    // settings.
    none.setDirectory(QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not a recording in ")));
    QVERIFY(!none.remove(_path(QStringLiteral("clip.mp4"))));
    QVERIFY(QFileInfo::exists(_path(QStringLiteral("clip.mp4"))));
}

void tst_VideoRecordingList::telemetryThatStaysIsAPartialFailure()
{
    // A subtitle path that cannot be deleted (a non-empty folder stands in for a locked file):
    // the recording goes, and the caller learns that its telemetry stayed.
    QVERIFY(RecordingFixtures::make(_path(QStringLiteral("stuck.mkv")), Container::Matroska));
    // The inner folder matters: an empty folder could be removed, and the failure would not
    // happen.
    QVERIFY(QDir().mkpath(_path(QStringLiteral("stuck.ass/inner"))));
    VideoRecordingList list;
    list.setDirectory(_folder);
    QSignalSpy resultSpy(&list, &VideoRecordingList::lastRemoveResultChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to delete .*stuck\\.ass")));
    // Returns false although the recording is gone, so a caller has to read lastRemoveResult to
    // tell this case from one where nothing was deleted.
    QVERIFY(!list.remove(_path(QStringLiteral("stuck.mkv"))));
    QCOMPARE(list.lastRemoveResult(), VideoRecordingList::TelemetryNotDeleted);
    // The result is reported once for the whole removal, not once for each file.
    QCOMPARE(resultSpy.size(), 1);
    QVERIFY(!QFileInfo::exists(_path(QStringLiteral("stuck.mkv"))));
    // The list is read again after a partial failure too.
    QVERIFY(list.recordings().isEmpty());
}

void tst_VideoRecordingList::followsTheSavePathUntilSetExplicitly()
{
    AppSettings *app = CommsTestSupport::appSettings();
    const QString first = _dir.filePath(QStringLiteral("save%1a").arg(_run));
    const QString second = _dir.filePath(QStringLiteral("save%1b").arg(_run));
    QVERIFY(QDir().mkpath(first + QStringLiteral("/Video")));
    QVERIFY(QDir().mkpath(second + QStringLiteral("/Video")));
    QVERIFY(RecordingFixtures::make(first + QStringLiteral("/Video/a.mp4"), Container::Mp4));
    QVERIFY(RecordingFixtures::make(second + QStringLiteral("/Video/b.mkv"), Container::Matroska));
    // Set before the list is built, so the first check shows what a new list reads from the
    // settings.
    app->savePath()->setRawValue(first);

    VideoRecordingList list;
    // Both sides are cleaned so that a doubled or trailing slash does not count as a difference.
    QCOMPARE(QDir::cleanPath(list.directory()), QDir::cleanPath(first + QStringLiteral("/Video")));
    QCOMPARE(names(list), QStringList{"a.mp4"});

    QSignalSpy directorySpy(&list, &VideoRecordingList::directoryChanged);
    app->savePath()->setRawValue(second);
    // Checked right after the setting changes: the list follows within the call, with one signal
    // for the move.
    QCOMPARE(directorySpy.size(), 1);
    QCOMPARE(names(list), QStringList{"b.mkv"});

    // A save path that cannot be a folder: no folder, an empty list.
    QVERIFY(RecordingFixtures::writeText(_dir.filePath(QStringLiteral("plain%1").arg(_run)), "a file"));
    // A path below a plain file can never be created as a folder, so this save path yields no
    // directory.
    app->savePath()->setRawValue(_dir.filePath(QStringLiteral("plain%1/below").arg(_run)));
    QCOMPARE(list.directory(), QString());
    QVERIFY(list.recordings().isEmpty());

    // Once the page chose a folder, the setting no longer moves the list.
    list.setDirectory(first + QStringLiteral("/Video"));
    // The setting really changes here, from the impossible path to the second folder, so a list
    // still following it would now show b.mkv.
    app->savePath()->setRawValue(second);
    QCOMPARE(names(list), QStringList{"a.mp4"});
}

// Needs no display, and the core application it creates provides the event loop that the waiting
// checks depend on.
QTEST_GUILESS_MAIN(tst_VideoRecordingList)
#include "tst_VideoRecordingList.moc"
