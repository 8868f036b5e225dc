#pragma once

// Reads geometry from KML files: every polygon (clockwise, without a closing vertex), every
// line string, or - strictly - a single line-string route with its altitude mode.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>
#include <QtXml/QDomDocument>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(KMLHelperLog)

namespace KMLHelper {

enum AltitudeMode : qint32 {
    ClampToGround = 0,
    Absolute = 1,
    RelativeToGround = 2,
};

struct KMLRoute
{
    QList<QGeoCoordinate> coordinates;
    AltitudeMode altitudeMode = ClampToGround;
};

constexpr qint64 maxRouteFileBytes = 16 * 1024 * 1024;
constexpr qint64 maxRouteWaypoints = 0xFFFE;

bool loadPolygonsFromFile(const QString &kmlFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString, double filterMeters = 5.0);
bool loadPolylinesFromFile(const QString &kmlFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString, double filterMeters = 5.0);
bool loadRouteFromFile(const QString &kmlFile, KMLRoute &route, QString &errorString);

// Internal steps, exposed for tests.
QDomDocument _openKmlFile(const QString &kmlFile, QString &errorString, bool routeImport);
// Strict (every bad tuple fails) when maxWaypoints >= 1, lenient (bad tuples logged and
// skipped) otherwise.
bool _parseCoordinates(const QString &coordinatesString, QList<QGeoCoordinate> &coords, QString &errorString, qint64 maxWaypoints = 0);
void _checkAltitudeMode(const QDomNode &geometryNode, const QString &geometryType, int index);
void _filterVertices(QList<QGeoCoordinate> &vertices, double filterMeters, int minVertices);

} // namespace KMLHelper
