// Archive watcher on the real file system: detection, filter modes, queueing, files that are
// still being copied in, damaged archives, removal of sources and destruction mid-way.

#include "CompressionTestSupport.h"
#include "MOXArchiveWatcher.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace CTS = CompressionTestSupport;

// Drives a real watcher over directories on disk: each test takes a new watched directory, copies
// prepared fixtures into it and waits for the watcher's signals. Those signals depend on file
// system changes and timers, so the checks wait in the event loop with generous time limits. Fixed
// pauses are used where nothing more should happen. With automatic extraction on, a file passes
// from detection through an optional queue and a stability wait to extractionComplete. That signal
// carries the source path, the output path, success and the error text.
class tst_MOXArchiveWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void detectionWithoutExtraction();
    void filterModes_data();
    void filterModes();
    void queuedExtractions();
    void compressedFileNextToItself();
    void fileStillBeingCopiedIsWaitedFor();
    void damagedArchiveKeepsSource();
    void pausedCopyIsRetriedWhenStableAgain();
    void vanishedPendingArchiveDoesNotStallQueue();
    void sameFileQueuedOnce();
    void destroyDuringExtraction();

private:
    QString fixture(const QString &name) const { return _dir.filePath("fixtures/" + name); }
    QString newWatchedDir();
    static bool copyIn(const QString &from, const QString &to);

    // Holds the source tree, the fixtures, the watched directories and the outputs together, and
    // removes them at the end.
    QTemporaryDir _dir;
    // Numbers the watched directories, so files left by one test or data row are never seen by the
    // next.
    int _counter = 0;
};

void tst_MOXArchiveWatcher::initTestCase()
{
    // The format is a signal argument that the spies store as a variant and the tests read back
    // with value().
    qRegisterMetaType<MOXCompression::Format>();
    QVERIFY(_dir.isValid());
    QVERIFY(CTS::makeSampleTree(_dir.filePath("src")));
    const QString f = _dir.filePath("fixtures");
    QVERIFY(QDir().mkpath(f));
    // In the first three commands %1 is the fixture directory and %2 the sample tree, so all three
    // archives hold the same files. notes.txt is kept next to its gzip copy because a test needs a
    // file that is no archive. The last archive unpacks to 6 files of 48 MiB, 288 MiB in all, yet
    // is small on disk because the data is zeros.
    const QStringList commands = {
        QString("cd '%2' && zip -qry '%1/tree.zip' .").arg(f, _dir.filePath("src")),
        QString("tar -czf '%1/tree.tar.gz' -C '%2' .").arg(f, _dir.filePath("src")),
        QString("tar -cf '%1/tree.tar' -C '%2' .").arg(f, _dir.filePath("src")),
        QString("printf 'plain text\\n' > '%1/notes.txt' && gzip -c '%1/notes.txt' > '%1/notes.txt.gz'").arg(f),
        QString("mkdir -p '%1/big' && cd '%1/big' && for i in 1 2 3 4 5 6; do head -c 50331648 /dev/zero > f$i.bin; done && "
                "tar --zstd -cf '%1/big.tar.zst' f*.bin && rm -rf '%1/big'").arg(f),
    };
    for (const QString &command : commands) {
        const CTS::RunResult result = CTS::shell(command);
        QVERIFY2(result.ok, result.output.constData());
    }
}

// The counter is raised first, so the directories are watched1, watched2 and so on.
QString tst_MOXArchiveWatcher::newWatchedDir()
{
    const QString path = _dir.filePath(QString("watched%1").arg(++_counter));
    QDir().mkpath(path);
    return path;
}

// Both names are in the same directory, so the rename stays within one file system. Neither QFile
// call replaces an existing file: the result is false when the target is already there, and a test
// must remove it first.
bool tst_MOXArchiveWatcher::copyIn(const QString &from, const QString &to)
{
    // Copy beside the target under a hidden name, then rename: the file appears complete.
    const QString hidden = QFileInfo(to).path() + "/." + QFileInfo(to).fileName() + ".part";
    return QFile::copy(from, hidden) && QFile::rename(hidden, to);
}

void tst_MOXArchiveWatcher::detectionWithoutExtraction()
{
    const QString dir = newWatchedDir();
    // This file is there before watching starts and must not be reported, which the count of 1
    // below confirms.
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/already.zip"));

    MOXArchiveWatcher watcher;
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy detected(&watcher, &MOXArchiveWatcher::archiveDetected);
    QSignalSpy extracting(&watcher, &MOXArchiveWatcher::extractingChanged);

    QVERIFY(copyIn(fixture("tree.zip"), dir + "/new.zip"));
    QVERIFY(copyIn(fixture("notes.txt"), dir + "/plain.txt"));
    // Returns at the first signal. The pause after it leaves time for a wrong second report, such
    // as one for plain.txt, to show up.
    QVERIFY(detected.wait(10000));
    QTest::qWait(700);
    QCOMPARE(detected.count(), 1);
    QCOMPARE(detected.first().at(0).toString(), dir + "/new.zip");
    QCOMPARE(detected.first().at(1).value<MOXCompression::Format>(), MOXCompression::Zip);
    // Automatic extraction was not switched on, so detection alone must not start any work.
    QCOMPARE(extracting.count(), 0);
    // top.txt is in the sample tree and would lie here had the archive been unpacked beside
    // itself.
    QVERIFY(!QFileInfo::exists(dir + "/top.txt"));

    // Deleted and made again: reported again.
    QVERIFY(QFile::remove(dir + "/new.zip"));
    // Gives the watcher time to notice the removal. Without the pause, the removal and the new
    // copy could look like no change at all.
    QTest::qWait(700);
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/new.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(detected.count(), 2, 10000);
}

void tst_MOXArchiveWatcher::filterModes_data()
{
    // The mode travels as an int and is cast back to the enum in filterModes.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("archives") << int(MOXArchiveWatcher::Archives) << "a.zip";
    QTest::newRow("compressed") << int(MOXArchiveWatcher::Compressed) << "b.txt.gz";
    // The expected names are joined with commas in sorted order.
    QTest::newRow("both") << int(MOXArchiveWatcher::Both) << "a.zip,b.txt.gz";
}

void tst_MOXArchiveWatcher::filterModes()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    const QString dir = newWatchedDir();
    MOXArchiveWatcher watcher;
    watcher.setFilterMode(MOXArchiveWatcher::FilterMode(mode));
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy detected(&watcher, &MOXArchiveWatcher::archiveDetected);
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/a.zip"));
    QVERIFY(copyIn(fixture("notes.txt.gz"), dir + "/b.txt.gz"));
    QVERIFY(detected.wait(10000));
    // The wait above ends with the first detection. In the "both" row the second file may still be
    // on its way, and in the other rows a wrongly reported file would turn up here.
    QTest::qWait(700);
    QStringList names;
    for (const QList<QVariant> &args : std::as_const(detected)) {
        names << QFileInfo(args.first().toString()).fileName();
    }
    // The order in which two files are detected is not part of the test.
    names.sort();
    QCOMPARE(names.join(','), expected);
}

void tst_MOXArchiveWatcher::queuedExtractions()
{
    const QString dir = newWatchedDir();
    const QString out = _dir.filePath("queued_out");
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    watcher.setStabilityInterval(100);
    QSignalSpy outputChanged(&watcher, &MOXArchiveWatcher::outputDirectoryChanged);
    watcher.setOutputDirectory(out + "/one");
    watcher.setOutputDirectory(out + "/one");
    // Setting the same directory a second time emits no change.
    QCOMPARE(outputChanged.count(), 1);
    QVERIFY(watcher.watchDirectory(dir));

    // Both signals write into one list, because separate spies would not show their order relative
    // to each other.
    QStringList events;
    connect(&watcher, &MOXArchiveWatcher::extractingChanged, this, [&events](bool e) { events << QString("extracting:%1").arg(e); });
    connect(&watcher, &MOXArchiveWatcher::extractionComplete, this,
            [&events](const QString &path, const QString &, bool ok, const QString &) {
                events << QString("complete:%1:%2").arg(QFileInfo(path).fileName()).arg(ok);
            });

    QVERIFY(copyIn(fixture("tree.zip"), dir + "/first.zip"));
    QVERIFY(copyIn(fixture("tree.tar.gz"), dir + "/second.tar.gz"));
    QTRY_COMPARE_WITH_TIMEOUT(events.filter(QRegularExpression("^complete:")).size(), 2, 30000);
    // Each archive gives three events: extracting on, complete, extracting off. Two archives make
    // 6, and the strict alternation shows that they never overlap.
    QCOMPARE(events.size(), 6);
    QCOMPARE(events[0], "extracting:1");
    // Either archive may come first, so only the kind of event and its success flag are compared.
    QVERIFY(events[1].startsWith("complete:") && events[1].endsWith(":1"));
    QCOMPARE(events[2], "extracting:0");
    QCOMPARE(events[3], "extracting:1");
    QVERIFY(events[4].startsWith("complete:") && events[4].endsWith(":1"));
    QCOMPARE(events[5], "extracting:0");
    // Both archives hold the same tree and go into the same directory, so the second run meets
    // files that exist already and must still end with an exact copy.
    QVERIFY(CTS::diffTrees(_dir.filePath("src"), out + "/one").isEmpty());
    QVERIFY(!watcher.isExtracting());
    // Progress returns to 0 once the queue is empty.
    QCOMPARE(watcher.progress(), 0.0);
    // Sources stay unless asked otherwise.
    QVERIFY(QFileInfo::exists(dir + "/first.zip"));
}

void tst_MOXArchiveWatcher::compressedFileNextToItself()
{
    const QString dir = newWatchedDir();
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    watcher.setStabilityInterval(100);
    // No output directory is set in this test, so the result is written beside the source under
    // the name without .gz.
    watcher.setRemoveSourceAfterExtraction(true);
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy complete(&watcher, &MOXArchiveWatcher::extractionComplete);
    QVERIFY(copyIn(fixture("notes.txt.gz"), dir + "/notes.txt.gz"));
    QVERIFY(complete.wait(20000));
    QCOMPARE(complete.first().at(2).toBool(), true);
    QCOMPARE(complete.first().at(1).toString(), dir + "/notes.txt");
    QCOMPARE(CTS::readFile(dir + "/notes.txt"), QByteArray("plain text\n"));
    // The source is removed after the successful run, while the new file in the same directory
    // stays.
    QVERIFY(!QFileInfo::exists(dir + "/notes.txt.gz"));
}

void tst_MOXArchiveWatcher::fileStillBeingCopiedIsWaitedFor()
{
    const QString dir = newWatchedDir();
    const QString out = _dir.filePath("growing_out");
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    // Must be clearly longer than the 150 ms between two pieces below, or the growing file would
    // look finished too early.
    watcher.setStabilityInterval(700);
    watcher.setRemoveSourceAfterExtraction(true);
    watcher.setOutputDirectory(out);
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy complete(&watcher, &MOXArchiveWatcher::extractionComplete);

    // The archive appears under its final name and grows in pieces, as a slow copy does.
    const QByteArray whole = CTS::readFile(fixture("tree.tar"));
    const QString target = dir + "/growing.tar";
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Rounding up gives at most 8 pieces. With 10240 bytes a piece is 1281 bytes: seven full
    // pieces make 8967 and the last one has 1273. The whole copy takes over a second, longer than
    // one stability interval, so growth has to restart the wait.
    const qsizetype piece = whole.size() / 8 + 1;
    for (qsizetype offset = 0; offset < whole.size(); offset += piece) {
        QCOMPARE(file.write(whole.mid(offset, piece)), qMin(piece, whole.size() - offset));
        // Moves the piece out of the QFile buffer, so the size on disk really grows.
        file.flush();
        // Also runs the event loop, which lets the watcher see the partial file each time.
        QTest::qWait(150);
    }
    file.close();

    QVERIFY(complete.wait(30000));
    // A single completion means that no try was made on a partial file.
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.first().at(2).toBool(), true);
    QVERIFY(CTS::diffTrees(_dir.filePath("src"), out).isEmpty());
    QVERIFY(!QFileInfo::exists(target));
}

void tst_MOXArchiveWatcher::damagedArchiveKeepsSource()
{
    const QString dir = newWatchedDir();
    QByteArray cut = CTS::readFile(fixture("tree.tar.gz"));
    // Half of the file still starts like a gzip file but cannot be unpacked to its end.
    cut.truncate(cut.size() / 2);
    QVERIFY(CTS::writeFile(_dir.filePath("cut.tar.gz"), cut));

    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    watcher.setStabilityInterval(100);
    // Removal is on, so only the failed result can be what keeps the source in place.
    watcher.setRemoveSourceAfterExtraction(true);
    watcher.setOutputDirectory(_dir.filePath("cut_out"));
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy complete(&watcher, &MOXArchiveWatcher::extractionComplete);
    QVERIFY(copyIn(_dir.filePath("cut.tar.gz"), dir + "/cut.tar.gz"));
    QVERIFY(complete.wait(30000));
    QCOMPARE(complete.first().at(2).toBool(), false);
    // Argument 3 is the error text. Its wording is left open.
    QVERIFY(!complete.first().at(3).toString().isEmpty());
    QVERIFY(QFileInfo::exists(dir + "/cut.tar.gz"));
}

void tst_MOXArchiveWatcher::pausedCopyIsRetriedWhenStableAgain()
{
    // A copy that stops for longer than the stability interval looks finished: the first try
    // fails on the half file. Once the copy goes on and the file settles again, it is retried.
    const QString dir = newWatchedDir();
    const QString out = _dir.filePath("paused_out");
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    watcher.setStabilityInterval(200);
    watcher.setOutputDirectory(out);
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy complete(&watcher, &MOXArchiveWatcher::extractionComplete);

    const QByteArray whole = CTS::readFile(fixture("tree.tar.gz"));
    const QString target = dir + "/paused.tar.gz";
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The halves meet exactly even for an odd size: 1001 bytes are written as 500 and then 501.
    QCOMPARE(file.write(whole.left(whole.size() / 2)), whole.size() / 2);
    file.flush();
    // The file stays open and half written until the watcher has tried it and failed.
    QVERIFY(complete.wait(30000));
    QCOMPARE(complete.first().at(2).toBool(), false);

    QCOMPARE(file.write(whole.mid(whole.size() / 2)), whole.size() - whole.size() / 2);
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 30000);
    QCOMPARE(complete.at(1).at(0).toString(), target);
    QCOMPARE(complete.at(1).at(2).toBool(), true);
    // Whatever the failed first try did in the output directory, the result must match the source
    // tree.
    QVERIFY(CTS::diffTrees(_dir.filePath("src"), out).isEmpty());
}

void tst_MOXArchiveWatcher::vanishedPendingArchiveDoesNotStallQueue()
{
    const QString dir = newWatchedDir();
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    // The watcher already counts as extracting while it waits for stability. The long interval
    // keeps a.zip in that state until the other two archives are queued.
    watcher.setStabilityInterval(1500);
    watcher.setOutputDirectory(_dir.filePath("vanish_out"));
    QVERIFY(watcher.watchDirectory(dir));
    QSignalSpy complete(&watcher, &MOXArchiveWatcher::extractionComplete);

    QVERIFY(copyIn(fixture("tree.zip"), dir + "/a.zip"));
    // Each file is added only after the one before has reached its place, so the order a, b, c is
    // certain.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isExtracting(), 10000);
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/b.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.pendingArchives().size(), 1, 10000);
    QVERIFY(copyIn(fixture("tree.tar.gz"), dir + "/c.tar.gz"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.pendingArchives().size(), 2, 10000);
    QVERIFY(QFile::remove(dir + "/b.zip"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Archive no longer exists:.*b\\.zip"));
    // Two completions for three archives: the vanished b.zip is skipped with a warning and without
    // a signal of its own, and c.tar.gz still gets its turn.
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 30000);
    QCOMPARE(QFileInfo(complete.at(0).at(0).toString()).fileName(), "a.zip");
    QCOMPARE(QFileInfo(complete.at(1).at(0).toString()).fileName(), "c.tar.gz");
}

void tst_MOXArchiveWatcher::sameFileQueuedOnce()
{
    const QString dir = newWatchedDir();
    MOXArchiveWatcher watcher;
    watcher.setAutoDecompress(true);
    // Longer than the two pauses of 800 ms together, so a.zip still occupies the watcher when the
    // queue is compared.
    watcher.setStabilityInterval(4000);
    watcher.setOutputDirectory(_dir.filePath("once_out"));
    QVERIFY(watcher.watchDirectory(dir));

    QVERIFY(copyIn(fixture("tree.zip"), dir + "/a.zip"));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isExtracting(), 10000);
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/b.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.pendingArchives().size(), 1, 10000);
    QVERIFY(QFile::remove(dir + "/b.zip"));
    // Lets the watcher notice that b.zip is gone, so its return counts as a new detection while
    // the old queue entry may still be there.
    QTest::qWait(800);
    QVERIFY(copyIn(fixture("tree.zip"), dir + "/b.zip"));
    QTest::qWait(800);
    // Compares the whole list, so a second entry for the same path would fail.
    QCOMPARE(watcher.pendingArchives(), QStringList{dir + "/b.zip"});
}

void tst_MOXArchiveWatcher::destroyDuringExtraction()
{
    const QString dir = newWatchedDir();
    int completions = 0;
    // Made with new so that the test picks the moment of destruction.
    auto *watcher = new MOXArchiveWatcher;
    watcher->setAutoDecompress(true);
    // No stability wait, so the watcher gets to the extraction itself as soon as possible.
    watcher->setStabilityInterval(0);
    watcher->setOutputDirectory(_dir.filePath("destroy_out"));
    QVERIFY(watcher->watchDirectory(dir));
    connect(watcher, &MOXArchiveWatcher::extractionComplete, this, [&completions] { ++completions; });
    QSignalSpy progress(watcher, &MOXArchiveWatcher::progressChanged);
    QVERIFY(copyIn(fixture("big.tar.zst"), dir + "/big.tar.zst"));
    QTRY_VERIFY_WITH_TIMEOUT(watcher->isExtracting(), 10000);
    delete watcher;
    // Runs the event loop once more, so a completion still queued would be delivered and counted.
    QTest::qWait(200);
    QCOMPARE(completions, 0);
}

// The tests need an event loop for timers and signals but no window system.
QTEST_GUILESS_MAIN(tst_MOXArchiveWatcher)
#include "tst_MOXArchiveWatcher.moc"
