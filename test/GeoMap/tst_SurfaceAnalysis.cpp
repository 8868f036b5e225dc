// The surface analysis report: coverage holes of every kind, the sightline and camera checks,
// non-finite heights, seams between same-zoom and coarser neighbours with their causes, cliffs,
// and the report's exact text. Expected coordinates come from an independent Web Mercator
// computation of the tile corners and centres used here.

#include "SurfaceAnalysis.h"

#include <QtTest/QTest>

#include <cmath>

using TileMath::TileKey;
using PatchSnapshot = SurfaceModel::PatchSnapshot;

namespace {

const TileKey kA{2133, 1434, 12}; // near Zurich; its centre is 47.36859,7.51465

// A flat patch of 17 x 17 vertices, the corners of 16 x 16 cells, which is why the tests pass 16
// to analyzeSurfacePatches(). With the other fields at their defaults it counts as rendered, with
// its heights ready. Vertices are stored row by row: row r, column c is heights[r * 17 + c], and
// row 0 lies on the north edge.
PatchSnapshot snapshot(const TileKey &key, float height)
{
    PatchSnapshot s;
    s.key = key;
    s.heights = QList<float>(17 * 17, height);
    return s;
}

// The point is in Web Mercator metres, as the analysis takes its samples; the report prints it as
// latitude and longitude.
QPointF centreOf(const TileKey &key)
{
    return TileMath::tileRect(key).center();
}

} // namespace

// The slots build snapshots by hand instead of running a SurfaceModel, so states such as a failed
// fetch or a suppressed patch can be set directly. Where a whole report is compared, a changed
// word, digit or line order in formatSurfaceAnalysis() fails the test.
class tst_SurfaceAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void emptySurfaceReportsEverySampleAsUncovered();
    // QtTest finds this table by name: it belongs to the slot of the same name without _data,
    // which then runs once per row. Rename both together.
    void sameZoomSeamIsListedOnce_data();
    void sameZoomSeamIsListedOnce();
    void seamAgainstTheNearestCoarserNeighbour();
    void seamCausesFollowTheHeightsState();
    void holesOfEveryKindAndACameraInsideTerrain();
    void sightlineBelowNearbyTerrain();
    void longListsStopAtTwenty();
    void snapshotHeightPrefersTheFinerPatch();
    void cliffsAreListedLargestFirst();
};

void tst_SurfaceAnalysis::emptySurfaceReportsEverySampleAsUncovered()
{
    SurfaceAnalysisInput input;
    // All three samples fail for the same reason and so form one group, whose example is the first
    // sample given, the centre of kA. The eye keeps its defaults, so the expected text has no
    // camera line.
    input.groundSamples = {centreOf(kA), centreOf(TileKey{2134, 1434, 12}), QPointF(0, 0)};
    const SurfaceAnalysis analysis = analyzeSurfacePatches({}, 16, input, 1.0);
    QCOMPARE(formatSurfaceAnalysis(analysis),
             QStringLiteral("GeoMap surface analysis\n"
                            "Rendered patches: 0 (heights loading: 0, terrain fetch failed: 0)\n"
                            "Coverage holes: 3 of 3 sample points uncovered\n"
                            "   3x no resident patch covers this visible area (culling/refinement bug)\n"
                            "      e.g. at 47.36859,7.51465\n"
                            "Non-finite heights: none\n"
                            "Seams >= 1.0 m: 0\n"
                            "In-patch edge cliffs (cliff monitor): 0\n"));
}

void tst_SurfaceAnalysis::sameZoomSeamIsListedOnce_data()
{
    QTest::addColumn<float>("southHeight");
    QTest::addColumn<bool>("northFirst");
    QTest::addColumn<bool>("seam");
    // The threshold of 1.0 m is inclusive: a step of exactly 1.0 is listed, 0.999 is not.
    QTest::newRow("exactly 1.0 m") << 1.0f << true << true;
    QTest::newRow("exactly 1.0 m, south listed first") << 1.0f << false << true;
    QTest::newRow("just under") << 0.999f << true << false;
}

void tst_SurfaceAnalysis::sameZoomSeamIsListedOnce()
{
    QFETCH(float, southHeight);
    QFETCH(bool, northFirst);
    QFETCH(bool, seam);
    const PatchSnapshot north = snapshot(kA, 0.0f);
    const PatchSnapshot south = snapshot(TileKey{2133, 1435, 12}, southHeight);
    // Both orders must give the same text, with the northern patch named first and its S edge as
    // the border. A result that depended on list order, or found the border once from either side,
    // would fail here.
    const QList<PatchSnapshot> snapshots = northFirst ? QList<PatchSnapshot>{north, south} : QList<PatchSnapshot>{south, north};
    const SurfaceAnalysis analysis = analyzeSurfacePatches(snapshots, 16, SurfaceAnalysisInput{}, 1.0);
    if (!seam) {
        QVERIFY(analysis.seams.isEmpty());
        return;
    }
    // The step is 1.0 m along the whole border, so the position shows which vertex is reported
    // among equals: the west end, at kA's south-west corner. The report prints a tile as (x,y)
    // after its zoom.
    QCOMPARE(formatSurfaceAnalysis(analysis),
             QStringLiteral("GeoMap surface analysis\n"
                            "Rendered patches: 2 (heights loading: 0, terrain fetch failed: 0)\n"
                            "Non-finite heights: none\n"
                            "Seams >= 1.0 m: 1\n"
                            "1. 1.0 m step at 47.33882,7.47070 - zoom 12 tile (2133,1434) S edge vs zoom 12 tile (2133,1435)\n"
                            "   cause: same-zoom edge mismatch (unexpected sampling inconsistency)\n"
                            "Seam cause summary:\n"
                            "   1x same-zoom edge mismatch (unexpected sampling inconsistency)\n"
                            "In-patch edge cliffs (cliff monitor): 0\n"));
}

void tst_SurfaceAnalysis::seamAgainstTheNearestCoarserNeighbour()
{
    // East of (7, 0, 12): (8, 0, 12) and (4, 0, 11) are absent, (2, 0, 10) is there. West and
    // south of it lies its own parent's area, which is never compared.
    const QList<PatchSnapshot> snapshots{snapshot(TileKey{7, 0, 12}, 0.0f), snapshot(TileKey{2, 0, 10}, 5.0f)};
    const SurfaceAnalysis analysis = analyzeSurfacePatches(snapshots, 16, SurfaceAnalysisInput{}, 1.0);
    // One seam, although two patches share the border: it is found from the fine patch, and the
    // coarse one does not add it again.
    QCOMPARE(analysis.seams.size(), 1);
    const SurfaceSeam &seam = analysis.seams.first();
    QCOMPARE(seam.a, (TileKey{7, 0, 12}));
    // The neighbour is found by going up from (8, 0, 12): halving x twice gives 4 and then 2, so
    // (2, 0, 10) is the first ancestor present.
    QCOMPARE(seam.b, (TileKey{2, 0, 10}));
    QCOMPARE(seam.edge, QLatin1Char('E'));
    QCOMPARE(seam.step, 5.0);
    QCOMPARE(seam.cause, int(SurfaceSeam::LevelOfDetailJunction));
    QVERIFY(formatSurfaceAnalysis(analysis).contains(
        QStringLiteral("1. 5.0 m step at 85.05113,-179.29688 - zoom 12 tile (7,0) E edge vs zoom 10 tile (2,0)\n"
                       "   cause: LOD boundary T-junction: fine edge vertices vs the coarse neighbor's interpolated edge\n")));

    // The coarse edge is interpolated: a ramp on the coarse patch's west column, matched at the
    // fine patch's positions, gives no seam.
    PatchSnapshot coarse = snapshot(TileKey{2, 0, 10}, 0.0f);
    PatchSnapshot fine = snapshot(TileKey{7, 0, 12}, 0.0f);
    for (int r = 0; r <= 16; ++r) {
        // Column 0 is the coarse patch's west edge, column 16 the fine patch's east edge. Two zoom
        // levels make a fine cell a quarter of a coarse one, so fine row r meets coarse row r / 4.
        // At r = 5 that is row 1.25, where the coarse edge gives 16 + 0.25 * 16 = 20, the same as
        // 5 * 4.
        coarse.heights[r * 17] = float(r * 16);
        fine.heights[r * 17 + 16] = float(r * 4); // the fine patch spans the coarse one's first quarter
    }
    QVERIFY(analyzeSurfacePatches({fine, coarse}, 16, SurfaceAnalysisInput{}, 1.0).seams.isEmpty());
}

void tst_SurfaceAnalysis::seamCausesFollowTheHeightsState()
{
    PatchSnapshot loading = snapshot(kA, 0.0f);
    // The heights stay in place and just the flag changes: a patch that is still loading has
    // values to render, here 0 m.
    loading.heightsReady = false;
    PatchSnapshot failed = snapshot(TileKey{2134, 1434, 12}, 0.0f);
    // An empty height list on a patch that is not loading is what counts as a failed fetch. Such a
    // patch is compared as if it lay at 0 m, which gives the 4 m step against its ready neighbour.
    failed.heights.clear();
    PatchSnapshot ready = snapshot(TileKey{2135, 1434, 12}, 4.0f);
    const SurfaceAnalysis analysis = analyzeSurfacePatches({loading, failed, ready}, 16, SurfaceAnalysisInput{}, 1.0);
    QCOMPARE(analysis.renderedPatches, 3);
    QCOMPARE(analysis.heightsLoading, 1);
    QCOMPARE(analysis.fetchFailed, 1);
    // loading|failed: the failed patch has no heights, the loading one 0 m: no step. failed|ready: 4 m.
    QCOMPARE(analysis.seams.size(), 1);
    QCOMPARE(analysis.seams.first().cause, int(SurfaceSeam::FetchFailed));
    QCOMPARE(seamCauseText(SurfaceSeam::HeightsLoading), QStringLiteral("patch renders flat while its terrain heights are still loading"));
    QCOMPARE(seamCauseText(SurfaceSeam::FetchFailed), QStringLiteral("terrain height fetch failed; patch degraded to a flat fallback"));
    // A number that is no known cause gives an empty text.
    QCOMPARE(seamCauseText(7), QString());

    // With 3 m against a finished patch at 0 m the step exceeds the threshold, and the unfinished
    // side decides the cause, although both patches have the same zoom.
    loading.heights = QList<float>(17 * 17, 3.0f);
    const SurfaceAnalysis second = analyzeSurfacePatches({loading, snapshot(TileKey{2134, 1434, 12}, 0.0f)}, 16, SurfaceAnalysisInput{}, 1.0);
    QCOMPARE(second.seams.size(), 1);
    QCOMPARE(second.seams.first().cause, int(SurfaceSeam::HeightsLoading));
}

void tst_SurfaceAnalysis::holesOfEveryKindAndACameraInsideTerrain()
{
    const TileKey suppressedKey{2134, 1434, 12};
    PatchSnapshot suppressed = snapshot(suppressedKey, 900.0f);
    // A suppressed patch is resident but not rendered. It is left out of the patch count (2 of the
    // 3 given), and its area counts as a hole in spite of its heights.
    suppressed.suppressed = true;
    PatchSnapshot broken = snapshot(TileKey{2140, 1434, 12}, 0.0f);
    // NaN and infinity both count as non-finite. Index 3 is row 0, column 3, and index 40 is row
    // 2, column 6. The tile stands apart from the others, so the bad values meet no neighbour's
    // edge.
    broken.heights[3] = qQNaN();
    broken.heights[40] = qInf();

    SurfaceAnalysisInput input;
    input.eyeGround = centreOf(kA);
    input.eyeHeight = 800.0;
    input.verticalScale = 1.0;
    const double span = TileMath::tileSpan(12);
    // One sample on the suppressed patch, one ten tiles west where there is no patch at all, and
    // one on kA, which is covered: 2 holes of 3. The report prints the two kinds in its own order,
    // not in the order of the samples.
    input.groundSamples = {centreOf(suppressedKey), centreOf(kA) - QPointF(10 * span, 0), centreOf(kA)};

    const SurfaceAnalysis analysis = analyzeSurfacePatches({snapshot(kA, 900.0f), suppressed, broken}, 16, input, 1.0);
    QCOMPARE(formatSurfaceAnalysis(analysis),
             QStringLiteral("GeoMap surface analysis\n"
                            "Rendered patches: 2 (heights loading: 0, terrain fetch failed: 0)\n"
                            "Coverage holes: 2 of 3 sample points uncovered\n"
                            "   1x no resident patch covers this visible area (culling/refinement bug)\n"
                            "      e.g. at 47.36859,6.63574\n"
                            "   1x pending patch suppressed as covered, but the covering geometry does not span this area\n"
                            "      e.g. at 47.36859,7.60254 - zoom 12 tile (2134,1434)\n"
                            "Camera: 800.0 m above ground plane, surface under camera 900.0 m, max near camera 900.0 m"
                            " - CAMERA CLIPS INTO TERRAIN (eye below rendered surface; hole at screen bottom)\n"
                            "Non-finite heights: 2 vertices in zoom 12 tile (2140,1434)\n"
                            "Seams >= 1.0 m: 0\n"
                            "In-patch edge cliffs (cliff monitor): 0\n"));
}

void tst_SurfaceAnalysis::sightlineBelowNearbyTerrain()
{
    // A 900 m patch under an eye 1000 m up; the view reaches ground 20 tiles east that no patch
    // covers. Just past the patch the sightline is still above 900 m; it sinks below at step 7 of 64.
    SurfaceAnalysisInput input;
    input.eyeGround = centreOf(kA);
    input.eyeHeight = 1000.0;
    input.verticalScale = 1.0;
    // The sightline falls from 1000 m to 0 over 20 tiles, so step k of 64 is 0.3125 * k tiles out
    // at 1000 * (1 - k / 64) m. Step 6 is at 906.25 m, step 7 at 890.6 m and thus below 900. The
    // example position is that of step 7, 2.1875 tiles east of the eye, not the sample itself.
    input.groundSamples = {centreOf(kA) + QPointF(20 * TileMath::tileSpan(12), 0)};
    const SurfaceAnalysis analysis = analyzeSurfacePatches({snapshot(kA, 900.0f)}, 16, input, 1.0);
    QCOMPARE(formatSurfaceAnalysis(analysis),
             QStringLiteral("GeoMap surface analysis\n"
                            "Rendered patches: 1 (heights loading: 0, terrain fetch failed: 0)\n"
                            "Coverage holes: 1 of 1 sample points uncovered\n"
                            "   1x sightline passes below nearby terrain height over unrendered ground "
                            "(ground-plane visibility culling misses tall terrain near the camera)\n"
                            "      e.g. at 47.36859,7.70691\n"
                            "Camera: 1000.0 m above ground plane, surface under camera 900.0 m, max near camera 900.0 m\n"
                            "Non-finite heights: none\n"
                            "Seams >= 1.0 m: 0\n"
                            "In-patch edge cliffs (cliff monitor): 0\n"));

    // A top-down view (no eye height) checks no sightline and reports no camera.
    input.eyeHeight = 0.0;
    // The uncovered sample stays in the input, so the same hole is now reported under the plain
    // cause instead of the sightline one.
    input.verticalScale = 0.0;
    const QString topDown = formatSurfaceAnalysis(analyzeSurfacePatches({snapshot(kA, 900.0f)}, 16, input, 1.0));
    QVERIFY(topDown.contains(QStringLiteral("   1x no resident patch covers")));
    QVERIFY(!topDown.contains(QStringLiteral("Camera:")));

    // Without rendered terrain under the eye the camera line says so.
    input.eyeHeight = 1000.0;
    input.verticalScale = 1.0;
    // The eye now stands 4.5 tiles beyond the patch's west edge.
    input.eyeGround = centreOf(kA) - QPointF(5 * TileMath::tileSpan(12), 0);
    QVERIFY(formatSurfaceAnalysis(analyzeSurfacePatches({snapshot(kA, 900.0f)}, 16, input, 1.0))
                .contains(QStringLiteral("Camera: 1000.0 m above ground plane, no rendered terrain under the camera\n")));
}

void tst_SurfaceAnalysis::longListsStopAtTwenty()
{
    // 26 patches in a row with alternating heights: 25 same-zoom seams of 2 m.
    QList<PatchSnapshot> snapshots;
    for (int i = 0; i < 26; ++i) {
        snapshots.append(snapshot(TileKey{2000 + i, 1434, 12}, (i % 2) ? 2.0f : 0.0f));
    }
    const QString report = formatSurfaceAnalysis(analyzeSurfacePatches(snapshots, 16, SurfaceAnalysisInput{}, 1.0));
    // The heading and the cause summary count all 25 seams; the limit of twenty applies to the
    // numbered entries alone.
    QVERIFY(report.contains(QStringLiteral("Seams >= 1.0 m: 25\n")));
    QVERIFY(report.contains(QStringLiteral("\n20. 2.0 m step at ")));
    QVERIFY(!report.contains(QStringLiteral("\n21. ")));
    QVERIFY(report.contains(QStringLiteral("   cause: same-zoom edge mismatch (unexpected sampling inconsistency)\n"
                                           "... 5 more not listed\n"
                                           "Seam cause summary:\n"
                                           "   25x same-zoom edge mismatch (unexpected sampling inconsistency)\n"
                                           "In-patch edge cliffs (cliff monitor): 0\n")));
    // Each border is named from its western patch, so counting " E edge vs " counts the listed
    // seams.
    QCOMPARE(report.count(QStringLiteral(" E edge vs ")), 20);
}

void tst_SurfaceAnalysis::snapshotHeightPrefersTheFinerPatch()
{
    const PatchSnapshot coarse = snapshot(TileKey{1066, 717, 11}, 10.0f);
    const PatchSnapshot fine = snapshot(TileKey{2134, 1434, 12}, 20.0f);
    // The coarse tile covers columns 2132 and 2133 of zoom 12, so its east edge is the west edge
    // of column 2134 and the point belongs to both patches. The finer one must win in either list
    // order.
    const QPointF onBorder(TileMath::tileRect(fine.key).left(), centreOf(fine.key).y());
    QCOMPARE(*snapshotHeightAt({coarse, fine}, onBorder), 20.0f);
    QCOMPARE(*snapshotHeightAt({fine, coarse}, onBorder), 20.0f);
    PatchSnapshot hidden = fine;
    // A suppressed patch gives no height, so the lookup falls back to the coarser one.
    hidden.suppressed = true;
    QCOMPARE(*snapshotHeightAt({coarse, hidden}, onBorder), 10.0f);
    QVERIFY(!snapshotHeightAt({coarse}, QPointF(qQNaN(), 0)).has_value());

    // Bilinear inside a cell.
    PatchSnapshot ramp = snapshot(kA, 0.0f);
    for (int c = 0; c <= 16; ++c) {
        for (int r = 0; r <= 16; ++r) {
            ramp.heights[r * 17 + c] = float(c * 2 + r);
        }
    }
    const QRectF rect = TileMath::tileRect(kA);
    const double cell = rect.width() / 16;
    // Mercator y grows northward and QRectF's bottom() is the larger y, so rows are counted down
    // from bottom(). Column 3.5 and row 2.25 give 3.5 * 2 + 2.25 = 9.25.
    QVERIFY(std::abs(*snapshotHeightAt({ramp}, QPointF(rect.left() + 3.5 * cell, rect.bottom() - 2.25 * cell)) - 9.25f) < 1e-4);
}

void tst_SurfaceAnalysis::cliffsAreListedLargestFirst()
{
    QList<PatchSnapshot> snapshots;
    const QRectF rect = TileMath::tileRect(kA);
    for (int i = 0; i < 22; ++i) {
        // Taking every second column keeps the patches from being neighbours, so the cliff flags
        // are the one thing to report.
        PatchSnapshot s = snapshot(TileKey{2133 + 2 * i, 1434, 12}, 0.0f);
        s.cliff = true;
        // The steps rise with i while the report must list them falling, so the input order cannot
        // pass for sorting. One decimal is printed: 21.34 becomes 21.3. Entries 1 to 20 are i = 21
        // down to 2, which leaves two unlisted.
        s.maxEdgeStep = float(i) + 0.34f;
        // The position is taken from the snapshot as given, not worked out from the tile: every
        // entry shows kA's south-west corner, whatever its key.
        s.cliffX = rect.left();
        s.cliffY = rect.top();
        snapshots.append(s);
    }
    const QString report = formatSurfaceAnalysis(analyzeSurfacePatches(snapshots, 16, SurfaceAnalysisInput{}, 1.0));
    QVERIFY(report.contains(QStringLiteral("In-patch edge cliffs (cliff monitor): 22\n"
                                           "1. 21.3 m in-patch step at 47.33882,7.47070 - zoom 12 tile (2175,1434)\n"
                                           "2. 20.3 m in-patch step at 47.33882,7.47070 - zoom 12 tile (2173,1434)\n")));
    // endsWith() also fixes the cliff list as the last section of the report.
    QVERIFY(report.endsWith(QStringLiteral("20. 2.3 m in-patch step at 47.33882,7.47070 - zoom 12 tile (2137,1434)\n"
                                           "... 2 more not listed\n")));
}

// The analysis works on plain values and needs no event loop, so no application object is created.
// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(tst_SurfaceAnalysis)
#include "tst_SurfaceAnalysis.moc"
