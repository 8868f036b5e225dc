// What the fleet audit costs the GUI thread with 16 scripted aircraft, each on its own loopback
// UDP link, all targets of one batch with three command stages dispatched (arm, mode, start), on
// a manual clock so that every row is built from the same fresh telemetry on every call:
//
//   BM_Rows            one rows() call: the status rows of the fleet views, built anew from the
//                      records each time (time per call, and per_row);
//   BM_JournalRecord   one appendEvent(): the rows again, their JSON form and one line appended
//                      to the operation journal in the save path's telemetry folder (a temporary
//                      folder of the bench's own). The append runs on the calling thread, so the
//                      wall time of a call is the stall the user interface sees: stall_ms is its
//                      mean, stall_max_ms the longest; items_per_second counts records.
//
// The scripted aircraft heartbeat only when the set-up says so and nothing moves the clock, so
// the audit's records do not change while the bench runs. Run by hand, pinned to the build cores:
//   taskset -c 2-7 build/bench/Custom/bench_DroviFleetAudit

#include "AppSettings.h"
#include "Fleet/DroviFleetAudit.h"
#include "ManualRuntimeScheduler.h"
#include "MavlinkSettings.h"
#include "VehicleLinkManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kAircraft = 16;
constexpr uint8_t kFirstSystemId = 101;

struct Fixture {
    QTemporaryDir saveDir;
    ManualRuntimeScheduler clock;
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> aircraft;
    std::unique_ptr<DroviFleetAudit> audit;
    bool tried = false;
    bool ready = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

/// One heartbeat from `aircraft`, waited for until the audit counted it.
bool heartbeat(DroviFleetAudit &audit, VehicleTestSupport::LinkedVehicle &aircraft)
{
    const int id = static_cast<int>(aircraft.scripted->options().systemId);
    const quint64 before = audit.aircraft(id) ? audit.aircraft(id)->heartbeatCount : 0;
    aircraft.scripted->sendHeartbeat();
    return QTest::qWaitFor([&audit, id, before]() { return audit.aircraft(id) && (audit.aircraft(id)->heartbeatCount > before); }, 10000);
}

bool setUp()
{
    Fixture &f = fixture();
    if (f.tried) {
        return f.ready;
    }
    f.tried = true;
    if (!f.saveDir.isValid()) {
        return false;
    }
    // The journal goes to "Telemetry" under the save path; no telemetry logs are written.
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    CommsTestSupport::appSettings()->savePath()->setRawValue(f.saveDir.path());

    for (int i = 0; i < kAircraft; ++i) {
        ScriptedVehicle::Options options;
        options.systemId = uint8_t(kFirstSystemId + i);
        options.heartbeatIntervalMs = 0;
        auto linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
        if (!linked->start(options, QStringLiteral("Audit bench link %1").arg(i + 1))) {
            return false;
        }
        // Heartbeats come only from the set-up: the links must not be judged lost meanwhile.
        linked->vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        f.aircraft.push_back(std::move(linked));
    }

    f.audit = std::make_unique<DroviFleetAudit>(MultiVehicleManager::instance(), nullptr, &f.clock);
    QList<Vehicle *> targets;
    for (const auto &linked : f.aircraft) {
        if (!heartbeat(*f.audit, *linked)) {
            return false;
        }
        targets.append(linked->vehicle.data());
    }
    f.audit->beginBatch(QStringLiteral("Take off and run missions"), targets);
    for (Vehicle *vehicle : targets) {
        f.audit->recordCommandDispatched(vehicle, QStringLiteral("arm"), DroviFleetAudit::kArmCommand, QString());
        f.audit->recordCommandDispatched(vehicle, QStringLiteral("mode"), DroviFleetAudit::kSetModeCommand, QStringLiteral("AUTO"));
        f.audit->recordCommandDispatched(vehicle, QStringLiteral("start"), DroviFleetAudit::kMissionStartCommand, QString());
    }
    // Whatever the dispatches set off in the event loop is over before anything is timed.
    QCoreApplication::processEvents();

    const QVariantList rows = f.audit->rows();
    if (rows.size() != kAircraft) {
        return false;
    }
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        if (!map.value(QStringLiteral("inBatch")).toBool() || !map.value(QStringLiteral("fresh")).toBool()
            || (map.value(QStringLiteral("commands")).toList().size() != 3)) {
            return false;
        }
    }
    if (f.audit->journalPath().isEmpty() || !f.audit->storageError().isEmpty()) {
        return false;
    }
    f.ready = true;
    return true;
}

void BM_Rows(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed: the scripted aircraft, the batch or its rows");
        return;
    }
    const DroviFleetAudit &audit = *fixture().audit;
    qsizetype count = 0;
    for (auto _ : state) {
        const QVariantList rows = audit.rows();
        count = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["rows"] = double(count);
    state.counters["per_row"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Rows)->Unit(benchmark::kMicrosecond);

void BM_JournalRecord(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed: the scripted aircraft, the batch or its rows");
        return;
    }
    DroviFleetAudit &audit = *fixture().audit;
    const QString event = QStringLiteral("telemetry");
    std::chrono::steady_clock::duration total{};
    std::chrono::steady_clock::duration longest{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        audit.appendEvent(event, kFirstSystemId);
        const auto stall = std::chrono::steady_clock::now() - start;
        total += stall;
        longest = std::max(longest, stall);
    }
    if (!audit.storageError().isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("journal write failed: ") + audit.storageError()));
        return;
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    using Ms = std::chrono::duration<double, std::milli>;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["stall_ms"] = Ms(total).count() / iterations;
    state.counters["stall_max_ms"] = Ms(longest).count();
    state.counters["journal_MB"] = double(QFileInfo(audit.journalPath()).size()) / 1e6;
}
BENCHMARK(BM_JournalRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_DroviFleetAudit");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().audit.reset();
    fixture().aircraft.clear();
    (void) VehicleTestSupport::resetStation();
    return 0;
}
