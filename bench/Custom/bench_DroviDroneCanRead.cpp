// Reading the whole parameter list of one DroneCAN module through the autopilot's CAN forwarding:
// a scripted ArduPilot vehicle on loopback UDP bridges CAN_FRAME to the JavaScript bus emulator,
// whose node 125 holds 200 parameters, with a round-trip time injected into the bridge (half on
// each direction). The session spaces its requests at least 80 ms apart, so the floor is one
// spacing per request; the counters give the time per parameter and the ratio to that floor.
#include "DroviDroneCanController.h"
#include "DroneCanBusEmulation.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleTestSupport.h"
#include "ParameterManager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <algorithm>

#include <memory>

namespace {

constexpr int kParameterCount = 200;
constexpr int kNode = 125;

/// One aircraft with the emulated bus behind it and a running session, ready to read.
class Session
{
public:
    bool start(int roundTripMs)
    {
        if (!_bus.start()) {
            return false;
        }
        _bus.oneWayDelayMs = roundTripMs / 2;
        ScriptedVehicle::Options options;
        options.systemId = 43;
        options.heartbeatIntervalMs = 200;
        const bool started = _linked.start(options, QStringLiteral("DroneCAN bench link"), [this](ScriptedVehicle &vehicle) {
            ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(vehicle);
            params->addParameter(QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 1);
            params->addParameter(QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 1);
            VehicleTestSupport::serveFtpWithoutParameterPack(vehicle);
            ScriptedVehicleCommands::install(vehicle);
            vehicle.setCommandHandler(MAV_CMD_CAN_FORWARD, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
                return ScriptedVehicle::CommandReply{};
            });
            _bus.bridge(vehicle);
        });
        if (!started) {
            return false;
        }
        ParameterManager *parameters = _linked.vehicle->parameterManager();
        parameters->refreshAllParameters();
        if (!QTest::qWaitFor([parameters]() { return parameters->parametersReady(); }, 20000)) {
            return false;
        }
        _bus.command({{QStringLiteral("cmd"), QStringLiteral("fill")}, {QStringLiteral("node"), kNode}, {QStringLiteral("count"), kParameterCount}});
        DroviDroneCan::Timings timings;
        timings.nodeIdChoiceMs = 900;
        _controller = std::make_unique<DroviDroneCanController>(timings, nullptr);
        if (!QTest::qWaitFor([this]() { return _controller->available(); }, 10000) || !_controller->start(1)) {
            return false;
        }
        return QTest::qWaitFor([this]() { return (_controller->clientNode() != 0) && !_controller->busy(); }, 10000);
    }

    /// Reads the list once; the number of parameters read, 0 on failure. It waits in an event loop
    /// that wakes up with every event: QTest::qWaitFor sleeps 10 ms between its passes, which
    /// would delay every hop of the in-process vehicle and bridge and be counted as the session's.
    int readAll()
    {
        if (!_controller->readNode(kNode)) {
            return 0;
        }
        QEventLoop loop;
        QObject::connect(_controller.get(), &DroviDroneCanController::changed, &loop, [this, &loop]() {
            if (!_controller->busy()) {
                loop.quit();
            }
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        (void) loop.exec();
        return (!_controller->busy() && _controller->canWrite()) ? _controller->parameters()->count() : 0;
    }

    ~Session()
    {
        if (_controller) {
            _controller->stop();
        }
        _controller.reset();
        (void) VehicleTestSupport::resetStation();
    }

private:
    DroneCanBusEmulation::EmulatedBus _bus;
    VehicleTestSupport::LinkedVehicle _linked;
    std::unique_ptr<DroviDroneCanController> _controller;
};

void BM_ReadNodeParameters(benchmark::State &state)
{
    const int roundTripMs = int(state.range(0));
    Session session;
    if (!session.start(roundTripMs)) {
        state.SkipWithError("the session did not start (node, vehicle or forwarding)");
        return;
    }
    int read = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        read = session.readAll();
        if (read != kParameterCount) {
            state.SkipWithError("the parameter list was not read completely");
            return;
        }
    }
    // One identity request and one request per parameter index, each at least 80 ms after the last.
    const double floorMs = double(kParameterCount + 1) * DroviDroneCan::Timings().requestSpacingMs;
    state.counters["floor_ms"] = floorMs;
    const double readMs = double(clock.elapsed()) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ms_per_parameter"] = readMs / double(std::max(1, read));
    state.counters["times_floor"] = readMs / floorMs;
    state.SetLabel(QStringLiteral("%1 ms round trip").arg(roundTripMs).toStdString());
}

} // namespace

BENCHMARK(BM_ReadNodeParameters)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_DroviDroneCanRead");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
