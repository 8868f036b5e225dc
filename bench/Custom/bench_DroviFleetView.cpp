// The fleet missions page at fifty and a hundred aircraft as the operator meets it: the real
// DroviStation shown on an X server (MOX_PROGRAM_DISPLAY names an Xvfb started beforehand, drawn
// through OpenGL by llvmpipe, the software renderer, with Qt Quick's basic render loop), the
// vehicles of bench_ProgramReceive's vehicle host streaming their telemetry mix at 10 messages a
// second each (a heartbeat a second, one MAVLink 2 message per datagram), all of them armed and
// flying their circles, spread 110 m apart. In the same program, the fly view and the fleet page
// are shown in turn (opened with the pointer as the operator opens them: the application button,
// then "Flight" or "Fleet missions"), <rounds> windows of each, alternated.
//
//   BM_FleetView/vehicles:<n>/rounds:<r>
//
// Reported, medians over the rounds:
//   fly_core_pct, fleet_core_pct  the program's CPU (every thread: llvmpipe's, the GUI thread's)
//                  from its CPU clock in /proc, as a share of one core, over a window of 15 s
//   fleet_over_fly_points         fleet_core_pct less fly_core_pct
//   fly_frames_per_s, fleet_frames_per_s  frames drawn (Qt's render-loop log)
//   fly_lag_ms, fleet_lag_ms      how long a change took to be drawn, measured from outside the
//                  program: the vehicle's heartbeat carrying a new flight mode leaves the vehicle
//                  host at a monotonic time it reports; the benchmark reads the pixels of that
//                  aircraft's line back from the X server (every 2 ms) until they change: its
//                  card on the fleet page, its entry in the fly view's aircraft list. Aircraft 2
//                  (not the viewed one, whose attitude changes all the time) toggles between
//                  Loiter and Altitude hold, every 1.5 s, 8 times a window.
// The lines are found once per view by the same means: the pixels of the list's side of the
// window that change with the flight mode and not without it (MOX_FLEET_PICTURES names a folder
// for a picture of each view and the line found).
//
// Run by hand, e.g. (display and core numbers free on this machine):
//   Xvfb :217 -screen 0 1600x900x24 -nolisten tcp &
//   MOX_PROGRAM_DISPLAY=:217 taskset -c 2-5 build/bench/Custom/bench_DroviFleetView
// Other processes on the machine share its cores: prefer the CPU figures, repeat runs and note
// the load.

#include "BenchEventLoopWait.h"
#include "BenchProgramProcess.h"
#include "BenchStatistics.h"
#include "BenchVehicleHostProcess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRect>
#include <QtGui/QImage>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using BenchEventLoopWait::pause;
using BenchEventLoopWait::waitUntil;
using BenchProgramProcess::Program;
using BenchStatistics::median;

constexpr int kVehiclesPerHost = 50;
constexpr int kSettleMs = 5000;
constexpr int kWindowMs = 15000;
constexpr int kTrialsPerWindow = 8;
constexpr int kTrialSpacingMs = 1500;
constexpr quint32 kTrialVehicle = 2;
constexpr quint32 kLoiter = 5;
constexpr quint32 kAltitudeHold = 2;

qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

/// The X server's screen, read back as the operator sees it.
class Screen
{
public:
    explicit Screen(const QString &display)
    {
        _connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(_connection)) {
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
        _root = screen->root;
        _size = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    ~Screen() { xcb_disconnect(_connection); }

    bool valid() const { return !_size.isEmpty(); }
    QSize size() const { return _size; }

    /// The pixels of `area` (32 bits each); empty when they could not be read.
    QImage grab(const QRect &area) const
    {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            _connection, xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, _root, int16_t(area.x()), int16_t(area.y()),
                                       uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (!reply) {
            return QImage();
        }
        const int length = xcb_get_image_data_length(reply);
        QImage image;
        if (length == area.width() * area.height() * 4) {
            image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
        }
        std::free(reply);
        return image;
    }

private:
    xcb_connection_t *_connection = nullptr;
    xcb_window_t _root = 0;
    QSize _size;
};

bool run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    return process.waitForFinished(10000) && (process.exitStatus() == QProcess::NormalExit) && (process.exitCode() == 0);
}

bool click(const QString &display, const QPoint &at)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")},
               display);
}

/// The view selector: the application button at the top left, then the view's button.
bool showView(const QString &display, bool fleet)
{
    // Where they are in the selector at any window size (it opens at the top left).
    const QPoint applicationButton(22, 24);
    const QPoint fleetButton(99, 105);
    const QPoint flightButton(99, 137);
    if (!click(display, applicationButton)) {
        return false;
    }
    pause(800);
    return click(display, fleet ? fleetButton : flightButton);
}

/// The rectangle around the pixels that differ between two pictures of one area, `mask` left out.
QRect changedArea(const QImage &before, const QImage &after, const std::vector<bool> &mask)
{
    QRect area;
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if ((a[x] != b[x]) && !mask[size_t(y) * size_t(before.width()) + size_t(x)]) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

void addToMask(const QImage &before, const QImage &after, std::vector<bool> &mask)
{
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (a[x] != b[x]) {
                // A few pixels around as well: text that changes moves its neighbours' edges.
                for (int dy = -3; dy <= 3; ++dy) {
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int mx = x + dx;
                        const int my = y + dy;
                        if ((mx >= 0) && (my >= 0) && (mx < before.width()) && (my < before.height())) {
                            mask[size_t(my) * size_t(before.width()) + size_t(mx)] = true;
                        }
                    }
                }
            }
        }
    }
}

/// The trial aircraft's line in `side` (the part of the screen its list is in): the pixels that
/// change with its flight mode but not in 4 s without a change. Empty when none was found.
QRect findLine(const Screen &screen, BenchVehicleHostProcess &host, const QRect &side, quint32 &mode)
{
    std::vector<bool> mask(size_t(side.width()) * size_t(side.height()), false);
    QImage previous = screen.grab(side);
    for (int i = 0; i < 16; ++i) {
        pause(250);
        const QImage next = screen.grab(side);
        addToMask(previous, next, mask);
        previous = next;
    }
    QRect found;
    for (int attempt = 0; attempt < 2; ++attempt) {
        mode = (mode == kLoiter) ? kAltitudeHold : kLoiter;
        if (host.setMode(kTrialVehicle, mode) < 0) {
            return QRect();
        }
        pause(1500);
        const QImage after = screen.grab(side);
        const QRect area = changedArea(previous, after, mask);
        found = found.isNull() ? area : (found & area);
        previous = after;
    }
    return found.isEmpty() ? QRect() : found.translated(side.topLeft()).adjusted(-2, -2, 2, 2);
}

/// One change of the trial aircraft's mode until its line is drawn anew: ms, or -1.
double lagOnce(const Screen &screen, BenchVehicleHostProcess &host, const QRect &line, quint32 &mode)
{
    const QImage baseline = screen.grab(line);
    mode = (mode == kLoiter) ? kAltitudeHold : kLoiter;
    const qint64 sentUs = host.setMode(kTrialVehicle, mode);
    if (sentUs < 0 || baseline.isNull()) {
        return -1;
    }
    const qint64 deadline = sentUs + 3000000;
    while (monotonicUs() < deadline) {
        const QImage now = screen.grab(line);
        const qint64 seenUs = monotonicUs();
        if (!now.isNull() && (now != baseline)) {
            return double(seenUs - sentUs) / 1000.0;
        }
        // The program's events go on meanwhile (the benchmark's own are only its process's).
        timespec pauseFor{0, 2000000};
        (void) nanosleep(&pauseFor, nullptr);
    }
    return -1;
}

/// The program on `display` with `vehicles` aircraft streaming at 10 messages a second each,
/// connected and settled, the notice of the connected vehicles answered; false (the state told
/// why) when that failed.
bool startWithAircraft(benchmark::State &state, const QString &display, int vehicles, Program &program,
                       std::vector<std::unique_ptr<BenchVehicleHostProcess>> &hosts)
{
    program.extraEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    program.extraEnvironment.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    if (!program.start()) {
        state.SkipWithError(program.failure.isEmpty() ? "the program did not start" : qPrintable(program.failure));
        return false;
    }
    for (int first = 0; first < vehicles; first += kVehiclesPerHost) {
        hosts.push_back(std::make_unique<BenchVehicleHostProcess>());
        if (!hosts.back()->start(QStringLiteral(MOX_VEHICLE_HOST_PATH), program.port, quint32(first + 1),
                                 std::min(kVehiclesPerHost, vehicles - first), 10)) {
            state.SkipWithError("a vehicle host did not start");
            return false;
        }
    }
    if (!waitUntil([&]() { return program.connectsFinished >= vehicles || !program.running(); }, 300000) || !program.running()) {
        state.SkipWithError("the connect sequences did not finish");
        return false;
    }
    pause(kSettleMs);
    // The notice of the connected vehicles answered with its default button.
    // (The X server has no window manager: the window is given the keyboard first.)
    (void) run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^DroviStation"),
                QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"), QStringLiteral("Return")},
               display);
    pause(1000);
    return true;
}

void BM_FleetView(benchmark::State &state)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the pages are drawn only on a shown window");
        return;
    }
    const Screen screen(display);
    if (!screen.valid()) {
        state.SkipWithError("the X server of MOX_PROGRAM_DISPLAY cannot be read");
        return;
    }
    const int vehicles = int(state.range(0));
    const int rounds = int(state.range(1));
    const QString pictures = qEnvironmentVariable("MOX_FLEET_PICTURES");
    std::vector<double> core[2];
    std::vector<double> frames[2];
    std::vector<double> lags[2];
    const char *const names[] = {"fly", "fleet"};
    int lagMisses = 0;

    for (auto _ : state) {
        Program program;
        std::vector<std::unique_ptr<BenchVehicleHostProcess>> hosts;
        if (!startWithAircraft(state, display, vehicles, program, hosts)) {
            return;
        }

        BenchVehicleHostProcess &host = *hosts.front();
        quint32 mode = kLoiter;
        QRect lines[2];
        // The lists: the fly view's aircraft list on the right, the fleet page's cards on the left.
        const QSize size = screen.size();
        const QRect sides[2] = {QRect(size.width() * 3 / 4, 0, size.width() / 4, size.height()),
                                QRect(0, 0, size.width() / 3, size.height())};
        for (int round = 0; round < rounds; ++round) {
            for (const int view : {0, 1}) {
                if (!showView(display, view == 1)) {
                    state.SkipWithError("the view selector did not answer the pointer (xdotool)");
                    return;
                }
                pause(kSettleMs);
                if (lines[view].isNull()) {
                    lines[view] = findLine(screen, host, sides[view], mode);
                    if (!pictures.isEmpty()) {
                        QImage picture = screen.grab(QRect(QPoint(0, 0), size));
                        for (int x = lines[view].left(); x <= lines[view].right(); ++x) {
                            picture.setPixel(x, lines[view].top(), qRgb(255, 0, 255));
                            picture.setPixel(x, lines[view].bottom(), qRgb(255, 0, 255));
                        }
                        (void) QDir().mkpath(pictures);
                        (void) picture.save(QStringLiteral("%1/%2.png").arg(pictures, QLatin1String(names[view])));
                    }
                    if (lines[view].isNull()) {
                        state.SkipWithError("the trial aircraft's line was not found on the screen (MOX_FLEET_PICTURES shows the view)");
                        return;
                    }
                    pause(2000);
                }
                const size_t framesBefore = program.frameMs.size();
                const double cpuStart = program.cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                for (int trial = 0; trial < kTrialsPerWindow; ++trial) {
                    const qint64 trialEnd = timer.elapsed() + kTrialSpacingMs;
                    const double lag = lagOnce(screen, host, lines[view], mode);
                    if (lag >= 0) {
                        lags[view].push_back(lag);
                    } else {
                        ++lagMisses;
                    }
                    pause(int(std::max<qint64>(0, trialEnd - timer.elapsed())));
                }
                pause(int(std::max<qint64>(0, kWindowMs - timer.elapsed())));
                const double seconds = timer.nsecsElapsed() / 1e9;
                core[view].push_back(100.0 * (program.cpuSeconds() - cpuStart) / seconds);
                frames[view].push_back(double(program.frameMs.size() - framesBefore) / seconds);
            }
        }
        state.SetIterationTime(double(kWindowMs) / 1000.0);
        hosts.clear();
    }
    for (const int view : {0, 1}) {
        const std::string name = names[view];
        state.counters[name + "_core_pct"] = median(core[view]);
        state.counters[name + "_frames_per_s"] = median(frames[view]);
        state.counters[name + "_lag_ms"] = median(lags[view]);
        state.counters[name + "_lag_max_ms"] = lags[view].empty() ? 0.0 : *std::max_element(lags[view].begin(), lags[view].end());
    }
    state.counters["fleet_over_fly_points"] = median(core[1]) - median(core[0]);
    state.counters["lag_misses"] = lagMisses;
}
BENCHMARK(BM_FleetView)
    ->ArgNames({"vehicles", "rounds"})
    ->Args({50, 3})
    ->Args({100, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

/// The fleet page left open through a long flight: the same aircraft after a short flight and
/// after a long one, alternated in one program. Each window begins with every aircraft landing
/// and taking off again (the station starts its tracks anew), then `short_min` or `long_min`
/// minutes of its flight replayed to the station quickly (a position a second of flight, 20,000
/// a second in all, as bench_ProgramReceive's vehicle host sends them: a track of about a point
/// per second of flight, 10,800 points after three hours), then the telemetry at its rate
/// again; the fleet page stays shown throughout.
//
//   BM_FleetLongFlight/vehicles:<n>/short_min:<a>/long_min:<b>/rounds:<r>
//
// Reported, medians over the rounds: short_core_pct, long_core_pct (the program's CPU over 15 s
// windows after the settle, as a share of one core), long_over_short_points, short_frames_per_s,
// long_frames_per_s, and replayed_positions (of the last long flight, all aircraft).
void BM_FleetLongFlight(benchmark::State &state)
{
    const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("MOX_PROGRAM_DISPLAY names no X server: the pages are drawn only on a shown window");
        return;
    }
    const int vehicles = int(state.range(0));
    const int flights[2] = {int(state.range(1)) * 60, int(state.range(2)) * 60};
    const int rounds = int(state.range(3));
    std::vector<double> core[2];
    std::vector<double> frames[2];
    const char *const names[] = {"short", "long"};
    qint64 replayed = 0;

    for (auto _ : state) {
        Program program;
        std::vector<std::unique_ptr<BenchVehicleHostProcess>> hosts;
        if (!startWithAircraft(state, display, vehicles, program, hosts)) {
            return;
        }
        if (!showView(display, true)) {
            state.SkipWithError("the view selector did not answer the pointer (xdotool)");
            return;
        }
        pause(kSettleMs);
        for (int round = 0; round < rounds; ++round) {
            for (const int flight : {0, 1}) {
                qint64 positions = 0;
                for (auto &host : hosts) {
                    const qint64 flown = host->fly(flights[flight], true);
                    if (flown < 0) {
                        state.SkipWithError("a vehicle host did not replay the flight");
                        return;
                    }
                    positions += flown;
                }
                if (flight == 1) {
                    replayed = positions;
                }
                pause(kSettleMs);
                if (!program.running()) {
                    state.SkipWithError("the program ended");
                    return;
                }
                const size_t framesBefore = program.frameMs.size();
                const double cpuStart = program.cpuSeconds();
                QElapsedTimer timer;
                timer.start();
                pause(kWindowMs);
                const double seconds = timer.nsecsElapsed() / 1e9;
                core[flight].push_back(100.0 * (program.cpuSeconds() - cpuStart) / seconds);
                frames[flight].push_back(double(program.frameMs.size() - framesBefore) / seconds);
            }
        }
        state.SetIterationTime(double(kWindowMs) / 1000.0);
        hosts.clear();
    }
    for (const int flight : {0, 1}) {
        const std::string name = names[flight];
        state.counters[name + "_core_pct"] = median(core[flight]);
        state.counters[name + "_frames_per_s"] = median(frames[flight]);
    }
    state.counters["long_over_short_points"] = median(core[1]) - median(core[0]);
    state.counters["replayed_positions"] = double(replayed);
}
BENCHMARK(BM_FleetLongFlight)
    ->ArgNames({"vehicles", "short_min", "long_min", "rounds"})
    ->Args({50, 2, 180, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
