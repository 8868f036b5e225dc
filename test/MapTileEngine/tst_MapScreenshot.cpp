// A picture of the tile map under a virtual X server (the OpenGL renderer): tiles from a local
// tile server through the cache, a route, an area, a circle and markers. The picture is kept in
// <build>/screenshots/map_tiles.png.

#include "ScreenshotTestSupport.h"
#include "AppSettings.h"
#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapTileTestSupport.h"
#include "SettingsTestHelpers.h"
#include "MapTileLoader.h"
#include "TileMapItem.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

namespace {

// A tile that looks like a map: land colour by zoom, a grid, roads and the tile address.
QByteArray mapLikeTile(int x, int y, int z)
{
    QImage image(256, 256, QImage::Format_RGB32);
    // The screenshot check counts exactly this colour, so the two must change together.
    image.fill(QColor(226, 232, 214));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 206, 190), 1));
    for (int i = 0; i <= 256; i += 32) {
        painter.drawLine(i, 0, i, 256);
        painter.drawLine(0, i, 256, i);
    }
    painter.setPen(QPen(QColor(250, 210, 120), 6));
    // Both ends depend on the tile address, so neighbouring tiles look different; the remainder
    // keeps them inside the tile. Tile 1/1 gets a road from height 48 to 42. Roads do not meet at
    // tile borders.
    painter.drawLine(0, (x * 31 + y * 17) % 256, 256, (x * 13 + y * 29) % 256);
    painter.setPen(QPen(QColor(130, 170, 220), 10));
    painter.drawLine((y * 41) % 256, 0, (x * 23) % 256, 256);
    painter.setPen(QColor(90, 90, 90));
    // The address written on the tile makes a misplaced one visible in the saved picture.
    painter.drawText(QRect(4, 4, 248, 20), Qt::AlignLeft, QStringLiteral("z%1 x%2 y%3").arg(z).arg(x).arg(y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Looks at every second pixel in both directions, so the result is about a quarter of the matching
// pixels, and the limits in the test are in these samples. A 1200 x 800 picture has 240,000 of
// them. The tolerance applies to red, green and blue separately.
int countColor(const QImage &image, const QColor &color, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor pixel = image.pixelColor(x, y);
            if ((std::abs(pixel.red() - color.red()) <= tolerance) && (std::abs(pixel.green() - color.green()) <= tolerance)
                && (std::abs(pixel.blue() - color.blue()) <= tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// Sets up the tile server, settings and engine once, then renders one QML scene and judges it by
// counting colours.
class tst_MapScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mapWithTilesAndItems();

private:
    QTemporaryDir _dir;
    HttpTestServer _server;
    QString _outputDir;
};

void tst_MapScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_MapScreenshot"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    _server.setPrefixRoute(QStringLiteral("/tiles/"), [](const HttpTestServer::Request &request) {
        // The path holds zoom, column, row in this order, while mapLikeTile() takes column, row,
        // zoom; hence captures 2, 3, 1 below.
        static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = pattern.match(request.path);
        if (!match.hasMatch()) {
            return HttpTestServer::Response::withStatus(404);
        }
        return HttpTestServer::Response::ok(mapLikeTile(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(1).toInt()),
                                            QByteArrayLiteral("image/png"));
    });
    // The scene selects the "CustomURL Custom" map, which builds its addresses from this setting,
    // so its tile requests go to the local server.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(MapTileTestSupport::urlTemplate(_server, QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    MOXTileNetworkAvailability::setForced(true); // the tile server is local
    // Without the environment variable the picture goes below the current directory.
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
}

void tst_MapScreenshot::cleanupTestCase()
{
    // The engine stops before the settings go, and before the temporary directory with its
    // database is removed along with this object.
    MOXMapEngine::instance()->shutdown();
    SettingsTestHelpers::destroyManager();
}

void tst_MapScreenshot::mapWithTilesAndItems()
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 800);
    QFile file(_dir.filePath(QStringLiteral("screenshot.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                 "TileMap {\n"
                 "  zoomLevel: 13.4; bearing: 20; center: QtPositioning.coordinate(47.3769, 8.5417)\n"
                 "  Component.onCompleted: activeMapType = mapTypeByName('CustomURL Custom')\n"
                 "  MapPolygon { color: '#5533aa33'; border.width: 3; border.color: '#33aa33';\n"
                 "    path: [QtPositioning.coordinate(47.39, 8.51), QtPositioning.coordinate(47.395, 8.56), QtPositioning.coordinate(47.375, 8.575),\n"
                 "           QtPositioning.coordinate(47.365, 8.53)] }\n"
                 "  MapCircle { center: QtPositioning.coordinate(47.365, 8.57); radius: 600; color: '#443366ff'; border.width: 2; border.color: '#3366ff' }\n"
                 "  MapPolyline { line.width: 4; line.color: '#e02020';\n"
                 "    path: [QtPositioning.coordinate(47.36, 8.50), QtPositioning.coordinate(47.375, 8.52), QtPositioning.coordinate(47.37, 8.55),\n"
                 "           QtPositioning.coordinate(47.39, 8.58)] }\n"
                 "  Repeater { model: 3; MapQuickItem { coordinate: QtPositioning.coordinate(47.36 + index * 0.015, 8.50 + index * 0.04);\n"
                 "    anchorPoint.x: 12; anchorPoint.y: 12; sourceItem: Rectangle { width: 24; height: 24; radius: 12; color: '#ff8800'; border.color: 'white'; border.width: 3 } } }\n"
                 "}\n");
    // Closing writes out buffered text; the view would otherwise load an incomplete file.
    file.close();
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    // A local file loads synchronously, so the status is final here and a QML error shows at once.
    QCOMPARE(view.status(), QQuickView::Ready);
    view.show();
    // A window that is not exposed is not rendered, and the waits below would run out.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *map = qobject_cast<TileMapItem *>(view.rootObject());
    QVERIFY(map);
    // Builds the text for a failed wait from the counts at that moment. The loader may not exist
    // yet, so it is checked for null.
    auto state = [map] {
        return QStringLiteral("pending %1, drawn list %2, quads %3, requests %4")
            .arg(map->pendingTileCount())
            .arg(map->drawList().size())
            .arg(map->drawnTileQuads())
            .arg(map->tileLoader() ? map->tileLoader()->requestsStarted() : 0)
            .toLatin1();
    };
    // No pending tiles could also mean that none were requested yet, so the draw list must hold at
    // least 12 as well.
    QTRY_VERIFY2_WITH_TIMEOUT(map->tileLoader() && (map->pendingTileCount() == 0) && (map->drawList().size() >= 12), state().constData(), 60000);
    // The draw list is what the map wants shown, the quads are what the renderer has made of it;
    // the picture is taken once both agree.
    QTRY_VERIFY2_WITH_TIMEOUT(map->drawnTileQuads() == map->drawList().size(), state().constData(), 10000);
    QTest::qWait(300);

    const QImage image = view.grabWindow();
    QVERIFY(!image.isNull());
    // Saved before the colour checks, so a failing run leaves its picture to look at.
    QVERIFY(image.save(_outputDir + QStringLiteral("/map_tiles.png")));
    QVERIFY2(countColor(image, QColor(226, 232, 214), 6) > 20000, "the tiles' land colour is missing");
    // This is the line colour #e02020 from the scene. The wide tolerance lets blended pixels of
    // the thin line count too.
    QVERIFY2(countColor(image, QColor(224, 32, 32), 40) > 50, "the route is missing");
    // The marker fill #ff8800 from the scene.
    QVERIFY2(countColor(image, QColor(255, 136, 0), 20) > 50, "the markers are missing");
    // Shows that the map did ask the local server for tiles.
    QVERIFY(MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/")) > 0);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code of the finished second run and is passed on; a
    // negative one means that this process runs the test. This comes before QGuiApplication, which
    // needs the display as soon as it is created.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_MapScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MapScreenshot.moc"
