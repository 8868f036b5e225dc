/*
 * Turns a mission's flight path segments into the axis ranges, item marks and four point series of
 * a chart of height over distance. Mission changes reach _updateProfile through _updateSignal and
 * the paced call; it walks the path, updates the marks and leaves the rest in _pending.
 * _publishProfile later copies _pending into the properties, builds the points and emits
 * profileChanged, during which updateSeries can take those points without another walk. walkPath
 * alone gives each leg its start distance, so marks and lines share one axis.
 */
#include "TerrainProfile.h"

#include "ComplexMissionItem.h"
#include "FlightPathSegment.h"
#include "LaterPassCall.h"
#include "MOXApplication.h"
#include "MissionController.h"
#include "PacedCall.h"
#include "QmlObjectListModel.h"
#include "VisualMissionItem.h"

#include <QtCore/QMetaMethod>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(TerrainProfileLog, "Terrain.TerrainProfile")

namespace {

// Stands for a height range not yet known and, as a coordinate, for a gap in a series.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
/// The least height span the profile shows: a plan flown at one height (every item at the same
/// altitude above home, no takeoff) still gets an axis around its height.
constexpr double kMinimumSpanM = 10.0;

// Both end heights must be known. A terrain-frame segment also needs samples, because its flight
// line is built on them; _appendSegment relies on this when it takes the first and last height.
bool isDrawable(const FlightPathSegment *segment)
{
    if (std::isnan(segment->coord1AMSLAlt()) || std::isnan(segment->coord2AMSLAlt())) {
        return false;
    }
    return segment->segmentType() != FlightPathSegment::SegmentTypeTerrainFrame || !segment->amslTerrainHeights().isEmpty();
}

/// Distance along the segment of each terrain sample: the last-but-one step uses the final
/// spacing.
QList<double> sampleDistances(const FlightPathSegment *segment, int count)
{
    QList<double> distances;
    distances.reserve(count);
    double along = 0.0;
    for (int i = 0; i < count; i++) {
        if (i > 0) {
            // The condition holds only at i = count - 1. Four samples with a spacing of 30 and a
            // final spacing of 12 lie at 0, 30, 60 and 72.
            along += (i - 1 == count - 2) ? segment->finalDistanceBetween() : segment->distanceBetween();
        }
        distances.append(along);
    }
    return distances;
}

} // namespace

// A height change runs _updateProfile directly. _updateSignal goes over a queued connection to the
// paced call, so whoever emits it returns before the mission is walked.
TerrainProfile::TerrainProfile(QQuickItem *parent)
    : QQuickItem(parent)
    , _markModel(new TerrainProfileMarkModel(this))
    , _pacedUpdate(new PacedCall([this]() { _updateProfile(); }, this))
    , _publishLater(new LaterPassCall(this))
{
    (void) connect(_publishLater, &LaterPassCall::triggered, this, &TerrainProfile::_publishProfile);
    (void) connect(this, &QQuickItem::heightChanged, this, &TerrainProfile::_updateProfile);
    (void) connect(this, &TerrainProfile::_updateSignal, _pacedUpdate, &PacedCall::request, Qt::QueuedConnection);
    // Without an application object only this registration is skipped; the connections above are
    // already made.
    if (MOXApplication *const app = moxApp()) {
        app->addCompressedSignal(QMetaMethod::fromSignal(&TerrainProfile::_updateSignal));
    }
}

void TerrainProfile::setVisibleWidth(double visibleWidth)
{
    // qFuzzyCompare is relative and does not work against 0.0, hence the shift by 1.0. An
    // unchanged width emits nothing and so causes no update.
    if (qFuzzyCompare(1.0 + _visibleWidth, 1.0 + visibleWidth)) {
        return;
    }
    _visibleWidth = visibleWidth;
    emit visibleWidthChanged();
}

void TerrainProfile::setMissionController(MissionController *missionController)
{
    if (_missionController == missionController) {
        return;
    }
    _missionController = missionController;
    _visualItems = missionController ? missionController->visualItems() : nullptr;
    // Emitted after both members are set, so a handler finds the new controller together with its
    // own item list.
    emit missionControllerChanged();
    if (!missionController) {
        return;
    }
    (void) connect(missionController, &MissionController::visualItemsReset, this, &TerrainProfile::_newVisualItems);
    (void) connect(this, &TerrainProfile::visibleWidthChanged, this, &TerrainProfile::_updateSignal, Qt::QueuedConnection);
    (void) connect(missionController, &MissionController::recalcTerrainProfile, this, &TerrainProfile::_updateSignal, Qt::QueuedConnection);
    // The connections report only later changes, so the first profile for this controller is
    // requested here.
    emit _updateSignal();
}

void TerrainProfile::_newVisualItems()
{
    // A reset may put another list in place of the one held, so the pointer is fetched again
    // before the update is requested.
    _visualItems = _missionController ? _missionController->visualItems() : nullptr;
    emit _updateSignal();
}

// Lays the legs end to end from the home item at index 0. distance is the length so far and
// lastFlyThrough the item the next leg starts from. A leg of 100 m, a complex item of 250 m and a
// leg of 80 m give starts of 0 and 350, a mark from 100 to 350 for the complex item, and a total
// of 430. Both lists are cleared first, so without a mission they come back empty with 0.0.
double TerrainProfile::walkPath(QList<PlacedSegment> &segments, QList<ItemMark> &marks) const
{
    segments.clear();
    marks.clear();
    if (!_missionController || !_visualItems || _visualItems->count() == 0) {
        return 0.0;
    }
    auto *const home = _visualItems->value<VisualMissionItem *>(0);
    VisualMissionItem *lastFlyThrough = home;
    double distance = 0.0;
    for (int i = 1; i < _visualItems->count(); i++) {
        auto *const item = _visualItems->value<VisualMissionItem *>(i);
        if (!item) {
            continue;
        }
        // A return to launch closes the path with a leg back home; nothing follows it.
        if (lastFlyThrough != home) {
            // Looked up before the leg to the current item, so when a leg home exists it wins and
            // the loop ends without a mark for that item.
            if (FlightPathSegment *const homeLeg = _missionController->flightPathSegment(lastFlyThrough, home)) {
                segments.append({homeLeg, distance});
                distance += homeLeg->totalDistance();
                break;
            }
        }
        // Having no leg is normal: the distance stays as it is and the item sits where the path
        // has got to.
        if (FlightPathSegment *const leg = _missionController->flightPathSegment(lastFlyThrough, item)) {
            segments.append({leg, distance});
            distance += leg->totalDistance();
        }
        const double entry = distance;
        auto *const complex = qobject_cast<ComplexMissionItem *>(item);
        // A NaN length is left out, since adding it would turn every later distance into NaN.
        if (complex && !std::isnan(complex->complexDistance())) {
            distance += complex->complexDistance();
        }
        if (item->specifiesCoordinate() && !item->isStandaloneCoordinate()) {
            marks.append({item, complex != nullptr, entry, distance});
            // An incomplete complex item is marked but not flown through, so the next leg is
            // looked up from the item before it.
            if (!(complex && complex->isIncomplete())) {
                lastFlyThrough = item;
            }
        }
    }
    return distance;
}

bool TerrainProfile::chartsAvailable()
{
    // Qt Charts is built on the Graphics View framework and needs a QApplication; with a plain
    // QGuiApplication, or no application at all, this is false.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void TerrainProfile::_updateProfile()
{
    if (!_missionController || !_visualItems) {
        return;
    }
    QList<PlacedSegment> segments;
    QList<ItemMark> marks;
    // The axis spans the path as drawn: the mission's own total leaves out the leg home of a
    // return to launch.
    const double totalDistance = walkPath(segments, marks);

    double minTerrain = kNaN;
    double maxTerrain = kNaN;
    int flightProfileSegments = 0;
    int terrainProfilePoints = 0;
    int missingTerrainSegments = 0;
    int terrainCollisionSegments = 0;
    for (const PlacedSegment &placed : std::as_const(segments)) {
        const FlightPathSegment *const segment = placed.segment;
        const QVariantList heights = segment->amslTerrainHeights();
        if (isDrawable(segment)) {
            // A terrain-frame segment with n samples is drawn as n - 1 lines, any other as one.
            // This and the other counters serve only the debug output.
            flightProfileSegments += (segment->segmentType() == FlightPathSegment::SegmentTypeTerrainFrame) ? int(heights.count()) - 1 : 1;
        }
        if (heights.isEmpty()) {
            missingTerrainSegments++;
        } else {
            terrainProfilePoints += int(heights.count());
            for (const QVariant &height : heights) {
                const double value = height.toDouble();
                // The first height has to replace the NaN explicitly, because std::min(NaN, value)
                // returns NaN.
                minTerrain = std::isnan(minTerrain) ? value : std::min(minTerrain, value);
                maxTerrain = std::isnan(maxTerrain) ? value : std::max(maxTerrain, value);
            }
        }
        if (segment->terrainCollision()) {
            terrainCollisionSegments++;
        }
    }

    double low = _missionController->minAMSLAltitude();
    double high = _missionController->maxAMSLAltitude();
    if (!std::isnan(minTerrain)) {
        low = std::min(low, minTerrain);
    }
    if (!std::isnan(maxTerrain)) {
        high = std::max(high, maxTerrain);
    }
    // Widened evenly around the middle: a plan flown at 50 m with no terrain heights gets 45 to
    // 55, and the margin below makes that 44 to 56.
    if (!marks.isEmpty() && (high - low) < kMinimumSpanM) {
        const double middle = (high + low) / 2.0;
        low = middle - kMinimumSpanM / 2.0;
        high = middle + kMinimumSpanM / 2.0;
    }
    const double margin = (high - low) * 0.1;
    const double newMax = high + margin;
    // The margin is a tenth of the span, but it never takes a positive floor below zero. Heights
    // of 100 to 300 give an axis from 80 to 320, while 10 to 210 start at 0 instead of -10. A
    // floor at or below zero gets no margin.
    const double newMin = (low > 0.0) ? std::max(low - margin, 0.0) : low;
    // A path without length gets a scale of 0 instead of a division by zero; updateSeries then
    // leaves the points unthinned.
    const double newPixelsPerMeter = (totalDistance > 0.0) ? _visibleWidth / totalDistance : 0.0;

    qCDebug(TerrainProfileLog) << "counter" << ++_updateCount << "\n\tmissionController minAMSLAltitude" << _missionController->minAMSLAltitude()
                               << "\n\tmissionController maxAMSLAltitude" << _missionController->maxAMSLAltitude() << "\n\tcFlightProfileSegments"
                               << flightProfileSegments << "\n\tcTerrainProfilePoints" << terrainProfilePoints << "\n\tcMissingTerrainSegments"
                               << missingTerrainSegments << "\n\tcTerrainCollisionSegments" << terrainCollisionSegments << "\n\t_minAMSLAlt" << newMin
                               << "\n\t_maxAMSLAlt" << newMax << "\n\tmaxTerrainHeight" << maxTerrain;

    // The marks follow now; the chart's axes and lines (their layout is the costly part) on a
    // later pass, once for a burst of updates.
    _markModel->update(marks);
    // Each update overwrites all of _pending, so a publish works from the latest walk and never
    // from a mix of two.
    _pending.totalDistance = totalDistance;
    _pending.minAMSLAlt = newMin;
    _pending.maxAMSLAlt = newMax;
    _pending.pixelsPerMeter = newPixelsPerMeter;
    _pending.segments.clear();
    _pending.segments.reserve(segments.size());
    for (const PlacedSegment &placed : std::as_const(segments)) {
        _pending.segments.append({placed.segment, placed.startDistance});
    }
    _publishLater->request();
}

void TerrainProfile::_publishProfile()
{
    // A leg gone meanwhile: the mission changed, and the update it asked for publishes anew.
    for (const PendingProfile::Segment &placed : std::as_const(_pending.segments)) {
        // All legs are checked before any member changes, so after an early return the axis shown
        // still belongs to the lines shown.
        if (!placed.segment) {
            _pacedUpdate->request();
            return;
        }
    }
    _pixelsPerMeter = _pending.pixelsPerMeter;
    if (!qFuzzyCompare(1.0 + _totalDistance, 1.0 + _pending.totalDistance)) {
        _totalDistance = _pending.totalDistance;
        emit totalDistanceChanged();
    }
    _minAMSLAlt = _pending.minAMSLAlt;
    _maxAMSLAlt = _pending.maxAMSLAlt;
    setImplicitWidth(_visibleWidth);
    setWidth(implicitWidth());
    emit pixelsPerMeterChanged();
    emit minAMSLAltChanged();
    emit maxAMSLAltChanged();
    // The series follow the same walk (the floor line of missing terrain needs the new range).
    SeriesPoints points;
    for (const PendingProfile::Segment &placed : std::as_const(_pending.segments)) {
        _appendSegment(points, placed.segment.data(), placed.startDistance);
    }
    // The points are now plain numbers, so the segments are no longer needed.
    _pending.segments.clear();
    // points is local, so this pointer may be set only during the emit. A handler that runs
    // directly gets these points from updateSeries; a call at any other time finds null and walks
    // the mission again.
    _pointsBeingPublished = &points;
    emit profileChanged();
    _pointsBeingPublished = nullptr;
}

// Adds one segment to the four series, with distance as the offset of its x values. Neighbouring
// stretches of a series would be joined by a line, so a NaN point is put between them where a gap
// is needed, and only if the series already has points.
void TerrainProfile::_appendSegment(SeriesPoints &points, const FlightPathSegment *segment, double distance) const
{
    const QVariantList heightValues = segment->amslTerrainHeights();
    QList<double> heights;
    heights.reserve(heightValues.count());
    for (const QVariant &value : heightValues) {
        heights.append(value.toDouble());
    }
    const QList<double> along = sampleDistances(segment, int(heights.count()));
    const double total = segment->totalDistance();
    const bool drawable = isDrawable(segment);

    // Terrain
    if (heights.isEmpty()) {
        if (!points.terrain.isEmpty()) {
            points.terrain.append(QPointF(kNaN, kNaN));
        }
    } else {
        for (int i = 0; i < heights.count(); i++) {
            points.terrain.append(QPointF(distance + along[i], heights[i]));
        }
    }

    // Flight
    if (!drawable) {
        if (!points.flight.isEmpty()) {
            points.flight.append(QPointF(distance, kNaN));
        }
    } else if (segment->segmentType() == FlightPathSegment::SegmentTypeTerrainFrame) {
        // The height above the ground is interpolated between the two ends and added to each
        // sample. With terrain of 100, 120 and 110 at 0, 50 and 100 m and ends at 150 and 170, the
        // clearances are 50 and 60, so the middle point is 120 + 50 + 10 * 0.5 = 175.
        const double aboveTerrain1 = segment->coord1AMSLAlt() - heights.first();
        const double aboveTerrain2 = segment->coord2AMSLAlt() - heights.last();
        for (int i = 0; i < heights.count(); i++) {
            double fraction = 0.0;
            if (i == heights.count() - 1) {
                // Fixed at 1.0 so that the line ends at the second coordinate's height even when
                // the sample distances do not add up to the segment's length.
                fraction = 1.0;
            } else if (total > 0.0) {
                fraction = std::min(along[i] / total, 1.0);
            }
            points.flight.append(QPointF(distance + along[i], heights[i] + aboveTerrain1 + (aboveTerrain2 - aboveTerrain1) * fraction));
        }
    } else {
        points.flight.append(QPointF(distance, segment->coord1AMSLAlt()));
        points.flight.append(QPointF(distance + total, segment->coord2AMSLAlt()));
    }

    // Missing terrain: a line along the chart's floor.
    if (heights.isEmpty()) {
        if (!points.missing.isEmpty()) {
            points.missing.append(QPointF(distance, kNaN));
        }
        points.missing.append(QPointF(distance, _minAMSLAlt));
        points.missing.append(QPointF(distance + total, _minAMSLAlt));
    }

    // Collision
    if (segment->terrainCollision()) {
        if (!points.collision.isEmpty()) {
            points.collision.append(QPointF(distance, kNaN));
        }
        // The whole segment is marked with a straight line between its ends, even where the flight
        // line follows the terrain.
        points.collision.append(QPointF(distance, segment->coord1AMSLAlt()));
        points.collision.append(QPointF(distance + total, segment->coord2AMSLAlt()));
    }
}

// Walks the mission as it is now, but the floor line for missing terrain uses the minimum from the
// last publish.
TerrainProfile::SeriesPoints TerrainProfile::seriesPoints() const
{
    SeriesPoints points;
    QList<PlacedSegment> segments;
    QList<ItemMark> marks;
    walkPath(segments, marks);
    for (const PlacedSegment &placed : std::as_const(segments)) {
        _appendSegment(points, placed.segment, placed.startDistance);
    }
    return points;
}

// Thins a series to at most four points per bucketWidth of x without losing a peak or a dip. With
// a width of 10, points at x = 1, 3, 5, 7, 9 and heights 5, 9, 2, 4, 6 keep the first, highest,
// lowest and last; only the one at 7 goes.
QList<QPointF> TerrainProfile::decimated(const QList<QPointF> &points, double bucketWidth)
{
    // Written as a negation so that NaN is caught too; zero, negative and infinite widths also
    // return the points unchanged.
    if (!(bucketWidth > 0) || !std::isfinite(bucketWidth)) {
        return points;
    }
    QList<QPointF> result;
    result.reserve(std::min<qsizetype>(points.size(), 4096));
    // Per bucket: its first, lowest, highest and last point, in the order they came; a gap
    // (a NaN coordinate) closes the bucket and is kept.
    qint64 bucket = std::numeric_limits<qint64>::min();
    // These four are indices into points, and -1 in first means that the bucket is empty.
    qsizetype low = -1;
    qsizetype high = -1;
    qsizetype first = -1;
    qsizetype last = -1;
    const auto flush = [&]() {
        if (first < 0) {
            return;
        }
        QList<qsizetype> order{first, low, high, last};
        // Sorting by index restores the original order and brings repeats together: a bucket with
        // a single point has it in all four roles and must yield it once.
        std::sort(order.begin(), order.end());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (qsizetype index : order) {
            result.append(points.at(index));
        }
        first = low = high = last = -1;
    };
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF &point = points.at(i);
        if (std::isnan(point.x()) || std::isnan(point.y())) {
            // Flushed before the gap is appended, so the gap stays behind the points that preceded
            // it.
            flush();
            bucket = std::numeric_limits<qint64>::min();
            result.append(point);
            continue;
        }
        const qint64 here = qint64(std::floor(point.x() / bucketWidth));
        if (here != bucket) {
            flush();
            bucket = here;
        }
        if (first < 0) {
            first = low = high = i;
        }
        // The strict comparisons here and below keep the earliest of several equal heights.
        if (point.y() < points.at(low).y()) {
            low = i;
        }
        if (point.y() > points.at(high).y()) {
            high = i;
        }
        last = i;
    }
    // No later point closes the last bucket, so it is written out here.
    flush();
    return result;
}

void TerrainProfile::updateSeries(QXYSeries *terrainSeries, QXYSeries *flightSeries, QXYSeries *missingSeries, QXYSeries *collisionSeries)
{
    if (!_missionController || !_visualItems) {
        return;
    }
    // During a publish the points just built are reused; otherwise they are computed from the
    // mission.
    const SeriesPoints points = _pointsBeingPublished ? *_pointsBeingPublished : seriesPoints();
    // At most a few points per pixel of the chart: a mission of thousands of legs draws no
    // slower than the chart is wide, and looks the same.
    const double bucketWidth = (_pixelsPerMeter > 0) ? 1.0 / _pixelsPerMeter : 0.0;
    // Thinning comes before scaling because the bucket width is in metres: 0.2 pixels per metre
    // gives buckets of 5 m.
    const auto scaled = [this, bucketWidth](const QList<QPointF> &metres) {
        QList<QPointF> list = decimated(metres, bucketWidth);
        for (QPointF &point : list) {
            point = QPointF(point.x() * _horizontalScale, point.y() * _verticalScale);
        }
        return list;
    };
    const auto fill = [&scaled](QXYSeries *series, const QList<QPointF> &list) {
        // A null series is skipped, so a caller can fill only some of the four.
        if (series) {
            // replace() sets all points with one signal, where appending them singly would emit
            // one for each.
            series->replace(scaled(list));
        }
    };
    fill(terrainSeries, points.terrain);
    fill(flightSeries, points.flight);
    fill(missingSeries, points.missing);
    fill(collisionSeries, points.collision);
    qCDebug(TerrainProfileLog) << QStringLiteral("updateSeries terrainPoints:%1 flightPoints:%2 missingPoints:%3 collisionPoints:%4")
                                      .arg(points.terrain.count())
                                      .arg(points.flight.count())
                                      .arg(points.missing.count())
                                      .arg(points.collision.count());
}
