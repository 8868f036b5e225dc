/*
 * Converts between geographic coordinates, normalised world points and screen points, and keeps
 * the camera state these conversions depend on. Going to the screen takes the offset from the
 * centre, scales it, rotates it by minus the bearing and adds half the viewport; screenToWorld()
 * undoes these steps in reverse order. Results therefore depend on the zoom, bearing and viewport
 * set at the time of the call.
 */
#include "TileMapCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QPointF TileMapCamera::coordinateToWorld(const QGeoCoordinate &coordinate)
{
    return coordinateToWorld(coordinate.latitude(), coordinate.longitude());
}

QPointF TileMapCamera::coordinateToWorld(double latitude, double longitude)
{
    // The projection runs to infinity at the poles, so the latitude is cut at the limit first.
    // Latitude 0 gives y = 0.5, and 90 gives the same y as the limit, about 0.
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0;
    const double y = 0.5 - (std::log(std::tan((std::numbers::pi / 4.0) + (lat / 2.0))) / (2.0 * std::numbers::pi));
    return QPointF(x, y);
}

QGeoCoordinate TileMapCamera::worldToCoordinate(const QPointF &world)
{
    const double longitude = normalizedLongitude((world.x() * 360.0) - 180.0);
    const double y = std::clamp(world.y(), 0.0, 1.0);
    const double latitude = (2.0 * std::atan(std::exp((0.5 - y) * 2.0 * std::numbers::pi)) - (std::numbers::pi / 2.0)) * 180.0 / std::numbers::pi;
    return QGeoCoordinate(latitude, longitude);
}

double TileMapCamera::normalizedLongitude(double longitude)
{
    if (!std::isfinite(longitude)) {
        return longitude;
    }
    // fmod keeps the sign of its input, hence the correction: -190 gives -10, then 350, and
    // returns 170.
    double value = std::fmod(longitude + 180.0, 360.0);
    if (value < 0.0) {
        value += 360.0;
    }
    return value - 180.0;
}

void TileMapCamera::setCenter(const QGeoCoordinate &center)
{
    setCenterWorld(coordinateToWorld(center));
}

void TileMapCamera::setCenterWorld(const QPointF &world)
{
    // The world repeats in x but ends in y, so x wraps (1.25 becomes 0.25) and y is clamped.
    double x = std::fmod(world.x(), 1.0);
    if (x < 0.0) {
        x += 1.0;
    }
    _centerWorld = QPointF(x, std::clamp(world.y(), 0.0, 1.0));
}

void TileMapCamera::setBearing(double bearing)
{
    double value = std::fmod(bearing, 360.0);
    if (value < 0.0) {
        value += 360.0;
    }
    _bearing = value;
    const double radians = value * std::numbers::pi / 180.0;
    // Kept with the bearing so that converting many points needs no trigonometry; both must change
    // whenever _bearing does.
    _sinBearing = std::sin(radians);
    _cosBearing = std::cos(radians);
}

double TileMapCamera::scale() const
{
    return kTileSize * std::exp2(_zoomLevel);
}

QPointF TileMapCamera::worldToScreenUnwrapped(const QPointF &world) const
{
    const double s = scale();
    const double dx = (world.x() - _centerWorld.x()) * s;
    const double dy = (world.y() - _centerWorld.y()) * s;
    // Rotation by -bearing.
    const double rx = (dx * _cosBearing) + (dy * _sinBearing);
    const double ry = (-dx * _sinBearing) + (dy * _cosBearing);
    return QPointF(rx + (_viewport.width() / 2.0), ry + (_viewport.height() / 2.0));
}

QPointF TileMapCamera::worldToScreen(const QPointF &world) const
{
    double dx = world.x() - _centerWorld.x();
    // Rounding picks the nearest copy of the world. With the centre at 0.95 and a point at 0.05,
    // dx goes from -0.9 to 0.1, just to the right.
    dx -= std::round(dx);
    return worldToScreenUnwrapped(QPointF(_centerWorld.x() + dx, world.y()));
}

QPointF TileMapCamera::screenToWorld(const QPointF &point) const
{
    const double s = scale();
    const double px = point.x() - (_viewport.width() / 2.0);
    const double py = point.y() - (_viewport.height() / 2.0);
    // Rotation by +bearing.
    const double dx = (px * _cosBearing) - (py * _sinBearing);
    const double dy = (px * _sinBearing) + (py * _cosBearing);
    return QPointF(_centerWorld.x() + (dx / s), _centerWorld.y() + (dy / s));
}

QPointF TileMapCamera::coordinateToScreen(const QGeoCoordinate &coordinate) const
{
    return worldToScreen(coordinateToWorld(coordinate));
}

QGeoCoordinate TileMapCamera::screenToCoordinate(const QPointF &point) const
{
    return worldToCoordinate(screenToWorld(point));
}

QRectF TileMapCamera::visibleWorldBounds() const
{
    const double s = scale();
    const double hw = _viewport.width() / 2.0;
    const double hh = _viewport.height() / 2.0;
    // Half extents of the box around the turned viewport: 800 x 600 at bearing 90 gives 300 / s by
    // 400 / s.
    const double ex = ((hw * std::abs(_cosBearing)) + (hh * std::abs(_sinBearing))) / s;
    const double ey = ((hw * std::abs(_sinBearing)) + (hh * std::abs(_cosBearing))) / s;
    return QRectF(_centerWorld.x() - ex, _centerWorld.y() - ey, 2.0 * ex, 2.0 * ey);
}

void TileMapCamera::alignWorldToScreen(const QPointF &world, const QPointF &point)
{
    const QPointF under = screenToWorld(point);
    double dx = world.x() - under.x();
    // Takes the short way across the antimeridian: 0.02 against 1.01 moves the centre by 0.01
    // instead of -0.99.
    dx -= std::round(dx);
    setCenterWorld(QPointF(_centerWorld.x() + dx, _centerWorld.y() + (world.y() - under.y())));
}
