// libFuzzer target: a KML file read as polygons, polylines and as a route.

#include "FuzzSupport.h"
#include "KMLHelper.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeFile(QStringLiteral("input.kml"), data, size);
    QString error;
    QList<QList<QGeoCoordinate>> shapes;
    (void) KMLHelper::loadPolygonsFromFile(path, shapes, error);
    (void) KMLHelper::loadPolylinesFromFile(path, shapes, error, 0);
    KMLHelper::KMLRoute route;
    (void) KMLHelper::loadRouteFromFile(path, route, error);
    return 0;
}
