/*
 * Converts between QGeoCoordinate and JSON arrays, for single coordinates and for vertex lists.
 * The list functions call the single ones with altitude turned off, so both share one layout and
 * one set of checks. Loaders return false and leave a translated message in errorString; savers
 * check nothing and report nothing.
 */
#include "GeoJsonHelper.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(GeoJsonHelperLog, "Utilities.GeoJsonHelper")

namespace GeoJsonHelperDetail {

double numberOrNaN(const QJsonValue &value)
{
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("GeoJsonHelper", text);
}

} // namespace GeoJsonHelperDetail

namespace GeoJsonHelper {

// The output coordinate is written only after all checks have passed, so a failed load leaves it
// as it was. errorString is not cleared on success.
bool loadGeoJsonCoordinate(const QJsonValue &jsonValue, bool altitudeRequired, QGeoCoordinate &coordinate, QString &errorString)
{
    if (!jsonValue.isArray()) {
        errorString = GeoJsonHelperDetail::tr("value for coordinate is not array");
        return false;
    }
    const QJsonArray array = jsonValue.toArray();
    const int required = altitudeRequired ? 3 : 2;
    // The count must match exactly: [47.4, 8.5, 488] is refused when no altitude is asked for, and
    // [47.4, 8.5] when one is.
    if (array.count() != required) {
        errorString = GeoJsonHelperDetail::tr("Coordinate array must contain %1 values").arg(required);
        return false;
    }
    for (const QJsonValue &element : array) {
        if (!element.isDouble() && !element.isNull()) {
            errorString = GeoJsonHelperDetail::tr("Coordinate array may only contain double values, found: %1").arg(static_cast<int>(element.type()));
            return false;
        }
    }

    // A null stands for a position not set; a number must be one on Earth.
    const double latitude = GeoJsonHelperDetail::numberOrNaN(array.at(0));
    const double longitude = GeoJsonHelperDetail::numberOrNaN(array.at(1));
    if (!std::isnan(latitude) && !(std::abs(latitude) <= 90.0)) {
        errorString = GeoJsonHelperDetail::tr("Coordinate latitude %1 is not from -90 to 90").arg(MOXNumberText::significant(latitude, QLocale::FloatingPointShortest));
        return false;
    }
    if (!std::isnan(longitude) && !(std::abs(longitude) <= 180.0)) {
        errorString = GeoJsonHelperDetail::tr("Coordinate longitude %1 is not from -180 to 180").arg(MOXNumberText::significant(longitude, QLocale::FloatingPointShortest));
        return false;
    }
    // Starting from a fresh object keeps an altitude already held by the caller's coordinate from
    // surviving a two-value load.
    coordinate = QGeoCoordinate();
    coordinate.setLatitude(latitude);
    coordinate.setLongitude(longitude);
    if (altitudeRequired) {
        coordinate.setAltitude(GeoJsonHelperDetail::numberOrNaN(array.at(2)));
    }
    return true;
}

// An altitude that was never set is NaN, which Qt writes as null in JSON text and the loader reads
// back as NaN.
void saveGeoJsonCoordinate(const QGeoCoordinate &coordinate, bool writeAltitude, QJsonValue &jsonValue)
{
    QJsonArray array{coordinate.latitude(), coordinate.longitude()};
    if (writeAltitude) {
        array.append(coordinate.altitude());
    }
    jsonValue = array;
}

bool loadGeoJsonCoordinateArray(const QJsonValue &jsonValue, QVariantList &rgVarPoints, QString &errorString)
{
    if (!jsonValue.isArray()) {
        errorString = GeoJsonHelperDetail::tr("value for coordinate array is not array");
        return false;
    }
    // Cleared only once the value is known to be an array. If an element then fails, the points
    // before it stay in the list.
    rgVarPoints.clear();
    const QJsonArray array = jsonValue.toArray();
    for (const QJsonValue &element : array) {
        QGeoCoordinate coordinate;
        if (!loadGeoJsonCoordinate(element, false, coordinate, errorString)) {
            return false;
        }
        rgVarPoints.append(QVariant::fromValue(coordinate));
    }
    return true;
}

void saveGeoJsonCoordinateArray(const QVariantList &rgVarPoints, QJsonValue &jsonValue)
{
    QJsonArray array;
    for (const QVariant &point : rgVarPoints) {
        const QGeoCoordinate coordinate = point.value<QGeoCoordinate>();
        QJsonValue value;
        saveGeoJsonCoordinate(coordinate, false, value);
        array.append(value);
    }
    jsonValue = array;
}

} // namespace GeoJsonHelper
