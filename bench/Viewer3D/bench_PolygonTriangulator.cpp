// The building roofs' triangulation beside npm earcut on the same polygons: jagged outlines of
// 5,000 and 20,000 points with 10 holes of 40 points (a large multipolygon of map data), a hole
// ring touching itself at a corner, and outlines that cross themselves as mapped outlines do (a
// figure of eight, nodes out of order, holes crossing the outline, an outline going round twice,
// a stretch joined the wrong way round). Each iteration triangulates the polygon here and then
// has earcut (earcut_peer.mjs under node, from test/npm's node modules) triangulate it, so the
// two alternate; the medians of both and their ratio are reported, with each one's covered area
// against the outline less its holes and against earcut's.

#include "BenchStatistics.h"
#include "PolygonShapes.h"
#include "PolygonTriangulator.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using namespace PolygonShapes;

// Shoelace sum over the closed ring: j trails i by one and starts at the last point, so the
// closing edge is counted without repeating the first point. The absolute value makes winding
// direction irrelevant. A ring that crosses itself gets the size of its signed sum instead:
// oppositely wound parts cancel, and parts covered twice count twice.
double ringArea(const QList<QVector2D> &ring)
{
    double twice = 0.0;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        // Widened to double before multiplying, as float products of large coordinates would lose
        // the small differences being summed.
        twice += double(ring[j].x()) * ring[i].y() - double(ring[i].x()) * ring[j].y();
    }
    return std::abs(twice) / 2.0;
}

// Ring 0 is the outline and must exist; each later ring is subtracted whole, even where it reaches
// outside the outline. For "hole touching itself" that is 20 * 15 = 300 less 16 + 36, so 248.
double netArea(const Rings &rings)
{
    double area = ringArea(rings.constFirst());
    for (qsizetype r = 1; r < rings.size(); ++r) {
        area -= ringArea(rings.at(r));
    }
    return area;
}

// Indices count through the points of all rings laid end to end, outline first, so the rings are
// joined in that order before lookup. Each triangle adds its absolute area: winding does not
// matter, and overlapping triangles count twice.
double triangleArea(const Rings &rings, const QList<uint32_t> &indices)
{
    QList<QVector2D> points;
    for (const QList<QVector2D> &ring : rings) {
        points.append(ring);
    }
    double sum = 0.0;
    for (qsizetype t = 0; t + 2 < indices.size(); t += 3) {
        const QVector2D a = points.at(indices[t]);
        const QVector2D b = points.at(indices[t + 1]);
        const QVector2D c = points.at(indices[t + 2]);
        sum += std::abs((double(b.x()) - a.x()) * (double(c.y()) - a.y()) - (double(c.x()) - a.x()) * (double(b.y()) - a.y())) / 2.0;
    }
    return sum;
}

struct Polygon
{
    const char *name;
    Rings rings;
};

// Built once, on first use. A position in this list is the benchmark's argument and also the
// number sent to the node process, so both sides must keep the same order, and a new entry needs a
// wider DenseRange below.
const QList<Polygon> &polygons()
{
    static const QList<Polygon> list{
        {"jagged outline, 10 holes", jaggedPolygon(5000, 10)},
        {"jagged outline, 10 holes", jaggedPolygon(20000, 10)},
        {"hole touching itself", Rings{{{0, 0}, {20, 0}, {20, 15}, {0, 15}}, {{2, 2}, {6, 2}, {6, 6}, {12, 6}, {12, 12}, {6, 12}, {6, 6}, {2, 6}}}},
        {"self-intersecting: figure of eight", figureEight(20400)},
        {"self-intersecting: every 50th pair of nodes swapped", swappedNodes(20400, 50)},
        {"self-intersecting: 10 holes crossing the outline", holesCrossingOutline(20000)},
        {"self-intersecting: two rounds", twoRounds(20400)},
        {"self-intersecting: a stretch of 2000 reversed", reversedStretch(20400, 2000)},
        {"self-intersecting: figure of eight", figureEight(5400)},
        {"self-intersecting: two rounds", twoRounds(5400)},
    };
    return list;
}

// earcut_peer.mjs under node, holding the same polygons.
class EarcutPeer
{
public:
    // Closing the write channel gives the child end of input; it has 5 s to exit before it is
    // killed.
    ~EarcutPeer()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            (void) _process.waitForFinished(5000);
        }
    }

    // Writes the polygons as JSON, nested as list, rings, points, then starts node on that file.
    // Succeeds only once the child's first line is a JSON object with a "ready" key, so loading is
    // over before the first request.
    bool start()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty() || !_dir.isValid()) {
            return false;
        }
        QJsonArray list;
        for (const Polygon &polygon : polygons()) {
            const Rings &rings = polygon.rings;
            QJsonArray jsonRings;
            for (const QList<QVector2D> &ring : rings) {
                QJsonArray points;
                for (const QVector2D &p : ring) {
                    points.append(QJsonArray{double(p.x()), double(p.y())});
                }
                jsonRings.append(points);
            }
            list.append(jsonRings);
        }
        QFile file(_dir.filePath(QStringLiteral("polygons.json")));
        if (!file.open(QIODevice::WriteOnly) || (file.write(QJsonDocument(list).toJson(QJsonDocument::Compact)) < 0)) {
            return false;
        }
        // Closing flushes the file, which the child opens by name.
        file.close();
        // The child's errors go to this process's stderr and stay out of the replies on stdout.
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(node, {QStringLiteral(MOX_SOURCE_DIR "/bench/Viewer3D/earcut_peer.mjs"), QStringLiteral(MOX_SOURCE_DIR "/test/npm/node_modules"),
                              file.fileName()});
        return _process.waitForStarted(10000) && readLine().contains(QStringLiteral("ready"));
    }

    // One request line gives one reply line, so calls must stay in step. An empty object means no
    // usable reply.
    QJsonObject run(int polygon)
    {
        _process.write(QByteArray::number(polygon) + '\n');
        return readLine();
    }

private:
    // Blocks until a whole line is there. The 30 s limit applies to each wait for more data, not
    // to the line as a whole.
    QJsonObject readLine()
    {
        while (!_process.canReadLine()) {
            if ((_process.state() != QProcess::Running) || !_process.waitForReadyRead(30000)) {
                return QJsonObject();
            }
        }
        return QJsonDocument::fromJson(_process.readLine()).object();
    }

    // Declared before the process so that it is destroyed after it: the folder with the polygon
    // file outlasts the child.
    QTemporaryDir _dir;
    QProcess _process;
};

// One child serves all the cases. A failed start is remembered and not tried again, so each later
// case is skipped at once.
EarcutPeer *peer()
{
    static std::unique_ptr<EarcutPeer> shared;
    static bool started = false;
    if (!shared) {
        shared = std::make_unique<EarcutPeer>();
        started = shared->start();
    }
    return started ? shared.get() : nullptr;
}

using BenchStatistics::median;

void BM_TriangulateBesideEarcut(benchmark::State &state)
{
    const int polygon = int(state.range(0));
    const Rings &rings = polygons().at(polygon).rings;
    EarcutPeer *earcut = peer();
    if (!earcut) {
        state.SkipWithError("earcut did not start (node and test/npm's node_modules are needed)");
        return;
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    // Kept outside the loop: the area and triangle counters describe the last iteration's results.
    QList<uint32_t> indices;
    QJsonObject answer;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        indices = PolygonTriangulator::triangulate(rings);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(indices.constData());
        // Only the triangulation above is reported as iteration time; the exchange with the child
        // falls outside it.
        state.SetIterationTime(elapsed.count());
        ours.push_back(elapsed.count() * 1e3);
        answer = earcut->run(polygon);
        theirs.push_back(answer.value(QStringLiteral("ms")).toDouble());
    }
    const double net = netArea(rings);
    int points = 0;
    for (const QList<QVector2D> &ring : rings) {
        points += int(ring.size());
    }
    // For polygon 2 this reads "12 points, 1 holes: hole touching itself".
    state.SetLabel(QStringLiteral("%1 points, %2 holes: %3").arg(points).arg(rings.size() - 1).arg(QLatin1String(polygons().at(polygon).name)).toStdString());
    state.counters["median_ms"] = median(ours);
    state.counters["earcut_median_ms"] = median(theirs);
    // The floor keeps the division finite when the median is 0, as a reply without "ms" reads as
    // 0.
    state.counters["ratio"] = median(ours) / std::max(1e-9, median(theirs));
    // Against the outline less its holes: meaningful where no ring crosses itself or another.
    const double area = triangleArea(rings, indices);
    const double earcutArea = answer.value(QStringLiteral("area")).toDouble();
    state.counters["area_error"] = std::abs(area - net) / net;
    state.counters["earcut_area_error"] = std::abs(earcutArea - net) / net;
    // 1 means both cover the same summed area, a comparison that also serves outlines crossing
    // themselves.
    state.counters["area_vs_earcut"] = area / std::max(1e-9, earcutArea);
    state.counters["triangles"] = double(indices.size() / 3);
    state.counters["earcut_triangles"] = answer.value(QStringLiteral("triangles")).toDouble();
}
// The range includes both ends, matching the ten polygons; the fixed count gives each median 30
// samples.
BENCHMARK(BM_TriangulateBesideEarcut)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    // No event loop runs; the child process is driven by blocking waits alone.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
