// The height field: stitched patch sampling (shared borders bit-identical, with and without a
// finer tile on one side), point heights and their cache, and the procedural height sources'
// request, cancel and tile timing.

#include "HeightField.h"
#include "HeightSource.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>

using TileMath::TileKey;

namespace {

// Cells along one side of a patch. A patch has one more sample than cells each way, so that
// neighbours both hold the samples on their common border: 16 cells give 17 x 17 = 289 heights.
constexpr int kN = PatchSampler::kCells;

// An uneven surface so that bilinear samples of different tiles really differ.
ElevationTilePyramid::Grid wavyGrid(int size, double phase)
{
    // The phase shifts both waves, so tiles filled with different phases disagree where they
    // overlap. Heights are stored row by row, and row 0 is the north edge.
    ElevationTilePyramid::Grid grid;
    grid.width = size;
    grid.height = size;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            grid.heights.append(float(std::sin(r * 0.7 + phase) * 40.0 + std::cos(c * 1.3 - phase) * 25.0 + c * 3.0 + r));
        }
    }
    return grid;
}

// Reads a patch sampled with kN cells, row by row from its north-west corner. A patch of any other
// grid size would be indexed wrongly.
float at(const QList<float> &heights, int row, int col)
{
    return heights[row * (kN + 1) + col];
}

// QCOMPARE allows floats a small relative difference, which would hide a hairline crack between
// patches. Comparing the bytes does not, but it accepts two NaNs with the same bits, so callers
// check for finite heights separately.
bool bitIdentical(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

} // namespace

// Each test builds its own field or source, so no tile, cached height or request number carries
// over from one to the next. Tests that wait for an answer depend on the event loop, because
// sources answer on a later turn.
class tst_HeightField : public QObject
{
    Q_OBJECT

private slots:
    void neighboursShareBitIdenticalBorders_data();
    void neighboursShareBitIdenticalBorders();
    void oneAncestorGivesPlainBilinearSamples();
    void worldEastEdgeIsSampledFromTheWest();
    void invalidPatchIsRejected();
    void pointHeightFollowsFinerTiles();
    void insertionAnnouncesEvictedThenInsertedRegion();

    void debugHillsShape();
    void proceduralPatchRequestsAnswerLater_data();
    void proceduralPatchRequestsAnswerLater();
    void cancelledRequestGetsNoAnswer();
    void debugTilesArriveOnALaterTurn();
    void flatSourceRefusesTiles();
};

void tst_HeightField::neighboursShareBitIdenticalBorders_data()
{
    // Patches at zoom 12 around (1000, 1000): A, its east neighbour B and its south neighbour C.
    QTest::addColumn<QList<TileKey>>("tiles");
    // Zoom of the tile that A's largest border step came from; -1 when the whole patch, borders
    // included, comes from one tile.
    QTest::addColumn<int>("expectedEdgeZoom");
    // 1000, 1001 and their neighbours up to 1003 all give 250 when divided by 4, so this zoom 10
    // tile covers A, B and C.
    QTest::newRow("one ancestor") << QList<TileKey>{TileKey{250, 250, 10}} << -1;
    // 4004 / 4 = 1001 and 4001 / 4 = 1000 put this tile inside B, against its west border. It
    // touches only the second quarter of that border, rows 4 to 8, so the source changes partway
    // along it.
    QTest::newRow("finer tile east of the border") << QList<TileKey>{TileKey{250, 250, 10}, TileKey{4004, 4001, 14}} << 14;
    QTest::newRow("finer tile south of the border") << QList<TileKey>{TileKey{250, 250, 10}, TileKey{4001, 4004, 14}} << 14;
    // A border sample comes from the tile beyond A's east or south border, even when that one is
    // coarser: A has its own zoom 12 tile, yet the step names zoom 10.
    QTest::newRow("own tile on one side only") << QList<TileKey>{TileKey{250, 250, 10}, TileKey{1000, 1000, 12}} << 10;
    // Here the sides swap: A falls back to zoom 10, the nearest of its two ancestors, while B has
    // a zoom 12 tile of its own.
    QTest::newRow("different ancestors") << QList<TileKey>{TileKey{31, 31, 7}, TileKey{250, 250, 10}, TileKey{1001, 1000, 12}} << 12;
}

void tst_HeightField::neighboursShareBitIdenticalBorders()
{
    QFETCH(QList<TileKey>, tiles);
    QFETCH(int, expectedEdgeZoom);
    HeightField field;
    double phase = 0.3;
    for (const TileKey &key : tiles) {
        // Finer tiles also get another grid size, so their cell centres do not line up with those
        // of the coarse tile.
        QVERIFY(field.insertTile(key, wavyGrid(key.zoom == 14 ? 9 : 33, phase)));
        // With a new phase for each tile, a border sampled from different tiles on its two sides
        // shows up as a mismatch.
        phase += 1.1;
    }
    const TileKey a{1000, 1000, 12};
    const TileKey b{1001, 1000, 12};
    const TileKey c{1000, 1001, 12};
    PatchSampler::EdgeStep stepA;
    const QList<float> ha = field.samplePatch(a, kN, &stepA);
    const QList<float> hb = field.samplePatch(b, kN, nullptr);
    const QList<float> hc = field.samplePatch(c, kN, nullptr);
    QCOMPARE(ha.size(), (kN + 1) * (kN + 1));
    for (int i = 0; i <= kN; ++i) {
        QVERIFY2(bitIdentical(at(ha, i, kN), at(hb, i, 0)), qPrintable(QStringLiteral("east/west row %1: %2 vs %3").arg(i).arg(at(ha, i, kN)).arg(at(hb, i, 0))));
        QVERIFY2(bitIdentical(at(ha, kN, i), at(hc, 0, i)), qPrintable(QStringLiteral("south/north col %1: %2 vs %3").arg(i).arg(at(ha, kN, i)).arg(at(hc, 0, i))));
    }
    // Needed because the bitwise comparison above would pass for identical NaNs.
    for (float h : ha + hb + hc) {
        QVERIFY(std::isfinite(h));
    }
    if (expectedEdgeZoom < 0) {
        QCOMPARE(stepA.maxStep, 0.0f);
        QCOMPARE(stepA.edgeSourceZoom, -1);
    } else {
        // The patch notes the largest step at a border taken from another tile than its own.
        QVERIFY(stepA.maxStep > 0.0f);
        QCOMPARE(stepA.edgeSourceZoom, expectedEdgeZoom);
        QVERIFY(stepA.patchSourceZoom != expectedEdgeZoom);
        QVERIFY(stepA.row >= 0 && stepA.row <= kN && stepA.col >= 0 && stepA.col <= kN);
    }
}

// With a single tile resident, stitching must change nothing: the borders get the same plain
// bilinear samples as the inside.
void tst_HeightField::oneAncestorGivesPlainBilinearSamples()
{
    HeightField field;
    const ElevationTilePyramid::Grid grid = wavyGrid(33, 0.9);
    QVERIFY(field.insertTile(TileKey{3, 5, 4}, grid));
    const TileKey patch{13, 21, 6}; // offset (1/4, 1/4) inside the ancestor, a quarter of it wide
    PatchSampler::EdgeStep step;
    const QList<float> heights = field.samplePatch(patch, kN, &step);
    QCOMPARE(heights.size(), (kN + 1) * (kN + 1));
    for (int r = 0; r <= kN; ++r) {
        for (int c = 0; c <= kN; ++c) {
            // Patch samples as fractions of the ancestor: 13 = 3 * 4 + 1 and 21 = 5 * 4 + 1 give
            // the offset 1/4. Column 0 lies at 0.25 and column 16 at 0.25 + 16 / 64 = 0.5.
            const float expected = float(sampleGridBilinear(grid, 0.25 + c / (4.0 * kN), 0.25 + r / (4.0 * kN)));
            QCOMPARE(at(heights, r, c), expected);
        }
    }
    QCOMPARE(step.maxStep, 0.0f);
    QCOMPARE(step.patchSourceZoom, -1);
}

void tst_HeightField::worldEastEdgeIsSampledFromTheWest()
{
    HeightField field;
    const ElevationTilePyramid::Grid grid = wavyGrid(8, 0.1);
    QVERIFY(field.insertTile(TileKey{3, 1, 2}, grid));
    // Zoom 5 has columns 0 to 31, so no tile lies east of this patch to supply its last column.
    // That column must come from the patch's own side, at the tile's east edge (u = 1).
    const QList<float> heights = field.samplePatch(TileKey{31, 8, 5}, kN, nullptr);
    QCOMPARE(heights.size(), (kN + 1) * (kN + 1));
    for (int r = 0; r <= kN; ++r) {
        // Row position in zoom 2 tiles, less the tile's own y of 1. The patch is an eighth of the
        // tile high and starts at its top: row 0 gives 0, row 16 gives 144 / 128 - 1 = 0.125.
        const double v = (8 * kN + r) / (8.0 * kN) - 1.0;
        QCOMPARE(at(heights, r, kN), float(sampleGridBilinear(grid, 1.0, v)));
    }
}

void tst_HeightField::invalidPatchIsRejected()
{
    TestLogCapture log;
    HeightField field;
    // A rejected key gives an empty list and a warning, unlike a valid patch without tiles, which
    // gives a full grid of zeros.
    QVERIFY(field.samplePatch(TileKey{0, 0, 24}, kN, nullptr).isEmpty());
    QCOMPARE(log.count(QStringLiteral("samplePatch rejected: key 24/0/0 gridSize 16"), QtWarningMsg), 1);

    // No tile anywhere: all zeros.
    const QList<float> empty = field.samplePatch(TileKey{1, 1, 3}, kN, nullptr);
    QCOMPARE(empty, QList<float>((kN + 1) * (kN + 1), 0.0f));

    // The grid claims 2 x 2 samples but carries one height.
    QVERIFY(!field.insertTile(TileKey{0, 0, 3}, ElevationTilePyramid::Grid{2, 2, {1.0f}}));
    QCOMPARE(log.count(QStringLiteral("insertTile rejected: key 3/0/0 grid 2 x 2"), QtWarningMsg), 1);
}

void tst_HeightField::pointHeightFollowsFinerTiles()
{
    HeightField field;
    QCOMPARE(field.heightAt(QPointF(100, 100)), 0.0);
    QVERIFY(field.insertTile(TileKey{0, 0, 0}, ElevationTilePyramid::Grid{1, 1, {10.0f}}));
    const QPointF point = TileMath::tileRect(TileKey{5, 5, 4}).center();
    QCOMPARE(field.heightAt(point), 10.0); // now cached
    // This insertion must drop the height cached for the point, or the next read would still
    // answer 10.
    QVERIFY(field.insertTile(TileKey{5, 5, 4}, ElevationTilePyramid::Grid{1, 1, {25.0f}}));
    QCOMPARE(field.heightAt(point), 25.0);
    // Beside the finer tile the root answers again, and it stays uncached while it has
    // resident descendants.
    const QPointF beside = TileMath::tileRect(TileKey{6, 5, 4}).center();
    QCOMPARE(field.heightAt(beside), 10.0);
    QCOMPARE(field.heightAt(point), 25.0);
}

void tst_HeightField::insertionAnnouncesEvictedThenInsertedRegion()
{
    HeightField field;
    for (int i = 0; i < ElevationTilePyramid::kCapacity; ++i) {
        // The keys run along one row of zoom 8, which has 256 tiles, so they stay valid only while
        // the capacity is at most 256.
        QVERIFY(field.insertTile(TileKey{i, 0, 8}, ElevationTilePyramid::Grid{1, 1, {0.0f}}));
    }
    // Attached after the pyramid is full, so it records only the insertion that has to evict. The
    // tile to go is the first one inserted, {0, 0, 8}.
    QSignalSpy regions(&field, &HeightField::regionChanged);
    QVERIFY(field.insertTile(TileKey{0, 1, 8}, ElevationTilePyramid::Grid{1, 1, {0.0f}}));
    QCOMPARE(regions.size(), 2);
    QCOMPARE(regions[0][0].toRectF(), TileMath::tileRect(TileKey{0, 0, 8}));
    QCOMPARE(regions[1][0].toRectF(), TileMath::tileRect(TileKey{0, 1, 8}));
}

void tst_HeightField::debugHillsShape()
{
    DebugHeightSource source;
    QCOMPARE(source.heightAt(QPointF(1000, 0)), 200.0f);
    // QCOMPARE's tolerance scales with the smaller value, so a comparison with zero is exact: the
    // trough must be 0 without any rounding residue.
    QCOMPARE(source.heightAt(QPointF(-1000, 0)), 0.0f);
    QCOMPARE(source.heightAt(QPointF(0, 0)), 100.0f);
    // The hills repeat: 5000 lies 4000 beyond the crest at 1000, and a shift of 8000 in y leaves
    // the height unchanged.
    QCOMPARE(source.heightAt(QPointF(5000, 0)), source.heightAt(QPointF(1000, 4000 * 2)));
}

void tst_HeightField::proceduralPatchRequestsAnswerLater_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<int>("gridSize");
    QTest::newRow("debug hills") << false << 16;
    QTest::newRow("debug hills, coarse") << false << 2;
    QTest::newRow("flat") << true << 4;
    QTest::newRow("no grid") << false << 0;
}

void tst_HeightField::proceduralPatchRequestsAnswerLater()
{
    QFETCH(bool, flat);
    QFETCH(int, gridSize);
    std::unique_ptr<ProceduralHeightSource> source;
    if (flat) {
        source = std::make_unique<FlatHeightSource>();
    } else {
        source = std::make_unique<DebugHeightSource>();
    }
    QSignalSpy ready(source.get(), &HeightSource::patchHeightsReady);
    QSignalSpy failed(source.get(), &HeightSource::patchHeightsFailed);
    const TileKey key{4100, 2700, 13};
    // Identical requests are not merged. Each gets its own number, counted from 1, and its own
    // answer.
    QCOMPARE(source->requestPatchHeights(key, gridSize), 1);
    QCOMPARE(source->requestPatchHeights(key, gridSize), 2);
    QCOMPARE(ready.size() + failed.size(), 0); // never from inside the call

    // A request without a grid is still numbered and fails later through the signal, so callers
    // handle failure in one place.
    if (gridSize <= 0) {
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
        QCOMPARE(failed[0][0].toInt(), 1);
        QCOMPARE(failed[1][0].toInt(), 2);
        QCOMPARE(ready.size(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
    QCOMPARE(ready[0][0].toInt(), 1);
    const QList<float> heights = ready[0][1].value<QList<float>>();
    QCOMPARE(heights.size(), (gridSize + 1) * (gridSize + 1));
    const QRectF rect = TileMath::tileRect(key);
    const double span = rect.width();
    // World y grows northwards while QRectF calls its smaller y the top, so top() is the south
    // edge here. Row 0 is the north edge, and row gridSize comes back to rect.top().
    const double north = rect.top() + span;
    for (int i = 0; i <= gridSize; ++i) {
        for (int j = 0; j <= gridSize; ++j) {
            QCOMPARE(heights[i * (gridSize + 1) + j], source->heightAt(QPointF(rect.left() + j * span / gridSize, north - i * span / gridSize)));
        }
    }
    QCOMPARE(failed.size(), 0);
}

void tst_HeightField::cancelledRequestGetsNoAnswer()
{
    DebugHeightSource source;
    QSignalSpy ready(&source, &HeightSource::patchHeightsReady);
    QSignalSpy failed(&source, &HeightSource::patchHeightsFailed);
    const int cancelled = source.requestPatchHeights(TileKey{1, 1, 3}, 16);
    // Grid size 0 would end in a failure, so this checks that cancelling silences that signal too.
    const int cancelledFailure = source.requestPatchHeights(TileKey{1, 1, 3}, 0);
    const int kept = source.requestPatchHeights(TileKey{1, 1, 3}, 16);
    source.cancelRequest(cancelled);
    source.cancelRequest(cancelledFailure);
    // The kept request marks the turn on which the cancelled ones would have been answered.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
    QCOMPARE(ready[0][0].toInt(), kept);
    // One more turn, to catch an answer that comes after the kept one.
    QCoreApplication::processEvents();
    QCOMPARE(ready.size(), 1);
    QCOMPARE(failed.size(), 0);
    source.cancelRequest(kept); // after the answer: harmless
}

void tst_HeightField::debugTilesArriveOnALaterTurn()
{
    // Declared before the source, so it is destroyed after the source that is given its address.
    HeightField field;
    DebugHeightSource source;
    QVERIFY(!source.requestTile(TileKey{0, 0, 2})); // no field yet
    source.setHeightField(&field);
    QVERIFY(!source.requestTile(TileKey{9, 0, 2})); // invalid key
    QSignalSpy regions(&field, &HeightField::regionChanged);
    const TileKey key{4100, 2700, 13};
    QVERIFY(source.requestTile(key));
    QVERIFY(source.requestTile(key)); // a second request while the first is on its way
    QVERIFY(!field.pyramid().contains(key));
    QCOMPARE(regions.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(key), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(regions.size(), 1); // the second timer found the tile resident
    QVERIFY(source.requestTile(key));

    // Cell-centred samples of the hills.
    const QRectF rect = TileMath::tileRect(key);
    const double cell = rect.width() / DebugHeightSource::kTileSamples;
    // The centre of column 10, row 20 counted from the north; bottom() is the larger y, hence the
    // north edge. At a cell centre the bilinear height is the sample itself, so only rounding is
    // left to tolerate.
    const QPointF centre(rect.left() + 10.5 * cell, rect.bottom() - 20.5 * cell);
    QVERIFY(std::abs(field.heightAt(centre) - source.heightAt(centre)) < 1e-3);

    // Every sample of the tile is the hills' height at its cell centre, to the bit.
    const ElevationTilePyramid::Lookup lookup = field.pyramid().nearestResidentAncestor(key);
    // The lookup may answer with a coarser tile, so the key is checked before the samples are
    // compared.
    QVERIFY(lookup.grid && lookup.ancestorKey() == key);
    const int n = DebugHeightSource::kTileSamples;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The bitwise comparison depends on this order of operations; multiplying by a
            // precomputed cell width, as above, can round differently.
            const QPointF at(rect.left() + (j + 0.5) * rect.width() / n, rect.bottom() - (i + 0.5) * rect.width() / n);
            QVERIFY(bitIdentical(lookup.grid->heights[i * n + j], source.heightAt(at)));
        }
    }
}

void tst_HeightField::flatSourceRefusesTiles()
{
    HeightField field;
    FlatHeightSource source;
    source.setHeightField(&field);
    QVERIFY(!source.requestTile(TileKey{0, 0, 0}));
    // Gives a tile that was sent despite the refusal a turn to arrive.
    QCoreApplication::processEvents();
    QCOMPARE(field.pyramid().tileCount(), 0);
}

// Runs with a QCoreApplication: no display is needed, but there is an event loop for the delayed
// answers.
QTEST_GUILESS_MAIN(tst_HeightField)
#include "tst_HeightField.moc"
