/*
 * Turns coordinates and measurements into what a map draws: line paths, scale bars, fitting
 * regions and the free part of the view. The static functions do the work on typed values and
 * share no state; the const methods beside them convert QML variants and pass them on. Coordinates
 * that are not usable are dropped rather than reported, so an empty or invalid result means there
 * was nothing to draw.
 */
#include "MapItemGeometry.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<double, 19> kMetricLengths = {5, 10, 25, 50, 100, 150, 250, 500, 1000, 2000, 5000, 10000,
                                                   20000, 50000, 100000, 200000, 500000, 1000000, 2000000};
constexpr double kMile = 5280;
constexpr std::array<double, 20> kImperialLengths = {10, 25, 50, 100, 250, 500, 1000, 2000, 3000, 4000, kMile,
                                                     kMile * 2, kMile * 5, kMile * 10, kMile * 25, kMile * 50,
                                                     kMile * 100, kMile * 250, kMile * 500, kMile * 1000};
constexpr double kFeetPerMeter = 3.2808399;
constexpr double kMinimumMarginDegrees = 0.0007;
constexpr double kMarginFraction = 0.15;

// Expects an ascending table and changes to the next entry at the midpoint: in the metric table 70
// gives 50, while 75 already gives 100. Measures below the first entry still get the first, those
// past the last midpoint get the last.
template<size_t N>
double tableLength(const std::array<double, N> &table, double measured)
{
    for (size_t i = 0; i + 1 < N; ++i) {
        if (measured < (table[i] + table[i + 1]) / 2) {
            return table[i];
        }
    }
    return table[N - 1];
}

} // namespace

bool MapItemGeometry::isUsableCoordinate(const QGeoCoordinate &coordinate)
{
    return coordinate.isValid() && std::isfinite(coordinate.latitude()) && std::isfinite(coordinate.longitude());
}

double MapItemGeometry::wrapLongitude(double longitude)
{
    // fmod keeps the sign of its first argument, hence the correction below: -190 gives -10, then
    // 350, and returns 170. An input of 180 returns -180.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0) {
        wrapped += 360.0;
    }
    return wrapped - 180.0;
}

MapItemGeometry::MapItemGeometry(QObject *parent)
    : QObject(parent)
{
}

QList<QGeoCoordinate> MapItemGeometry::segmentPath(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    if (!isUsableCoordinate(from) || !isUsableCoordinate(to)) {
        return {};
    }
    // A length of 120 km gives 2.4, so three parts of 40 km. Two equal ends give no parts and come
    // back as a path of two points.
    const double length = from.distanceTo(to);
    // Rounding of the distance must not split a segment of exactly the straight-line limit.
    const int parts = static_cast<int>(std::ceil(length / kMaxStraightSegmentMeters - 1e-9));
    if (parts <= 1) {
        return {from, to};
    }
    const double azimuth = from.azimuthTo(to);
    QList<QGeoCoordinate> path;
    path.reserve(parts + 1);
    path.append(from);
    for (int part = 1; part < parts; ++part) {
        // Each point is computed from the first end, so rounding does not add up from part to
        // part; the last point is the given end itself.
        path.append(from.atDistanceAndAzimuth(length * part / parts, azimuth));
    }
    path.append(to);
    return path;
}

QVariantList MapItemGeometry::segmentPathList(const QGeoCoordinate &from, const QGeoCoordinate &to) const
{
    QVariantList result;
    for (const QGeoCoordinate &coordinate : segmentPath(from, to)) {
        result.append(QVariant::fromValue(coordinate));
    }
    return result;
}

QString MapItemGeometry::metricScaleLabel(double meters)
{
    // Both limits are exclusive: 1000 reads "1000 m", 2000 reads "2.0 km", and the decimal is
    // dropped only above 100000.
    if (meters > 100000) {
        return QStringLiteral("%1 km").arg(std::round(meters / 1000));
    }
    if (meters > 1000) {
        return QStringLiteral("%1 km").arg(meters / 1000, 0, 'f', 1);
    }
    return QStringLiteral("%1 m").arg(std::round(meters));
}

QString MapItemGeometry::imperialScaleLabel(double feet)
{
    if (feet >= kMile) {
        const double miles = std::round(feet / kMile);
        return QStringLiteral("%1 %2").arg(miles).arg(miles == 1 ? QStringLiteral("mile") : QStringLiteral("miles"));
    }
    return QStringLiteral("%1 ft").arg(std::round(feet));
}

MapItemGeometry::ScaleBar MapItemGeometry::scaleBar(double measuredMeters, bool imperial)
{
    // Also keeps the divisions below from dividing by zero.
    if (!std::isfinite(measuredMeters) || measuredMeters <= 0) {
        return {};
    }
    if (imperial) {
        const double measuredFeet = measuredMeters * kFeetPerMeter;
        const double length = tableLength(kImperialLengths, measuredFeet);
        // Both lengths are in feet here, so the factor has no unit and can scale the reference
        // pixels directly.
        return {length / measuredFeet, imperialScaleLabel(length)};
    }
    const double length = tableLength(kMetricLengths, measuredMeters);
    return {length / measuredMeters, metricScaleLabel(length)};
}

QVariantMap MapItemGeometry::scaleBarFor(double measuredMeters, bool imperial) const
{
    const ScaleBar bar = scaleBar(measuredMeters, imperial);
    return {{QStringLiteral("lengthFactor"), bar.lengthFactor}, {QStringLiteral("label"), bar.label}};
}

MapItemGeometry::LongitudeRange MapItemGeometry::longitudeRange(const QList<double> &sortedLongitudes, bool allowWrap)
{
    // first() and last() need a non-empty list; regionForCoordinates returns before this call when
    // it has no longitudes.
    LongitudeRange range{sortedLongitudes.first(), sortedLongitudes.last() - sortedLongitudes.first()};
    if (allowWrap && sortedLongitudes.size() > 1) {
        // The largest empty stretch of longitude, the wrap from the last back to the first
        // included; the range starts after it.
        double largestGap = sortedLongitudes.first() + 360.0 - sortedLongitudes.last();
        qsizetype afterGap = 0;
        for (qsizetype i = 1; i < sortedLongitudes.size(); ++i) {
            const double gap = sortedLongitudes.at(i) - sortedLongitudes.at(i - 1);
            if (gap > largestGap) {
                largestGap = gap;
                afterGap = i;
            }
        }
        // For -170 and 170 the wrap gap is 20 and the inner gap 340, so the range starts at 170
        // with a span of 20 instead of 340. On a tie the unwrapped range stays.
        if (360.0 - largestGap < range.span) {
            range = {sortedLongitudes.at(afterGap), 360.0 - largestGap};
        }
    }
    return range;
}

QGeoRectangle MapItemGeometry::regionForCoordinates(const QList<QGeoCoordinate> &coordinates, bool shortestLongitudeSpan)
{
    // The limits start inverted, so the first usable coordinate sets both.
    double north = -90;
    double south = 90;
    QList<double> longitudes;
    for (const QGeoCoordinate &coordinate : coordinates) {
        if (!isUsableCoordinate(coordinate)) {
            continue;
        }
        north = std::max(north, coordinate.latitude());
        south = std::min(south, coordinate.latitude());
        longitudes.append(coordinate.longitude());
    }
    if (longitudes.isEmpty()) {
        return {};
    }
    std::sort(longitudes.begin(), longitudes.end());

    const LongitudeRange range = longitudeRange(longitudes, shortestLongitudeSpan);
    double west = range.west;
    const double span = range.span;

    // The minimum keeps a single point, or points on one line, from giving a region without width
    // or height.
    const double latitudeMargin = std::max(kMinimumMarginDegrees, kMarginFraction * (north - south));
    const double longitudeMargin = std::max(kMinimumMarginDegrees, kMarginFraction * span);
    north = std::min(90.0, north + latitudeMargin);
    south = std::max(-90.0, south - latitudeMargin);

    double east;
    // Once the margins close the circle, wrapped edges would meet or pass each other. A span of
    // 280 has margins of 42, 364 in all, and shows the whole range.
    if (span + 2 * longitudeMargin >= 360) {
        west = -180;
        east = 180;
    } else {
        // East is derived from the unshifted west, so it has to come first. West 170 with span 20
        // gives 193 and 167, wrapped to -167 and 167; an east edge below the west one marks a
        // region across the antimeridian.
        east = west + span + longitudeMargin;
        west -= longitudeMargin;
        if (shortestLongitudeSpan) {
            west = wrapLongitude(west);
            east = wrapLongitude(east);
        } else {
            west = std::max(-180.0, west);
            east = std::min(180.0, east);
        }
    }
    return QGeoRectangle(QGeoCoordinate(north, west), QGeoCoordinate(south, east));
}

QGeoRectangle MapItemGeometry::regionForCoordinateList(const QVariantList &coordinates, bool shortestLongitudeSpan) const
{
    QList<QGeoCoordinate> converted;
    converted.reserve(coordinates.size());
    for (const QVariant &value : coordinates) {
        // A value that holds no coordinate becomes an invalid one, which regionForCoordinates
        // skips.
        converted.append(value.value<QGeoCoordinate>());
    }
    return regionForCoordinates(converted, shortestLongitudeSpan);
}

QRectF MapItemGeometry::uncoveredArea(const QRectF &area, const QList<QRectF> &covers, double minimumFraction)
{
    QRectF left = area.normalized();
    for (const QRectF &cover : covers) {
        const QRectF overlap = left.intersected(cover.normalized());
        // A cover that only touches the edge takes nothing away.
        if (overlap.isEmpty()) {
            continue;
        }
        // What stays beside the cover on each of its four sides; the largest is kept.
        const std::array<QRectF, 4> beside{
            QRectF(QPointF(overlap.right(), left.top()), left.bottomRight()),
            QRectF(left.topLeft(), QPointF(overlap.left(), left.bottom())),
            QRectF(QPointF(left.left(), overlap.bottom()), left.bottomRight()),
            QRectF(left.topLeft(), QPointF(left.right(), overlap.top())),
        };
        const auto size = [](const QRectF &rect) { return rect.isValid() ? rect.width() * rect.height() : 0.0; };
        // Covers are cut off one after another, so their order can change the result. For an area
        // of 100 x 80 and a cover of 30 x 80 at its left, the right strip of 70 x 80 stays. On
        // equal sizes the first in the array wins.
        left = *std::max_element(beside.cbegin(), beside.cend(), [&size](const QRectF &a, const QRectF &b) { return size(a) < size(b); });
    }
    // A fraction that is negative or not finite sets no minimum; a fully covered area still falls
    // back to the whole one.
    const double fraction = std::isfinite(minimumFraction) ? std::max(minimumFraction, 0.0) : 0.0;
    if (!left.isValid() || (left.width() < area.width() * fraction) || (left.height() < area.height() * fraction)) {
        return area;
    }
    return left;
}

QRectF MapItemGeometry::uncoveredMapArea(const QRectF &area, const QVariantList &covers, double minimumFraction) const
{
    QList<QRectF> rects;
    rects.reserve(covers.size());
    for (const QVariant &cover : covers) {
        rects.append(cover.toRectF());
    }
    return uncoveredArea(area, rects, minimumFraction);
}
