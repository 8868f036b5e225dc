// Extraction of a tile-set-sized tar.zst, side by side with GNU tar on the same file.
//
// The tile set is generated at start in a temporary directory: MOX_BENCH_TILESET_MB megabytes
// (default 1024) of 24 KiB "tiles" in z/x/y folders, half random and half repetitive bytes so
// the archive compresses about as well as a real mixed tile set.

#include "MOXCompression.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Builds one archive of generated tiles on first use and times three ways of unpacking it: two
// MOXCompression calls and a tar command run through bash. The benchmarks share the static set
// from tileSet(), and each pass unpacks into a new temporary folder beside the archive, deleted
// with the clock paused. reportCounters then relates the time to the uncompressed tile bytes,
// which makes the throughput figures comparable.
struct TileSet
{
    std::unique_ptr<QTemporaryDir> dir;
    QString archive;
    qint64 bytes = 0;
    int files = 0;
};

// Waits without a time limit; a shell that cannot start, crashes or exits with a non-zero code
// gives false.
bool runShell(const QString &command)
{
    QProcess process;
    process.start("bash", {"-c", command});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

const TileSet &tileSet()
{
    // The lambda runs once, on the first call; later calls return the same set, whose folder is
    // deleted when the static is destroyed at exit.
    static TileSet set = [] {
        TileSet s;
        s.dir = std::make_unique<QTemporaryDir>();
        // Text that is not a number becomes 0: no tile is written, the tiles folder never exists,
        // and the tar step below ends the program.
        const qint64 megabytes = qEnvironmentVariableIsSet("MOX_BENCH_TILESET_MB")
                                     ? qEnvironmentVariable("MOX_BENCH_TILESET_MB").toLongLong()
                                     : 1024;
        const qint64 target = megabytes * 1024 * 1024;
        constexpr int kTileBytes = 24 * 1024;
        // The fixed seed gives the same tile contents on every run.
        QRandomGenerator generator(2024);
        QByteArray tile(kTileBytes, Qt::Uninitialized);
        const QString root = s.dir->filePath("tiles");
        // A full z level is 64 * 64 = 4096 tiles, or 96 MiB. The default 1024 MiB needs 43691
        // tiles and stops at z = 10, x = 42, y = 42, overshooting the target by less than one
        // tile.
        for (int z = 0; s.bytes < target; ++z) {
            for (int x = 0; x < 64 && s.bytes < target; ++x) {
                const QString folder = QString("%1/%2/%3").arg(root).arg(z).arg(x);
                QDir().mkpath(folder);
                for (int y = 0; y < 64 && s.bytes < target; ++y) {
                    // The count is in 32-bit words: 24576 / 8 = 3072 words fill 12288 bytes,
                    // exactly the first half.
                    generator.fillRange(reinterpret_cast<quint32 *>(tile.data()), kTileBytes / 8);
                    memset(tile.data() + kTileBytes / 2, z + x + y, kTileBytes / 2);
                    QFile file(QString("%1/%2.png").arg(folder).arg(y));
                    if (!file.open(QIODevice::WriteOnly) || file.write(tile) != tile.size()) {
                        qFatal("cannot write the tile set");
                    }
                    s.bytes += kTileBytes;
                    ++s.files;
                }
            }
        }
        s.archive = s.dir->filePath("tiles.tar.zst");
        // -C with "." stores paths relative to the tile root. The loose tiles are deleted only if
        // tar succeeded. The quotes allow spaces in the paths, but not a single quote.
        if (!runShell(QString("tar --zstd -cf '%1' -C '%2' . && rm -rf '%2'").arg(s.archive, root))) {
            qFatal("cannot make the archive");
        }
        return s;
    }();
    return set;
}

void reportCounters(benchmark::State &state)
{
    const TileSet &set = tileSet();
    state.SetBytesProcessed(state.iterations() * set.bytes);
    state.counters["files"] = set.files;
    state.counters["archive_MB"] = double(QFileInfo(set.archive).size()) / (1024.0 * 1024.0);
}

void BM_MOXExtractArchive(benchmark::State &state)
{
    // Fetched before the loop so that generating the tiles is not timed.
    const TileSet &set = tileSet();
    for (auto _ : state) {
        QTemporaryDir out(set.dir->filePath("moxXXXXXX"));
        if (!MOXCompression::extractArchive(set.archive, out.path())) {
            state.SkipWithError("extraction failed");
        }
        state.PauseTiming();
        // Removed explicitly while the clock is paused; left to the destructor, the deletion would
        // fall into the timed part.
        out.remove();
        state.ResumeTiming();
    }
    reportCounters(state);
}

void BM_MOXExtractArchiveAtomic(benchmark::State &state)
{
    const TileSet &set = tileSet();
    for (auto _ : state) {
        QTemporaryDir parent(set.dir->filePath("atomXXXXXX"));
        // The target "out" does not exist yet; only its parent does, and removing the parent
        // clears whatever the call left there.
        if (!MOXCompression::extractArchiveAtomic(set.archive, parent.filePath("out"))) {
            state.SkipWithError("extraction failed");
        }
        state.PauseTiming();
        parent.remove();
        state.ResumeTiming();
    }
    reportCounters(state);
}

void BM_TarExtract(benchmark::State &state)
{
    const TileSet &set = tileSet();
    for (auto _ : state) {
        QTemporaryDir out(set.dir->filePath("tarXXXXXX"));
        // The time includes starting bash and tar, and tar needs the output folder to exist
        // already.
        if (!runShell(QString("tar --zstd -xf '%1' -C '%2'").arg(set.archive, out.path()))) {
            state.SkipWithError("tar failed");
        }
        state.PauseTiming();
        out.remove();
        state.ResumeTiming();
    }
    reportCounters(state);
}

} // namespace

BENCHMARK(BM_MOXExtractArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MOXExtractArchiveAtomic)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Real time matters here because the work runs in child processes, whose CPU time is not charged
// to this one.
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The tile set is built inside the first benchmark that runs, so merely listing the benchmarks
    // does not generate it.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
