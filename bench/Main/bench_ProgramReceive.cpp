// What the running program costs per received message, as a user meets it: the real DroviStation
// executable (offscreen, a home of its own, the fly view shown) auto-connects UDP on a free port;
// vehicles of this benchmark, in helper processes of their own, answer its connect sequence
// (autopilot version, modes, parameters, mission, fence, rally) and stream a realistic telemetry
// mix (attitude, positions, HUD, IMU, servos, RC, GPS, battery, status; a heartbeat every second)
// at a fixed rate, one MAVLink 2 message per datagram, the vehicle circling and its values changing.
//
// The program's CPU time is read from its CPU clock (the GUI thread's from /proc) before and after
// a window of traffic, once the connect sequences have finished; the idle program's (the same
// program before any vehicle came, the median of five windows) is taken off. Reported per run:
//   core_pct       the program's share of one core above the idle program's
//   cpu_us_per_msg that share per message received
//   idle_core_pct  the idle program's own share
//   msgs_per_s     the rate the senders reached (they keep absolute time; a late sender catches up)
//   gui_core_pct   the GUI thread's share of one core (its CPU clock over the window), idle included
//   gui_idle_core_pct  the idle program's GUI thread's share
//   gui_us_per_msg the GUI thread's CPU per message received, its idle share taken off: the link
//                  turn, the MAVLink parse, the vehicle and fact updates, the watchers of every
//                  vendor layer (the fleet controller's among them) and the views they drive
//
//   BM_Program/<vehicles>/<messages per second per vehicle>
//   BM_ProgramRtcmRelay/<bytes per second>/<messages per second>  an NTRIP stream from a local
//                  caster relayed to the vehicle, beside rtklib's str2str relaying the same stream:
//                  both shares (core_pct, str2str_core_pct) and the one the stream adds
//                  (relay_core_pct)
//   BM_ProgramMissionDownload/<items>  a mission of that many items downloaded while the vehicle
//                  streams at 100 messages/s: download_ms as the vehicle sees it, gui_cpu_ms
//   BM_ProgramFenceDownload/<vertices>, BM_ProgramRallyDownload/<points>  the same for a geofence
//                  polygon or rally points; BM_Program{Mission,Fence,Rally}Upload/<items> (needs
//                  MOX_PROGRAM_DISPLAY) the plan written back from the plan view: upload_ms
//
//   BM_ProgramIndependentVehicle/<parameters>/<lost>/<items>  the same downloads from a vehicle of
//                  another implementation: vehicle_peer.js on node-mavlink (node and test/npm's
//                  node modules), streaming about 100 messages/s: params_ms, re_reads and
//                  mission_ms as that vehicle sees them, connect_s, gui_cpu_ms
//
//   BM_ProgramLogDownload/<lost percent>  (needs MOX_PROGRAM_DISPLAY and MOX_PROGRAM_CLICK) an
//                  onboard log of 1.29 MB downloaded from the log page over a lossy link
//
//   BM_ProgramMapViews/<vehicles>/<rounds>  (needs MOX_PROGRAM_DISPLAY) the fly view's map with that
//                  many vehicles flying: the classic map, the GeoMap from above and in 3D, each in
//                  a program of its own, alternated: core_pct, frames, frame times, the ratios
//   BM_ProgramMapViewsTileServer/<vehicles>/<rounds>  the same with both maps' imagery tiles from a
//                  tile server on loopback (run in a network namespace of loopback only, unshare -rn)
//
//   BM_Program3DViewMission/<rounds>/<view>  (needs MOX_PROGRAM_DISPLAY) a mission of 8, 1 000 and 10 000
//                  items (a survey's grid) in the 3D view, each in a program of its own, alternated:
//                  resident memory, the longest frame gap from opening the view, frame times
//
//   BM_ProgramVideo/<width>/<height>/<fps>  (needs MOX_PROGRAM_DISPLAY) the program showing an RTP
//                  H.264 stream of that size and rate (640x360 at 25, 1280x720 at 30; the test
//                  picture scrolling) over UDP in the whole fly view, no vehicle, beside gst-launch-1.0
//                  showing the same stream at the program's picture size in an X window
//                  (videoscale, ximagesink) and in an OpenGL window (glcolorscale, glimagesink),
//                  at its own size in both, and through autovideosink, in alternated windows of
//                  15 s: station_core_pct, gst_<way>_core_pct (medians), station_over_<way>,
//                  picture_width/height; and the program with Qt Quick's software scene graph
//                  (QT_QUICK_BACKEND=software): station_software_scene_core_pct, ..._over_x;
//                  and with every frame drawn in the window's scene instead of the video's child
//                  window (MOX_VIDEO_CHILD_WINDOW=0): station_scene_core_pct, ..._over_x_scaled
//
//   BM_ProgramIndependentSender/<messages per second>/<heartbeat at 1 Hz>/<mix>  BM_Program's share
//                  per message with telemetry_sender.py (another implementation of the frames, from
//                  the message definitions) streaming a copter's mix at ArduPilot's stream rates
//                  (<mix> 0), or BM_Program's own mix (<mix> 1), to tell the mix from the sender
//
// The reference beside it: BM_BareSocket/<rate> is a process that only reads the same datagrams
// with a blocking recvmmsg loop (the least any receiver pays per datagram on this machine).
//
// The helper processes are this executable started again with "--vehicle-host"; the program is
// the DroviStation built beside the benchmark, or the one the environment variable MOX_PROGRAM
// names (MOX_PROGRAM_UDP_PORT fixes its UDP port, for a packet capture beside a run;
// MOX_PROGRAM_WINDOW_S lengthens BM_Program's window of traffic from 10 s, for figures steadier
// than a 10 s window gives on a shared machine);
// MOX_PROGRAM_DISPLAY=:N shows it on that X server (an Xvfb started beforehand) instead
// of offscreen. Other processes on the machine share its cores:
// prefer the CPU figures to wall time, repeat runs and note the load.

#include "BenchEventLoopWait.h"
#include "BenchNtripCaster.h"
#include "BenchProgramProcess.h"
#include "BenchStatistics.h"
#include "BenchVehicleHostProcess.h"
#include "LinkManager.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "MAVLinkLib.h"
#include "PlanTransferAnswer.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleLogs.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QSize>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <vector>

void screenshotOfDisplay(const QString &display, const QString &folder, const QString &name);

namespace bench_ProgramReceive_detail {

// ---------------------------------------------------------------------------------------------
// The telemetry mix: 100 messages of one vehicle, in the order they are sent.

enum class Kind { Attitude, GlobalPosition, LocalPosition, VfrHud, RawImu, ServoOutput, RcChannels, GpsRaw, NavController,
                  SysStatus, BatteryStatus, Vibration, ExtendedSysState, ScaledPressure, SystemTime, MissionCurrent };

/// Per 100 messages: how many of each kind (an autopilot's usual streams, attitude the fastest).
constexpr std::pair<Kind, int> mixShares[] = {
    {Kind::Attitude, 28},     {Kind::GlobalPosition, 10}, {Kind::LocalPosition, 10}, {Kind::VfrHud, 10},       {Kind::RawImu, 10},
    {Kind::ServoOutput, 5},   {Kind::RcChannels, 5},      {Kind::GpsRaw, 5},         {Kind::NavController, 5}, {Kind::SysStatus, 2},
    {Kind::BatteryStatus, 2}, {Kind::Vibration, 2},       {Kind::ExtendedSysState, 2}, {Kind::ScaledPressure, 2}, {Kind::SystemTime, 1},
    {Kind::MissionCurrent, 1}};

/// The 100 kinds spread evenly (smooth weighted round robin).
std::vector<Kind> mixCycle()
{
    std::vector<Kind> cycle;
    std::vector<int> current(std::size(mixShares), 0);
    for (int slot = 0; slot < 100; ++slot) {
        size_t best = 0;
        for (size_t i = 0; i < std::size(mixShares); ++i) {
            current[i] += mixShares[i].second;
            if (current[i] > current[best]) {
                best = i;
            }
        }
        current[best] -= 100;
        cycle.push_back(mixShares[best].first);
    }
    return cycle;
}

/// One vehicle's side of the stream: its ids, its socket and the sequence numbers it shares with
/// the scripted vehicle answering for it (one sender on the link, numbered without gaps).
struct StreamingVehicle {
    uint32_t systemId = 0;
    int descriptor = -1;
    std::shared_ptr<std::atomic<uint8_t>> sequence;
    double lastHeartbeat = -10.0;
    double lastHome = -10.0;
    size_t next = 0;  ///< position in the mix cycle
    bool armed = true;
    /// The flight mode its heartbeats carry (ArduPilot copter: 5 LOITER), a heartbeat asked for
    /// at once, and the monotonic time of the first heartbeat that carried the current mode.
    std::shared_ptr<std::atomic<uint32_t>> customMode = std::make_shared<std::atomic<uint32_t>>(5);
    std::shared_ptr<std::atomic<bool>> heartbeatNow = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<double>> modeSent = std::make_shared<std::atomic<double>>(0.0);
    uint32_t lastSentMode = 5;
    bool still = false;  ///< on the ground, disarmed: every value as at the start
};

/// Packs the vehicle's next message at time t (seconds since the stream began): a quad circling
/// 60 m around its home at 30 m, its attitude swaying, its battery draining. SYSTEM_TIME carries
/// the monotonic clock of the send (`sentMonotonic`, seconds), so that a receiver on this machine
/// can tell how long the message took to be handled. With `positionOnly`, its GLOBAL_POSITION_INT
/// at t whatever is due (a flight replayed).
void packNext(StreamingVehicle &vehicle, const std::vector<Kind> &cycle, double time, double sentMonotonic, uint8_t channel, mavlink_message_t &m,
              bool positionOnly = false)
{
    const uint32_t s = vehicle.systemId;
    constexpr uint8_t c = MAV_COMP_ID_AUTOPILOT1;
    const uint32_t bootMs = uint32_t(time * 1000.0) + 1000;
    // A still vehicle's values stay as they were at the start; its clock goes on.
    const double t = vehicle.still ? 0.0 : time;
    const double phase = t * 5.0 / 60.0 + vehicle.systemId;  // 5 m/s on a 60 m circle
    const double headingRad = std::fmod(phase + M_PI / 2, 2 * M_PI);
    const double north = 60.0 * std::cos(phase);
    const double east = 60.0 * std::sin(phase);
    const int32_t lat = int32_t((47.397742 + vehicle.systemId * 1e-3 + north / 111320.0) * 1e7);
    const int32_t lon = int32_t((8.545594 + east / (111320.0 * std::cos(47.4 * M_PI / 180.0))) * 1e7);
    const float roll = float(0.12 + 0.03 * std::sin(t * 3.1));
    const float pitch = float(-0.04 + 0.02 * std::cos(t * 2.3));
    const float yaw = float(headingRad > M_PI ? headingRad - 2 * M_PI : headingRad);
    const int16_t vx = int16_t(-5.0 * std::sin(phase) * 100);
    const int16_t vy = int16_t(5.0 * std::cos(phase) * 100);
    const uint16_t headingCdeg = uint16_t(headingRad * 180.0 / M_PI * 100);
    const double voltage = 16.4 - t * 0.002;

    if (positionOnly) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, channel, &m, bootMs, lat, lon, 518000, 30000, vx, vy, 0, headingCdeg);
    } else if ((time - vehicle.lastHeartbeat >= 1.0) || vehicle.heartbeatNow->exchange(false)) {
        vehicle.lastHeartbeat = time;
        // ArduPilot copter, armed (or on the ground, disarmed), LOITER unless told otherwise.
        const uint8_t armedFlag = vehicle.armed ? uint8_t(MAV_MODE_FLAG_SAFETY_ARMED) : uint8_t(0);
        const uint32_t mode = vehicle.customMode->load();
        (void) mavlink_msg_heartbeat_pack_chan(s, c, channel, &m, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                               armedFlag | MAV_MODE_FLAG_CUSTOM_MODE_ENABLED | MAV_MODE_FLAG_STABILIZE_ENABLED, mode,
                                               vehicle.armed ? MAV_STATE_ACTIVE : MAV_STATE_STANDBY);
        if (mode != vehicle.lastSentMode) {
            vehicle.lastSentMode = mode;
            vehicle.modeSent->store(sentMonotonic);
        }
    } else if (time - vehicle.lastHome >= 1.0) {
        // The station asks for the home position once a second (and asks for the streams again
        // when it stays away), as an autopilot answers that request.
        vehicle.lastHome = time;
        const float q[4] = {1, 0, 0, 0};
        (void) mavlink_msg_home_position_pack_chan(s, c, channel, &m, int32_t((47.397742 + vehicle.systemId * 1e-3) * 1e7), int32_t(8.545594 * 1e7),
                                                   488000, 0, 0, 0, q, 0, 0, 0, uint64_t(bootMs) * 1000);
    } else {
        switch (cycle[vehicle.next]) {
        case Kind::Attitude:
            (void) mavlink_msg_attitude_pack_chan(s, c, channel, &m, bootMs, roll, pitch, yaw, 0.01f, -0.02f, 0.083f);
            break;
        case Kind::GlobalPosition:
            (void) mavlink_msg_global_position_int_pack_chan(s, c, channel, &m, bootMs, lat, lon, 518000, 30000, vx, vy, 0, headingCdeg);
            break;
        case Kind::LocalPosition:
            (void) mavlink_msg_local_position_ned_pack_chan(s, c, channel, &m, bootMs, float(north), float(east), -30.0f, vx / 100.0f,
                                                            vy / 100.0f, 0.0f);
            break;
        case Kind::VfrHud:
            (void) mavlink_msg_vfr_hud_pack_chan(s, c, channel, &m, 5.2f, 5.0f, int16_t(headingCdeg / 100), 45, 518.0f, float(0.1 * std::sin(t)));
            break;
        case Kind::RawImu:
            (void) mavlink_msg_raw_imu_pack_chan(s, c, channel, &m, uint64_t(bootMs) * 1000, int16_t(12 + (bootMs % 7)), -8, -1003, 3, -2,
                                                 int16_t(bootMs % 11), 220, -45, 410, 0, 3500);
            break;
        case Kind::ServoOutput:
            (void) mavlink_msg_servo_output_raw_pack_chan(s, c, channel, &m, bootMs * 1000, 0, uint16_t(1500 + (bootMs % 40)), 1510, 1495,
                                                          1505, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            break;
        case Kind::RcChannels:
            (void) mavlink_msg_rc_channels_pack_chan(s, c, channel, &m, bootMs, 8, 1500, 1500, uint16_t(1400 + (bootMs % 20)), 1500, 1000, 1000,
                                                     1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255);
            break;
        case Kind::GpsRaw:
            (void) mavlink_msg_gps_raw_int_pack_chan(s, c, channel, &m, uint64_t(bootMs) * 1000, GPS_FIX_TYPE_3D_FIX, lat, lon, 518000, 80, 120,
                                                     500, headingCdeg, 14, 0, 0, 0, 0, 0, 0);
            break;
        case Kind::NavController:
            (void) mavlink_msg_nav_controller_output_pack_chan(s, c, channel, &m, roll * 57.3f, pitch * 57.3f, int16_t(headingCdeg / 100),
                                                               int16_t(headingCdeg / 100), 60, 0.1f, 0.0f, 0.2f);
            break;
        case Kind::SysStatus: {
            const uint32_t sensors = MAV_SYS_STATUS_SENSOR_3D_GYRO | MAV_SYS_STATUS_SENSOR_3D_ACCEL | MAV_SYS_STATUS_SENSOR_3D_MAG
                                     | MAV_SYS_STATUS_SENSOR_ABSOLUTE_PRESSURE | MAV_SYS_STATUS_SENSOR_GPS | MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS;
            (void) mavlink_msg_sys_status_pack_chan(s, c, channel, &m, sensors, sensors, sensors, 250, uint16_t(voltage * 1000), 1200,
                                                    int8_t(std::max(0.0, 95 - t / 20)), 0, 0, 0, 0, 0, 0, 0, 0, 0);
            break;
        }
        case Kind::BatteryStatus: {
            uint16_t cells[10];
            std::fill(std::begin(cells), std::end(cells), UINT16_MAX);
            cells[0] = uint16_t(voltage * 1000);
            const uint16_t cellsExt[4] = {0, 0, 0, 0};
            (void) mavlink_msg_battery_status_pack_chan(s, c, channel, &m, 0, MAV_BATTERY_FUNCTION_ALL, MAV_BATTERY_TYPE_LIPO, 2500, cells, 1200,
                                                        int32_t(t * 3), -1, int8_t(std::max(0.0, 95 - t / 20)), 0,
                                                        MAV_BATTERY_CHARGE_STATE_OK, cellsExt, 0, 0);
            break;
        }
        case Kind::Vibration:
            (void) mavlink_msg_vibration_pack_chan(s, c, channel, &m, uint64_t(bootMs) * 1000, float(3 + std::sin(t)), 3.5f, 4.2f, 0, 0, 0);
            break;
        case Kind::ExtendedSysState:
            (void) mavlink_msg_extended_sys_state_pack_chan(s, c, channel, &m, MAV_VTOL_STATE_UNDEFINED, MAV_LANDED_STATE_IN_AIR);
            break;
        case Kind::ScaledPressure:
            (void) mavlink_msg_scaled_pressure_pack_chan(s, c, channel, &m, bootMs, float(955.0 + 0.01 * std::sin(t)), 0.0f, 3500, 0);
            break;
        case Kind::SystemTime:
            (void) mavlink_msg_system_time_pack_chan(s, c, channel, &m, uint64_t(1700000000000000ULL + uint64_t(sentMonotonic * 1e6)), bootMs);
            break;
        case Kind::MissionCurrent:
            (void) mavlink_msg_mission_current_pack_chan(s, c, channel, &m, 0, 0, MISSION_STATE_NO_MISSION, 0, 0, 0, 0);
            break;
        }
        vehicle.next = (vehicle.next + 1) % cycle.size();
    }
    // The vehicle's own sequence, whatever the packing channel counted.
    m.seq = vehicle.sequence->fetch_add(1, std::memory_order_relaxed);
    m.checksum = mavlink_compute_message_checksum(&m);
}

double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void sleepUntil(double monotonic)
{
    timespec ts{};
    ts.tv_sec = time_t(monotonic);
    ts.tv_nsec = long((monotonic - double(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

/// Streams the vehicles' telemetry from a thread of its own: the k-th datagram of all of them
/// leaves at start + k / total rate (vehicles in turn), one message per datagram.
class TelemetryStream
{
public:
    TelemetryStream(std::vector<StreamingVehicle> vehicles, double ratePerVehicle, uint16_t stationPort, uint8_t channel)
        : _vehicles(std::move(vehicles))
        , _rate(ratePerVehicle * double(_vehicles.size()))
        , _stationPort(stationPort)
        , _channel(channel)
    {
    }
    ~TelemetryStream() { stop(); }

    void start()
    {
        _thread = std::thread([this]() { _run(); });
    }
    void stop()
    {
        _stopping = true;
        if (_thread.joinable()) {
            _thread.join();
        }
    }
    quint64 sent() const { return _sent.load(); }

    /// Has the vehicles land and take off again when `rearm` (a disarmed heartbeat each, then an
    /// armed one), then replays `seconds` of their flight (a position a second of flight each,
    /// about kReplayRate a second in all, heartbeats going on) before the stream goes on from
    /// where the flight has got to. Returns once done: the positions replayed.
    quint64 flyFor(bool rearm, int seconds)
    {
        const quint64 before = _replayed.load();
        _rearm = rearm;
        _replaySeconds = std::max(0, seconds);
        _replayAsked = true;
        while (_replayAsked.load() && !_stopping.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return _replayed.load() - before;
    }

private:
    bool _send(StreamingVehicle &vehicle, const mavlink_message_t &message, const sockaddr_in &station)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        if (::sendto(vehicle.descriptor, buffer, length, 0, reinterpret_cast<const sockaddr *>(&station), sizeof(station)) == length) {
            _sent.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        return false;
    }

    /// Every vehicle's heartbeat now.
    void _heartbeats(const std::vector<Kind> &cycle, double t, const sockaddr_in &station)
    {
        for (StreamingVehicle &vehicle : _vehicles) {
            mavlink_message_t message{};
            vehicle.heartbeatNow->store(true);
            packNext(vehicle, cycle, t, monotonicSeconds(), _channel, message);
            (void) _send(vehicle, message, station);
        }
    }

    /// The replay asked for by flyFor, from flight time t; returns the seconds of flight replayed.
    double _replay(const std::vector<Kind> &cycle, double t, const sockaddr_in &station)
    {
        if (_rearm.load()) {
            for (const bool armed : {false, true}) {
                for (StreamingVehicle &vehicle : _vehicles) {
                    vehicle.armed = armed;
                }
                _heartbeats(cycle, t, station);
            }
        }
        const int seconds = _replaySeconds.load();
        const double started = monotonicSeconds();
        double lastHeartbeats = started;
        quint64 sent = 0;
        for (int second = 1; second <= seconds && !_stopping.load(); ++second) {
            for (StreamingVehicle &vehicle : _vehicles) {
                mavlink_message_t message{};
                packNext(vehicle, cycle, t + second, monotonicSeconds(), _channel, message, true);
                if (_send(vehicle, message, station)) {
                    _replayed.fetch_add(1);
                }
                ++sent;
            }
            const double now = monotonicSeconds();
            if (now - lastHeartbeats >= 0.5) {
                lastHeartbeats = now;
                _heartbeats(cycle, t + second, station);
            }
            sleepUntil(started + double(sent) / kReplayRate);
        }
        return double(seconds);
    }

    void _run()
    {
        // Wake-ups to the microsecond, not to the default 50 µs slack.
        (void) prctl(PR_SET_TIMERSLACK, 1UL);
        const std::vector<Kind> cycle = mixCycle();
        sockaddr_in station{};
        station.sin_family = AF_INET;
        station.sin_port = htons(_stationPort);
        station.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        double begin = monotonicSeconds();
        // Flight time replayed ahead of the clock.
        double replayed = 0;
        quint64 index = 0;
        while (!_stopping.load(std::memory_order_relaxed)) {
            if (_replayAsked.load()) {
                const double started = monotonicSeconds();
                replayed += _replay(cycle, std::max(0.0, started - begin) + replayed, station);
                // The stream goes on at its rate from here, not making up for the replay's time.
                begin += monotonicSeconds() - started;
                _replayAsked = false;
            }
            const double due = begin + double(index) / _rate;
            if (monotonicSeconds() < due) {
                sleepUntil(due);
            }
            StreamingVehicle &vehicle = _vehicles[index % _vehicles.size()];
            mavlink_message_t message{};
            packNext(vehicle, cycle, due - begin + replayed, due, _channel, message);
            (void) _send(vehicle, message, station);
            ++index;
        }
    }

    static constexpr double kReplayRate = 20000;
    std::atomic<bool> _replayAsked{false};
    std::atomic<bool> _rearm{false};
    std::atomic<int> _replaySeconds{0};
    std::atomic<quint64> _replayed{0};

    std::vector<StreamingVehicle> _vehicles;
    double _rate = 0;
    uint16_t _stationPort = 0;
    uint8_t _channel = 0;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    std::atomic<quint64> _sent{0};
};

// ---------------------------------------------------------------------------------------------
// The vehicle host: this executable started with
//   --vehicle-host <station port> <first system id> <vehicles> <messages per second per vehicle>
//                  [<mission items> <parameters> <lost> <pack> <log bytes> <lost percent>
//                   <fence vertices> <rally points> <still>]
// Scripted vehicles answer the program's requests on the main thread; the stream runs beside
// them. Standard input takes "count" (answered with the datagrams sent so far), "commands <MAV_CMD>"
// (answered with "commands <tries received> <vehicles reached> <most tries at one vehicle>
// <latest first arrival>", the last in monotonic microseconds, 0 while none), "fly <seconds>
// [rearm]" (answered with "flown <positions>", see TelemetryStream::flyFor) and "quit".

/// A flown copter's parameters: its radio's sticks mapped and calibrated, its accelerometers and
/// compass calibrated, so the program finds its setup complete and shows no setup notice.
void addCalibratedCopterParameters(ScriptedVehicleParameters &parameters)
{
    constexpr int channels[] = {1, 2, 3, 4};
    const char *const maps[] = {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_THROTTLE", "RCMAP_YAW"};
    for (int i = 0; i < 4; ++i) {
        parameters.addParameter(QLatin1String(maps[i]), MAV_PARAM_TYPE_INT8, channels[i]);
        parameters.addParameter(QStringLiteral("RC%1_MIN").arg(channels[i]), MAV_PARAM_TYPE_INT16, 982 + i);
        parameters.addParameter(QStringLiteral("RC%1_MAX").arg(channels[i]), MAV_PARAM_TYPE_INT16, 2006 - i);
        parameters.addParameter(QStringLiteral("RC%1_TRIM").arg(channels[i]), MAV_PARAM_TYPE_INT16, i == 2 ? 982 : 1494 + i);
    }
    parameters.addParameter(QStringLiteral("INS_ACCOFFS_X"), MAV_PARAM_TYPE_REAL32, 0.0712f);
    parameters.addParameter(QStringLiteral("INS_ACCOFFS_Y"), MAV_PARAM_TYPE_REAL32, -0.1385f);
    parameters.addParameter(QStringLiteral("INS_ACCOFFS_Z"), MAV_PARAM_TYPE_REAL32, 0.2214f);
    parameters.addParameter(QStringLiteral("COMPASS_DEV_ID"), MAV_PARAM_TYPE_INT32, 97539);
    parameters.addParameter(QStringLiteral("COMPASS_USE"), MAV_PARAM_TYPE_INT8, 1);
    parameters.addParameter(QStringLiteral("COMPASS_OFS_X"), MAV_PARAM_TYPE_INT16, 41);
    parameters.addParameter(QStringLiteral("COMPASS_OFS_Y"), MAV_PARAM_TYPE_INT16, -87);
    parameters.addParameter(QStringLiteral("COMPASS_OFS_Z"), MAV_PARAM_TYPE_INT16, 112);
    parameters.addDefaultParameters(80);
}

int runVehicleHost(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 6) {
        return 2;
    }
    const quint16 stationPort = quint16(QByteArray(argv[2]).toUInt());
    const uint32_t firstId = QByteArray(argv[3]).toUInt();
    const int count = QByteArray(argv[4]).toInt();
    const double rate = QByteArray(argv[5]).toDouble();
    const int missionItems = (argc > 6) ? QByteArray(argv[6]).toInt() : 5;
    // The first vehicle's parameters on a lossy link: <parameters> more of them, every <lost>th
    // one lost once (a list entry, or the burst packet of the parameter pack at that place when
    // the pack is served over MAVLink FTP, <pack> 1; <pack> 2 as 1, the FTP session lost once
    // as well, halfway through the pack's bursts).
    const int extraParameters = (argc > 7) ? QByteArray(argv[7]).toInt() : 0;
    const int lostEvery = (argc > 8) ? QByteArray(argv[8]).toInt() : 0;
    const int packMode = (argc > 9) ? QByteArray(argv[9]).toInt() : 0;
    const bool packOverFtp = packMode != 0;
    const bool packSessionLost = packMode == 2;
    // The first vehicle on the ground, disarmed, holding one onboard log of <log bytes> served
    // over the log messages, <lost percent> of each request's LOG_DATA packets lost.
    const int logBytes = (argc > 10) ? QByteArray(argv[10]).toInt() : 0;
    const double logLoss = (argc > 11) ? QByteArray(argv[11]).toDouble() / 100.0 : 0.0;
    // The first vehicle's geofence (one polygon of <fence vertices>) and rally points.
    const int fenceVertices = (argc > 12) ? QByteArray(argv[12]).toInt() : 0;
    const int rallyPoints = (argc > 13) ? QByteArray(argv[13]).toInt() : 0;
    // <still> 1: every vehicle on the ground, disarmed, its values as at the start (nothing on the
    // map moves), its telemetry streaming at the same rate.
    const bool still = (argc > 14) && (QByteArray(argv[14]).toInt() == 1);

    std::vector<std::unique_ptr<ScriptedVehicle>> scripted;
    std::vector<StreamingVehicle> streaming;
    qint64 rtcmBytes = 0;
    // Per plan type (mission, fence, rally): the last download's time as the vehicle sees it,
    // from the station's request for the list to its acknowledgement; and the upload's, from the
    // station's MISSION_COUNT to its last item (the vehicle's MISSION_ACK goes as that item is
    // taken in, before messageReceived).
    constexpr int planTypes = 3;
    std::array<QElapsedTimer, planTypes> downloadTimer;
    std::array<double, planTypes> downloadMs{-1, -1, -1};
    std::array<QElapsedTimer, planTypes> uploadTimer;
    std::array<double, planTypes> uploadMs{-1, -1, -1};
    std::array<int, planTypes> uploadCount{0, 0, 0};
    QElapsedTimer parametersTimer;
    double parametersMs = -1;
    int parameterReReads = 0;
    QSet<int> parametersLost;
    // The log's download as the vehicle sees it: from the first packet sent (the first
    // LOG_REQUEST_DATA's answer) until every packet of the log was sent at least once.
    QElapsedTimer logTimer;
    double logMs = -1;
    int logRequests = 0;
    QSet<uint32_t> logOffsetsSent;
    // Per vehicle and command: the tries received and the monotonic time of the first.
    struct Arrivals {
        int tries = 0;
        double firstMonotonic = 0;
    };
    std::vector<QHash<uint16_t, Arrivals>> arrivals(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        ScriptedVehicle::Options options;
        options.systemId = firstId + uint32_t(i);
        options.heartbeatIntervalMs = 0;  // the stream carries the heartbeats
        options.sharedSequence = std::make_shared<std::atomic<uint8_t>>(0);
        auto vehicle = std::make_unique<ScriptedVehicle>(options);
        (void) ScriptedVehicleCommands::install(*vehicle);
        (void) ScriptedVehicleMessages::install(*vehicle);
        (void) ScriptedVehicleAutopilot::install(*vehicle);
        ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(*vehicle);
        addCalibratedCopterParameters(*parameters);
        ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(*vehicle);
        ftp->servesParameterPack = (i == 0) && packOverFtp;
        if ((i == 0) && (extraParameters > 0)) {
            for (int p = 0; p < extraParameters; ++p) {
                parameters->addParameter(QStringLiteral("BENCH_P%1").arg(p), MAV_PARAM_TYPE_REAL32, float(p) * 0.5f);
            }
        }
        // The pack is built once here for its size (20 000 parameters take a while).
        const qsizetype packBytes = ((i == 0) && packOverFtp && (packSessionLost || (lostEvery > 0))) ? parameters->packFile(true).size() : 0;
        if ((i == 0) && packSessionLost) {
            ftp->loseSessionAfterBytes = packBytes / 2;
        }
        if ((i == 0) && (lostEvery > 0)) {
            if (packOverFtp) {
                const int packPackets = int(packBytes / qsizetype(sizeof(MavlinkFTP::Request::data))) + 1;
                for (int packet = lostEvery - 1; packet < packPackets; packet += lostEvery) {
                    ftp->dropBurstOffsets.insert(uint32_t(packet) * uint32_t(sizeof(MavlinkFTP::Request::data)));
                }
            } else {
                for (int index = lostEvery - 1; index < parameters->count(); index += lostEvery) {
                    parameters->dropOnce.insert(index);
                    parametersLost.insert(index);
                }
            }
        }
        ScriptedVehicleMission *plans = ScriptedVehicleMission::install(*vehicle);
        // MOX_BENCH_MISSION_LAYOUT=survey lays the mission out as a survey's grid (a large mission
        // of real shape) instead of a line away from the vehicle.
        if (qEnvironmentVariable("MOX_BENCH_MISSION_LAYOUT") == QLatin1String("survey")) {
            plans->addSurvey(missionItems);
        } else {
            plans->addWaypoints(missionItems);
        }
        if ((i == 0) && (fenceVertices > 0)) {
            plans->setFencePolygon(fenceVertices);
        }
        if ((i == 0) && (rallyPoints > 0)) {
            plans->setRallyPoints(rallyPoints);
        }
        if ((i == 0) && (logBytes > 0)) {
            ScriptedVehicleLogs *logs = ScriptedVehicleLogs::install(*vehicle);
            logs->addRandomLog(uint32_t(logBytes), 1714557600, 7);
            logs->tickMs = 1;
            logs->packetsPerTick = 20;
            logs->dropRatio = logLoss;
            logs->dropMinimumChunks = 0;
            const int packets = (logBytes + int(ScriptedVehicleLogs::chunkSize) - 1) / int(ScriptedVehicleLogs::chunkSize);
            logs->onDataSent = [&logTimer, &logMs, &logOffsetsSent, packets](uint16_t, uint32_t offset) {
                if (!logTimer.isValid() && (logMs < 0)) {
                    logTimer.start();  // the first request's first packet
                }
                if (logTimer.isValid() && (offset < uint32_t(packets) * ScriptedVehicleLogs::chunkSize)) {
                    logOffsetsSent.insert(offset);
                    if (logOffsetsSent.size() == packets) {
                        logMs = logTimer.nsecsElapsed() / 1e6;
                        logTimer.invalidate();
                    }
                }
            };
            (void) QObject::connect(vehicle.get(), &ScriptedVehicle::messageReceived, &application, [&logRequests](const mavlink_message_t &message) {
                if (message.msgid == MAVLINK_MSG_ID_LOG_REQUEST_DATA) {
                    ++logRequests;
                }
            });
        }
        // The plans' transfers as the vehicle sees them (the first vehicle's).
        if (i == 0) {
            (void) QObject::connect(vehicle.get(), &ScriptedVehicle::messageReceived, &application, [&downloadTimer, &downloadMs](const mavlink_message_t &message) {
                if (message.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_LIST) {
                    const int type = mavlink_msg_mission_request_list_get_mission_type(&message);
                    if (type < planTypes) {
                        downloadTimer[size_t(type)].start();
                    }
                } else if (message.msgid == MAVLINK_MSG_ID_MISSION_ACK) {
                    const int type = mavlink_msg_mission_ack_get_mission_type(&message);
                    if ((type < planTypes) && downloadTimer[size_t(type)].isValid()) {
                        downloadMs[size_t(type)] = downloadTimer[size_t(type)].nsecsElapsed() / 1e6;
                        downloadTimer[size_t(type)].invalidate();
                    }
                }
            });
            (void) QObject::connect(vehicle.get(), &ScriptedVehicle::messageReceived, &application, [&uploadTimer, &uploadMs, &uploadCount](const mavlink_message_t &message) {
                if (message.msgid == MAVLINK_MSG_ID_MISSION_COUNT) {
                    const int type = mavlink_msg_mission_count_get_mission_type(&message);
                    if (type < planTypes) {
                        uploadCount[size_t(type)] = mavlink_msg_mission_count_get_count(&message);
                        uploadMs[size_t(type)] = -1;
                        uploadTimer[size_t(type)].start();
                    }
                } else if (message.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) {
                    const int type = mavlink_msg_mission_item_int_get_mission_type(&message);
                    if ((type < planTypes) && uploadTimer[size_t(type)].isValid()
                        && int(mavlink_msg_mission_item_int_get_seq(&message)) == uploadCount[size_t(type)] - 1) {
                        uploadMs[size_t(type)] = uploadTimer[size_t(type)].nsecsElapsed() / 1e6;
                        uploadTimer[size_t(type)].invalidate();
                    }
                }
            });
            // The parameters' download as the vehicle sees it: from the first request (the
            // pack's opening, or the list's request) to the last lost parameter read again, or
            // to the sessions reset at the pack's end.
            (void) QObject::connect(vehicle.get(), &ScriptedVehicle::messageReceived, &application,
                                    [&parametersTimer, &parametersMs, &parameterReReads, &parametersLost, packOverFtp](const mavlink_message_t &message) {
                if (message.msgid == MAVLINK_MSG_ID_PARAM_REQUEST_LIST && !packOverFtp && !parametersTimer.isValid() && (parametersMs < 0)) {
                    parametersTimer.start();
                } else if (message.msgid == MAVLINK_MSG_ID_PARAM_REQUEST_READ && parametersTimer.isValid()) {
                    ++parameterReReads;
                    if (parametersLost.remove(mavlink_msg_param_request_read_get_param_index(&message)) && parametersLost.isEmpty()) {
                        parametersMs = parametersTimer.nsecsElapsed() / 1e6;
                        parametersTimer.invalidate();
                    }
                } else if (message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL && packOverFtp) {
                    mavlink_file_transfer_protocol_t ftpMessage;
                    mavlink_msg_file_transfer_protocol_decode(&message, &ftpMessage);
                    MavlinkFTP::Request request;
                    std::memcpy(&request, ftpMessage.payload, sizeof(request));
                    if (request.hdr.opcode == MavlinkFTP::kCmdOpenFileRO && !parametersTimer.isValid() && (parametersMs < 0)) {
                        parametersTimer.start();
                    } else if (request.hdr.opcode == MavlinkFTP::kCmdReadFile) {
                        ++parameterReReads;
                    } else if (request.hdr.opcode == MavlinkFTP::kCmdResetSessions && parametersTimer.isValid()) {
                        parametersMs = parametersTimer.nsecsElapsed() / 1e6;
                        parametersTimer.invalidate();
                    }
                }
            });
        }
        vehicle->setArmed(!still && !((i == 0) && (logBytes > 0)));
        if (!vehicle->startUdp(stationPort)) {
            return 3;
        }
        (void) QObject::connect(vehicle.get(), &ScriptedVehicle::messageReceived, &application, [&arrivals, &rtcmBytes, i](const mavlink_message_t &message) {
            if (message.msgid == MAVLINK_MSG_ID_GPS_RTCM_DATA) {
                rtcmBytes += mavlink_msg_gps_rtcm_data_get_len(&message);
                return;
            }
            uint16_t command = 0;
            if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
                command = mavlink_msg_command_long_get_command(&message);
            } else if (message.msgid == MAVLINK_MSG_ID_COMMAND_INT) {
                command = mavlink_msg_command_int_get_command(&message);
            } else {
                return;
            }
            Arrivals &entry = arrivals[size_t(i)][command];
            if (entry.tries++ == 0) {
                entry.firstMonotonic = monotonicSeconds();
            }
        });
        QUdpSocket *socket = vehicle->findChild<QUdpSocket *>();
        if (!socket) {
            return 4;
        }
        streaming.push_back(StreamingVehicle{options.systemId, int(socket->socketDescriptor()), options.sharedSequence});
        streaming.back().armed = vehicle->armed();
        streaming.back().still = still;
        scripted.push_back(std::move(vehicle));
    }
    const uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    if (mavlink_status_t *status = mavlink_get_channel_status(channel)) {
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    TelemetryStream stream(streaming, rate, stationPort, channel);
    stream.start();

    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    (void) QObject::connect(&input, &QSocketNotifier::activated, &application, [&]() {
        char buffer[256];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (length <= 0) {
            application.quit();
            return;
        }
        pending.append(buffer, length);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "count") {
                out << "sent " << stream.sent() << Qt::endl;
            } else if (command == "rtcm") {
                out << "rtcm " << rtcmBytes << Qt::endl;
            } else if (command == "mission" || command.startsWith("mission ")) {
                const int type = std::clamp(command.mid(8).toInt(), 0, planTypes - 1);
                out << "mission " << downloadMs[size_t(type)] << Qt::endl;
            } else if (command == "upload" || command.startsWith("upload ")) {
                const int type = std::clamp(command.mid(7).toInt(), 0, planTypes - 1);
                out << "upload " << uploadMs[size_t(type)] << ' ' << uploadCount[size_t(type)] << Qt::endl;
            } else if (command == "logs") {
                out << "logs " << logMs << ' ' << logRequests << Qt::endl;
            } else if (command == "parameters") {
                out << "parameters " << parametersMs << ' ' << parameterReReads << Qt::endl;
            } else if (command.startsWith("commands ")) {
                const uint16_t id = uint16_t(command.mid(9).toUInt());
                int tries = 0;
                int reached = 0;
                int most = 0;
                double latestFirst = 0;
                for (const auto &table : arrivals) {
                    const Arrivals entry = table.value(id);
                    tries += entry.tries;
                    most = std::max(most, entry.tries);
                    if (entry.tries > 0) {
                        ++reached;
                        latestFirst = std::max(latestFirst, entry.firstMonotonic);
                    }
                }
                out << "commands " << tries << ' ' << reached << ' ' << most << ' ' << qint64(latestFirst * 1e6) << Qt::endl;
            } else if (command.startsWith("mode ")) {
                // "mode <system id> <custom mode>": that vehicle's heartbeats carry the mode from
                // a heartbeat sent at once; answered with "mode <its send time>" (monotonic µs;
                // -1 for an unknown vehicle or when the stream sent none within a second).
                const QList<QByteArray> fields = command.split(' ');
                const uint32_t id = fields.value(1).toUInt();
                const uint32_t mode = fields.value(2).toUInt();
                qint64 sentUs = -1;
                for (StreamingVehicle &vehicle : streaming) {
                    if (vehicle.systemId != id) {
                        continue;
                    }
                    const double before = vehicle.modeSent->load();
                    vehicle.customMode->store(mode);
                    vehicle.heartbeatNow->store(true);
                    const double deadline = monotonicSeconds() + 1.0;
                    while ((vehicle.modeSent->load() == before) && (monotonicSeconds() < deadline)) {
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    if (vehicle.modeSent->load() != before) {
                        sentUs = qint64(vehicle.modeSent->load() * 1e6);
                    }
                }
                out << "mode " << sentUs << Qt::endl;
            } else if (command.startsWith("fly ")) {
                // "fly <seconds> [rearm]": see TelemetryStream::flyFor; answered with "flown
                // <positions replayed>" once done.
                const QList<QByteArray> fields = command.split(' ');
                const quint64 positions = stream.flyFor(fields.value(2) == "rearm", fields.value(1).toInt());
                out << "flown " << positions << Qt::endl;
            } else if (command == "quit") {
                application.quit();
            }
        }
    });
    const int result = application.exec();
    stream.stop();
    return result;
}

// ---------------------------------------------------------------------------------------------
// The program under measurement.
using BenchProgramProcess::Program;
using BenchProgramProcess::freeUdpPort;
using BenchProgramProcess::processCpuSeconds;
using BenchProgramProcess::guiThreadCpuSeconds;
using BenchProgramProcess::statCpuSeconds;
using BenchProgramProcess::udpPortFree;
using BenchEventLoopWait::pause;
using BenchEventLoopWait::waitUntil;

/// The bare client's port: MOX_BARE_UDP_PORT when set (a packet capture of its transfer beside
/// the program's), else a free one.
quint16 bareClientPort()
{
    return qEnvironmentVariableIsSet("MOX_BARE_UDP_PORT") ? quint16(qEnvironmentVariableIntValue("MOX_BARE_UDP_PORT")) : freeUdpPort();
}



constexpr int vehiclesPerHost = 50;
constexpr int settleMs = 3000;
constexpr int idleWindowMs = 10000;
constexpr int idleWindows = 5;
constexpr int windowMs = 10000;

/// BM_Program's window of traffic: MOX_PROGRAM_WINDOW_S seconds where it is set, windowMs otherwise.
int trafficWindowMs()
{
    const int seconds = qEnvironmentVariableIntValue("MOX_PROGRAM_WINDOW_S");
    return (seconds > 0) ? seconds * 1000 : windowMs;
}

using BenchStatistics::mean;
using BenchStatistics::median;

/// Starts `program`: false, and the run skipped, where it did not start.
bool startProgram(benchmark::State &state, Program &program)
{
    if (!program.start()) {
        const std::string why = program.failure.isEmpty() ? std::string("the program did not start") : program.failure.toStdString();
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

/// Waits until `vehicles` connect sequences have finished: false, and the run skipped, where they
/// did not (or the program ended).
bool awaitConnects(benchmark::State &state, const Program &program, int vehicles)
{
    if (!waitUntil([&]() { return program.connectsFinished >= vehicles || !program.running(); }, 300000) || !program.running()) {
        state.SkipWithError(vehicles > 1 ? "the connect sequences did not finish" : "the connect sequence did not finish");
        return false;
    }
    return true;
}

/// The program's share of one core and its GUI thread's, as it is now: the median of `windows`
/// windows over `ms` together, so that work done once (a cache tidied, a view made late) falls in
/// one of them and is not taken for the program's steady share.
struct Shares {
    double process = 0;
    double gui = 0;
};
Shares sharesOver(const Program &program, int ms, int windows)
{
    std::vector<double> process;
    std::vector<double> gui;
    for (int i = 0; i < windows; ++i) {
        const double processStart = program.cpuSeconds();
        const double guiStart = program.guiCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        pause(ms / windows);
        const double seconds = timer.nsecsElapsed() / 1e9;
        process.push_back((program.cpuSeconds() - processStart) / seconds);
        gui.push_back((program.guiCpuSeconds() - guiStart) / seconds);
    }
    return {median(process), median(gui)};
}

/// The vehicle host's arguments from its mission on for a plan of `items` items of `planType`:
/// the mission itself, or a mission of five items beside a geofence polygon of that many vertices
/// or that many rally points.
struct HostPlan {
    int missionItems = 5;
    QStringList more;
};
HostPlan hostPlanArguments(MAV_MISSION_TYPE planType, int items)
{
    if (planType == MAV_MISSION_TYPE_MISSION) {
        return {items, {}};
    }
    const bool fence = (planType == MAV_MISSION_TYPE_FENCE);
    // No extra parameters, none lost, no pack, no log; then the fence and the rally points.
    return {5, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                QString::number(fence ? items : 0), QString::number(fence ? 0 : items)}};
}

/// A connect sequence's cost to the GUI thread: started and settled, the program's idle GUI share
/// is taken over 2 s; from then on (the vehicle started next) the GUI thread's CPU is counted,
/// that idle share over the time taken off.
class ConnectCost
{
public:
    /// Starts and settles `program`: false, and the run skipped, where it did not start.
    bool start(benchmark::State &state, Program &program)
    {
        if (!startProgram(state, program)) {
            return false;
        }
        pause(5000);
        _program = &program;
        _idleGuiShare = sharesOver(program, 2000, 1).gui;
        _guiStart = program.guiCpuSeconds();
        _timer.start();
        return true;
    }
    /// Seconds since the count began.
    double seconds() const { return _timer.nsecsElapsed() / 1e9; }
    /// The GUI thread's CPU seconds over `seconds` since the count began, above the idle share.
    double guiCpuAboveIdle(double seconds) const { return _program->guiCpuSeconds() - _guiStart - _idleGuiShare * seconds; }

private:
    const Program *_program = nullptr;
    double _idleGuiShare = 0;
    double _guiStart = 0;
    QElapsedTimer _timer;
};

void BM_Program(benchmark::State &state)
{
    const int vehicles = int(state.range(0));
    const double rate = double(state.range(1));
    for (auto _ : state) {
        Program program;
        if (!startProgram(state, program)) {
            return;
        }
        // The idle program: the fly view shown, no vehicle.
        pause(5000);
        const Shares idle = sharesOver(program, idleWindowMs, idleWindows);
        const double idleShare = idle.process;
        const double idleGuiShare = idle.gui;

        std::vector<std::unique_ptr<BenchVehicleHostProcess>> hosts;
        for (int first = 0; first < vehicles; first += vehiclesPerHost) {
            hosts.push_back(std::make_unique<BenchVehicleHostProcess>());
            if (!hosts.back()->start(QCoreApplication::applicationFilePath(), program.port, quint32(first + 1), std::min(vehiclesPerHost, vehicles - first), rate)) {
                state.SkipWithError("a vehicle host did not start");
                return;
            }
        }
        if (!awaitConnects(state, program, vehicles)) {
            return;
        }
        pause(settleMs);

        const auto sentByAll = [&hosts]() {
            qint64 total = 0;
            for (const auto &host : hosts) {
                total += host->sent();
            }
            return total;
        };
        const qint64 sentStart = sentByAll();
        const double cpuStart = program.cpuSeconds();
        const double guiStart = program.guiCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        pause(trafficWindowMs());
        const double cpu = program.cpuSeconds() - cpuStart;
        const double gui = program.guiCpuSeconds() - guiStart;
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 sent = sentByAll() - sentStart;
        const double share = cpu / seconds - idleShare;
        const double guiShare = gui / seconds;

        state.SetIterationTime(seconds);
        state.counters["core_pct"] = share * 100.0;
        state.counters["idle_core_pct"] = idleShare * 100.0;
        state.counters["cpu_us_per_msg"] = (sent > 0) ? share * seconds / double(sent) * 1e6 : 0.0;
        state.counters["msgs_per_s"] = double(sent) / seconds;
        state.counters["gui_core_pct"] = guiShare * 100.0;
        state.counters["gui_idle_core_pct"] = idleGuiShare * 100.0;
        state.counters["gui_us_per_msg"] = (sent > 0) ? (guiShare - idleGuiShare) * seconds / double(sent) * 1e6 : 0.0;
    }
}

/// Where the benchmark may run on three CPUs or more, the last of them is kept for a sender and
/// the program's threads go to the others (threads it makes later inherit that), so that a busy
/// sender does not share the program's cores: the Python sender takes about half a core at
/// 10 000 messages a second, and beside it on the same cores the program's own share rose by
/// about a tenth. Returns that CPU, or -1 where there are fewer (nothing moved).
int keepCpuForSender(qint64 programPid)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if ((sched_getaffinity(0, sizeof(allowed), &allowed) != 0) || (CPU_COUNT(&allowed) < 3)) {
        return -1;
    }
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            last = cpu;
        }
    }
    CPU_CLR(last, &allowed);
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(programPid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        (void) sched_setaffinity(pid_t(task.toInt()), sizeof(allowed), &allowed);
    }
    return last;
}

/// The same share per message with a sender of another implementation: telemetry_sender.py
/// (Python, written from the public frame format and the message definitions) streams one
/// copter's telemetry at ArduPilot's usual relative stream rates, one frame a datagram, and
/// answers nothing (the program's connect sequence keeps asking). <heartbeat at 1 Hz> 0 scales the
/// heartbeat with the other streams, as a sender scaling the whole mix does. <mix> 1 streams
/// BM_Program's own mix of messages instead of ArduPilot's.
///   BM_ProgramIndependentSender/<messages per second>/<heartbeat at 1 Hz>/<mix>
void BM_ProgramIndependentSender(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const bool heartbeatOnceASecond = state.range(1) != 0;
    const bool benchmarkMix = state.range(2) != 0;
    for (auto _ : state) {
        Program program;
        if (!startProgram(state, program)) {
            return;
        }
        pause(5000);
        const Shares idle = sharesOver(program, idleWindowMs, idleWindows);
        const int windowMs = trafficWindowMs();
        QProcess sender;
        sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral(MOX_SOURCE_DIR "/bench/Main/telemetry_sender.py"), QString::number(program.port), QString::number(rate),
                              QString::number((settleMs + windowMs) / 1000.0 + 5.0)};
        if (heartbeatOnceASecond) {
            arguments.append(QStringLiteral("--heartbeat-1hz"));
        }
        if (benchmarkMix) {
            arguments.append({QStringLiteral("--mix"), QStringLiteral("benchmark")});
        }
        sender.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!sender.waitForStarted(10000)) {
            state.SkipWithError("the independent sender did not start");
            return;
        }
        if (const int cpu = keepCpuForSender(program.pid()); cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            (void) sched_setaffinity(pid_t(sender.processId()), sizeof(one), &one);
        }
        pause(settleMs);
        const double cpuStart = program.cpuSeconds();
        const double guiStart = program.guiCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        pause(windowMs);
        const double cpu = program.cpuSeconds() - cpuStart;
        const double gui = program.guiCpuSeconds() - guiStart;
        const double seconds = timer.nsecsElapsed() / 1e9;
        // The sender keeps absolute time: the window's share of its messages is rate × window.
        const double sent = rate * seconds;
        const double share = cpu / seconds - idle.process;
        (void) sender.waitForFinished(30000);
        state.SetIterationTime(seconds);
        state.counters["core_pct"] = share * 100.0;
        state.counters["idle_core_pct"] = idle.process * 100.0;
        state.counters["cpu_us_per_msg"] = share * seconds / sent * 1e6;
        state.counters["gui_us_per_msg"] = (gui / seconds - idle.gui) * seconds / sent * 1e6;
        state.counters["sender_reported"] = QString::fromUtf8(sender.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1).toDouble();
    }
}

/// A mission download in the running program: one vehicle streaming its telemetry mix at 100
/// messages a second holds <items> waypoints, which the program downloads in its connect
/// sequence. Reported: the download's time as the vehicle sees it (from the request for the list
/// to the acknowledgement) and the GUI thread's CPU from the vehicle's first datagram until the
/// connect sequence finished (the idle share taken off).
///   BM_ProgramMissionDownload/<items>
/// The same for the geofence, one polygon of <vertices> vertices (the mission of five items), and
/// for <points> rally points:
///   BM_ProgramFenceDownload/<vertices>
///   BM_ProgramRallyDownload/<points>
void programPlanDownload(benchmark::State &state, MAV_MISSION_TYPE planType)
{
    const int items = int(state.range(0));
    for (auto _ : state) {
        Program program;
        ConnectCost cost;
        if (!cost.start(state, program)) {
            return;
        }
        BenchVehicleHostProcess host;
        const HostPlan plan = hostPlanArguments(planType, items);
        if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, 100, plan.missionItems, plan.more)) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        const double seconds = cost.seconds();
        const double gui = cost.guiCpuAboveIdle(seconds);
        const double downloadMs = host.missionDownloadMs(planType);
        if (downloadMs < 0) {
            state.SkipWithError("the vehicle saw no download of the plan");
            return;
        }
        state.SetIterationTime(downloadMs / 1000.0);
        state.counters["download_ms"] = downloadMs;
        state.counters["connect_s"] = seconds;
        state.counters["gui_cpu_ms"] = gui * 1000.0;
    }
}

void BM_ProgramMissionDownload(benchmark::State &state)
{
    programPlanDownload(state, MAV_MISSION_TYPE_MISSION);
}

void BM_ProgramFenceDownload(benchmark::State &state)
{
    programPlanDownload(state, MAV_MISSION_TYPE_FENCE);
}

void BM_ProgramRallyDownload(benchmark::State &state)
{
    programPlanDownload(state, MAV_MISSION_TYPE_RALLY);
}

/// The parameters' download in the running program over a lossy link: one vehicle streaming its
/// telemetry mix at 100 messages a second holds <parameters> more parameters than the usual
/// copter's and loses every <lost>th one once; the program reads the lost ones again by index
/// after the list (<pack> 0), or fills the gaps of the parameter pack's MAVLink FTP burst
/// download (<pack> 1; <pack> 2: the vehicle also loses the FTP session once halfway through the
/// pack, so that the program resets the sessions and opens the pack again), in its connect
/// sequence. Reported: the download's time as the vehicle
/// sees it (from the first request to the last lost parameter read again, or to the sessions
/// reset at the pack's end), the re-reads it received and the GUI thread's CPU as for the mission.
///   BM_ProgramParameterDownload/<parameters>/<lost>/<pack>
void BM_ProgramParameterDownload(benchmark::State &state)
{
    for (auto _ : state) {
        Program program;
        ConnectCost cost;
        if (!cost.start(state, program)) {
            return;
        }
        BenchVehicleHostProcess host;
        if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, 100, 5,
                        {QString::number(state.range(0)), QString::number(state.range(1)), QString::number(state.range(2))})) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        const double seconds = cost.seconds();
        const double gui = cost.guiCpuAboveIdle(seconds);
        const BenchVehicleHostProcess::ParameterDownload download = host.parameterDownload();
        if (download.ms < 0) {
            state.SkipWithError("the vehicle saw no parameter download end");
            return;
        }
        state.SetIterationTime(download.ms / 1000.0);
        state.counters["download_ms"] = download.ms;
        state.counters["re_reads"] = download.reReads;
        state.counters["connect_s"] = seconds;
        state.counters["gui_cpu_ms"] = gui * 1000.0;
    }
}

/// vehicle_peer.js under node, from the test peers' node modules: its JSON lines as they come.
class IndependentVehicle
{
public:
    ~IndependentVehicle()
    {
        _process.kill();
        (void) _process.waitForFinished(5000);
    }

    bool start(const QStringList &arguments)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) {
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(MOX_SOURCE_DIR "/test/npm/node_modules"));
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        (void) QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this]() {
            while (_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(_process.readLine()).object();
                for (auto it = line.constBegin(); it != line.constEnd(); ++it) {
                    _last.insert(it.key(), it.value());
                }
                if (line.contains(QStringLiteral("params"))) {
                    _params = line;
                } else if (line.contains(QStringLiteral("mission"))) {
                    _mission = line;
                }
            }
        });
        _process.start(node, QStringList{QStringLiteral(MOX_SOURCE_DIR "/bench/Main/vehicle_peer.js")} + arguments);
        return _process.waitForStarted(10000) && waitUntil([this]() { return _last.contains(QStringLiteral("port")) || _process.state() != QProcess::Running; }, 30000)
            && _last.contains(QStringLiteral("port"));
    }

    /// The parameter download's line ({"params", "reReads", "ms"}), empty before it ended.
    QJsonObject params() const { return _params; }
    /// The mission download's line ({"mission", "ms"}), empty before it ended.
    QJsonObject mission() const { return _mission; }

private:
    QProcess _process;
    QJsonObject _last;
    QJsonObject _params;
    QJsonObject _mission;
};

/// The connect sequence's parameter and mission downloads in the running program, from a vehicle
/// of another implementation (vehicle_peer.js on node-mavlink): <parameters> parameters of which
/// every <lost>th is left out of the list once (read again by index), then a mission of <items>
/// items, while that vehicle streams about 100 messages a second. Reported: each download's time
/// as the vehicle sees it, the re-reads it answered, the connect sequence's time and the GUI
/// thread's CPU over it (the idle share taken off).
///   BM_ProgramIndependentVehicle/<parameters>/<lost>/<items>
void BM_ProgramIndependentVehicle(benchmark::State &state)
{
    for (auto _ : state) {
        Program program;
        ConnectCost cost;
        if (!cost.start(state, program)) {
            return;
        }
        IndependentVehicle vehicle;
        if (!vehicle.start({QString::number(program.port), QString::number(state.range(0)), QString::number(state.range(1)),
                            QString::number(state.range(2))})) {
            state.SkipWithError("the node-mavlink vehicle did not start (node and test/npm's node_modules are needed)");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        const double seconds = cost.seconds();
        const double gui = cost.guiCpuAboveIdle(seconds);
        // The mission's acknowledgement may still be on its way when the sequence ends.
        (void) waitUntil([&]() { return !vehicle.mission().isEmpty() || state.range(2) == 0; }, 2000);
        if (vehicle.params().isEmpty()) {
            state.SkipWithError("the vehicle saw no parameter download end");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["params_ms"] = vehicle.params().value(QStringLiteral("ms")).toDouble();
        state.counters["re_reads"] = vehicle.params().value(QStringLiteral("reReads")).toDouble();
        state.counters["mission_ms"] = vehicle.mission().value(QStringLiteral("ms")).toDouble(-1);
        state.counters["connect_s"] = seconds;
        state.counters["gui_cpu_ms"] = gui * 1000.0;
    }
}

bool clickOnProgramDisplay();
bool clickOnProgramDisplay(const QString &clicks);
bool clickOnDisplay(const QString &display, const QString &x, const QString &y);
bool wheelOnDisplay(const QString &display, const QString &x, const QString &y, bool up);

/// An onboard log's download in the running program, shown on a display: one vehicle on the
/// ground (disarmed) streaming its telemetry mix at 100 messages a second holds a log of 1.29 MB
/// served over the log messages and loses <lost percent> of each request's LOG_DATA packets.
/// Once the connect sequence finished, MOX_PROGRAM_CLICK (needs MOX_PROGRAM_DISPLAY) opens the
/// Analyze view's onboard log page (its list comes at once), selects the log and starts its
/// download into the offered folder. Reported: the download's time as the vehicle sees it (from
/// the first packet it sent to the moment every packet of the log was sent at least once), the
/// LOG_REQUEST_DATA it received, the GUI thread's CPU over that time.
///   BM_ProgramLogDownload/<lost percent>
void BM_ProgramLogDownload(benchmark::State &state)
{
    constexpr int logBytes = 1290000;
    if (qEnvironmentVariable("MOX_PROGRAM_DISPLAY").isEmpty() || qEnvironmentVariable("MOX_PROGRAM_CLICK").isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY and MOX_PROGRAM_CLICK name no display and no clicks: the download starts on the log page");
        return;
    }
    for (auto _ : state) {
        Program program;
        // The log page is among the diagnostics of the advanced tools.
        program.extraSettings = QStringLiteral("\n[Drovi]\nadvancedSettings=true\n");
        if (!startProgram(state, program)) {
            return;
        }
        pause(5000);
        BenchVehicleHostProcess host;
        if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, 100, 5,
                        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString::number(logBytes), QString::number(state.range(0))})) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        pause(settleMs);
        const double guiStart = program.guiCpuSeconds();
        if (!clickOnProgramDisplay()) {
            state.SkipWithError("the clicks of MOX_PROGRAM_CLICK failed");
            return;
        }
        // The host is asked twice a second only: its thread serves the download.
        BenchVehicleHostProcess::LogDownload download;
        const QDeadlineTimer deadline(180000);
        while ((download.ms < 0) && program.running() && !deadline.hasExpired()) {
            pause(500);
            download = host.logDownload();
        }
        const double gui = program.guiCpuSeconds() - guiStart;
        if (download.ms < 0) {
            state.SkipWithError("the vehicle did not send the whole log");
            return;
        }
        state.SetIterationTime(download.ms / 1000.0);
        state.counters["download_ms"] = download.ms;
        state.counters["requests"] = download.requests;
        state.counters["gui_cpu_ms"] = gui * 1000.0;
    }
}

/// Clicks at the points of MOX_PROGRAM_CLICK ("x,y" pairs separated by ";", in the screen's
/// pixels) on the X server of MOX_PROGRAM_DISPLAY, with real pointer events (xdotool), half a
/// second apart: opens a view of the program shown there before its cost is measured.
bool clickOnProgramDisplay()
{
    return clickOnProgramDisplay(qEnvironmentVariable("MOX_PROGRAM_CLICK"));
}

/// The same for the points of <clicks>.
bool clickOnProgramDisplay(const QString &clicks)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    const QStringList points = clicks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (display.isEmpty() || points.isEmpty()) {
        return true;
    }
    for (const QString &point : points) {
        const QStringList xy = point.split(QLatin1Char(','));
        if ((xy.size() != 2) || !clickOnDisplay(display, xy[0].trimmed(), xy[1].trimmed())) {
            return false;
        }
        pause(500);
    }
    return true;
}

/// One notch of the mouse wheel at a point of the X server <display>, away from the user (`up`)
/// or towards the user (xdotool: buttons 4 and 5).
bool wheelOnDisplay(const QString &display, const QString &x, const QString &y, bool up)
{
    QProcess xdotool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(e);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), x, y, QStringLiteral("click"), up ? QStringLiteral("4") : QStringLiteral("5")});
    return xdotool.waitForFinished(10000) && (xdotool.exitCode() == 0);
}

/// One click of the left button at a point of the X server <display> (xdotool: XTest events).
bool clickOnDisplay(const QString &display, const QString &x, const QString &y)
{
    QProcess xdotool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(e);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && (xdotool.exitCode() == 0);
}

/// Relaying an NTRIP stream in the running program, beside rtklib's str2str relaying the same
/// stream: a caster of this benchmark on loopback streams RTCM at <bytes per second> to the
/// program's NTRIP client (connected at start from the saved settings), which relays it to one
/// vehicle (on the ground, streaming its telemetry mix at <messages per second>, its values
/// still) as GPS_RTCM_DATA; str2str, a
/// client of the same caster on another mountpoint, relays it as raw RTCM over TCP to a server of
/// this benchmark. In each of MOX_RELAY_ROUNDS rounds (3) three windows are alternated: the
/// stream to the program, no stream, the stream to str2str (both stay connected throughout). On a
/// display (MOX_PROGRAM_DISPLAY), MOX_PROGRAM_CLICK opens the view to measure with, at 1600x900:
/// the GPS indicator's drawer "1312,26", the RTK settings page "22,24;99,201;80,333";
/// MOX_PROGRAM_SCREENSHOTS keeps a picture of it. Reported, medians of the rounds:
///   core_pct          the program's share of one core with the stream (idle included)
///   without_core_pct  the same, the caster silent
///   relay_core_pct    the first less the second, pair by pair
///   idle_core_pct     the idle program's share (no vehicle, no stream)
///   str2str_core_pct  str2str's share of one core while it relays the stream
///   core_over_str2str the program's share with the stream over str2str's
///   frames_per_s      the frames the program drew with the stream (qt.scenegraph.time.renderloop);
///                     without_frames_per_s the same, the caster silent
///   streamed_bytes_per_s, relayed_bytes_per_s  the stream's rate and what the vehicle received
///   BM_ProgramRtcmRelay/<bytes per second>/<messages per second>
void BM_ProgramRtcmRelay(benchmark::State &state)
{
    const double bytesPerSecond = double(state.range(0));
    const double vehicleRate = double(state.range(1));
    const int rounds = qEnvironmentVariableIsSet("MOX_RELAY_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("MOX_RELAY_ROUNDS")) : 3;
    const QString str2strPath = QStandardPaths::findExecutable(QStringLiteral("str2str"));
    if (str2strPath.isEmpty()) {
        state.SkipWithError("rtklib's str2str is needed (tools/install-deps.sh)");
        return;
    }
    for (auto _ : state) {
        BenchNtripCaster caster(bytesPerSecond);
        if (!caster.listen()) {
            state.SkipWithError("the caster did not listen");
            return;
        }
        Program program;
        program.extraSettings = QStringLiteral("\n[NTRIP]\nntripServerConnectEnabled=true\nntripServerHostAddress=127.0.0.1\n"
                                               "ntripServerPort=%1\nntripMountpoint=BENCH\n")
                                    .arg(caster.port());
        program.extraEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
        if (!startProgram(state, program)) {
            return;
        }
        pause(5000);
        const double idleShare = sharesOver(program, idleWindowMs, idleWindows).process;
        if (!waitUntil([&]() { return caster.clientServed("BENCH") || !program.running(); }, 60000) || !program.running()) {
            state.SkipWithError("the program's NTRIP client did not connect");
            return;
        }

        // str2str relays the same caster's stream to a TCP server of this benchmark (its build has
        // no UDP output), as the station relays it to a vehicle; the server reads and drops it.
        QTcpServer sink;
        if (!sink.listen(QHostAddress::LocalHost, 0)) {
            state.SkipWithError("the str2str sink did not listen");
            return;
        }
        (void) QObject::connect(&sink, &QTcpServer::newConnection, &sink, [&sink]() {
            while (QTcpSocket *socket = sink.nextPendingConnection()) {
                (void) QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket]() { (void) socket->readAll(); });
            }
        });
        QProcess str2str;
        str2str.setProcessChannelMode(QProcess::MergedChannels);
        (void) QObject::connect(&str2str, &QProcess::readyRead, &str2str, [&str2str]() { (void) str2str.readAll(); });
        str2str.start(str2strPath, {QStringLiteral("-in"), QStringLiteral("ntrip://127.0.0.1:%1/STR2STR").arg(caster.port()),
                                    QStringLiteral("-out"), QStringLiteral("tcpcli://127.0.0.1:%1").arg(sink.serverPort())});
        const auto stopStr2str = qScopeGuard([&str2str]() {
            str2str.kill();
            (void) str2str.waitForFinished(5000);
        });
        if (!str2str.waitForStarted(10000) || !waitUntil([&]() { return caster.clientServed("STR2STR"); }, 30000)) {
            state.SkipWithError("str2str did not connect to the caster");
            return;
        }

        // The vehicle on the ground, disarmed, its values still (nothing on the map moves), its
        // telemetry streaming: what the view draws comes from the relay's figures.
        BenchVehicleHostProcess host;
        if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, vehicleRate, 5,
                        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")})) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        // The vehicle becomes the active one a moment after its connect sequence; a drawer opened
        // before that would close again.
        pause(settleMs);
        if (!clickOnProgramDisplay()) {
            state.SkipWithError("the clicks of MOX_PROGRAM_CLICK failed");
            return;
        }
        pause(settleMs);
        screenshotOfDisplay(qEnvironmentVariable("MOX_PROGRAM_DISPLAY"), qEnvironmentVariable("MOX_PROGRAM_SCREENSHOTS"),
                            QStringLiteral("rtcm-relay-view"));

        // One window: the shares of one core the program and str2str took over it.
        struct Window { double program = 0; double str2str = 0; double seconds = 0; };
        const auto window = [&]() {
            Window w;
            const double programStart = program.cpuSeconds();
            const double str2strStart = processCpuSeconds(str2str.processId());
            QElapsedTimer timer;
            timer.start();
            pause(windowMs);
            w.seconds = timer.nsecsElapsed() / 1e9;
            w.program = (program.cpuSeconds() - programStart) / w.seconds;
            w.str2str = (processCpuSeconds(str2str.processId()) - str2strStart) / w.seconds;
            return w;
        };
        std::vector<double> with, without, relay, str2strShares, frames, silentFrames, streamedRates, relayedRates;
        double measuredSeconds = 0;
        for (int round = 0; round < rounds; ++round) {
            caster.startStreaming("BENCH");
            pause(settleMs);
            const qint64 streamedStart = caster.bytesStreamed();
            const qint64 relayedStart = host.rtcmBytes();
            program.frameMs.clear();
            const Window streaming = window();
            frames.push_back(double(program.frameMs.size()) / streaming.seconds);
            streamedRates.push_back(double(caster.bytesStreamed() - streamedStart) / streaming.seconds);
            relayedRates.push_back(double(host.rtcmBytes() - relayedStart) / streaming.seconds);
            caster.stopStreaming();
            pause(settleMs);
            program.frameMs.clear();
            const Window silent = window();
            silentFrames.push_back(double(program.frameMs.size()) / silent.seconds);
            caster.startStreaming("STR2STR");
            pause(settleMs);
            const Window reference = window();
            caster.stopStreaming();
            if (!program.running() || (str2str.state() != QProcess::Running)) {
                state.SkipWithError("the program or str2str ended");
                return;
            }
            with.push_back(streaming.program * 100.0);
            without.push_back(silent.program * 100.0);
            relay.push_back((streaming.program - silent.program) * 100.0);
            str2strShares.push_back(reference.str2str * 100.0);
            measuredSeconds += streaming.seconds;
        }

        state.SetIterationTime(measuredSeconds);
        state.counters["core_pct"] = median(with);
        state.counters["without_core_pct"] = median(without);
        state.counters["relay_core_pct"] = median(relay);
        state.counters["idle_core_pct"] = idleShare * 100.0;
        state.counters["str2str_core_pct"] = median(str2strShares);
        state.counters["core_over_str2str"] = median(str2strShares) > 0 ? median(with) / median(str2strShares) : 0;
        state.counters["frames_per_s"] = median(frames);
        state.counters["without_frames_per_s"] = median(silentFrames);
        state.counters["streamed_bytes_per_s"] = median(streamedRates);
        state.counters["relayed_bytes_per_s"] = median(relayedRates);
    }
}

/// The fastest mission client there can be here: one plain UDP socket and a blocking loop, no
/// station code, talking to the vehicle host's first vehicle (the scripted vehicle the program
/// meets, streaming its telemetry beside): a download asks item after item, each request sent as
/// soon as the item before it is read; an upload answers each of the vehicle's requests as it is
/// read. It keeps the protocol's waits (a list or count asked again after 1.5 s of silence, an item
/// after 250 ms), so a frame lost on a loaded machine costs it what it costs the station.
class BareMissionClient
{
public:
    static constexpr uint8_t stationId = 255;
    static constexpr uint8_t stationComponent = MAV_COMP_ID_MISSIONPLANNER;
    static constexpr uint8_t vehicleId = 1;

    ~BareMissionClient()
    {
        if (_descriptor >= 0) {
            ::close(_descriptor);
        }
    }

    /// Binds <port> on loopback; the vehicle is learnt from its first datagram.
    bool bind(quint16 port)
    {
        _descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if ((_descriptor < 0) || (::bind(_descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)) {
            return false;
        }
        _channel = LinkManager::instance()->allocateMavlinkChannel();
        return true;
    }

    bool waitForVehicle(int ms)
    {
        mavlink_message_t message;
        return _next(message, monotonicSeconds() + ms / 1000.0) && _knowsVehicle;
    }

    /// The vehicle's mission read item by item: the items received, -1 when it failed.
    int download()
    {
        mavlink_message_t out{};
        mavlink_message_t in{};
        (void) mavlink_msg_mission_request_list_pack_chan(stationId, stationComponent, _channel, &out, vehicleId, MAV_COMP_ID_AUTOPILOT1,
                                                          MAV_MISSION_TYPE_MISSION);
        int count = -1;
        if (!_exchange(out, 1.5, [&](const mavlink_message_t &m) {
                if ((m.msgid == MAVLINK_MSG_ID_MISSION_COUNT) && (mavlink_msg_mission_count_get_mission_type(&m) == MAV_MISSION_TYPE_MISSION)) {
                    count = mavlink_msg_mission_count_get_count(&m);
                    return true;
                }
                return false;
            })) {
            return -1;
        }
        for (int seq = 0; seq < count; ++seq) {
            (void) mavlink_msg_mission_request_int_pack_chan(stationId, stationComponent, _channel, &out, vehicleId, MAV_COMP_ID_AUTOPILOT1,
                                                             uint16_t(seq), MAV_MISSION_TYPE_MISSION);
            if (!_exchange(out, 0.25, [seq](const mavlink_message_t &m) {
                    return (m.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT) && (mavlink_msg_mission_item_int_get_mission_type(&m) == MAV_MISSION_TYPE_MISSION)
                        && (mavlink_msg_mission_item_int_get_seq(&m) == seq);
                })) {
                return -1;
            }
        }
        (void) mavlink_msg_mission_ack_pack_chan(stationId, stationComponent, _channel, &out, vehicleId, MAV_COMP_ID_AUTOPILOT1,
                                                 MAV_MISSION_ACCEPTED, MAV_MISSION_TYPE_MISSION, 0);
        return _send(out) ? count : -1;
    }

    /// A mission of <count> waypoints written to the vehicle: whether it accepted it.
    bool upload(int count)
    {
        mavlink_message_t out{};
        (void) mavlink_msg_mission_count_pack_chan(stationId, stationComponent, _channel, &out, vehicleId, MAV_COMP_ID_AUTOPILOT1,
                                                   uint16_t(count), MAV_MISSION_TYPE_MISSION, 0);
        if (!_send(out)) {
            return false;
        }
        const double giveUp = monotonicSeconds() + 60.0;
        double silentUntil = monotonicSeconds() + 1.5;
        bool requested = false;
        while (monotonicSeconds() < giveUp) {
            mavlink_message_t in{};
            if (!_next(in, silentUntil)) {
                if (!requested) {
                    (void) _send(out);  // the count again: the vehicle asked for nothing yet
                }
                silentUntil = monotonicSeconds() + 1.5;
                continue;
            }
            if (((in.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) || (in.msgid == MAVLINK_MSG_ID_MISSION_REQUEST))) {
                const PlanTransferAnswer::ItemRequest request = PlanTransferAnswer::readItemRequest(in);
                if ((request.missionType != MAV_MISSION_TYPE_MISSION) || (request.seq >= count)) {
                    continue;
                }
                requested = true;
                const mavlink_mission_item_int_t item = waypoint(request.seq);
                mavlink_message_t answer{};
                (void) mavlink_msg_mission_item_int_encode_chan(stationId, stationComponent, _channel, &answer, &item);
                (void) _send(answer);
                silentUntil = monotonicSeconds() + 1.5;
            } else if ((in.msgid == MAVLINK_MSG_ID_MISSION_ACK) && (mavlink_msg_mission_ack_get_mission_type(&in) == MAV_MISSION_TYPE_MISSION)) {
                return mavlink_msg_mission_ack_get_type(&in) == MAV_MISSION_ACCEPTED;
            }
        }
        return false;
    }

    /// Waypoint <seq> of the upload: 30 m above home, on a line to the north-east.
    static mavlink_mission_item_int_t waypoint(int seq)
    {
        mavlink_mission_item_int_t item{};
        item.target_system = vehicleId;
        item.target_component = MAV_COMP_ID_AUTOPILOT1;
        item.seq = uint16_t(seq);
        item.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        item.command = MAV_CMD_NAV_WAYPOINT;
        item.current = (seq == 0) ? 1 : 0;
        item.autocontinue = 1;
        item.x = int32_t(std::lround((ScriptedVehicle::kHomeLatitude + 0.0001 * seq) * 1e7));
        item.y = int32_t(std::lround((ScriptedVehicle::kHomeLongitude + 0.0001 * seq) * 1e7));
        item.z = 30.0f;
        item.mission_type = MAV_MISSION_TYPE_MISSION;
        return item;
    }

private:
    /// Sends <out> and reads until <answers> takes a frame, sending it again after <waitSeconds>
    /// of no such frame; gives up after 10 sendings.
    template<typename Answers>
    bool _exchange(const mavlink_message_t &out, double waitSeconds, Answers answers)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!_send(out)) {
                return false;
            }
            const double until = monotonicSeconds() + waitSeconds;
            mavlink_message_t in{};
            while (_next(in, until)) {
                if (answers(in)) {
                    return true;
                }
            }
        }
        return false;
    }

    bool _send(const mavlink_message_t &message)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        return _knowsVehicle
            && (::sendto(_descriptor, buffer, length, 0, reinterpret_cast<const sockaddr *>(&_vehicle), sizeof(_vehicle)) == length);
    }

    /// The vehicle's next frame, false when none came before <until> (monotonic seconds).
    bool _next(mavlink_message_t &message, double until)
    {
        while (true) {
            while (_offset < _length) {
                const uint8_t byte = _buffer[_offset++];
                if (mavlink_frame_char_buffer(&_parsing, &_status, byte, &message, &_statusOut) == MAVLINK_FRAMING_OK) {
                    if (message.sysid == vehicleId) {
                        return true;
                    }
                }
            }
            const double left = until - monotonicSeconds();
            if (left <= 0) {
                return false;
            }
            pollfd poll{_descriptor, POLLIN, 0};
            if (::poll(&poll, 1, std::max(1, int(std::ceil(left * 1000)))) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t received = ::recvfrom(_descriptor, _buffer, sizeof(_buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (received <= 0) {
                continue;
            }
            if (!_knowsVehicle) {
                _vehicle = from;
                _knowsVehicle = true;
            }
            _offset = 0;
            _length = size_t(received);
        }
    }

    int _descriptor = -1;
    uint8_t _channel = 0;
    sockaddr_in _vehicle{};
    bool _knowsVehicle = false;
    uint8_t _buffer[2048];
    size_t _offset = 0;
    size_t _length = 0;
    mavlink_message_t _parsing{};
    mavlink_status_t _status{};
    mavlink_status_t _statusOut{};
};

/// The reference beside BM_ProgramMissionDownload: the same vehicle host (one vehicle streaming
/// its telemetry at 100 messages a second, holding <items> waypoints), its mission read by
/// BareMissionClient. Reported: download_ms as the vehicle sees it (list request to acknowledgement).
///   BM_BareMissionDownload/<items>
void BM_BareMissionDownload(benchmark::State &state)
{
    const int items = int(state.range(0));
    for (auto _ : state) {
        const quint16 port = bareClientPort();
        BareMissionClient client;
        BenchVehicleHostProcess host;
        if (!client.bind(port) || !host.start(QCoreApplication::applicationFilePath(), port, 1, 1, 100, items) || !client.waitForVehicle(10000)) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (client.download() != items) {
            state.SkipWithError("the download failed");
            return;
        }
        // The acknowledgement's reading on the host comes a moment after it was sent.
        double downloadMs = -1;
        (void) waitUntil([&]() { return (downloadMs = host.missionDownloadMs()) >= 0; }, 5000);
        if (downloadMs < 0) {
            state.SkipWithError("the vehicle saw no mission download");
            return;
        }
        state.SetIterationTime(downloadMs / 1000.0);
        state.counters["download_ms"] = downloadMs;
    }
}

/// The reference beside BM_ProgramMissionUpload: a mission of <items> waypoints written by
/// BareMissionClient to the same vehicle host. Reported: upload_ms as the vehicle sees it (the
/// MISSION_COUNT to its acknowledgement).
///   BM_BareMissionUpload/<items>
void BM_BareMissionUpload(benchmark::State &state)
{
    const int items = int(state.range(0));
    for (auto _ : state) {
        const quint16 port = bareClientPort();
        BareMissionClient client;
        BenchVehicleHostProcess host;
        if (!client.bind(port) || !host.start(QCoreApplication::applicationFilePath(), port, 1, 1, 100) || !client.waitForVehicle(10000)) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!client.upload(items)) {
            state.SkipWithError("the upload failed");
            return;
        }
        const BenchVehicleHostProcess::MissionUpload upload = host.missionUpload();
        if ((upload.ms < 0) || (upload.count != items)) {
            state.SkipWithError("the vehicle saw no mission upload");
            return;
        }
        state.SetIterationTime(upload.ms / 1000.0);
        state.counters["upload_ms"] = upload.ms;
    }
}

/// The reference: a process that only takes the datagrams, a blocking recvmmsg loop on one
/// thread, fed the same stream at the same rate.
void BM_BareSocket(benchmark::State &state)
{
    const double rate = double(state.range(0));
    for (auto _ : state) {
        // The reader is a child process, so its CPU is read the same way as the program's.
        const quint16 port = freeUdpPort();
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-reader"), QString::number(port)});
        if (!reader.waitForStarted(10000) || !reader.waitForReadyRead(10000)) {
            state.SkipWithError("the reader did not start");
            return;
        }
        (void) reader.readAll();
        BenchVehicleHostProcess host;
        if (!host.start(QCoreApplication::applicationFilePath(), port, 1, 1, rate)) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        pause(settleMs);
        const qint64 sentStart = host.sent();
        const double cpuStart = processCpuSeconds(reader.processId());
        QElapsedTimer timer;
        timer.start();
        pause(windowMs);
        const double cpu = processCpuSeconds(reader.processId()) - cpuStart;
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 sent = host.sent() - sentStart;
        reader.kill();
        (void) reader.waitForFinished(5000);
        state.SetIterationTime(seconds);
        state.counters["core_pct"] = cpu / seconds * 100.0;
        state.counters["cpu_us_per_msg"] = (sent > 0) ? cpu / double(sent) * 1e6 : 0.0;
        state.counters["msgs_per_s"] = double(sent) / seconds;
    }
}

int runBareReader(int argc, char **argv)
{
    if (argc < 3) {
        return 2;
    }
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(argv[2])));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    constexpr int batch = 16;
    static char buffers[batch][2048];
    mmsghdr headers[batch];
    iovec vectors[batch];
    sockaddr_storage senders[batch];
    quint64 total = 0;
    while (true) {
        for (int i = 0; i < batch; ++i) {
            vectors[i] = iovec{buffers[i], sizeof(buffers[i])};
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(descriptor, headers, batch, MSG_WAITFORONE, nullptr);
        if (count > 0) {
            total += quint64(count);
        }
    }
    return 0;
}

} // namespace bench_ProgramReceive_detail

using namespace bench_ProgramReceive_detail;


/// A gst-launch-1.0 process of the benchmark, killed with its object.
class Launched
{
public:
    ~Launched()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            (void) process.waitForFinished(5000);
        }
    }
    bool start(const QString &pipeline, const QString &display = QString())
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (!display.isEmpty()) {
            e.insert(QStringLiteral("DISPLAY"), display);
        }
        process.setProcessEnvironment(e);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(QString(QStringLiteral("-q ") + pipeline)));
        return process.waitForStarted(10000);
    }
    QProcess process;
};

/// A picture of the whole X screen into <folder>/<name>.png, when a folder is named.
void screenshotOfDisplay(const QString &display, const QString &folder, const QString &name)
{
    if (folder.isEmpty()) {
        return;
    }
    QProcess import;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), display);
    import.setProcessEnvironment(e);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("%1/%2.png").arg(folder, name)});
    (void) import.waitForFinished(20000);
}

/// The fly view showing live video, as a user meets it, beside gst-launch-1.0 showing the same
/// stream: the program's share of one core and gst-launch's, in alternated windows. gst-launch
/// shows the stream as the program does, scaled to the program's picture size (the size the
/// painted video output logs, or MOX_VIDEO_PICTURE_SIZE=<w>x<h> for a build that logs none), and
/// also as it shows it by itself, at the stream's own 640x360.
void BM_ProgramVideo(benchmark::State &state)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the video is drawn only on a shown window");
        return;
    }
    const QString screenshots = qEnvironmentVariable("MOX_PROGRAM_SCREENSHOTS");
    const QStringList givenSize = qEnvironmentVariable("MOX_VIDEO_PICTURE_SIZE").split(QLatin1Char('x'));
    QSize picture = (givenSize.size() == 2) ? QSize(givenSize[0].toInt(), givenSize[1].toInt()) : QSize();
    const quint16 port = freeUdpPort();
    Launched sender;
    // The stream's size and rate; the test picture scrolls, so that every frame is a new one.
    const int streamWidth = int(state.range(0));
    const int streamHeight = int(state.range(1));
    const int streamFps = int(state.range(2));
    if (!sender.start(QStringLiteral("videotestsrc is-live=true horizontal-speed=4 ! video/x-raw,format=I420,width=%2,height=%3,framerate=%4/1 ! "
                                     "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=%4 ! rtph264pay config-interval=1 pt=96 ! "
                                     "udpsink host=127.0.0.1 port=%1")
                          .arg(port)
                          .arg(streamWidth)
                          .arg(streamHeight)
                          .arg(streamFps))) {
        state.SkipWithError("gst-launch-1.0 did not start");
        return;
    }
    const QString receive = QStringLiteral("udpsrc port=%1 caps=application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000 ! "
                                           "rtph264depay ! avdec_h264 ! videoconvert ! ").arg(port);
    constexpr int settleMs = 8000;
    constexpr double windowS = 15.0;
    // gst-launch's ways of showing the stream: an X window (the picture scaled on the CPU by
    // videoscale, bilinear), an OpenGL window (scaled by glcolorscale, drawn by the same
    // rasteriser as the program), each also unscaled, and autovideosink as a user would type it.
    struct Viewer {
        const char *name;
        QString sink;
        bool scaled;
        std::vector<double> share;
    };
    std::vector<Viewer> viewers = {
        {"gst_x", QStringLiteral("ximagesink"), false, {}},
        {"gst_x_scaled", QStringLiteral("videoscale ! video/x-raw,width=%1,height=%2 ! ximagesink"), true, {}},
        {"gst_gl", QStringLiteral("glimagesink"), false, {}},
        {"gst_gl_scaled", QStringLiteral("glupload ! glcolorscale ! video/x-raw(memory:GLMemory),width=%1,height=%2 ! glimagesink"), true, {}},
        {"gst_auto", QStringLiteral("autovideosink"), false, {}},
    };
    // The program as it starts by default (the frames in a child window of the video view's
    // own, composed by the X server), with every frame drawn in the window's scene instead
    // (MOX_VIDEO_CHILD_WINDOW=0, as before the child window), and with Qt Quick's software scene
    // graph, which redraws only what changed.
    enum class Way { Default, Scene, SoftwareScene };
    std::map<Way, std::vector<double>> stationShares;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            for (const Way way : {Way::Default, Way::Scene, Way::SoftwareScene}) {
                Program program;
                // The video in the whole window, the map in the small picture.
                program.extraSettings = QStringLiteral("\n[Video]\nvideoSource=UDP h.264 Video Stream\nudpUrl=0.0.0.0:%1\n\n[MOXQml]\nMainFlyWindowIsMap=false\n").arg(port);
                program.extraArguments = {QStringLiteral("--logging:Video.PaintedVideoOutput")};
                if (way == Way::SoftwareScene) {
                    program.extraEnvironment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
                }
                if (way != Way::Default) {
                    program.extraEnvironment.insert(QStringLiteral("MOX_VIDEO_CHILD_WINDOW"), QStringLiteral("0"));
                }
                if (!startProgram(state, program)) {
                    return;
                }
                pause(settleMs);
                const double start = program.cpuSeconds();
                pause(int(windowS * 1000));
                stationShares[way].push_back(100.0 * (program.cpuSeconds() - start) / windowS);
                static const char *const names[] = {"default", "scene", "software"};
                screenshotOfDisplay(display, screenshots, QStringLiteral("station-%1-%2").arg(QLatin1String(names[int(way)])).arg(round));
                if ((way == Way::Default) && !program.pictureSize.isEmpty()) {
                    picture = program.pictureSize;
                }
            }
            if (picture.isEmpty()) {
                state.SkipWithError("the program logged no picture size: set MOX_VIDEO_PICTURE_SIZE");
                return;
            }
            for (Viewer &viewer : viewers) {
                Launched launched;
                const QString sink = viewer.scaled ? viewer.sink.arg(picture.width()).arg(picture.height()) : viewer.sink;
                if (!launched.start(receive + sink, display)) {
                    state.SkipWithError("gst-launch-1.0 did not start");
                    return;
                }
                pause(settleMs / 2);
                const double start = processCpuSeconds(launched.process.processId());
                pause(int(windowS * 1000));
                viewer.share.push_back(100.0 * (processCpuSeconds(launched.process.processId()) - start) / windowS);
                screenshotOfDisplay(display, screenshots, QStringLiteral("%1-%2").arg(QLatin1String(viewer.name)).arg(round));
            }
        }
        state.SetIterationTime(windowS);
    }
    const double stationShare = median(stationShares[Way::Default]);
    state.counters["station_core_pct"] = stationShare;
    state.counters["station_software_scene_core_pct"] = median(stationShares[Way::SoftwareScene]);
    state.counters["station_scene_core_pct"] = median(stationShares[Way::Scene]);
    state.counters["picture_width"] = picture.width();
    state.counters["picture_height"] = picture.height();
    for (const Viewer &viewer : viewers) {
        const std::string name = viewer.name;
        const double share = median(viewer.share);
        state.counters[name + "_core_pct"] = share;
        state.counters["station_over_" + name.substr(4)] = share > 0 ? stationShare / share : 0.0;
    }
    const double x = median(viewers[0].share);
    state.counters["station_software_scene_over_x"] = x > 0 ? median(stationShares[Way::SoftwareScene]) / x : 0.0;
    const double xScaled = median(viewers[1].share);
    state.counters["station_scene_over_x_scaled"] = xScaled > 0 ? median(stationShares[Way::Scene]) / xScaled : 0.0;
}

/// The GeoMap tests' tile server (test/GeoMap/geomap_tile_server.py, Debian's python3 with
/// Pillow) on loopback, a folder of its own: imagery of one flat colour per tile under /img and
/// Terrarium elevation under /elev. Every path asked for is logged, so what the program took
/// can be counted. Stopped with its object.
class LoopbackTileServer
{
public:
    ~LoopbackTileServer()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            (void) _process.waitForFinished(10000);
        }
    }

    bool start()
    {
        if (!_root.isValid()) {
            return false;
        }
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MOX_SOURCE_DIR "/test/GeoMap/geomap_tile_server.py"), _root.path()});
        if (!_process.waitForStarted(10000)) {
            return false;
        }
        QByteArray line;
        QDeadlineTimer deadline(30000);
        while (!line.contains('\n') && !deadline.hasExpired() && (_process.state() == QProcess::Running)) {
            (void) _process.waitForReadyRead(1000);
            line += _process.readAllStandardOutput();
        }
        _port = line.startsWith("PORT ") ? line.mid(5).trimmed().toInt() : 0;
        return _port > 0;
    }

    /// The address pattern of its imagery, for the "CustomURL" map provider.
    QString imageryUrl() const { return QStringLiteral("http://127.0.0.1:%1/img/{z}/{x}/{y}.png").arg(_port); }

    /// The requests so far whose path starts with the prefix ("/img/", "/elev/").
    int requests(const QByteArray &prefix) const
    {
        QFile log(_root.filePath(QStringLiteral("requests.log")));
        if (!log.open(QIODevice::ReadOnly)) {
            return 0;
        }
        int count = 0;
        for (const QByteArray &path : log.readAll().split('\n')) {
            count += path.startsWith(prefix) ? 1 : 0;
        }
        return count;
    }

private:
    QTemporaryDir _root;
    QProcess _process;
    int _port = 0;
};

/// Whether this process sees no network but loopback (a network namespace of its own, as
/// "unshare -rn" makes): then nothing the program asks of another host leaves the machine.
bool onlyLoopbackNetwork()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.cbegin(), interfaces.cend(), [](const QNetworkInterface &interface) {
        return interface.flags().testFlag(QNetworkInterface::IsLoopBack) || !interface.flags().testFlag(QNetworkInterface::IsUp);
    });
}

/// A mission upload in the running program, shown on a display (MOX_PROGRAM_DISPLAY, an Xvfb of
/// 1600x900): one vehicle streaming its telemetry mix at 100 messages a second holds <items>
/// waypoints, which the program downloads in its connect sequence; then the operator opens the
/// plan view (the application button, "Missions": MOX_UPLOAD_OPEN_CLICK, "22,24;278,137" by
/// default), and once the view has taken the plan in (its GUI thread under a third of a core for
/// a second) presses Upload (MOX_UPLOAD_CLICK, "201,24"), which writes the same plan back.
/// MOX_PROGRAM_SCREENSHOTS names a folder for a picture of the screen before the press and after
/// the upload. Reported: the upload's time as the vehicle sees it (from the station's MISSION_COUNT
/// to the vehicle's MISSION_ACK), the items written, the GUI thread's CPU over that time.
///   BM_ProgramMissionUpload/<items>
/// The same for the geofence, one polygon of <vertices> vertices, and for <points> rally points
/// (the mission of five items written back before them, as Upload sends the whole plan):
///   BM_ProgramFenceUpload/<vertices>
///   BM_ProgramRallyUpload/<points>
void programPlanUpload(benchmark::State &state, MAV_MISSION_TYPE planType)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the upload is started from the plan view");
        return;
    }
    const QString screenshots = qEnvironmentVariable("MOX_PROGRAM_SCREENSHOTS");
    const int items = int(state.range(0));
    for (auto _ : state) {
        Program program;
        if (!startProgram(state, program)) {
            return;
        }
        pause(5000);
        BenchVehicleHostProcess host;
        const HostPlan plan = hostPlanArguments(planType, items);
        if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, 100, plan.missionItems, plan.more)) {
            state.SkipWithError("the vehicle host did not start");
            return;
        }
        if (!awaitConnects(state, program, 1)) {
            return;
        }
        pause(settleMs);
        if (!clickOnProgramDisplay(qEnvironmentVariable("MOX_UPLOAD_OPEN_CLICK", QStringLiteral("22,24;278,137")))) {
            state.SkipWithError("the clicks that open the plan view failed");
            return;
        }
        const QDeadlineTimer settled(60000);
        double gui = program.guiCpuSeconds();
        while (program.running() && !settled.hasExpired()) {
            pause(1000);
            const double now = program.guiCpuSeconds();
            const bool quiet = (now - gui) < (1.0 / 3.0);
            gui = now;
            if (quiet) {
                break;
            }
        }
        screenshotOfDisplay(display, screenshots, QStringLiteral("upload-%1-before").arg(items));
        const double guiStart = program.guiCpuSeconds();
        if (!clickOnProgramDisplay(qEnvironmentVariable("MOX_UPLOAD_CLICK", QStringLiteral("201,24")))) {
            state.SkipWithError("the click on Upload failed");
            return;
        }
        BenchVehicleHostProcess::MissionUpload upload;
        const QDeadlineTimer deadline(120000);
        while ((upload.ms < 0) && program.running() && !deadline.hasExpired()) {
            pause(250);
            upload = host.missionUpload(planType);
        }
        const double guiCpu = program.guiCpuSeconds() - guiStart;
        screenshotOfDisplay(display, screenshots, QStringLiteral("upload-%1-after").arg(items));
        if (upload.ms < 0) {
            state.SkipWithError("the vehicle saw no upload end of the plan");
            return;
        }
        state.SetIterationTime(upload.ms / 1000.0);
        state.counters["upload_ms"] = upload.ms;
        state.counters["items"] = upload.count;
        state.counters["gui_cpu_ms"] = guiCpu * 1000.0;
    }
}

void BM_ProgramMissionUpload(benchmark::State &state)
{
    programPlanUpload(state, MAV_MISSION_TYPE_MISSION);
}

void BM_ProgramFenceUpload(benchmark::State &state)
{
    programPlanUpload(state, MAV_MISSION_TYPE_FENCE);
}

void BM_ProgramRallyUpload(benchmark::State &state)
{
    programPlanUpload(state, MAV_MISSION_TYPE_RALLY);
}

/// The fly view's map as the operator watches it: the program shown on MOX_PROGRAM_DISPLAY (an
/// Xvfb of 1600x900, drawn through OpenGL by llvmpipe, Qt Quick's basic render loop) with <vehicles> vehicles flying their
/// circles and their missions, each streaming its telemetry mix at 10 messages a second, on the
/// classic map, on the GeoMap seen from above (2D) and on the GeoMap in 3D, each map in a program
/// of its own, the three alternated over <rounds> rounds. Once the connect sequences finished,
/// MOX_PROGRAM_CLICK clicks what covers the map (none by default), and for the 3D view a click on
/// the GeoMap's "3D" button (MOX_MAP_3D_CLICK, "375,116" by default: its place on a 1600x900
/// screen) turns the camera; the window of 15 s starts 10 s later. MOX_PROGRAM_SCREENSHOTS names
/// a folder for a picture of the screen at each window's end (<map>-<round>.png), to check the
/// view measured. MOX_MAP_VIEWS ("classic,geo2d,geo3d" by default) names the maps run, in that
/// order (a shorter run of the one map a change is about). MOX_MAP_TRACE=changes has the GeoMap
/// name, in a report every five seconds printed here, what changed in the most frames (its signal
/// hook costs the program CPU: the figures of such a run are not comparable), and with
/// MOX_PROGRAM_SCREENSHOTS set writes each frame's line beside the pictures (<map>-<round>-frames.txt).
/// Without tiles (BM_ProgramMapViews) the classic map fills a flat colour where its tiles would
/// be; BM_ProgramMapViewsTileServer gives both maps tiles as an operator has them: each program
/// gets a tile server of its own on loopback (LoopbackTileServer, one colour per tile) as its
/// "CustomURL" map provider, written into its settings file, and a fresh home, so its tile cache
/// starts empty in every run. The GeoMap takes its Terrarium elevation from that service's own
/// host, which no setting redirects: that row runs only where the benchmark sees no network but
/// loopback (run it in a network namespace of its own, "unshare -rn sh -c 'ip link set lo up &&
/// ...'", with the Xvfb's socket file reachable), so the program's asks fail there and nothing
/// leaves the machine; its terrain stays flat.
/// Reported, medians
/// over the rounds:
///   <map>_core_pct      the program's share of one core (all its threads: llvmpipe's among them)
///   <map>_frames_per_s  the frames Qt's render loop drew (qt.scenegraph.time.renderloop)
///   <map>_scene_frames_per_s  those in which the GeoMap's 3D view drew its scene (GeoMap.Frames;
///                       0 for the classic map and for a program without that trace)
///   <map>_frame_ms      the median frame's time in the render loop
///   <map>_cpu_ms_per_frame  the program's CPU per frame drawn
///   geo2d_over_classic, geo3d_over_classic  the GeoMap's core share over the classic map's
/// and with the tile server:
///   <map>_tiles         the imagery tiles the program asked for by the window's end
///   <map>_window_tiles  those asked for during the window
///   BM_ProgramMapViews/<vehicles>/<rounds>
///   BM_ProgramMapViewsTileServer/<vehicles>/<rounds>
/// The ground's relief where the vehicles fly, as an operator who flew there online has it in
/// the tile cache: Terrarium elevation tiles (256 px, heights encoded as the format has them) of
/// hilly land like a plateau below the mountains: 550 m on average, up to about 300 m above and
/// below it, rough at every scale from 8 km down to 125 m (seven octaves of value noise, each half
/// as high as the one before). Zoom 0 to 3 cover the world, 4 to 12 the 25 km around the vehicles'
/// area, 13 to 15 the 6 km around it. Made once per benchmark process.
struct ElevationTile
{
    int x = 0;
    int y = 0;
    int zoom = 0;
    QByteArray png;
};

// A value in [0, 1) of the lattice point (i, j) of one octave.
double latticeValue(qint64 i, qint64 j, int octave)
{
    quint64 h = quint64(i) * 0x9E3779B97F4A7C15ull ^ (quint64(j) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^ quint64(octave) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h >> 11) / double(1ull << 53);
}

double reliefHeight(double latitude, double longitude)
{
    constexpr double kMetresPerDegree = 111320.0;
    constexpr double kCentreLatitude = 47.405;
    constexpr double kCentreLongitude = 8.5456;
    const double east = (longitude - kCentreLongitude) * kMetresPerDegree * std::cos(qDegreesToRadians(kCentreLatitude));
    const double north = (latitude - kCentreLatitude) * kMetresPerDegree;
    double height = 550.0;
    double wavelength = 8000.0;
    double amplitude = 300.0;
    for (int octave = 0; octave < 7; ++octave) {
        const double u = east / wavelength;
        const double v = north / wavelength;
        const qint64 i = qint64(std::floor(u));
        const qint64 j = qint64(std::floor(v));
        const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
        const double fu = smooth(u - double(i));
        const double fv = smooth(v - double(j));
        const double bottom = latticeValue(i, j, octave) * (1.0 - fu) + latticeValue(i + 1, j, octave) * fu;
        const double top = latticeValue(i, j + 1, octave) * (1.0 - fu) + latticeValue(i + 1, j + 1, octave) * fu;
        height += amplitude * (2.0 * (bottom * (1.0 - fv) + top * fv) - 1.0);
        wavelength /= 2.0;
        amplitude /= 2.0;
    }
    return height;
}

const QList<ElevationTile> &elevationPyramid()
{
    static const QList<ElevationTile> tiles = []() {
        QList<ElevationTile> made;
        const auto tileX = [](double longitude, int zoom) { return int(std::floor((longitude + 180.0) / 360.0 * double(1 << zoom))); };
        const auto tileY = [](double latitude, int zoom) {
            const double phi = qDegreesToRadians(latitude);
            return int(std::floor((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * double(1 << zoom)));
        };
        const auto latitudeOf = [](double y, int zoom) { return qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / double(1 << zoom))))); };
        const auto longitudeOf = [](double x, int zoom) { return x / double(1 << zoom) * 360.0 - 180.0; };
        for (int zoom = 0; zoom <= 15; ++zoom) {
            // The vehicles fly between 47.3987 and 47.4177 north, at 8.5456 east.
            const double halfSpan = (zoom <= 12) ? 0.12 : 0.03;
            // The whole world up to zoom 3: the horizon of a tilted camera.
            const bool world = (zoom <= 3);
            const int x0 = world ? 0 : tileX(8.5456 - halfSpan * 1.5, zoom);
            const int x1 = world ? (1 << zoom) - 1 : tileX(8.5456 + halfSpan * 1.5, zoom);
            const int y0 = world ? 0 : tileY(47.408 + halfSpan, zoom);
            const int y1 = world ? (1 << zoom) - 1 : tileY(47.408 - halfSpan, zoom);
            for (int x = x0; x <= x1; ++x) {
                for (int y = y0; y <= y1; ++y) {
                    QImage image(256, 256, QImage::Format_RGB888);
                    for (int row = 0; row < 256; ++row) {
                        uchar *line = image.scanLine(row);
                        const double latitude = latitudeOf(y + (row + 0.5) / 256.0, zoom);
                        for (int column = 0; column < 256; ++column) {
                            const double value = reliefHeight(latitude, longitudeOf(x + (column + 0.5) / 256.0, zoom)) + 32768.0;
                            const int whole = int(std::floor(value));
                            line[3 * column] = uchar(whole / 256);
                            line[3 * column + 1] = uchar(whole % 256);
                            line[3 * column + 2] = uchar(std::clamp(int((value - whole) * 256.0), 0, 255));
                        }
                    }
                    QByteArray png;
                    QBuffer buffer(&png);
                    (void) buffer.open(QIODevice::WriteOnly);
                    (void) image.save(&buffer, "PNG");
                    made.append(ElevationTile{x, y, zoom, png});
                }
            }
        }
        return made;
    }();
    return tiles;
}

/// Writes the elevation pyramid into the program's tile cache (made there with the station's
/// own cache schema) before it starts; false where the cache could not be written.
bool writeElevationPyramid(const Program &program)
{
    const QString path = program.tileCachePath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        return false;
    }
    bool written = false;
    {
        MOXTileCacheDatabase database(path, QStringLiteral("bench_elevation_pyramid"));
        if (database.init(false) && database.openDatabase()) {
            const QString type = QStringLiteral("Terrarium");
            const int mapId = MOXMapUrlEngine::getMapIdFromProviderType(type);
            QList<MOXCacheTile> tiles;
            for (const ElevationTile &tile : elevationPyramid()) {
                tiles.append(MOXCacheTile(MOXMapUrlEngine::tileHash(mapId, tile.x, tile.y, tile.zoom), tile.png, QStringLiteral("png"), type, kMOXDefaultTileSet));
            }
            QList<const MOXCacheTile *> pointers;
            for (const MOXCacheTile &tile : std::as_const(tiles)) {
                pointers.append(&tile);
            }
            const QList<bool> saved = database.saveTiles(pointers);
            written = !saved.isEmpty() && std::all_of(saved.cbegin(), saved.cend(), [](bool ok) { return ok; });
            database.closeDatabase();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_elevation_pyramid"));
    return written;
}

void programMapViews(benchmark::State &state, bool tileServer)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the map is drawn only on a shown window");
        return;
    }
    const int vehicles = int(state.range(0));
    // MOX_MAP_ROUNDS: fewer (or more) rounds than the registered run's, for a quick look.
    const int rounds = qEnvironmentVariableIsSet("MOX_MAP_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("MOX_MAP_ROUNDS")) : int(state.range(1));
    const QStringList click3D = qEnvironmentVariable("MOX_MAP_3D_CLICK", QStringLiteral("375,116")).split(QLatin1Char(','));
    const QString screenshots = qEnvironmentVariable("MOX_PROGRAM_SCREENSHOTS");
    constexpr int cameraMs = 10000;
    constexpr int mapWindowMs = 15000;
    enum Map { Classic, GeoMap2D, GeoMap3D };
    const char *const names[] = {"classic", "geo2d", "geo3d"};
    std::vector<double> core[3];
    std::vector<double> framesPerSecond[3];
    std::vector<double> frameMs[3];
    std::vector<double> cpuPerFrame[3];
    std::vector<double> sceneFramesPerSecond[3];
    const bool traceChanges = qEnvironmentVariable("MOX_MAP_TRACE") == QLatin1String("changes");
    std::vector<Map> maps;
    for (const QString &name : qEnvironmentVariable("MOX_MAP_VIEWS", QStringLiteral("classic,geo2d,geo3d")).split(QLatin1Char(','))) {
        for (const Map map : {Classic, GeoMap2D, GeoMap3D}) {
            if (name.trimmed() == QLatin1String(names[map])) {
                maps.push_back(map);
            }
        }
    }
    if (maps.empty()) {
        state.SkipWithError("MOX_MAP_VIEWS names none of classic, geo2d, geo3d");
        return;
    }
    if (tileServer && !onlyLoopbackNetwork()) {
        state.SkipWithError("this benchmark sees a network beside loopback: run it in a network namespace of its own (unshare -rn)");
        return;
    }
    std::vector<double> tiles[3];
    std::vector<double> windowTiles[3];
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (const Map map : maps) {
                LoopbackTileServer server;
                if (tileServer && !server.start()) {
                    state.SkipWithError("the tile server did not start");
                    return;
                }
                Program program;
                program.extraSettings = QStringLiteral("\n[FlyView]\nuseGeoMapEngine=%1\n").arg(map == Classic ? QStringLiteral("false") : QStringLiteral("true"));
                if (tileServer) {
                    program.tilesOffline = false;
                    program.generalSettings = QStringLiteral("customURL=%1\n").arg(server.imageryUrl());
                    program.extraSettings += QStringLiteral("\n[FlightMap]\nmapProvider=CustomURL\nmapType=Custom\n");
                    if (!writeElevationPyramid(program)) {
                        state.SkipWithError("the elevation tiles could not be written into the program's tile cache");
                        return;
                    }
                }
                program.extraEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
                // The render loop the operator guide asks for with the GeoMap on llvmpipe, for all three.
                program.extraEnvironment.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
                program.extraLogging << QStringLiteral("GeoMap.Frames");
                if (traceChanges) {
                    program.extraLogging << QStringLiteral("GeoMap.FrameChanges");
                }
                if (!startProgram(state, program)) {
                    return;
                }
                BenchVehicleHostProcess host;
                if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, vehicles, 10)) {
                    state.SkipWithError("the vehicle host did not start");
                    return;
                }
                if (!awaitConnects(state, program, vehicles)) {
                    return;
                }
                pause(settleMs);
                if (!clickOnProgramDisplay()) {
                    state.SkipWithError("the clicks of MOX_PROGRAM_CLICK failed");
                    return;
                }
                if ((map == GeoMap3D) && ((click3D.size() != 2) || !clickOnDisplay(display, click3D[0].trimmed(), click3D[1].trimmed()))) {
                    state.SkipWithError("the click on the 3D button failed");
                    return;
                }
                pause(cameraMs);
                program.frameMs.clear();
                program.sceneFrames = 0;
                program.frameReports.clear();
                program.frameLines.clear();
                program.keepFrameLines = traceChanges && !screenshots.isEmpty();
                const int tilesBefore = server.requests("/img/");
                const double cpuStart = program.cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                pause(mapWindowMs);
                const double cpu = program.cpuSeconds() - cpuStart;
                const double seconds = timer.nsecsElapsed() / 1e9;
                const std::vector<double> frames = program.frameMs;
                const int tilesAfter = server.requests("/img/");
                tiles[map].push_back(tilesAfter);
                windowTiles[map].push_back(tilesAfter - tilesBefore);
                sceneFramesPerSecond[map].push_back(double(program.sceneFrames) / seconds);
                for (const QString &report : std::as_const(program.frameReports)) {
                    std::fprintf(stderr, "%s round %d: %s\n", names[map], round, qPrintable(report));
                }
                if (program.keepFrameLines) {
                    QFile lines(QStringLiteral("%1/%2-%3-frames.txt").arg(screenshots, QLatin1String(names[map])).arg(round));
                    if (lines.open(QIODevice::WriteOnly | QIODevice::Text)) {
                        lines.write(program.frameLines.join(QLatin1Char('\n')).toUtf8() + '\n');
                    }
                }
                screenshotOfDisplay(display, screenshots, QStringLiteral("%1-%2").arg(QLatin1String(names[map])).arg(round));
                core[map].push_back(100.0 * cpu / seconds);
                framesPerSecond[map].push_back(double(frames.size()) / seconds);
                frameMs[map].push_back(median(frames));
                cpuPerFrame[map].push_back(frames.empty() ? 0.0 : 1000.0 * cpu / double(frames.size()));
                std::fprintf(stderr, "%s round %d: %.1f %% of a core, %.1f ms of CPU a frame, %.2f frames/s (%.2f drawing the scene), median frame %.1f ms\n",
                             names[map], round, core[map].back(), cpuPerFrame[map].back(), framesPerSecond[map].back(),
                             sceneFramesPerSecond[map].back(), frameMs[map].back());
            }
        }
        state.SetIterationTime(double(mapWindowMs) / 1000.0);
    }
    for (const Map map : maps) {
        const std::string name = names[map];
        state.counters[name + "_core_pct"] = median(core[map]);
        state.counters[name + "_frames_per_s"] = median(framesPerSecond[map]);
        state.counters[name + "_frame_ms"] = median(frameMs[map]);
        state.counters[name + "_cpu_ms_per_frame"] = median(cpuPerFrame[map]);
        state.counters[name + "_scene_frames_per_s"] = median(sceneFramesPerSecond[map]);
        if (tileServer) {
            state.counters[name + "_tiles"] = median(tiles[map]);
            state.counters[name + "_window_tiles"] = median(windowTiles[map]);
        }
    }
    const double classic = median(core[Classic]);
    state.counters["geo2d_over_classic"] = classic > 0 ? median(core[GeoMap2D]) / classic : 0.0;
    state.counters["geo3d_over_classic"] = classic > 0 ? median(core[GeoMap3D]) / classic : 0.0;
}

/// A vehicle's mission of 8, 1 000 and 10 000 items in a 3D view (<view> 0: the 3D viewer, 1: the
/// GeoMap's), as the operator opens it: the program
/// shown on MOX_PROGRAM_DISPLAY (an Xvfb of 1600x900, llvmpipe, Qt Quick's basic render loop)
/// with the 3D viewer switched on, one vehicle flying its circle at 10 messages a second with a
/// mission laid out as a survey (a grid 40 m apart north of it: 1,000 waypoints 1.3 km square).
/// Once the connect sequence (the mission's download among it) has finished and 20 s more gone
/// by, the fly view's "3D View" button (MOX_3D_VIEW_CLICK, "25,106" by default: its place on a 1600x900 screen) opens
/// the view, whose camera then steps out by 12 wheel notches at the middle of the screen, so that
/// the grid's near part shows with its cones, labels and legs; for the GeoMap, its "3D" button
/// (MOX_MAP_3D_CLICK, "375,116") turns the map to its 3D view about the vehicle. The three sizes 8, 1 000 and 10 000
/// run each in a program of its own, alternated over <rounds> rounds. MOX_PROGRAM_SCREENSHOTS
/// names a folder for a picture at each window's end (3d-<items>-<round>.png). Reported, medians
/// over the rounds, for each size:
///   map_MB_<items>     resident memory with the fly view's map, before the click
///   view3d_MB_<items>  resident memory in the 3D view, at the window's end
///   longest_gap_ms_<items>  the longest time between two frames from the click until the
///                     window's end (the vehicle moves in every frame: the longest stretch the
///                     GUI thread, which draws them, was held; the view's opening among it)
///   frame_ms_<items>   the median frame's time in the render loop over the window of 15 s
///   frame_mean_ms_<items>  the mean frame's (the loop reports whole milliseconds: the mean shows
///                     changes under one)
///   cpu_ms_per_frame_<items>, frames_per_s_<items>, core_pct_<items>  over that window
/// and against the mission of 8: frame_ms_1000_over_8, view3d_MB_1000_above_8 (and 10000).
///   BM_Program3DViewMission/<rounds>/<view>
void BM_Program3DViewMission(benchmark::State &state)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the 3D view is drawn only on a shown window");
        return;
    }
    // MOX_3D_ROUNDS: fewer (or more) rounds than the registered run's, for a quick look.
    const int rounds = std::max(1, qEnvironmentVariableIsSet("MOX_3D_ROUNDS") ? qEnvironmentVariableIntValue("MOX_3D_ROUNDS") : int(state.range(0)));
    // The 3D viewer (0) or the GeoMap's 3D view (1).
    const bool geoMap = (state.range(1) == 1);
    const QStringList click = geoMap ? qEnvironmentVariable("MOX_MAP_3D_CLICK", QStringLiteral("375,116")).split(QLatin1Char(','))
                                     : qEnvironmentVariable("MOX_3D_VIEW_CLICK", QStringLiteral("25,106")).split(QLatin1Char(','));
    const QString screenshots = qEnvironmentVariable("MOX_PROGRAM_SCREENSHOTS");
    constexpr int kSettleMs = 20000;
    constexpr int kOpenMs = 10000;
    constexpr int kWindowMs = 15000;
    // The 3D viewer's camera starts 40 m from the scene's origin: stepped out to see the grid.
    const int wheelNotches = geoMap ? 0 : 12;
    // MOX_3D_SIZES: other mission sizes than 8, 1 000 and 10 000 (comma separated, the first the reference).
    std::vector<int> sizes{8, 1000, 10000};
    if (const QStringList given = qEnvironmentVariable("MOX_3D_SIZES").split(QLatin1Char(','), Qt::SkipEmptyParts); !given.isEmpty()) {
        sizes.clear();
        for (const QString &size : given) {
            sizes.push_back(size.toInt());
        }
    }
    std::map<int, std::vector<double>> mapMB, viewMB, gapMs, frameMs, frameMeanMs, cpuPerFrame, framesPerSecond, core;
    qputenv("MOX_BENCH_MISSION_LAYOUT", "survey");
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (const int items : sizes) {
                Program program;
                program.extraSettings = geoMap ? QStringLiteral("\n[FlyView]\nuseGeoMapEngine=true\n") : QStringLiteral("\n[Viewer3D]\nenabled=true\n");
                program.extraEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
                program.extraEnvironment.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
                if (!startProgram(state, program)) {
                    return;
                }
                BenchVehicleHostProcess host;
                if (!host.start(QCoreApplication::applicationFilePath(), program.port, 1, 1, 10, items)) {
                    state.SkipWithError("the vehicle host did not start");
                    return;
                }
                if (!awaitConnects(state, program, 1)) {
                    return;
                }
                // The map's share of a large mission grows for a while after the download (its
                // terrain heights come in): the memory before the click is taken once it has.
                pause(kSettleMs);
                mapMB[items].push_back(program.residentMB());
                const double clickS = program.frameEndS.empty() ? 0.0 : program.frameEndS.back();
                program.frameMs.clear();
                program.frameEndS.clear();
                if ((click.size() != 2) || !clickOnDisplay(display, click[0].trimmed(), click[1].trimmed())) {
                    state.SkipWithError("the click on the 3D View button failed");
                    return;
                }
                pause(kOpenMs);
                for (int notch = 0; notch < wheelNotches; ++notch) {
                    (void) wheelOnDisplay(display, QStringLiteral("800"), QStringLiteral("500"), false);
                }
                pause(settleMs);
                const size_t windowFirst = program.frameMs.size();
                const double cpuStart = program.cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                pause(kWindowMs);
                const double cpu = program.cpuSeconds() - cpuStart;
                const double seconds = timer.nsecsElapsed() / 1e9;
                const std::vector<double> frames(program.frameMs.begin() + qsizetype(windowFirst), program.frameMs.end());
                double gap = 0.0;
                double last = clickS;
                for (const double end : program.frameEndS) {
                    gap = std::max(gap, 1000.0 * (end - last));
                    last = end;
                }
                viewMB[items].push_back(program.residentMB());
                gapMs[items].push_back(gap);
                frameMs[items].push_back(median(frames));
                framesPerSecond[items].push_back(double(frames.size()) / seconds);
                cpuPerFrame[items].push_back(frames.empty() ? 0.0 : 1000.0 * cpu / double(frames.size()));
                core[items].push_back(100.0 * cpu / seconds);
                // The render loop reports whole milliseconds: the mean over the window shows changes
                // smaller than one that the median hides.
                const double meanFrame = mean(frames);
                frameMeanMs[items].push_back(meanFrame);
                std::fprintf(stderr, "round %d, %d items: map %.0f MB, 3D view %.0f MB, longest gap %.0f ms, frame %.1f ms (mean %.2f), %.1f ms of CPU a frame, %.2f frames/s\n",
                             round, items, mapMB[items].back(), viewMB[items].back(), gap, frameMs[items].back(), meanFrame, cpuPerFrame[items].back(),
                             framesPerSecond[items].back());
                screenshotOfDisplay(display, screenshots, QStringLiteral("%1-%2-%3").arg(geoMap ? QStringLiteral("geo3d") : QStringLiteral("3d")).arg(items).arg(round));
            }
        }
        state.SetIterationTime(double(kWindowMs) / 1000.0);
    }
    qunsetenv("MOX_BENCH_MISSION_LAYOUT");
    for (const int items : sizes) {
        const std::string n = std::to_string(items);
        state.counters["map_MB_" + n] = median(mapMB[items]);
        state.counters["view3d_MB_" + n] = median(viewMB[items]);
        state.counters["longest_gap_ms_" + n] = median(gapMs[items]);
        state.counters["frame_ms_" + n] = median(frameMs[items]);
        state.counters["frame_mean_ms_" + n] = median(frameMeanMs[items]);
        state.counters["cpu_ms_per_frame_" + n] = median(cpuPerFrame[items]);
        state.counters["frames_per_s_" + n] = median(framesPerSecond[items]);
        state.counters["core_pct_" + n] = median(core[items]);
        if (items != sizes.front()) {
            const std::string first = std::to_string(sizes.front());
            const double reference = median(frameMs[sizes.front()]);
            state.counters["frame_ms_" + n + "_over_" + first] = (reference > 0) ? median(frameMs[items]) / reference : 0.0;
            state.counters["view3d_MB_" + n + "_above_" + first] = median(viewMB[items]) - median(viewMB[sizes.front()]);
        }
    }
}

void BM_ProgramMapViews(benchmark::State &state)
{
    programMapViews(state, false);
}

void BM_ProgramMapViewsTileServer(benchmark::State &state)
{
    programMapViews(state, true);
}

BENCHMARK(BM_Program)
    ->Args({1, 100})
    ->Args({1, 2000})
    ->Args({1, 10000})
    ->Args({1, 20000})
    ->Args({100, 50})
    ->Args({16, 50})
    ->Args({16, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramIndependentSender)->Args({100, 1, 0})->Args({10000, 0, 0})->Args({10000, 1, 0})->Args({10000, 1, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramMissionDownload)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramMissionUpload)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramFenceDownload)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramRallyDownload)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramFenceUpload)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramRallyUpload)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMissionDownload)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMissionUpload)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramParameterDownload)->Args({2000, 5, 0})->Args({20000, 5, 1})->Args({20000, 5, 2})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramIndependentVehicle)->Args({1000, 5, 1000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramLogDownload)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramRtcmRelay)->Args({77000, 10})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramVideo)->Args({640, 360, 25})->Args({1280, 720, 30})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Program3DViewMission)->Args({3, 0})->Args({3, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramMapViews)->Args({20, 3})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramMapViewsTileServer)->Args({20, 3})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BareSocket)->Arg(100)->Arg(10000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--vehicle-host") == 0) {
        return runVehicleHost(argc, argv);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--bare-reader") == 0) {
        return runBareReader(argc, argv);
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
