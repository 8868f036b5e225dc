/*
 * Registers the map providers and building geometries with QML; a static flag makes every call
 * after the first return at once.
 */
#include "OsmQmlTypes.h"

#include <QtQml/QQmlEngine>

#include "CityMapGeometry.h"
#include "OsmParser.h"
#include "Viewer3DMapProvider.h"

void OsmQmlTypes::registerTypes()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    // The two providers can be named in QML but not created there, unlike the geometries.
    registered = true;
    (void) qmlRegisterUncreatableType<Viewer3DMapProvider>("MOX", 1, 0, "Viewer3DMapProvider", QStringLiteral("Base class"));
    (void) qmlRegisterUncreatableType<OsmParser>("MOX", 1, 0, "OsmParser", QString());
    (void) qmlRegisterType<CityMapGeometry>("MOX", 1, 0, "CityMapGeometry");
    (void) qmlRegisterType<CityMapPartGeometry>("MOX", 1, 0, "CityMapPartGeometry");
}
