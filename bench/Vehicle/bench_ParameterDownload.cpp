// Parameter download of a vehicle with 1,000 parameters over UDP on the loopback interface, from
// the first request until parametersReady: by the parameter protocol (PARAM_REQUEST_LIST and
// PARAM_VALUE, the scripted vehicle streaming 50 values per millisecond tick) and by the
// parameter pack over MAVLink FTP; the MAVLink FTP read throughput of a 1 MB file; and one
// command's round trip (COMMAND_LONG sent until its COMMAND_ACK has reached the caller). The
// vehicle is the scripted test vehicle in the same process, so its own work is included.

#include "BenchLoopbackStation.h"
#include "BenchVehicleMain.h"
#include "FTPManager.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleParameters.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>

#include <memory>

namespace bench_ParameterDownload_detail {

using BenchLoopback::waitFor;

/// A station link, a scripted vehicle on it and the Vehicle made of its heartbeat.
struct Setup {
    BenchLoopback::StationLink link;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleFtp *ftp = nullptr;
    Vehicle *vehicle = nullptr;

    bool start(uint8_t autopilot, int paramCount, bool withFtp)
    {
        if (!link.start()) {
            return false;
        }
        ScriptedVehicle::Options options;
        options.systemId = 21;
        options.autopilot = autopilot;
        options.heartbeatIntervalMs = 500;
        scripted = std::make_unique<ScriptedVehicle>(options);
        ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(*scripted);
        params->addDefaultParameters(paramCount);
        params->listBurst = 50;
        params->listIntervalMs = 1;
        if (withFtp) {
            ftp = ScriptedVehicleFtp::install(*scripted);
            ftp->burstPackets = 200;
        }
        if (!scripted->startUdp(link.port)) {
            return false;
        }
        scripted->sendHeartbeat();
        if (!waitFor([]() { return MultiVehicleManager::instance()->getVehicleById(21) != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(21);
        return true;
    }

    void stop()
    {
        BenchLoopback::StationLink::stop();
        scripted.reset();
    }
};

void runDownload(benchmark::State &state, uint8_t autopilot, bool withFtp)
{
    const int paramCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Setup setup;
        if (!setup.start(autopilot, paramCount, withFtp)) {
            state.SkipWithError("vehicle did not start");
            setup.stop();
            return;
        }
        ParameterManager *manager = setup.vehicle->parameterManager();
        QElapsedTimer timer;
        timer.start();
        manager->refreshAllParameters();
        const bool ready = waitFor([manager]() { return manager->parametersReady(); }, 60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const int received = static_cast<int>(manager->parameterNames(-1).count());
        setup.stop();
        if (!ready || (received != paramCount)) {
            state.SkipWithError("download incomplete");
            return;
        }
    }
    state.counters["params"] = paramCount;
}

void BM_ParameterDownloadList(benchmark::State &state)
{
    runDownload(state, MAV_AUTOPILOT_GENERIC, false);
}

void BM_ParameterDownloadFtp(benchmark::State &state)
{
    runDownload(state, MAV_AUTOPILOT_ARDUPILOTMEGA, true);
}

void BM_FtpReadThroughput(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    Setup setup;
    if (!setup.start(MAV_AUTOPILOT_GENERIC, 0, true)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        content[i] = static_cast<char>((i * 131) ^ (i >> 8));
    }
    setup.ftp->files.insert(QStringLiteral("/logs/big.bin"), content);
    FTPManager *ftp = setup.vehicle->ftpManager();
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error = QStringLiteral("no reply");
        bool done = false;
        const QMetaObject::Connection connection =
            QObject::connect(ftp, &FTPManager::downloadComplete, [&](const QString &, const QString &errorMsg) {
                error = errorMsg;
                done = true;
            });
        QElapsedTimer timer;
        timer.start();
        if (!ftp->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/logs/big.bin"), dir.path())) {
            QObject::disconnect(connection);
            state.SkipWithError("download did not start");
            break;
        }
        (void) waitFor([&done]() { return done; }, 60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QObject::disconnect(connection);
        if (!error.isEmpty()) {
            state.SkipWithError("download failed");
            break;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
    setup.stop();
}

void BM_CommandRoundTrip(benchmark::State &state)
{
    Setup setup;
    if (!setup.start(MAV_AUTOPILOT_GENERIC, 0, false)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    (void) ScriptedVehicleCommands::install(*setup.scripted);
    setup.scripted->setCommandHandler(MAV_CMD_USER_1, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
    struct Outcome {
        bool done = false;
        int result = -1;
    } outcome;
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    handler.resultHandler = [](void *data, int, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t) {
        auto *answer = static_cast<Outcome *>(data);
        answer->result = ack.result;
        answer->done = true;
    };
    handler.resultHandlerData = &outcome;
    for (auto _ : state) {
        outcome = Outcome();
        QElapsedTimer timer;
        timer.start();
        setup.vehicle->sendCommandLongWithHandler(&handler, MAV_COMP_ID_AUTOPILOT1, MAV_CMD_USER_1);
        (void) waitFor([&outcome]() { return outcome.done; }, 10000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (outcome.result != MAV_RESULT_ACCEPTED) {
            state.SkipWithError("no acknowledgement");
            break;
        }
    }
    setup.stop();
}

} // namespace bench_ParameterDownload_detail

BENCHMARK(bench_ParameterDownload_detail::BM_ParameterDownloadList)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bench_ParameterDownload_detail::BM_ParameterDownloadFtp)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bench_ParameterDownload_detail::BM_FtpReadThroughput)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_ParameterDownload_detail::BM_CommandRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_ParameterDownload"));
}
