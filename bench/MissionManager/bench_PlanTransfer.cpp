// Plan transfer and plan files at scale. Upload and download of 1,000 and 5,000 mission items
// between the station and the scripted vehicle over UDP on the loopback interface (the mission
// protocol is one request and one answer per item, so the time is bound by round trips); beside
// them the same number of bare request/answer round trips between two UDP sockets, the lower
// bound of any client. Saving and loading a plan file of 5,000 items, beside the JSON text
// conversion of the same document alone.
//
// The download also runs against an independent vehicle implementation, the autopilot side of
// node-mavlink (mission_peer.js, under node), beside that library's own client downloading from
// the same vehicle: the station's client should be at least as fast.

#include "BenchLoopbackStation.h"
#include "BenchVehicleMain.h"
#include "LinkManager.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleMission.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <memory>

namespace bench_PlanTransfer_detail {

using BenchLoopback::waitFor;

// The link is declared first, so the scripted vehicle, declared after it, is destroyed before it.
// mission and vehicle are borrowed pointers, null until start() reaches them; use them between a
// successful start() and stop().
struct Station {
    BenchLoopback::StationLink link;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleMission *mission = nullptr;
    Vehicle *vehicle = nullptr;

    // The steps build on each other: the link must be up before its port can be passed to
    // startUdp(), and the mission handler is installed before the vehicle starts talking. The
    // first step that fails ends the sequence with false, and vehicle then stays null.
    bool start()
    {
        if (!link.start()) {
            return false;
        }
        ScriptedVehicle::Options options;
        // The same id is used in both getVehicleById(9) calls below; change all three together, or
        // the wait runs out after 10 s.
        options.systemId = 9;
        options.autopilot = MAV_AUTOPILOT_PX4;
        scripted = std::make_unique<ScriptedVehicle>(options);
        mission = ScriptedVehicleMission::install(*scripted);
        if (!scripted->startUdp(link.port)) {
            return false;
        }
        // The station learns of a vehicle from its heartbeat, so one is sent by hand here, and the
        // wait that follows ends once the station lists the vehicle.
        scripted->sendHeartbeat();
        if (!waitFor([]() { return MultiVehicleManager::instance()->getVehicleById(9) != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(9);
        return true;
    }

    // Read results before calling this: the upload check needs the scripted vehicle's items and
    // the download check needs the manager's.
    void stop()
    {
        scripted.reset();
        BenchLoopback::StationLink::stop();
    }
};

// Returns count + 1 heap items without a parent, numbered 0 for home and 1 to count for the
// waypoints. For 1000 that is 1001 items, the last with sequence number 1000 at 47.40769, 8.55559.
QList<MissionItem *> waypoints(int count)
{
    QList<MissionItem *> items;
    // The home item first (the station's; PX4 does not store it).
    items.append(new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, 47.3977, 8.5456, 488, true, false));
    for (int i = 0; i < count; ++i) {
        // A step of 1e-5 degrees in both directions puts neighbouring waypoints a little over a
        // metre apart. The sequence number is i + 1 because home has taken 0.
        items.append(new MissionItem(i + 1, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.3977 + i * 1e-5, 8.5456 + i * 1e-5,
                                     30, true, false));
    }
    return items;
}

void BM_Upload(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    Station station;
    if (!station.start()) {
        state.SkipWithError("station did not start");
        return;
    }
    MissionManager *manager = station.vehicle->missionManager();
    // Lives outside the loop and is updated with |=, so an error in one iteration is not erased by
    // a later success.
    bool failed = false;
    for (auto _ : state) {
        bool done = false;
        // Connected before the write starts, so even an early completion is seen. The lambda holds
        // a reference to done, which lives for one iteration; the disconnect at the end of the
        // body keeps a later signal from writing to a variable that is gone.
        const QMetaObject::Connection connection = QObject::connect(manager, &PlanManager::sendComplete, [&](bool error) {
            done = true;
            failed |= error;
        });
        // A new list is built for each upload, so creating the items is part of the measured time.
        manager->writeMissionItems(waypoints(count));
        (void) waitFor([&done]() { return done; }, 120000);
        QObject::disconnect(connection);
    }
    // Compares with count and not count + 1: of the 1001 items handed over for 1000 waypoints, the
    // vehicle is expected to hold 1000. It must run before stop(), which destroys the scripted
    // vehicle.
    if (failed || (station.mission->items(MAV_MISSION_TYPE_MISSION).count() != count)) {
        state.SkipWithError("upload failed");
    }
    state.counters["items"] = count;
    station.stop();
}

void BM_Download(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    Station station;
    if (!station.start()) {
        state.SkipWithError("station did not start");
        return;
    }
    // Placed directly in the vehicle, without an upload, and once before the loop, so each
    // iteration fetches the same mission.
    station.mission->addWaypoints(count);
    MissionManager *manager = station.vehicle->missionManager();
    for (auto _ : state) {
        bool done = false;
        // This handler takes no error flag, so success is judged after the loop by the number of
        // items the manager holds.
        const QMetaObject::Connection connection = QObject::connect(manager, &PlanManager::loadComplete, [&done]() { done = true; });
        manager->loadFromVehicle();
        (void) waitFor([&done]() { return done; }, 120000);
        QObject::disconnect(connection);
    }
    if (manager->missionItems().count() != count) {
        state.SkipWithError("download incomplete");
    }
    state.counters["items"] = count;
    station.stop();
}

/// mission_peer.js under node, from the test peers' node modules.
class NodePeer
{
public:
    // Ends the process and waits for it, so no node process outlives its NodePeer. The client
    // benchmark creates one peer per iteration and relies on this to clear each away before the
    // next starts.
    ~NodePeer()
    {
        _process.kill();
        (void) _process.waitForFinished(5000);
    }

    // True means that the process is running, not that the script is ready; callers learn that
    // from the first line it prints.
    bool start(const QStringList &arguments)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) {
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The script sits under bench/ and its modules under test/npm, where node's normal search
        // through the script's parent directories would not find them.
        environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(MOX_SOURCE_DIR "/test/npm/node_modules"));
        _process.setProcessEnvironment(environment);
        // Error output goes straight to the benchmark's own stderr, leaving standard output to
        // readLine().
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(node, QStringList{QStringLiteral(MOX_SOURCE_DIR "/bench/MissionManager/mission_peer.js")} + arguments);
        return _process.waitForStarted(10000);
    }

    /// The next line the peer prints, as JSON.
    QJsonObject readLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // A line already buffered is returned even if the process has since ended. A timeout, an
        // exit without a line, or a line that is not a JSON object gives an empty object, whose
        // "port" reads as 0 and whose "ms" reads as an empty array; the callers test for these.
        while (!_process.canReadLine()) {
            if (timer.elapsed() > timeoutMs || _process.state() != QProcess::Running) {
                return QJsonObject();
            }
            // Events are processed while waiting so that the station's link stays served in this
            // same thread; the short blocking wait after it keeps the loop from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            (void) _process.waitForReadyRead(10);
        }
        return QJsonDocument::fromJson(_process.readLine()).object();
    }

private:
    QProcess _process;
};

void BM_DownloadFromIndependentVehicle(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    BenchLoopback::StationLink link;
    NodePeer peer;
    // The order matters, and || stops at the first failure: the link's port goes into the peer's
    // arguments, a non-zero port in its first line shows that it is up, and then the station has
    // to discover it as vehicle 1.
    if (!link.start() || !peer.start({QStringLiteral("vehicle"), QString::number(link.port), QString::number(count)})
        || peer.readLine(30000).value(QStringLiteral("port")).toInt() == 0
        || !waitFor([]() { return MultiVehicleManager::instance()->getVehicleById(1) != nullptr; }, 30000)) {
        state.SkipWithError("the node-mavlink vehicle did not start (node and test/npm's node_modules are needed)");
        BenchLoopback::StationLink::stop();
        return;
    }
    MissionManager *manager = MultiVehicleManager::instance()->getVehicleById(1)->missionManager();
    for (auto _ : state) {
        bool done = false;
        const QMetaObject::Connection connection = QObject::connect(manager, &PlanManager::loadComplete, [&done]() { done = true; });
        manager->loadFromVehicle();
        (void) waitFor([&done]() { return done; }, 120000, true);  // asleep between events, as the program is
        QObject::disconnect(connection);
    }
    // ArduPilot's mission holds the home position as item 0.
    if (manager->missionItems().count() != count) {
        state.SkipWithError("download incomplete");
    }
    state.counters["items"] = count;
    BenchLoopback::StationLink::stop();
}

// The reference: node-mavlink's own client downloading from the same vehicle.
void BM_IndependentClientDownload(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    NodePeer vehicle;
    // No station takes part here, but the vehicle mode still takes a station port as its second
    // argument, so it gets a free one. The client is given the vehicle's own port instead.
    const quint16 nowhere = BenchLoopback::freeUdpPort();
    const int vehiclePort = vehicle.start({QStringLiteral("vehicle"), QString::number(nowhere), QString::number(count)})
                                ? vehicle.readLine(30000).value(QStringLiteral("port")).toInt()
                                : 0;
    if (vehiclePort == 0) {
        state.SkipWithError("the node-mavlink vehicle did not start (node and test/npm's node_modules are needed)");
        return;
    }
    for (auto _ : state) {
        NodePeer client;
        // Each iteration runs a fresh client process. Its start-up and shutdown stay out of the
        // result, because the time comes from the client's own report.
        const QJsonObject result = client.start({QStringLiteral("client"), QString::number(vehiclePort), QStringLiteral("1")})
                                       ? client.readLine(120000)
                                       : QJsonObject();
        const QJsonArray times = result.value(QStringLiteral("ms")).toArray();
        if (times.isEmpty() || result.value(QStringLiteral("items")).toInt() != count) {
            state.SkipWithError("the node-mavlink client did not finish");
            break;
        }
        // The client reports milliseconds and SetIterationTime() takes seconds: 250 becomes 0.25.
        // The check above guarantees that the array has a first element.
        state.SetIterationTime(times.first().toDouble() / 1000.0);
    }
    state.counters["items"] = count;
}

// The floor: the same number of request/answer pairs between two bare UDP sockets.
void BM_BareRoundTrips(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QUdpSocket a;
    QUdpSocket b;
    (void) a.bind(QHostAddress::LocalHost, 0);
    (void) b.bind(QHostAddress::LocalHost, 0);
    const QByteArray request(14, 'r');
    const QByteArray answer(50, 'a');
    for (auto _ : state) {
        // One thread plays both ends in strict turn, so a single datagram is under way at a time;
        // a count of 1000 means 2000 datagrams.
        for (int i = 0; i < count; ++i) {
            (void) a.writeDatagram(request, QHostAddress::LocalHost, b.localPort());
            (void) b.waitForReadyRead(1000);
            (void) b.receiveDatagram();
            (void) b.writeDatagram(answer, QHostAddress::LocalHost, a.localPort());
            (void) a.waitForReadyRead(1000);
            (void) a.receiveDatagram();
        }
    }
    state.counters["items"] = count;
}

// The settings item goes in before the waypoints, so the plan holds count + 1 visual items. The
// mission controller belongs to the returned plan and must not be used after it.
std::unique_ptr<PlanMasterController> planOf(int count)
{
    auto plan = std::make_unique<PlanMasterController>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    MissionController *mission = plan->missionController();
    (void) mission->addMissionSettingsItem();
    for (int i = 0; i < count; ++i) {
        (void) mission->insertSimpleMissionItem(QGeoCoordinate(47.3977 + i * 1e-5, 8.5456 + i * 1e-5), -1, false);
    }
    return plan;
}

void BM_PlanFileSave(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<PlanMasterController> plan = planOf(count);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.plan"));
    // The plan is built before the loop, and every save overwrites the same file, so the time
    // covers producing and writing the document.
    for (auto _ : state) {
        if (!plan->saveToFile(path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["items"] = count;
}

void BM_PlanFileLoad(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    // The document comes from a temporary plan that is gone after this statement; loading goes
    // into a separate controller. The bytes stay in memory, so reading from disk is not part of
    // the time.
    const QByteArray bytes = planOf(count)->saveToJson().toJson();
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    (void) plan.missionController()->addMissionSettingsItem();
    for (auto _ : state) {
        QString error;
        if (!plan.loadFromBytes(bytes, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // The replaced items go with the deferred deletion, as in the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["items"] = count;
    state.counters["bytes"] = bytes.size();
}

// The floor of both: the document's JSON text to and from Qt's JSON tree alone.
void BM_JsonTextOnly(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QJsonDocument document = planOf(count)->saveToJson();
    // One iteration covers both directions, writing the text and parsing it back, so compare it
    // with a save and a load together. Building the plan and its JSON tree is left out.
    for (auto _ : state) {
        const QByteArray text = document.toJson();
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    }
    state.counters["items"] = count;
}

} // namespace bench_PlanTransfer_detail

using namespace bench_PlanTransfer_detail;
// Wall-clock time is used for the network cases because the thread spends much of them waiting,
// which CPU time would not show. The iteration count is fixed at three.
BENCHMARK(BM_Upload)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DownloadFromIndependentVehicle)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Manual time makes the benchmark use the values given to SetIterationTime().
BENCHMARK(BM_IndependentClientDownload)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_BareRoundTrips)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The three file and JSON cases keep the default CPU time, as their work is done in this thread.
BENCHMARK(BM_PlanFileSave)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlanFileLoad)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JsonTextOnly)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The BENCHMARK lines above register their functions during static initialisation, before
    // main() is entered.
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_PlanTransfer"), BenchVehicle::Paths::Standard);
}
