// The 3D meshes of the GeoMap: the fence wall (closed ring, densified edges, one rebuild per
// event-loop turn), the flight path ribbon (built once, then extended and its last point moved
// in place, matching a full build byte for byte) and the paper-plane vehicle model.

#include "FenceWallGeometry.h"
#include "FlightPathGeometry.h"
#include "GeoMapCamera.h"
#include "GeoScene.h"
#include "MarkerSphereGeometry.h"
#include "PaperPlaneGeometry.h"
#include "TileMath.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Both the point the fixture's camera looks at and the first corner of square().
const QGeoCoordinate kOrigin(47.0, 8.0);

// The camera is declared before the scene that points to it, so on destruction the scene goes
// first. The tests create the fixture before the geometries, which therefore go before the scene
// they were given.
struct SceneFixture
{
    SceneFixture()
    {
        camera.setViewportSize(QSizeF(800, 600));
        camera.lookAt(kOrigin, 0.0, 0.0, 1500.0);
        scene.setCamera(&camera);
    }
    GeoMapCamera camera;
    GeoScene scene;
};

// Invalid coordinates are passed on too and keep their place in the list; the tests of dropped
// corners and of highlight flags depend on that.
QVariantList variants(const QList<QGeoCoordinate> &coordinates)
{
    QVariantList list;
    for (const QGeoCoordinate &c : coordinates) {
        list << QVariant::fromValue(c);
    }
    return list;
}

// A square ring with the given side, corners listed anticlockwise from the south-west.
QList<QGeoCoordinate> square(double side)
{
    const QGeoCoordinate sw = kOrigin;
    const QGeoCoordinate se = sw.atDistanceAndAzimuth(side, 90.0);
    // Both upper corners are reached by going north, and meridians draw together, so the north
    // edge is slightly shorter than the side. For 501 m it is about 4 cm shorter, still above 500
    // m, so that edge gives 11 pieces like the others.
    const QGeoCoordinate ne = se.atDistanceAndAzimuth(side, 0.0);
    const QGeoCoordinate nw = sw.atDistanceAndAzimuth(side, 0.0);
    return {sw, se, ne, nw};
}

// The mesh's interleaved vertex, eight floats or 32 bytes. vertexAt() copies the bytes straight
// into it, so the order of the fields has to be the order in the buffer.
struct PathVertex
{
    float position[3];
    float tangent[3];
    float side;
    float highlight;
};

// A path point has two vertices: point p is at index 2p with side -1 and at 2p + 1 with side +1.
// The index is not checked against the size of the buffer, so the caller has to keep it inside the
// mesh.
PathVertex vertexAt(const QByteArray &bytes, int index)
{
    PathVertex v;
    std::memcpy(&v, bytes.constData() + index * FlightPathGeometry::kStride, sizeof(v));
    return v;
}

} // namespace

// The wall is built in a later turn of the event loop, so its tests wait with QTRY_ macros before
// they read the mesh. The flight path is up to date when a call returns, and its tests read it at
// once.
class tst_GeoMapGeometries : public QObject
{
    Q_OBJECT

private slots:
    void wallDensification_data();
    void wallDensification();
    void wallPiecesAgreeWithGeodSolve();
    void wallClosedAndOpenRingsMatch();
    void wallEmptyCases();
    void wallRebuildsOncePerTurn();
    void pathExtendsInPlace();
    void pathUpdateLastPointMatchesFullBuild();
    void pathDegenerateSegmentsAndHighlights();
    void pathIgnoresInvalidInput();
    void paperPlane();
    void markerMeshes_data();
    void markerMeshes();
};

// The rows fit side / 50 m rounded up, held between 1 and 64: 501 / 50 = 10.02 gives 11, and
// 10,000 / 50 = 200 is cut to 64.
void tst_GeoMapGeometries::wallDensification_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<int>("piecesPerEdge");

    QTest::newRow("30 m stays one piece") << 30.0 << 1;
    QTest::newRow("49 m is one piece") << 49.0 << 1;
    QTest::newRow("500 m gives 10") << 500.0 << 10;
    QTest::newRow("501 m gives 11") << 501.0 << 11;
    QTest::newRow("10 km gives 64") << 10000.0 << 64;
}

// Checks the points of densifyRing() by themselves first, then uses their number to work out how
// large the wall's vertex buffer has to be for the same ring.
void tst_GeoMapGeometries::wallDensification()
{
    QFETCH(double, side);
    QFETCH(int, piecesPerEdge);

    const QList<QGeoCoordinate> ring = square(side);
    const QList<QGeoCoordinate> points = FenceWallGeometry::densifyRing(ring);
    // An edge adds its start and its inner points but not its end, which is the next edge's start.
    // The extra point is the first one repeated to close the ring: 10 pieces an edge give 41
    // points.
    QCOMPARE(points.size(), 4 * piecesPerEdge + 1);
    QCOMPARE(points.constFirst(), ring.constFirst());
    QCOMPARE(points.constLast(), ring.constFirst());
    for (int edge = 0; edge < 4; ++edge) {
        QCOMPARE(points.at(edge * piecesPerEdge), ring.at(edge));
    }
    // Piece lengths are measured on the first edge, whose length is the side itself; the north
    // edge differs a little.
    const double edgeLength = ring.at(0).distanceTo(ring.at(1));
    for (qsizetype i = 0; i < piecesPerEdge; ++i) {
        const double piece = points.at(i).distanceTo(points.at(i + 1));
        QVERIFY(std::abs(piece - edgeLength / piecesPerEdge) < 1e-3);
    }

    SceneFixture f;
    FenceWallGeometry wall;
    wall.setScene(&f.scene);
    wall.setHeightAglMeters(100.0);
    wall.setCoordinates(variants(ring));
    // The anchor becomes valid with the deferred build, so it tells when the vertex data can be
    // read.
    QTRY_VERIFY(wall.anchorCoordinate().isValid());
    QCOMPARE(wall.stride(), FenceWallGeometry::kStride);
    QCOMPARE(wall.primitiveType(), QQuick3DGeometry::PrimitiveType::TriangleStrip);
    // Two vertices, bottom and top, for each ring point: 41 points make 82 vertices. The closing
    // point is in the strip as well, or the last edge would have no wall.
    QCOMPARE(wall.vertexData().size(), qsizetype(points.size() * 2 * FenceWallGeometry::kStride));
    // Bottom and top of the first point: at the anchor, the top vertical scale × 100 above it.
    const auto *v = reinterpret_cast<const float *>(wall.vertexData().constData());
    const float top = float(100.0 * f.scene.verticalScale());
    QCOMPARE(v[0], 0.0f);
    QCOMPARE(v[2], 0.0f);
    // Three floats a vertex, so index 5 is the z of the second vertex, the top one.
    QCOMPARE(v[5], top);
    QCOMPARE(wall.boundsMax().z(), top);
    QCOMPARE(wall.boundsMin().z(), 0.0f);
    // Horizontal lengths are stretched in the scene as heights are, so the side is multiplied by
    // the same scale. The 1 % of slack covers the small difference between the two.
    QVERIFY(wall.boundsMax().x() > 0.99f * float(side * f.scene.verticalScale()));
}

// Has an independent program solve the geodesics, since a check with QGeoCoordinate alone would
// repeat the arithmetic the pieces may have been made with.
void tst_GeoMapGeometries::wallPiecesAgreeWithGeodSolve()
{
    const QString geodSolve = QStandardPaths::findExecutable(QStringLiteral("GeodSolve"));
    if (geodSolve.isEmpty()) {
        QSKIP("GeodSolve (geographiclib-tools) is not installed");
    }
    // A 10 km diagonal edge: 64 pieces on the great circle, equal in length and on one line.
    const QGeoCoordinate from(47.0, 8.0);
    const QGeoCoordinate to = from.atDistanceAndAzimuth(10000.0, 37.0);
    const QGeoCoordinate third = from.atDistanceAndAzimuth(10000.0, 127.0);
    // The third corner is there because a ring needs three. Points 0 to 64 are the edge under
    // test, with index 0 at its start and 64 at its end.
    const QList<QGeoCoordinate> points = FenceWallGeometry::densifyRing({from, to, third});
    QString input;
    for (int i = 0; i <= 64; ++i) {
        input += QStringLiteral("%1 %2 %3 %4\n")
                     .arg(from.latitude(), 0, 'f', 12)
                     .arg(from.longitude(), 0, 'f', 12)
                     .arg(points.at(i).latitude(), 0, 'f', 12)
                     .arg(points.at(i).longitude(), 0, 'f', 12);
    }
    // Solves the inverse problem on a sphere (flattening 0): for two positions it prints the
    // azimuth at the first, the azimuth at the second and the distance. The radius has to be the
    // one QGeoCoordinate calculates with, or the distances would miss the 0.1 mm tolerance below.
    QProcess process;
    process.start(geodSolve, {QStringLiteral("-i"), QStringLiteral("-e"), QStringLiteral("6371007.2"), QStringLiteral("0"),
                              QStringLiteral("-p"), QStringLiteral("6")});
    QVERIFY(process.waitForStarted());
    process.write(input.toLatin1());
    // GeodSolve reads until the end of its input; without this it would keep waiting for lines and
    // waitForFinished() would time out.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 65);
    for (int i = 1; i <= 64; ++i) {
        const QStringList fields = lines.at(i).split(' ', Qt::SkipEmptyParts);
        QVERIFY2(std::abs(fields.at(0).toDouble() - 37.0) < 1e-6, qPrintable(lines.at(i)));
        QVERIFY2(std::abs(fields.at(2).toDouble() - i * 10000.0 / 64) < 1e-4, qPrintable(lines.at(i)));
    }
}

void tst_GeoMapGeometries::wallClosedAndOpenRingsMatch()
{
    SceneFixture f;
    QList<QGeoCoordinate> open = square(400.0);
    QList<QGeoCoordinate> closed = open;
    // 5 mm from the first corner: not equal to it, but close enough to count as the ring's closing
    // point. Kept as a fifth corner it would add a tiny edge and two more vertices, and the
    // buffers would differ.
    QGeoCoordinate almostFirst = open.constFirst().atDistanceAndAzimuth(0.005, 45.0);
    closed << almostFirst;

    FenceWallGeometry a;
    FenceWallGeometry b;
    for (FenceWallGeometry *wall : {&a, &b}) {
        wall->setScene(&f.scene);
        wall->setHeightAglMeters(50.0);
    }
    a.setCoordinates(variants(open));
    b.setCoordinates(variants(closed));
    QTRY_VERIFY(a.anchorCoordinate().isValid() && b.anchorCoordinate().isValid());
    QCOMPARE(a.vertexData(), b.vertexData());
    QCOMPARE(a.anchorCoordinate(), b.anchorCoordinate());
}

// Each case starts from a wall that is already built, so it shows that the old mesh, bounds and
// anchor are cleared and not merely that nothing gets built.
void tst_GeoMapGeometries::wallEmptyCases()
{
    struct Case
    {
        const char *name;
        QList<QGeoCoordinate> ring;
        double height;
        bool withScene;
    };
    const QList<QGeoCoordinate> valid = square(200.0);
    // In the last case the NaN corner and the one at latitude 91° are dropped, which leaves two of
    // four corners, too few for a ring.
    const Case cases[] = {
        {"two distinct points", {valid.at(0), valid.at(1)}, 50.0, true},
        {"three points, third the first again", {valid.at(0), valid.at(1), valid.at(0)}, 50.0, true},
        {"height 0", valid, 0.0, true},
        {"negative height", valid, -10.0, true},
        {"no scene", valid, 50.0, false},
        {"NaN corners dropped", {valid.at(0), QGeoCoordinate(qQNaN(), qQNaN()), valid.at(1), QGeoCoordinate(91.0, 0.0)}, 50.0, true},
    };
    for (const Case &c : cases) {
        SceneFixture f;
        FenceWallGeometry wall;
        wall.setScene(&f.scene);
        wall.setHeightAglMeters(50.0);
        wall.setCoordinates(variants(valid));
        // The first build has to be over before the spy is created, or its anchor signal would be
        // counted as well.
        QTRY_VERIFY(wall.anchorCoordinate().isValid());
        QSignalSpy anchorSpy(&wall, &FenceWallGeometry::anchorCoordinateChanged);
        wall.setCoordinates(variants(c.ring));
        wall.setHeightAglMeters(c.height);
        if (!c.withScene) {
            wall.setScene(nullptr);
        }
        // Up to three setters ran since the spy was created, yet the anchor may change just once,
        // as they share one deferred rebuild.
        QTRY_COMPARE_WITH_TIMEOUT(anchorSpy.count(), 1, 1000);
        QVERIFY2(!wall.anchorCoordinate().isValid(), c.name);
        QVERIFY2(wall.vertexData().isEmpty(), c.name);
        QCOMPARE(wall.stride(), FenceWallGeometry::kStride);
        QCOMPARE(wall.boundsMin(), QVector3D());
        QCOMPARE(wall.boundsMax(), QVector3D());
    }
    // A height that is not a number is refused.
    FenceWallGeometry wall;
    wall.setHeightAglMeters(20.0);
    wall.setHeightAglMeters(qQNaN());
    QCOMPARE(wall.heightAglMeters(), 20.0);
}

void tst_GeoMapGeometries::wallRebuildsOncePerTurn()
{
    SceneFixture f;
    FenceWallGeometry wall;
    wall.setScene(&f.scene);
    wall.setHeightAglMeters(30.0);
    // Lets a rebuild queued by the two setters above run now, so that the spy counts what the
    // rings cause and nothing else.
    QCoreApplication::processEvents();
    QSignalSpy dirtySpy(&wall, &FenceWallGeometry::anchorCoordinateChanged);
    wall.setCoordinates(variants(square(100.0)));
    wall.setCoordinates(variants(square(200.0)));
    wall.setCoordinates(variants(square(290.0)));
    QCOMPARE(dirtySpy.count(), 0); // nothing built inside the turn
    QTRY_COMPARE(dirtySpy.count(), 1);
    // Another round of events would bring out a second rebuild still waiting in the queue.
    QCoreApplication::processEvents();
    QCOMPARE(dirtySpy.count(), 1);
    // The size shows that the last ring won: 290 m gives 6 pieces an edge, so 25 points and 50
    // vertices. The 100 m ring would have given 2 pieces and the 200 m ring 4.
    QCOMPARE(wall.vertexData().size(), qsizetype((4 * 6 + 1) * 2 * FenceWallGeometry::kStride));
}

void tst_GeoMapGeometries::pathExtendsInPlace()
{
    SceneFixture f;
    FlightPathGeometry path;
    path.setScene(&f.scene);
    QSignalSpy countSpy(&path, &FlightPathGeometry::pointCountChanged);
    QSignalSpy anchorSpy(&path, &FlightPathGeometry::anchorCoordinateChanged);

    QList<QGeoCoordinate> points;
    // The longitude swings back every third point and the height climbs 10 m a point, so the
    // direction changes along the path and a neighbour's tangent left stale by an append would
    // show.
    for (int i = 0; i < 6; ++i) {
        points << QGeoCoordinate(47.0 + 0.001 * i, 8.0 + 0.0015 * (i % 3), 400.0 + 10.0 * i);
    }

    // One point: an anchor but no mesh.
    path.appendPoint(points.at(0));
    QCOMPARE(path.pointCount(), 1);
    QCOMPARE(path.anchorCoordinate(), points.at(0));
    QVERIFY(path.vertexData().isEmpty());
    QCOMPARE(anchorSpy.count(), 1);

    // The second point builds the mesh in full; the third and later ones extend it.
    const int rebuildsBefore = path.fullRebuildCount();
    path.appendPoint(points.at(1));
    QCOMPARE(path.fullRebuildCount(), rebuildsBefore + 1);
    QCOMPARE(path.vertexData().size(), 2 * FlightPathGeometry::kBytesPerPoint);
    for (int i = 2; i < points.size(); ++i) {
        path.appendPoint(points.at(i));
        QCOMPARE(path.vertexData().size(), qsizetype((i + 1) * FlightPathGeometry::kBytesPerPoint));
    }
    QCOMPARE(path.fullRebuildCount(), rebuildsBefore + 1);
    QCOMPARE(countSpy.count(), 6);
    // The anchor is the first point, so appending after it does not move it. The vertices are
    // relative to the anchor, which is why the existing ones can stay as they are.
    QCOMPARE(anchorSpy.count(), 1);

    // The extended mesh is the mesh a full build gives, with the same bounds and layout.
    FlightPathGeometry full;
    full.setScene(&f.scene);
    full.setPath(variants(points));
    QCOMPARE(path.vertexData(), full.vertexData());
    QCOMPARE(path.boundsMin(), full.boundsMin());
    QCOMPARE(path.boundsMax(), full.boundsMax());
    QCOMPARE(path.attributeCount(), 3);
    QCOMPARE(path.stride(), FlightPathGeometry::kStride);
    QCOMPARE(path.primitiveType(), QQuick3DGeometry::PrimitiveType::TriangleStrip);

    // Positions relative to the first point; heights scaled by the vertical scale.
    const PathVertex last = vertexAt(path.vertexData(), 2 * 5 + 1);
    const QPointF mercator = TileMath::coordinateToMercator(points.at(5)) - TileMath::coordinateToMercator(points.at(0));
    QVERIFY(std::abs(last.position[0] - mercator.x()) < 1e-2);
    QVERIFY(std::abs(last.position[1] - mercator.y()) < 1e-2);
    QVERIFY(std::abs(last.position[2] - 50.0 * f.scene.verticalScale()) < 1e-3);
    // The position checked above is the path point itself with no sideways shift; the sign of side
    // is what tells the two vertices of a point apart.
    QCOMPARE(last.side, 1.0f);
    QCOMPARE(vertexAt(path.vertexData(), 2 * 5).side, -1.0f);
}

void tst_GeoMapGeometries::pathUpdateLastPointMatchesFullBuild()
{
    SceneFixture f;
    QList<QGeoCoordinate> points = {QGeoCoordinate(47.0, 8.0, 100.0), QGeoCoordinate(47.001, 8.0, 100.0),
                                    QGeoCoordinate(47.002, 8.001, 120.0)};
    FlightPathGeometry path;
    path.setScene(&f.scene);
    path.setPath(variants(points));
    const int rebuilds = path.fullRebuildCount();

    // The newest point moves (further out: the bounds grow with it).
    const QGeoCoordinate moved(47.003, 8.004, 150.0);
    path.updateLastPoint(moved);
    QCOMPARE(path.fullRebuildCount(), rebuilds);
    points.last() = moved;
    FlightPathGeometry full;
    full.setScene(&f.scene);
    full.setPath(variants(points));
    // Moving the last point also turns the direction at the point before it, so comparing the
    // whole buffer checks that neighbour's tangents too.
    QCOMPARE(path.vertexData(), full.vertexData());
    QCOMPARE(path.boundsMax(), full.boundsMax());

    // Moving back in: the mesh follows, the bounds keep their size (they never shrink here).
    const QVector3D grown = path.boundsMax();
    path.updateLastPoint(QGeoCoordinate(47.0015, 8.0005, 100.0));
    QCOMPARE(path.boundsMax(), grown);
    QCOMPARE(path.pointCount(), 3);

    // With one point only, the anchor moves and the mesh stays empty.
    FlightPathGeometry single;
    single.setScene(&f.scene);
    single.appendPoint(points.at(0));
    // Created after the append, so that it counts the move and not the first setting of the
    // anchor.
    QSignalSpy anchorSpy(&single, &FlightPathGeometry::anchorCoordinateChanged);
    single.updateLastPoint(moved);
    QCOMPARE(anchorSpy.count(), 1);
    QCOMPARE(single.anchorCoordinate(), moved);
    QVERIFY(single.vertexData().isEmpty());

    // Cleared: empty, signals once; clearing again does nothing.
    QSignalSpy countSpy(&path, &FlightPathGeometry::pointCountChanged);
    path.clearPath();
    path.clearPath();
    QCOMPARE(countSpy.count(), 1);
    QVERIFY(path.vertexData().isEmpty());
    QVERIFY(!path.anchorCoordinate().isValid());
}

void tst_GeoMapGeometries::pathDegenerateSegmentsAndHighlights()
{
    SceneFixture f;
    FlightPathGeometry path;
    path.setScene(&f.scene);

    // Two identical points at the start: the first direction is north (0, 1, 0), not zero.
    const QGeoCoordinate a(47.0, 8.0, 100.0);
    const QGeoCoordinate east = a.atDistanceAndAzimuth(100.0, 90.0);
    // Four points make eight vertices, so index 7 belongs to the repeated last point. Both
    // repeated pairs have zero length between them, and normalising that difference as it is would
    // give no usable direction.
    path.setPath(variants({a, a, east, east}));
    const PathVertex first = vertexAt(path.vertexData(), 0);
    QCOMPARE(first.tangent[0], 0.0f);
    QCOMPARE(first.tangent[1], 1.0f);
    QCOMPARE(first.tangent[2], 0.0f);
    // The repeated last point reuses the previous (eastward) direction.
    const PathVertex last = vertexAt(path.vertexData(), 7);
    QVERIFY(std::abs(last.tangent[0] - 1.0f) < 1e-4);
    for (int i = 0; i < 8; ++i) {
        const PathVertex v = vertexAt(path.vertexData(), i);
        const float length = std::sqrt(v.tangent[0] * v.tangent[0] + v.tangent[1] * v.tangent[1] + v.tangent[2] * v.tangent[2]);
        QVERIFY2(std::abs(length - 1.0f) < 1e-5, qPrintable(QString::number(i)));
    }

    // An invalid second entry is dropped; the flags follow the entries' own indexes.
    path.setPath(variants({a, QGeoCoordinate(), a.atDistanceAndAzimuth(50, 0), east}), {false, true, true});
    // The kept points are entries 0, 2 and 3. Entry 2 brings its own true to vertices 2 and 3;
    // entry 3 is past the end of the flags and gets 0. Flags counted by kept point would have
    // highlighted vertex 4 instead.
    QCOMPARE(path.pointCount(), 3);
    QCOMPARE(vertexAt(path.vertexData(), 0).highlight, 0.0f);
    QCOMPARE(vertexAt(path.vertexData(), 2).highlight, 1.0f);
    QCOMPARE(vertexAt(path.vertexData(), 3).highlight, 1.0f);
    QCOMPARE(vertexAt(path.vertexData(), 4).highlight, 0.0f);

    // Weights give shades between the two colours, clamped to 0…1; text or NaN is no highlight.
    path.setPath(variants({a, a.atDistanceAndAzimuth(50, 0), a.atDistanceAndAzimuth(100, 0), east, a.atDistanceAndAzimuth(150, 0)}),
                 {0.5, 7.0, -1.0, qQNaN(), QStringLiteral("red")});
    // The even indexes 0 to 8 are the first vertices of points 0 to 4: 7.0 is cut to 1 and -1.0 to
    // 0.
    QVERIFY(std::abs(vertexAt(path.vertexData(), 0).highlight - 0.5f) < 0.01f);
    QCOMPARE(vertexAt(path.vertexData(), 2).highlight, 1.0f);
    QCOMPARE(vertexAt(path.vertexData(), 4).highlight, 0.0f);
    QCOMPARE(vertexAt(path.vertexData(), 6).highlight, 0.0f);
    QCOMPARE(vertexAt(path.vertexData(), 8).highlight, 0.0f);
}

void tst_GeoMapGeometries::pathIgnoresInvalidInput()
{
    SceneFixture f;
    FlightPathGeometry path;
    path.setScene(&f.scene);
    path.appendPoint(QGeoCoordinate(qQNaN(), qQNaN()));
    path.appendPoint(QGeoCoordinate());
    path.updateLastPoint(QGeoCoordinate(47.0, 8.0)); // nothing to move yet
    QCOMPARE(path.pointCount(), 0);

    // NaN altitudes count as 0; NaN positions are ignored in every call.
    path.appendPoint(QGeoCoordinate(47.0, 8.0, qQNaN()));
    path.appendPoint(QGeoCoordinate(47.001, 8.0, 10.0));
    path.appendPoint(QGeoCoordinate(47.002, 8.0, qQNaN()));
    path.updateLastPoint(QGeoCoordinate(qQNaN(), 8.0, 5.0));
    QCOMPARE(path.pointCount(), 3);
    const QByteArray bytes = path.vertexData();
    const auto *floats = reinterpret_cast<const float *>(bytes.constData());
    // Heights are relative to the first point, whose altitude was NaN. Had it got through, it
    // would show in the height of every vertex, not just in its own.
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(float)); ++i) {
        QVERIFY(std::isfinite(floats[i]));
    }
    // Index 4 is the first vertex of the third point. Its altitude and the first point's both
    // count as 0, so the difference is 0.
    QCOMPARE(vertexAt(bytes, 4).position[2], 0.0f);

    // Without a scene: points are kept but no mesh is built; a scene brings it.
    FlightPathGeometry unscened;
    unscened.setPath(variants({QGeoCoordinate(47, 8), QGeoCoordinate(47.001, 8)}));
    unscened.appendPoint(QGeoCoordinate(47.002, 8));
    QVERIFY(unscened.vertexData().isEmpty());
    unscened.setScene(&f.scene);
    // Read without waiting: setScene() builds the path mesh inside the call.
    QCOMPARE(unscened.vertexData().size(), 3 * FlightPathGeometry::kBytesPerPoint);
}

void tst_GeoMapGeometries::paperPlane()
{
    PaperPlaneGeometry plane;
    QCOMPARE(plane.boundsMin(), QVector3D(-36, -50, -16));
    QCOMPARE(plane.boundsMax(), QVector3D(36, 50, 14));
    QCOMPARE(plane.stride(), PaperPlaneGeometry::kStride);
    QCOMPARE(plane.primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    QCOMPARE(plane.vertexData().size(), PaperPlaneGeometry::kVertexCount * PaperPlaneGeometry::kStride);
    QCOMPARE(plane.attributeCount(), 3);

    // Ten floats with no padding, 40 bytes. The buffer is copied over a whole array of these in
    // one go, which works only while the stride is the same.
    struct Vertex
    {
        float position[3];
        float normal[3];
        float colour[4];
    };
    Vertex v[PaperPlaneGeometry::kVertexCount];
    std::memcpy(v, plane.vertexData().constData(), sizeof(v));

    // Linear colours from the 8-bit sRGB values: keel 245 → 0.913, left wing 199/43/39, right 238/52/36.
    const auto linear = [](int srgb8) {
        const double c = srgb8 / 255.0;
        // Values up to 10 (10 / 255 = 0.039) are on the straight part of the sRGB curve. The
        // smallest one used here, 36, is already on the power part: 0.141 becomes about 0.018.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // In the order of the faces in the buffer: left wing, right wing, keel. The keel therefore
    // starts at vertex 6, which the checks of v[6] rely on.
    const int expected[3][3] = {{199, 43, 39}, {238, 52, 36}, {245, 245, 245}};
    for (int face = 0; face < 3; ++face) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vertex &vertex = v[face * 3 + corner];
            for (int channel = 0; channel < 3; ++channel) {
                QVERIFY(std::abs(vertex.colour[channel] - linear(expected[face][channel])) < 1e-6);
            }
            QCOMPARE(vertex.colour[3], 1.0f);
        }
    }
    QVERIFY(std::abs(v[6].colour[0] - 0.913f) < 5e-4);

    // Each face's normal is the unit normal of its corners, shared by its three vertices.
    for (int face = 0; face < 3; ++face) {
        const QVector3D p0(v[face * 3].position[0], v[face * 3].position[1], v[face * 3].position[2]);
        const QVector3D p1(v[face * 3 + 1].position[0], v[face * 3 + 1].position[1], v[face * 3 + 1].position[2]);
        const QVector3D p2(v[face * 3 + 2].position[0], v[face * 3 + 2].position[1], v[face * 3 + 2].position[2]);
        // The cross product depends on the order of the corners, so a face wound the other way
        // would fail here with its normal reversed.
        const QVector3D normal = QVector3D::crossProduct(p1 - p0, p2 - p0).normalized();
        for (int corner = 0; corner < 3; ++corner) {
            const float *n = v[face * 3 + corner].normal;
            QVERIFY((QVector3D(n[0], n[1], n[2]) - normal).length() < 1e-6f);
        }
    }
    // The keel stands in the x = 0 plane: its normal points along ±x.
    QVERIFY(std::abs(std::abs(v[6].normal[0]) - 1.0f) < 1e-6);
}

// The mission markers' ball and drop line: closed (the ball) or open (the line) surfaces of the
// built-in shapes' measures, every triangle facing outward with the vertices' normals, and few
// triangles (the built-in sphere's 4,900 a marker were most of a software-rendered 3D frame).
void tst_GeoMapGeometries::markerMeshes_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("maxTriangles");
    QTest::addColumn<QVector3D>("boundsMax");
    QTest::addColumn<double>("expectedVolume"); // of the closed surface; 0: open
    QTest::addColumn<double>("minimumVolumeShare");
    QTest::addColumn<double>("expectedArea");

    // Half the built-in shapes' size of 100. The ball's volume comes to about 523,599, and the
    // ball's surface and the line's mantle both to about 31,416.
    const double r = 50.0;
    // A 10 × 5 ball (a thousand of them in a frame, each a few dozen pixels wide at most) holds 85 %
    // of the sphere's volume and has 90 % of its surface; a six-sided tube's sides are 95 % of a
    // cylinder's mantle.
    QTest::newRow("ball") << QStringLiteral("ball") << 100 << QVector3D(50, 50, 50) << 4.0 / 3.0 * M_PI * r * r * r << 0.8 << 4.0 * M_PI * r * r;
    QTest::newRow("drop line") << QStringLiteral("line") << 16 << QVector3D(50, 50, 50) << 0.0 << 0.0 << 2.0 * M_PI * r * 100.0;
}

void tst_GeoMapGeometries::markerMeshes()
{
    QFETCH(QString, shape);
    QFETCH(int, maxTriangles);
    QFETCH(QVector3D, boundsMax);
    QFETCH(double, expectedVolume);
    QFETCH(double, minimumVolumeShare);
    QFETCH(double, expectedArea);

    std::unique_ptr<QQuick3DGeometry> geometry;
    if (shape == QLatin1String("ball")) {
        geometry = std::make_unique<MarkerSphereGeometry>();
    } else {
        geometry = std::make_unique<DropLineGeometry>();
    }
    QCOMPARE(geometry->primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    // Six floats: the position, then the normal.
    QCOMPARE(geometry->stride(), 24);
    QCOMPARE(geometry->boundsMin(), -boundsMax);
    QCOMPARE(geometry->boundsMax(), boundsMax);

    const QByteArray vertexBytes = geometry->vertexData();
    const QByteArray indexBytes = geometry->indexData();
    const qsizetype vertexCount = vertexBytes.size() / 24;
    QList<QVector3D> positions;
    for (qsizetype i = 0; i < vertexCount; ++i) {
        float v[6];
        std::memcpy(v, vertexBytes.constData() + i * 24, sizeof(v));
        const QVector3D position(v[0], v[1], v[2]);
        const QVector3D normal(v[3], v[4], v[5]);
        positions.append(position);
        // On the surface, inside the bounds, the normal the unit radial direction.
        const QVector3D radial = shape == QLatin1String("ball") ? position : QVector3D(position.x(), 0.0f, position.z());
        QVERIFY2(std::abs(radial.length() - 50.0f) < 1e-3f, qPrintable(QString::number(radial.length())));
        QVERIFY(std::abs(position.y()) <= 50.0f + 1e-4f && std::abs(position.z()) <= 50.0f + 1e-4f);
        // For the line the y part was left out of the radial vector, as y is its axis, so its
        // normals have to be exactly horizontal.
        QVERIFY((normal - radial / 50.0f).length() < 1e-5f);
    }

    QCOMPARE(indexBytes.size() % (3 * qsizetype(sizeof(quint16))), 0);
    const qsizetype triangles = indexBytes.size() / (3 * qsizetype(sizeof(quint16)));
    QVERIFY2(triangles > 0 && triangles <= maxTriangles, qPrintable(QString::number(triangles)));
    double volume = 0.0;
    double area = 0.0;
    for (qsizetype t = 0; t < triangles; ++t) {
        quint16 index[3];
        std::memcpy(index, indexBytes.constData() + t * 3 * sizeof(quint16), sizeof(index));
        for (const quint16 i : index) {
            // Checked before the positions are looked up, since an index past the vertices would
            // read outside the list.
            QVERIFY(i < vertexCount);
        }
        const QVector3D a = positions.at(index[0]);
        const QVector3D b = positions.at(index[1]);
        const QVector3D c = positions.at(index[2]);
        const QVector3D faceNormal = QVector3D::crossProduct(b - a, c - a);
        QVERIFY2(faceNormal.length() > 1e-3f, qPrintable(QStringLiteral("triangle %1 is degenerate").arg(t)));
        // Both shapes are centred on the origin, so the direction from there to the middle of a
        // triangle points outward. For the line it has to be taken from the axis, hence y is set
        // to 0.
        QVector3D outward = (a + b + c) / 3.0f;
        if (shape != QLatin1String("ball")) {
            outward.setY(0.0f);
        }
        QVERIFY2(QVector3D::dotProduct(faceNormal, outward) > 0.0f, qPrintable(QStringLiteral("triangle %1 faces inward").arg(t)));
        area += 0.5 * faceNormal.length();
        // The signed volume of the tetrahedron between the origin and the triangle. Over a closed
        // surface these add up to the enclosed volume; for the open line the sum means nothing and
        // is not checked.
        volume += QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)) / 6.0;
    }
    if (expectedVolume > 0.0) {
        // Closed and wound one way: the signed volume is the solid's.
        QVERIFY2(volume > minimumVolumeShare * expectedVolume && volume <= expectedVolume, qPrintable(QString::number(volume / expectedVolume)));
    }
    // Corners on a convex surface span less area than the surface, so the true area is the upper
    // limit, with a little room for rounding. The tube's sides have 6 × 50 × 100 = 30,000 of
    // 31,416. End caps would add about 12,990 and break the limit, so this also shows that the
    // line is open.
    QVERIFY2(area > 0.8 * expectedArea && area <= expectedArea * (1.0 + 1e-6), qPrintable(QString::number(area / expectedArea)));
}

// A QCoreApplication is enough: the tests read the geometries' buffers and need an event loop for
// the wall, but no window.
QTEST_GUILESS_MAIN(tst_GeoMapGeometries)
#include "tst_GeoMapGeometries.moc"
