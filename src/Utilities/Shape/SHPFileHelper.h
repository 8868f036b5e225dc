#pragma once

// Reads polygons and polylines from ESRI shapefiles. The ".prj" companion decides the
// coordinate system: WGS84 geographic is used as is, WGS84 UTM is converted, anything else is
// refused. All file access goes through read-only hooks on QFile, so nothing is ever written.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"

#include <shapefil.h>

MOX_DECLARE_LOGGING_CATEGORY(SHPFileHelperLog)


namespace SHPFileHelper {

bool loadPolygonsFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polygons, QString &errorString, double filterMeters = 5.0);
bool loadPolylinesFromFile(const QString &shpFile, QList<QList<QGeoCoordinate>> &polylines, QString &errorString, double filterMeters = 5.0);

// Internal steps, exposed for tests. Zone 0 means geographic WGS84.
bool _validateProjection(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString);
SHPHandle _openShapeFile(const QString &shpFile, int &utmZone, bool &utmSouthernHemisphere, QString &errorString);

} // namespace SHPFileHelper
