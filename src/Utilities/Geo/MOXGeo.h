#pragma once

// Geodetic conversions (WGS84: local NED/ENU, UTM/UPS, MGRS, degrees-minutes-seconds text,
// geodesic distance and interpolation) and planar polygon geometry (offsetting, corridor
// buffering, ring joining, line clipping). Stateless free functions, callable from any thread.

#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXGeoLog)

namespace MOXGeo {

// ---- Coordinate conversions ---------------------------------------------------------------

// Local north-east-down offsets (metres) of `coord` from `origin` in the WGS84 local tangent
// plane at the origin. Absent (NaN) altitudes count as 0; equal coordinates give (0, 0, 0).
void convertGeoToNed(const QGeoCoordinate &coord, const QGeoCoordinate &origin, double &x, double &y, double &z);
// Inverse of convertGeoToNed; sets latitude, longitude and the ellipsoidal altitude.
void convertNedToGeo(double x, double y, double z, const QGeoCoordinate &origin, QGeoCoordinate &coord);
// East-north-up offsets in single precision; altitudes are taken as they are (NaN propagates).
QVector3D convertGeoToEnu(const QGeoCoordinate &coord, const QGeoCoordinate &origin);

// UTM (zone 1..60) or UPS (zone 0) easting/northing with the standard zone rules (Norway and
// Svalbard exceptions included). Returns the zone; 0 with the outputs untouched on failure.
// The hemisphere follows from the sign of the latitude.
int convertGeoToUTM(const QGeoCoordinate &coord, double &easting, double &northing);
// Sets latitude and longitude of `coord` (altitude untouched); false on bad input.
bool convertUTMToGeo(double easting, double northing, int zone, bool southhemi, QGeoCoordinate &coord);

// MGRS reference at 1 m precision, e.g. "32TMT 65711 49460"; empty text on failure.
QString convertGeoToMGRS(const QGeoCoordinate &coord);
// The same, and how far (metres on the ground, in any direction) the position may move without
// changing the text: a lower bound from the 1 m square, the latitude band and the zone edges it
// lies in; 0 where none is known (polar regions, failures).
QString convertGeoToMGRS(const QGeoCoordinate &coord, double &unchangedWithinMetres);
// An upper bound of the ground distance between two positions a few kilometres apart at most,
// without a geodesic solution (larger separations give a larger bound, never a smaller one).
double groundDistanceUpperBound(const QGeoCoordinate &from, const QGeoCoordinate &to);
// Accepts the blank-separated form and the compact form; sets latitude and longitude to the
// centre of the referenced square. False when the text is not a valid reference.
bool convertMGRSToGeo(const QString &mgrs, QGeoCoordinate &coord);

// 47.3977 (latitude) -> 47° 23' 51.72" N
QString convertDecimalDegreesToDMS(double value, bool isLatitude);
// Parses "47 23 51.72 N", "N47°23'51.72\"", "-47 23 51.72", "47.3977", ... Returns 0 and
// clears *ok on any error.
double convertDMSToDecimalDegrees(const QString &text, bool isLatitude, bool *ok = nullptr);

// Ellipsoidal (WGS84 geodesic) distance in metres.
double geodesicDistance(const QGeoCoordinate &from, const QGeoCoordinate &to);

// ---- Path and polygon geometry ------------------------------------------------------------

// `numPoints` evenly spaced points along the geodesic from `from` to `to` (inclusive), clamped
// to 2..10000. Altitudes are interpolated linearly (absent when either end has none).
QList<QGeoCoordinate> interpolatePath(const QGeoCoordinate &from, const QGeoCoordinate &to, int numPoints);

// Grows (positive distance) or shrinks (negative) a polygon with mitred corners. Each result
// polygon starts at its vertex nearest to the first input vertex and is not closed. An empty
// list means the polygon vanished or the input was unusable.
QList<QList<QPointF>> offsetPolygon(const QList<QPointF> &polygon, double distance);

// Shifts a polyline sideways: positive distances to the left of the direction of travel.
// A closed, simple ring (last point == first) is offset as a polygon and returned closed.
// Empty on failure.
QList<QPointF> offsetPolyline(const QList<QPointF> &polyline, double distance);

// Corridor of half-width `distance` around a polyline (butt ends); a closed outline gives a
// band (outer and inner ring). Polygons are sorted by area, largest first.
QList<QList<QPointF>> bufferPolyline(const QList<QPointF> &polyline, double distance);

// Joins an outline and its holes into one ring through the outline's first vertex.
QList<QPointF> _corridorHelper(const QList<QList<QPointF>> &polygons);

// For each line, the pieces of it that lie inside (or on the border of) the polygon.
QList<QList<QLineF>> _polygonHelper(const QList<QLineF> &lines, const QList<QPointF> &polygon);

} // namespace MOXGeo
