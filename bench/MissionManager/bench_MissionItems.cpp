// Hot paths of the mission items: reading plan-file items (the checked reader against plain
// member access on the parsed JSON), loading and saving whole simple items as a plan of a
// thousand waypoints does, building the command tree from its files, and the metadata lookup
// every item makes for each question about its command.

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "MissionCommandTree.h"
#include "MissionController.h"
#include "MissionItemParser.h"
#include "PlanMasterController.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "Vehicle.h"

namespace {

// Runs one generated array of 1000 waypoint objects through a plain JSON reader, the checked
// parser and the loading of whole items, then writes loaded items back to JSON. The last two
// benchmarks leave the array aside and time the command tree, first its construction and then its
// lookups. Input is prepared before the timed loops, and results go to DoNotOptimize where nothing
// else would use them. main moves the home directory and starts the settings before any benchmark
// runs.
constexpr int kItems = 1000;

QJsonArray planItems()
{
    QJsonArray items;
    for (int i = 0; i < kItems; i++) {
        // Jump ids start at 1, matching the int(i) + 1 that the parse and load loops pass along
        // with each item.
        QJsonObject item{{"type", "SimpleItem"}, {"frame", 3}, {"command", 16}, {"autoContinue", true}, {"doJumpId", i + 1},
                         {"AltitudeMode", 1}, {"Altitude", 50}, {"AMSLAltAboveTerrain", QJsonValue::Null}};
        // Seven parameters, the fourth null and the last three latitude, longitude and altitude.
        // Item 10 gets 47.001, 8.001 and 50.
        item["params"] = QJsonArray{0, 0, 0, QJsonValue::Null, 47.0 + i * 1e-4, 8.0 + i * 1e-4, 50};
        items.append(item);
    }
    return items;
}

// The fastest way to read the same values: plain member access with no checks.
void BM_ReadItemsUnchecked(benchmark::State &state)
{
    const QJsonArray items = planItems();
    for (auto _ : state) {
        double sum = 0;
        for (const QJsonValue &value : items) {
            const QJsonObject object = value.toObject();
            // A missing or non-numeric value reads as 0 here without any error, which is what
            // makes this the lower bound for the checked parser.
            sum += object.value(QLatin1String("command")).toInt() + object.value(QLatin1String("frame")).toInt();
            const QJsonArray params = object.value(QLatin1String("params")).toArray();
            for (const QJsonValue &param : params) {
                sum += param.isNull() ? 0 : param.toDouble();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ReadItemsUnchecked)->Unit(benchmark::kMicrosecond);

void BM_ParseItemsChecked(benchmark::State &state)
{
    const QJsonArray items = planItems();
    for (auto _ : state) {
        QString error;
        // One data object and one error string serve the whole pass, so creating them is not part
        // of the cost per item.
        MissionItemData data;
        int accepted = 0;
        for (qsizetype i = 0; i < items.count(); i++) {
            accepted += MissionItemParser::parseJson(items[i].toObject(), int(i) + 1, data, error) ? 1 : 0;
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParseItemsChecked)->Unit(benchmark::kMicrosecond);

void BM_LoadSimpleItems(benchmark::State &state)
{
    const QJsonArray items = planItems();
    for (auto _ : state) {
        // The controller is built and torn down inside the timed loop, so a share of that cost is
        // spread over the 1000 items of each round.
        PlanMasterController master(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        QString error;
        for (qsizetype i = 0; i < items.count(); i++) {
            auto *item = new SimpleMissionItem(&master, false, true);
            if (!item->load(items[i].toObject(), int(i) + 1, error)) {
                // Marks the run as failed. The pass over the items still finishes, then the
                // benchmark loop ends.
                state.SkipWithError("load failed");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadSimpleItems)->Unit(benchmark::kMillisecond);

void BM_SaveSimpleItems(benchmark::State &state)
{
    const QJsonArray items = planItems();
    PlanMasterController master(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QList<SimpleMissionItem *> loaded;
    QString error;
    // Loading happens once, before timing starts; the timed loop reuses the same item objects and
    // measures save alone.
    for (qsizetype i = 0; i < items.count(); i++) {
        auto *item = new SimpleMissionItem(&master, false, true);
        (void) item->load(items[i].toObject(), int(i) + 1, error);
        loaded.append(item);
    }
    for (auto _ : state) {
        // A fresh array each round holds just that round's items; a shared one would grow by 1000
        // items a round and distort the timing.
        QJsonArray saved;
        for (SimpleMissionItem *item : std::as_const(loaded)) {
            item->save(saved);
        }
        benchmark::DoNotOptimize(saved);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SaveSimpleItems)->Unit(benchmark::kMillisecond);

void BM_BuildCommandTree(benchmark::State &state)
{
    for (auto _ : state) {
        // The tree is constructed and destroyed in each round, so this measures a cold build plus
        // a single lookup.
        MissionCommandTree tree;
        benchmark::DoNotOptimize(tree.getUIInfo(nullptr, 0, 16));
    }
}
BENCHMARK(BM_BuildCommandTree)->Unit(benchmark::kMillisecond);

void BM_CommandInfoLookup(benchmark::State &state)
{
    MissionCommandTree tree;
    Vehicle vehicle(nullptr, 250, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    // The ids come from the tree itself and are collected before timing. A round looks up each of
    // them once, which is why the item count is rounds times the number of ids.
    const QList<int> commands = tree.allCommandIds();
    for (auto _ : state) {
        int found = 0;
        for (int command : commands) {
            found += tree.getUIInfo(&vehicle, 0, command) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * commands.count());
}
BENCHMARK(BM_CommandInfoLookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char *argv[])
{
    // A home of its own: the settings store goes there.
    QTemporaryDir home;
    // The variables are set before the application object and the first settings access, because
    // Qt derives its storage paths from them. The directory is declared first, so it is removed
    // after the application is gone.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBenchmarks"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_MissionItems"));
    // The default format applies only to QSettings objects created later, so it is set before the
    // settings manager starts, as are the organization and application names that select the
    // store.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    SettingsManager::instance()->init();

    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over is reported and ends the
    // program with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The settings manager is deleted while the application object and the temporary home still
    // exist; both are locals that go when main returns.
    delete SettingsManager::instance();
    return 0;
}
