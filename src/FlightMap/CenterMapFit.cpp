/*
 * Computes the map region that shows a set of coordinates inside the viewport. region() takes the
 * bounds of the usable coordinates in shifted degrees, derives degrees per pixel from the
 * viewport, widens each side by the map pixels beyond it, and shifts back. regionFor() only
 * converts a QML list and passes it on.
 */
#include "CenterMapFit.h"

#include "MapItemGeometry.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Pixels of the map outside the viewport on one side; never negative.
double outside(double pixels)
{
    return std::isfinite(pixels) ? std::max(0.0, pixels) : 0.0;
}

} // namespace

CenterMapFit::CenterMapFit(QObject *parent)
    : QObject(parent)
{
}

QGeoRectangle CenterMapFit::region(const QList<QGeoCoordinate> &coordinates, const QSizeF &mapSize, const QRectF &fitViewport,
                                   bool crossAntimeridian)
{
    // The negated comparisons also reject NaN, which fails every comparison.
    if (!(mapSize.width() > 0) || !(mapSize.height() > 0) || !std::isfinite(mapSize.width()) || !std::isfinite(mapSize.height())) {
        return {};
    }
    // The bounds start at the opposite ends of the shifted range, so the first usable coordinate
    // replaces both.
    double north = 0;
    double south = 180;
    QList<double> longitudes;
    for (const QGeoCoordinate &coordinate : coordinates) {
        if (!MapItemGeometry::isUsableCoordinate(coordinate)) {
            continue;
        }
        const double latitude = coordinate.latitude() + 90.0;
        north = std::max(north, latitude);
        south = std::min(south, latitude);
        longitudes.append(coordinate.longitude() + 180.0);
    }
    if (longitudes.isEmpty()) {
        return {};
    }
    std::sort(longitudes.begin(), longitudes.end());
    // A set across the antimeridian stays narrow when the map can cross it.
    const MapItemGeometry::LongitudeRange range = MapItemGeometry::longitudeRange(longitudes, crossAntimeridian);
    double west = range.west;
    const double span = range.span;
    double east = west + span;

    QRectF viewport = fitViewport;
    if (!viewport.isValid() || !std::isfinite(viewport.width()) || !std::isfinite(viewport.height()) || !std::isfinite(viewport.x())
        || !std::isfinite(viewport.y())) {
        viewport = QRectF(QPointF(0, 0), mapSize);
    }
    // Latitudes 10 to 20 over a viewport 800 pixels high give 0.0125° per pixel; 100 map pixels
    // above it move the north edge to 21.25. A single coordinate has no extent, so its box stays a
    // point.
    const double latitudePerPixel = (north - south) / viewport.height();
    const double longitudePerPixel = span / viewport.width();
    north = std::min(180.0, north + outside(viewport.top()) * latitudePerPixel);
    south = std::max(0.0, south - outside(mapSize.height() - viewport.bottom()) * latitudePerPixel);
    west -= outside(viewport.left()) * longitudePerPixel;
    east += outside(mapSize.width() - viewport.right()) * longitudePerPixel;

    // Margins can push the box past a full turn; it then becomes the whole globe, -180 to 180.
    if (east - west >= 360.0) {
        west = 0;
        east = 360.0;
    } else if (!crossAntimeridian) {
        west = std::max(0.0, west);
        east = std::min(360.0, east);
    }
    double westLongitude = west - 180.0;
    double eastLongitude = east - 180.0;
    // Shifted edges of 359 and 361 are longitudes 179 and 181, and the second must wrap to -179 to
    // be a valid coordinate.
    if (crossAntimeridian && (west < 0 || east > 360.0)) {
        westLongitude = MapItemGeometry::wrapLongitude(westLongitude);
        eastLongitude = MapItemGeometry::wrapLongitude(eastLongitude);
    }
    return QGeoRectangle(QGeoCoordinate(north - 90.0, westLongitude), QGeoCoordinate(south - 90.0, eastLongitude));
}

QGeoRectangle CenterMapFit::regionFor(const QVariantList &coordinates, const QSizeF &mapSize, const QRectF &fitViewport,
                                      bool crossAntimeridian) const
{
    QList<QGeoCoordinate> converted;
    converted.reserve(coordinates.size());
    for (const QVariant &value : coordinates) {
        // An element that holds no coordinate becomes an invalid one, left to the check in
        // region().
        converted.append(value.value<QGeoCoordinate>());
    }
    return region(converted, mapSize, fitViewport, crossAntimeridian);
}
