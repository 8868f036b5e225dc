// libFuzzer target: GeoJSON coordinates and coordinate arrays in a JSON text.

#include "FuzzSupport.h"
#include "GeoJsonHelper.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Text that fails to parse gives a null document, which becomes an empty object below, so the
    // helpers still run on it.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    QString error;
    QGeoCoordinate coordinate;
    (void) GeoJsonHelper::loadGeoJsonCoordinate(value, false, coordinate, error);
    (void) GeoJsonHelper::loadGeoJsonCoordinate(value, true, coordinate, error);
    // The list, like the error text, is not cleared between the calls, so later ones start with
    // what earlier ones left.
    QVariantList points;
    (void) GeoJsonHelper::loadGeoJsonCoordinateArray(value, points, error);
    if (document.isObject()) {
        // Offers nested arrays too: in {"a": [[8, 47]]} the inner list is reached only through its
        // member.
        for (const QJsonValue &member : document.object()) {
            (void) GeoJsonHelper::loadGeoJsonCoordinateArray(member, points, error);
        }
    }
    return 0;
}
