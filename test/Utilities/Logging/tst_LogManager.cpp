/*
 * Sends Qt log messages through LogManager's static handler and checks what comes out in the log
 * model, in AppLog.log and in exported files. Entries reach the model only when this thread's
 * event loop runs, so the tests wait with the QTRY macros before they read it, and usually call
 * flush() before they read the disk log. Nearly every test makes its own manager and lets it go at
 * the end, because messages logged while none exists are not kept. The previous handler and the
 * queue limit belong to the process, not to a manager, so a test that changes them sets them back.
 */
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "AppSettings.h"
#include "LogManager.h"
#include "LogManagerSettings.h"
#include "LogModel.h"
#include "MOXFileWriter.h"
#include "SettingsTestHelpers.h"

// Debug messages are enabled by default, which the multi-threaded tests need because they log with
// qCDebug. The name also appears in the entry's category and in its formatted text.
Q_LOGGING_CATEGORY(TstLogManagerLog, "Test.LogManager", QtDebugMsg)

namespace tst_LogManager_helpers {

// The settings groups over an empty store of this test (the core plugin made once).
void prepareSettings(const QVariantMap &stored = {})
{
    // The core plugin is kept across calls, while the settings manager and the store start afresh
    // each time.
    static bool corePluginMade = false;
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_LogManager"));
    if (!corePluginMade) {
        SettingsTestHelpers::createCorePlugin();
        corePluginMade = true;
    }
    // The old manager goes before the store is refilled, so the one a test then gets from
    // freshManager() starts from the values in "stored".
    SettingsTestHelpers::destroyManager();
    SettingsTestHelpers::resetStore(stored);
}

} // namespace tst_LogManager_helpers

class tst_LogManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eightThreadsNothingLostOrReordered();
    void entryFields();
    void qtQuickStaysOut();
    void noManagerNoEntries();
    void diskLogAndRotation_data();
    void diskLogAndRotation();
    void diskToggle();
    void logFolderIsMade();
    void idleDiskLogSleeps();
    void settingsBinding();
    void settingsBindingWritesEarlierEntries();
    void errorSuspendsThenResumes();
    void diskQueueIsBounded();
    void queuedEntriesAreBounded();
    void exportFormats_data();
    void exportFormats();
    void exportToMissingFolder();
    void logLevelEnvironment_data();
    void logLevelEnvironment();
    void destroyWhileThreadsLog();

private:
    static QStringList messagesOf(const LogModel *model);
    // A file that is missing or cannot be opened reads as empty. A wait can therefore poll a file
    // before it exists, but a check that a text is absent also passes when there is no file.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The handler that was installed before the run. The settings tests chain to it, and
    // cleanupTestCase puts it back.
    QtMessageHandler _previous = nullptr;
};

// With no previous handler set, messages stop at LogManager and do not go on to Qt Test's handler.
void tst_LogManager::initTestCase()
{
    _previous = qInstallMessageHandler(&LogManager::messageHandler);
    LogManager::setPreviousHandler(nullptr);
}

void tst_LogManager::cleanupTestCase()
{
    qInstallMessageHandler(_previous);
}

QStringList tst_LogManager::messagesOf(const LogModel *model)
{
    QStringList out;
    const QList<LogEntry> entries = model->allEntries();
    for (const LogEntry &entry : entries) {
        out.append(entry.message);
    }
    return out;
}

// Each message carries its thread number and a running number, so loss, duplication and reordering
// can be read from the text. Order is required only within a thread, as the eight threads may
// interleave in any way.
void tst_LogManager::eightThreadsNothingLostOrReordered()
{
    LogManager manager;
    constexpr int threads = 8;
    constexpr int perThread = 3000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t]() {
            for (int n = 0; n < perThread; ++n) {
                qCDebug(TstLogManagerLog, "t%d n%d", t, n);
            }
        });
    }
    // All workers are done before the wait, so 8 * 3000 = 24000 is the final count and not a
    // passing one.
    for (std::thread &worker : workers) {
        worker.join();
    }
    QTRY_COMPARE_WITH_TIMEOUT(manager.model()->totalCount(), threads * perThread, 30000);

    // next[t] is the number expected from thread t. If its message 5 were lost, message 6 would
    // meet an expected 5 and fail.
    std::vector<int> next(threads, 0);
    std::vector<quintptr> threadIds(threads, 0);
    const QList<LogEntry> entries = manager.model()->allEntries();
    for (const LogEntry &entry : entries) {
        int t = -1;
        int n = -1;
        QVERIFY(std::sscanf(entry.message.toLatin1().constData(), "t%d n%d", &t, &n) == 2);
        QVERIFY(t >= 0 && t < threads);
        QCOMPARE(n, next[size_t(t)]);
        ++next[size_t(t)];
        // The first entry of a worker sets the id that its later entries must have; 0 means not
        // seen yet.
        if (threadIds[size_t(t)] == 0) {
            threadIds[size_t(t)] = entry.threadId;
        }
        QCOMPARE(entry.threadId, threadIds[size_t(t)]);
    }
    for (int t = 0; t < threads; ++t) {
        QCOMPARE(next[size_t(t)], perThread);
    }
}

void tst_LogManager::entryFields()
{
    LogManager manager;
    // Taken before the message is logged, so the entry's own time cannot be smaller.
    const qint64 before = LogManager::processElapsedMs();
    qCWarning(TstLogManagerLog) << "field check";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    const LogEntry entry = manager.model()->allEntries().first();
    QCOMPARE(entry.level, LogEntry::Warning);
    QCOMPARE(entry.category, QStringLiteral("Test.LogManager"));
    QCOMPARE(entry.message, QStringLiteral("field check"));
    // The entry keeps only the file name, without the folders of the source path.
    QCOMPARE(entry.file, QStringLiteral("tst_LogManager.cpp"));
    QVERIFY(entry.line > 0);
    QVERIFY(entry.function.contains(QLatin1String("entryFields")));
    QVERIFY(entry.elapsedMs >= before);
    // The text begins with a timestamp that differs from run to run, so only the end is compared.
    QVERIFY(entry.formatted.endsWith(QLatin1String(" [W] Test.LogManager: field check")));
}

void tst_LogManager::qtQuickStaysOut()
{
    LogManager manager;
    // The logging macros call their argument, and a QLoggingCategory object returns itself when
    // called, so a local object works here like a declared category.
    const QLoggingCategory quick("qt.quick.dirty");
    qCWarning(quick) << "not for the model";
    // Logged after the excluded message, so its arrival shows that the first one was left out and
    // is not merely late.
    qCWarning(TstLogManagerLog) << "for the model";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    QCOMPARE(messagesOf(manager.model()), QStringList{"for the model"});
}

// Needs the managers of earlier tests to be gone. The message logged before construction must not
// turn up in the new manager's model.
void tst_LogManager::noManagerNoEntries()
{
    QVERIFY(!LogManager::instance());
    qCWarning(TstLogManagerLog) << "before";
    LogManager manager;
    QCOMPARE(LogManager::instance(), &manager);
    qCWarning(TstLogManagerLog) << "during";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    QCOMPARE(messagesOf(manager.model()), QStringList{"during"});
}

void tst_LogManager::diskLogAndRotation_data()
{
    QTest::addColumn<int>("backups");
    QTest::addColumn<QStringList>("expectedFiles");
    // The names are in sorted order to match the directory listing, where "AppLog.1.log" comes
    // before "AppLog.log" because digits sort before letters.
    QTest::newRow("three backups") << 3 << QStringList{"AppLog.1.log", "AppLog.2.log", "AppLog.3.log", "AppLog.log"};
    QTest::newRow("one backup") << 1 << QStringList{"AppLog.1.log", "AppLog.log"};
    QTest::newRow("no backup") << 0 << QStringList{"AppLog.log"};
}

// Logs 12 rounds of 40 lines. The message text alone is 48 bytes a line, so 23040 bytes meet a
// limit of 4096, enough to rotate repeatedly.
void tst_LogManager::diskLogAndRotation()
{
    QFETCH(int, backups);
    QFETCH(QStringList, expectedFiles);
    QTemporaryDir dir;
    LogManager manager;
    manager.setMaxFileSize(4096);
    manager.setMaxBackupFiles(backups);
    manager.setLogDirectory(dir.path());
    manager.setDiskLoggingEnabled(true);
    int sequence = 0;
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 40; ++i) {
            qCWarning(TstLogManagerLog, "disk line %06d padding padding padding padding", sequence++);
        }
        // The round's lines have to be taken in before flush() can hand them to the writer.
        QTRY_COMPARE(manager.model()->totalCount(), sequence);
        manager.flush();
        QTest::qWait(20); // lets the size report arrive and rotate
    }
    // One more line after the last rotation starts the current file again.
    qCWarning(TstLogManagerLog, "disk line %06d last", sequence++);
    QTRY_COMPARE(manager.model()->totalCount(), sequence);
    manager.flush();
    // Stops the writer before the listing, so that no write or rotation changes the files while
    // they are compared.
    manager.fileWriter()->stop();
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, expectedFiles);

    // The newest content is in AppLog.log; older lines moved to the backups in order.
    const QByteArray current = readAll(dir.filePath("AppLog.log"));
    QVERIFY(current.contains(QByteArray(QByteArray("disk line ") + QByteArray::number(sequence - 1).rightJustified(6, '0'))));
    QVERIFY(current.contains(" (tst_LogManager.cpp:"));
    // The limit is not exact: rotation follows a size report that comes after the write, so the
    // file may grow past 4096 bytes. The check allows up to three times that.
    QVERIFY(QFileInfo(dir.filePath("AppLog.log")).size() < 2 * 4096 + 4096);
    if (backups >= 2) {
        const QByteArray first = readAll(dir.filePath("AppLog.1.log"));
        const QByteArray second = readAll(dir.filePath("AppLog.2.log"));
        QVERIFY(first.indexOf("disk line") >= 0 && second.indexOf("disk line") >= 0);
        // The 16 bytes are "disk line " and six digits. Zero padding makes byte order equal to
        // number order, so the higher-numbered backup must start with an older line.
        QVERIFY(second.mid(second.indexOf("disk line"), 16) < first.mid(first.indexOf("disk line"), 16));
    }
}

// An entry logged while the disk log is switched off stays in the model but is not written later,
// when the log is switched on again.
void tst_LogManager::diskToggle()
{
    QTemporaryDir dir;
    LogManager manager;
    manager.setLogDirectory(dir.path());
    manager.setDiskLoggingEnabled(true);
    qCWarning(TstLogManagerLog) << "written";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    manager.setDiskLoggingEnabled(false); // writes what is queued, then stops the writer
    // Read once without waiting, so the file has to be complete when setDiskLoggingEnabled(false)
    // returns.
    QVERIFY(readAll(dir.filePath("AppLog.log")).contains("written"));
    qCWarning(TstLogManagerLog) << "while off";
    QTRY_COMPARE(manager.model()->totalCount(), 2);
    manager.setDiskLoggingEnabled(true);
    qCWarning(TstLogManagerLog) << "after";
    QTRY_COMPARE(manager.model()->totalCount(), 3);
    manager.flush();
    const QByteArray content = readAll(dir.filePath("AppLog.log"));
    QVERIFY(content.contains("after"));
    QVERIFY(!content.contains("while off"));
}

void tst_LogManager::logFolderIsMade()
{
    // A log folder that does not exist yet (a newly chosen save path) is made for the log.
    QTemporaryDir dir;
    // Two levels are missing, "New save folder" and "Logs" in it, so creating just the last folder
    // would not be enough.
    const QString logDir = dir.filePath("New save folder/Logs");
    LogManager manager;
    manager.setLogDirectory(logDir);
    manager.setDiskLoggingEnabled(true);
    qCWarning(TstLogManagerLog) << "into a new folder";
    QTRY_VERIFY(messagesOf(manager.model()).contains(QStringLiteral("into a new folder")));
    manager.flush();
    QTRY_VERIFY(readAll(logDir + "/AppLog.log").contains("into a new folder"));
    QVERIFY(!manager.hasError());
}

namespace {

// Counts the firings of timers of the disk log's flush interval, whoever owns them.
class FlushTimerFirings : public QObject
{
public:
    FlushTimerFirings() { QCoreApplication::instance()->installEventFilter(this); }
    ~FlushTimerFirings() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return _count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of every kind of object pass through here. The cast gives null for anything but a
        // QTimer, and the interval picks out the flush timers.
        if (const auto *timer = qobject_cast<QTimer *>(watched);
            timer && event->type() == QEvent::Timer && timer->interval() == LogManager::flushIntervalMs) {
            ++_count;
        }
        // The event is passed on, so counting does not keep a timer from doing its work.
        return false;
    }

private:
    int _count = 0;
};

} // namespace

void tst_LogManager::idleDiskLogSleeps()
{
    // With nothing to write the disk log wakes nobody; an entry still reaches the file on its own.
    QTemporaryDir dir;
    LogManager manager;
    manager.setLogDirectory(dir.path());
    manager.setDiskLoggingEnabled(true);
    qCWarning(TstLogManagerLog) << "before the quiet";
    // There is no flush() call: the entry has to reach the file by the manager's own timing.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(dir.filePath("AppLog.log")).contains("before the quiet"), 10000);
    {
        // The block ends the counting before the next entry is logged, as that entry may start the
        // flush timer again.
        FlushTimerFirings firings;
        // Two and a half intervals are long enough for a timer that keeps repeating to fire at
        // least twice.
        QTest::qWait(int(LogManager::flushIntervalMs * 2.5));
        QCOMPARE(firings.count(), 0);
    }
    qCWarning(TstLogManagerLog) << "after the quiet";
    // Shows that the sleeping disk log wakes for a new entry, again without flush().
    QTRY_VERIFY_WITH_TIMEOUT(readAll(dir.filePath("AppLog.log")).contains("after the quiet"), 10000);
}

void tst_LogManager::settingsBinding()
{
    // Messages reach the test's own handler too, so that expected warnings can be declared.
    LogManager::setPreviousHandler(_previous);
    tst_LogManager_helpers::prepareSettings();
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    LogManager manager;
    {
        // Without settings groups nothing is bound and the disk log stays off.
        QTest::ignoreMessage(QtWarningMsg, "Settings are not initialised; the disk log stays off");
        // Called before a settings manager exists. This attempt must not prevent the later call
        // from binding.
        manager.bindSettings();
        QVERIFY(!manager.diskLoggingEnabled());
    }
    SettingsManager *settings = SettingsTestHelpers::freshManager();
    AppSettings *app = settings->appSettings();
    LogManagerSettings *logSettings = settings->logManagerSettings();
    // Set before the binding, so the log folder is derived from the temporary folder and not from
    // a default location.
    app->savePath()->setRawValue(saveDir.path());

    // Defaults: disk logging off, 10 MB, 5 backups, the "Logs" folder of the save path, elapsed time.
    manager.bindSettings();
    QVERIFY(!manager.diskLoggingEnabled());
    QCOMPARE(manager.maxFileSize(), qint64(10) * 1048576);
    QCOMPARE(manager.maxBackupFiles(), 5);
    const QString logs = QDir(saveDir.path()).filePath(QStringLiteral("Logs"));
    QCOMPARE(manager.logDirectory(), logs);
    QVERIFY(manager.model()->timestampAsElapsed());

    // Later changes of the settings are followed.
    logSettings->diskLoggingMaxFileSizeMB()->setRawValue(2);
    logSettings->diskLoggingMaxBackupFiles()->setRawValue(0);
    // Compared without waiting, so a change of the setting has to take effect within
    // setRawValue(). 2 MB becomes 2097152 bytes.
    QCOMPARE(manager.maxFileSize(), qint64(2) * 1048576);
    QCOMPARE(manager.maxBackupFiles(), 0);
    app->showAppLogTimestampAsElapsedTime()->setRawValue(false);
    QVERIFY(!manager.model()->timestampAsElapsed());

    logSettings->diskLoggingEnabled()->setRawValue(true);
    QVERIFY(manager.diskLoggingEnabled());
    qCWarning(TstLogManagerLog) << "after enabling";
    QTRY_VERIFY(messagesOf(manager.model()).contains(QStringLiteral("after enabling")));
    manager.flush();
    QTRY_VERIFY(readAll(QDir(logs).filePath(QStringLiteral("AppLog.log"))).contains("after enabling"));

    // A new save path moves the disk log with it.
    QTemporaryDir otherSaveDir;
    // Changed while the disk log is on, so the manager has to leave the old file and continue in
    // the new folder without being switched off and on.
    app->savePath()->setRawValue(otherSaveDir.path());
    const QString otherLogs = QDir(otherSaveDir.path()).filePath(QStringLiteral("Logs"));
    QCOMPARE(manager.logDirectory(), otherLogs);
    qCWarning(TstLogManagerLog) << "in the new folder";
    QTRY_VERIFY(messagesOf(manager.model()).contains(QStringLiteral("in the new folder")));
    manager.flush();
    QTRY_VERIFY(readAll(QDir(otherLogs).filePath(QStringLiteral("AppLog.log"))).contains("in the new folder"));

    // The log is switched off while its folder still exists. Locals are destroyed in reverse
    // order, so otherSaveDir is removed before the manager is.
    logSettings->diskLoggingEnabled()->setRawValue(false);
    QVERIFY(!manager.diskLoggingEnabled());
    // The log manager outlives the settings it was bound to here.
    SettingsTestHelpers::destroyManager();
    LogManager::setPreviousHandler(nullptr);
}

void tst_LogManager::settingsBindingWritesEarlierEntries()
{
    // With disk logging stored as on, what was logged before the binding reaches the disk log.
    LogManager::setPreviousHandler(_previous);
    QTemporaryDir saveDir;
    // The values are put into the store before freshManager() creates the settings, so disk
    // logging is already on when the binding reads it.
    tst_LogManager_helpers::prepareSettings({{QStringLiteral("LogManager/diskLoggingEnabled"), true}, {QStringLiteral("savePath"), saveDir.path()}});
    SettingsManager *settings = SettingsTestHelpers::freshManager();
    LogManager manager;
    qCWarning(TstLogManagerLog) << "logged before the settings binding";
    // The entry is in the model before the binding, so it can only reach the file if
    // bindSettings() lets earlier entries through.
    QTRY_VERIFY(messagesOf(manager.model()).contains(QStringLiteral("logged before the settings binding")));
    manager.bindSettings();
    QVERIFY(manager.diskLoggingEnabled());
    QCOMPARE(manager.logDirectory(), settings->appSettings()->logSavePath());
    manager.flush();
    QTRY_VERIFY(readAll(QDir(manager.logDirectory()).filePath(QStringLiteral("AppLog.log"))).contains("logged before the settings binding"));
    SettingsTestHelpers::destroyManager();
    LogManager::setPreviousHandler(nullptr);
}

// Takes the disk log through failure, suspension and recovery, and checks that an entry logged
// during the suspension is kept and written afterwards.
void tst_LogManager::errorSuspendsThenResumes()
{
    QTemporaryDir dir;
    // A file stands where the save folder should be: the log folder cannot be made.
    const QString blocker = dir.filePath("Save");
    // The unnamed QFile creates an empty file and closes it at the end of the statement. No folder
    // can be made below a plain file.
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    const QString logDir = blocker + "/Logs";
    LogManager manager;
    QSignalSpy hasError(&manager, &LogManager::hasErrorChanged);
    manager.setLogDirectory(logDir);
    manager.setDiskLoggingEnabled(true);
    qCWarning(TstLogManagerLog) << "first";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    manager.flush();
    // The failure may be reported after flush() has returned, hence the wait.
    QTRY_VERIFY(manager.hasError());
    QVERIFY(!manager.lastError().isEmpty());

    qCWarning(TstLogManagerLog) << "backlog";
    // A lower bound, so other messages that enter the model do not upset the count.
    QTRY_VERIFY(manager.model()->totalCount() >= 2);
    manager.flush();                                 // suspended: nothing handed over
    QVERIFY(!QFile::exists(logDir + "/AppLog.log"));

    // The cause is removed and the folder made before clearError(), because a retry with the
    // blocker in place would fail again.
    QVERIFY(QFile::remove(blocker));
    QVERIFY(QDir().mkpath(logDir));
    manager.clearError();
    QVERIFY(!manager.hasError());
    manager.flush();
    const QByteArray content = readAll(logDir + "/AppLog.log");
    QVERIFY(content.contains("backlog"));
    // One change for the error appearing and one for it being cleared.
    QVERIFY(hasError.count() >= 2);
}

// With room for 10, entries 0 to 9 of the 25 are kept and 10 to 24 are dropped, which gives 15. A
// full queue refuses new entries and keeps the old ones.
void tst_LogManager::diskQueueIsBounded()
{
    QTemporaryDir dir;
    LogManager manager;
    manager.setMaxDiskQueueEntries(10);
    // Enabled before a folder is set, so nothing can drain the queue while the loop fills it.
    manager.setDiskLoggingEnabled(true); // no folder yet: entries wait in the disk queue
    for (int i = 0; i < 25; ++i) {
        qCWarning(TstLogManagerLog, "queued %d", i);
    }
    QTRY_COMPARE(manager.model()->totalCount(), 25);
    QCOMPARE(manager.droppedDiskEntries(), 15);
    manager.setLogDirectory(dir.path());
    manager.flush();
    const QByteArray content = readAll(dir.filePath("AppLog.log"));
    QVERIFY(content.contains("queued 9"));
    QVERIFY(!content.contains("queued 10"));
    // The loss is noted in the log file itself, so a reader of the file can see the gap.
    QVERIFY(content.contains("15 log entries were not written to disk"));
}

// Bounds the queue in front of the model, which is separate from the disk queue and has a limit
// shared by the whole process.
void tst_LogManager::queuedEntriesAreBounded()
{
    LogManager manager;
    // The counter is not reset between managers, so the test looks at the difference.
    const qint64 droppedBefore = LogManager::droppedQueuedEntries();
    LogManager::setMaxQueuedEntries(5);
    for (int i = 0; i < 20; ++i) {
        qCWarning(TstLogManagerLog, "burst %d", i); // the GUI thread does not run meanwhile
    }
    // The limit is lifted before the next message, which would otherwise meet a queue that is
    // still full.
    LogManager::setMaxQueuedEntries(LogManager::defaultMaxQueuedEntries);
    QCOMPARE(LogManager::droppedQueuedEntries() - droppedBefore, 15);
    qCWarning(TstLogManagerLog) << "after burst";
    // Five entries of the burst, one notice about the 15 dropped, and "after burst" make 7. The
    // notice comes before the message that follows the gap.
    QTRY_COMPARE(manager.model()->totalCount(), 7);
    const QStringList messages = messagesOf(manager.model());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(messages.contains(QStringLiteral("burst %1").arg(i)));
    }
    QVERIFY(messages.contains(QStringLiteral("15 log messages were dropped: the log queue was full")));
    QCOMPARE(messages.last(), QStringLiteral("after burst"));
}

// The extension chooses the format regardless of case; anything other than csv gives plain text.
void tst_LogManager::exportFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("csv");
    QTest::newRow("csv") << "out.csv" << true;
    QTest::newRow("CSV upper") << "OUT.CSV" << true;
    QTest::newRow("txt") << "out.txt" << false;
    QTest::newRow("no extension") << "out" << false;
}

void tst_LogManager::exportFormats()
{
    QFETCH(QString, name);
    QFETCH(bool, csv);
    QTemporaryDir dir;
    LogManager manager;
    qCWarning(TstLogManagerLog) << "a, b \"c\"";
    QTRY_COMPARE(manager.model()->totalCount(), 1);
    qCWarning(TstLogManagerLog) << "still pending";
    QCoreApplication::processEvents(); // in the model's pending batch, not yet in the store
    QSignalSpy started(&manager, &LogManager::writeStarted);
    QSignalSpy finished(&manager, &LogManager::writeFinished);
    manager.writeMessages(dir.filePath(name));
    // Counted without waiting, so writeStarted has to be emitted inside writeMessages(), while the
    // result arrives later through the event loop.
    QCOMPARE(started.count(), 1);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QByteArray content = readAll(dir.filePath(name));
    QCOMPARE(content.startsWith("timestamp,level,category,message,file,line\n"), csv);
    // CSV puts the field in quotes because of the comma and doubles the inner quotes: a, b "c"
    // becomes "a, b ""c""". Plain text keeps the message as it is.
    QVERIFY(content.contains(csv ? QByteArray("\"a, b \"\"c\"\"\"") : QByteArray("a, b \"c\"")));
    // The export has to include entries that the model has received but not yet stored.
    QVERIFY(content.contains("still pending"));
}

// An export does not create a missing folder, unlike the disk log. The failure is reported twice,
// by the signal's argument and by a message in the model.
void tst_LogManager::exportToMissingFolder()
{
    QTemporaryDir dir;
    LogManager manager;
    QSignalSpy finished(&manager, &LogManager::writeFinished);
    manager.writeMessages(dir.filePath("missing/out.txt"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTRY_VERIFY(messagesOf(manager.model()).join('\n').contains("write failed:"));
}

// A level switches itself on and the lower ones off; "info", for example, turns debug off and info
// on. Case and surrounding blanks do not matter, and an unknown or empty value gives no rules.
void tst_LogManager::logLevelEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("rules");
    QTest::newRow("debug") << QByteArray("debug") << "*.debug=true\n";
    QTest::newRow("trace") << QByteArray("TRACE") << "*.debug=true\n";
    QTest::newRow("info") << QByteArray("info") << "*.debug=false\n*.info=true\n";
    QTest::newRow("warn with blanks") << QByteArray("  Warn ") << "*.debug=false\n*.info=false\n*.warning=true\n";
    QTest::newRow("error") << QByteArray("error") << "*.debug=false\n*.info=false\n*.warning=false\n*.critical=true\n";
    QTest::newRow("none") << QByteArray("none") << "*.debug=false\n*.info=false\n*.warning=false\n*.critical=false\n";
    QTest::newRow("unknown") << QByteArray("loud") << "";
    QTest::newRow("empty") << QByteArray("") << "";
}

void tst_LogManager::logLevelEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, rules);
    // Made before the variable is read, so that the warning about an unknown level has a model to
    // arrive in.
    LogManager manager;
    qputenv("MOX_LOG_LEVEL", value);
    QCOMPARE(LogManager::applyLogLevelEnvironment(), rules);
    qunsetenv("MOX_LOG_LEVEL");
    // Filter rules hold for the whole process. Those of the "none" row would silence the warnings
    // that later rows and tests wait for.
    QLoggingCategory::setFilterRules(QString());
    if (value == "loud") {
        QTRY_VERIFY(messagesOf(manager.model()).contains("MOX_LOG_LEVEL: unknown level 'loud' (use debug/info/warning/critical/off)"));
    }
}

void tst_LogManager::destroyWhileThreadsLog()
{
    // Threads keep logging while managers come and go: every post must reach a live object,
    // and a manager that goes writes everything it took in before it went. The threads pace
    // themselves and the queue limits are lifted, so that no message is dropped however slowly
    // this thread runs (dropping past the limits is tested on its own).
    LogManager::setMaxQueuedEntries(std::numeric_limits<qint64>::max());
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Runs however the test ends: a thread still joinable at destruction would abort the run.
    const auto joinWorkers = qScopeGuard([&stop, &workers] {
        stop.store(true);
        for (std::thread &worker : workers) {
            worker.join();
        }
        LogManager::setMaxQueuedEntries(LogManager::defaultMaxQueuedEntries);
    });
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&stop]() {
            while (!stop.load()) {
                qCDebug(TstLogManagerLog) << "racing";
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    QTemporaryDir dir;
    for (int round = 0; round < 30; ++round) {
        // Each round has its own folder, so a file left by an earlier round cannot satisfy the
        // check.
        const QString logDir = dir.filePath(QStringLiteral("round%1").arg(round));
        auto *manager = new LogManager();
        manager->setMaxDiskQueueEntries(std::numeric_limits<int>::max());
        manager->setLogDirectory(logDir);
        manager->setDiskLoggingEnabled(true);
        QTest::qWait(2);
        qCWarning(TstLogManagerLog, "last words of round %d", round);
        // Deleted right after the last message, with no event loop run between them. The
        // destructor itself has to collect what is still queued and write it.
        delete manager;
        QCOMPARE(LogManager::instance(), nullptr);
        // Runs events that are still posted, at a moment when no manager exists to receive them.
        QCoreApplication::processEvents();
        const QByteArray written = readAll(logDir + QStringLiteral("/AppLog.log"));
        QVERIFY2(written.contains(QByteArray(QByteArray("last words of round ") + QByteArray::number(round))), qPrintable(logDir));
    }
}

// A QCoreApplication without a GUI is enough: the tests need its event loop, and the timer counter
// needs the application object for its filter.
QTEST_GUILESS_MAIN(tst_LogManager)
#include "tst_LogManager.moc"
