// Pattern items: a survey rebuilt over a 10 km² field with a typical mapping camera, a corridor
// scan along a 50 km path, and a structure scan of 50 layers expanded into mission items. Each
// benchmark changes one value and measures the whole rebuild the plan view runs on that edit.

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include "CorridorScanComplexItem.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "SettingsManager.h"
#include "StructureScanComplexItem.h"
#include "SurveyComplexItem.h"

namespace {

const QGeoCoordinate origin(47.0, 8.0);

// A 3162 m square (10 km²), a Sony a6000 with a 16 mm lens at 100 m and 70 % overlaps: lines
// about 44 m apart, a photo about every 29 m.
void BM_SurveyRebuild10km2(benchmark::State &state)
{
    PlanMasterController master(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem survey(&master, false, QString());
    survey.cameraCalc()->setCameraBrand(QStringLiteral("Sony"));
    survey.cameraCalc()->distanceToSurface()->setRawValue(100.0);
    const double side = 3162.3;
    const QGeoCoordinate east = origin.atDistanceAndAzimuth(side, 90);
    survey.surveyAreaPolygon()->setPath({origin, east, east.atDistanceAndAzimuth(side, 0), origin.atDistanceAndAzimuth(side, 0)});
    double angle = 0;
    for (auto _ : state) {
        angle = (angle == 0) ? 30 : 0;
        survey.gridAngle()->setRawValue(angle);
        benchmark::DoNotOptimize(survey.transects().count());
    }
    state.counters["transects"] = double(survey.transects().count());
    state.counters["photos"] = survey.cameraShots();
}
BENCHMARK(BM_SurveyRebuild10km2)->Unit(benchmark::kMillisecond);

// The same field's mission items (waypoints and trigger commands) for upload.
void BM_SurveyMissionItems10km2(benchmark::State &state)
{
    PlanMasterController master(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    SurveyComplexItem survey(&master, false, QString());
    survey.cameraCalc()->setCameraBrand(QStringLiteral("Sony"));
    survey.cameraCalc()->distanceToSurface()->setRawValue(100.0);
    const double side = 3162.3;
    const QGeoCoordinate east = origin.atDistanceAndAzimuth(side, 90);
    survey.surveyAreaPolygon()->setPath({origin, east, east.atDistanceAndAzimuth(side, 0), origin.atDistanceAndAzimuth(side, 0)});
    for (auto _ : state) {
        QObject owner;
        QList<MissionItem *> items;
        survey.appendMissionItems(items, &owner);
        benchmark::DoNotOptimize(items.count());
    }
}
BENCHMARK(BM_SurveyMissionItems10km2)->Unit(benchmark::kMillisecond);

// A 50 km path of 1 km legs zig-zagging east, 200 m wide, lines 40 m apart.
void BM_CorridorRebuild50km(benchmark::State &state)
{
    PlanMasterController master(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CorridorScanComplexItem corridor(&master, false, QString());
    corridor.cameraCalc()->adjustedFootprintSide()->setRawValue(40.0);
    corridor.cameraCalc()->adjustedFootprintFrontal()->setRawValue(30.0);
    QList<QGeoCoordinate> path{origin};
    for (int i = 0; i < 50; i++) {
        path.append(path.last().atDistanceAndAzimuth(1000, (i % 2 == 0) ? 80 : 100));
    }
    corridor.corridorPolyline()->appendVertices(path);
    double width = 200;
    for (auto _ : state) {
        width = (width == 200) ? 201 : 200;
        corridor.corridorWidth()->setRawValue(width);
        benchmark::DoNotOptimize(corridor.transects().count());
    }
    state.counters["transects"] = double(corridor.transects().count());
}
BENCHMARK(BM_CorridorRebuild50km)->Unit(benchmark::kMillisecond);

// A 60 m square building scanned in 50 layers of 4 m, with gimbal and yaw items (no region of
// interest on this family), expanded into its mission items.
void BM_StructureScan50Layers(benchmark::State &state)
{
    PlanMasterController master(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    StructureScanComplexItem scan(&master, false, QString());
    scan.cameraCalc()->distanceToSurface()->setRawValue(20.0);
    scan.cameraCalc()->adjustedFootprintFrontal()->setRawValue(4.0);
    scan.cameraCalc()->adjustedFootprintSide()->setRawValue(5.0);
    scan.structureHeight()->setRawValue(200.0);
    scan.scanBottomAlt()->setRawValue(0.0);
    const QGeoCoordinate east = origin.atDistanceAndAzimuth(60, 90);
    scan.structurePolygon()->setPath({origin, east, east.atDistanceAndAzimuth(60, 0), origin.atDistanceAndAzimuth(60, 0)});
    double distance = 20;
    for (auto _ : state) {
        distance = (distance == 20) ? 21 : 20;
        scan.cameraCalc()->distanceToSurface()->setRawValue(distance);
        QObject owner;
        QList<MissionItem *> items;
        scan.appendMissionItems(items, &owner);
        benchmark::DoNotOptimize(items.count());
    }
    state.counters["layers"] = scan.layers()->rawValue().toDouble();
}
BENCHMARK(BM_StructureScan50Layers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBenchmarks"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_Patterns"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    SettingsManager::instance()->init();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete SettingsManager::instance();
    return 0;
}
