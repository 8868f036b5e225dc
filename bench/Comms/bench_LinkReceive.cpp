// The receive path from a UDP socket to the vehicles: datagrams sent on loopback by simulated
// vehicles (each from a port of its own) go through the UDP link's worker thread, the MAVLink
// receiver and the vehicle manager's Vehicle objects; a message counts once its Vehicle has
// taken it (Vehicle::mavlinkMessageReceived).
//
//   BM_UdpToVehicle/<vehicles>/<frames per datagram>: as fast as the station takes it, rounds of
//   20 000 messages or more (the sender keeps a bounded number of datagrams in flight so that none
//   is dropped). Counters:
//   messages per second, and the station's CPU time per message (all threads but the sender).
//   BM_UdpBareReceive/<frames per datagram>: the reference, the same sender into a bare socket
//   read with recvmmsg by a thread that only counts.
//   BM_FleetAt50Hz/<vehicles>: vehicles sending at 50 Hz each in real time, one frame per
//   datagram as autopilots do; counter: the station's CPU use in percent of one core.

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "UDPLink.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace bench_LinkReceive_detail {

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

/// One second of a vehicle at 50 Hz: a heartbeat, then attitude, global position and system
/// status in turn.
std::vector<QByteArray> secondOfVehicle(uint32_t sysid, uint8_t channel)
{
    std::vector<QByteArray> frames;
    for (int tick = 0; tick < 50; ++tick) {
        mavlink_message_t message;
        switch (tick == 0 ? 0 : 1 + tick % 3) {
        case 0:
            mavlink_msg_heartbeat_pack_chan(sysid, 1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0x81, 0, 4);
            break;
        case 1:
            mavlink_msg_attitude_pack_chan(sysid, 1, channel, &message, uint32_t(tick), 0.1f, 0.2f, 0.3f, 0, 0, 0);
            break;
        case 2:
            mavlink_msg_global_position_int_pack_chan(sysid, 1, channel, &message, uint32_t(tick), 473977420, 85455940, 500000, 20000, 10,
                                                      20, 30, 9000);
            break;
        default:
            mavlink_msg_sys_status_pack_chan(sysid, 1, channel, &message, 1, 1, 1, 500, 12000, 10, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            break;
        }
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        frames.push_back(QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message)));
    }
    return frames;
}

struct Datagram {
    int vehicle = 0;
    QByteArray bytes;
    int messages = 0;
};

/// The datagrams of one second of `vehicles` vehicles, interleaved tick by tick; a vehicle's
/// frames of consecutive ticks share a datagram up to `framesPerDatagram` frames.
std::vector<Datagram> secondOfTraffic(int vehicles, int framesPerDatagram, uint8_t channel)
{
    std::vector<std::vector<QByteArray>> perVehicle;
    for (int v = 0; v < vehicles; ++v) {
        perVehicle.push_back(secondOfVehicle(uint32_t(v + 1), channel));
    }
    std::vector<Datagram> datagrams;
    for (int tick = 0; tick < 50; tick += framesPerDatagram) {
        for (int v = 0; v < vehicles; ++v) {
            Datagram datagram;
            datagram.vehicle = v;
            for (int f = tick; f < std::min(50, tick + framesPerDatagram); ++f) {
                datagram.bytes += perVehicle[size_t(v)][size_t(f)];
                ++datagram.messages;
            }
            datagrams.push_back(datagram);
        }
    }
    return datagrams;
}

/// Plain sockets of the simulated vehicles, one port each, used from the sender thread.
class VehicleSockets
{
public:
    VehicleSockets(int count, quint16 stationPort)
    {
        _station.sin_family = AF_INET;
        _station.sin_port = htons(stationPort);
        _station.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            (void) ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local));
            _fds.push_back(fd);
        }
    }
    ~VehicleSockets()
    {
        for (const int fd : _fds) {
            ::close(fd);
        }
    }
    void send(int vehicle, const QByteArray &bytes)
    {
        (void) ::sendto(_fds[size_t(vehicle)], bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&_station),
                        sizeof(_station));
    }

    /// Sends datagrams [first, last) of one vehicle with one system call where it can: the wire
    /// still carries one datagram each, only the simulated vehicles' sending gets cheaper.
    template<typename DatagramIterator>
    void sendMany(int vehicle, DatagramIterator first, DatagramIterator last)
    {
        std::vector<iovec> vectors;
        std::vector<mmsghdr> headers;
        for (DatagramIterator it = first; it != last; ++it) {
            vectors.push_back(iovec{const_cast<char *>(it->bytes.constData()), size_t(it->bytes.size())});
        }
        headers.resize(vectors.size());
        for (size_t i = 0; i < vectors.size(); ++i) {
            headers[i].msg_hdr.msg_name = &_station;
            headers[i].msg_hdr.msg_namelen = sizeof(_station);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        size_t sent = 0;
        while (sent < headers.size()) {
            const int count = ::sendmmsg(_fds[size_t(vehicle)], headers.data() + sent, unsigned(headers.size() - sent), 0);
            if (count <= 0) {
                break;
            }
            sent += size_t(count);
        }
    }

private:
    std::vector<int> _fds;
    sockaddr_in _station{};
};

/// The station: a UDP link, the receiver and the vehicle manager; counts the messages its
/// vehicles take.
class Station
{
public:
    bool start()
    {
        LinkManager *manager = LinkManager::instance();
        auto *config = new UDPConfiguration(QStringLiteral("bench"));
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        port = probe.localPort();
        probe.close();
        config->setLocalPort(port);
        _config = manager->addConfiguration(config);
        if (!manager->createConnectedLink(_config)) {
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (!(_config->link() && _config->link()->isConnected()) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        channel = manager->allocateMavlinkChannel();
        mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        return _config->link() && _config->link()->isConnected();
    }

    /// Heartbeats from every vehicle until the station has made them all.
    bool makeVehicles(VehicleSockets &sockets, int count)
    {
        QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
        const QDeadlineTimer deadline(20000);
        while (vehicles->count() < count && !deadline.hasExpired()) {
            for (int v = 0; v < count; ++v) {
                sockets.send(v, secondOfVehicle(uint32_t(v + 1), channel).front());
            }
            const QDeadlineTimer wait(200);
            while (vehicles->count() < count && !wait.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        for (int i = 0; i < vehicles->count(); ++i) {
            Vehicle *vehicle = vehicles->value<Vehicle *>(i);
            _counters.push_back(QObject::connect(vehicle, &Vehicle::mavlinkMessageReceived, vehicle,
                                                 [this](const mavlink_message_t &) {
                                                     if (received.fetch_add(1, std::memory_order_relaxed) + 1 >= _target && _loop) {
                                                         _loop->quit();
                                                     }
                                                 }));
        }
        return vehicles->count() == count;
    }

    /// Runs the event loop until `count` messages have reached the vehicles (false on time-out).
    bool waitFor(int64_t count, int timeoutMs)
    {
        QEventLoop loop;
        _target = count;
        _loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (received.load() < count) {
            loop.exec();
        }
        _loop = nullptr;
        return received.load() >= count;
    }

    void stop()
    {
        for (const QMetaObject::Connection &connection : _counters) {
            QObject::disconnect(connection);
        }
        LinkManager *manager = LinkManager::instance();
        manager->freeMavlinkChannel(channel);
        manager->disconnectAllLinks();
        const QDeadlineTimer deadline(20000);
        while ((!manager->links().isEmpty() || MultiVehicleManager::instance()->vehicles()->count() > 0) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        manager->_removeConfiguration(_config.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    quint16 port = 0;
    uint8_t channel = 0;
    std::atomic<int64_t> received{0};

private:
    SharedLinkConfigurationPtr _config;
    std::vector<QMetaObject::Connection> _counters;
    int64_t _target = 0;
    QEventLoop *_loop = nullptr;
};

void BM_UdpToVehicle(benchmark::State &state)
{
    const int vehicles = int(state.range(0));
    const int framesPerDatagram = int(state.range(1));
    Station station;
    if (!station.start()) {
        state.SkipWithError("link did not connect");
        return;
    }
    VehicleSockets sockets(vehicles, station.port);
    if (!station.makeVehicles(sockets, vehicles)) {
        state.SkipWithError("vehicles were not made");
        station.stop();
        return;
    }
    // A round carries at least 20 000 messages (repeated seconds of traffic), so that starting the
    // round's sender thread is not what is measured.
    const std::vector<Datagram> second = secondOfTraffic(vehicles, framesPerDatagram, station.channel);
    std::vector<Datagram> traffic;
    for (int64_t messages = 0; messages < 20000;) {
        for (const Datagram &datagram : second) {
            traffic.push_back(datagram);
            messages += datagram.messages;
        }
    }
    // Datagrams in flight stay well inside the socket's receive buffer.
    const int64_t inFlight = 400;

    int64_t total = 0;
    double stationCpu = 0;
    for (auto _ : state) {
        const int64_t start = station.received.load();
        int64_t expected = 0;
        std::atomic<double> senderCpu{0};
        std::vector<int64_t> messagesBefore;
        for (const Datagram &datagram : traffic) {
            messagesBefore.push_back(expected);
            expected += datagram.messages;
        }
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::thread sender([&]() {
            const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            // Consecutive datagrams of one vehicle go out together, at most a window's worth.
            const size_t window = 32;
            for (size_t i = 0; i < traffic.size();) {
                size_t end = i + 1;
                while (end < traffic.size() && end - i < window && traffic[end].vehicle == traffic[i].vehicle) {
                    ++end;
                }
                const size_t last = end - 1;
                const int64_t ahead = last >= size_t(inFlight) ? messagesBefore[last - size_t(inFlight)] : 0;
                while (station.received.load(std::memory_order_relaxed) - start < ahead) {
                    std::this_thread::yield();
                }
                sockets.sendMany(traffic[i].vehicle, traffic.begin() + qsizetype(i), traffic.begin() + qsizetype(end));
                i = end;
            }
            senderCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        });
        const bool complete = station.waitFor(start + expected, 20000);
        sender.join();
        stationCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - senderCpu.load();
        total += station.received.load() - start;
        if (!complete) {
            state.SkipWithError("messages were lost");
            break;
        }
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["station_cpu_us_per_message"] = total ? stationCpu * 1e6 / double(total) : 0.0;
    state.SetItemsProcessed(total);
    station.stop();
}

/// The reference: the same sender and traffic into a bare socket read by a thread with recvmmsg
/// that only counts the messages (no parsing, no vehicles): the fastest the loopback carries
/// the traffic on this machine.
void BM_UdpBareReceive(benchmark::State &state)
{
    const int framesPerDatagram = int(state.range(0));
    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int bufferBytes = 8 * 1024 * 1024;
    (void) ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    (void) ::bind(receiver, reinterpret_cast<sockaddr *>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    (void) ::getsockname(receiver, reinterpret_cast<sockaddr *>(&local), &length);
    const timeval timeout{0, 200000};
    (void) ::setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    VehicleSockets sockets(1, ntohs(local.sin_port));

    const std::vector<Datagram> second = secondOfTraffic(1, framesPerDatagram, MAVLINK_COMM_0);
    std::vector<Datagram> traffic;
    std::vector<int64_t> messagesBefore;
    int64_t expected = 0;
    while (expected < 20000) {
        for (const Datagram &datagram : second) {
            traffic.push_back(datagram);
            messagesBefore.push_back(expected);
            expected += datagram.messages;
        }
    }
    const int64_t inFlight = 400;
    int64_t total = 0;
    for (auto _ : state) {
        std::atomic<int64_t> received{0};
        std::thread reader([&]() {
            std::vector<char> buffers(64 * 2048);
            std::vector<iovec> vectors(64);
            std::vector<mmsghdr> headers(64);
            int64_t datagrams = 0;
            while (datagrams < int64_t(traffic.size())) {
                for (size_t i = 0; i < 64; ++i) {
                    vectors[i] = iovec{buffers.data() + i * 2048, 2048};
                    headers[i] = mmsghdr{};
                    headers[i].msg_hdr.msg_iov = &vectors[i];
                    headers[i].msg_hdr.msg_iovlen = 1;
                }
                const int count = ::recvmmsg(receiver, headers.data(), 64, MSG_WAITFORONE, nullptr);
                if (count <= 0) {
                    break;
                }
                for (int i = 0; i < count; ++i) {
                    received.fetch_add(traffic[size_t(datagrams++)].messages, std::memory_order_relaxed);
                }
            }
        });
        for (size_t i = 0; i < traffic.size();) {
            const size_t end = std::min(traffic.size(), i + 32);
            const size_t last = end - 1;
            const int64_t ahead = last >= size_t(inFlight) ? messagesBefore[last - size_t(inFlight)] : 0;
            while (received.load(std::memory_order_relaxed) < ahead) {
                std::this_thread::yield();
            }
            sockets.sendMany(0, traffic.begin() + qsizetype(i), traffic.begin() + qsizetype(end));
            i = end;
        }
        reader.join();
        total += received.load();
        if (received.load() < expected) {
            state.SkipWithError("messages were lost");
            break;
        }
    }
    ::close(receiver);
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(total);
}

void BM_FleetAt50Hz(benchmark::State &state)
{
    const int vehicles = int(state.range(0));
    Station station;
    if (!station.start()) {
        state.SkipWithError("link did not connect");
        return;
    }
    VehicleSockets sockets(vehicles, station.port);
    if (!station.makeVehicles(sockets, vehicles)) {
        state.SkipWithError("vehicles were not made");
        station.stop();
        return;
    }
    const std::vector<Datagram> traffic = secondOfTraffic(vehicles, 1, station.channel);

    double stationCpu = 0;
    double elapsed = 0;
    int64_t total = 0;
    for (auto _ : state) {
        // One second of traffic in real time: each 20 ms tick sends every vehicle's frame,
        // spread over the tick.
        const int64_t start = station.received.load();
        std::atomic<double> senderCpu{0};
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wallStart = std::chrono::steady_clock::now();
        std::thread sender([&]() {
            const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const auto begin = std::chrono::steady_clock::now();
            for (size_t i = 0; i < traffic.size(); ++i) {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(int64_t(i) * 1000000 / int64_t(traffic.size())));
                sockets.send(traffic[i].vehicle, traffic[i].bytes);
            }
            senderCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        });
        const bool complete = station.waitFor(start + int64_t(traffic.size()), 20000);
        sender.join();
        stationCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - senderCpu.load();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        total += station.received.load() - start;
        if (!complete) {
            state.SkipWithError("messages were lost");
            break;
        }
    }
    state.counters["station_core_percent"] = elapsed > 0 ? stationCpu / elapsed * 100.0 : 0.0;
    state.counters["messages_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(total);
    station.stop();
}

} // namespace bench_LinkReceive_detail

using namespace bench_LinkReceive_detail;

BENCHMARK(BM_UdpToVehicle)->Args({1, 1})->Args({1, 10})->Args({10, 1})->Args({100, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UdpBareReceive)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FleetAt50Hz)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_LinkReceive"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    qRegisterMetaType<mavlink_message_t>();
    // No telemetry log on disk and no auto-connect link while measuring.
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    settings->appSettings()->disableAllPersistence()->setRawValue(true);
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
