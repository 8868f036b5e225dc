// Tile cache hot paths: a cache hit read by the worker's database (against a reused prepared
// statement through the SQL module and against the SQLite C interface alone, the fastest known
// way to read a row by key), the same lookups as tasks through the worker thread, and an offline
// download from a local tile server.

#include "AppSettings.h"
#include "HttpTestServer.h"
#include "MOXCacheWorker.h"
#include "MOXCachedTileSet.h"
#include "MOXMapEngine.h"
#include "MOXMapEngineManager.h"
#include "MOXMapTasks.h"
#include "MOXCorePlugin.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "MapProvider.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <sqlite3.h>

#include <memory>

namespace bench_TileCache_detail {

// Times reads of cached tiles by hash at several depths, then a full offline download. The
// cache-hit benchmarks share one database of kTiles rows, which filledCache builds on first use,
// and take their keys from randomHash, which picks only among those rows. The download benchmark
// works on a second database through the engine singletons and a local server, and runs the event
// loop until the tile set is complete. Both databases live in one temporary directory that lasts
// until the program exits.
constexpr int kTiles = 20000;

QTemporaryDir &directory()
{
    static QTemporaryDir dir;
    return dir;
}

QString filledCache()
{
    // The static initializer runs the lambda once. The benchmark library may call a benchmark
    // function several times while it settles on an iteration count, and later calls just get the
    // path back.
    static const QString path = [] {
        const QString file = directory().filePath(QStringLiteral("bench.db"));
        MOXTileCacheDatabase db(file, QStringLiteral("bench_fill"));
        db.init();
        db.openDatabase();
        const QByteArray tile(8000, 't');
        QSqlQuery begin(db.database());
        // One transaction spans all the inserts; without it SQLite would commit each of the 20000
        // rows on its own.
        begin.exec(QStringLiteral("BEGIN"));
        QSqlQuery insert(db.database());
        insert.prepare(QStringLiteral("INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES(?, 'png', ?, 8000, 37, 1)"));
        for (int i = 0; i < kTiles; ++i) {
            // The index unfolds into a grid 200 tiles wide and 100 high: 12345 becomes x 145, y
            // 61. randomHash must use the same formula and zoom, or its keys would miss the table.
            insert.bindValue(0, MOXMapUrlEngine::tileHash(37, i % 200, i / 200, 12));
            insert.bindValue(1, tile);
            insert.exec();
        }
        QSqlQuery commit(db.database());
        commit.exec(QStringLiteral("COMMIT"));
        db.closeDatabase();
        return file;
    }();
    return path;
}

QString randomHash()
{
    // The bound is exclusive, so the index runs from 0 to kTiles - 1 and the hash belongs to a
    // stored row.
    const int i = static_cast<int>(QRandomGenerator::global()->bounded(kTiles));
    return MOXMapUrlEngine::tileHash(37, i % 200, i / 200, 12);
}

void BM_CacheHitDatabase(benchmark::State &state)
{
    MOXTileCacheDatabase db(filledCache(), QStringLiteral("bench_hit"));
    db.init();
    db.openDatabase();
    for (auto _ : state) {
        // The pointer owns the tile, so each round also pays for freeing it.
        std::unique_ptr<MOXCacheTile> tile(db.getTile(randomHash()));
        benchmark::DoNotOptimize(tile.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheHitReusedStatement(benchmark::State &state)
{
    MOXTileCacheDatabase db(filledCache(), QStringLiteral("bench_reference"));
    db.init();
    db.openDatabase();
    QSqlQuery query(db.database());
    query.prepare(QStringLiteral("SELECT tile, format, type FROM Tiles WHERE hash = ?"));
    for (auto _ : state) {
        // Making the random hash is inside the timed loop here as in the other cache-hit
        // benchmarks, so its cost weighs on all of them and the differences stay comparable.
        query.bindValue(0, randomHash());
        query.exec();
        query.next();
        QByteArray bytes = query.value(0).toByteArray();
        benchmark::DoNotOptimize(bytes.data());
        // Ends the current result but keeps the statement prepared, ready for the next bind.
        query.finish();
    }
    state.SetItemsProcessed(state.iterations());
}

// The reference: one prepared statement on the SQLite C interface, the blob copied out.
void BM_CacheHitBareSqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(filledCache().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the cache with sqlite3");
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too; closing a null handle does nothing.
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT tile, format, type FROM Tiles WHERE hash = ?", -1, &statement, nullptr);
    for (auto _ : state) {
        const QByteArray hash = randomHash().toLatin1();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on the life of hash.
        sqlite3_bind_text(statement, 1, hash.constData(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // The blob pointer is valid only until the statement is stepped, reset or finalized,
            // so the bytes are copied before the reset below.
            QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
            benchmark::DoNotOptimize(bytes.data());
        }
        // A statement that has been stepped must be reset before a new value can be bound to it.
        sqlite3_reset(statement);
    }
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheHitThroughWorker(benchmark::State &state)
{
    MOXCacheWorker worker;
    worker.setDatabaseFile(filledCache());
    // The init task is queued ahead of the first fetch and outside the timed loop.
    worker.enqueueTask(new MOXMapTask(MOXMapTask::taskInit));
    constexpr int kBatch = 2000;
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kBatch; ++i) {
            auto *task = new MOXFetchTileTask(randomHash());
            // The handler owns the delivered tile and deletes it. Only delivered tiles are
            // counted, so the wait below relies on each hash being in the database. answered lives
            // for one round, and the round does not end before all 2000 fetches have reported.
            QObject::connect(task, &MOXFetchTileTask::tileFetched, [&answered](MOXCacheTile *tile) {
                delete tile;
                ++answered;
            });
            worker.enqueueTask(task);
        }
        while (answered < kBatch) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    // The worker is a local object, so it is stopped and waited for before it goes out of scope.
    worker.stop();
    worker.wait();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_OfflineDownload(benchmark::State &state)
{
    static HttpTestServer server;
    static bool started = false;
    static const QByteArray tile(6000, 'p');
    // Server and engine are set up on the first call only and serve later calls as well. The
    // server listens before its port goes into the URL setting, and the setting is written before
    // the map engine starts.
    if (!started) {
        started = true;
        server.listen();
        QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + tile;
        server.setPrefixRoute(QStringLiteral("/tiles/"), [png](const HttpTestServer::Request &) {
            return HttpTestServer::Response::ok(png, QByteArrayLiteral("image/png"));
        });
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        SettingsManager::instance()->appSettings()->customURL()->setRawValue(QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(server.port()));
        MOXMapEngine::instance()->init(directory().filePath(QStringLiteral("offline.db")));
    }
    MOXMapEngineManager *manager = MOXMapEngineManager::instance();
    manager->setFetchElevation(false);
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(u"CustomURL Custom");
    // Kept across calls so that no call returns to an area that is already cached; the set names
    // stay distinct for the same reason.
    static int round = 0;
    quint64 tiles = 0;
    for (auto _ : state) {
        // 32 x 32 tiles at zoom 12, a new area every round.
        const int x0 = 32 * (round % 100);
        const int y0 = 32 * (round / 100);
        ++round;
        // The corners are pulled inward by 1e-7 degrees, so they fall inside tiles x0 to x0 + 31
        // and not on the border with the next tile. Latitude falls as y grows, hence the opposite
        // signs. A round covers 32 x 32 = 1024 tiles.
        manager->updateForCurrentView(provider->tileXToLongitude(x0, 12) + 1e-7, provider->tileYToLatitude(y0, 12) - 1e-7,
                                      provider->tileXToLongitude(x0 + 32, 12) - 1e-7, provider->tileYToLatitude(y0 + 32, 12) + 1e-7, 12, 12,
                                      QStringLiteral("CustomURL Custom"));
        const QString name = QStringLiteral("Bench %1").arg(round);
        manager->startDownload(name, QStringLiteral("CustomURL Custom"));
        MOXCachedTileSet *set = nullptr;
        // The set is looked up by name until it appears in the manager's list. Checking the flag
        // alone could end the wait early, so saved and failed tiles must also add up to the total;
        // counting failures keeps one bad tile from holding up the round.
        while (!set || set->downloading() || (set->savedTileCount() + set->errorCount() < set->totalTileCount())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!set) {
                for (int i = 0; i < manager->tileSets()->count(); ++i) {
                    auto *candidate = qobject_cast<MOXCachedTileSet *>(manager->tileSets()->objectAt(i));
                    if (candidate && (candidate->name() == name)) {
                        set = candidate;
                    }
                }
            }
        }
        // Only saved tiles count as processed items, so failed ones do not raise the reported
        // rate.
        tiles += set->savedTileCount();
    }
    state.SetItemsProcessed(static_cast<int64_t>(tiles));
}

} // namespace bench_TileCache_detail

BENCHMARK(bench_TileCache_detail::BM_CacheHitDatabase);
BENCHMARK(bench_TileCache_detail::BM_CacheHitReusedStatement);
BENCHMARK(bench_TileCache_detail::BM_CacheHitBareSqlite);
BENCHMARK(bench_TileCache_detail::BM_CacheHitThroughWorker)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_TileCache_detail::BM_OfflineDownload)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_TileCache"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
