// The surface patch model: rows following the surface model, their roles (placement, heights,
// edge deltas, images), substitutes built from imaged children and ancestors, retention of removed
// patches' images, the retry of failed images against a loopback tile server; and its terrain
// queries (heights against the analytic surface, legs against terrain, screen picks), render
// statistics and performance capture.

#include "AppSettings.h"
#include "Fact.h"
#include "GeoMapCamera.h"
#include "GeoMapCaptureFile.h"
#include "GeoMapTileServer.h"
#include "GeoScene.h"
#include "HeightField.h"
#include "HeightSource.h"
#include "PatchImageStore.h"
#include "SettingsManager.h"
#include "SettingsTestHelpers.h"
#include "SurfacePatchModel.h"
#include "TerrainQueries.h"
#include "TestLogCapture.h"
#include "TileImageSource.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

using TileMath::TileKey;

namespace {

QImage solidImage(const QColor &colour, int size = 256)
{
    QImage image(size, size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// A view's scene: a camera looking straight down from 5 km over Zurich.
struct View
{
    View()
    {
        camera.setViewportSize(QSizeF(800, 600));
        camera.lookAt(QGeoCoordinate(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude), 0.0, 0.0, 5000.0);
        scene.setCamera(&camera);
    }

    // Runs the event loop until the surface model has nothing left to do.
    bool converge(SurfacePatchModel &model)
    {
        return QTest::qWaitFor([&model] { return model.surfaceModel() && !model.surfaceModel()->hasDeferredWork() && model.patchCount() > 0; },
                               20000);
    }

    GeoMapCamera camera;
    GeoScene scene;
};

// Interpolation error bounds of the debug hills, 100 * (cos(ky) * sin(kx) + 1) with k = pi/2000 m,
// whose second derivatives are at most 100 k^2 each (Hessian norm at most 200 k^2): a bilinear
// grid of spacing s errs by at most s^2/8 * (|fxx| + |fyy|); a triangle mesh with legs h (longest
// edge h * sqrt(2)) by at most (2 h^2)/8 * |H|.
constexpr double kHillsCurvature = 100.0 * (M_PI / 2000.0) * (M_PI / 2000.0);

double hillsBilinearError(double s)
{
    return s * s / 8.0 * 2.0 * kHillsCurvature;
}

double hillsTriangleError(double h)
{
    return h * h / 4.0 * 2.0 * kHillsCurvature;
}

} // namespace

class tst_SurfacePatchModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Image store
    void cropFromAnAncestor_data();
    void cropFromAnAncestor();
    void compositeFromImagedChildren();
    void arrivalsInvalidateOnlyDependentSubstitutes();
    void removedPatchesKeepTheLast128Images();

    // Model
    void rowsFollowTheSurfaceModel();
    void rolesPlaceEachPatch();
    void settingsRebuildTheStack();
    void originMoveAnnouncesPlacement();
    void imagesArriveForRowsAndFailuresAreRetried();

    // Queries and diagnostics
    void heightsMatchTheAnalyticSurface();
    void segmentSampling();
    void legWithoutElevationDataIsUnknown();
    void picks();
    void statisticsToggleClearsTheText();
    void captureWritesTheCsvUnderTheLogsFolder();

private:
    GeoMapTileServer _server;
    QTemporaryDir _dir;
};

void tst_SurfacePatchModel::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SurfacePatchModel"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.start());
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void tst_SurfacePatchModel::cleanupTestCase()
{
    _server.stop();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

// --- Image store ----------------------------------------------------------------------------

void tst_SurfacePatchModel::cropFromAnAncestor_data()
{
    QTest::addColumn<TileKey>("key");
    QTest::addColumn<TileKey>("ancestor");
    QTest::addColumn<QRect>("expected");
    // The parent's quarter: x odd is the east half, y odd the south half (rows count southward).
    QTest::newRow("parent, north-west quarter") << TileKey{100, 200, 12} << TileKey{50, 100, 11} << QRect(0, 0, 128, 128);
    QTest::newRow("parent, south-east quarter") << TileKey{101, 201, 12} << TileKey{50, 100, 11} << QRect(128, 128, 128, 128);
    QTest::newRow("grandparent") << TileKey{103, 201, 12} << TileKey{25, 50, 10} << QRect(192, 64, 64, 64);
    QTest::newRow("eight levels up: one pixel") << TileKey{255, 0, 8} << TileKey{0, 0, 0} << QRect(255, 0, 1, 1);
}

void tst_SurfacePatchModel::cropFromAnAncestor()
{
    QFETCH(TileKey, key);
    QFETCH(TileKey, ancestor);
    QFETCH(QRect, expected);
    // An image whose every pixel tells its own position.
    QImage image(256, 256, QImage::Format_RGBA8888);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            image.setPixelColor(x, y, QColor(x, y, 7));
        }
    }
    PatchImageStore store;
    store.setOwnImage(ancestor, image);
    QVERIFY(store.hasTileImage(key));
    int built = 0;
    const QImage crop = store.tileImage(key, &built);
    QCOMPARE(built, 1);
    QCOMPARE(crop.size(), expected.size());
    QCOMPARE(crop.pixelColor(0, 0), QColor(expected.left(), expected.top(), 7));
    // Built once, then remembered.
    QCOMPARE(store.tileImage(key, &built), crop);
    QCOMPARE(built, 1);
    // Nine levels up is too far.
    PatchImageStore far;
    far.setOwnImage(TileKey{0, 0, 0}, image);
    QVERIFY(!far.hasTileImage(TileKey{0, 0, 9}));
    QVERIFY(far.tileImage(TileKey{0, 0, 9}).isNull());
}

void tst_SurfacePatchModel::compositeFromImagedChildren()
{
    PatchImageStore store;
    const TileKey key{10, 20, 12};
    store.setOwnImage(TileKey{21, 40, 13}, solidImage(Qt::red));   // north-east child
    store.setOwnImage(TileKey{20, 41, 13}, solidImage(Qt::blue));  // south-west child
    store.setOwnImage(TileKey{5, 10, 11}, solidImage(Qt::yellow)); // the parent loses to the children
    int built = 0;
    const QImage composite = store.tileImage(key, &built);
    QCOMPARE(built, 1);
    QCOMPARE(composite.size(), QSize(256, 256));
    QCOMPARE(composite.format(), QImage::Format_RGBA8888);
    QCOMPARE(composite.pixelColor(200, 50), QColor(Qt::red));
    QCOMPARE(composite.pixelColor(50, 200), QColor(Qt::blue));
    QCOMPARE(composite.pixelColor(50, 50), QColor(58, 64, 72));
    QCOMPARE(composite.pixelColor(200, 200), QColor(58, 64, 72));
}

void tst_SurfacePatchModel::arrivalsInvalidateOnlyDependentSubstitutes()
{
    PatchImageStore store;
    store.setOwnImage(TileKey{0, 0, 4}, solidImage(Qt::green));
    const TileKey deep{0, 0, 12};     // 8 levels below: a crop of the zoom-4 image
    const TileKey elsewhere{1, 0, 5}; // another branch
    const TileKey sibling{1, 0, 4};   // no image anywhere around
    (void) store.tileImage(deep);
    (void) store.tileImage(elsewhere);
    (void) store.tileImage(sibling);
    QCOMPARE(store.compositeCount(), 3);
    // An image at zoom 8 changes the substitutes below it and its parent's, nothing else.
    store.setOwnImage(TileKey{0, 0, 8}, solidImage(Qt::red));
    QCOMPARE(store.compositeCount(), 2);
    QCOMPARE(store.tileImage(deep).pixelColor(0, 0), QColor(Qt::red));

    // Rows that show the arrival: its own, its parent without an image, descendants without one.
    const QList<TileKey> rows{TileKey{0, 0, 8}, TileKey{0, 0, 7}, TileKey{1, 1, 9}, TileKey{5, 5, 9}, TileKey{0, 0, 17}};
    QCOMPARE(store.rowsShowing(TileKey{0, 0, 8}, rows), (QList<int>{0, 1, 2}));
}

void tst_SurfacePatchModel::removedPatchesKeepTheLast128Images()
{
    PatchImageStore store;
    for (int i = 0; i < 129; ++i) {
        store.setOwnImage(TileKey{i, 0, 10}, solidImage(Qt::gray, 4));
    }
    (void) store.tileImage(TileKey{0, 0, 11}); // a crop of the first image
    QCOMPARE(store.compositeCount(), 1);
    for (int i = 0; i < 129; ++i) {
        store.patchRemoved(TileKey{i, 0, 10});
    }
    QCOMPARE(store.retainedKeys().size(), 128);
    QVERIFY(!store.hasOwnImage(TileKey{0, 0, 10}));
    QVERIFY(store.hasOwnImage(TileKey{1, 0, 10}));
    QCOMPARE(store.compositeCount(), 0); // the crop of the dropped image went with it
    QVERIFY(store.patchReturned(TileKey{128, 0, 10}));
    QCOMPARE(store.retainedKeys().size(), 127);
    QVERIFY(!store.patchReturned(TileKey{0, 0, 10}));
}

// --- Model ----------------------------------------------------------------------------------

void tst_SurfacePatchModel::rowsFollowTheSurfaceModel()
{
    View view;
    SurfacePatchModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0), SurfacePatchModel::ZoomLevelRole).isValid());
    model.setDebugHills(true);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    QVERIFY(model.heightSource()->inherits("DebugHeightSource"));

    QList<TileKey> resident = model.surfaceModel()->residentKeys();
    QList<TileKey> rows = model.rowKeys();
    std::sort(resident.begin(), resident.end(), [](auto a, auto b) { return std::tie(a.zoom, a.x, a.y) < std::tie(b.zoom, b.x, b.y); });
    std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return std::tie(a.zoom, a.x, a.y) < std::tie(b.zoom, b.x, b.y); });
    QCOMPARE(rows, resident);
    QCOMPARE(inserted.size() - removed.size(), model.patchCount());
    QCOMPARE(model.pendingCount(), 0);
    int maxZoom = 0;
    for (const TileKey &key : rows) {
        maxZoom = std::max(maxZoom, int(key.zoom));
    }
    QCOMPARE(model.maxZoomLevel(), maxZoom);
    QCOMPARE(model.roleNames().size(), 12);
    QCOMPARE(model.roleNames().value(257), QByteArray("centerX"));
    QCOMPARE(model.roleNames().value(268), QByteArray("tileY"));
}

void tst_SurfacePatchModel::rolesPlaceEachPatch()
{
    View view;
    SurfacePatchModel model;
    model.setDebugHills(true);
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    const QPointF origin = view.scene.sceneOrigin();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const TileKey key = model.rowKeys().at(row);
        const QRectF rect = TileMath::tileRect(key);
        QCOMPARE(index.data(SurfacePatchModel::CenterXRole).toDouble(), rect.center().x() - origin.x());
        QVERIFY(qAbs(index.data(SurfacePatchModel::CenterYRole).toDouble() - (rect.center().y() - origin.y())) < 1e-6);
        QCOMPARE(index.data(SurfacePatchModel::SpanRole).toDouble(), rect.width());
        QCOMPARE(index.data(SurfacePatchModel::ZoomLevelRole).toInt(), key.zoom);
        QCOMPARE(index.data(SurfacePatchModel::TileXRole).toInt(), key.x);
        QCOMPARE(index.data(SurfacePatchModel::TileYRole).toInt(), key.y);
        QCOMPARE(index.data(SurfacePatchModel::HeightsRole).value<QList<float>>(), model.surfaceModel()->patchSnapshot(key)->heights);
        QCOMPARE(index.data(SurfacePatchModel::HeightsRole).value<QList<float>>().size(), 17 * 17);
        QCOMPARE(index.data(SurfacePatchModel::ReadyRole).toBool(), true);
        QCOMPARE(index.data(SurfacePatchModel::CoveredRole).toBool(), false);
        const QList<int> deltas{model.surfaceModel()->coarserNeighbourZoomDelta(key, 0, -1),
                                model.surfaceModel()->coarserNeighbourZoomDelta(key, 0, 1),
                                model.surfaceModel()->coarserNeighbourZoomDelta(key, -1, 0),
                                model.surfaceModel()->coarserNeighbourZoomDelta(key, 1, 0)};
        QCOMPARE(index.data(SurfacePatchModel::EdgeLodDeltasRole).value<QList<int>>(), deltas);
        QCOMPARE(index.data(SurfacePatchModel::HasTileImageRole).toBool(), false);
        QVERIFY(index.data(SurfacePatchModel::TileImageRole).value<QImage>().isNull());
        QVERIFY(!index.data(Qt::DisplayRole).isValid());
    }
}

void tst_SurfacePatchModel::settingsRebuildTheStack()
{
    View view;
    SurfacePatchModel model;
    model.setScene(&view.scene);
    QVERIFY(model.heightSource()->inherits("FlatHeightSource"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy terrainChanged(&model, &SurfacePatchModel::terrainChanged);
    model.setTerrain(false);
    QCOMPARE(reset.size(), 0);
    model.setTerrain(true);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(terrainChanged.size(), 1);
    QVERIFY(model.heightSource()->inherits("TerrariumTileFetcher"));
    model.setDebugHills(true);
    QVERIFY(model.heightSource()->inherits("DebugHeightSource"));
    // Without a camera there is no stack and no rows.
    view.scene.setCamera(nullptr);
    QCOMPARE(model.surfaceModel(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.terrainHeightAt(QGeoCoordinate(47, 8)), 0.0);
    // A destroyed scene is let go of.
    auto scene = std::make_unique<GeoScene>();
    scene->setCamera(&view.camera);
    model.setScene(scene.get());
    QVERIFY(model.surfaceModel());
    QSignalSpy sceneChanged(&model, &SurfacePatchModel::sceneChanged);
    scene.reset();
    QCOMPARE(sceneChanged.size(), 1);
    QCOMPARE(model.scene(), nullptr);
    QCOMPARE(model.surfaceModel(), nullptr);
}

void tst_SurfacePatchModel::originMoveAnnouncesPlacement()
{
    View view;
    SurfacePatchModel model;
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // 60 km east: beyond the re-anchoring distance.
    view.camera.setCenter(QGeoCoordinate(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude + 0.8));
    const auto announced = [&changed, &model] {
        for (const QList<QVariant> &args : std::as_const(changed)) {
            if (args.at(0).toModelIndex().row() == 0 && args.at(1).toModelIndex().row() == model.rowCount() - 1
                && args.at(2).value<QList<int>>() == QList<int>{SurfacePatchModel::CenterXRole, SurfacePatchModel::CenterYRole}) {
                return true;
            }
        }
        return false;
    };
    QVERIFY(announced());
}

void tst_SurfacePatchModel::imagesArriveForRowsAndFailuresAreRetried()
{
    View view;
    SurfacePatchModel model;
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    // One tile answers 500 at first: its patch is retried 3 s later.
    const TileKey failing = model.rowKeys().constFirst();
    const QString failingPath = GeoMapTileServer::pathOf(QStringLiteral("Street Map"), failing.zoom, failing.x, failing.y);
    _server.setFaults({{failingPath, QStringLiteral("500")}});
    QElapsedTimer clock;
    clock.start();
    model.setMapType(QStringLiteral("Street Map"));
    QVERIFY(model.tileImageSource());

    QVERIFY(QTest::qWaitFor([&] { return model.imageStore().ownImageCount() == model.rowCount() - 1; }, 20000));
    for (int row = 0; row < model.rowCount(); ++row) {
        const TileKey key = model.rowKeys().at(row);
        if (key == failing) {
            continue;
        }
        const QImage image = model.index(row).data(SurfacePatchModel::TileImageRole).value<QImage>();
        QCOMPARE(image.pixelColor(128, 128), GeoMapTileServer::tileColour(key.zoom, key.x, key.y));
        QVERIFY(model.index(row).data(SurfacePatchModel::HasTileImageRole).toBool());
    }
    QCOMPARE(_server.requestCount(failingPath), 1);
    _server.setFaults({});
    QVERIFY(QTest::qWaitFor([&] { return model.imageStore().hasOwnImage(failing); }, 10000));
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(_server.requestCount(failingPath), 2);

    // Switching imagery off drops every image.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setMapType(QString());
    QCOMPARE(model.tileImageSource(), nullptr);
    QCOMPARE(model.imageStore().ownImageCount(), 0);
    QCOMPARE(changed.size(), 1);
}

// --- Queries and diagnostics ----------------------------------------------------------------

void tst_SurfacePatchModel::heightsMatchTheAnalyticSurface()
{
    View view;
    SurfacePatchModel model;
    model.setDebugHills(true);
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    DebugHeightSource hills;
    HeightField *field = model.heightField();
    const QPointF centre = view.camera.centerMercator();
    QRandomGenerator random(53);
    for (int i = 0; i < 100; ++i) {
        const QPointF point = centre + QPointF(random.bounded(2000.0) - 1000.0, random.bounded(2000.0) - 1000.0);
        const QGeoCoordinate coordinate = TileMath::mercatorToCoordinate(point);
        const double truth = hills.heightAt(point);

        // The elevation data: bilinear over the finest tile that holds the point.
        const ElevationTilePyramid::Lookup lookup = field->pyramid().nearestResidentAncestor(TileMath::tileAtMercator(point, 23));
        QVERIFY(lookup.grid);
        const double dataError = hillsBilinearError(TileMath::tileSpan(lookup.ancestorZoom) / DebugHeightSource::kTileSamples) + 1e-3;
        QVERIFY2(qAbs(model.terrainDataHeightAt(coordinate) - truth) <= dataError,
                 qPrintable(QStringLiteral("data %1 vs %2").arg(model.terrainDataHeightAt(coordinate)).arg(truth)));

        // The rendered surface: triangles of the patch that holds the point (cells widened by
        // its bent edges), over vertices sampled from its zoom's tile.
        std::optional<TileKey> patch;
        for (const TileKey &key : model.rowKeys()) {
            if (TileMath::tileRect(key).contains(point) && (!patch || key.zoom > patch->zoom)) {
                patch = key;
            }
        }
        QVERIFY(patch);
        const QList<int> deltas = model.index(model.rowOf(*patch)).data(SurfacePatchModel::EdgeLodDeltasRole).value<QList<int>>();
        const double span = TileMath::tileSpan(patch->zoom);
        const double cell = span / 16.0 * (1 << *std::max_element(deltas.cbegin(), deltas.cend()));
        const double surfaceError = hillsTriangleError(cell) + hillsBilinearError(span / DebugHeightSource::kTileSamples) + 1e-3;
        QVERIFY2(qAbs(model.terrainHeightAt(coordinate) - truth) <= surfaceError,
                 qPrintable(QStringLiteral("surface %1 vs %2 (bound %3)").arg(model.terrainHeightAt(coordinate)).arg(truth).arg(surfaceError)));
    }
    QCOMPARE(model.terrainHeightAt(QGeoCoordinate()), 0.0);
    QCOMPARE(model.terrainDataHeightAt(QGeoCoordinate()), 0.0);
}

void tst_SurfacePatchModel::segmentSampling()
{
    int samples = 0;
    const auto counting = [&samples](const QPointF &) -> std::optional<double> {
        ++samples;
        return 0.0;
    };
    const QGeoCoordinate start(47.0, 8.0, 100.0);
    // 100 km: 2000 steps (not 3334), every sample tested.
    const QGeoCoordinate far = start.atDistanceAndAzimuth(100000.0, 90.0, 0.0);
    TerrainQueries::SegmentResult result = TerrainQueries::segmentAgainstTerrain(start, far, 0.0, 0.0, counting);
    QCOMPARE(result.steps, 2000);
    QCOMPARE(samples, 2001);
    QCOMPARE(result.clearance, TerrainQueries::Clearance::Clear);
    // 0 m: its two end samples.
    samples = 0;
    result = TerrainQueries::segmentAgainstTerrain(start, start, 0.0, 0.0, counting);
    QCOMPARE(result.steps, 1);
    QCOMPARE(samples, 2);
    // 300 m in 10 steps; ignoring 100 m at the start and 50 m at the end leaves 6 samples.
    samples = 0;
    result = TerrainQueries::segmentAgainstTerrain(start, start.atDistanceAndAzimuth(300.0, 0.0, 0.0), 100.0, 50.0, counting);
    QCOMPARE(result.steps, 10);
    QCOMPARE(samples, 6);
    // A leg without altitudes is not tested.
    samples = 0;
    result = TerrainQueries::segmentAgainstTerrain(QGeoCoordinate(47, 8), QGeoCoordinate(47.01, 8), 0.0, 0.0, counting);
    QCOMPARE(samples, 0);
    // A ridge 150 m high halfway along a leg from 100 m to 200 m: the leg is at 150 m there.
    const QPointF ridge = TileMath::coordinateToMercator(start.atDistanceAndAzimuth(1500.0, 90.0));
    const auto withRidge = [ridge](double height) {
        return [ridge, height](const QPointF &point) -> std::optional<double> {
            return qAbs(point.x() - ridge.x()) < 40.0 ? height : 0.0;
        };
    };
    QGeoCoordinate end = start.atDistanceAndAzimuth(3000.0, 90.0);
    end.setAltitude(200.0);
    QCOMPARE(TerrainQueries::segmentAgainstTerrain(start, end, 0, 0, withRidge(151.0)).clearance, TerrainQueries::Clearance::BelowTerrain);
    QCOMPARE(TerrainQueries::segmentAgainstTerrain(start, end, 0, 0, withRidge(149.0)).clearance, TerrainQueries::Clearance::Clear);
}

void tst_SurfacePatchModel::legWithoutElevationDataIsUnknown()
{
    View view;
    SurfacePatchModel model;
    model.setDebugHills(true);
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    // Under the view the hills are loaded; 500 km away nothing is.
    const QGeoCoordinate here(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude, 1000.0);
    const QGeoCoordinate alsoHere = here.atDistanceAndAzimuth(500.0, 45.0, 0.0);
    QCOMPARE(model.segmentTerrainClearance(here, alsoHere, 0, 0), int(SurfacePatchModel::TerrainClear));
    QGeoCoordinate low = here;
    low.setAltitude(1.0);
    QCOMPARE(model.segmentTerrainClearance(low, alsoHere, 0, 0), int(SurfacePatchModel::TerrainBelow));
    QVERIFY(model.segmentBelowTerrain(low, alsoHere, 0, 0));

    const QGeoCoordinate away = here.atDistanceAndAzimuth(500000.0, 180.0, 0.0);
    const QGeoCoordinate awayEnd = away.atDistanceAndAzimuth(1000.0, 90.0, 0.0);
    QCOMPARE(model.segmentTerrainClearance(away, awayEnd, 0, 0), int(SurfacePatchModel::TerrainUnknown));
    QVERIFY(!model.segmentBelowTerrain(away, awayEnd, 0, 0));
    // A leg from loaded ground into unloaded ground, clear where known, is still unknown.
    QCOMPARE(model.segmentTerrainClearance(here, away, 0, 0), int(SurfacePatchModel::TerrainUnknown));

    SurfacePatchModel empty; // no terrain stack at all
    QCOMPARE(empty.segmentTerrainClearance(here, alsoHere, 0, 0), int(SurfacePatchModel::TerrainUnknown));
}

void tst_SurfacePatchModel::picks()
{
    View view;
    SurfacePatchModel model;
    model.setScene(&view.scene); // flat ground at 0 m
    QVERIFY(view.converge(model));
    // Straight down over flat ground: the point under the screen position.
    const QPointF screen(200, 150);
    const QGeoCoordinate expected = view.camera.coordinateAtScreenPoint(screen, 0.0);
    QGeoCoordinate picked = model.surfaceCoordinateAtScreenPoint(&view.camera, screen, 1.0);
    QVERIFY(picked.isValid());
    QVERIFY2(picked.distanceTo(expected) < 0.01, qPrintable(QString::number(picked.distanceTo(expected))));
    // With k = 0 the terrain flattens to the plane at 0 m whatever its heights.
    SurfacePatchModel hills;
    hills.setDebugHills(true);
    hills.setScene(&view.scene);
    QVERIFY(view.converge(hills));
    picked = hills.surfaceCoordinateAtScreenPoint(&view.camera, screen, 0.0);
    QVERIFY(picked.distanceTo(expected) < 0.01);
    // With k = 1 over the hills the hit lies on the surface: the ray's height there is the
    // rendered terrain's.
    view.camera.setTilt(60.0);
    const QPointF forward(300, 400);
    picked = hills.surfaceCoordinateAtScreenPoint(&view.camera, forward, 1.0);
    QVERIFY(picked.isValid());
    const GeoMapCamera::Ray ray = GeoMapCamera::screenRay(view.camera.pose(), forward);
    const QPointF hit = TileMath::coordinateToMercator(picked);
    const double t = (hit.y() - ray.ey) / ray.dy;
    QVERIFY2(qAbs(ray.ez + t * ray.dz - hills.terrainHeightAt(picked)) < 0.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(ray.ez + t * ray.dz).arg(hills.terrainHeightAt(picked))));
    // Toward the sky: a ray that rises misses; an eye above 9000 m sees nothing above it.
    view.camera.setTilt(85.0);
    QVERIFY(!model.surfaceCoordinateAtScreenPoint(&view.camera, QPointF(400, 0), 1.0).isValid());
    view.camera.setCenterElevation(9500.0);
    QVERIFY(!model.surfaceCoordinateAtScreenPoint(&view.camera, QPointF(400, 0), 1.0).isValid());
    // Refused inputs.
    QVERIFY(!model.surfaceCoordinateAtScreenPoint(nullptr, screen, 1.0).isValid());
    QVERIFY(!model.surfaceCoordinateAtScreenPoint(&view.camera, screen, -1.0).isValid());
}

void tst_SurfacePatchModel::statisticsToggleClearsTheText()
{
    View view;
    SurfacePatchModel model;
    model.setScene(&view.scene);
    QSignalSpy text(&model, &SurfacePatchModel::statsTextChanged);
    model.setStatsEnabled(true);
    QCOMPARE(text.size(), 1);
    QVERIFY(text.wait(3000)); // the first tick
    QVERIFY(model.statsText().startsWith(QStringLiteral("upd/s ")));
    QVERIFY(model.statsText().contains(QStringLiteral("  |  patch +")));
    model.setStatsEnabled(false);
    QVERIFY(model.statsText().isEmpty());
    model.setStatsEnabled(true);
    QVERIFY(model.statsText().isEmpty());
    model.setStatsEnabled(false);
}

void tst_SurfacePatchModel::captureWritesTheCsvUnderTheLogsFolder()
{
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.path());
    View view;
    SurfacePatchModel model;
    model.setDebugHills(true);
    QCOMPARE(model.stopCapture(), QString()); // nothing to stop
    QSignalSpy capturing(&model, &SurfacePatchModel::capturingChanged);
    model.startCapture();
    QVERIFY(model.capturing());
    model.setScene(&view.scene);
    QVERIFY(view.converge(model));
    QSignalSpy text(&model, &SurfacePatchModel::statsTextChanged);
    QVERIFY(text.wait(3000));
    const QString path = model.stopCapture();
    QCOMPARE(capturing.size(), 2);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(saveDir.path()).filePath(QStringLiteral("Logs")));
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("mox-geomap-capture-")));
    QVERIFY(model.statsText().startsWith(QStringLiteral("capture: worst max ")));
    QVERIFY(model.statsText().endsWith(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("time_s,updates,avg_ms,max_ms,add_avg_ms,add_max_ms,patch_adds,patch_removes,"
                                       "composites,patches,pending,max_zoom,cam_dist_m,cam_tilt_deg"));
    QCOMPARE(lines.last(), QByteArray()); // ends with a line feed
    QVERIFY(lines.size() >= 4);           // header, a tick, the last line, the final empty part
    const QList<QByteArray> last = lines.at(lines.size() - 2).split(',');
    QCOMPARE(last.size(), 14);
    QCOMPARE(last.at(9).toInt(), model.patchCount());
    QCOMPARE(last.at(10), QByteArray("0"));
    QCOMPARE(last.at(12), QByteArray("5000"));
    QCOMPARE(last.at(13), QByteArray("0.0"));
    int additions = 0;
    for (int i = 1; i < lines.size() - 1; ++i) {
        additions += lines.at(i).split(',').at(6).toInt();
    }
    QVERIFY(additions >= model.patchCount());

    // A file already under the name is neither opened nor replaced: a new name is taken.
    const QDateTime now = QDateTime::currentDateTime();
    const QString logs = QFileInfo(path).absolutePath();
    QFile squatter(QDir(logs).filePath(GeoMapCaptureFile::fileNameFor(now)));
    QVERIFY(squatter.open(QIODevice::WriteOnly));
    squatter.write("keep");
    squatter.close();
    const GeoMapCaptureFile::Result second = GeoMapCaptureFile::write(logs, now, {QStringLiteral("a")});
    QCOMPARE(second.failure, GeoMapCaptureFile::NoFailure);
    QCOMPARE(QFileInfo(second.path).fileName(), GeoMapCaptureFile::fileNameFor(now, 1));
    QVERIFY(squatter.open(QIODevice::ReadOnly));
    QCOMPARE(squatter.readAll(), QByteArray("keep"));

    // Without a save folder nothing is written and the text says so.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.filePath(QStringLiteral("no-such-folder")));
    TestLogCapture log;
    model.startCapture();
    QCOMPARE(model.stopCapture(), QString());
    QCOMPARE(log.count(QStringLiteral("GeoMap capture: cannot write"), QtWarningMsg), 1);
    QVERIFY(model.statsText().startsWith(QStringLiteral("capture failed: ")));
}

QTEST_MAIN(tst_SurfacePatchModel)
#include "tst_SurfacePatchModel.moc"
