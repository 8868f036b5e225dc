#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QQuaternion>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "CityMapGeometry.h"
#include "EventLoopWatch.h"
#include "OsmBuildingMesh.h"
#include "OsmFileReader.h"
#include "OsmParser.h"
#include "OsmXmlBuilder.h"
#include "PolygonShapes.h"
#include "PolygonTriangulator.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"

using Rings = QList<QList<QVector2D>>;

namespace {

struct EarcutAnswer
{
    int triangles = 0;
    double area = 0.0;
};

// Triangle counts and area sums of the same polygons from mapbox-earcut.
QList<EarcutAnswer> earcut(const QList<Rings> &polygons)
{
    QJsonArray input;
    for (const Rings &rings : polygons) {
        QJsonArray jsonRings;
        for (const QList<QVector2D> &ring : rings) {
            QJsonArray points;
            for (const QVector2D &p : ring) {
                points.append(QJsonArray{double(p.x()), double(p.y())});
            }
            jsonRings.append(points);
        }
        input.append(jsonRings);
    }
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/Viewer3D/earcut_oracle.py")});
    process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    QList<EarcutAnswer> answers;
    if (!process.waitForFinished(30000) || (process.exitCode() != 0)) {
        qWarning() << process.readAllStandardError();
        return answers;
    }
    for (const QJsonValue &value : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        answers.append(EarcutAnswer{value.toObject().value("triangles").toInt(), value.toObject().value("area").toDouble()});
    }
    return answers;
}

double ringArea(const QList<QVector2D> &ring)
{
    double twice = 0.0;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        twice += double(ring[j].x()) * ring[i].y() - double(ring[i].x()) * ring[j].y();
    }
    return std::abs(twice) / 2.0;
}

double triangleAreaSum(const QList<QVector2D> &points, const QList<uint32_t> &indices)
{
    double sum = 0.0;
    for (qsizetype t = 0; t + 2 < indices.size(); t += 3) {
        const QVector2D a = points.at(indices[t]);
        const QVector2D b = points.at(indices[t + 1]);
        const QVector2D c = points.at(indices[t + 2]);
        const double cross = (double(b.x()) - a.x()) * (double(c.y()) - a.y()) - (double(c.x()) - a.x()) * (double(b.y()) - a.y());
        if (cross < 0.0) {
            return -1.0; // every triangle must run counter-clockwise
        }
        sum += cross / 2.0;
    }
    return sum;
}

QList<QVector2D> square(float x, float y, float size, bool counterClockwise = true)
{
    QList<QVector2D> ring{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    if (!counterClockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

QList<QVector2D> star(int tips, float inner, float outer, float cx = 0.0f, float cy = 0.0f)
{
    QList<QVector2D> ring;
    for (int i = 0; i < 2 * tips; ++i) {
        const double angle = M_PI * i / tips;
        const float r = (i % 2) ? inner : outer;
        ring.append(QVector2D(cx + r * float(std::cos(angle)), cy + r * float(std::sin(angle))));
    }
    return ring;
}

using PolygonShapes::jaggedPolygon;

struct Vertex
{
    QVector3D position;
    QVector3D normal;
};

// The vertices of a mesh as the renderer reads them through the geometry's layout.
QList<Vertex> vertices(const QByteArray &bytes)
{
    QList<Vertex> result;
    for (qsizetype offset = 0; offset + OsmBuildingMesh::kVertexStride <= bytes.size(); offset += OsmBuildingMesh::kVertexStride) {
        float position[3];
        float normal[3];
        std::memcpy(position, bytes.constData() + offset + OsmBuildingMesh::kPositionOffset, sizeof(position));
        std::memcpy(normal, bytes.constData() + offset + OsmBuildingMesh::kNormalOffset, sizeof(normal));
        result.append(Vertex{{position[0], position[1], position[2]}, {normal[0], normal[1], normal[2]}});
    }
    return result;
}

float maxZ(const QByteArray &bytes)
{
    float top = 0.0f;
    for (const Vertex &vertex : vertices(bytes)) {
        top = std::max(top, vertex.position.z());
    }
    return top;
}

// Bytes of `count` vertices.
qsizetype vertexBytes(qsizetype count)
{
    return count * OsmBuildingMesh::kVertexStride;
}

// A city of `count` buildings, each a star of `tips` tips (a roof that takes the triangulation
// some work), 4 storeys high, on a grid around (47, 8).
// A mesh's triangles in a fixed order: a mesh cut into pieces by area holds the same triangles
// in another order.
QList<QByteArray> sortedTriangles(const QByteArray &mesh)
{
    constexpr qsizetype kTriangle = 3 * OsmBuildingMesh::kVertexStride;
    QList<QByteArray> list;
    for (qsizetype offset = 0; offset < mesh.size(); offset += kTriangle) {
        list.append(mesh.mid(offset, kTriangle));
    }
    std::sort(list.begin(), list.end());
    return list;
}

QString writeStarCity(const QString &path, int count, int tips)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n"
                     "  <bounds minlat=\"47.0\" minlon=\"8.0\" maxlat=\"47.05\" maxlon=\"8.05\"/>\n";
    qint64 nodeId = 1;
    QByteArray ways;
    for (int b = 0; b < count; ++b) {
        const double lat = 47.0 + 0.0004 * (b / 100);
        const double lon = 8.0 + 0.0005 * (b % 100);
        ways += "  <way id=\"" + QByteArray::number(b + 1) + "\" version=\"1\">\n";
        const qint64 first = nodeId;
        for (int c = 0; c < 2 * tips; ++c) {
            const double angle = M_PI * c / tips;
            const double r = (c % 2) ? 0.00006 : 0.00015;
            xml += "  <node id=\"" + QByteArray::number(nodeId) + "\" version=\"1\" lat=\"" + QByteArray::number(lat + r * std::sin(angle), 'f', 7)
                + "\" lon=\"" + QByteArray::number(lon + r * std::cos(angle), 'f', 7) + "\"/>\n";
            ways += "    <nd ref=\"" + QByteArray::number(nodeId++) + "\"/>\n";
        }
        ways += "    <nd ref=\"" + QByteArray::number(first) + "\"/>\n    <tag k=\"building:levels\" v=\"4\"/>\n  </way>\n";
    }
    xml += ways + "</osm>\n";
    return (file.write(xml) == xml.size()) ? path : QString();
}

// A provider of another kind: the building geometry must leave it alone.
class OtherProvider : public Viewer3DMapProvider
{
public:
    bool isMapLoaded() const override { return true; }
    QGeoCoordinate gpsRef() const override { return {}; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {}; }
    void announce() { emit mapChanged(); }
};

} // namespace

class tst_CityMapGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void triangulationAgreesWithEarcut();
    void triangulationCoversTheNetArea_data();
    void triangulationCoversTheNetArea();
    void selfIntersectingOutlinesTakeWorkInProportion_data();
    void selfIntersectingOutlinesTakeWorkInProportion();
    void meshBytesAndHeights();
    void meshNormals_data();
    void meshNormals();
    void geometryFollowsPathProviderAndStoreyHeight();
    void reachableFromQml();
    void nativeTypesOfTheModules_data();
    void nativeTypesOfTheModules();
    void meshIsBuiltOffTheGuiThread();
    void largeMeshGoesToTheRendererInPieces();
    void piecesOutOfViewAreLeftOut_data();
    void piecesOutOfViewAreLeftOut();
    void piecesAreJudgedForEachMesh();

private:
    QTemporaryDir _dir;
};

void tst_CityMapGeometry::initTestCase()
{
    QVERIFY(_dir.isValid());
    SettingsManager::instance()->init();
}

void tst_CityMapGeometry::triangulationAgreesWithEarcut()
{
    QList<QVector2D> closedWay = square(0, 0, 10);
    closedWay.append(closedWay.constFirst());
    const QList<QVector2D> lShape{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}};
    const QList<QVector2D> collinear{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 2}};
    QList<QVector2D> comb{{0, 0}, {20, 0}, {20, 10}};
    for (int tooth = 4; tooth >= 0; --tooth) {
        comb << QVector2D(4.0f * tooth + 3.0f, 10.0f) << QVector2D(4.0f * tooth + 3.0f, 2.0f) << QVector2D(4.0f * tooth + 1.0f, 2.0f)
             << QVector2D(4.0f * tooth + 1.0f, 10.0f);
    }
    comb << QVector2D(0, 10);

    const QList<Rings> polygons{
        {square(0, 0, 10)},
        {square(0, 0, 10, false)},
        {closedWay},
        {lShape},
        {collinear},
        {comb},
        {star(7, 3.0f, 10.0f)},
        {square(0, 0, 10), square(3, 3, 3, false)},
        {square(0, 0, 10, false), square(3, 3, 3)},
        {square(0, 0, 20), square(2, 2, 4), square(10, 10, 5), square(3, 12, 2)},
        {star(9, 6.0f, 12.0f), star(5, 1.0f, 3.0f)},
        {{{0, 0}, {1, 1}}},
        {},
    };
    const QList<EarcutAnswer> expected = earcut(polygons);
    QCOMPARE(expected.size(), polygons.size());

    for (qsizetype i = 0; i < polygons.size(); ++i) {
        const Rings &rings = polygons.at(i);
        QList<QVector2D> points;
        for (const QList<QVector2D> &ring : rings) {
            points.append(ring);
        }
        const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings);
        QVERIFY2(indices.size() % 3 == 0, qPrintable(QString::number(i)));
        QCOMPARE(int(indices.size() / 3), expected.at(i).triangles);
        const double area = triangleAreaSum(points, indices);
        QVERIFY2(std::abs(area - expected.at(i).area) < 1e-3, qPrintable(QStringLiteral("polygon %1: %2 against %3").arg(i).arg(area).arg(expected.at(i).area)));
        if (!rings.isEmpty() && (rings.constFirst().size() >= 3)) {
            double net = ringArea(rings.constFirst());
            for (qsizetype r = 1; r < rings.size(); ++r) {
                net -= ringArea(rings.at(r));
            }
            QVERIFY2(std::abs(area - net) < 1e-3, qPrintable(QStringLiteral("polygon %1: %2 against %3").arg(i).arg(area).arg(net)));
        }
    }
}

// Whatever the shape, the triangles cover the outline less its holes once: no overlaps, no gaps.
// Rings that touch themselves at a point (two lobes joined at a corner) are common in map data.
void tst_CityMapGeometry::triangulationCoversTheNetArea_data()
{
    QTest::addColumn<Rings>("rings");
    const QList<QVector2D> cornerLobes{{2, 2}, {6, 2}, {6, 6}, {12, 6}, {12, 12}, {6, 12}, {6, 6}, {2, 6}};
    QList<QVector2D> cornerLobesClockwise = cornerLobes;
    std::reverse(cornerLobesClockwise.begin(), cornerLobesClockwise.end());
    // The touching point is the ring's leftmost point, where a hole is joined to the outline.
    const QList<QVector2D> leftTouch{{4, 7}, {9, 9}, {5, 12}, {4, 7}, {5, 2}, {9, 5}};
    const QList<QVector2D> rightTouch{{14, 7}, {9, 5}, {13, 2}, {14, 7}, {13, 12}, {9, 9}};
    const QList<QVector2D> threeLobes{{2, 2}, {5, 2}, {5, 5}, {8, 5}, {8, 8}, {11, 8}, {11, 11}, {8, 11}, {8, 8}, {5, 8}, {5, 5}, {2, 5}};
    const QList<QVector2D> outlineLobes{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}};

    QTest::newRow("hole of two lobes touching at a corner") << Rings{square(0, 0, 20).mid(0, 2) + QList<QVector2D>{{20, 15}, {0, 15}}, cornerLobes};
    QTest::newRow("same hole, clockwise") << Rings{square(0, 0, 20), cornerLobesClockwise};
    QTest::newRow("hole touching itself at its leftmost point") << Rings{square(0, 0, 16), leftTouch};
    QTest::newRow("hole touching itself at its rightmost point") << Rings{square(0, 0, 16), rightTouch};
    QTest::newRow("hole of three lobes") << Rings{square(0, 0, 14), threeLobes};
    QTest::newRow("two touching holes") << Rings{square(0, 0, 12), square(2, 2, 4, false), square(6, 6, 4, false)};
    QTest::newRow("touching hole beside a plain one") << Rings{square(-10, -10, 40), cornerLobes, square(14, -5, 6, false), square(-8, 14, 3)};
    QTest::newRow("outline of two lobes touching at a corner") << Rings{outlineLobes};
    QTest::newRow("outline of two lobes with a hole in each") << Rings{outlineLobes, square(2, 2, 3, false), square(14, 14, 3, false)};
    QTest::newRow("5,400 points, 10 holes") << jaggedPolygon(5000, 10);
    QTest::newRow("20,400 points, 10 holes") << jaggedPolygon(20000, 10);
    QTest::newRow("2,000 points, no hole") << jaggedPolygon(2000, 0);
}

void tst_CityMapGeometry::triangulationCoversTheNetArea()
{
    QFETCH(Rings, rings);
    QList<QVector2D> points;
    double net = ringArea(rings.constFirst());
    for (qsizetype r = 0; r < rings.size(); ++r) {
        points.append(rings.at(r));
        if (r > 0) {
            net -= ringArea(rings.at(r));
        }
    }
    const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings);
    QCOMPARE(indices.size() % 3, 0);
    const double area = triangleAreaSum(points, indices);
    QVERIFY2(area >= 0.0, "a triangle runs clockwise");
    QVERIFY2(std::abs(area - net) <= 1e-9 * net, qPrintable(QStringLiteral("%1 against %2").arg(area, 0, 'f', 9).arg(net, 0, 'f', 9)));
}

// An outline that crosses itself leaves the ear cutting stuck on what is left around the crossing;
// the diagonals then tried must not each cost a walk over the whole polygon, or a large building
// takes seconds (a 20,400-point figure of eight took minutes). The work is counted, not timed:
// the vertices the ear tests look at and the edges the diagonal tests walk, against the points.
void tst_CityMapGeometry::selfIntersectingOutlinesTakeWorkInProportion_data()
{
    QTest::addColumn<Rings>("rings");
    QTest::newRow("figure of eight") << PolygonShapes::figureEight(4000);
    QTest::newRow("two rounds") << PolygonShapes::twoRounds(4000);
    QTest::newRow("a stretch joined reversed") << PolygonShapes::reversedStretch(4000, 400);
    QTest::newRow("nodes out of order") << PolygonShapes::swappedNodes(4000, 50);
    QTest::newRow("holes crossing the outline") << PolygonShapes::holesCrossingOutline(4000);
}

void tst_CityMapGeometry::selfIntersectingOutlinesTakeWorkInProportion()
{
    QFETCH(Rings, rings);
    qsizetype points = 0;
    for (const QList<QVector2D> &ring : std::as_const(rings)) {
        points += ring.size();
    }
    PolygonTriangulator::Work work;
    const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings, &work);
    qInfo("%lld points: %lld ear test steps, %lld diagonal test steps", qlonglong(points), qlonglong(work.earTestSteps),
          qlonglong(work.diagonalTestSteps));
    QCOMPARE(indices.size() % 3, 0);
    QVERIFY(indices.size() / 3 > points / 2);
    QVERIFY(std::all_of(indices.cbegin(), indices.cend(), [points](uint32_t index) { return index < uint32_t(points); }));
    QVERIFY2(work.earTestSteps + work.diagonalTestSteps < 100 * points,
             qPrintable(QStringLiteral("%1 steps for %2 points").arg(work.earTestSteps + work.diagonalTestSteps).arg(points)));
}

void tst_CityMapGeometry::meshBytesAndHeights()
{
    OsmBuildingRecord tall;
    tall.outerPoints = square(0, 0, 10);
    tall.outerPoints.append(tall.outerPoints.constFirst());
    tall.height = 12.0f;
    tall.levels = 4.0f;
    OsmBuildingRecord storeys = tall;
    storeys.height = 0.0f;
    storeys.levels = 3.0f;
    OsmBuildingRecord courtyard = tall;
    courtyard.innerPoints = {square(2, 2, 2, false), square(6, 6, 2, false)};
    OsmBuildingRecord flat = tall;
    flat.height = 0.0f;
    flat.levels = 0.0f;

    const QList<EarcutAnswer> expected = earcut({{tall.outerPoints}, {courtyard.outerPoints, courtyard.innerPoints.at(0), courtyard.innerPoints.at(1)}});
    QCOMPARE(expected.size(), 2);
    // Roof and base: six vertices per triangle; walls: twelve per ring point (both windings).
    const qsizetype plainBytes = vertexBytes(6 * expected.at(0).triangles + 12 * 5);
    const qsizetype courtyardBytes = vertexBytes(6 * expected.at(1).triangles + 12 * (5 + 4 + 4));

    QCOMPARE(OsmBuildingMesh::build({{1, tall}}, 3.0f).size(), plainBytes);
    QCOMPARE(maxZ(OsmBuildingMesh::build({{1, tall}}, 3.0f)), 12.0f);
    QCOMPARE(maxZ(OsmBuildingMesh::build({{1, storeys}}, 3.0f)), 9.0f);
    QCOMPARE(maxZ(OsmBuildingMesh::build({{1, storeys}}, 2.5f)), 7.5f);
    QVERIFY(OsmBuildingMesh::build({{1, flat}}, 3.0f).isEmpty());
    QCOMPARE(OsmBuildingMesh::build({{1, courtyard}}, 3.0f).size(), courtyardBytes);
    QCOMPARE(OsmBuildingMesh::build({{1, tall}, {2, flat}, {3, courtyard}}, 3.0f).size(), plainBytes + courtyardBytes);

    // The first wall quad of the outline, seen from outside and from inside.
    QList<QVector3D> walls;
    OsmBuildingMesh::appendWalls(walls, {{0, 0}, {1, 0}, {1, 1}}, 5.0f, true);
    QCOMPARE(walls.size(), 18);
    QCOMPARE(walls.mid(0, 6), (QList<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 0, 5}, {1, 0, 0}, {1, 0, 5}, {0, 0, 5}}));
    walls.clear();
    OsmBuildingMesh::appendWalls(walls, {{0, 0}, {1, 0}, {1, 1}}, 5.0f, false);
    QCOMPARE(walls.mid(0, 6), (QList<QVector3D>{{1, 0, 0}, {0, 0, 0}, {1, 0, 5}, {0, 0, 0}, {0, 0, 5}, {1, 0, 5}}));
}

void tst_CityMapGeometry::geometryFollowsPathProviderAndStoreyHeight()
{
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01)
        .square(1, 1, 47.001, 8.001, 0.0005, {{"building:levels", "3"}})
        .square(2, 10, 47.003, 8.003, 0.001, {})
        .square(3, 20, 47.0033, 8.0033, 0.0003, {})
        .relation(9, {{"way", 2, "outer"}, {"way", 3, "inner"}}, {{"type", "multipolygon"}, {"building", "yes"}})
        .square(4, 30, 47.005, 8.005, 0.0005, {{"leisure", "park"}});
    const QString path = _dir.filePath(QStringLiteral("city.osm"));
    QVERIFY(xml.writeTo(path));

    // The bytes expected, from the parsed outlines and earcut's triangle counts.
    const OsmFileReader::Outcome parsed = OsmFileReader::readFile(path);
    QVERIFY(parsed.result.valid);
    const OsmBuildingRecord plain = parsed.result.buildings.value(1);
    const OsmBuildingRecord yard = parsed.result.buildings.value(2);
    QCOMPARE(yard.innerPoints.size(), 1);
    const QList<EarcutAnswer> expected = earcut({{plain.outerPoints}, {yard.outerPoints, yard.innerPoints.at(0)}});
    QCOMPARE(expected.size(), 2);
    const qsizetype expectedBytes = vertexBytes(6 * (expected.at(0).triangles + expected.at(1).triangles) + 12 * (5 + 5 + 5));

    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(path);

    OsmParser parser;
    CityMapGeometry geometry;
    QCOMPARE(geometry.modelName(), QStringLiteral("city_map_default_name"));
    QCOMPARE(geometry.osmFilePath(), path);
    QSignalSpy names(&geometry, &CityMapGeometry::modelNameChanged);
    geometry.setModelName(QStringLiteral("city_map_default_name"));
    QCOMPARE(names.count(), 0);

    QSignalSpy refs(&parser, &Viewer3DMapProvider::gpsRefChanged);
    geometry.setMapProvider(&parser);
    QCOMPARE(refs.count(), 1); // a parse was requested
    QTRY_COMPARE(geometry.vertexBytes().size(), expectedBytes);
    QCOMPARE(maxZ(geometry.vertexBytes()), 9.0f);
    // What the renderer is told: positions and normals, three floats each, in one vertex.
    QCOMPARE(geometry.stride(), OsmBuildingMesh::kVertexStride);
    QCOMPARE(geometry.primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    QCOMPARE(geometry.attributeCount(), 2);
    const QQuick3DGeometry::Attribute position = geometry.attribute(0);
    const QQuick3DGeometry::Attribute normal = geometry.attribute(1);
    QCOMPARE(position.semantic, QQuick3DGeometry::Attribute::PositionSemantic);
    QCOMPARE(position.offset, OsmBuildingMesh::kPositionOffset);
    QCOMPARE(position.componentType, QQuick3DGeometry::Attribute::F32Type);
    QCOMPARE(normal.semantic, QQuick3DGeometry::Attribute::NormalSemantic);
    QCOMPARE(normal.offset, OsmBuildingMesh::kNormalOffset);
    QCOMPARE(normal.componentType, QQuick3DGeometry::Attribute::F32Type);
    QCOMPARE(geometry.vertexData(), geometry.vertexBytes());
    geometry.setMapProvider(&parser);
    QCOMPARE(refs.count(), 2); // the reference of the finished parse, and no new request

    // A new storey height rebuilds from the buildings already read.
    settings->buildingLevelHeight()->setRawValue(2.5);
    QTRY_COMPARE(maxZ(geometry.vertexBytes()), 7.5f);
    QCOMPARE(geometry.vertexBytes().size(), expectedBytes);
    QCOMPARE(refs.count(), 2);
    settings->buildingLevelHeight()->setRawValue(3.0);
    QTRY_COMPARE(maxZ(geometry.vertexBytes()), 9.0f);

    // Another file: the buildings go at once and come back when it has been read.
    OsmXmlBuilder other;
    other.bounds(47.0, 8.0, 47.01, 8.01).square(5, 1, 47.001, 8.001, 0.0005, {{"height", "20"}});
    const QString otherPath = _dir.filePath(QStringLiteral("other.osm"));
    QVERIFY(other.writeTo(otherPath));
    settings->osmFilePath()->setRawValue(otherPath);
    QVERIFY(geometry.vertexBytes().isEmpty());
    QTRY_COMPARE(maxZ(geometry.vertexBytes()), 20.0f);

    // A provider of another kind never shows buildings.
    OtherProvider otherProvider;
    geometry.setMapProvider(&otherProvider);
    const QByteArray kept = geometry.vertexBytes();
    otherProvider.announce();
    QCOMPARE(geometry.vertexBytes(), kept);
    settings->osmFilePath()->setRawValue(QString());
}

void tst_CityMapGeometry::reachableFromQml()
{
    // As the 3D view builds it: the manager's provider is the OpenStreetMap parser, and a building
    // geometry bound to it shows the configured file.
    OsmXmlBuilder xml;
    xml.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"height", "15"}});
    const QString path = _dir.filePath(QStringLiteral("qml.osm"));
    QVERIFY(xml.writeTo(path));
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(path);

    Viewer3DQmlModule::ensureRegistered();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import MOX\n"
                                        "Item {\n"
                                        "    property var provider: MOXViewer3DManager.mapProvider\n"
                                        "    property bool loaded: MOXViewer3DManager.mapProvider.mapLoaded\n"
                                        "    property var city: CityMapGeometry { modelName: \"city\"; mapProvider: MOXViewer3DManager.mapProvider }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("qrc:/city.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QVERIFY(qobject_cast<OsmParser *>(root->property("provider").value<QObject *>()));
    auto *city = qobject_cast<CityMapGeometry *>(root->property("city").value<QObject *>());
    QVERIFY(city);
    QCOMPARE(city->modelName(), QStringLiteral("city"));
    QTRY_VERIFY(root->property("loaded").toBool());
    // The mesh is built on a pool thread after the file has loaded.
    QTRY_COMPARE(maxZ(city->vertexBytes()), 15.0f);
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
}

void tst_CityMapGeometry::nativeTypesOfTheModules_data()
{
    // The provider types and the building geometry belong to MOX beside the manager; the 3D view's
    // module holds only the camera, coordinate, instancing and marker label types.
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("known");
    QTest::newRow("Viewer3D camera") << "Aerivon.Viewer3D" << "Viewer3DCameraController" << true;
    QTest::newRow("Viewer3D coordinate") << "Aerivon.Viewer3D" << "Viewer3DGeoCoordinateType" << true;
    QTest::newRow("Viewer3D instancing") << "Aerivon.Viewer3D" << "Viewer3DInstancing" << true;
    QTest::newRow("Viewer3D marker labels") << "Aerivon.Viewer3D" << "Viewer3DLabelGeometry" << true;
    QTest::newRow("Viewer3D buildings") << "Aerivon.Viewer3D" << "CityMapGeometry" << false;
    QTest::newRow("Viewer3D parser") << "Aerivon.Viewer3D" << "OsmParser" << false;
    QTest::newRow("Viewer3D provider") << "Aerivon.Viewer3D" << "Viewer3DMapProvider" << false;
    QTest::newRow("MOX buildings") << "MOX" << "CityMapGeometry" << true;
    QTest::newRow("MOX parser") << "MOX" << "OsmParser" << true;
    QTest::newRow("MOX provider") << "MOX" << "Viewer3DMapProvider" << true;
}

void tst_CityMapGeometry::nativeTypesOfTheModules()
{
    QFETCH(QString, module);
    QFETCH(QString, type);
    QFETCH(bool, known);
    Viewer3DQmlModule::ensureRegistered();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    const QString source = QStringLiteral("import QtQml\nimport %1\nQtObject { property %2 used: null }\n").arg(module, type);
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/types_%1_%2.qml").arg(QString(module).replace(u'.', u'_'), type)));
    QCOMPARE(component.isReady(), known);
    if (!known) {
        QVERIFY2(component.errorString().contains(type), qPrintable(component.errorString()));
    }
}

void tst_CityMapGeometry::meshNormals_data()
{
    QTest::addColumn<QList<QVector2D>>("outline");
    QTest::addColumn<QList<QList<QVector2D>>>("holes");

    QList<QVector2D> closedWay = square(0, 0, 10);
    closedWay.append(closedWay.constFirst());
    QList<QVector2D> clockwiseWay = square(0, 0, 10, false);
    clockwiseWay.append(clockwiseWay.constFirst());
    QTest::newRow("closed counter-clockwise way") << closedWay << QList<QList<QVector2D>>{};
    QTest::newRow("closed clockwise way") << clockwiseWay << QList<QList<QVector2D>>{};
    QTest::newRow("L shape") << QList<QVector2D>{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}} << QList<QList<QVector2D>>{};
    QTest::newRow("courtyard") << square(0, 0, 20) << QList<QList<QVector2D>>{square(5, 5, 4, false), square(12, 12, 3)};
}

// Flat shading: the roof faces up, the base down, the walls sideways; every triangle's normal lies
// on the side its winding is counter-clockwise from, the side the renderer keeps, so a wall is lit
// on the face the camera sees. Every outline edge has a face looking out of the building.
void tst_CityMapGeometry::meshNormals()
{
    QFETCH(QList<QVector2D>, outline);
    QFETCH(QList<QList<QVector2D>>, holes);
    OsmBuildingRecord record;
    record.outerPoints = outline;
    record.innerPoints = holes;
    record.height = 8.0f;
    const QList<Vertex> mesh = vertices(OsmBuildingMesh::build({{1, record}}, 3.0f));
    QVERIFY(!mesh.isEmpty());
    QCOMPARE(mesh.size() % 3, 0);

    double signedOutlineArea = 0.0;
    for (qsizetype i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        signedOutlineArea += double(outline[j].x()) * outline[i].y() - double(outline[i].x()) * outline[j].y();
    }
    int roofs = 0;
    int bases = 0;
    int outwardWalls = 0;
    for (qsizetype t = 0; t < mesh.size(); t += 3) {
        const Vertex &a = mesh[t];
        const Vertex &b = mesh[t + 1];
        const Vertex &c = mesh[t + 2];
        const QString where = QStringLiteral("triangle %1: %2").arg(t / 3).arg(QDebug::toString(a.normal));
        QVERIFY2(a.normal == b.normal && b.normal == c.normal, qPrintable(where));
        QVERIFY2(qFuzzyCompare(a.normal.length(), 1.0f), qPrintable(where));
        const QVector3D winding = QVector3D::crossProduct(b.position - a.position, c.position - a.position);
        if (winding.length() < 1e-4f) {
            continue; // the zero-width wall of a repeated closing point is never drawn
        }
        QVERIFY2(QVector3D::dotProduct(winding.normalized(), a.normal) > 0.999f, qPrintable(where));
        const float z = a.position.z();
        if ((z == b.position.z()) && (z == c.position.z())) {
            QCOMPARE(a.normal, (z > 0.0f) ? QVector3D(0, 0, 1) : QVector3D(0, 0, -1));
            ((z > 0.0f) ? roofs : bases)++;
            continue;
        }
        QVERIFY2(qFuzzyIsNull(a.normal.z()), qPrintable(where));
        // Outline walls only: the edge is outline[i] -> outline[i + 1] in one of its windings, and
        // outward is to the right of a counter-clockwise outline.
        for (qsizetype i = 0; i < outline.size(); ++i) {
            const QVector2D p = outline[i];
            const QVector2D q = outline[(i + 1) % outline.size()];
            const QVector2D mid = (a.position.toVector2D() + b.position.toVector2D() + c.position.toVector2D()) / 3.0f;
            const QVector2D edge = q - p;
            if (edge.lengthSquared() == 0.0f) {
                continue;
            }
            const float along = QVector2D::dotProduct(mid - p, edge) / edge.lengthSquared();
            const float across = edge.x() * (mid.y() - p.y()) - edge.y() * (mid.x() - p.x());
            if ((std::abs(across) > 1e-3f) || (along < 0.0f) || (along > 1.0f)) {
                continue;
            }
            QVector2D right(edge.y(), -edge.x());
            if (signedOutlineArea < 0.0) {
                right = -right;
            }
            outwardWalls += (QVector2D::dotProduct(right, a.normal.toVector2D()) > 0.0f) ? 1 : 0;
            break;
        }
    }
    QVERIFY(roofs > 0);
    QCOMPARE(bases, roofs);
    qsizetype outlineEdges = 0;
    for (qsizetype i = 0; i < outline.size(); ++i) {
        outlineEdges += (outline[i] != outline[(i + 1) % outline.size()]) ? 1 : 0;
    }
    QCOMPARE(outwardWalls, int(2 * outlineEdges)); // two triangles per edge face the street
}

// A city big enough that building its mesh takes the GUI thread far longer than any single stretch
// of work it does while the geometry shows that mesh: the work went elsewhere. A build that a newer
// file overtakes never shows.
void tst_CityMapGeometry::meshIsBuiltOffTheGuiThread()
{
    const QString bigPath = writeStarCity(_dir.filePath(QStringLiteral("big.osm")), 800, 40);
    QVERIFY(!bigPath.isEmpty());
    OsmXmlBuilder small;
    small.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"height", "20"}});
    const QString smallPath = _dir.filePath(QStringLiteral("small.osm"));
    QVERIFY(small.writeTo(smallPath));

    // Where the roofs are triangulated: never on this thread, which also draws here.
    static std::atomic<int> triangulatedHere{0};
    static std::atomic<int> triangulatedElsewhere{0};
    static Qt::HANDLE guiThread = nullptr;
    guiThread = QThread::currentThreadId();
    triangulatedHere = 0;
    triangulatedElsewhere = 0;
    const PolygonTriangulator::CallObserver observer = []() {
        ++((QThread::currentThreadId() == guiThread) ? triangulatedHere : triangulatedElsewhere);
    };
    PolygonTriangulator::setCallObserver(observer);
    const auto stopObserving = qScopeGuard([]() { PolygonTriangulator::setCallObserver(nullptr); });

    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(bigPath);
    OsmParser parser;
    CityMapGeometry geometry;
    QSignalSpy updates(&geometry, &CityMapGeometry::meshUpdated);
    geometry.setMapProvider(&parser);
    QTRY_VERIFY_WITH_TIMEOUT(parser.isMapLoaded(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 15000);
    QCOMPARE(triangulatedHere.load(), 0);
    QVERIFY2(triangulatedElsewhere.load() >= 800, qPrintable(QString::number(triangulatedElsewhere.load())));

    // What the same mesh costs the thread that builds it (built here on purpose, not watched).
    PolygonTriangulator::setCallObserver(nullptr);
    const double startCpu = EventLoopWatch::threadCpuMs();
    const QByteArray expected = parser.buildBuildingMesh();
    const double buildCpuMs = EventLoopWatch::threadCpuMs() - startCpu;
    PolygonTriangulator::setCallObserver(observer);
    QCOMPARE(sortedTriangles(geometry.vertexBytes()), sortedTriangles(expected));
    qInfo("building the mesh takes %.1f ms of CPU time", buildCpuMs);

    // A new storey height rebuilds it; meanwhile the GUI thread keeps taking events.
    EventLoopWatch watch;
    watch.start();
    settings->buildingLevelHeight()->setRawValue(2.5);
    QVERIFY(geometry.meshBuilding());
    QVERIFY(watch.waitUntilIdle([&]() { return updates.count() == 2; }, 50, 30000));
    watch.stop();
    QCOMPARE(maxZ(geometry.vertexBytes()), 10.0f);
    QCOMPARE(triangulatedHere.load(), 0);
    qInfo("the GUI thread worked at most %.1f ms without taking events", watch.longestStretchCpuMs());
    QVERIFY2(watch.longestStretchCpuMs() < buildCpuMs / 2,
             qPrintable(QStringLiteral("%1 ms of %2 ms").arg(watch.longestStretchCpuMs()).arg(buildCpuMs)));

    // Another file while the big mesh is being built: the big one is given up and never shows.
    settings->buildingLevelHeight()->setRawValue(3.0);
    QVERIFY(geometry.meshBuilding());
    settings->osmFilePath()->setRawValue(smallPath);
    QTRY_COMPARE(maxZ(geometry.vertexBytes()), 20.0f);
    const int shown = int(updates.count());
    parser.buildBuildingMeshInBackground().waitForFinished(); // after any build still queued
    QCoreApplication::processEvents();
    QCOMPARE(updates.count(), shown);
    QCOMPARE(maxZ(geometry.vertexBytes()), 20.0f);
    settings->osmFilePath()->setRawValue(QString());
}

void tst_CityMapGeometry::largeMeshGoesToTheRendererInPieces()
{
    // About 28 MB of mesh: more than one frame should hand to the renderer.
    const QString bigPath = writeStarCity(_dir.filePath(QStringLiteral("pieces.osm")), 800, 40);
    QVERIFY(!bigPath.isEmpty());
    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(bigPath);
    OsmParser parser;
    CityMapGeometry geometry;
    QSignalSpy updates(&geometry, &CityMapGeometry::meshUpdated);
    geometry.setMapProvider(&parser);
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 15000);

    const QByteArray whole = parser.buildBuildingMesh();
    QVERIFY(whole.size() > 3 * CityMapGeometry::kPartBytes);
    QVERIFY(geometry.partCount() >= int((whole.size() + CityMapGeometry::kPartBytes - 1) / CityMapGeometry::kPartBytes));
    constexpr qsizetype kTriangle = 3 * OsmBuildingMesh::kVertexStride;
    const OsmBuildingMesh::Bounds city = OsmBuildingMesh::bounds(whole);
    for (int part = 0; part < geometry.partCount(); ++part) {
        const QByteArray bytes = geometry.partBytes(part);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes.size() <= CityMapGeometry::kPartBytes);
        QCOMPARE(bytes.size() % kTriangle, 0); // whole triangles
        // Cut by area: each piece covers a part of the city, not a strip across all of it.
        const OsmBuildingMesh::Bounds box = OsmBuildingMesh::bounds(bytes);
        const float share = (box.maximum.x() - box.minimum.x()) * (box.maximum.y() - box.minimum.y())
                            / ((city.maximum.x() - city.minimum.x()) * (city.maximum.y() - city.minimum.y()));
        QVERIFY2(share < 0.5f, qPrintable(QStringLiteral("piece %1 covers %2 of the city").arg(part).arg(share)));
    }
    // Every triangle of the mesh in exactly one piece.
    QCOMPARE(sortedTriangles(geometry.vertexBytes()), sortedTriangles(whole));
    QVERIFY(geometry.vertexData().isEmpty()); // drawn by the pieces, not twice
    QCOMPARE(geometry.shownParts(), 0);

    // The pieces as the 3D view makes them: each shows its bytes once the source has handed it on.
    CityMapPartGeometry first;
    CityMapPartGeometry last;
    first.setSource(&geometry);
    first.setPart(0);
    last.setSource(&geometry);
    last.setPart(geometry.partCount() - 1);
    QVERIFY(first.vertexData().isEmpty());
    geometry.showNextPart();
    QCOMPARE(first.vertexData(), geometry.partBytes(0));
    QCOMPARE(first.stride(), OsmBuildingMesh::kVertexStride);
    QCOMPARE(first.attributeCount(), 2);
    QVERIFY(last.vertexData().isEmpty());
    for (int i = 0; i < geometry.partCount() + 2; ++i) {
        geometry.showNextPart();
    }
    QCOMPARE(geometry.shownParts(), geometry.partCount());
    QCOMPARE(last.vertexData(), geometry.partBytes(geometry.partCount() - 1));

    // A small file replaces the pieces with one mesh of the geometry's own.
    OsmXmlBuilder small;
    small.bounds(47.0, 8.0, 47.01, 8.01).square(1, 1, 47.001, 8.001, 0.0005, {{"height", "20"}});
    const QString smallPath = _dir.filePath(QStringLiteral("pieces-small.osm"));
    QVERIFY(small.writeTo(smallPath));
    settings->osmFilePath()->setRawValue(smallPath);
    QCOMPARE(geometry.partCount(), 0);
    QVERIFY(first.vertexData().isEmpty());
    QVERIFY(last.vertexData().isEmpty());
    QTRY_COMPARE(maxZ(geometry.vertexBytes()), 20.0f);
    QCOMPARE(geometry.vertexData(), geometry.vertexBytes());
    settings->osmFilePath()->setRawValue(QString());
}

// A piece's box against the camera: left out when wholly outside the view (behind, beside, above,
// past the far plane) or farther than the distance; kept when any of it may be seen.
void tst_CityMapGeometry::piecesOutOfViewAreLeftOut_data()
{
    QTest::addColumn<QVector3D>("minimum");
    QTest::addColumn<QVector3D>("maximum");
    QTest::addColumn<bool>("perspective");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<float>("cameraHeight"); // metres
    // The camera at the origin looks north (+y), east to its right, up (+z) above, 90 degrees
    // wide and 60 high; the mesh is drawn at scale 10 (a metre is 10 scene units), far plane at
    // 40 km (400 000 units), buildings drawn to 4 km.
    QTest::newRow("ahead") << QVector3D(-50, 500, 0) << QVector3D(50, 600, 30) << true << true << 0.0f;
    QTest::newRow("around the camera") << QVector3D(-50, -50, -10) << QVector3D(50, 50, 30) << true << true << 0.0f;
    QTest::newRow("behind") << QVector3D(-50, -600, 0) << QVector3D(50, -500, 30) << true << false << 0.0f;
    QTest::newRow("beside, left") << QVector3D(-900, 100, 0) << QVector3D(-800, 200, 30) << true << false << 0.0f;
    QTest::newRow("beside, right") << QVector3D(800, 100, 0) << QVector3D(900, 200, 30) << true << false << 0.0f;
    QTest::newRow("straddling the right edge") << QVector3D(150, 100, 0) << QVector3D(400, 200, 30) << true << true << 0.0f;
    QTest::newRow("below the view") << QVector3D(-50, 100, -400) << QVector3D(50, 200, -300) << true << false << 0.0f;
    QTest::newRow("above the view") << QVector3D(-50, 100, 300) << QVector3D(50, 200, 400) << true << false << 0.0f;
    QTest::newRow("ahead, past the distance") << QVector3D(-50, 4100, 0) << QVector3D(50, 4200, 30) << true << false << 0.0f;
    QTest::newRow("ahead, reaching into the distance") << QVector3D(-50, 3900, 0) << QVector3D(50, 5000, 30) << true << true << 0.0f;
    QTest::newRow("no perspective, behind but near") << QVector3D(-50, -600, 0) << QVector3D(50, -500, 30) << false << true << 0.0f;
    QTest::newRow("no perspective, past the distance") << QVector3D(-50, -4200, 0) << QVector3D(50, -4100, 30) << false << false << 0.0f;
    QTest::newRow("empty box") << QVector3D() << QVector3D() << true << false << 0.0f;
    // 3 km up, an overview: the reach is three times the height, 9 km.
    QTest::newRow("high camera, 5 km off") << QVector3D(-50, -5100, 0) << QVector3D(50, -5000, 30) << false << true << 3000.0f;
    QTest::newRow("high camera, 10 km off") << QVector3D(-50, -10100, 0) << QVector3D(50, -10000, 30) << false << false << 3000.0f;
}

void tst_CityMapGeometry::piecesOutOfViewAreLeftOut()
{
    QFETCH(QVector3D, minimum);
    QFETCH(QVector3D, maximum);
    QFETCH(bool, perspective);
    QFETCH(bool, inView);
    QFETCH(float, cameraHeight);
    OsmBuildingMesh::Bounds box{minimum, maximum, minimum == maximum};
    QMatrix4x4 toScene;
    toScene.scale(10.0f);
    CityMapGeometry::ViewVolume volume;
    volume.position = QVector3D(0, 0, 10.0f * cameraHeight);
    volume.forward = QVector3D(0, 1, 0);
    volume.right = QVector3D(1, 0, 0);
    volume.up = QVector3D(0, 0, 1);
    volume.tanHalfWidth = 1.0f;
    volume.tanHalfHeight = float(std::tan(qDegreesToRadians(30.0)));
    volume.clipNear = 1.0f;
    volume.clipFar = 400000.0f;
    volume.perspective = perspective;
    QCOMPARE(CityMapGeometry::boxInView(box, toScene, volume, 4000.0, toScene.inverted().map(volume.position)), inView);
}

// The pieces' verdicts follow the camera, and the pieces of a new mesh are judged again for a
// camera that has not moved.
void tst_CityMapGeometry::piecesAreJudgedForEachMesh()
{
    // About 28 MB of mesh over a city 3.8 km wide.
    const QString bigPath = writeStarCity(_dir.filePath(QStringLiteral("judged.osm")), 800, 40);
    QVERIFY(!bigPath.isEmpty());
    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(bigPath);
    OsmParser parser;
    CityMapGeometry geometry;
    QSignalSpy updates(&geometry, &CityMapGeometry::meshUpdated);
    geometry.setMapProvider(&parser);
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 1, 15000);
    QVERIFY(geometry.partCount() > 3);
    while (geometry.shownParts() < geometry.partCount()) {
        geometry.showNextPart();
    }

    // The mesh drawn where it is, in metres; a camera without a field of view is judged by
    // distance alone.
    QObject mesh;
    mesh.setProperty("scenePosition", QVector3D());
    mesh.setProperty("sceneRotation", QQuaternion());
    mesh.setProperty("sceneScale", QVector3D(1, 1, 1));
    QObject camera;
    const OsmBuildingMesh::Bounds city = OsmBuildingMesh::bounds(geometry.vertexBytes());
    camera.setProperty("scenePosition", QVector3D(city.minimum.x(), city.minimum.y(), 0));
    QSignalSpy judged(&geometry, &CityMapGeometry::partsInViewChanged);
    geometry.cullParts(&mesh, &camera, QSizeF(800, 600), 500.0);
    const QList<bool> nearCorner = geometry.partsInView();
    QCOMPARE(nearCorner.size(), geometry.partCount());
    QVERIFY(nearCorner.contains(true));
    QVERIFY(nearCorner.contains(false));
    QCOMPARE(judged.count(), 1);
    geometry.cullParts(&mesh, &camera, QSizeF(800, 600), 500.0);
    QCOMPARE(geometry.partsInView(), nearCorner);
    QCOMPARE(judged.count(), 1);

    // Far from the city: every piece is left out.
    camera.setProperty("scenePosition", QVector3D(city.minimum.x() - 100000.0f, city.minimum.y(), 0));
    geometry.cullParts(&mesh, &camera, QSizeF(800, 600), 500.0);
    QVERIFY(!geometry.partsInView().contains(true));

    // Another storey height, another mesh: its pieces start in view and are judged again for the
    // camera that has not moved.
    settings->buildingLevelHeight()->setRawValue(3.5);
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 2, 15000);
    QVERIFY(geometry.partCount() > 3);
    QVERIFY(!geometry.partsInView().contains(false));
    while (geometry.shownParts() < geometry.partCount()) {
        geometry.showNextPart();
    }
    geometry.cullParts(&mesh, &camera, QSizeF(800, 600), 500.0);
    QCOMPARE(geometry.partsInView().size(), geometry.partCount());
    QVERIFY(!geometry.partsInView().contains(true));

    // Back at the corner: the pieces near it are shown again.
    camera.setProperty("scenePosition", QVector3D(city.minimum.x(), city.minimum.y(), 0));
    geometry.cullParts(&mesh, &camera, QSizeF(800, 600), 500.0);
    QVERIFY(geometry.partsInView().contains(true));
    QVERIFY(geometry.partsInView().contains(false));
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(QString());
}

QTEST_MAIN(tst_CityMapGeometry)
#include "tst_CityMapGeometry.moc"
