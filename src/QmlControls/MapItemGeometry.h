#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/qqmlregistration.h>

/// The geometry behind the map items: the drawn path of a mission line, the map scale bar and
/// the region that fits a set of coordinates. Stateless QML singleton.
class MapItemGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MapItemGeometry(QObject *parent = nullptr);

    /// Segments up to this length are drawn straight; longer ones follow the great circle in
    /// parts of at most this length.
    static constexpr double kMaxStraightSegmentMeters = 50000.0;

    /// The points to draw between two coordinates: none when either is invalid, both ends for
    /// a segment up to kMaxStraightSegmentMeters, else ceil(length / kMaxStraightSegmentMeters)
    /// equal parts along the initial azimuth from the first end.
    static QList<QGeoCoordinate> segmentPath(const QGeoCoordinate &from, const QGeoCoordinate &to);
    Q_INVOKABLE QVariantList segmentPathList(const QGeoCoordinate &from, const QGeoCoordinate &to) const;

    struct ScaleBar {
        double lengthFactor = 0; ///< bar length / reference length (the pixels measured)
        QString label;
    };
    /// The scale bar for `measuredMeters` across the reference length: the table length nearest
    /// below the midpoint to the next one, in metres or (imperial) feet and miles. An invalid
    /// measure (not finite or not positive) gives an empty bar.
    static ScaleBar scaleBar(double measuredMeters, bool imperial);
    /// {"lengthFactor": ..., "label": ...}
    Q_INVOKABLE QVariantMap scaleBarFor(double measuredMeters, bool imperial) const;
    static QString metricScaleLabel(double meters);
    static QString imperialScaleLabel(double feet);

    struct LongitudeRange {
        double west = 0;
        double span = 0;
    };
    /// The range covering sorted, non-empty longitudes: first to last, or, with `allowWrap`,
    /// starting after the largest empty stretch (the wrap included) when that is narrower. Any
    /// constant offset of the longitudes carries over to `west`.
    static LongitudeRange longitudeRange(const QList<double> &sortedLongitudes, bool allowWrap);
    /// Valid, with a finite latitude and longitude.
    static bool isUsableCoordinate(const QGeoCoordinate &coordinate);
    /// A longitude brought into [-180, 180).
    static double wrapLongitude(double longitude);

    /// The region that shows every valid coordinate with a margin. `shortestLongitudeSpan`: the
    /// tile map, which may cross the antimeridian when that span is shorter; the edges are then
    /// wrapped into [-180, 180). Otherwise the region runs from the smallest to the largest
    /// longitude and is clamped to [-180, 180]. Invalid without a valid coordinate.
    static QGeoRectangle regionForCoordinates(const QList<QGeoCoordinate> &coordinates, bool shortestLongitudeSpan);
    Q_INVOKABLE QGeoRectangle regionForCoordinateList(const QVariantList &coordinates, bool shortestLongitudeSpan) const;

    /// The part of `area` that `covers` (widgets over a map, in the same pixels) leave visible, as
    /// one rectangle: each cover that overlaps what is left is cut off along the side that keeps
    /// the most of it. When less than `minimumFraction` of the area's width or height would be
    /// left, the whole area (covered or not, a view too small for its widgets).
    static QRectF uncoveredArea(const QRectF &area, const QList<QRectF> &covers, double minimumFraction);
    /// The same for QML: `covers` holds rectangles.
    Q_INVOKABLE QRectF uncoveredMapArea(const QRectF &area, const QVariantList &covers, double minimumFraction) const;
};
