// Frame time of the tile map while panning and zooming with 500 map items (quick items at
// coordinates, polylines, polygons and circles) over tiles from a local tile server. Needs a
// display: run it under xvfb-run (Mesa's software OpenGL there).

#include "HttpTestServer.h"
#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProviderSettings.h"
#include "MapTileLoader.h"
#include "TileMapItem.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtCore/QFile>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>

#include <cmath>

namespace bench_MapFrameTime_detail {

// Drives a real window on a QML map and times whole frames, from a change of the map to the swap
// that shows it. A Scene holds what the map needs for its life: a temporary directory, a local
// tile server, the view and a pointer to the view's root item. main builds it after the
// application object, publishes it through the global scene pointer and runs the event loop until
// no tiles are pending or 30 seconds have passed. Each benchmark round then moves the map and
// calls waitForFrame, so rounds run strictly one frame after another.
struct Scene
{
    Scene()
    {
        server.listen();
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(QColor(220, 228, 210));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The handler keeps its own copy of the encoded image, since it answers requests long
        // after this constructor's locals are gone. The same bytes answer each tile path, so the
        // picture is encoded once.
        server.setPrefixRoute(QStringLiteral("/tiles/"), [png](const HttpTestServer::Request &) {
            return HttpTestServer::Response::ok(png, QByteArrayLiteral("image/png"));
        });
        MOXMapEngine::instance()->init(directory.filePath(QStringLiteral("frames.db")));
        MOXTileNetworkAvailability::setForced(true);
        // The reader captures this Scene and asks for the port at call time. Only customURL gets a
        // value; other names get an empty string. arg() fills in %1 and leaves {z}, {x} and {y} in
        // the template.
        MapProviderSettings::setReader([this](const QString &name) {
            return (name == QLatin1String("customURL")) ? QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(server.port()) : QString();
        });

        // The repeaters add up to 350 + 100 + 25 + 25 = 500 items. The quick items fill columns of
        // 20: index 45 is row 5 of column 2, so it sits at 47.3625, 8.51.
        QString qml = QStringLiteral(
            "import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
            "TileMap { zoomLevel: 14; center: QtPositioning.coordinate(47.3769, 8.5417)\n"
            "  Repeater { model: 350; MapQuickItem { coordinate: QtPositioning.coordinate(47.35 + (index % 20) * 0.0025, 8.50 + Math.floor(index / 20) * 0.005);\n"
            "    anchorPoint.x: 8; anchorPoint.y: 8; sourceItem: Rectangle { width: 16; height: 16; radius: 8; color: 'orange' } } }\n"
            "  Repeater { model: 100; MapPolyline { line.width: 3; line.color: 'red';\n"
            "    path: [QtPositioning.coordinate(47.35 + index * 0.0005, 8.50), QtPositioning.coordinate(47.36 + index * 0.0005, 8.52),\n"
            "           QtPositioning.coordinate(47.37 + index * 0.0005, 8.55), QtPositioning.coordinate(47.38 + index * 0.0005, 8.58)] } }\n"
            "  Repeater { model: 25; MapPolygon { color: '#4400ff00'; border.width: 2; border.color: 'green';\n"
            "    path: [QtPositioning.coordinate(47.36 + index * 0.001, 8.51), QtPositioning.coordinate(47.365 + index * 0.001, 8.53),\n"
            "           QtPositioning.coordinate(47.355 + index * 0.001, 8.54)] } }\n"
            "  Repeater { model: 25; MapCircle { center: QtPositioning.coordinate(47.37, 8.50 + index * 0.003); radius: 100; color: '#330000ff';\n"
            "    border.width: 1; border.color: 'blue' } }\n"
            "}\n");
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
        QFile file(directory.filePath(QStringLiteral("frames.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(qml.toUtf8());
        // Closing flushes the text to disk, which must happen before the view loads the file by
        // its URL.
        file.close();
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.show();
        // A local file loads synchronously, so the root object can be read right after setSource.
        map = qobject_cast<TileMapItem *>(view.rootObject());
        map->setActiveMapType(map->mapTypeByName(QStringLiteral("CustomURL Custom")));
    }

    // Members are destroyed in reverse order: the view and its map go first, while the server and
    // the directory still exist.
    QTemporaryDir directory;
    HttpTestServer server;
    QQuickView view;
    TileMapItem *map = nullptr;
};

Scene *scene = nullptr;

void waitForFrame()
{
    bool swapped = false;
    // The lambda writes to a local variable, so the connection has to be cut before the function
    // returns; a later swap would otherwise write to a dead stack slot.
    const QMetaObject::Connection connection =
        QObject::connect(&scene->view, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    scene->view.requestUpdate();
    while (!swapped) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
}

void BM_PanFrame(benchmark::State &state)
{
    int step = 0;
    for (auto _ : state) {
        // The direction flips every 40 steps: steps 0 to 39 go forward, 40 to 79 go back. The 400
        // iterations make ten such legs, so the pans cancel out and the map stays near its start.
        const double direction = ((step++ / 40) % 2 == 0) ? 1.0 : -1.0;
        scene->map->pan(6.0 * direction, 3.0 * direction);
        waitForFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ZoomFrame(benchmark::State &state)
{
    int step = 0;
    for (auto _ : state) {
        // The level is set outright instead of being added up, so it stays between 13.6 and 14.4.
        // One swing takes about 63 steps.
        scene->map->setZoomLevel(14.0 + 0.4 * std::sin(step++ * 0.1));
        waitForFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace bench_MapFrameTime_detail

BENCHMARK(bench_MapFrameTime_detail::BM_PanFrame)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(bench_MapFrameTime_detail::BM_ZoomFrame)->Unit(benchmark::kMillisecond)->Iterations(400);

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_MapFrameTime"));
    bench_MapFrameTime_detail::Scene scene;
    bench_MapFrameTime_detail::scene = &scene;
    // Let the first view's tiles arrive.
    QElapsedTimer clock;
    clock.start();
    // The loader is tested first, so the pending count is asked for only once there is one. After
    // 30 seconds the benchmarks start even if tiles are still pending.
    while ((!scene.map->tileLoader() || scene.map->pendingTileCount() > 0) && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
