// Terrain patch meshes and their textures: vertex and index layout, bounds, the bending of edge
// vertices onto a coarser neighbour's edge, skirts, the refusal of deltas without coincident
// vertices, and the RGBA bytes of the map image and the checkerboard placeholder.

#include "HeightField.h"
#include "PatchGeometry.h"
#include "PatchTextureData.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>

namespace {

// One vertex as it lies in the geometry's byte buffer: position, normal, then texture coordinates,
// eight floats in 32 bytes. The helpers below decode the raw vertex and index bytes with it, so
// the tests check what is really handed to the renderer. Field order and size must follow the
// buffer layout, because vertexAt copies sizeof bytes from offsets counted in kStride.
struct MeshVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

// Numbers the grid vertices first, row by row from the north-west corner, and then the skirt
// vertices. There is no bounds check, so the index must be below vertexCount.
MeshVertex vertexAt(const PatchGeometry &geometry, int index)
{
    MeshVertex vertex{};
    // Copying the bytes avoids reading floats through a pointer into a char buffer. The index is
    // widened before the multiplication, so the offset is not computed in int.
    std::memcpy(&vertex, geometry.vertexData().constData() + qsizetype(index) * PatchGeometry::kStride, sizeof vertex);
    return vertex;
}

// Reads the i-th entry of the index buffer, three of which make a triangle. The entries are 32
// bits wide: the largest grid, 256 cells, has 257 * 261 = 67077 vertices, more than 16 bits can
// number.
quint32 indexAt(const PatchGeometry &geometry, int i)
{
    quint32 value = 0;
    std::memcpy(&value, geometry.indexData().constData() + qsizetype(i) * sizeof(quint32), sizeof value);
    return value;
}

// Counts grid and skirt vertices together. The division would drop a partial vertex at the end of
// the buffer.
int vertexCount(const PatchGeometry &geometry)
{
    return int(geometry.vertexData().size() / PatchGeometry::kStride);
}

int indexCount(const PatchGeometry &geometry)
{
    return int(geometry.indexData().size() / sizeof(quint32));
}

// Distinct heights per vertex, so that every sampled height tells where it came from.
QList<float> rampHeights(int gridSize)
{
    // Height is row * 100 + column, so row 4, column 0 gives 400. The values stay distinct only
    // below 100 cells a side: at 100, row 0, column 100 would equal row 1, column 0. The list
    // holds (gridSize + 1) squared heights, row by row from the north.
    QList<float> heights;
    for (int r = 0; r <= gridSize; ++r) {
        for (int c = 0; c <= gridSize; ++c) {
            heights.append(float(r * 100 + c));
        }
    }
    return heights;
}

// Plays the part of the QML engine, which calls componentComplete once the initial properties are
// set. Until that call the setters store their values without rebuilding the mesh, so a test that
// reads buffers after a setter needs a completed geometry.
std::unique_ptr<PatchGeometry> completedGeometry()
{
    auto geometry = std::make_unique<PatchGeometry>();
    geometry->componentComplete();
    return geometry;
}

} // namespace

// Each test builds its own objects and the class has no fields, so the tests don't depend on the
// order they run in. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class tst_PatchGeometry : public QObject
{
    Q_OBJECT

private slots:
    void defaultMeshIsAFlatSquare();
    void layoutHoldsForEveryGridSize_data();
    void layoutHoldsForEveryGridSize();
    void edgeVerticesBendOntoTheCoarserEdge();
    void cornerFollowsTheNorthRule();
    void invalidDeltasAreRefused_data();
    void invalidDeltasAreRefused();
    void gridSizeChangeResetsDeltasWithoutCoincidentVertices();
    void wrongHeightCountGivesAFlatPatch();
    void normalsFollowTheSlope();
    void flatPatchIsMeshedCoarse_data();
    void flatPatchIsMeshedCoarse();
    void settersAnnounceOnlyChanges();
    void heightFieldIsClearedWhenDestroyed();
    void patchTextureIsRgbaOfTheImage();
    void checkerboardCells();
};

void tst_PatchGeometry::defaultMeshIsAFlatSquare()
{
    const auto geometry = completedGeometry();
    // With the default 16 cells a side there are 17 * 17 = 289 grid vertices and four skirt rows
    // of 17, 357 in all. The 256 grid cells and 64 skirt quads take 6 indices each: 320 * 6 =
    // 1920.
    QCOMPARE(vertexCount(*geometry), 357);
    QCOMPARE(indexCount(*geometry), 1920);
    QCOMPARE(geometry->stride(), 32);
    QCOMPARE(geometry->primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    QCOMPARE(geometry->attributeCount(), 4);
    QCOMPARE(geometry->boundsMin(), QVector3D(-500, -500, 0));
    QCOMPARE(geometry->boundsMax(), QVector3D(500, 500, 0));
    // Row 0 is the north edge (largest y), column 0 the west edge; texture v grows southward.
    const MeshVertex northWest = vertexAt(*geometry, 0);
    QCOMPARE(QVector3D(northWest.x, northWest.y, northWest.z), QVector3D(-500, 500, 0));
    QCOMPARE(QPointF(northWest.u, northWest.v), QPointF(0, 0));
    // The last grid vertex, index 288: row 16, column 16.
    const MeshVertex southEast = vertexAt(*geometry, 16 * 17 + 16);
    QCOMPARE(QVector3D(southEast.x, southEast.y, southEast.z), QVector3D(500, -500, 0));
    QCOMPARE(QPointF(southEast.u, southEast.v), QPointF(1, 1));
    QCOMPARE(QVector3D(northWest.nx, northWest.ny, northWest.nz), QVector3D(0, 0, 1));
    // A flat patch's skirt hangs span * 0.05 below the edge.
    QCOMPARE(vertexAt(*geometry, 17 * 17).z, -50.0f);
}

void tst_PatchGeometry::layoutHoldsForEveryGridSize_data()
{
    // Sizes outside 1 to 256 are clamped, not refused, so the expected size is a column of its
    // own.
    QTest::addColumn<int>("gridSize");
    QTest::addColumn<int>("expectedGridSize");
    QTest::newRow("0 clamps to 1") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("12") << 12 << 12;
    QTest::newRow("32") << 32 << 32;
    QTest::newRow("300 clamps to 256") << 300 << 256;
}

void tst_PatchGeometry::layoutHoldsForEveryGridSize()
{
    QFETCH(int, gridSize);
    QFETCH(int, expectedGridSize);
    const auto geometry = completedGeometry();
    geometry->setGridSize(gridSize);
    const int n = geometry->gridSize();
    QCOMPARE(n, expectedGridSize);
    // Vertices per side, one more than cells. The grid has w * w vertices and the four skirts 4 *
    // w, together w * (n + 5); for n = 1 that is 2 * 6 = 12. Quads number n * n + 4 * n, hence 6 *
    // n * (n + 4) indices, 30 for n = 1.
    const int w = n + 1;
    QCOMPARE(vertexCount(*geometry), w * (n + 5));
    QCOMPARE(indexCount(*geometry), 6 * n * (n + 4));
    // Every index names a vertex, and every triangle is wound counter-clockwise seen from above
    // (grid) or is a vertical skirt quad half (zero area seen from above).
    for (int i = 0; i < indexCount(*geometry); ++i) {
        QVERIFY(indexAt(*geometry, i) < quint32(vertexCount(*geometry)));
    }
    // The grid's triangles come first in the index buffer, two a cell. The loop stops before the
    // skirt triangles, whose area seen from above is zero and would fail the strict test below.
    for (int t = 0; t < 2 * n * n; ++t) {
        const MeshVertex a = vertexAt(*geometry, int(indexAt(*geometry, 3 * t)));
        const MeshVertex b = vertexAt(*geometry, int(indexAt(*geometry, 3 * t + 1)));
        const MeshVertex c = vertexAt(*geometry, int(indexAt(*geometry, 3 * t + 2)));
        // Twice the signed area in the x-y plane. With x to the east and y to the north, a
        // positive value means counter-clockwise.
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        QVERIFY2(cross > 0, qPrintable(QStringLiteral("triangle %1 winds clockwise").arg(t)));
    }
    // The skirt rows repeat the edge vertices in x and y: north, south, west, east.
    const auto same = [&](int skirt, int edge) {
        // The skirt vertex must share the edge vertex's texture coordinates as well as its place,
        // and lie strictly lower, or the skirt would have no height.
        const MeshVertex s = vertexAt(*geometry, skirt);
        const MeshVertex e = vertexAt(*geometry, edge);
        return s.x == e.x && s.y == e.y && s.u == e.u && s.v == e.v && s.z < e.z;
    };
    // The skirts follow the grid in blocks of w vertices. North copies row 0, south row n, west
    // column 0 and east column n, so a corner vertex is repeated in two blocks.
    for (int k = 0; k <= n; ++k) {
        QVERIFY(same(w * w + k, k));
        QVERIFY(same(w * w + w + k, n * w + k));
        QVERIFY(same(w * w + 2 * w + k, k * w));
        QVERIFY(same(w * w + 3 * w + k, k * w + n));
    }
}

// A delta d leaves every 2^d-th edge vertex in place and sets those between by linear
// interpolation. Here d = 2, so columns 0, 4, 8, 12 and 16 stay, and column 5 is a quarter of the
// way from 4 to 8, hence the weights 0.75 and 0.25.
void tst_PatchGeometry::edgeVerticesBendOntoTheCoarserEdge()
{
    const auto geometry = completedGeometry();
    const QList<float> heights = rampHeights(16);
    geometry->setHeights(heights);
    geometry->setEdgeLodDeltas({2, 0, 0, 0});
    const auto h = [&](int r, int c) { return heights[r * 17 + c]; };
    QCOMPARE(vertexAt(*geometry, 5).z, 0.75f * h(0, 4) + 0.25f * h(0, 8));
    QCOMPARE(vertexAt(*geometry, 4).z, h(0, 4));
    QCOMPARE(vertexAt(*geometry, 8).z, h(0, 8));
    // Only the north edge bends; the row below keeps its own heights.
    QCOMPARE(vertexAt(*geometry, 17 + 5).z, h(1, 5));
    // The skirt depth grows with the largest delta: 4 * span * 0.05 below the bent edge.
    QCOMPARE(vertexAt(*geometry, 17 * 17 + 5).z, vertexAt(*geometry, 5).z - 200.0f);
    QCOMPARE(geometry->boundsMin().z(), 0.0f); // the skirts stay out of the bounds
    // The highest ramp value is at the south-east corner, 16 * 100 + 16 = 1616.
    QCOMPARE(geometry->boundsMax().z(), h(16, 16));
}

void tst_PatchGeometry::cornerFollowsTheNorthRule()
{
    const auto geometry = completedGeometry();
    QList<float> heights = rampHeights(16);
    geometry->setHeights(heights);
    // The order is north, south, west, east: the north edge gets steps of 2 vertices, the west
    // edge steps of 4.
    geometry->setEdgeLodDeltas({1, 0, 2, 0});
    // Vertex (row 0, column 1) lies on the north edge (delta 1): halfway between columns 0 and 2.
    QCOMPARE(vertexAt(*geometry, 1).z, 0.5f * (heights[0] + heights[2]));
    // Vertex (row 0, column 0) is a corner of both bent edges and keeps its height either way;
    // vertex (row 1, column 0) bends along the west edge between rows 0 and 4.
    QCOMPARE(vertexAt(*geometry, 0).z, heights[0]);
    // Index 17 is row 1, column 0 and index 4 * 17 is row 4, column 0. The expected height is 0.75
    // * 0 + 0.25 * 400 = 100.
    QCOMPARE(vertexAt(*geometry, 17).z, 0.75f * heights[0] + 0.25f * heights[4 * 17]);
}

void tst_PatchGeometry::invalidDeltasAreRefused_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QString>("warning");
    // A delta of 5 means steps of 2^5 = 32 cells, more than the 16 the edge has.
    QTest::newRow("32 does not divide 16") << QList<int>{0, 0, 0, 5} << QStringLiteral("delta 5 has no coincident vertices at gridSize 16");
    QTest::newRow("negative") << QList<int>{-1, 0, 0, 0} << QStringLiteral("delta -1 has no coincident vertices");
    // Steps of 2^9 = 512 cells exceed even the largest grid of 256, whereas 2^8 just fits it.
    QTest::newRow("above 8") << QList<int>{9, 0, 0, 0} << QStringLiteral("delta 9 has no coincident vertices");
    QTest::newRow("three values") << QList<int>{1, 1, 1} << QStringLiteral("expected {N,S,W,E}, got 3 deltas");
}

void tst_PatchGeometry::invalidDeltasAreRefused()
{
    QFETCH(QList<int>, deltas);
    QFETCH(QString, warning);
    const auto geometry = completedGeometry();
    // A valid, non-zero delta comes first, so that a refused call has a state to preserve that
    // differs from the default. The spy and the log capture are created after it and so count only
    // the refused call.
    geometry->setEdgeLodDeltas({1, 0, 0, 0});
    const QByteArray before = geometry->vertexData();
    QSignalSpy changed(geometry.get(), &PatchGeometry::edgeLodDeltasChanged);
    TestLogCapture log;
    geometry->setEdgeLodDeltas(deltas);
    QCOMPARE(log.count(warning, QtWarningMsg), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(geometry->edgeLodDeltas(), (QList<int>{1, 0, 0, 0}));
    // A refusal covers the whole list: the stored deltas and the mesh bytes both stay as they
    // were.
    QCOMPARE(geometry->vertexData(), before);
}

void tst_PatchGeometry::gridSizeChangeResetsDeltasWithoutCoincidentVertices()
{
    const auto geometry = completedGeometry();
    // Delta 3 means steps of 8, which divide 16 but not 12. The grid size therefore wins over the
    // deltas: it is accepted, and the deltas fall back to zero with a warning and one signal.
    geometry->setEdgeLodDeltas({0, 0, 0, 3});
    QSignalSpy deltasChanged(geometry.get(), &PatchGeometry::edgeLodDeltasChanged);
    QSignalSpy gridChanged(geometry.get(), &PatchGeometry::gridSizeChanged);
    TestLogCapture log;
    geometry->setGridSize(12);
    QCOMPARE(log.count(QStringLiteral("setGridSize reset edge LOD deltas: delta 3 has no coincident vertices at gridSize 12"),
                       QtWarningMsg),
             1);
    QCOMPARE(geometry->edgeLodDeltas(), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(deltasChanged.size(), 1);
    QCOMPARE(gridChanged.size(), 1);
    // For 12 cells, w * (n + 5) is 13 * 17 = 221.
    QCOMPARE(vertexCount(*geometry), 13 * 17);
    // A delta that still divides the new size survives.
    geometry->setEdgeLodDeltas({2, 0, 0, 0});
    // Delta 2 means steps of 4, which divide both 12 and 8.
    geometry->setGridSize(8);
    QCOMPARE(geometry->edgeLodDeltas(), (QList<int>{2, 0, 0, 0}));
}

void tst_PatchGeometry::wrongHeightCountGivesAFlatPatch()
{
    const auto geometry = completedGeometry();
    // 100 heights instead of the 289 a 16-cell grid needs. The list is not used in part: the
    // surface lies at 0, and none of the 42s shows.
    geometry->setHeights(QList<float>(100, 42.0f));
    for (int i = 0; i < 17 * 17; ++i) {
        QCOMPARE(vertexAt(*geometry, i).z, 0.0f);
    }
    QCOMPARE(geometry->boundsMax().z(), 0.0f);
}

void tst_PatchGeometry::normalsFollowTheSlope()
{
    // Heights rise 1 m per metre eastward: every normal leans west at 45 degrees.
    const auto geometry = completedGeometry();
    // 16 m over 16 cells makes each cell 1 m wide, so one height unit per column is a slope of
    // exactly 1.
    geometry->setSpan(16.0);
    QList<float> heights;
    for (int r = 0; r <= 16; ++r) {
        for (int c = 0; c <= 16; ++c) {
            heights.append(float(c));
        }
    }
    geometry->setHeights(heights);
    // An interior vertex, with neighbours on all sides. The surface z = x has the normal (-1, 0,
    // 1) / sqrt(2), about (-0.707, 0, 0.707).
    const MeshVertex middle = vertexAt(*geometry, 8 * 17 + 8);
    QVERIFY(qAbs(middle.nx + float(M_SQRT1_2)) < 1e-6f);
    QVERIFY(qAbs(middle.ny) < 1e-6f);
    QVERIFY(qAbs(middle.nz - float(M_SQRT1_2)) < 1e-6f);
}

void tst_PatchGeometry::flatPatchIsMeshedCoarse_data()
{
    QTest::addColumn<bool>("coarse");
    QTest::addColumn<QList<float>>("heights");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("meshGridSize");
    const QList<float> flat(17 * 17, 120.0f);
    QList<float> bump = flat;
    // One height in the middle, half a metre off, is enough to keep the full grid.
    bump[8 * 17 + 8] = 120.5f;
    QList<float> withNaN = flat;
    // NaN equals nothing, not even itself, so a list that holds one does not count as flat.
    withNaN[3] = qQNaN();
    QTest::newRow("flat: one cell") << true << flat << QList<int>{0, 0, 0, 0} << 1;
    // A mesh of 4 cells still has vertices at columns 0, 4, 8, 12 and 16 of the full grid, the
    // ones that delta 2 keeps on the edge. A single cell would have only the two corners.
    QTest::newRow("flat beside a neighbour two levels coarser: its edge step") << true << flat << QList<int>{0, 0, 2, 0} << 4;
    QTest::newRow("flat, not asked") << false << flat << QList<int>{0, 0, 0, 0} << 16;
    QTest::newRow("one height off") << true << bump << QList<int>{0, 0, 0, 0} << 16;
    QTest::newRow("a missing height") << true << withNaN << QList<int>{0, 0, 0, 0} << 16;
}

void tst_PatchGeometry::flatPatchIsMeshedCoarse()
{
    QFETCH(bool, coarse);
    QFETCH(QList<float>, heights);
    QFETCH(QList<int>, deltas);
    QFETCH(int, meshGridSize);
    const auto geometry = completedGeometry();
    // The heights and deltas arrive after the flag, so the mesh size has to be decided again when
    // they change.
    geometry->setCoarseWhenFlat(coarse);
    geometry->setHeights(heights);
    geometry->setEdgeLodDeltas(deltas);
    // gridSize keeps the size asked for, and with it the number of heights expected; only
    // meshGridSize tells what was built.
    QCOMPARE(geometry->gridSize(), 16);
    QCOMPARE(geometry->meshGridSize(), meshGridSize);
    const int n = meshGridSize;
    QCOMPARE(vertexCount(*geometry), PatchGeometry::vertexCountFor(n));
    QCOMPARE(indexCount(*geometry), PatchGeometry::indexCountFor(n));
    // The rows that keep the full grid end here; the checks below are for the reduced mesh.
    if (n == 16) {
        return;
    }
    // The surface, its normals, texture coordinates, bounds and skirts are those of the full grid.
    QCOMPARE(geometry->boundsMin(), QVector3D(-500, -500, 0));
    // The top is the plane's height, while the bottom of the box stays at 0, though every height
    // is 120.
    QCOMPARE(geometry->boundsMax(), QVector3D(500, 500, 120));
    // The span of 1000 divided by the cells built: 1000 for one cell, 250 for four.
    const float step = 1000.0f / float(n);
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const MeshVertex vertex = vertexAt(*geometry, r * (n + 1) + c);
            QCOMPARE(QVector3D(vertex.x, vertex.y, vertex.z), QVector3D(-500 + c * step, 500 - r * step, 120));
            QCOMPARE(QVector3D(vertex.nx, vertex.ny, vertex.nz), QVector3D(0, 0, 1));
            QCOMPARE(QPointF(vertex.u, vertex.v), QPointF(double(c) / n, double(r) / n));
        }
    }
    // The span's 5 percent, 50, times 2 to the largest delta. Without deltas the skirt ends at 120
    // - 50 = 70, with delta 2 at 120 - 200 = -80.
    const float skirtDepth = 50.0f * float(1 << *std::max_element(deltas.cbegin(), deltas.cend()));
    QCOMPARE(vertexAt(*geometry, (n + 1) * (n + 1)).z, 120.0f - skirtDepth);
    // A height that moves off the plane brings the full grid back.
    heights[5] = 0.0f;
    // The same geometry must be able to leave the coarse mesh again: the choice is made anew for
    // each list of heights.
    geometry->setHeights(heights);
    QCOMPARE(geometry->meshGridSize(), 16);
    QCOMPARE(vertexCount(*geometry), PatchGeometry::vertexCountFor(16));
}

void tst_PatchGeometry::settersAnnounceOnlyChanges()
{
    PatchGeometry geometry; // not complete: stores and announces, does not rebuild
    const QByteArray initial = geometry.vertexData();
    QSignalSpy span(&geometry, &PatchGeometry::spanChanged);
    QSignalSpy heights(&geometry, &PatchGeometry::heightsChanged);
    // Zero and negative spans are refused, and the next value differs from the default 1000 by
    // rounding noise only, so none of the three may signal.
    geometry.setSpan(0.0);
    geometry.setSpan(-5.0);
    geometry.setSpan(1000.0 * (1.0 + 1e-15));
    QCOMPARE(span.size(), 0);
    geometry.setSpan(2000.0);
    QCOMPARE(span.size(), 1);
    // The new span is announced but the mesh bytes wait for componentComplete, which then builds
    // from the stored 2000: half a span, 1000, to each side.
    QCOMPARE(geometry.vertexData(), initial);
    geometry.componentComplete();
    QCOMPARE(geometry.boundsMax(), QVector3D(1000, 1000, 0));

    const QList<float> values(17 * 17, 3.0f);
    geometry.setHeights(values);
    // An equal list is no change and gives no second signal.
    geometry.setHeights(values);
    QCOMPARE(heights.size(), 1);
    QList<float> withNaN = values;
    withNaN[3] = qQNaN();
    geometry.setHeights(withNaN);
    geometry.setHeights(withNaN); // NaN never equals, so the same list is taken again
    QCOMPARE(heights.size(), 3);
}

void tst_PatchGeometry::heightFieldIsClearedWhenDestroyed()
{
    // Not completed, so setting a field leaves the mesh bytes alone. The test keeps ownership of
    // the field; the geometry only refers to it.
    PatchGeometry geometry;
    QSignalSpy changed(&geometry, &PatchGeometry::heightFieldChanged);
    auto field = std::make_unique<HeightField>();
    const QByteArray mesh = geometry.vertexData();
    geometry.setHeightField(field.get());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(geometry.vertexData(), mesh);
    // Destroying the field must reset the geometry's pointer and signal it, or heightField would
    // return a dangling pointer.
    field.reset();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(geometry.heightField(), nullptr);
}

void tst_PatchGeometry::patchTextureIsRgbaOfTheImage()
{
    PatchTextureData texture;
    QSignalSpy changed(&texture, &PatchTextureData::imageChanged);
    // RGB32 keeps a pixel as one 32-bit number, whose byte order in memory depends on the
    // platform, so the texture bytes cannot simply be those of the image.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    image.setPixel(1, 0, qRgb(200, 100, 50));
    texture.setImage(image);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(texture.size(), QSize(2, 1));
    QCOMPARE(texture.format(), QQuick3DTextureData::RGBA8);
    QVERIFY(!texture.hasTransparency());
    // In hex, 10, 20, 30 is 0a141e and 200, 100, 50 is c86432, each followed by full alpha.
    // fromHex skips the space between the pixels.
    QCOMPARE(texture.textureData(), QByteArray::fromHex("0a141eff c86432ff"));
    texture.setImage(image);
    QCOMPARE(changed.size(), 1);

    QImage translucent(1, 1, QImage::Format_ARGB32);
    translucent.fill(qRgba(255, 0, 0, 128));
    texture.setImage(translucent);
    QVERIFY(texture.hasTransparency());

    // A null image clears the texture and counts as the third change. The size becomes the invalid
    // QSize(), which is -1 by -1, not 0 by 0.
    texture.setImage(QImage());
    QCOMPARE(changed.size(), 3);
    QCOMPARE(texture.size(), QSize());
    QVERIFY(texture.textureData().isEmpty());
}

void tst_PatchGeometry::checkerboardCells()
{
    CheckerboardTextureData checkerboard;
    QCOMPARE(checkerboard.size(), QSize(256, 256));
    QCOMPARE(checkerboard.format(), QQuick3DTextureData::RGBA8);
    const QByteArray pixels = checkerboard.textureData();
    const auto pixel = [&pixels](int row, int column) {
        const char *p = pixels.constData() + (qsizetype(row) * 256 + column) * 4;
        // The casts matter where char is signed: 208 would otherwise arrive as a negative colour
        // value.
        return QColor(uchar(p[0]), uchar(p[1]), uchar(p[2]), uchar(p[3]));
    };
    const QColor first(64, 128, 64);
    const QColor second(208, 208, 208);
    // The cells are 32 pixels wide, so (31, 31) is the last pixel of the first one. Cells whose
    // row and column numbers add up to an even number take the first colour, as (32, 32) does with
    // 1 + 1.
    QCOMPARE(pixel(0, 0), first);
    QCOMPARE(pixel(31, 31), first);
    QCOMPARE(pixel(0, 32), second);
    QCOMPARE(pixel(32, 0), second);
    QCOMPARE(pixel(32, 32), first);

    QSignalSpy cells(&checkerboard, &CheckerboardTextureData::cellsChanged);
    checkerboard.setCells(0); // clamps to 1: one cell, all first colour
    checkerboard.setCells(1);
    QCOMPARE(cells.size(), 1);
    // 3 pixels with 8 cells: cell size 0 becomes 1, a 1-pixel checkerboard.
    QCOMPARE(CheckerboardTextureData::generate(3, 8, Qt::black, Qt::white).toHex(),
             QByteArray("000000ff" "ffffffff" "000000ff"
                        "ffffffff" "000000ff" "ffffffff"
                        "000000ff" "ffffffff" "000000ff"));
    // Sizes are clamped to 2 to 2048 pixels.
    checkerboard.setSizePixels(1);
    QCOMPARE(checkerboard.sizePixels(), 2);
    checkerboard.setSizePixels(5000);
    QCOMPARE(checkerboard.sizePixels(), 2048);
}

QTEST_MAIN(tst_PatchGeometry)
#include "tst_PatchGeometry.moc"
