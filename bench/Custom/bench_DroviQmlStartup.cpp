// Start-up of the main window as the program makes it (the core plugin's QML engine, the image
// providers, MainWindow.qml up to its first drawn frame), with the vendor overlay's URL
// interceptor and without it (the engine's interceptors removed, so the base files load). Each
// iteration makes a fresh engine; tearing it down is not timed. Runs offscreen unless a platform
// is given.

#include "ColoredSvgImageProvider.h"
#include "DroviCorePlugin.h"
#include "MOXImageProvider.h"
#include "MainWindowTestSupport.h"
#include "SettingsManager.h"
#include "VehicleGeometryImage.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlAbstractUrlInterceptor>
#include <QtQuick/QQuickWindow>

#include <ctime>

namespace {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Loads the main window and waits for its first swapped frame; null when it did not come up.
QQmlApplicationEngine *startMainWindow(DroviCorePlugin *plugin, bool withInterceptor)
{
    QQmlApplicationEngine *const engine = plugin->createQmlEngine(nullptr);
    if (!withInterceptor) {
        for (QQmlAbstractUrlInterceptor *interceptor : engine->urlInterceptors()) {
            engine->removeUrlInterceptor(interceptor);
        }
    }
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    GeometryImage::VehicleGeometryImageProvider::registerWith(engine);
    engine->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    QQuickWindow *const window = MainWindowTestSupport::rootWindow(*engine);
    if (!window) {
        return engine;
    }
    QEventLoop loop;
    (void) QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    window->resize(1400, 860);
    window->showNormal();
    loop.exec();
    return engine;
}

void BM_MainWindowStartup(benchmark::State &state)
{
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    const bool withInterceptor = state.range(0) != 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        QQmlApplicationEngine *const engine = startMainWindow(plugin, withInterceptor);
        cpuMs += processCpuMs() - cpuStart;
        state.PauseTiming();
        const bool shown = MainWindowTestSupport::rootWindow(*engine) != nullptr;
        plugin->deleteQmlEngine(engine);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the main window did not load");
            break;
        }
    }
    state.counters["process_cpu_ms"] = cpuMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel(withInterceptor ? "overlay interceptor" : "no interceptor");
}

} // namespace

BENCHMARK(BM_MainWindowStartup)->Arg(1)->Arg(0)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    if (!DroviCorePlugin::registerAsCorePlugin()) {
        qCritical("the vendor core plugin could not be registered");
        return 1;
    }
    VehicleTestSupport::initApplication("bench_DroviQmlStartup");
    if (SettingsManager::instance()->appSettings()) {
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(MOXCorePlugin::instance()->initialSetupPromptId());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
