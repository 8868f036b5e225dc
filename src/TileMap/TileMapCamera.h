#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtPositioning/QGeoCoordinate>

/// The camera of the tile map: a centre, a fractional zoom level, a bearing and a viewport, with
/// the Web Mercator (EPSG:3857) conversions between coordinates, world coordinates and screen
/// points. World coordinates are normalised: x from 0 (180 W) to 1 (180 E), y from 0 (north
/// edge, 85.05 N) to 1 (south edge). At zoom z the world is 256 x 2^z logical pixels wide.
/// A bearing of b degrees puts the compass direction b at the top of the viewport.
class TileMapCamera
{
public:
    static constexpr double kTileSize = 256.0;
    static constexpr double kMaxLatitude = 85.05112877980659;

    static QPointF coordinateToWorld(const QGeoCoordinate &coordinate);
    static QPointF coordinateToWorld(double latitude, double longitude);
    static QGeoCoordinate worldToCoordinate(const QPointF &world);
    /// The longitude in [-180, 180).
    static double normalizedLongitude(double longitude);

    void setCenter(const QGeoCoordinate &center);
    void setZoomLevel(double zoomLevel) { _zoomLevel = zoomLevel; }
    void setBearing(double bearing);
    void setViewportSize(const QSizeF &size) { _viewport = size; }

    QGeoCoordinate center() const { return worldToCoordinate(_centerWorld); }
    QPointF centerWorld() const { return _centerWorld; }
    void setCenterWorld(const QPointF &world);
    double zoomLevel() const { return _zoomLevel; }
    double bearing() const { return _bearing; }
    QSizeF viewportSize() const { return _viewport; }
    QPointF viewportCenter() const { return QPointF(_viewport.width() / 2.0, _viewport.height() / 2.0); }

    /// Logical pixels per world unit.
    double scale() const;

    /// The screen point of a world point; the copy of the world nearest to the centre is used.
    QPointF worldToScreen(const QPointF &world) const;
    /// The screen point of a world point as given (no wrapping).
    QPointF worldToScreenUnwrapped(const QPointF &world) const;
    /// The world point under a screen point (x may lie outside 0..1).
    QPointF screenToWorld(const QPointF &point) const;
    QPointF coordinateToScreen(const QGeoCoordinate &coordinate) const;
    QGeoCoordinate screenToCoordinate(const QPointF &point) const;

    /// The world rectangle that holds the whole (rotated) viewport.
    QRectF visibleWorldBounds() const;

    /// Moves the centre so that the world point appears at the screen point.
    void alignWorldToScreen(const QPointF &world, const QPointF &point);

private:
    QPointF _centerWorld = QPointF(0.5, 0.5);
    double _zoomLevel = 2.0;
    double _bearing = 0.0;
    double _sinBearing = 0.0;
    double _cosBearing = 1.0;
    QSizeF _viewport;
};
