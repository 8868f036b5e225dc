// Parameter download of a vehicle with 1,000 parameters over UDP on the loopback interface, from
// the first request until parametersReady: by the parameter protocol (PARAM_REQUEST_LIST and
// PARAM_VALUE, the scripted vehicle streaming 50 values per millisecond tick) and by the
// parameter pack over MAVLink FTP; the MAVLink FTP read throughput of a 1 MB file, an FTP upload
// (CreateFile, then WriteFile chunk after chunk) and an FTP folder listing of many pages; and one
// command's round trip (COMMAND_LONG sent until its COMMAND_ACK has reached the caller). The
// vehicle is the scripted test vehicle in the same process, so its own work is included.

#include "AudioOutput.h"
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
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>

#include <functional>
#include <memory>

namespace bench_ParameterDownload_detail {

using BenchLoopback::waitFor;

/// The program makes its speech engine at boot, before any link. Made later, its start-up (the
/// speech library forks a helper) would land in the middle of the measured exchanges: every page
/// the link's reading thread then writes faults once.
void makeSpeechEngineFirst()
{
    (void) AudioOutput::instance();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

/// The requests after the first reset of an upload of `size` bytes (the CreateFile, the chunks,
/// the closing reset) the manager sent itself, an upload: the reading thread had not sent them as
/// the reply before was read (the bytes handed ahead ran out, or it was not told of the upload in
/// time).
void countUploadStepsSentByManager(benchmark::State &state, FTPManager *ftp, int askedBefore, int size)
{
    const int chunks = (size + int(FTPManager::chunkSize) - 1) / int(FTPManager::chunkSize);
    const double asked = double(ftp->stepsAskedAsRead() - askedBefore) / double(state.iterations());
    state.counters["sent_by_manager"] = double(chunks + 2) - asked;
}

/// A station link, a scripted vehicle on it and the Vehicle made of its heartbeat.
struct Setup {
    BenchLoopback::StationLink link;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleFtp *ftp = nullptr;
    Vehicle *vehicle = nullptr;

    bool start(uint8_t autopilot, int paramCount, bool withFtp)
    {
        makeSpeechEngineFirst();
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

/// Runs `start` on the FTP client until `complete` reports, once per iteration; false (the
/// benchmark skipped) when an operation did not start or failed.
template<typename Signal>
bool runFtpOperations(benchmark::State &state, FTPManager *ftp, Signal complete, const std::function<bool()> &start)
{
    for (auto _ : state) {
        QString error = QStringLiteral("no reply");
        bool done = false;
        const QMetaObject::Connection connection = QObject::connect(ftp, complete, [&](const auto &, const QString &errorMsg) {
            error = errorMsg;
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        if (!start()) {
            QObject::disconnect(connection);
            state.SkipWithError("operation did not start");
            return false;
        }
        (void) waitFor([&done]() { return done; }, 60000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QObject::disconnect(connection);
        if (!error.isEmpty()) {
            state.SkipWithError("operation failed");
            return false;
        }
    }
    return true;
}

/// The file an upload benchmark sends: `size` bytes of a pattern that repeats rarely.
bool writeUploadFile(const QString &path, int size)
{
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        content[i] = static_cast<char>((i * 131) ^ (i >> 8));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && (file.write(content) == size);
}

void BM_FtpUpload(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    Setup setup;
    if (!setup.start(MAV_AUTOPILOT_GENERIC, 0, true)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("upload.bin"));
    if (!writeUploadFile(local, size)) {
        state.SkipWithError("no local file");
        setup.stop();
        return;
    }
    FTPManager *ftp = setup.vehicle->ftpManager();
    const int askedBefore = ftp->stepsAskedAsRead();
    if (runFtpOperations(state, ftp, &FTPManager::uploadComplete,
                         [&]() { return ftp->upload(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/upload.bin"), local); })) {
        state.SetBytesProcessed(state.iterations() * size);
        state.counters["vehicle_bytes"] = static_cast<double>(setup.ftp->files.value(QStringLiteral("/fs/upload.bin")).size());
        countUploadStepsSentByManager(state, ftp, askedBefore, size);
    }
    setup.stop();
}

/// The scripted vehicle with its FTP server on a thread of its own, on a station link, and the
/// GUI thread busy `busyMs` of every frame of `frameMs` (a display's work: the GeoMap 3D view's
/// frames take about 30 ms of its time), so that the replies the reading thread answered reach
/// the manager only between those stretches, as in the program.
struct BusyGuiSetup {
    BenchLoopback::StationLink link;
    QThread vehicleThread;
    QObject vehicleSide;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleFtp *vehicleFtp = nullptr;
    Vehicle *vehicle = nullptr;
    QTimer frame;

    void onVehicleThread(const std::function<void()> &work)
    {
        (void) QMetaObject::invokeMethod(&vehicleSide, work, Qt::BlockingQueuedConnection);
    }

    /// An error text, empty when the vehicle is up.
    const char *start()
    {
        makeSpeechEngineFirst();
        if (!link.start()) {
            return "no station link";
        }
        vehicleThread.start();
        vehicleSide.moveToThread(&vehicleThread);
        bool started = false;
        onVehicleThread([&]() {
            ScriptedVehicle::Options options;
            options.systemId = 21;
            options.autopilot = MAV_AUTOPILOT_GENERIC;
            options.heartbeatIntervalMs = 500;
            scripted = std::make_unique<ScriptedVehicle>(options);
            vehicleFtp = ScriptedVehicleFtp::install(*scripted);
            started = scripted->startUdp(link.port);
            if (started) {
                scripted->sendHeartbeat();
            }
        });
        if (!started || !waitFor([]() { return MultiVehicleManager::instance()->getVehicleById(21) != nullptr; }, 10000)) {
            return "vehicle did not start";
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(21);
        return "";
    }

    void busyGui(int busyMs, int frameMs)
    {
        frame.setTimerType(Qt::PreciseTimer);
        (void) QObject::connect(&frame, &QTimer::timeout, [busyMs]() {
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < busyMs) {
            }
        });
        frame.start(frameMs);
    }

    void stop()
    {
        frame.stop();
        BenchLoopback::StationLink::stop();
        if (vehicleThread.isRunning()) {
            onVehicleThread([&]() { scripted.reset(); });
            vehicleThread.quit();
            (void) vehicleThread.wait();
        }
    }
};

/// The same upload with the vehicle on a thread of its own and the GUI thread busy (BusyGuiSetup).
void BM_FtpUploadBusyGui(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    const int busyMs = static_cast<int>(state.range(1));
    const int frameMs = static_cast<int>(state.range(2));
    BusyGuiSetup setup;
    if (const char *error = setup.start(); *error) {
        state.SkipWithError(error);
        setup.stop();
        return;
    }
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("upload.bin"));
    if (!writeUploadFile(local, size)) {
        state.SkipWithError("no local file");
        setup.stop();
        return;
    }
    setup.busyGui(busyMs, frameMs);
    FTPManager *ftp = setup.vehicle->ftpManager();
    const int askedBefore = ftp->stepsAskedAsRead();
    if (runFtpOperations(state, ftp, &FTPManager::uploadComplete,
                         [&]() { return ftp->upload(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs/upload.bin"), local); })) {
        setup.frame.stop();
        qsizetype written = 0;
        setup.onVehicleThread([&]() { written = setup.vehicleFtp->files.value(QStringLiteral("/fs/upload.bin")).size(); });
        state.SetBytesProcessed(state.iterations() * size);
        state.counters["vehicle_bytes"] = static_cast<double>(written);
        countUploadStepsSentByManager(state, ftp, askedBefore, size);
    }
    setup.stop();
}

/// A download of `size` bytes whose session the vehicle loses once halfway through a burst (its
/// Nak InvalidSession), so that the download resets the sessions, opens the file again and goes
/// on with the bursts from where the data stopped; the vehicle on a thread of its own and the GUI
/// thread busy (BusyGuiSetup). `reopen_steps_by_manager`: of the reset, the open and the burst
/// after the loss, those the manager sent itself, a download.
void BM_FtpDownloadLostSessionBusyGui(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    const int busyMs = static_cast<int>(state.range(1));
    const int frameMs = static_cast<int>(state.range(2));
    BusyGuiSetup setup;
    if (const char *error = setup.start(); *error) {
        state.SkipWithError(error);
        setup.stop();
        return;
    }
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        content[i] = static_cast<char>((i * 131) ^ (i >> 8));
    }
    setup.onVehicleThread([&]() {
        setup.vehicleFtp->files.insert(QStringLiteral("/logs/big.bin"), content);
        setup.vehicleFtp->burstPackets = 200;
    });
    setup.busyGui(busyMs, frameMs);
    FTPManager *ftp = setup.vehicle->ftpManager();
    QTemporaryDir dir;
    const int askedBefore = ftp->stepsAskedAsRead();
    if (runFtpOperations(state, ftp, &FTPManager::downloadComplete, [&]() {
            setup.onVehicleThread([&]() { setup.vehicleFtp->loseSessionAfterBytes = setup.vehicleFtp->burstBytesSent() + size / 2; });
            return ftp->download(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/logs/big.bin"), dir.path());
        })) {
        state.SetBytesProcessed(state.iterations() * size);
        // The steps the manager takes in as sent by the reading thread, a download: the open and
        // the first burst, the reset, the open and the burst after the loss, the closing reset.
        const double asked = double(ftp->stepsAskedAsRead() - askedBefore) / double(state.iterations());
        state.counters["reopen_steps_by_manager"] = 6.0 - asked;
    }
    setup.stop();
}

void BM_FtpListing(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    Setup setup;
    if (!setup.start(MAV_AUTOPILOT_GENERIC, 0, true)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    for (int i = 0; i < entries; ++i) {
        setup.ftp->files.insert(QStringLiteral("/fs/terrain_%1.dat").arg(i, 5, 10, QLatin1Char('0')), QByteArray(i % 7, 'y'));
    }
    FTPManager *ftp = setup.vehicle->ftpManager();
    (void) runFtpOperations(state, ftp, &FTPManager::listDirectoryComplete,
                            [&]() { return ftp->listDirectory(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("/fs")); });
    state.counters["entries"] = entries;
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
BENCHMARK(bench_ParameterDownload_detail::BM_FtpUpload)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_ParameterDownload_detail::BM_FtpUploadBusyGui)->Args({1 << 20, 12, 16})->Args({1 << 20, 30, 40})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_ParameterDownload_detail::BM_FtpDownloadLostSessionBusyGui)->Args({1 << 20, 30, 40})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_ParameterDownload_detail::BM_FtpListing)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_ParameterDownload_detail::BM_CommandRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_ParameterDownload"));
}
