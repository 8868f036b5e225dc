// The native types of the QML module Aerivon.FlightMap (the tile map and its map items) and of
// Aerivon.MOXMapEngineManager. The FlightMap module's qmldir and QML files are compiled-in
// resources; its native types are registered here so that an import finds them without a
// plugin.

#include "MOXCachedTileSet.h"
#include "MOXMapEngineManager.h"
#include "MapItemBase.h"
#include "MapQuickItem.h"
#include "MapShapeItems.h"
#include "MapType.h"
#include "MissionMarkerLayer.h"
#include "TileMapItem.h"
#include "VehicleMarker.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlmoduleregistration.h>

// Registers the map types under version 1.0 of their URI. The function has C linkage and is
// exported, so it can be reached by name as well as through the registration object below; the
// static flag lets the first call register and turns each later one into a no-op.
extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_FlightMap()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    const char *uri = "Aerivon.FlightMap";
    // The last argument is the name QML code writes, which may differ from the C++ class:
    // TileMapItem is written TileMap.
    qmlRegisterType<TileMapItem>(uri, 1, 0, "TileMap");
    qmlRegisterType<MapQuickItem>(uri, 1, 0, "MapQuickItem");
    qmlRegisterType<MapPolyline>(uri, 1, 0, "MapPolyline");
    qmlRegisterType<MapSegmentLines>(uri, 1, 0, "MapSegmentLines");
    qmlRegisterType<MapPolygon>(uri, 1, 0, "MapPolygon");
    qmlRegisterType<MapCircle>(uri, 1, 0, "MapCircle");
    qmlRegisterType<MapRectangle>(uri, 1, 0, "MapRectangle");
    qmlRegisterType<MapItemGroup>(uri, 1, 0, "MapItemGroup");
    qmlRegisterType<MissionMarkerLayer>(uri, 1, 0, "MissionMarkerLayer");
    qmlRegisterType<VehicleMarker>(uri, 1, 0, "VehicleMarker");
    // QML cannot create these types, and an attempt reports the given text. Registering them still
    // lets QML name them, for example as the type of a property that holds an object made in C++.
    qmlRegisterUncreatableType<MapItemBase>(uri, 1, 0, "MapItemBase", QStringLiteral("The base of map items"));
    qmlRegisterUncreatableType<MapType>(uri, 1, 0, "MapType", QStringLiteral("Map types come from TileMap.supportedMapTypes"));
    qmlRegisterUncreatableType<MapLineStyle>(uri, 1, 0, "MapLineStyle", QStringLiteral("The line or border of a map shape"));
    qmlRegisterModule(uri, 1, 0);
}

extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_MOXMapEngineManager()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    const char *uri = "Aerivon.MOXMapEngineManager";
    qmlRegisterUncreatableType<MOXMapEngineManager>(uri, 1, 0, "MOXMapEngineManager", QStringLiteral("Reference only"));
    qmlRegisterUncreatableType<MOXCachedTileSet>(uri, 1, 0, "MOXCachedTileSet", QStringLiteral("Made by the offline map manager"));
    qmlRegisterModule(uri, 1, 0);
}

namespace AerivonFlightMapModuleDetail {

// Constructed during static initialisation, these objects tell the QML engine which function to
// run when a URI is imported. Each URI must stay equal to the one used inside its function.
const QQmlModuleRegistration flightMapRegistration("Aerivon.FlightMap", qml_register_types_Aerivon_FlightMap);
const QQmlModuleRegistration mapEngineManagerRegistration("Aerivon.MOXMapEngineManager", qml_register_types_Aerivon_MOXMapEngineManager);

} // namespace AerivonFlightMapModuleDetail
