// The joystick's polling loop at 200 Hz while the GUI thread is busy, measured where the
// MANUAL_CONTROL frames arrive: a receiver thread with a socket of its own (it plays the vehicle:
// heartbeats out, datagrams in) stamps each frame, so a busy GUI thread cannot bend the
// measurement. Reported per run: the frame rate reached, the mean and worst spacing of the
// frames (the target is 5 ms), and the polling thread's CPU time per frame.
//
// BM_StationPolling is the station's own path: an SDL virtual joystick, the active joystick of
// the JoystickManager, calibrated and enabled for the vehicle, its polling thread sending
// through the vehicle and its UDP link. BM_DirectPolling is the fastest known way, for
// comparison: one thread woken at fixed deadlines reads the same device, builds the frame with
// the same code, packs it and writes it to a socket of its own, with nothing else in between.
//
// The argument is how much of every 20 ms the GUI thread spends busy (0, 10 or 18 ms), the rest
// running its event loop.

#include "../../test/Joystick/VirtualJoystickDevice.h"
#include "Joystick.h"
#include "JoystickManager.h"
#include "AutoConnectSettings.h"
#include "BenchLoopbackStation.h"
#include "JoystickManagerSettings.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bench_JoystickPolling_detail {

using Clock = std::chrono::steady_clock;
constexpr int vehicleId = 31;
constexpr double targetHz = 200.0;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/// The vehicle's end: heartbeats to the station every 100 ms, and the arrival time of every
/// MANUAL_CONTROL datagram.
class Receiver
{
public:
    bool start(quint16 stationPort)
    {
        _socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
            return false;
        }
        socklen_t length = sizeof(local);
        (void) ::getsockname(_socket, reinterpret_cast<sockaddr *>(&local), &length);
        port = ntohs(local.sin_port);
        timeval timeout{0, 20000};
        (void) ::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

        _station.sin_family = AF_INET;
        _station.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _station.sin_port = htons(stationPort);
        mavlink_message_t message{};
        (void) mavlink_msg_heartbeat_pack_chan(vehicleId, MAV_COMP_ID_AUTOPILOT1, MAVLINK_COMM_NUM_BUFFERS - 1, &message, MAV_TYPE_QUADROTOR,
                                               MAV_AUTOPILOT_GENERIC, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0, MAV_STATE_STANDBY);
        _heartbeat.resize(MAVLINK_MAX_PACKET_LEN);
        _heartbeat.resize(mavlink_msg_to_send_buffer(_heartbeat.data(), &message));
        _thread = std::thread([this] { _run(); });
        return true;
    }

    void stop()
    {
        _stop = true;
        if (_thread.joinable()) {
            _thread.join();
        }
        if (_socket >= 0) {
            ::close(_socket);
        }
    }

    /// Arrival times from now on.
    void clear()
    {
        std::lock_guard<std::mutex> locker(_mutex);
        _arrivals.clear();
    }
    std::vector<Clock::time_point> arrivals()
    {
        std::lock_guard<std::mutex> locker(_mutex);
        return _arrivals;
    }

    quint16 port = 0;

private:
    void _run()
    {
        Clock::time_point nextHeartbeat = Clock::now();
        unsigned char buffer[2048];
        while (!_stop) {
            if (Clock::now() >= nextHeartbeat) {
                (void) ::sendto(_socket, _heartbeat.data(), _heartbeat.size(), 0, reinterpret_cast<const sockaddr *>(&_station), sizeof(_station));
                nextHeartbeat += std::chrono::milliseconds(100);
            }
            const ssize_t size = ::recv(_socket, buffer, sizeof(buffer), 0);
            const Clock::time_point now = Clock::now();
            // MAVLink 2: the message id is bytes 7 to 9.
            if (size >= 10 && buffer[0] == MAVLINK_STX && (buffer[7] | (buffer[8] << 8) | (buffer[9] << 16)) == MAVLINK_MSG_ID_MANUAL_CONTROL) {
                std::lock_guard<std::mutex> locker(_mutex);
                _arrivals.push_back(now);
            }
        }
    }

    int _socket = -1;
    sockaddr_in _station{};
    std::vector<uint8_t> _heartbeat;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<Clock::time_point> _arrivals;
};

/// The station, the vehicle's end and one calibrated virtual joystick that flies the vehicle.
struct Station {
    BenchLoopback::StationLink link;
    Receiver receiver;
    std::unique_ptr<VirtualJoystickDevice> device;
    QPointer<Joystick> joystick;
    QPointer<Vehicle> vehicle;

    bool start()
    {
        if (!link.start() || !receiver.start(link.port)) {
            return false;
        }
        if (!BenchLoopback::waitFor([] { return MultiVehicleManager::instance()->activeVehicle() != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->activeVehicle();
        device = std::make_unique<VirtualJoystickDevice>("Bench Stick", 4, 16, 0);
        JoystickManager *manager = JoystickManager::instance();
        if (!device->attached() || !BenchLoopback::waitFor([manager] { return manager->activeJoystick() != nullptr; }, 10000)) {
            return false;
        }
        joystick = manager->activeJoystick();
        joystick->clearAxisFunctions();
        for (int function = Joystick::rollFunction; function <= Joystick::throttleFunction; ++function) {
            joystick->_setJoystickAxisForAxisFunction(Joystick::AxisFunction_t(function), function);
        }
        joystick->settings()->calibrated()->setRawValue(true);
        joystick->settings()->axisFrequencyHz()->setRawValue(targetHz);
        joystick->settings()->buttonFrequencyHz()->setRawValue(targetHz);
        joystick->_saveFromCalibrationDataIntoSettings();
        device->setAxis(0, 12000);
        device->setAxis(3, 20000);
        return true;
    }

    void setFlying(bool flying)
    {
        JoystickManager::instance()->setActiveJoystickEnabledForActiveVehicle(flying);
        (void) BenchLoopback::waitFor([this, flying] { return joystick && joystick->isRunning() == flying; }, 10000);
    }
};

Station *station()
{
    static Station *instance = [] {
        auto *s = new Station;
        if (!s->start()) {
            delete s;
            return static_cast<Station *>(nullptr);
        }
        return s;
    }();
    return instance;
}

/// The GUI thread for one second: `busyMs` of every 20 ms computing without looking at its
/// events, the rest running its event loop.
void runBusyGui(int busyMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    volatile double sink = 0;
    while (Clock::now() < end) {
        const Clock::time_point busyUntil = Clock::now() + std::chrono::milliseconds(busyMs);
        while (Clock::now() < busyUntil) {
            sink = sink + std::sqrt(double(sink) + 1.0);
        }
        const Clock::time_point idleUntil = busyUntil + std::chrono::milliseconds(20 - busyMs);
        while (Clock::now() < idleUntil) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
}

void report(benchmark::State &state, const std::vector<Clock::time_point> &arrivals, double seconds, qint64 pollCpuNs)
{
    double worstMs = 0;
    for (size_t i = 1; i < arrivals.size(); ++i) {
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    }
    const double frames = double(arrivals.size());
    const double meanMs = frames > 1 ? std::chrono::duration<double, std::milli>(arrivals.back() - arrivals.front()).count() / (frames - 1) : 0;
    state.counters["rate_hz"] = frames / seconds;
    state.counters["mean_gap_ms"] = meanMs;
    state.counters["worst_gap_ms"] = worstMs;
    state.counters["cpu_per_frame_us"] = frames > 0 ? double(pollCpuNs) / frames / 1000.0 : 0;
}

} // namespace bench_JoystickPolling_detail

using namespace bench_JoystickPolling_detail;

static void BM_StationPolling(benchmark::State &state)
{
    Station *s = station();
    if (!s) {
        state.SkipWithError("station did not start");
        return;
    }
    // The polling thread's CPU time, read on that thread each time it builds a frame.
    std::atomic<qint64> pollCpuStart{-1};
    std::atomic<qint64> pollCpuNow{0};
    const QMetaObject::Connection probe = QObject::connect(
        s->joystick, &Joystick::axisValues, s->joystick,
        [&](float, float, float, float) {
            const qint64 now = threadCpuNs();
            qint64 expected = -1;
            (void) pollCpuStart.compare_exchange_strong(expected, now);
            pollCpuNow.store(now);
        },
        Qt::DirectConnection);
    s->setFlying(true);
    std::vector<Clock::time_point> all;
    double seconds = 0;
    for (auto _ : state) {
        s->receiver.clear();
        runBusyGui(int(state.range(0)));
        seconds += 1;
        const std::vector<Clock::time_point> arrivals = s->receiver.arrivals();
        all.insert(all.end(), arrivals.begin(), arrivals.end());
    }
    s->setFlying(false);
    QObject::disconnect(probe);
    report(state, all, seconds, pollCpuNow.load() - std::max<qint64>(pollCpuStart.load(), 0));
}
BENCHMARK(BM_StationPolling)->Arg(0)->Arg(10)->Arg(18)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DirectPolling(benchmark::State &state)
{
    Station *s = station();
    if (!s) {
        state.SkipWithError("station did not start");
        return;
    }
    Joystick *joystick = s->joystick;
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(s->receiver.port);
    std::atomic<bool> stop{false};
    std::atomic<qint64> cpuNs{0};
    std::thread poller([&] {
        const qint64 cpuStart = threadCpuNs();
        const auto period = std::chrono::nanoseconds(qint64(1e9 / targetHz));
        Clock::time_point deadline = Clock::now();
        uint8_t bytes[MAVLINK_MAX_PACKET_LEN];
        while (!stop) {
            deadline += period;
            std::this_thread::sleep_until(deadline);
            {
                QMutexLocker locker(&SDLJoystick::lock());
                SDL_JoystickUpdate();
            }
            const std::optional<Joystick::ManualControlFrame> frame = joystick->buildManualControlFrame(false, false);
            if (!frame) {
                continue;
            }
            mavlink_message_t message{};
            mavlink_manual_control_t manual{};
            manual.target = vehicleId;
            manual.x = int16_t(frame->pitch * 1000);
            manual.y = int16_t(frame->roll * 1000);
            manual.z = int16_t(frame->throttle * 1000);
            manual.r = int16_t(frame->yaw * 1000);
            manual.buttons = frame->buttons;
            (void) mavlink_msg_manual_control_encode_chan(255, MAV_COMP_ID_MISSIONPLANNER, MAVLINK_COMM_NUM_BUFFERS - 2, &message, &manual);
            const uint16_t length = mavlink_msg_to_send_buffer(bytes, &message);
            (void) ::sendto(socket, bytes, length, 0, reinterpret_cast<const sockaddr *>(&target), sizeof(target));
        }
        cpuNs.store(threadCpuNs() - cpuStart);
    });
    std::vector<Clock::time_point> all;
    double seconds = 0;
    for (auto _ : state) {
        s->receiver.clear();
        runBusyGui(int(state.range(0)));
        seconds += 1;
        const std::vector<Clock::time_point> arrivals = s->receiver.arrivals();
        all.insert(all.end(), arrivals.begin(), arrivals.end());
    }
    stop = true;
    poller.join();
    ::close(socket);
    report(state, all, seconds, cpuNs.load());
}
BENCHMARK(BM_DirectPolling)->Arg(0)->Arg(10)->Arg(18)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_JoystickPolling"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1"); // only the benchmark's virtual device
    SettingsManager *settings = SettingsManager::instance();
    if (!settings->initialized()) {
        settings->init();
    }
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    settings->joystickManagerSettings()->activeJoystickName()->setRawValue(QString());
    settings->joystickManagerSettings()->joystickEnabledVehiclesIds()->setRawValue(QString());
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    if (!JoystickManager::instance()->init()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Station *s = station()) {
        s->receiver.stop();
        s->device.reset();
    }
    return 0;
}
