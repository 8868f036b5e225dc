/*
 * Checks a set of patch snapshots for visible defects and renders the findings as a text report.
 * The analysis counts patch states, tests the view's ground samples for coverage, looks for
 * non-finite heights, compares the eye with the terrain and measures height steps between
 * neighbouring patches. The findings are gathered in one SurfaceAnalysis, which
 * formatSurfaceAnalysis turns into text without looking at the snapshots again. Heights are stored
 * row by row from the north, while scene y grows northwards, so the bottom() of a tile rectangle
 * is its north edge.
 */
#include "SurfaceAnalysis.h"

#include <QtCore/QHash>
#include <QtCore/QRectF>

#include <algorithm>
#include <array>
#include <cmath>

using TileMath::TileKey;
using PatchSnapshot = SurfaceModel::PatchSnapshot;

namespace {

constexpr int kCells = 16;
constexpr int kRow = kCells + 1;
constexpr int kHeightCount = kRow * kRow;
constexpr int kSightlineSteps = 64;
// Limits the seams and cliffs written out one by one; the totals and the cause summary still cover
// them all.
constexpr int kListedEntries = 20;

// One side of a tile with the step to the neighbouring key. Tile y grows southwards, so north is
// dy = -1.
struct Side
{
    QChar letter;
    int dx;
    int dy;
};

// The order matters for the report: seams with equal steps keep the order in which the sides were
// walked.
const std::array<Side, 4> kSides{{{QLatin1Char('N'), 0, -1}, {QLatin1Char('S'), 0, 1}, {QLatin1Char('E'), 1, 0}, {QLatin1Char('W'), -1, 0}}};

// A height list the analysis can index: a full 17 x 17 grid. Anything else is read as no heights.
bool hasGrid(const PatchSnapshot &snapshot)
{
    return snapshot.heights.size() == kHeightCount;
}

// Border points count as inside, so a point on a shared edge belongs to both patches and leaves no
// gap between them.
bool containsWithBorder(const QRectF &rect, const QPointF &p)
{
    return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString coordinateText(const QGeoCoordinate &at)
{
    return QString::number(at.latitude(), 'f', 5) + QLatin1Char(',') + QString::number(at.longitude(), 'f', 5);
}

QString tileText(const TileKey &key)
{
    return QStringLiteral("zoom %1 tile (%2,%3)").arg(QString::number(key.zoom), QString::number(key.x), QString::number(key.y));
}

QGeoCoordinate groundCoordinate(const QPointF &p)
{
    QGeoCoordinate at = TileMath::mercatorToCoordinate(p);
    at.setAltitude(0.0);
    return at;
}

// Height of a border vertex of a snapshot: the side letter names which border, index counts from
// the west (north and south borders) or from the north (east and west borders).
double borderHeight(const PatchSnapshot &snapshot, QChar side, int index)
{
    // A patch without a full grid is compared as flat ground at height 0.
    if (!hasGrid(snapshot)) {
        return 0.0;
    }
    switch (side.toLatin1()) {
    case 'N':
        return snapshot.heights[index];
    case 'S':
        // The south border is the last row, so its heights start at index 16 * 17 = 272; the east
        // border takes the last entry of each row.
        return snapshot.heights[kCells * kRow + index];
    case 'E':
        return snapshot.heights[index * kRow + kCells];
    default:
        return snapshot.heights[index * kRow];
    }
}

QChar oppositeSide(QChar side)
{
    switch (side.toLatin1()) {
    case 'N':
        return QLatin1Char('S');
    case 'S':
        return QLatin1Char('N');
    case 'E':
        return QLatin1Char('W');
    default:
        return QLatin1Char('E');
    }
}

// Picks the first cause that applies, and the order matters: a patch still loading may have an
// empty height list as well and must not be reported as a failed fetch. Only patches that both
// have heights are told apart by zoom.
int seamCause(const PatchSnapshot &a, const PatchSnapshot &b)
{
    if (!a.heightsReady || !b.heightsReady) {
        return SurfaceSeam::HeightsLoading;
    }
    if (a.heights.isEmpty() || b.heights.isEmpty()) {
        return SurfaceSeam::FetchFailed;
    }
    return a.key.zoom != b.key.zoom ? SurfaceSeam::LevelOfDetailJunction : SurfaceSeam::SameZoomMismatch;
}

// The neighbour of a across one side: the same-zoom patch (compared from the north and west
// patch only, so each pair counts once) or the nearest coarser patch that is not a's own ancestor.
const PatchSnapshot *neighbourAcross(const QHash<TileKey, const PatchSnapshot *> &indexed, const TileKey &a, const Side &side)
{
    const TileKey n{a.x + side.dx, a.y + side.dy, a.zoom};
    if (!TileMath::isValid(n)) {
        return nullptr;
    }
    if (const PatchSnapshot *same = indexed.value(n)) {
        const bool comparedHere = side.letter == QLatin1Char('S') || side.letter == QLatin1Char('E');
        // For a north or west side the answer is null, because the other patch finds this pair
        // from its own south or east side.
        return comparedHere ? same : nullptr;
    }
    // Finer neighbours are not searched for here; a finer patch finds this one as its coarser
    // neighbour. That is why all four sides are needed for the coarser search.
    for (int m = a.zoom - 1; m >= 0; --m) {
        const int k = a.zoom - m;
        // Once both keys fall into the same tile at zoom m they do so at every coarser zoom, so
        // the search can end. For tile (5, 2) at zoom 3 the west neighbour (4, 2) shares the
        // parent (2, 1), while the east neighbour (6, 2) leads to (3, 1) at zoom 2.
        if ((n.x >> k) == (a.x >> k) && (n.y >> k) == (a.y >> k)) {
            return nullptr;
        }
        if (const PatchSnapshot *coarser = indexed.value(TileKey{n.x >> k, n.y >> k, m})) {
            return coarser;
        }
    }
    return nullptr;
}

// Measures the largest height step along the shared border at the 17 border vertices of a, and
// records one seam if it reaches the threshold. The heights of b are interpolated along its
// opposite border, so b may be the same size as a or larger, which is what neighbourAcross
// delivers.
void compareSide(const PatchSnapshot &a, const PatchSnapshot &b, const Side &side, double threshold, QList<SurfaceSeam> &seams)
{
    const QRectF ra = TileMath::tileRect(a.key);
    const QRectF rb = TileMath::tileRect(b.key);
    const double cellA = ra.width() / kCells;
    const double cellB = rb.width() / kCells;
    const bool horizontal = side.letter == QLatin1Char('N') || side.letter == QLatin1Char('S');
    const QChar bSide = oppositeSide(side.letter);

    // Starting below zero lets a difference of 0 set the position too. NaN differences fail the
    // comparison below, so a border with nothing else stays at -1 and gives no seam for a
    // threshold of 0 or more.
    double largest = -1.0;
    QPointF where;
    for (int i = 0; i <= kCells; ++i) {
        QPointF p;
        if (horizontal) {
            // Vertices run from the west on horizontal borders and from the north on vertical
            // ones, matching the index order of borderHeight.
            p = QPointF(ra.left() + i * cellA, side.letter == QLatin1Char('N') ? ra.bottom() : ra.top());
        } else {
            p = QPointF(side.letter == QLatin1Char('E') ? ra.right() : ra.left(), ra.bottom() - i * cellA);
        }
        const double ha = borderHeight(a, side.letter, i);
        double u = horizontal ? (p.x() - rb.left()) / cellB : (rb.bottom() - p.y()) / cellB;
        // Keeps rounding in the coordinates from pushing the position off the border of b.
        u = std::clamp(u, 0.0, double(kCells));
        // The last cell also serves the end of the border: u = 16 gives k = 15 and t = 1, so k + 1
        // never passes 16. Beside a patch one zoom coarser that starts at the same corner, vertex
        // 3 gives u = 1.5, the mean of vertices 1 and 2 of b.
        const int k = std::min(int(std::floor(u)), kCells - 1);
        const double t = u - k;
        const double h0 = borderHeight(b, bSide, k);
        const double hb = h0 + (borderHeight(b, bSide, k + 1) - h0) * t;
        const double difference = std::abs(ha - hb);
        // A strict comparison keeps the first vertex among equal steps.
        if (difference > largest) {
            largest = difference;
            where = p;
        }
    }
    if (largest >= threshold) {
        seams.append(SurfaceSeam{a.key, b.key, side.letter, largest, groundCoordinate(where), seamCause(a, b)});
    }
}

// Walks the sightline from the eye toward one ground sample. Answers the point where the line
// runs below the height of rendered terrain just passed over ground that has no patch.
std::optional<QPointF> sightlineHole(const QList<PatchSnapshot> &snapshots, const SurfaceAnalysisInput &input, const QPointF &sample)
{
    const QPointF eye = input.eyeGround;
    // Step 0 is the eye's ground point and step 64 the sample; both loops start at step 1.
    const auto at = [&](int i) { return eye + (sample - eye) * (double(i) / kSightlineSteps); };
    std::optional<double> terrain;
    // Finds the first known height along the line, so that bare ground before the first patch also
    // has a height to be compared with.
    for (int i = 1; i <= kSightlineSteps && !terrain; ++i) {
        if (const std::optional<float> h = snapshotHeightAt(snapshots, at(i))) {
            terrain = *h * input.verticalScale;
        }
    }
    // No height anywhere on the line means there is nothing to compare, and the caller goes on to
    // the plain coverage test.
    if (!terrain) {
        return std::nullopt;
    }
    for (int j = 1; j <= kSightlineSteps; ++j) {
        const QPointF q = at(j);
        // The line drops evenly from eye height to 0 at the sample. With the eye at 64 it is at 24
        // after 40 steps and at 16 after 48: terrain of 20 passes below it at step 40, and if step
        // 48 has no patch, 20 >= 16 makes that point a hole.
        const double sight = (1.0 - double(j) / kSightlineSteps) * input.eyeHeight;
        if (const std::optional<float> h = snapshotHeightAt(snapshots, q)) {
            const double scaled = *h * input.verticalScale;
            // The line meets rendered terrain here, so whatever lies behind is hidden and no hole
            // can be seen.
            if (scaled >= sight) {
                return std::nullopt;
            }
            terrain = scaled;
        } else if (*terrain >= sight) {
            return q;
        }
    }
    return std::nullopt;
}

} // namespace

QString seamCauseText(int cause)
{
    switch (cause) {
    case SurfaceSeam::HeightsLoading:
        return QStringLiteral("patch renders flat while its terrain heights are still loading");
    case SurfaceSeam::FetchFailed:
        return QStringLiteral("terrain height fetch failed; patch degraded to a flat fallback");
    case SurfaceSeam::LevelOfDetailJunction:
        return QStringLiteral("LOD boundary T-junction: fine edge vertices vs the coarse neighbor's interpolated edge");
    case SurfaceSeam::SameZoomMismatch:
        return QStringLiteral("same-zoom edge mismatch (unexpected sampling inconsistency)");
    // An unknown value gives an empty text.
    default:
        return QString();
    }
}

QString coverageHoleText(int kind)
{
    switch (kind) {
    case CoverageHole::Uncovered:
        return QStringLiteral("no resident patch covers this visible area (culling/refinement bug)");
    case CoverageHole::CoveredOnlyBySuppressed:
        return QStringLiteral("pending patch suppressed as covered, but the covering geometry does not span this area");
    case CoverageHole::SightlineBelowTerrain:
        return QStringLiteral("sightline passes below nearby terrain height over unrendered ground "
                              "(ground-plane visibility culling misses tall terrain near the camera)");
    default:
        return QString();
    }
}

// Height of the rendered surface at a point, interpolated between the four surrounding vertices of
// the finest patch that has a full grid there. Suppressed patches and patches without heights are
// passed over, so a coarser patch below them can answer. The result is unscaled; callers apply the
// vertical scale themselves.
std::optional<float> snapshotHeightAt(const QList<PatchSnapshot> &snapshots, const QPointF &point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return std::nullopt;
    }
    const PatchSnapshot *best = nullptr;
    for (const PatchSnapshot &snapshot : snapshots) {
        if (snapshot.suppressed || !hasGrid(snapshot)) {
            continue;
        }
        // The finer patch wins where several contain the point; at equal zoom the first in the
        // list stays.
        if ((!best || snapshot.key.zoom > best->key.zoom) && containsWithBorder(TileMath::tileRect(snapshot.key), point)) {
            best = &snapshot;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    const QRectF rect = TileMath::tileRect(best->key);
    const double cell = rect.width() / kCells;
    const double c = std::clamp((point.x() - rect.left()) / cell, 0.0, double(kCells));
    // Rows count from the north edge, hence the distance from bottom().
    const double r = std::clamp((rect.bottom() - point.y()) / cell, 0.0, double(kCells));
    // On the east border c is 16, so i becomes 15 and fc becomes 1, which reads column 16 without
    // stepping outside the grid. A point 2.5 cells from the west edge gives i = 2 and fc = 0.5.
    const int i = std::min(int(std::floor(c)), kCells - 1);
    const int j = std::min(int(std::floor(r)), kCells - 1);
    const double fc = c - i;
    const double fr = r - j;
    const auto h = [&](int row, int col) { return double(best->heights[row * kRow + col]); };
    return float((h(j, i) * (1.0 - fc) + h(j, i + 1) * fc) * (1.0 - fr) + (h(j + 1, i) * (1.0 - fc) + h(j + 1, i + 1) * fc) * fr);
}

SurfaceAnalysis analyzeSurfacePatches(const QList<PatchSnapshot> &snapshots, int gridSize, const SurfaceAnalysisInput &input,
                                      double seamThreshold)
{
    // Patches are always 16 x 16 cells; the argument is kept for callers that pass it.
    Q_UNUSED(gridSize)
    SurfaceAnalysis result;
    result.seamThreshold = seamThreshold;

    // 1. Index the rendered patches. Seams are then walked in list order, so that equal steps
    //    come out in the same order on every run.
    QHash<TileKey, const PatchSnapshot *> indexed;
    // Holds pointers into the snapshot list, as the hash does, so the list must stay unchanged
    // during the analysis.
    QList<const PatchSnapshot *> indexOrder;
    for (const PatchSnapshot &snapshot : snapshots) {
        if (snapshot.suppressed) {
            continue;
        }
        // A repeated key gets one entry in the order, so its borders are walked once.
        if (!indexed.contains(snapshot.key)) {
            indexOrder.append(&snapshot);
        }
        indexed.insert(snapshot.key, &snapshot);
        ++result.renderedPatches;
        if (!snapshot.heightsReady) {
            ++result.heightsLoading;
        } else if (snapshot.heights.isEmpty()) {
            ++result.fetchFailed;
        }
    }

    // 2. Coverage of the view's ground samples.
    const bool withEye = input.verticalScale > 0.0 && input.eyeHeight > 0.0;
    for (const QPointF &sample : input.groundSamples) {
        ++result.samplePoints;
        // The sightline test needs a positive eye height and vertical scale. A hit ends the work
        // on this sample, so one sample adds at most one hole.
        if (withEye) {
            if (const std::optional<QPointF> hole = sightlineHole(snapshots, input, sample)) {
                result.coverageHoles.append(CoverageHole{groundCoordinate(*hole), CoverageHole::SightlineBelowTerrain, TileKey{}});
                continue;
            }
        }
        bool covered = false;
        const PatchSnapshot *suppressedCover = nullptr;
        for (const PatchSnapshot &snapshot : snapshots) {
            if (!containsWithBorder(TileMath::tileRect(snapshot.key), sample)) {
                continue;
            }
            // Any rendered patch settles the matter, whether or not its heights have arrived. A
            // suppressed one is just remembered, to tell a pending patch apart from no patch at
            // all.
            if (!snapshot.suppressed) {
                covered = true;
                break;
            }
            suppressedCover = &snapshot;
        }
        if (!covered) {
            result.coverageHoles.append(suppressedCover
                                            ? CoverageHole{groundCoordinate(sample), CoverageHole::CoveredOnlyBySuppressed, suppressedCover->key}
                                            : CoverageHole{groundCoordinate(sample), CoverageHole::Uncovered, TileKey{}});
        }
    }

    // 3. Non-finite heights, suppressed patches included.
    for (const PatchSnapshot &snapshot : snapshots) {
        const int count = int(std::count_if(snapshot.heights.cbegin(), snapshot.heights.cend(), [](float h) { return !std::isfinite(h); }));
        if (count > 0) {
            result.nonFiniteTiles.append(NonFiniteTile{snapshot.key, count});
        }
    }

    // 4. The eye against the rendered surface.
    if (withEye) {
        result.cameraValid = true;
        result.cameraHeight = input.eyeHeight;
        if (const std::optional<float> h = snapshotHeightAt(snapshots, input.eyeGround)) {
            result.surfaceUnderCameraKnown = true;
            // The nearby maximum starts from the surface under the eye, so it is not below that
            // height when it is known.
            result.surfaceUnderCamera = result.maxNearCamera = *h * input.verticalScale;
        }
        for (const QPointF &sample : input.groundSamples) {
            const QPointF offset = sample - input.eyeGround;
            // Looks at samples no further from the eye's ground point than the eye is high: at a
            // height of 50, those within 50 scene units.
            if (std::hypot(offset.x(), offset.y()) > input.eyeHeight) {
                continue;
            }
            if (const std::optional<float> h = snapshotHeightAt(snapshots, sample)) {
                result.maxNearCamera = std::max(result.maxNearCamera, *h * input.verticalScale);
            }
        }
        // The comparison is strict, so an eye exactly at surface height does not count as
        // clipping. Higher terrain nearby is enough, even when nothing is known about the surface
        // right below.
        result.cameraClipsTerrain = (result.surfaceUnderCameraKnown && result.surfaceUnderCamera > input.eyeHeight)
                                 || result.maxNearCamera > input.eyeHeight;
    }

    // 5. Seams along patch borders and the cliffs the surface model recorded.
    for (const PatchSnapshot *a : std::as_const(indexOrder)) {
        for (const Side &side : kSides) {
            if (const PatchSnapshot *b = neighbourAcross(indexed, a->key, side)) {
                compareSide(*a, *b, side, seamThreshold, result.seams);
            }
        }
        // Cliffs are taken over as the snapshot recorded them; seamThreshold does not filter them.
        if (a->cliff) {
            result.cliffs.append(SurfaceCliff{a->key, a->maxEdgeStep, groundCoordinate(QPointF(a->cliffX, a->cliffY))});
        }
    }

    // 6. Largest first.
    std::stable_sort(result.seams.begin(), result.seams.end(), [](const SurfaceSeam &x, const SurfaceSeam &y) { return x.step > y.step; });
    std::stable_sort(result.cliffs.begin(), result.cliffs.end(), [](const SurfaceCliff &x, const SurfaceCliff &y) { return x.step > y.step; });
    return result;
}

// Builds the report from top to bottom in a fixed order: patch counts, coverage, camera,
// non-finite heights, seams, cliffs. Positions come from the stored findings, and lists rely on
// being sorted already, so the entries written out are the largest.
QString formatSurfaceAnalysis(const SurfaceAnalysis &analysis)
{
    QString text = QStringLiteral("GeoMap surface analysis\n");
    text += QStringLiteral("Rendered patches: %1 (heights loading: %2, terrain fetch failed: %3)\n")
                .arg(QString::number(analysis.renderedPatches), QString::number(analysis.heightsLoading),
                     QString::number(analysis.fetchFailed));

    // Without samples the section is left out, because "none" would claim a coverage that was not
    // tested.
    if (analysis.samplePoints >= 1) {
        if (analysis.coverageHoles.isEmpty()) {
            text += QStringLiteral("Coverage holes: none (%1 sample points)\n").arg(analysis.samplePoints);
        } else {
            text += QStringLiteral("Coverage holes: %1 of %2 sample points uncovered\n")
                        .arg(QString::number(analysis.coverageHoles.size()), QString::number(analysis.samplePoints));
            // Walks the kinds by value, so the enumerators have to stay consecutive, with
            // Uncovered first and SightlineBelowTerrain last. Each kind found gets its count and
            // its first hole as the example.
            for (int kind = CoverageHole::Uncovered; kind <= CoverageHole::SightlineBelowTerrain; ++kind) {
                const CoverageHole *first = nullptr;
                int count = 0;
                for (const CoverageHole &hole : analysis.coverageHoles) {
                    if (hole.kind == kind) {
                        first = first ? first : &hole;
                        ++count;
                    }
                }
                if (!first) {
                    continue;
                }
                text += QStringLiteral("   %1x %2\n").arg(QString::number(count), coverageHoleText(kind));
                text += QStringLiteral("      e.g. at ") + coordinateText(first->at);
                // This is the one kind whose hole carries a patch key worth printing; the others
                // hold a default key.
                if (kind == CoverageHole::CoveredOnlyBySuppressed) {
                    text += QStringLiteral(" - ") + tileText(first->pendingPatch);
                }
                text += QLatin1Char('\n');
            }
        }
    }

    if (analysis.cameraValid) {
        if (analysis.surfaceUnderCameraKnown) {
            text += QStringLiteral("Camera: %1 m above ground plane, surface under camera %2 m, max near camera %3 m")
                        .arg(oneDecimal(analysis.cameraHeight), oneDecimal(analysis.surfaceUnderCamera), oneDecimal(analysis.maxNearCamera));
        } else {
            text += QStringLiteral("Camera: %1 m above ground plane, no rendered terrain under the camera").arg(oneDecimal(analysis.cameraHeight));
        }
        // Appended to the camera line, which is why the line break follows afterwards.
        if (analysis.cameraClipsTerrain) {
            text += QStringLiteral(" - CAMERA CLIPS INTO TERRAIN (eye below rendered surface; hole at screen bottom)");
        }
        text += QLatin1Char('\n');
    }

    if (analysis.nonFiniteTiles.isEmpty()) {
        text += QStringLiteral("Non-finite heights: none\n");
    }
    for (const NonFiniteTile &tile : analysis.nonFiniteTiles) {
        text += QStringLiteral("Non-finite heights: %1 vertices in ").arg(tile.count) + tileText(tile.key) + QLatin1Char('\n');
    }

    text += QStringLiteral("Seams >= %1 m: %2\n").arg(oneDecimal(analysis.seamThreshold), QString::number(analysis.seams.size()));
    const qsizetype seamsShown = std::min<qsizetype>(analysis.seams.size(), kListedEntries);
    for (qsizetype i = 0; i < seamsShown; ++i) {
        const SurfaceSeam &seam = analysis.seams[i];
        text += QStringLiteral("%1. %2 m step at %3 - %4 %5 edge vs %6\n")
                    .arg(QString::number(i + 1), oneDecimal(seam.step), coordinateText(seam.at), tileText(seam.a), QString(seam.edge),
                         tileText(seam.b));
        text += QStringLiteral("   cause: ") + seamCauseText(seam.cause) + QLatin1Char('\n');
    }
    // With 23 seams the list shows 20 and this line reports 3 more.
    if (analysis.seams.size() > kListedEntries) {
        text += QStringLiteral("... %1 more not listed\n").arg(analysis.seams.size() - kListedEntries);
    }
    if (!analysis.seams.isEmpty()) {
        text += QStringLiteral("Seam cause summary:\n");
        // Counts over all seams, including those not listed above. As with the coverage kinds, the
        // loop needs the causes to be consecutive values.
        for (int cause = SurfaceSeam::HeightsLoading; cause <= SurfaceSeam::SameZoomMismatch; ++cause) {
            const auto count = std::count_if(analysis.seams.cbegin(), analysis.seams.cend(), [cause](const SurfaceSeam &s) { return s.cause == cause; });
            if (count > 0) {
                text += QStringLiteral("   %1x %2\n").arg(QString::number(count), seamCauseText(cause));
            }
        }
    }

    text += QStringLiteral("In-patch edge cliffs (cliff monitor): %1\n").arg(analysis.cliffs.size());
    const qsizetype cliffsShown = std::min<qsizetype>(analysis.cliffs.size(), kListedEntries);
    for (qsizetype i = 0; i < cliffsShown; ++i) {
        const SurfaceCliff &cliff = analysis.cliffs[i];
        text += QStringLiteral("%1. %2 m in-patch step at %3 - %4\n")
                    .arg(QString::number(i + 1), oneDecimal(cliff.step), coordinateText(cliff.at), tileText(cliff.key));
    }
    if (analysis.cliffs.size() > kListedEntries) {
        text += QStringLiteral("... %1 more not listed\n").arg(analysis.cliffs.size() - kListedEntries);
    }
    return text;
}
