// The route separation check at its limit of 2,000,000 segment combinations (one pair of routes,
// 1000 by 2000 segments) in which every pair of segments passes the bounding-box test, stays
// near the vertical window and is still separated: the polygon and distance work for each pair,
// the check's worst case. A second case has every pair settled by the bounding boxes.
// Reports the time of one whole check and the segment pairs examined per second.

#include "Fleet/DroviSafetyPlan.h"

#include <benchmark/benchmark.h>

namespace {

using DroviSafetyPlan::Route;
using DroviSafetyPlan::Segment;

constexpr int kFirstSegments = 1000;
constexpr int kSecondSegments = 2000;

/// Zigzag legs along the line north = east + `shift`, 100 m long, at `altitude`; the legs lean a
/// little so that no two are parallel.
Route zigzag(int aircraftId, int segments, double shift, double altitude)
{
    Route route;
    route.aircraftId = aircraftId;
    for (int i = 0; i < segments; ++i) {
        const double lean = (i % 7) * 0.5;
        Segment s;
        const bool out = (i % 2) == 0;
        s.startNorth = (out ? 0.0 : 100.0 + lean) + shift;
        s.startEast = out ? 0.0 : 100.0;
        s.endNorth = (out ? 100.0 + lean : 0.0) + shift;
        s.endEast = out ? 100.0 : 0.0;
        s.startAltitude = altitude + (i % 3);
        s.endAltitude = altitude + ((i + 1) % 3);
        s.itemIndex = i + 2;
        route.segments.append(s);
    }
    return route;
}

void runCheck(benchmark::State &state, const QList<Route> &routes)
{
    qint64 pairs = 0;
    for (const Route &r : routes) {
        pairs = pairs ? pairs * r.segments.size() : r.segments.size();
    }
    for (auto _ : state) {
        const QStringList messages = DroviSafetyPlan::checkSeparation(routes, 30.0, 10.0);
        benchmark::DoNotOptimize(messages);
        if (!messages.isEmpty()) {
            state.SkipWithError("the routes were meant to be separated");
            break;
        }
    }
    state.counters["combinations"] = double(pairs);
    state.counters["pairs_per_second"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsIterationInvariantRate);
}

// Boxes overlap everywhere; the nearest points are 40 m apart (the second route runs 60 m north
// of the first along the diagonal). The argument raises the second route: 4 m keeps every pair
// wholly within the 10 m altitude window, 9 m makes most pairs cut the window (the clipped case).
void BM_SeparationAllPassBoxTest(benchmark::State &state)
{
    const QList<Route> routes{zigzag(1, kFirstSegments, 0.0, 100.0),
                              zigzag(2, kSecondSegments, 60.0, 100.0 + double(state.range(0)))};
    runCheck(state, routes);
}

// The second route 500 m away: every pair ends at the bounding boxes.
void BM_SeparationAllRejectedByBoxes(benchmark::State &state)
{
    const QList<Route> routes{zigzag(1, kFirstSegments, 0.0, 100.0), zigzag(2, kSecondSegments, 500.0, 104.0)};
    runCheck(state, routes);
}

} // namespace

BENCHMARK(BM_SeparationAllPassBoxTest)->Arg(4)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SeparationAllRejectedByBoxes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
