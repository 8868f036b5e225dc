// Frame time of the fly view (the main window as the program shows it) while scripted vehicles
// stream their telemetry mix at 50 Hz over UDP: one vehicle, then twenty. Each iteration nudges
// the map and waits for the next swapped frame, so a frame carries both the map and the
// telemetry-driven updates of the toolbar, instruments and vehicle markers. Needs a display:
// run it under xvfb-run (Mesa's software OpenGL there). Beside the wall clock per frame it
// reports the CPU time of the whole process per frame, which a loaded machine disturbs less.
// Before the vehicles come, the same for a long flight's track whose newest point moves.

#include "FlightMapSettings.h"
#include "HttpTestServer.h"
#include "MOXTileNetworkAvailability.h"
#include "MainWindowTestSupport.h"
#include "MapProviderSettings.h"
#include "MemoryAllocatorTuning.h"
#include "SettingsManager.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>

#include <ctime>
#include <memory>
#include <vector>

namespace bench_FlyViewFrameTime_detail {

// CPU time of the whole process (GUI thread, render thread and the software rasteriser's
// threads) in milliseconds: steadier than the wall clock on a loaded machine.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

struct Station
{
    HttpTestServer tileServer;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QQuickItem *map = nullptr;
    SharedLinkConfigurationPtr link;
    std::vector<std::unique_ptr<ScriptedVehicle>> vehicles;

    bool start()
    {
        // The map's tiles come from a tile server on loopback, never from the network.
        tileServer.listen();
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(QColor(220, 228, 210));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        tileServer.setPrefixRoute(QStringLiteral("/tiles/"), [png](const HttpTestServer::Request &) {
            return HttpTestServer::Response::ok(png, QByteArrayLiteral("image/png"));
        });
        const quint16 tilePort = tileServer.port();
        MapProviderSettings::setReader([tilePort](const QString &name) {
            return (name == QLatin1String("customURL")) ? QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(tilePort) : QString();
        });
        MOXTileNetworkAvailability::setForced(true);
        FlightMapSettings *mapSettings = SettingsManager::instance()->flightMapSettings();
        mapSettings->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
        mapSettings->mapType()->setRawValue(QStringLiteral("Custom"));

        engine = MainWindowTestSupport::loadMainWindow();
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->resize(1400, 860);
        window->show();
        map = window->findChild<QQuickItem *>(QStringLiteral("flyView_map"));
        link = VehicleTestSupport::connectUdp(QStringLiteral("Frame time vehicles"));
        return map && link;
    }

    // Adds scripted vehicles until there are `count`, each streaming at 50 Hz.
    bool grow(int count)
    {
        const quint16 stationPort = static_cast<UDPConfiguration *>(link.get())->localPort();
        while (int(vehicles.size()) < count) {
            ScriptedVehicle::Options options;
            options.systemId = uint32_t(vehicles.size() + 1);
            options.heartbeatIntervalMs = 1000;
            options.telemetryRateHz = 50;
            auto vehicle = std::make_unique<ScriptedVehicle>(options);
            vehicle->setArmed(true);
            vehicle->flightState().latitude += 0.001 * double(vehicles.size());
            vehicle->flightState().relativeAltitude = 30.0;
            vehicle->flightState().targetRelativeAltitude = 30.0;
            vehicle->flightState().orbitRadius = 50.0;
            if (!vehicle->startUdp(stationPort)) {
                return false;
            }
            vehicle->sendHeartbeat();
            vehicles.push_back(std::move(vehicle));
        }
        return QTest::qWaitFor([count]() { return VehicleTestSupport::vehicles()->count() >= count; }, 20000);
    }
};

Station *station = nullptr;

void waitForFrame()
{
    bool swapped = false;
    const QMetaObject::Connection connection = QObject::connect(station->window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    station->window->requestUpdate();
    QElapsedTimer clock;
    clock.start();
    while (!swapped && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
}

void BM_FlyViewFrame(benchmark::State &state)
{
    if (!station->grow(int(state.range(0)))) {
        state.SkipWithError("the scripted vehicles did not all appear");
        return;
    }
    // Let the connect and the first telemetry settle before measuring.
    QTest::qWait(1500);
    // MOX_BENCH_HIDE_ITEMS=name,name hides items by object name, to see what each one costs.
    if (const QByteArray hide = qgetenv("MOX_BENCH_HIDE_ITEMS"); !hide.isEmpty()) {
        for (const QByteArray &name : hide.split(',')) {
            if (QQuickItem *item = station->window->findChild<QQuickItem *>(QString::fromLatin1(name))) {
                item->setVisible(false);
            } else {
                qWarning("no item %s", name.constData());
            }
        }
    }
    int step = 0;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        const double direction = ((step++ / 40) % 2 == 0) ? 1.0 : -1.0;
        QMetaObject::invokeMethod(station->map, "pan", Q_ARG(double, 4.0 * direction), Q_ARG(double, 2.0 * direction));
        waitForFrame();
    }
    state.counters["process_cpu_ms_per_frame"] = (processCpuMs() - cpuStart) / double(state.iterations());
    state.counters["vehicles"] = double(VehicleTestSupport::vehicles()->count());
    state.SetItemsProcessed(state.iterations());
}

// A long flight's track on the tile map (5000 points, no vehicle): each iteration moves the
// newest point, as a vehicle flying straight on does, and waits for the frame. The argument is
// the most points a piece of the track holds; 1,000,000 draws it as one polyline, as the map
// drew every track before.
void BM_FlyViewLongTrack(benchmark::State &state)
{
    constexpr int points = 5000;
    QQuickItem *map = station->map;
    if (!map->setProperty("trackPiecePoints", int(state.range(0)))) {
        state.SkipWithError("the map has no track pieces");
        return;
    }
    const QGeoCoordinate centre = map->property("center").value<QGeoCoordinate>();
    QVariantList track;
    for (int i = 0; i < points; ++i) {
        track.append(QVariant::fromValue(QGeoCoordinate(centre.latitude() - 0.005 + 0.01 * i / points,
                                                        centre.longitude() + ((i % 2) ? 0.0005 : -0.0005))));
    }
    QMetaObject::invokeMethod(map, "_showTrack", Q_ARG(QVariant, QVariant(track)));
    waitForFrame();
    int step = 0;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        const QGeoCoordinate newest(centre.latitude() + 0.005 + 1e-5 * (step++ % 20), centre.longitude());
        QMetaObject::invokeMethod(map, "_moveLastTrackPoint", Q_ARG(QVariant, QVariant::fromValue(newest)));
        waitForFrame();
    }
    state.counters["process_cpu_ms_per_frame"] = (processCpuMs() - cpuStart) / double(state.iterations());
    QMetaObject::invokeMethod(map, "_clearTrack");
    map->setProperty("trackPiecePoints", 200);
    state.SetItemsProcessed(state.iterations());
}

} // namespace bench_FlyViewFrameTime_detail

// Before any vehicle: the track is the benchmark's own.
BENCHMARK(bench_FlyViewFrameTime_detail::BM_FlyViewLongTrack)->Arg(200)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(bench_FlyViewFrameTime_detail::BM_FlyViewFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

int main(int argc, char **argv)
{
    // As the program does before its first window; MOX_BENCH_DEFAULT_ALLOCATOR=1 measures without.
    if (qEnvironmentVariableIntValue("MOX_BENCH_DEFAULT_ALLOCATOR") == 0) {
        (void) MemoryAllocatorTuning::keepFrameSizedBlocks();
        (void) MemoryAllocatorTuning::freeSmallBlocksAtOnce();
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_FlyViewFrameTime");
    bench_FlyViewFrameTime_detail::Station station;
    if (!station.start()) {
        qCritical("the main window or its UDP link could not be started");
        return 1;
    }
    bench_FlyViewFrameTime_detail::station = &station;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    station.vehicles.clear();
    (void) VehicleTestSupport::resetStation();
    return 0;
}
