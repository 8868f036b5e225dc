// The surface model: patch selection by screen-space error within the patch budget, the resident
// set moving toward the selection two additions and four removals per pass without holes, border
// level-of-detail deltas, heights on the rendered mesh, tile pinning, re-meshing on field changes
// and the cliff monitor behind the fly-view debug setting.

#include "Fact.h"
#include "GeoMapCamera.h"
#include "GeoMapDebugSetting.h"
#include "HeightField.h"
#include "HeightSource.h"
#include "PatchSelector.h"
#include "SettingsTestHelpers.h"
#include "SurfaceAnalysis.h"
#include "SurfaceModel.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using TileMath::TileKey;

namespace {

// The whole Web Mercator square. Every tile reaches into it, so a selection over it depends on the
// error function and the budget alone.
const QRectF kWorld(-TileMath::kWorldHalfSize, -TileMath::kWorldHalfSize, TileMath::kWorldSize, TileMath::kWorldSize);

// Strict: a tile is not its own ancestor. The zoom test comes first so that ancestor() is asked
// for a positive number of levels. For example (1, 1, 1) is an ancestor of (2, 3, 2), since
// halving 2 and 3 gives 1 and 1.
bool isAncestorOf(const TileKey &a, const TileKey &b)
{
    return a.zoom < b.zoom && TileMath::ancestor(b, b.zoom - a.zoom) == a;
}

QList<float> flatHeights(float value)
{
    return QList<float>(17 * 17, value);
}

// One surface as a view holds it: camera, height field, source and model.
struct Surface
{
    // Looks straight down from 5000 m unless a test moves the camera. The source is given the
    // height field before the model is built on both. No pass has run yet, so the model starts
    // without patches.
    explicit Surface(bool debugHills = false)
    {
        camera.setViewportSize(QSizeF(800, 600));
        camera.lookAt(QGeoCoordinate(47.0, 8.0), 0.0, 0.0, 5000.0);
        if (debugHills) {
            source = std::make_unique<DebugHeightSource>();
        } else {
            source = std::make_unique<FlatHeightSource>();
        }
        source->setHeightField(&field);
        model = std::make_unique<SurfaceModel>(&camera, source.get(), &field);
    }

    // Runs passes by hand until the resident set stops changing; the number of passes it took.
    int converge(int maxPasses = 400)
    {
        // The pass that finishes the work is counted too, and -1 means the limit was reached, so
        // callers check for a result above 0. The loop does not return to the event loop; a test
        // that waits for tiles to arrive must use QTRY_VERIFY_WITH_TIMEOUT instead.
        for (int pass = 1; pass <= maxPasses; ++pass) {
            model->update();
            if (!model->hasDeferredWork()) {
                return pass;
            }
        }
        return -1;
    }

    // The order of these members matters: they are destroyed from last to first, so the model goes
    // before the source, field and camera it was given as plain pointers.
    GeoMapCamera camera;
    HeightField field;
    std::unique_ptr<HeightSource> source;
    std::unique_ptr<SurfaceModel> model;
};

} // namespace

// Each test builds its own Surface, so patches and tiles do not carry over. What the tests share
// is the settings manager, and with it the debug setting.
class tst_SurfaceModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void selectorSplitsOnlyAboveThreshold_data();
    void selectorSplitsOnlyAboveThreshold();
    void selectorKeepsBudgetAndCoversTheArea();
    void selectorWithoutVisibleGroundSelectsNothing();

    void wantedPatchesArriveTwoPerPass();
    void halvingTheDistanceRefinesAboutOneLevel();
    void replacedPatchesStayUntilTheirAreaIsCovered();
    void patchesAwayFromTheNewViewGoFourPerPass();
    void budgetHoldsAtAGrazingView();
    void cameraWithoutViewportLeavesTheSetAlone();

    void coarserNeighbourZoomDelta_data();
    void coarserNeighbourZoomDelta();
    void meshVertexBendsOntoCoarserEdge_data();
    void meshVertexBendsOntoCoarserEdge();
    void sharedEdgeHeightComesFromTheWestPatch();
    void surfaceHeightFollowsTheMeshDiagonal();

    void pinsTheTilesOfResidentPatchesAndTheirAncestors();
    void fieldChangeRemeshesAndTallTerrainTriggersAPass();
    void debugHillsConvergeWithoutHolesOrSameZoomSeams();
    void cliffMonitorFollowsTheDebugSetting();
};

// Runs once before all tests. The manager must exist before init() and the cliff test ask for the
// debug setting.
void tst_SurfaceModel::initTestCase()
{
    // The station's settings as the program sets them up; the surface model finds its debug
    // setting there.
    SettingsTestHelpers::freshManager();
}

void tst_SurfaceModel::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

// QtTest runs this before each test function and each data row. The debug setting outlives a
// single test, and a check that fails halfway through the cliff test would leave it on for the
// next one.
void tst_SurfaceModel::init()
{
    if (Fact *debug = GeoMapDebugSetting::fact()) {
        debug->setRawValue(false);
    }
}

// --- Selection --------------------------------------------------------------------------------

void tst_SurfaceModel::selectorSplitsOnlyAboveThreshold_data()
{
    QTest::addColumn<double>("rootError");
    QTest::addColumn<int>("expectedCount");
    // The limit itself is still acceptable: a tile is split when its error is above 384, not at
    // it.
    QTest::newRow("exactly 384 stays whole") << 384.0 << 1;
    QTest::newRow("384.001 splits") << 384.001 << 4;
    QTest::newRow("far below") << 10.0 << 1;
}

void tst_SurfaceModel::selectorSplitsOnlyAboveThreshold()
{
    QFETCH(double, rootError);
    QFETCH(int, expectedCount);
    // Only the root has an error, so its four children stop at once. The result is one tile of
    // zoom 0 or four of zoom 1.
    const QList<TileKey> selected = PatchSelector::select(kWorld, [&](const TileKey &key) { return key.zoom == 0 ? rootError : 0.0; });
    QCOMPARE(selected.size(), expectedCount);
    for (const TileKey &key : selected) {
        QCOMPARE(key.zoom, expectedCount == 1 ? 0 : 1);
    }
}

void tst_SurfaceModel::selectorKeepsBudgetAndCoversTheArea()
{
    // Every tile wants refining: the budget stops it, and what is queued is shown so that the
    // world stays covered exactly once.
    const QList<TileKey> selected = PatchSelector::select(kWorld, [](const TileKey &key) { return 1e9 / (key.zoom + 1) + key.x; });
    QCOMPARE(selected.size(), PatchSelector::kPatchBudget);
    double coveredFraction = 0.0;
    for (int i = 0; i < selected.size(); ++i) {
        // A tile of zoom z covers 1 / 4^z of the world: three tiles of zoom 1 and four of zoom 2
        // give 0.75 + 0.25 = 1. The sum alone could hide a hole behind an overlap, so the inner
        // loop rules out duplicates and ancestors as well. Powers of two add up without rounding
        // here.
        coveredFraction += std::ldexp(1.0, -2 * selected[i].zoom);
        for (int j = 0; j < selected.size(); ++j) {
            QVERIFY2(i == j || (selected[i] != selected[j] && !isAncestorOf(selected[i], selected[j])), "tiles overlap");
        }
    }
    QCOMPARE(coveredFraction, 1.0);

    // Only tiles that reach the visible rectangle are kept.
    const QRectF corner = TileMath::tileRect(TileKey{0, 0, 3}).adjusted(1, 1, -1, -1);
    const QList<TileKey> cornerTiles = PatchSelector::select(corner, [](const TileKey &key) { return key.zoom < 3 ? 1000.0 : 1.0; });
    QCOMPARE(cornerTiles, (QList<TileKey>{TileKey{0, 0, 3}}));
}

void tst_SurfaceModel::selectorWithoutVisibleGroundSelectsNothing()
{
    const auto error = [](const TileKey &) { return 1000.0; };
    // Two ways to see no ground: no visible rectangle at all, and one outside the world, whose
    // half size is about 2.0e7 m. The high error shows that a tile must be visible before its
    // error counts.
    QVERIFY(PatchSelector::select(std::nullopt, error).isEmpty());
    QVERIFY(PatchSelector::select(QRectF(3e7, 3e7, 100, 100), error).isEmpty());
}

// --- Update passes ----------------------------------------------------------------------------

void tst_SurfaceModel::wantedPatchesArriveTwoPerPass()
{
    Surface surface;
    // A view that wants 40 patches.
    surface.camera.lookAt(QGeoCoordinate(47.0, 8.0), 0.0, 45.0, 1000.0);
    QSignalSpy added(surface.model.get(), &SurfaceModel::patchAdded);
    QSignalSpy removed(surface.model.get(), &SurfaceModel::patchRemoved);

    surface.model->update();
    QCOMPARE(added.count(), 2);
    QVERIFY(surface.model->hasDeferredWork());
    for (int pass = 2; pass <= 20; ++pass) {
        surface.model->update();
        QCOMPARE(added.count(), 2 * pass);
        // Pass 20 adds patches 39 and 40 and clears the flag itself; no extra pass is needed to
        // find out that the work is done.
        QCOMPARE(surface.model->hasDeferredWork(), pass < 20);
    }
    QCOMPARE(surface.model->patchCount(), 40);
    QCOMPARE(removed.count(), 0);
    // A further pass with an unchanged view adds nothing, but it still counts in the statistics
    // below: 1 + 19 + 1 = 21.
    surface.model->update();
    QCOMPARE(added.count(), 40);

    const SurfaceModel::UpdateStats stats = surface.model->takeUpdateStats();
    QCOMPARE(stats.updatePasses, 21);
    QVERIFY(stats.maxUpdateUs >= 0 && stats.totalUpdateUs >= stats.maxUpdateUs);
    // Taking the statistics resets them.
    QCOMPARE(surface.model->takeUpdateStats().updatePasses, 0);
}

void tst_SurfaceModel::halvingTheDistanceRefinesAboutOneLevel()
{
    // Builds a new Surface per distance, so the second measurement does not start from the patches
    // of the first.
    const auto meanZoom = [](double distance) {
        Surface surface;
        surface.camera.lookAt(QGeoCoordinate(47.0, 8.0), 0.0, 0.0, distance);
        surface.converge();
        double sum = 0.0;
        const QList<TileKey> keys = surface.model->residentKeys();
        for (const TileKey &key : keys) {
            sum += key.zoom;
        }
        return sum / keys.size();
    };
    // At half the distance the ground appears twice as large, which one more zoom level makes up
    // for. Zooms are whole numbers and the mean runs over a mixed set of patches, hence the wide
    // tolerance around 1.
    const double gained = meanZoom(2000.0) - meanZoom(4000.0);
    QVERIFY2(gained > 0.6 && gained < 1.4, qPrintable(QString::number(gained)));
}

void tst_SurfaceModel::replacedPatchesStayUntilTheirAreaIsCovered()
{
    Surface surface;
    surface.camera.lookAt(QGeoCoordinate(47.0, 8.0), 30.0, 50.0, 8000.0);
    QVERIFY(surface.converge() > 0);
    // The camera moves but no pass runs yet: the old patches are still resident while the expected
    // set and the sample points are gathered below.
    surface.camera.setDistance(3000.0);

    // The selection for the new view, as the model converges to it.
    Surface target;
    target.camera.lookAt(QGeoCoordinate(47.0, 8.0), 30.0, 50.0, 3000.0);
    QVERIFY(target.converge() > 0);
    // The second surface reaches the same view from an empty set, so its patches show the
    // selection without any leftovers from an earlier view.
    const QList<TileKey> desired = target.model->residentKeys();

    int removals = 0;
    // Runs inside update(), at the moment a patch leaves. Each wanted patch that overlaps the one
    // leaving must be resident by then: a coarse patch that gives way to four finer ones may go
    // only after all four have arrived. This is also why additions have to come before the
    // removals they allow.
    connect(surface.model.get(), &SurfaceModel::patchRemoved, this, [&](const TileKey &gone) {
        ++removals;
        for (const TileKey &key : desired) {
            if (key == gone || isAncestorOf(key, gone) || isAncestorOf(gone, key)) {
                QVERIFY2(surface.model->isResident(key), "a patch left before the patch taking over its area arrived");
            }
        }
    });

    // Ground that the old patches render stays rendered through every pass, wherever the new
    // selection also wants it.
    QList<QPointF> rendered;
    for (const TileKey &key : desired) {
        const QRectF rect = TileMath::tileRect(key);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                // A 5 x 5 grid over each wanted tile, its borders and corners included, since a
                // gap between patches would show there first. Points that have no height yet are
                // left out; they may stay bare until their patch arrives.
                const QPointF p(rect.left() + rect.width() * j / 4.0, rect.top() + rect.height() * i / 4.0);
                if (surface.model->surfaceHeightAt(p).has_value()) {
                    rendered.append(p);
                }
            }
        }
    }
    // Makes sure that the hole check below has points to work on.
    QVERIFY(rendered.size() > 100);
    int passes = 0;
    do {
        // The pass comes before the test of the flag because converge() left hasDeferredWork()
        // false for the old view.
        surface.model->update();
        ++passes;
        for (const QPointF &p : std::as_const(rendered)) {
            QVERIFY2(surface.model->surfaceHeightAt(p).has_value(), "hole in the rendered surface");
        }
    } while (surface.model->hasDeferredWork() && passes < 400);
    // Without a removal the check in the signal handler would have tested nothing.
    QVERIFY(removals > 0);
    // Equal counts together with the loop below mean that the two sets are the same: nothing is
    // missing and no old patch is left.
    QCOMPARE(surface.model->patchCount(), int(desired.size()));
    for (const TileKey &key : desired) {
        QVERIFY(surface.model->isResident(key));
    }
}

void tst_SurfaceModel::patchesAwayFromTheNewViewGoFourPerPass()
{
    // After a jump the old patches cover none of the new view's pending patches: they leave at
    // the removal limit from the first pass on, while the new ones arrive two at a time.
    Surface surface;
    surface.converge();
    const QList<TileKey> old = surface.model->residentKeys();
    // Enough old patches for the first pass to reach its removal limit.
    QVERIFY(old.size() > 8);
    surface.camera.setCenter(QGeoCoordinate(47.5, 9.0));
    QSignalSpy added(surface.model.get(), &SurfaceModel::patchAdded);
    QSignalSpy removed(surface.model.get(), &SurfaceModel::patchRemoved);
    surface.model->update();
    // Both limits apply within the same pass: removals do not use up additions.
    QCOMPARE(added.count(), SurfaceModel::kMaxAddsPerPass);
    QCOMPARE(removed.count(), SurfaceModel::kMaxRemovalsPerPass);
    QVERIFY(surface.converge() > 0);
    for (const TileKey &key : old) {
        QVERIFY(!surface.model->isResident(key));
    }
}

void tst_SurfaceModel::budgetHoldsAtAGrazingView()
{
    Surface surface;
    surface.camera.setViewportSize(QSizeF(1920, 1080));
    // Almost level with the ground, the view reaches far and asks for more detail than the budget
    // holds.
    surface.camera.lookAt(QGeoCoordinate(47.0, 8.0), 0.0, 85.0, 200.0);
    QSignalSpy added(surface.model.get(), &SurfaceModel::patchAdded);
    const int passes = surface.converge();
    QVERIFY(passes > 0);
    // Refinement stops where the next split would pass the budget: a few short of it at most.
    const int count = surface.model->patchCount();
    // A split replaces one tile by up to four, a gain of at most three. Refinement can therefore
    // stop up to three patches short of the budget.
    QVERIFY2(count <= PatchSelector::kPatchBudget && count > PatchSelector::kPatchBudget - 4, qPrintable(QString::number(count)));
    QCOMPARE(added.count(), count);
    // Rounds up for two additions per pass: 5 patches would take (5 + 1) / 2 = 3 passes.
    QCOMPARE(passes, (count + 1) / SurfaceModel::kMaxAddsPerPass);
}

void tst_SurfaceModel::cameraWithoutViewportLeavesTheSetAlone()
{
    Surface surface;
    surface.converge();
    const int resident = surface.model->patchCount();
    QVERIFY(resident > 0);
    // An empty viewport has no view to select for. A pass must not take that for an empty
    // selection, which would remove the whole surface.
    surface.camera.setViewportSize(QSizeF(0, 0));
    QSignalSpy removed(surface.model.get(), &SurfaceModel::patchRemoved);
    surface.model->update();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(surface.model->patchCount(), resident);
}

// --- Queries on the resident set -------------------------------------------------------------

void tst_SurfaceModel::coarserNeighbourZoomDelta_data()
{
    QTest::addColumn<QList<TileKey>>("resident");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("expected");

    // The patch (8, 8, 16) and what lies east of it, (9, 8, 16) and its ancestors.
    QTest::newRow("four levels coarser") << QList<TileKey>{TileKey{0, 0, 12}} << 1 << 0 << 4;
    // A border has 16 cells, and a neighbour n levels coarser has a vertex at every 2^n-th one.
    // Four levels leave just the two corners; five would need a step of 32, so the delta is given
    // up and reported as 0.
    QTest::newRow("five levels coarser (32 does not divide 16)") << QList<TileKey>{TileKey{0, 0, 11}} << 1 << 0 << 0;
    QTest::newRow("one level coarser") << QList<TileKey>{TileKey{4, 4, 15}} << 1 << 0 << 1;
    // Going up from (9, 8, 16) meets (2, 2, 14) before (0, 0, 11): 9 / 4 and 8 / 4, rounded down,
    // are both 2.
    QTest::newRow("nearest coarser wins") << QList<TileKey>{TileKey{0, 0, 11}, TileKey{2, 2, 14}} << 1 << 0 << 2;
    // A resident neighbour of the same zoom settles the border, even with a coarser patch over the
    // same area.
    QTest::newRow("neighbour itself resident") << QList<TileKey>{TileKey{9, 8, 16}, TileKey{0, 0, 12}} << 1 << 0 << 0;
    QTest::newRow("nothing resident there") << QList<TileKey>{} << 1 << 0 << 0;
    // Here the neighbour is (7, 8, 16), and dividing by 8 gives (0, 1), the tile at zoom 13.
    QTest::newRow("west neighbour, three levels coarser") << QList<TileKey>{TileKey{0, 1, 13}} << -1 << 0 << 3;
}

void tst_SurfaceModel::coarserNeighbourZoomDelta()
{
    QFETCH(QList<TileKey>, resident);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, expected);
    SurfaceModel::Patches patches;
    // The lookup goes by keys alone, so the patches can stay without heights.
    patches.insert(TileKey{8, 8, 16}, SurfaceModel::PatchData{});
    for (const TileKey &key : resident) {
        patches.insert(key, SurfaceModel::PatchData{});
    }
    QCOMPARE(SurfaceModel::coarserNeighbourZoomDeltaIn(patches, TileKey{8, 8, 16}, dx, dy), expected);

    // A border at the world's edge has no neighbour.
    patches.insert(TileKey{0, 0, 4}, SurfaceModel::PatchData{});
    // Tile rows count from the north, so dy = -1 asks for the neighbour north of the top row, and
    // dx = -1 for the one west of column 0.
    QCOMPARE(SurfaceModel::coarserNeighbourZoomDeltaIn(patches, TileKey{0, 0, 4}, -1, 0), 0);
    QCOMPARE(SurfaceModel::coarserNeighbourZoomDeltaIn(patches, TileKey{0, 0, 4}, 0, -1), 0);
}

void tst_SurfaceModel::meshVertexBendsOntoCoarserEdge_data()
{
    QTest::addColumn<int>("north");
    QTest::addColumn<int>("west");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<float>("expected");

    // Heights row * 100 + col * col: a bent vertex lies on the straight line between its
    // neighbours on the coarser grid, an unbent one keeps its own height.
    QTest::newRow("no delta keeps the vertex") << 0 << 0 << 0 << 5 << 25.0f;
    // Delta 2 keeps every fourth column. Column 5 lies a quarter of the way from 4 (height 16) to
    // 8 (height 64), which gives 28 instead of its own 25.
    QTest::newRow("column 5 with delta 2") << 2 << 0 << 0 << 5 << 0.75f * 16.0f + 0.25f * 64.0f;
    QTest::newRow("column 8 with delta 2 is on the coarse grid") << 2 << 0 << 0 << 8 << 64.0f;
    // With delta 4 the corners alone are left, and the border becomes one straight line from 0 to
    // 256: 80 at column 5.
    QTest::newRow("column 5 with delta 4") << 4 << 0 << 0 << 5 << (5.0f / 16.0f) * 256.0f;
    QTest::newRow("west border bends along rows") << 0 << 1 << 3 << 0 << 300.0f;
    // Deltas act on the border vertices only, so row 5, column 5 keeps 500 + 25.
    QTest::newRow("interior never bends") << 4 << 4 << 5 << 5 << 525.0f;
    // Row 20 becomes 16 and column -3 becomes 0: 16 * 100 + 0 = 1600.
    QTest::newRow("outside the grid is clamped") << 0 << 0 << 20 << -3 << 1600.0f;
}

void tst_SurfaceModel::meshVertexBendsOntoCoarserEdge()
{
    QFETCH(int, north);
    QFETCH(int, west);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(float, expected);
    QList<float> heights;
    for (int r = 0; r <= 16; ++r) {
        for (int c = 0; c <= 16; ++c) {
            heights.append(float(r * 100 + c * c));
        }
    }
    SurfaceModel::EdgeDeltas deltas;
    deltas.north = north;
    deltas.west = west;
    QCOMPARE(SurfaceModel::meshVertexHeight(heights, 16, deltas, row, col), expected);
    // With one value missing the list no longer holds 17 x 17 heights. The answer is then 0
    // instead of an index beyond its end.
    QCOMPARE(SurfaceModel::meshVertexHeight(heights.mid(1), 16, deltas, row, col), 0.0f);
}

void tst_SurfaceModel::sharedEdgeHeightComesFromTheWestPatch()
{
    const TileKey west{100, 200, 10};
    SurfaceModel::Patches patches;
    SurfaceModel::PatchData data;
    data.heights = flatHeights(0.0f);
    for (int r = 0; r <= 16; ++r) {
        // Column 16 is the east border; the rest of the patch stays at 0, so a 7 can come from
        // that border alone.
        data.heights[r * 17 + 16] = 7.0f;
    }
    patches.insert(west, data);
    const QRectF rect = TileMath::tileRect(west);
    const QPointF onEdge(rect.right(), rect.center().y());
    // A point on the shared edge is counted to the eastern tile, which is not resident here. The
    // height query must therefore also try the patch west of it, or the edge of the surface would
    // read as a hole.
    QCOMPARE(TileMath::tileAtMercator(onEdge, 10), (TileKey{101, 200, 10}));
    const std::optional<double> height = SurfaceModel::surfaceHeightIn(patches, onEdge);
    QVERIFY(height.has_value());
    QCOMPARE(*height, 7.0);
    // Half a tile further east there is no patch to fall back on. A point that is not a number
    // also gives no height.
    QVERIFY(!SurfaceModel::surfaceHeightIn(patches, QPointF(rect.right() + rect.width() / 2, rect.center().y())).has_value());
    QVERIFY(!SurfaceModel::surfaceHeightIn(patches, QPointF(qQNaN(), 0.0)).has_value());
}

void tst_SurfaceModel::surfaceHeightFollowsTheMeshDiagonal()
{
    // One cell with corners NW 0, NE 10, SW 20, SE 0: the mesh splits it from SW to NE, so the
    // centre lies on that diagonal (15), not at the bilinear mean (7.5).
    const TileKey key{10, 10, 8};
    SurfaceModel::PatchData data;
    data.heights = flatHeights(0.0f);
    // Row 0, column 1 is the cell's NE corner and row 1, column 0 its SW corner; the other two
    // stay at 0.
    data.heights[0 * 17 + 1] = 10.0f;
    data.heights[1 * 17 + 0] = 20.0f;
    SurfaceModel::Patches patches;
    patches.insert(key, data);
    const QRectF rect = TileMath::tileRect(key);
    const double cell = rect.width() / 16;
    // Takes fractional rows and columns. Rows count from the north edge, which is rect.bottom()
    // because Mercator y grows northward.
    const auto at = [&](double r, double c) { return *SurfaceModel::surfaceHeightIn(patches, QPointF(rect.left() + c * cell, rect.bottom() - r * cell)); };
    QVERIFY(std::abs(at(0.5, 0.5) - 15.0) < 1e-6);
    QVERIFY(std::abs(at(0.25, 0.25) - 7.5) < 1e-6);  // upper-left triangle: 0 + 20*0.25 + 10*0.25
    QVERIFY(std::abs(at(0.75, 0.75) - 7.5) < 1e-6);  // lower-right triangle: 0 + 10*0.25 + 20*0.25
}

// --- Tiles, field changes and the cliff monitor ----------------------------------------------

void tst_SurfaceModel::pinsTheTilesOfResidentPatchesAndTheirAncestors()
{
    Surface surface;
    surface.converge();
    // Taken after converge(), so the pins belong to the same resident set as the keys below.
    const QSet<TileKey> pinned = surface.field.pyramid().pinned();
    const QList<TileKey> keys = surface.model->residentKeys();
    QVERIFY(!keys.isEmpty());
    for (const TileKey &key : keys) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The pins cover the 3 x 3 block around each patch, and for each tile of the block
                // its ancestors up to the root. At this camera position no neighbour falls outside
                // the world.
                const TileKey around{key.x + dx, key.y + dy, key.zoom};
                for (int up = 0; up <= key.zoom; ++up) {
                    QVERIFY(pinned.contains(TileMath::ancestor(around, up)));
                }
            }
        }
    }
    QVERIFY(pinned.contains(TileKey{0, 0, 0}));
    // A tile in the world's north-west corner at the same zoom is far from the view, which shows
    // that pinning does not simply take in everything.
    QVERIFY(!pinned.contains(TileKey{0, 0, keys.first().zoom}));
}

void tst_SurfaceModel::fieldChangeRemeshesAndTallTerrainTriggersAPass()
{
    Surface surface;
    surface.converge();
    // Clears the passes counted by converge(), so the checks below see new ones only.
    surface.model->takeUpdateStats();
    const TileKey anyPatch = surface.model->residentKeys().first();
    // Two levels above the patch, while the low tile goes in three levels above it. The tall tile
    // is the finer of the two and takes over where both exist.
    const TileKey tile = TileMath::ancestor(anyPatch, 2);

    // Low terrain re-meshes but asks for no new pass.
    ElevationTilePyramid::Grid low;
    low.width = low.height = 8;
    low.heights = QList<float>(64, 10.0f);
    QVERIFY(surface.field.insertTile(TileMath::ancestor(anyPatch, 3), low));
    // Gives a requested pass the chance to run before the count is read; otherwise 0 would prove
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(surface.model->takeUpdateStats().updatePasses, 0);

    QSignalSpy remeshed(surface.model.get(), &SurfaceModel::patchMeshChanged);
    QSignalSpy heights(surface.model.get(), &SurfaceModel::surfaceHeightsChanged);
    ElevationTilePyramid::Grid tall;
    tall.width = tall.height = 8;
    tall.heights = QList<float>(64, 3000.0f);
    QVERIFY(surface.field.insertTile(tile, tall));

    // Read straight after insertTile(), without events in between: the patches are re-meshed and
    // the signals sent within that call.
    QVERIFY(heights.count() >= 1);
    int inside = 0;
    for (const TileKey &key : surface.model->residentKeys()) {
        // intersects() is false for rectangles that merely share an edge. Patches next to the tile
        // have vertices on its border and must re-mesh too, hence the extra metre on each side.
        const bool touches = TileMath::tileRect(key).adjusted(-1, -1, 1, 1).intersects(TileMath::tileRect(tile));
        inside += touches ? 1 : 0;
        const bool announced = std::any_of(remeshed.cbegin(), remeshed.cend(), [&](const QList<QVariant> &args) {
            return args.first().value<TileKey>() == key;
        });
        QCOMPARE(announced, touches);
    }
    // Together with the loop above this means that each touched patch is announced exactly once.
    QCOMPARE(remeshed.count(), inside);
    QCOMPARE(*surface.model->surfaceHeightAt(TileMath::tileRect(anyPatch).center()), 3000.0);

    // Terrain far taller than before may be visible beyond the last selection: a pass follows.
    int passes = 0;
    // takeUpdateStats() resets the count on each poll, so the passes are added up here.
    QTRY_VERIFY_WITH_TIMEOUT((passes += surface.model->takeUpdateStats().updatePasses) > 0, 10000);
}

void tst_SurfaceModel::debugHillsConvergeWithoutHolesOrSameZoomSeams()
{
    Surface surface(true);
    surface.camera.lookAt(QGeoCoordinate(47.0, 8.0), 20.0, 60.0, 6000.0);
    // One pass by hand starts the work. The rest runs from the event loop, because this source
    // delivers its tiles over time.
    surface.model->update();
    // Converged: no pass has work left and every patch's own tile has arrived.
    const auto settled = [&] {
        const QList<TileKey> keys = surface.model->residentKeys();
        // all_of() is true for an empty list, so the check for keys keeps an empty surface from
        // counting as settled.
        return !surface.model->hasDeferredWork() && !keys.isEmpty()
            && std::all_of(keys.cbegin(), keys.cend(), [&](const TileKey &key) { return surface.field.pyramid().contains(key); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);

    SurfaceAnalysisInput input;
    const QSizeF viewport = surface.camera.viewportSize();
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 24; ++j) {
            // The centre of each cell of a 24 x 24 screen grid. Rays that meet no ground within 40
            // camera distances add no sample; the check for 24 * 24 samples below confirms that
            // here all of them do.
            const QPointF screen((j + 0.5) * viewport.width() / 24, (i + 0.5) * viewport.height() / 24);
            if (const auto ground = surface.camera.groundPointWithinRange(screen, 40 * surface.camera.distance())) {
                input.groundSamples.append(*ground);
            }
        }
    }
    const SurfaceAnalysis analysis = analyzeSurfacePatches(surface.model->patchSnapshots(), 16, input, 1.0);
    QCOMPARE(analysis.renderedPatches, surface.model->patchCount());
    QCOMPARE(analysis.heightsLoading, 0);
    QCOMPARE(analysis.samplePoints, 24 * 24);
    QVERIFY2(analysis.coverageHoles.isEmpty(), qPrintable(formatSurfaceAnalysis(analysis)));
    for (const SurfaceSeam &seam : analysis.seams) {
        // Steps between zoom levels may remain where a coarse edge meets finer terrain. Patches of
        // the same zoom share their border vertices and must agree on them.
        QVERIFY2(seam.cause != SurfaceSeam::SameZoomMismatch, qPrintable(formatSurfaceAnalysis(analysis)));
    }
    // The hills reach the rendered surface.
    float highest = 0.0f;
    for (const SurfaceModel::PatchSnapshot &snapshot : surface.model->patchSnapshots()) {
        for (float h : snapshot.heights) {
            highest = std::max(highest, h);
        }
    }
    QVERIFY(highest > 100.0f);
}

void tst_SurfaceModel::cliffMonitorFollowsTheDebugSetting()
{
    Fact *debug = GeoMapDebugSetting::fact();
    QVERIFY(debug);
    TestLogCapture log;

    Surface surface;
    surface.converge();
    // A finer tile far above its surroundings on the border of one patch: the patch's edge
    // vertices follow it while its interior does not.
    const TileKey patch = surface.model->residentKeys().first();
    // The wall is the tile next to the patch, not its own: the border lies on the wall and gets
    // its height, while the interior still reads the flat ground.
    const TileKey eastNeighbourTile{patch.x + 1, patch.y, patch.zoom};
    ElevationTilePyramid::Grid wall;
    wall.width = wall.height = 4;
    wall.heights = QList<float>(16, 5000.0f);
    surface.field.insertTile(eastNeighbourTile, wall);
    // While the setting is off no step is measured: the value stays exactly 0 even with the wall
    // in place, and nothing is logged.
    QCOMPARE(surface.model->patchSnapshot(patch)->maxEdgeStep, 0.0f);
    QVERIFY(!surface.model->patchSnapshot(patch)->cliff);
    QCOMPARE(log.count(QStringLiteral("cliff appeared")), 0);

    QSignalSpy remeshed(surface.model.get(), &SurfaceModel::patchMeshChanged);
    debug->setRawValue(true);
    // Switching the monitor on measures the resident patches at once, within setRawValue(), and
    // leaves their meshes as they are.
    QCOMPARE(remeshed.count(), 0);
    const std::optional<SurfaceModel::PatchSnapshot> snapshot = surface.model->patchSnapshot(patch);
    QVERIFY(snapshot->cliff);
    QVERIFY(snapshot->maxEdgeStep > 100.0f);
    // The position is that of the border vertex at the step, here on the east edge beside the
    // wall.
    QCOMPARE(snapshot->cliffX, TileMath::tileRect(patch).right());
    QVERIFY(log.contains(QStringLiteral("cliff appeared: patch"), QtWarningMsg));

    // The report lists it.
    const SurfaceAnalysis analysis = analyzeSurfacePatches(surface.model->patchSnapshots(), 16, SurfaceAnalysisInput{}, 1.0);
    QVERIFY(std::any_of(analysis.cliffs.cbegin(), analysis.cliffs.cend(), [&](const SurfaceCliff &c) { return c.key == patch; }));

    // The patch's own tile arrives at the height of the wall: the step is gone.
    QVERIFY(surface.field.insertTile(patch, wall));
    QVERIFY(remeshed.count() > 0);
    QVERIFY(!surface.model->patchSnapshot(patch)->cliff);
    QVERIFY(log.contains(QStringLiteral("cliff cleared: patch %1/%2/%3").arg(patch.zoom).arg(patch.x).arg(patch.y), QtWarningMsg));

    // Off again: every patch is re-sampled without a mesh change and no cliff is kept.
    const int meshChanges = remeshed.count();
    debug->setRawValue(false);
    QCOMPARE(remeshed.count(), meshChanges);
    const QList<SurfaceModel::PatchSnapshot> snapshots = surface.model->patchSnapshots();
    QVERIFY(std::none_of(snapshots.cbegin(), snapshots.cend(), [](const SurfaceModel::PatchSnapshot &s) { return s.cliff || s.maxEdgeStep != 0.0f; }));
}

// Creates a QCoreApplication without a GUI. Its event loop is needed by processEvents() and the
// QTRY checks, which wait for passes and tiles.
QTEST_GUILESS_MAIN(tst_SurfaceModel)
#include "tst_SurfaceModel.moc"
