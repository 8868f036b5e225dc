// Web Mercator tile math against independent implementations (@mapbox/tilebelt and
// @mapbox/sphericalmercator, run with node), and the elevation tile pyramid's eviction,
// pinning and coverage lookups.

#include "ElevationTilePyramid.h"
#include "TestLogCapture.h"
#include "TileMath.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <cmath>

using TileMath::TileKey;

namespace {

// Checks the tile projection functions and the elevation tile store with fixed cases, seeded
// random points and a Node.js script whose JSON answers serve as the reference. The projection
// tests go from coordinate to metres to tile key to tile rectangle, and back to coordinates. The
// store tests each fill a pyramid of their own, so no state passes between them. They give tiles
// constant-height grids, which lets a height read back from a lookup show which tile or which
// insertion answered. Where age matters, the insertion loop sets it: the first key inserted is the
// oldest.
ElevationTilePyramid::Grid flatGrid(float height, int size = 2)
{
    ElevationTilePyramid::Grid grid;
    grid.width = size;
    grid.height = size;
    // The list must hold exactly width times height values, here 4 for the default size, because
    // insert refuses a grid whose count differs.
    grid.heights = QList<float>(size * size, height);
    return grid;
}

// Distance, in tile units, of a Mercator coordinate from the nearest tile edge at a zoom.
double edgeDistance(double metres, int zoom)
{
    // Adding the half size moves the world's edge to 0, and dividing by the tile width puts each
    // tile edge on a whole number. A result of 5.0000001 is therefore 1e-7 of a tile past edge 5.
    const double units = (metres + TileMath::kWorldHalfSize) / TileMath::tileSpan(zoom);
    return std::abs(units - std::round(units));
}

} // namespace

// Qt Test runs the private slots in declaration order and calls each slot once for every row its
// _data partner adds.
class tst_TileMath : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithIndependentTileMath();
    void tileAtMercatorEdges_data();
    void tileAtMercatorEdges();
    void pointOnASharedEdgeBelongsEastAndSouth();
    void projectionClampsLatitudeOnly();
    void keysValidateHashAndPrint();

    void insertRejectsBadKeysAndGrids_data();
    void insertRejectsBadKeysAndGrids();
    void evictsLeastRecentlyUsedUnpinnedTile();
    void lookupRefreshesTheAnsweringTile();
    void growsPastCapWhenEveryTileIsPinned();
    void lookupFindsNearestAncestorWithOffsets_data();
    void lookupFindsNearestAncestorWithOffsets();
    void descendantCountsFollowInsertAndEviction();
};

void tst_TileMath::agreesWithIndependentTileMath()
{
    // A missing node fails the test instead of skipping it, so the comparison can't silently drop
    // out of a run.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    const QString modules = source + QStringLiteral("/test/npm/node_modules");
    QVERIFY2(QFileInfo::exists(modules + QStringLiteral("/@mapbox/tilebelt/package.json")), "@mapbox/tilebelt is missing: run tools/install-deps.sh");
    QVERIFY2(QFileInfo::exists(modules + QStringLiteral("/@mapbox/sphericalmercator/package.json")),
             "@mapbox/sphericalmercator is missing: run tools/install-deps.sh");

    // The inputs are kept beside the text sent to the script, because each answer is matched to
    // its point by index alone.
    struct Point
    {
        double longitude;
        double latitude;
        int zoom;
    };
    // The fixed seed gives the same points on every run, so the index in a failure message leads
    // back to the same point.
    QRandomGenerator random(53);
    QList<Point> points;
    QByteArray table;
    for (int i = 0; i < 1000; ++i) {
        // Longitude stays inside 179.999 degrees and latitude inside 85, short of where clamping
        // starts. The upper bound of bounded() is excluded, hence the + 1 that lets kMaxZoom
        // itself be drawn.
        const Point p{random.bounded(359.998) - 179.999, random.bounded(170.0) - 85.0, int(random.bounded(TileMath::kMaxZoom + 1))};
        points.append(p);
        // Seventeen significant digits are enough to restore a double exactly, so both sides
        // compute from the same input.
        table += QByteArray::number(p.longitude, 'g', 17) + ' ' + QByteArray::number(p.latitude, 'g', 17) + ' ' + QByteArray::number(p.zoom) + '\n';
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Node looks for packages in the script's own directory and its parents, which doesn't include
    // test/npm, so the module path has to be given explicitly.
    environment.insert(QStringLiteral("NODE_PATH"), modules);
    process.setProcessEnvironment(environment);
    process.start(node, {source + QStringLiteral("/test/GeoMap/tilemath_peer.js")});
    QVERIFY(process.waitForStarted(60000));
    process.write(table);
    // Closing the channel marks the end of the input; a script that reads until then would
    // otherwise wait until the timeout below.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QJsonArray peer = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // Output that isn't a JSON array parses to an empty one and stops here, before the loop
    // indexes into it.
    QCOMPARE(peer.size(), points.size());

    for (int i = 0; i < points.size(); ++i) {
        const Point &p = points[i];
        const QJsonObject expected = peer[i].toObject();
        const QString where = QStringLiteral("point %1: %2 %3 zoom %4").arg(i).arg(p.longitude, 0, 'g', 17).arg(p.latitude, 0, 'g', 17).arg(p.zoom);

        const QPointF metres = TileMath::coordinateToMercator(QGeoCoordinate(p.latitude, p.longitude));
        const QJsonArray peerMetres = expected.value("metres").toArray();
        // The unit is metres, so the allowed difference is one micrometre.
        QVERIFY2(std::abs(metres.x() - peerMetres[0].toDouble()) < 1e-6, qPrintable(where));
        QVERIFY2(std::abs(metres.y() - peerMetres[1].toDouble()) < 1e-6, qPrintable(where));

        // The inverse starts from the metres computed here, so a projection error would show in
        // the returned degrees as well. The tolerance of 1e-9 degrees is about a tenth of a
        // millimetre on the ground.
        const QGeoCoordinate back = TileMath::mercatorToCoordinate(metres);
        const QJsonArray peerBack = expected.value("back").toArray();
        QVERIFY2(std::abs(back.longitude() - peerBack[0].toDouble()) < 1e-9, qPrintable(where));
        QVERIFY2(std::abs(back.latitude() - peerBack[1].toDouble()) < 1e-9, qPrintable(where));

        const TileKey key = TileMath::tileAtMercator(metres, p.zoom);
        const QJsonArray tile = expected.value("tile").toArray();
        // Both sides round differently on the way to a tile fraction; only a point within a
        // hair of a tile edge may land on either side of it.
        const bool nearColumnEdge = edgeDistance(metres.x(), p.zoom) < 1e-7;
        // Rows count southward from the north edge while Mercator y grows northward, so y is
        // negated to measure along the row axis.
        const bool nearRowEdge = edgeDistance(-metres.y(), p.zoom) < 1e-7;
        QCOMPARE(key.zoom, tile[2].toInt());
        QVERIFY2(key.x == tile[0].toInt() || nearColumnEdge, qPrintable(where + QStringLiteral(" x %1").arg(key.x)));
        QVERIFY2(key.y == tile[1].toInt() || nearRowEdge, qPrintable(where + QStringLiteral(" y %1").arg(key.y)));
        // Past the two checks above, a differing key means the point lies on an edge and the peer
        // chose the neighbour. Its bounds then describe another tile and can't be compared.
        if (key.x != tile[0].toInt() || key.y != tile[1].toInt()) {
            continue;
        }

        const QRectF rect = TileMath::tileRect(key);
        const QJsonArray bounds = expected.value("bounds").toArray();
        // The allowance grows with the tile because rounding error grows with the size of the
        // numbers. At zoom 0 the width of about 40,075,017 m adds some 0.04 m; at zoom 23 the
        // fixed micrometre dominates.
        const double tolerance = 1e-6 + rect.width() * 1e-9;
        QVERIFY2(std::abs(rect.left() - bounds[0].toDouble()) < tolerance, qPrintable(where));
        // The rectangle keeps Mercator's upward y, so top() is the smaller y, the southern edge,
        // and bottom() is the northern one.
        QVERIFY2(std::abs(rect.top() - bounds[1].toDouble()) < tolerance, qPrintable(where));
        QVERIFY2(std::abs(rect.right() - bounds[2].toDouble()) < tolerance, qPrintable(where));
        QVERIFY2(std::abs(rect.bottom() - bounds[3].toDouble()) < tolerance, qPrintable(where));
        // The point must lie in the tile chosen for it, with the same allowance at an edge as the
        // key comparison.
        QVERIFY2(rect.contains(metres) || edgeDistance(metres.x(), p.zoom) < 1e-7 || edgeDistance(-metres.y(), p.zoom) < 1e-7,
                 qPrintable(where));
    }
}

void tst_TileMath::tileAtMercatorEdges_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expectedZoom");
    const double h = TileMath::kWorldHalfSize;
    QTest::newRow("north-west corner") << QPointF(-h, h) << 1 << 0 << 0 << 1;
    // At zoom 1 this corner works out as column 2 and row 2, one past the last tile, and must be
    // held to 1.
    QTest::newRow("south-east corner") << QPointF(h, -h) << 1 << 1 << 1 << 1;
    QTest::newRow("centre belongs east and south") << QPointF(0, 0) << 1 << 1 << 1 << 1;
    // Zoom 2 has four columns, each h / 2 wide, so x = 3h gives 4h / (h / 2) = 8, which is clamped
    // to column 3.
    QTest::newRow("beyond the world is clamped") << QPointF(3 * h, -3 * h) << 2 << 3 << 3 << 2;
    // The returned key carries the clamped zoom, not the one asked for, so callers can't assume
    // that the two are equal.
    QTest::newRow("zoom 30 is 23") << QPointF(-h, h) << 30 << 0 << 0 << 23;
    QTest::newRow("negative zoom is 0") << QPointF(h, -h) << -4 << 0 << 0 << 0;
}

void tst_TileMath::tileAtMercatorEdges()
{
    QFETCH(QPointF, point);
    QFETCH(int, zoom);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, expectedZoom);
    // The parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(TileMath::tileAtMercator(point, zoom), (TileKey{x, y, expectedZoom}));
}

void tst_TileMath::pointOnASharedEdgeBelongsEastAndSouth()
{
    // Every tile's north-west corner, as tileRect gives its edges, at the zooms where the
    // division rounds both ways: the corner is the tile's own, not the one west or north of it.
    QRandomGenerator random(105);
    int checked = 0;
    // Zoom 0 is left out because its single tile shares no edge with another tile.
    for (int zoom = 1; zoom <= TileMath::kMaxZoom; ++zoom) {
        const qint64 count = qint64(1) << zoom;
        for (int i = 0; i < 200; ++i) {
            // Low zooms are walked in order, high ones sampled. Dividing i by 3 makes rows advance
            // more slowly than columns, so zoom 1 meets all four tiles: i = 0, 1, 3 and 4 give
            // 0/0, 1/0, 1/1 and 0/1.
            const qint64 x = (zoom < 8) ? (i % count) : qint64(random.bounded(quint64(count)));
            const qint64 y = (zoom < 8) ? ((i / 3) % count) : qint64(random.bounded(quint64(count)));
            const TileKey key{qint32(x), qint32(y), zoom};
            const QRectF rect = TileMath::tileRect(key);
            // In row 0 this asks for row -1, but the result is then unused because the corner
            // below takes the world's edge instead.
            const QRectF rowAbove = TileMath::tileRect(TileKey{key.x, key.y - 1, zoom});
            // tileRect gives each shared edge twice: the tile's own west and north edges, and its
            // west neighbour's east and the row above's south edge. Both are the tile's corner.
            const QRectF westNeighbour = TileMath::tileRect(TileKey{key.x - 1, key.y, zoom});
            const QPointF ownCorner(rect.left(), rect.bottom());
            // Column 0 has no western neighbour and row 0 none to the north, so the world's own
            // edge stands in for the missing one.
            const QPointF neighbourCorner((x > 0) ? westNeighbour.right() : -TileMath::kWorldHalfSize,
                                          (y > 0) ? rowAbove.top() : TileMath::kWorldHalfSize);
            QCOMPARE(TileMath::tileAtMercator(ownCorner, zoom), key);
            // The two corners may differ in their last bits because they are computed from
            // different tiles, yet both must give the same key.
            QCOMPARE(TileMath::tileAtMercator(neighbourCorner, zoom), key);
            ++checked;
        }
    }
    // With zooms 1 to 23 the count is 4600. The check fails if the loop ever covers 20 zooms or
    // fewer.
    QVERIFY(checked > 4000);
}

void tst_TileMath::projectionClampsLatitudeOnly()
{
    // 89 degrees lies beyond kMaxLatitude, so it must project to the same y as the limit itself.
    const QPointF polar = TileMath::coordinateToMercator(QGeoCoordinate(89.0, 0.0));
    const QPointF limit = TileMath::coordinateToMercator(QGeoCoordinate(TileMath::kMaxLatitude, 0.0));
    QCOMPARE(polar.y(), limit.y());
    QVERIFY(std::abs(limit.y() - TileMath::kWorldHalfSize) < 0.01);
    // The world's edges come back as valid coordinates.
    for (const double x : {TileMath::kWorldHalfSize, -TileMath::kWorldHalfSize}) {
        const QGeoCoordinate edge = TileMath::mercatorToCoordinate(QPointF(x, TileMath::kWorldHalfSize));
        QVERIFY(edge.isValid());
        // Only the magnitude is compared, since 180 and -180 degrees name the same meridian.
        QCOMPARE(std::abs(edge.longitude()), 180.0);
    }
    // The inverse brings the clamped latitude back.
    QVERIFY(std::abs(TileMath::mercatorToCoordinate(polar).latitude() - TileMath::kMaxLatitude) < 1e-9);
}

void tst_TileMath::keysValidateHashAndPrint()
{
    QVERIFY(TileMath::isValid(TileKey{0, 0, 0}));
    // Columns and rows run from 0 to 2^zoom - 1, so zoom 0 has no column 1, and the last column at
    // zoom 23 is 8388607.
    QVERIFY(!TileMath::isValid(TileKey{1, 0, 0}));
    QVERIFY(!TileMath::isValid(TileKey{0, 0, 24}));
    QVERIFY(!TileMath::isValid(TileKey{-1, 0, 3}));
    QVERIFY(TileMath::isValid(TileKey{(1 << 23) - 1, (1 << 23) - 1, 23}));
    // A parent halves both indices, rounding down, and goes up one zoom: 5 and 3 at zoom 4 become
    // 2 and 1 at zoom 3.
    QCOMPARE(TileMath::parent(TileKey{5, 3, 4}), (TileKey{2, 1, 3}));

    // These keys differ only by swapping x and y, so the second insert would overwrite the first
    // if equality ignored their order.
    QHash<TileKey, int> map;
    map.insert(TileKey{1, 2, 3}, 1);
    map.insert(TileKey{2, 1, 3}, 2);
    QCOMPARE(map.value(TileKey{1, 2, 3}), 1);
    QCOMPARE(map.value(TileKey{2, 1, 3}), 2);
    QVERIFY(QMetaType::fromName("TileMath::TileKey").isValid());

    QString text;
    QDebug(&text) << TileKey{2158, 1400, 12};
    // The text reads zoom/x/y, while the initialiser takes x, y, zoom. QDebug puts spaces around
    // items, hence the trimming.
    QCOMPARE(text.trimmed(), QStringLiteral("12/2158/1400"));
}

void tst_TileMath::insertRejectsBadKeysAndGrids_data()
{
    QTest::addColumn<TileKey>("key");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("values");
    QTest::newRow("zoom 24") << TileKey{0, 0, 24} << 2 << 2 << 4;
    QTest::newRow("negative x") << TileKey{-1, 0, 3} << 2 << 2 << 4;
    QTest::newRow("x = 2^zoom") << TileKey{8, 0, 3} << 2 << 2 << 4;
    // The value count of 0 agrees with 0 times 2, so this row shows that an empty dimension is
    // refused even when the list fits it.
    QTest::newRow("0 x n grid") << TileKey{0, 0, 3} << 0 << 2 << 0;
    QTest::newRow("short list") << TileKey{0, 0, 3} << 2 << 2 << 3;
    QTest::newRow("long list") << TileKey{0, 0, 3} << 2 << 2 << 5;
}

void tst_TileMath::insertRejectsBadKeysAndGrids()
{
    QFETCH(TileKey, key);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, values);
    ElevationTilePyramid pyramid;
    ElevationTilePyramid::Grid grid{width, height, QList<float>(values, 1.0f)};
    QVERIFY(!pyramid.insert(key, grid));
    QCOMPARE(pyramid.tileCount(), 0);
    // The root is an ancestor of every finer tile, so a refused insert that had still raised the
    // descendant counts would show up here.
    QVERIFY(!pyramid.hasResidentDescendants(TileKey{0, 0, 0}));
}

void tst_TileMath::evictsLeastRecentlyUsedUnpinnedTile()
{
    ElevationTilePyramid pyramid;
    for (int i = 0; i < ElevationTilePyramid::kCapacity; ++i) {
        QVERIFY(pyramid.insert(TileKey{i, 0, 10}, flatGrid(float(i))));
    }
    // Pinning the two oldest tiles makes key 2 the oldest that may be evicted.
    pyramid.setPinned({TileKey{0, 0, 10}, TileKey{1, 0, 10}});

    // Zoom -1 is no valid zoom, so finding it still in place after an insert shows that no
    // eviction was reported.
    TileKey evicted{0, 0, -1};
    QVERIFY(pyramid.insert(TileKey{500, 0, 10}, flatGrid(1), &evicted));
    QCOMPARE(evicted, (TileKey{2, 0, 10}));
    QCOMPARE(pyramid.tileCount(), ElevationTilePyramid::kCapacity);
    QVERIFY(pyramid.contains(TileKey{0, 0, 10}));
    QVERIFY(!pyramid.contains(TileKey{2, 0, 10}));

    // Re-inserting a resident key replaces its grid and never evicts.
    evicted = TileKey{0, 0, -1};
    // Key 3 was next in line for eviction. Being replaced and then looked up makes it recently
    // used, which moves key 4 to the front.
    QVERIFY(pyramid.insert(TileKey{3, 0, 10}, flatGrid(42), &evicted));
    QCOMPARE(evicted.zoom, -1);
    QCOMPARE(pyramid.tileCount(), ElevationTilePyramid::kCapacity);
    QCOMPARE(pyramid.nearestResidentAncestor(TileKey{3, 0, 10}).grid->heights.first(), 42.0f);

    // Key 4 is now the oldest unpinned tile.
    QVERIFY(pyramid.insert(TileKey{501, 0, 10}, flatGrid(1), &evicted));
    QCOMPARE(evicted, (TileKey{4, 0, 10}));
}

void tst_TileMath::lookupRefreshesTheAnsweringTile()
{
    ElevationTilePyramid pyramid;
    for (int i = 0; i < ElevationTilePyramid::kCapacity; ++i) {
        QVERIFY(pyramid.insert(TileKey{i, 0, 10}, flatGrid(float(i))));
    }
    // A lookup of a descendant of tile 0 is answered by tile 0 and counts as its use.
    const ElevationTilePyramid::Lookup found = pyramid.nearestResidentAncestor(TileKey{1, 3, 12});
    QVERIFY(found.grid);
    // Going up two levels divides by 4, rounding down, so 1 and 3 at zoom 12 both become 0 at zoom
    // 10.
    QCOMPARE(found.ancestorKey(), (TileKey{0, 0, 10}));

    TileKey evicted{0, 0, -1};
    QVERIFY(pyramid.insert(TileKey{600, 0, 10}, flatGrid(1), &evicted));
    // Without the refresh tile 0 would still be the oldest and would be evicted in place of tile
    // 1.
    QCOMPARE(evicted, (TileKey{1, 0, 10}));
    QVERIFY(pyramid.contains(TileKey{0, 0, 10}));
}

void tst_TileMath::growsPastCapWhenEveryTileIsPinned()
{
    TestLogCapture log({QStringLiteral("GeoMap.ElevationTilePyramid.Verbose")});
    ElevationTilePyramid pyramid;
    QSet<TileKey> pinned;
    for (int i = 0; i < ElevationTilePyramid::kCapacity; ++i) {
        QVERIFY(pyramid.insert(TileKey{i, 1, 9}, flatGrid(0)));
        pinned.insert(TileKey{i, 1, 9});
    }
    pyramid.setPinned(pinned);
    TileKey evicted{0, 0, -1};
    // With no tile free to evict, the insert still succeeds and the store goes one over its
    // capacity.
    QVERIFY(pyramid.insert(TileKey{200, 1, 9}, flatGrid(0), &evicted));
    QCOMPARE(evicted.zoom, -1);
    QCOMPARE(pyramid.tileCount(), ElevationTilePyramid::kCapacity + 1);
    // The message reports the count before the new tile is added: 128 here, although 129 tiles are
    // resident afterwards.
    QCOMPARE(log.count(QStringLiteral("all resident tiles pinned, growing past cap, tileCount 128")), 1);

    // As soon as an unpinned tile exists, eviction resumes: the new tile is the only candidate.
    QVERIFY(pyramid.insert(TileKey{201, 1, 9}, flatGrid(0), &evicted));
    QCOMPARE(evicted, (TileKey{200, 1, 9}));
    // One tile leaves for the one that arrives, so the count holds at 129 and doesn't return to
    // the cap while 128 tiles are pinned.
    QCOMPARE(pyramid.tileCount(), ElevationTilePyramid::kCapacity + 1);
    QCOMPARE(log.count(QStringLiteral("evicting least-recently-used tile 9/200/1 tileCount 129")), 1);
}

void tst_TileMath::lookupFindsNearestAncestorWithOffsets_data()
{
    QTest::addColumn<QList<TileKey>>("resident");
    QTest::addColumn<TileKey>("asked");
    QTest::addColumn<TileKey>("answer");
    QTest::addColumn<double>("offsetX");
    QTest::addColumn<double>("offsetY");
    QTest::addColumn<double>("scale");
    // Two levels up, the ancestor spans 4 by 4 of the asked tiles, so the scale is 1/4. Column 1 -
    // 0 * 4 = 1 and row 5 - 1 * 4 = 1 give offsets of 0.25.
    QTest::newRow("two levels up") << QList<TileKey>{TileKey{0, 1, 2}} << TileKey{1, 5, 4} << TileKey{0, 1, 2} << 0.25 << 0.25 << 0.25;
    QTest::newRow("itself") << QList<TileKey>{TileKey{0, 1, 2}, TileKey{1, 5, 4}} << TileKey{1, 5, 4} << TileKey{1, 5, 4} << 0.0 << 0.0 << 1.0;
    QTest::newRow("nearest of two") << QList<TileKey>{TileKey{0, 0, 0}, TileKey{1, 2, 2}} << TileKey{7, 11, 4} << TileKey{1, 2, 2} << 0.75
                                    << 0.75 << 0.25;
    QTest::newRow("finer tiles are ignored") << QList<TileKey>{TileKey{0, 0, 0}, TileKey{14, 22, 5}} << TileKey{7, 11, 4} << TileKey{0, 0, 0}
                                             << 7.0 / 16 << 11.0 / 16 << 1.0 / 16;
    // At zoom 1 the asked tile lies under 0/0, not under the resident 1/1. An answer with zoom -1
    // marks a lookup that must find nothing.
    QTest::newRow("nothing") << QList<TileKey>{TileKey{1, 1, 1}} << TileKey{0, 0, 3} << TileKey{0, 0, -1} << 0.0 << 0.0 << 0.0;
    QTest::newRow("invalid key") << QList<TileKey>{TileKey{0, 0, 0}} << TileKey{0, 0, 24} << TileKey{0, 0, -1} << 0.0 << 0.0 << 0.0;
}

void tst_TileMath::lookupFindsNearestAncestorWithOffsets()
{
    QFETCH(QList<TileKey>, resident);
    QFETCH(TileKey, asked);
    QFETCH(TileKey, answer);
    QFETCH(double, offsetX);
    QFETCH(double, offsetY);
    QFETCH(double, scale);
    ElevationTilePyramid pyramid;
    for (const TileKey &key : resident) {
        // The height repeats the zoom, so the grid handed back identifies the level that answered.
        QVERIFY(pyramid.insert(key, flatGrid(float(key.zoom))));
    }
    const ElevationTilePyramid::Lookup lookup = pyramid.nearestResidentAncestor(asked);
    if (answer.zoom < 0) {
        QVERIFY(!lookup.grid);
        QCOMPARE(lookup.scaleX, 0.0);
        // An empty lookup has a null grid, so the checks below, which read through it, must not be
        // reached.
        return;
    }
    QVERIFY(lookup.grid);
    QCOMPARE(lookup.grid->heights.first(), float(answer.zoom));
    QCOMPARE(lookup.ancestorKey(), answer);
    QCOMPARE(lookup.offsetX, offsetX);
    QCOMPARE(lookup.offsetY, offsetY);
    QCOMPARE(lookup.scaleX, scale);
    QCOMPARE(lookup.scaleY, scale);
}

void tst_TileMath::descendantCountsFollowInsertAndEviction()
{
    ElevationTilePyramid pyramid;
    QVERIFY(pyramid.insert(TileKey{5, 6, 4}, flatGrid(0)));
    // Column 5 and row 6 at zoom 4 halve to 2 and 3 at zoom 3, so an insert must count for its
    // ancestors all the way to the root.
    QVERIFY(pyramid.hasResidentDescendants(TileKey{2, 3, 3}));
    QVERIFY(pyramid.hasResidentDescendants(TileKey{0, 0, 0}));
    // A tile is not its own descendant.
    QVERIFY(!pyramid.hasResidentDescendants(TileKey{5, 6, 4}));
    QVERIFY(!pyramid.hasResidentDescendants(TileKey{3, 3, 3}));
    // Fill past the cap with unrelated tiles so that the first tile is evicted.
    for (int i = 0; i < ElevationTilePyramid::kCapacity; ++i) {
        // The last of these inserts is the one that exceeds the cap. Row 200 at zoom 8 lies under
        // row 6 at zoom 3, so none of these tiles counts towards 2/3.
        QVERIFY(pyramid.insert(TileKey{i, 200, 8}, flatGrid(0)));
    }
    QVERIFY(!pyramid.contains(TileKey{5, 6, 4}));
    QVERIFY(!pyramid.hasResidentDescendants(TileKey{2, 3, 3}));
    QVERIFY(pyramid.hasResidentDescendants(TileKey{0, 0, 0}));
}

// The generated main creates a core application without a GUI. The moc file has to follow because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_TileMath)
#include "tst_TileMath.moc"
