// The cost of one edit of a long mission in the plan view: moving one waypoint of a 5 000-item
// mission recalculates the flight path segments (reusing the unchanged ones) and the mission's
// figures. The reference is the least any recalculation must do: one pass over the coordinates
// summing the leg distances.

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtPositioning/QGeoCoordinate>

#include <benchmark/benchmark.h>

#include <memory>

#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

namespace {

constexpr int kItems = 5000;
const QGeoCoordinate kOrigin(47.3977, 8.5456);

QGeoCoordinate waypointAt(int i)
{
    return kOrigin.atDistanceAndAzimuth(20.0 * i, (i % 2) ? 90.0 : 80.0);
}

void BM_LegDistancesReference(benchmark::State &state)
{
    QList<QGeoCoordinate> points;
    for (int i = 0; i < kItems; i++) {
        points << waypointAt(i);
    }
    for (auto _ : state) {
        double total = 0;
        for (int i = 1; i < points.count(); i++) {
            total += points[i - 1].distanceTo(points[i]);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LegDistancesReference)->Unit(benchmark::kMillisecond);

void BM_MoveOneWaypointOfLongMission(benchmark::State &state)
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    plan->setFlyView(true); // no terrain lookups: the benchmark measures the recalculation alone
    MissionController *mission = plan->missionController();
    mission->addMissionSettingsItem();
    mission->setHomePosition(kOrigin);
    mission->insertTakeoffItem(kOrigin, -1, false);
    for (int i = 1; i < kItems; i++) {
        mission->insertSimpleMissionItem(waypointAt(i), -1, false);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    auto *moved = mission->visualItems()->value<VisualMissionItem *>(kItems / 2);
    int step = 0;
    for (auto _ : state) {
        moved->setCoordinate(waypointAt(kItems / 2).atDistanceAndAzimuth(10.0 + (step++ % 7), 0));
        // The segments recalculation, then the figures it queues.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(mission->missionTotalDistance());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MoveOneWaypointOfLongMission)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_FlightPath"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    SettingsManager::instance()->init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
