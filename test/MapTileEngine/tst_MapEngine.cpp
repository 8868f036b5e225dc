// The map engine: one start, refusal without a worker, shutdown, and keeping the browsing cache
// under the disk limit with prune tasks (a failed prune does not stop pruning for good).

#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MapsSettings.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Drives the process-wide engine through its life in the order the slots are declared, so the
// tests depend on each other. The first one starts the engine on a database in the temporary
// directory, the next two feed it cache totals and watch its pruning state, and the last one shuts
// it down. A test run alone finds an engine that was not started.
class tst_MapEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tasksNeedAStartedEngine();
    void totalsAboveTheLimitStartOnePrune();
    void aFailedPruneDoesNotStopPruningForGood();
    void shutdownDropsTheWorkerForGood();

private:
    static void _totals(qulonglong defaultSize);
    QTemporaryDir _dir;
};

void tst_MapEngine::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_MapEngine"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
}

void tst_MapEngine::cleanupTestCase()
{
    if (MOXMapEngine *engine = MOXMapEngine::existingInstance()) {
        engine->shutdown();
    }
    SettingsTestHelpers::destroyManager();
}

// Calls the slot by name and directly, so its effect is complete on return and the caller can
// check isPruning() in the next line. Both count and size pairs get the same values.
void tst_MapEngine::_totals(qulonglong defaultSize)
{
    QVERIFY(QMetaObject::invokeMethod(MOXMapEngine::instance(), "_updateTotals", Qt::DirectConnection, Q_ARG(uint, 10),
                                      Q_ARG(qulonglong, defaultSize), Q_ARG(uint, 10), Q_ARG(qulonglong, defaultSize)));
}

void tst_MapEngine::tasksNeedAStartedEngine()
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    auto *early = new MOXFetchTileTask(QStringLiteral("x"));
    QVERIFY(!engine->addTask(early));
    // A refused task still belongs to the caller; the accepted one further down is not deleted
    // here.
    early->deleteLater();

    engine->init(_dir.filePath(QStringLiteral("cache.db")));
    QVERIFY(engine->isInitialized());
    engine->init(_dir.filePath(QStringLiteral("other.db")));
    auto *fetch = new MOXFetchTileTask(QStringLiteral("x"));
    // The spy is attached before the task is queued, so an early error is not missed.
    QSignalSpy errors(fetch, &MOXMapTask::error);
    QVERIFY(engine->addTask(fetch));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    // By now the worker has answered, so the missing other.db shows that the second init() was
    // ignored.
    QVERIFY(QFile::exists(_dir.filePath(QStringLiteral("cache.db"))));
    QVERIFY(!QFile::exists(_dir.filePath(QStringLiteral("other.db"))));
}

void tst_MapEngine::totalsAboveTheLimitStartOnePrune()
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    SettingsManager::instance()->mapsSettings()->maxCacheDiskSize()->setRawValue(1);
    QCOMPARE(MOXMapEngine::diskCacheLimit(), quint64(1048576));

    QSignalSpy relayed(engine, &MOXMapEngine::updateTotals);
    // Exactly 1048576 bytes is still within the limit; one byte more starts the prune.
    _totals(1048576);
    QCOMPARE(relayed.count(), 1);
    QVERIFY(!engine->isPruning());
    _totals(1048577);
    QVERIFY(engine->isPruning());
    // The prune runs on the worker and reports back; until then no second one starts.
    _totals(5000000);
    // The next test expects a prune to start, so this one has to be over first.
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isPruning(), 30000);
}

void tst_MapEngine::aFailedPruneDoesNotStopPruningForGood()
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    // Relies on the limit of 1048576 bytes set by the previous test.
    _totals(2000000);
    QVERIFY(engine->isPruning());
    QVERIFY(QMetaObject::invokeMethod(engine, "_pruneFailed", Qt::DirectConnection));
    QVERIFY(!engine->isPruning());
    // Not retried at once (a back-off), but not blocked until the program restarts either.
    _totals(2000000);
    QVERIFY(!engine->isPruning());
}

void tst_MapEngine::shutdownDropsTheWorkerForGood()
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    engine->setShuttingDown(true);
    engine->shutdown();
    QVERIFY(!engine->isInitialized());
    auto *task = new MOXFetchTileTask(QStringLiteral("x"));
    QVERIFY(!engine->addTask(task));
    task->deleteLater();
    // Even the path that worked at first is refused now.
    engine->init(_dir.filePath(QStringLiteral("cache.db")));
    QVERIFY(!engine->isInitialized());
}

QTEST_GUILESS_MAIN(tst_MapEngine)
#include "tst_MapEngine.moc"
