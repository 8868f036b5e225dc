// The whole receive path of the station: UDP datagrams on the loopback interface, the UDP link's
// worker thread, MAVLink parsing, the vehicle manager and every vehicle's intake down to its fact
// changes. 1, 10 and 100 vehicles each send one second of a realistic telemetry mix (ATTITUDE at
// 50 Hz, position, GPS, VFR_HUD, SYS_STATUS, HEARTBEAT: 76 messages) per iteration. Reported:
// messages per second through the path, process CPU per message (the senders' own CPU,
// measured alone, taken off), and the share of one core the path needs for real-time traffic of
// that many vehicles.

#include "BenchLoopbackStation.h"
#include "BenchVehicleMain.h"
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace bench_VehicleReceivePath_detail {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits with the event loop asleep between events (a spinning wait would be counted as the
// path's CPU). One wake-up timer serves every wait of the run: starting a timer per wait inserts
// it into the event loop's timer list, which holds every vehicle's timers, and that walk was
// counted as station CPU.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    static QTimer *const wake = [] {
        auto *timer = new QTimer;
        timer->start(10);
        return timer;
    }();
    Q_UNUSED(wake);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QByteArray frame(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// One second of one vehicle's telemetry as datagrams (one message each).
std::vector<QByteArray> oneSecond(uint8_t systemId, uint8_t channel)
{
    std::vector<QByteArray> datagrams;
    mavlink_message_t message;
    (void) mavlink_msg_heartbeat_pack_chan(systemId, 1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                           MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0, MAV_STATE_STANDBY);
    datagrams.push_back(frame(message));
    for (int i = 0; i < 50; ++i) {
        (void) mavlink_msg_attitude_pack_chan(systemId, 1, channel, &message, i * 20, 0.01f * i, -0.02f * i, 0.5f, 0.1f, 0.1f, 0.1f);
        datagrams.push_back(frame(message));
        if (i % 5 == 0) {
            (void) mavlink_msg_global_position_int_pack_chan(systemId, 1, channel, &message, i * 20, 473977419 + i, 85455938 - i, 488000,
                                                             10000 + i, 100, -50, 0, 9000);
            datagrams.push_back(frame(message));
            (void) mavlink_msg_vfr_hud_pack_chan(systemId, 1, channel, &message, 12.0f, 11.5f, 90, 55, 488.0f, 0.5f);
            datagrams.push_back(frame(message));
        }
        if (i % 10 == 0) {
            (void) mavlink_msg_gps_raw_int_pack_chan(systemId, 1, channel, &message, i * 20000ULL, 3, 473977419, 85455938, 488000, 90, 120,
                                                     1200, 9000, 14, 0, 0, 0, 0, 0, 0);
            datagrams.push_back(frame(message));
        }
        if (i % 25 == 0) {
            (void) mavlink_msg_sys_status_pack_chan(systemId, 1, channel, &message, 0x3F, 0x3F, 0x3F, 250, 12400, 1500, 80, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0);
            datagrams.push_back(frame(message));
        }
    }
    return datagrams;
}

using Station = BenchLoopback::StationLink;

/// The station's vehicles, listed once they exist: the harness polls their counters after every
/// datagram it sends, and that polling is counted as station CPU, so it must cost next to nothing.
std::vector<QPointer<Vehicle>> &benchVehicles()
{
    static std::vector<QPointer<Vehicle>> vehicles;
    return vehicles;
}

void listVehicles()
{
    benchVehicles().clear();
    QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
    for (int i = 0; i < vehicles->count(); ++i) {
        benchVehicles().emplace_back(vehicles->value<Vehicle *>(i));
    }
}

quint64 totalReceived()
{
    quint64 total = 0;
    for (const QPointer<Vehicle> &vehicle : benchVehicles()) {
        if (vehicle) {
            total += vehicle->messagesReceived();
        }
    }
    return total;
}

// Sends every vehicle's second, interleaved as real traffic would be. inFlight() tells how many
// sent datagrams the station has not yet taken in; sending waits while more than a window are
// outstanding, so that the station's socket buffer never overflows (a datagram dropped by the
// kernel would never arrive and the round would only end at its time-out). The count is looked
// at every few datagrams only: the look is counted as station CPU. Returns false when the
// station stopped taking datagrams in.
bool sendRound(std::vector<std::unique_ptr<QUdpSocket>> &senders, const std::vector<std::vector<QByteArray>> &traffic, quint16 port,
               const std::function<quint64(quint64 sent)> &inFlight)
{
    constexpr quint64 window = 96;
    constexpr quint64 lookEvery = 8;
    const size_t perVehicle = traffic.front().size();
    quint64 sent = 0;
    for (size_t index = 0; index < perVehicle; ++index) {
        for (size_t v = 0; v < senders.size(); ++v) {
            (void) senders[v]->writeDatagram(traffic[v][index], QHostAddress::LocalHost, port);
            ++sent;
            if (((sent % lookEvery) == 0) && (inFlight(sent) > window)
                && !waitFor([&inFlight, sent]() { return inFlight(sent) <= window / 2; }, 10000)) {
                return false;
            }
        }
    }
    return true;
}

void BM_ReceivePath(benchmark::State &state)
{
    const int vehicleCount = static_cast<int>(state.range(0));
    Station station;
    if (!station.start()) {
        state.SkipWithError("station link did not start");
        return;
    }
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    std::vector<std::vector<QByteArray>> traffic;
    const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    // The senders speak MAVLink 2 (the station drops MAVLink 1 telemetry).
    if (mavlink_status_t *status = mavlink_get_channel_status(channel)) {
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    for (int v = 0; v < vehicleCount; ++v) {
        auto socket = std::make_unique<QUdpSocket>();
        (void) socket->bind(QHostAddress::LocalHost, 0);
        senders.push_back(std::move(socket));
        traffic.push_back(oneSecond(static_cast<uint8_t>(v + 1), channel));
        (void) senders.back()->writeDatagram(traffic.back().front(), QHostAddress::LocalHost, station.port);
    }
    if (!waitFor([vehicleCount]() { return MultiVehicleManager::instance()->vehicles()->count() == vehicleCount; }, 30000)) {
        state.SkipWithError("vehicles did not appear");
        station.stop();
        return;
    }
    listVehicles();
    // The senders' own CPU, measured alone against a socket nobody reads.
    QUdpSocket sink;
    (void) sink.bind(QHostAddress::LocalHost, 0);
    const double senderStart = processCpuSeconds();
    (void) sendRound(senders, traffic, sink.localPort(), [](quint64) { return quint64(0); });
    const double senderCpu = processCpuSeconds() - senderStart;

    const quint64 messagesPerRound = static_cast<quint64>(vehicleCount) * traffic.front().size();
    double cpu = 0.0;
    double wall = 0.0;
    quint64 processed = 0;
    for (auto _ : state) {
        const quint64 before = totalReceived();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuSeconds();
        const auto inFlight = [before](quint64 sent) {
            const quint64 taken = totalReceived() - before;
            return (sent > taken) ? (sent - taken) : quint64(0);
        };
        const bool flowing = sendRound(senders, traffic, station.port, inFlight)
                             && waitFor([before, messagesPerRound]() { return totalReceived() >= before + messagesPerRound; }, 30000);
        cpu += processCpuSeconds() - cpuStart - senderCpu;
        wall += timer.nsecsElapsed() / 1e9;
        processed += totalReceived() - before;
        if (!flowing) {
            state.SkipWithError("datagrams were lost on the way to the station");
            break;
        }
    }
    const double cpuPerMessageUs = (processed > 0) ? (cpu / static_cast<double>(processed)) * 1e6 : 0.0;
    state.counters["messages"] = static_cast<double>(processed);
    state.counters["msgs_per_s"] = (wall > 0) ? processed / wall : 0.0;
    state.counters["cpu_us_per_msg"] = cpuPerMessageUs;
    // Share of one core for real-time traffic: messagesPerRound messages arrive every second.
    state.counters["core_pct_at_50Hz"] = cpuPerMessageUs * static_cast<double>(messagesPerRound) / 1e6 * 100.0;
    state.counters["lost"] = static_cast<double>(static_cast<quint64>(state.iterations()) * messagesPerRound - processed);
    LinkManager::instance()->freeMavlinkChannel(channel);
    station.stop();
}

} // namespace bench_VehicleReceivePath_detail

BENCHMARK(bench_VehicleReceivePath_detail::BM_ReceivePath)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_VehicleReceivePath"), BenchVehicle::Paths::Standard);
}
