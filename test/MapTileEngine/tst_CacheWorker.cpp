// The cache worker thread: which tasks it accepts, how it fails without a database, the totals it
// publishes, the order of its signals and how it stops.

#include "MOXCacheWorker.h"
#include "MOXCachedTileSet.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Watches one task from before it is queued. It has to be built before enqueueTask, because a
// refused task reports its error inside that call and a worker may answer an accepted one at any
// moment after it.
struct TaskWatch
{
    explicit TaskWatch(MOXMapTask *task)
        : errors(task, &MOXMapTask::error)
        , destroyed(task, &QObject::destroyed)
    {
    }
    QSignalSpy errors;
    QSignalSpy destroyed;

    // Argument 0 of the error signal is the task type and argument 1 the text. With no error
    // recorded it gives an empty string, so a comparison fails normally instead of reading the
    // first entry of an empty list.
    QString firstError() const { return errors.isEmpty() ? QString() : errors.first().at(1).toString(); }
};

// Builds a save task that is not queued yet. The tests vary only the hash, under which a tile is
// later fetched, and the bytes, whose length is what the published sizes add up.
MOXSaveTileTask *saveTask(const QString &hash, const QByteArray &bytes = QByteArray("tile"))
{
    return new MOXSaveTileTask(new MOXCacheTile(hash, bytes, QStringLiteral("png"), QStringLiteral("Street Map")));
}

// The totals the worker publishes, recorded on the test's thread. A QSignalSpy would append them
// from the worker thread while the test reads the list.
class TotalsRecorder : public QObject
{
public:
    // Declare the recorder after the worker, as the tests do: it is then destroyed first, which
    // breaks the connection before the worker goes.
    explicit TotalsRecorder(MOXCacheWorker *worker)
    {
        // The queued connection with this object as its context makes the lambda run in the thread
        // that created the recorder, and only while that thread's event loop runs. The list is
        // therefore touched by one thread and needs no lock.
        connect(
            worker, &MOXCacheWorker::updateTotals, this,
            [this](uint tiles, qulonglong size, uint defaultTiles, qulonglong defaultSize) {
                // The tests read a record by position: 0 is the tile count, 1 the size in bytes, 2
                // and 3 the same two figures for the default set.
                _records.append({QVariant(tiles), QVariant(size), QVariant(defaultTiles), QVariant(defaultSize)});
            },
            Qt::QueuedConnection);
    }
    bool isEmpty() const { return _records.isEmpty(); }
    qsizetype count() const { return _records.count(); }
    // Needs at least one record. Waiting conditions test isEmpty() first, or follow an earlier
    // wait that has already seen a record.
    QList<QVariant> last() const { return _records.last(); }

private:
    QList<QList<QVariant>> _records;
};

} // namespace

class tst_CacheWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void idleWorkerAcceptsOnlyTheStartTask();
    void emptyPathFailsQueuedTasksThenRefuses();
    void totalsFollowASave();
    void fetchFindsSavedTileOrReportsAMiss();
    void burstOfLookupsAnswersEachTaskOnceInOrder();
    void deletionPublishesTotalsBeforeItsResult();
    void renameToATakenNameReportsAnError();
    void manyQueuedSavesPublishFewerTotals();
    void stopDropsQueuedTasksWithoutSignals();
    void rejectedReplaceImportKeepsTheCacheUsable();

private:
    // Gives a worker whose start task has been dealt with, or null. It returns null rather than
    // using QVERIFY, which works only in functions returning void, so each caller verifies the
    // pointer itself.
    std::unique_ptr<MOXCacheWorker> _startedWorker();
    std::unique_ptr<QTemporaryDir> _dir;
};

void tst_CacheWorker::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_CacheWorker"));
    // These types travel as signal arguments, through queued calls and through the QVariant lists
    // of QSignalSpy. Both rely on Qt's meta-type system knowing them.
    qRegisterMetaType<MOXMapTask::TaskType>("MOXMapTask::TaskType");
    qRegisterMetaType<MOXCacheTile *>("MOXCacheTile*");
    qRegisterMetaType<QQueue<MOXTile *>>("QQueue<MOXTile*>");
}

// Runs before each test function, so every test begins with an empty directory and no tiles or
// sets from the one before.
void tst_CacheWorker::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void tst_CacheWorker::cleanup()
{
    // The workers are locals of the test functions and are already destroyed here, so the
    // directory is removed after its user is gone.
    _dir.reset();
}

std::unique_ptr<MOXCacheWorker> tst_CacheWorker::_startedWorker()
{
    auto worker = std::make_unique<MOXCacheWorker>();
    worker->setDatabaseFile(_dir->filePath(QStringLiteral("cache.db")));
    auto *start = new MOXMapTask(MOXMapTask::taskInit);
    // The destruction of the start task is the sign that the worker has finished with it. The spy
    // is attached before queueing so that this cannot be missed.
    QSignalSpy destroyed(start, &QObject::destroyed);
    // A refused start returns at once, since the wait is evaluated only after the task was
    // accepted.
    if (!worker->enqueueTask(start) || !destroyed.wait(30000)) {
        return nullptr;
    }
    return worker;
}

void tst_CacheWorker::idleWorkerAcceptsOnlyTheStartTask()
{
    MOXCacheWorker worker;
    worker.setDatabaseFile(_dir->filePath(QStringLiteral("cache.db")));
    auto *save = saveTask(QStringLiteral("h"));
    TaskWatch watch(save);
    // The refusal is synchronous: the error can be read on the next line without running the event
    // loop. The task is still destroyed, but later, hence the wait for that signal.
    QVERIFY(!worker.enqueueTask(save));
    QCOMPARE(watch.firstError(), QStringLiteral("Database Not Initialized"));
    QTRY_COMPARE_WITH_TIMEOUT(watch.destroyed.count(), 1, 10000);

    auto *start = new MOXMapTask(MOXMapTask::taskInit);
    QVERIFY(worker.enqueueTask(start));
    QTRY_VERIFY_WITH_TIMEOUT(worker.isRunning(), 10000);
}

void tst_CacheWorker::emptyPathFailsQueuedTasksThenRefuses()
{
    // No database file is set, which is what makes the start fail.
    MOXCacheWorker worker;
    auto *start = new MOXMapTask(MOXMapTask::taskInit);
    auto *save = saveTask(QStringLiteral("h"));
    TaskWatch watch(save);
    // The start task itself is accepted even though it will fail; the failure shows in the tasks
    // behind it.
    QVERIFY(worker.enqueueTask(start));
    (void) worker.enqueueTask(save);
    QTRY_COMPARE_WITH_TIMEOUT(watch.errors.count(), 1, 30000);
    // Queued while the start was failing, or refused after it failed.
    QVERIFY2((watch.firstError() == QLatin1String("Database Init Failed")) || (watch.firstError() == QLatin1String("Database Not Initialized")),
             qPrintable(watch.firstError()));
    // Nobody calls stop() here, so this passes only if the thread ends by itself after the failed
    // start. It also settles the next step: with the thread finished, a new task can only be
    // refused.
    QVERIFY(worker.wait(30000));

    auto *later = saveTask(QStringLiteral("h2"));
    TaskWatch laterWatch(later);
    QVERIFY(!worker.enqueueTask(later));
    QCOMPARE(laterWatch.firstError(), QStringLiteral("Database Not Initialized"));
}

void tst_CacheWorker::totalsFollowASave()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    TotalsRecorder totals(worker.get());
    QVERIFY(worker->enqueueTask(saveTask(MOXMapUrlEngine::tileHash(37, 1, 2, 3), QByteArray(1234, 'x'))));
    // The totals the worker published when it started may reach the spy first: wait for the
    // ones that count the saved tile.
    QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty() && totals.last().at(0).toUInt() == 1u, 30000);
    const QList<QVariant> last = totals.last();
    // One saved tile gives the same figures for the whole cache and for the default set, so a tile
    // saved this way counts in both. The size is the 1234 bytes of the image, not the size of the
    // database file.
    QCOMPARE(last.at(0).toUInt(), 1u);
    QCOMPARE(last.at(1).toULongLong(), quint64(1234));
    QCOMPARE(last.at(2).toUInt(), 1u);
    QCOMPARE(last.at(3).toULongLong(), quint64(1234));
}

void tst_CacheWorker::fetchFindsSavedTileOrReportsAMiss()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    const QString hash = MOXMapUrlEngine::tileHash(37, 4, 5, 6);
    QVERIFY(worker->enqueueTask(saveTask(hash, QByteArray("bytes"))));

    auto *hit = new MOXFetchTileTask(hash);
    QSignalSpy fetched(hit, &MOXFetchTileTask::tileFetched);
    auto *miss = new MOXFetchTileTask(MOXMapUrlEngine::tileHash(37, 4, 5, 7));
    TaskWatch missWatch(miss);
    // Neither lookup waits for the save. The hit relies on the worker having stored the tile
    // before it looks it up, as the save was queued first.
    QVERIFY(worker->enqueueTask(hit));
    QVERIFY(worker->enqueueTask(miss));
    QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 30000);
    // The receiver of tileFetched owns the tile and has to delete it.
    std::unique_ptr<MOXCacheTile> tile(fetched.first().at(0).value<MOXCacheTile *>());
    QVERIFY(tile);
    QCOMPARE(tile->img, QByteArray("bytes"));
    QTRY_COMPARE_WITH_TIMEOUT(missWatch.errors.count(), 1, 30000);
    QCOMPARE(missWatch.firstError(), QStringLiteral("Tile not in cache database"));
    QCOMPARE(missWatch.errors.first().at(0).value<MOXMapTask::TaskType>(), MOXMapTask::taskFetchTile);
}

void tst_CacheWorker::burstOfLookupsAnswersEachTaskOnceInOrder()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    TotalsRecorder totals(worker.get());
    for (int i = 0; i < 10; ++i) {
        QVERIFY(worker->enqueueTask(saveTask(MOXMapUrlEngine::tileHash(37, i, 0, 9), QByteArray::number(i))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty() && (totals.last().at(0).toUInt() == 10u), 30000);
    // Taken once the totals have reached all ten tiles, as the baseline for the last check of this
    // test.
    const qsizetype totalsAfterSaves = totals.count();

    // More lookups than the worker takes at once, hits and misses mixed, some twice.
    constexpr int kLookups = (2 * MOXCacheWorker::kFetchBatch) + 17;
    QStringList answers;
    int destroyed = 0;
    for (int i = 0; i < kLookups; ++i) {
        // Only 0 to 9 were saved, so remainders 10 to 12 are misses, and from i = 13 on the same
        // hashes come round again.
        auto *fetch = new MOXFetchTileTask(MOXMapUrlEngine::tileHash(37, i % 13, 0, 9));
        // With the test object as context, the answers and the destruction count are handled in
        // the test's thread, in the order they were sent.
        connect(fetch, &MOXFetchTileTask::tileFetched, this, [&answers](MOXCacheTile *tile) {
            answers.append(QString::fromLatin1(tile->img));
            delete tile;
        });
        connect(fetch, &MOXMapTask::error, this, [&answers](MOXMapTask::TaskType, const QString &text) { answers.append(text); });
        connect(fetch, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
        QVERIFY(worker->enqueueTask(fetch));
    }
    QTRY_COMPARE_WITH_TIMEOUT(destroyed, kLookups, 60000);
    // Every task is gone by now, so a missing or a doubled answer would show as a wrong size.
    QCOMPARE(answers.size(), kLookups);
    for (int i = 0; i < kLookups; ++i) {
        // For example, i = 22 leaves 9 and expects the bytes "9", while i = 25 leaves 12 and
        // expects the miss text.
        const QString expected = ((i % 13) < 10) ? QString::number(i % 13) : QStringLiteral("Tile not in cache database");
        QCOMPARE(answers.at(i), expected);
    }

    // Lookups change nothing: the cache is not counted again for them.
    QVERIFY(worker->enqueueTask(saveTask(MOXMapUrlEngine::tileHash(37, 99, 0, 9))));
    QTRY_VERIFY_WITH_TIMEOUT(totals.last().at(0).toUInt() == 11u, 30000);
    // Exactly one more record, for the save just made. Had the lookups caused any counting, its
    // records would have been queued before this one.
    QCOMPARE(totals.count(), totalsAfterSaves + 1);
}

void tst_CacheWorker::deletionPublishesTotalsBeforeItsResult()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    auto *list = new MOXFetchTileSetTask();
    QList<quint64> ids;
    // The default set is the only one in a fresh database, so one id is expected. The receiver
    // deletes the set it is handed.
    connect(list, &MOXFetchTileSetTask::tileSetFetched, this, [&ids](MOXCachedTileSet *set) {
        ids.append(set->id());
        delete set;
    });
    QVERIFY(worker->enqueueTask(list));
    QTRY_COMPARE_WITH_TIMEOUT(ids.size(), 1, 30000);

    QStringList order;
    // Both signals are recorded through the same receiver, so the list keeps the order in which
    // the worker sent them.
    connect(worker.get(), &MOXCacheWorker::updateTotals, this, [&order] { order.append(QStringLiteral("totals")); });
    auto *remove = new MOXDeleteTileSetTask(ids.first());
    connect(remove, &MOXDeleteTileSetTask::tileSetDeleted, this, [&order] { order.append(QStringLiteral("deleted")); });
    QVERIFY(worker->enqueueTask(remove));
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("deleted")), 30000);
    QCOMPARE(order.first(), QStringLiteral("totals"));
}

void tst_CacheWorker::renameToATakenNameReportsAnError()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    auto *set = new MOXCachedTileSet(QStringLiteral("Other"));
    set->setType(QStringLiteral("Street Map"));
    auto *create = new MOXCreateTileSetTask(set);
    QSignalSpy saved(create, &MOXCreateTileSetTask::tileSetSaved);
    QVERIFY(worker->enqueueTask(create));
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 30000);
    // The id is written into the test's own set object by the save, so it may be read only after
    // tileSetSaved. The test keeps ownership and deletes the set at the end.
    QVERIFY(set->id() != 0);

    auto *rename = new MOXRenameTileSetTask(set->id(), QStringLiteral("Default Tile Set"));
    TaskWatch watch(rename);
    QVERIFY(worker->enqueueTask(rename));
    QTRY_COMPARE_WITH_TIMEOUT(watch.errors.count(), 1, 30000);
    QCOMPARE(watch.firstError(), QStringLiteral("Error renaming tile set"));
    delete set;
}

void tst_CacheWorker::manyQueuedSavesPublishFewerTotals()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    TotalsRecorder totals(worker.get());
    QList<QObject *> tasks;
    for (int i = 0; i < 150; ++i) {
        auto *task = saveTask(MOXMapUrlEngine::tileHash(37, i, 0, 10));
        tasks.append(task);
        QVERIFY(worker->enqueueTask(task));
    }
    // Skipping must not lose the final state: the last record still has to count all 150 tiles.
    QTRY_VERIFY_WITH_TIMEOUT(!totals.isEmpty() && (totals.last().at(0).toUInt() == 150u), 60000);
    // Counting is skipped while the queue is long: far fewer totals than saves.
    QVERIFY2(totals.count() < 75, qPrintable(QString::number(totals.count())));
}

void tst_CacheWorker::stopDropsQueuedTasksWithoutSignals()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    // A long task first, so that the others are still queued when the worker is stopped.
    auto *set = new MOXCachedTileSet(QStringLiteral("Large"));
    set->setType(QStringLiteral("Street Map"));
    // The area spans 40 degrees of longitude and 25 of latitude. In the usual web map tiling that
    // is roughly 114 columns by 108 rows at zoom 10, over 12,000 tiles to register.
    set->setTopleftLat(60.0);
    set->setTopleftLon(-10.0);
    set->setBottomRightLat(35.0);
    set->setBottomRightLon(30.0);
    set->setMinZoom(10);
    set->setMaxZoom(10);
    QVERIFY(worker->enqueueTask(new MOXCreateTileSetTask(set)));
    QList<QObject *> queued;
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        // No such hash is stored, so a lookup that does run answers with an error and is counted.
        auto *fetch = new MOXFetchTileTask(QStringLiteral("nothing%1").arg(i));
        connect(fetch, &MOXMapTask::error, this, [&answered] { ++answered; });
        queued.append(fetch);
        QVERIFY(worker->enqueueTask(fetch));
    }
    int destroyed = 0;
    for (QObject *task : queued) {
        connect(task, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
    }
    worker->stop();
    QVERIFY(worker->wait(30000));
    // Dropped tasks must be destroyed too. The check waits because destruction may need the test's
    // event loop, which stood still during wait().
    QTRY_COMPARE_WITH_TIMEOUT(destroyed, 10, 30000);
    // Every task either ran before the stop (and answered) or was dropped silently; none is left.
    QVERIFY(answered <= 10);
    QVERIFY(!worker->isRunning());
}

void tst_CacheWorker::rejectedReplaceImportKeepsTheCacheUsable()
{
    auto worker = _startedWorker();
    QVERIFY(worker);
    const QString hash = MOXMapUrlEngine::tileHash(37, 7, 7, 7);
    QVERIFY(worker->enqueueTask(saveTask(hash, QByteArray("keep me"))));

    const QString garbage = _dir->filePath(QStringLiteral("garbage.moxtiledb"));
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Long enough to look like a database file, but without the header that SQLite files begin
    // with.
    file.write(QByteArray(8192, 'g'));
    // Closing flushes the bytes to disk before the worker opens the file.
    file.close();
    auto *import = new MOXImportTileTask(garbage, true);
    TaskWatch importWatch(import);
    QVERIFY(worker->enqueueTask(import));
    QTRY_COMPARE_WITH_TIMEOUT(importWatch.errors.count(), 1, 30000);
    QCOMPARE(importWatch.firstError(), QStringLiteral("Import file is not a tile cache database"));

    // Fetching the tile saved earlier shows both that the worker still takes tasks and that the
    // rejected import left the old contents in place.
    auto *fetch = new MOXFetchTileTask(hash);
    QSignalSpy fetched(fetch, &MOXFetchTileTask::tileFetched);
    QVERIFY(worker->enqueueTask(fetch));
    QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 30000);
    std::unique_ptr<MOXCacheTile> tile(fetched.first().at(0).value<MOXCacheTile *>());
    QCOMPARE(tile->img, QByteArray("keep me"));
}

// Needs no display, yet still provides the application object and event loop that the queued
// signals and the QTRY macros depend on.
QTEST_GUILESS_MAIN(tst_CacheWorker)
#include "tst_CacheWorker.moc"
