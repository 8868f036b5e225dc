// Debounced watching on the real file system (inotify).

#include "MOXFileWatcher.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Changes real files in temporary directories and checks how often, and for which paths, the
// watcher reports them through callbacks and signals. The tests write through write() and then let
// the event loop run, because both the inotify events and the debounce delay need it. The
// zero-delay test instead calls the watcher's _onFileChanged slot directly, so that everything
// happens inside one call.
class tst_MOXFileWatcher : public QObject
{
    Q_OBJECT

private slots:
    void burstIsDeliveredOnce();
    void persistentFileSurvivesRecreation();
    void zeroDelayDeliversCallbackChangesInSamePass();
    void unwatchAndDestroyStopDelivery();

private:
    // The default mode truncates the file, Append keeps its content. The QFile closes on return,
    // so the data has reached the file system before the caller goes on.
    static bool write(const QString &path, const QByteArray &data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path);
        return file.open(mode) && file.write(data) == data.size();
    }
};

void tst_MOXFileWatcher::burstIsDeliveredOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("watched.txt");
    QVERIFY(write(path, "0"));

    MOXFileWatcher watcher;
    watcher.setDebounceDelay(300);
    int calls = 0;
    QVERIFY(watcher.watchFile(path, [&calls](const QString &) { ++calls; }));
    QVERIFY(watcher.isWatchingFile(path));
    QSignalSpy changed(&watcher, &MOXFileWatcher::fileChanged);

    // The event loop does not run between these appends, so all three fall within one 300 ms
    // delay.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(write(path, "x", QIODevice::Append));
    }
    QVERIFY(changed.wait(10000));
    // wait() returns at the first signal. Staying for twice the delay gives a surplus second
    // delivery time to show up in the counts.
    QTest::qWait(600);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), path);
    QCOMPARE(calls, 1);
}

void tst_MOXFileWatcher::persistentFileSurvivesRecreation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    QVERIFY(write(path, "{}"));

    MOXFileWatcher watcher;
    watcher.setDebounceDelay(50);
    QVERIFY(watcher.watchPersistentFile(path));
    QSignalSpy files(&watcher, &MOXFileWatcher::fileChanged);
    QSignalSpy directories(&watcher, &MOXFileWatcher::directoryChanged);

    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(files.contains(QVariantList{path}), 10000);
    // Signals from the removal must go, or they would satisfy the waits that follow the
    // recreation.
    files.clear();
    directories.clear();

    QVERIFY(write(path, "{\"again\":1}"));
    QTRY_VERIFY_WITH_TIMEOUT(files.contains(QVariantList{path}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(directories.contains(QVariantList{dir.path()}), 10000);

    // It is watched again: a later change of the file itself arrives.
    QTest::qWait(200);
    // The wait above is four times the delay, so late signals of the recreation are dropped here
    // and cannot pass for the third write.
    files.clear();
    QVERIFY(write(path, "{\"third\":1}"));
    QTRY_VERIFY_WITH_TIMEOUT(files.contains(QVariantList{path}), 10000);
}

void tst_MOXFileWatcher::zeroDelayDeliversCallbackChangesInSamePass()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    QVERIFY(write(first, "1") && write(second, "2"));

    MOXFileWatcher watcher;
    watcher.setDebounceDelay(0);
    QStringList delivered;
    QVERIFY(watcher.watchFile(second, [&delivered](const QString &p) { delivered << p; }));
    QVERIFY(watcher.watchFile(first, [&delivered, &watcher, second](const QString &p) {
        delivered << p;
        // A change caused by a callback arrives while the first delivery is still running.
        QMetaObject::invokeMethod(&watcher, "_onFileChanged", Qt::DirectConnection, Q_ARG(QString, second));
    }));
    QMetaObject::invokeMethod(&watcher, "_onFileChanged", Qt::DirectConnection, Q_ARG(QString, first));
    // No event loop ran since the call, so both deliveries must have happened inside it, in this
    // order.
    QCOMPARE(delivered, QStringList({first, second}));
}

void tst_MOXFileWatcher::unwatchAndDestroyStopDelivery()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QVERIFY(write(path, "a"));

    int count = 0;
    auto *watcher = new MOXFileWatcher;
    watcher->setDebounceDelay(20);
    QVERIFY(watcher->watchFile(path));
    QVERIFY(watcher->watchDirectory(dir.path()));
    connect(watcher, &MOXFileWatcher::fileChanged, this, [&count] { ++count; });

    QVERIFY(watcher->unwatchFile(path));
    QVERIFY(!watcher->isWatchingFile(path));
    QVERIFY(write(path, "b", QIODevice::Append));
    QTest::qWait(300);
    QCOMPARE(count, 0);

    QVERIFY(watcher->watchFile(path));
    QVERIFY(write(path, "c", QIODevice::Append));
    // The append is still undelivered, as the event loop has not run since. Destroying the watcher
    // must drop it.
    delete watcher;
    QTest::qWait(300);
    QCOMPARE(count, 0);

    MOXFileWatcher other;
    // A file that does not exist cannot be watched, and the call says so by returning false.
    QVERIFY(!other.watchFile(dir.filePath("missing")));
    QVERIFY(other.watchDirectory(dir.path()));
    other.clearAll();
    QVERIFY(!other.isWatchingDirectory(dir.path()));
}

QTEST_GUILESS_MAIN(tst_MOXFileWatcher)
#include "tst_MOXFileWatcher.moc"
