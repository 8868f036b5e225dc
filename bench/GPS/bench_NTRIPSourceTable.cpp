// Caster source tables: receiving an 8 MiB table (the largest the station accepts) in socket-sized
// pieces while watching for its end line, reading it into mountpoints with their distances, then
// the distance-sorted view the mountpoint browser shows, and measuring every distance again from a
// new position.

#include "NTRIPSourceTableBuffer.h"
#include "NTRIPSourceTableModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <QtPositioning/QGeoCoordinate>

namespace {

constexpr qsizetype kTableBytes = 8 * 1024 * 1024;

// The fixed seed gives the same table on every run. Its size passes kTableBytes by at most the
// last entry plus the end line.
QString makeSourceTable()
{
    QRandomGenerator random(49);
    QString table = QStringLiteral("CAS;caster.example.net;2101;Bench;Org;0;DEU;52.5;13.4;0.0.0.0;0;http://example.net\r\n");
    // The spare 512 characters hold that overshoot, so appending never has to move the table.
    table.reserve(kTableBytes + 512);
    int index = 0;
    while (table.size() < kTableBytes) {
        const double latitude = random.bounded(180.0) - 90.0;
        const double longitude = random.bounded(360.0) - 180.0;
        // Both %1 markers take the index, so entry 57 becomes MNT57 with Ident 57 and network
        // NET7. Every seventh entry, from 0 on, has a bitrate of 0 instead of 9600.
        table += QStringLiteral("STR;MNT%1;Ident %1;RTCM 3.2;1004(1),1005(5),1077(1),1087(1);2;GPS+GLO+GAL;NET%2;DEU;%3;%4;1;0;"
                                "sNTRIP;none;B;N;%5;misc text\r\n")
                     .arg(index)
                     .arg(index % 50)
                     .arg(latitude, 0, 'f', 2)
                     .arg(longitude, 0, 'f', 2)
                     .arg(index % 7 == 0 ? 0 : 9600);
        ++index;
    }
    table += QStringLiteral("ENDSOURCETABLE\r\n");
    return table;
}

// Built on first use and then shared by the benchmarks, outside their timed loops.
const QString &sourceTable()
{
    static const QString table = makeSourceTable();
    return table;
}

void BM_ParseAndSortSourceTable(benchmark::State &state)
{
    const QString &table = sourceTable();
    const QGeoCoordinate from(52.52, 13.405);
    for (auto _ : state) {
        NTRIPSourceTableModel model;
        // Attached before the table is loaded, so the sorted view's reaction to the new rows falls
        // within the timing. Being declared second, it is also destroyed before the model it
        // points to.
        NTRIPSourceTableSortModel sorted(&model);
        model.setSourceTable(table, from);
        benchmark::DoNotOptimize(sorted.index(0, 0).data(NTRIPSourceTableModel::MountpointRole));
        state.counters["mountpoints"] = sorted.count();
    }
    // size() counts UTF-16 units, which equal bytes here because the table is pure ASCII.
    state.SetBytesProcessed(state.iterations() * table.size());
}
BENCHMARK(BM_ParseAndSortSourceTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The caster's bytes arrive in pieces of at most 16 KiB; each piece is searched for the end line.
void BM_ReceiveSourceTableInPieces(benchmark::State &state)
{
    const QByteArray table = sourceTable().toUtf8();
    constexpr qsizetype kPiece = 16384;
    for (auto _ : state) {
        // The limit is twice kTableBytes because the generated table is slightly larger than
        // kTableBytes itself.
        NTRIPSourceTableBuffer buffer(kTableBytes * 2);
        NTRIPSourceTableBuffer::Progress progress = NTRIPSourceTableBuffer::Progress::NeedMore;
        // Stops at the first answer other than NeedMore. The end line starts at or after 8 MiB, so
        // 512 full pieces pass before the short 513th brings it.
        for (qsizetype at = 0; (at < table.size()) && (progress == NTRIPSourceTableBuffer::Progress::NeedMore); at += kPiece) {
            progress = buffer.append(QByteArrayView(table).sliced(at, std::min(kPiece, table.size() - at)));
        }
        if (progress != NTRIPSourceTableBuffer::Progress::Complete) {
            state.SkipWithError("end line not found");
        }
        benchmark::DoNotOptimize(buffer.take());
    }
    state.SetBytesProcessed(state.iterations() * table.size());
}
BENCHMARK(BM_ReceiveSourceTableInPieces)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UpdateDistancesAndResort(benchmark::State &state)
{
    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    // Loaded once outside the loop, so parsing is not part of the measured time.
    model.setSourceTable(sourceTable(), QGeoCoordinate(52.52, 13.405));
    bool flip = false;
    for (auto _ : state) {
        // The first pass moves away from the position used for loading, and later passes alternate
        // between the two. Each update therefore gets a position different from the last, and the
        // distances and their order really change.
        model.updateDistances(flip ? QGeoCoordinate(52.52, 13.405) : QGeoCoordinate(-33.86, 151.21));
        flip = !flip;
        // Reading the top row makes the sorted view deliver a result within the timed pass.
        benchmark::DoNotOptimize(sorted.index(0, 0).data(NTRIPSourceTableModel::MountpointRole));
    }
}
BENCHMARK(BM_UpdateDistancesAndResort)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
