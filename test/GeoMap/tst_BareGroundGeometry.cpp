// The bare ground as one mesh: the patches it shows, each patch's own mesh moved to its centre,
// and the remeshing only when what it shows changed, once a turn of the event loop.

#include "BareGroundGeometry.h"
#include "PatchGeometry.h"
#include "TestLogCapture.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

namespace {

enum Role {
    CenterX = Qt::UserRole + 1,
    CenterY,
    Span,
    Heights,
    EdgeLodDeltas,
    Covered,
    HasTileImage,
    TileImage,
};

struct Patch
{
    double centerX = 0.0;
    double centerY = 0.0;
    double span = 1000.0;
    // Row by row, 17 x 17 values for a grid of 16 cells a side; empty stands for a patch without
    // elevation data.
    QList<float> heights;
    QList<int> deltas{0, 0, 0, 0};
    bool covered = false;
    bool hasTileImage = false;
};

// Heights that differ at every point of a row and between rows: r * 10 + c, from 0 at the first
// point to 176 at the last. The list index is r * 17 + c, so index 100 is row 5, column 15, with
// height 65.
QList<float> rampHeights()
{
    QList<float> heights;
    for (int r = 0; r <= 16; ++r) {
        for (int c = 0; c <= 16; ++c) {
            heights.append(float(r * 10 + c));
        }
    }
    return heights;
}

// Returns a new item without a parent; appendRow hands it to the model, which then deletes it.
// TileImage is left unset.
QStandardItem *itemOf(const Patch &patch)
{
    auto *item = new QStandardItem;
    item->setData(patch.centerX, CenterX);
    item->setData(patch.centerY, CenterY);
    item->setData(patch.span, Span);
    item->setData(QVariant::fromValue(patch.heights), Heights);
    item->setData(QVariant::fromValue(patch.deltas), EdgeLodDeltas);
    item->setData(patch.covered, Covered);
    item->setData(patch.hasTileImage, HasTileImage);
    return item;
}

// The patches as a view's patch model lists them: a hilly one beside a coarser neighbour, a
// patch with its map image, a flat one and a covered one.
struct Fixture
{
    // Declared before the geometry, so it is destroyed after it: the geometry never outlives the
    // model it was given in this fixture.
    QStandardItemModel model;
    BareGroundGeometry geometry;
    // Row n of the model is built from entry n. Tests that change the model leave this list as it
    // was.
    QList<Patch> patches;

    Fixture()
    {
        model.setItemRoleNames({{CenterX, "centerX"},
                                {CenterY, "centerY"},
                                {Span, "span"},
                                {Heights, "heights"},
                                {EdgeLodDeltas, "edgeLodDeltas"},
                                {Covered, "covered"},
                                {HasTileImage, "hasTileImage"},
                                {TileImage, "tileImage"}});
        // The hilly patch spans x 500 to 1500 and the flat one -500 to 500, so the two shown
        // patches meet at x = 500. The coarser neighbour exists only as the 1 in the hilly patch's
        // edge deltas; no row stands for it.
        patches = {Patch{1000.0, 0.0, 1000.0, rampHeights(), {0, 0, 0, 1}},
                   Patch{-2000.0, 0.0, 2000.0, QList<float>(17 * 17, 300.0f), {0, 0, 0, 0}, false, true},
                   Patch{0.0, 0.0, 1000.0, QList<float>(17 * 17, 120.0f)},
                   Patch{0.0, 1000.0, 1000.0, QList<float>(17 * 17, 50.0f), {0, 0, 0, 0}, true}};
        for (const Patch &patch : std::as_const(patches)) {
            model.appendRow(itemOf(patch));
        }
        geometry.setGridSize(16);
        geometry.setPatches(&model);
        // No QML engine creates this object, so the call that ends its set-up is made by hand,
        // after the grid size and the model are set.
        geometry.componentComplete();
    }
};

// The mesh a patch's own model draws, its positions moved by the patch's centre.
struct PlacedMesh
{
    QByteArray vertices;
    QByteArray indices;
    QVector3D boundsMin;
    QVector3D boundsMax;
};

// Builds the expected mesh independently of BareGroundGeometry, from a PatchGeometry with the same
// grid size. Only x and y of each vertex are shifted; z and the remaining bytes stay as they are,
// because the centre has no height. A vertex at local x -500 of the patch centred on 1000 ends at
// 500.
PlacedMesh ownMeshOf(const Patch &patch)
{
    PatchGeometry own;
    own.setGridSize(16);
    // Lets a level patch collapse to a single cell. Without it the flat patch would keep its full
    // grid and the byte comparison with the joint mesh would fail.
    own.setCoarseWhenFlat(true);
    own.setSpan(patch.span);
    own.setHeights(patch.heights);
    own.setEdgeLodDeltas(patch.deltas);
    own.componentComplete();
    PlacedMesh placed{own.vertexData(), own.indexData(), own.boundsMin(), own.boundsMax()};
    const QVector3D offset(float(patch.centerX), float(patch.centerY), 0.0f);
    for (qsizetype at = 0; at < placed.vertices.size(); at += PatchGeometry::kStride) {
        float xy[2];
        // The position opens each vertex, so x and y are its first two floats. They are copied out
        // and back because the byte array holds no float objects to point at.
        std::memcpy(xy, placed.vertices.constData() + at, sizeof xy);
        xy[0] += offset.x();
        xy[1] += offset.y();
        std::memcpy(placed.vertices.data() + at, xy, sizeof xy);
    }
    placed.boundsMin += offset;
    placed.boundsMax += offset;
    return placed;
}

// Reads the index bytes as 32-bit numbers, so that a test can shift them one by one.
QList<quint32> indicesOf(const QByteArray &bytes)
{
    QList<quint32> indices(bytes.size() / qsizetype(sizeof(quint32)));
    std::memcpy(indices.data(), bytes.constData(), size_t(bytes.size()));
    return indices;
}

// Lets every queued remesh run.
void settle()
{
    // More than one pass, so that work queued while an earlier pass runs gets its turn as well.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

// Each test function builds its own Fixture, so no test depends on what another did to the model.
class tst_BareGroundGeometry : public QObject
{
    Q_OBJECT

private slots:
    void meshIsTheShownPatchesOwnMeshesInPlace();
    void remeshedOnlyWhenWhatItShowsChanges_data();
    void remeshedOnlyWhenWhatItShowsChanges();
    void changesOfOneTurnAreMeshedOnce();
    void flatOnlyWhileEveryShownPatchLiesAtHeightZero_data();
    void flatOnlyWhileEveryShownPatchLiesAtHeightZero();
    void withoutPatchesTheMeshIsEmpty();
};

void tst_BareGroundGeometry::meshIsTheShownPatchesOwnMeshesInPlace()
{
    Fixture fixture;
    settle();
    // The patch with its image and the covered one are drawn by no part of this mesh.
    QCOMPARE(fixture.geometry.patchCount(), 2);
    const PlacedMesh hilly = ownMeshOf(fixture.patches.at(0));
    const PlacedMesh flat = ownMeshOf(fixture.patches.at(2));
    QCOMPARE(fixture.geometry.stride(), PatchGeometry::kStride);
    QCOMPARE(fixture.geometry.primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    // Compared byte for byte, which also fixes the order: the shown patches follow each other in
    // row order, row 0 and then row 2.
    QCOMPARE(fixture.geometry.vertexData(), hilly.vertices + flat.vertices);

    QList<quint32> expected = indicesOf(hilly.indices);
    // Indices of the second patch count from its own first vertex, so in the joint mesh they are
    // raised by the number of vertices before it: its index 0 becomes base.
    const quint32 base = quint32(hilly.vertices.size() / PatchGeometry::kStride);
    for (const quint32 index : indicesOf(flat.indices)) {
        expected.append(index + base);
    }
    QCOMPARE(indicesOf(fixture.geometry.indexData()), expected);
    // The flat patch is meshed in one cell, the hilly one in full beside its coarser neighbour.
    QCOMPARE(int(flat.vertices.size() / PatchGeometry::kStride), PatchGeometry::vertexCountFor(1));
    QCOMPARE(int(base), PatchGeometry::vertexCountFor(16));

    // The union of the two shown patches only. The patch with its image would pull x down to -3000
    // and z up to 300, and the covered one would push y to 1500.
    QCOMPARE(fixture.geometry.boundsMin(), QVector3D(-500.0f, -500.0f, 0.0f));
    QCOMPARE(fixture.geometry.boundsMax(), QVector3D(1500.0f, 500.0f, hilly.boundsMax.z()));
    // The ramp's last point, row 16 and column 16, is its highest.
    QCOMPARE(hilly.boundsMax.z(), 160.0f + 16.0f);
}

// Each row changes one role of one patch in a fresh fixture, where rows 0 and 2 are shown.
// patchCount is the number shown afterwards.
void tst_BareGroundGeometry::remeshedOnlyWhenWhatItShowsChanges_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("remeshed");
    QTest::addColumn<int>("patchCount");
    QList<float> raised = rampHeights();
    // A single point goes from 65 to 66, so a comparison that looked only at the list's size or
    // its ends would miss it.
    raised[100] += 1.0f;
    QTest::newRow("heights of a shown patch") << 0 << int(Heights) << QVariant::fromValue(raised) << true << 2;
    QTest::newRow("the same heights told again") << 0 << int(Heights) << QVariant::fromValue(rampHeights()) << false << 2;
    QTest::newRow("an edge step") << 2 << int(EdgeLodDeltas) << QVariant::fromValue(QList<int>{1, 0, 0, 0}) << true << 2;
    QTest::newRow("a shown patch moved (scene origin)") << 2 << int(CenterX) << QVariant(10.0) << true << 2;
    QTest::newRow("its map image arrives") << 2 << int(HasTileImage) << QVariant(true) << true << 1;
    QTest::newRow("a covered patch uncovered") << 3 << int(Covered) << QVariant(false) << true << 3;
    QTest::newRow("heights of the covered patch") << 3 << int(Heights) << QVariant::fromValue(QList<float>(17 * 17, 60.0f))
                                                  << false << 2;
    QTest::newRow("heights of the patch with its image") << 1 << int(Heights)
                                                         << QVariant::fromValue(QList<float>(17 * 17, 60.0f)) << false << 2;
    QTest::newRow("a role the mesh does not read") << 0 << int(TileImage) << QVariant(QStringLiteral("image")) << false << 2;
}

void tst_BareGroundGeometry::remeshedOnlyWhenWhatItShowsChanges()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, remeshed);
    QFETCH(int, patchCount);
    Fixture fixture;
    settle();
    // Keeps the old bytes even when the geometry replaces its vertex data later.
    const QByteArray before = fixture.geometry.vertexData();
    // Starts after the first settle, so the mesh made for the fixture itself is not counted.
    TestLogCapture log({QStringLiteral("GeoMap.BareGroundGeometry")});
    // Told as the patch model tells it, whether or not the value differs.
    const QModelIndex index = fixture.model.index(row, 0);
    QSignalSpy told(&fixture.model, &QAbstractItemModel::dataChanged);
    fixture.model.setData(index, value, role);
    // The item model may stay silent when the new value equals the old one. The signal is then
    // sent by hand, so that the geometry has to find out for itself that nothing changed.
    if (told.isEmpty()) {
        emit fixture.model.dataChanged(index, index, {role});
    }
    settle();
    QCOMPARE(log.count(QStringLiteral("meshed")), remeshed ? 1 : 0);
    // The log shows whether meshing ran, this whether its result differs; both have to agree with
    // the table.
    QCOMPARE(fixture.geometry.vertexData() != before, remeshed);
    QCOMPARE(fixture.geometry.patchCount(), patchCount);
}

void tst_BareGroundGeometry::changesOfOneTurnAreMeshedOnce()
{
    Fixture fixture;
    settle();
    TestLogCapture log({QStringLiteral("GeoMap.BareGroundGeometry")});
    QSignalSpy count(&fixture.geometry, &BareGroundGeometry::patchCountChanged);
    // A pass of the surface model: a patch added, one removed, another re-stitched.
    fixture.model.appendRow(itemOf(Patch{1000.0, 1000.0, 1000.0, QList<float>(17 * 17, 10.0f)}));
    // Takes out the flat shown patch. The one just appended moves from row 4 to row 3 and stays
    // last.
    fixture.model.removeRow(2);
    fixture.model.setData(fixture.model.index(0, 0), QVariant::fromValue(QList<int>{0, 0, 0, 0}), EdgeLodDeltas);
    // The three changes are only noted so far; meshing waits for the event loop.
    QCOMPARE(log.count(QStringLiteral("meshed")), 0);
    settle();
    QCOMPARE(log.count(QStringLiteral("meshed")), 1);
    QCOMPARE(count.size(), 0); // one in, one out
    const PlacedMesh added = ownMeshOf(Patch{1000.0, 1000.0, 1000.0, QList<float>(17 * 17, 10.0f)});
    // Being the last shown row, the added patch must supply the last vertices of the mesh.
    QVERIFY(fixture.geometry.vertexData().endsWith(added.vertices));
    QCOMPARE(fixture.geometry.boundsMax().y(), 1500.0f);
}

// Heights given to the hilly and the flat shown patch; the patch with its map image stays raised.
void tst_BareGroundGeometry::flatOnlyWhileEveryShownPatchLiesAtHeightZero_data()
{
    QTest::addColumn<QList<float>>("hillyHeights");
    QTest::addColumn<QList<float>>("flatHeights");
    QTest::addColumn<bool>("flat");
    const QList<float> zero(17 * 17, 0.0f);
    QList<float> oneRaised = zero;
    oneRaised[100] = 1.0f;
    QTest::newRow("hills") << rampHeights() << QList<float>(17 * 17, 120.0f) << false;
    QTest::newRow("all at 0") << zero << zero << true;
    // Patches without heights are drawn at 0, so they count as flat.
    QTest::newRow("no elevation data") << QList<float>() << QList<float>() << true;
    // Being level is not enough: the height itself has to be 0.
    QTest::newRow("level, but above 0") << QList<float>(17 * 17, 120.0f) << QList<float>(17 * 17, 120.0f) << false;
    QTest::newRow("one height off 0") << oneRaised << zero << false;
}

void tst_BareGroundGeometry::flatOnlyWhileEveryShownPatchLiesAtHeightZero()
{
    QFETCH(QList<float>, hillyHeights);
    QFETCH(QList<float>, flatHeights);
    QFETCH(bool, flat);
    Fixture fixture;
    fixture.model.setData(fixture.model.index(0, 0), QVariant::fromValue(hillyHeights), Heights);
    fixture.model.setData(fixture.model.index(2, 0), QVariant::fromValue(flatHeights), Heights);
    settle();
    // Both patches stay shown whatever their heights. The one with its image, at height 300, must
    // not keep the mesh from being flat.
    QCOMPARE(fixture.geometry.patchCount(), 2);
    QCOMPARE(fixture.geometry.flat(), flat);
    if (flat) {
        QCOMPARE(fixture.geometry.boundsMax().z(), 0.0f);
    }
}

void tst_BareGroundGeometry::withoutPatchesTheMeshIsEmpty()
{
    Fixture fixture;
    settle();
    QSignalSpy count(&fixture.geometry, &BareGroundGeometry::patchCountChanged);
    fixture.geometry.setPatches(nullptr);
    settle();
    // Going from two patches to none is told once, not once per patch.
    QCOMPARE(count.size(), 1);
    QCOMPARE(fixture.geometry.patchCount(), 0);
    // An empty mesh does not count as flat, although no patch in it lies off 0.
    QVERIFY(!fixture.geometry.flat());
    QVERIFY(fixture.geometry.vertexData().isEmpty());
    QVERIFY(fixture.geometry.indexData().isEmpty());
    // A model that goes away empties the mesh as well.
    auto model = std::make_unique<QStandardItemModel>();
    // The geometry gets a second model here, which needs the same role names as the fixture's.
    model->setItemRoleNames(fixture.model.roleNames());
    model->appendRow(itemOf(Patch{0.0, 0.0, 1000.0, QList<float>(17 * 17, 0.0f)}));
    fixture.geometry.setPatches(model.get());
    settle();
    QCOMPARE(fixture.geometry.patchCount(), 1);
    // Destroys the model while the geometry still uses it, with no setPatches(nullptr) before; the
    // geometry has to notice by itself.
    model.reset();
    settle();
    QCOMPARE(fixture.geometry.patchCount(), 0);
    QVERIFY(fixture.geometry.vertexData().isEmpty());
}

QTEST_MAIN(tst_BareGroundGeometry)
#include "tst_BareGroundGeometry.moc"
