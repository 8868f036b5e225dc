#pragma once

// Coordinates as JSON number arrays, latitude first: [lat, lon] or [lat, lon, alt]. A JSON null
// reads as NaN. Arrays of vertices never carry altitudes.

#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GeoJsonHelperLog)

namespace GeoJsonHelper {

bool loadGeoJsonCoordinate(const QJsonValue &jsonValue, bool altitudeRequired, QGeoCoordinate &coordinate, QString &errorString);
void saveGeoJsonCoordinate(const QGeoCoordinate &coordinate, bool writeAltitude, QJsonValue &jsonValue);

bool loadGeoJsonCoordinateArray(const QJsonValue &jsonValue, QVariantList &rgVarPoints, QString &errorString);
void saveGeoJsonCoordinateArray(const QVariantList &rgVarPoints, QJsonValue &jsonValue);

} // namespace GeoJsonHelper
