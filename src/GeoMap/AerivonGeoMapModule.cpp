// The native types of the QML module Aerivon.GeoMap: the scene and its camera, the terrain patch
// model with its patch meshes and textures, and the scene items and 3D geometries that stand on
// it. Registered here so that an import finds them without a plugin; the program links this
// library whole so the registration below is always present.

#include "FenceWallGeometry.h"
#include "FlightPathGeometry.h"
#include "GeoMapCamera.h"
#include "GeoMapItem.h"
#include "GeoMapProjectedPath.h"
#include "GeoMapSpriteLayer.h"
#include "GeoScene.h"
#include "PaperPlaneGeometry.h"
#include "PatchGeometry.h"
#include "PatchTextureData.h"
#include "SurfacePatchModel.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlmoduleregistration.h>

extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_GeoMap()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    const char *uri = "Aerivon.GeoMap";
    qmlRegisterType<GeoScene>(uri, 1, 0, "GeoScene");
    qmlRegisterType<GeoMapCamera>(uri, 1, 0, "GeoMapCamera");
    qmlRegisterType<PatchGeometry>(uri, 1, 0, "PatchGeometry");
    qmlRegisterType<PatchTextureData>(uri, 1, 0, "PatchTextureData");
    qmlRegisterType<CheckerboardTextureData>(uri, 1, 0, "CheckerboardTextureData");
    qmlRegisterType<SurfacePatchModel>(uri, 1, 0, "SurfacePatchModel");
    qmlRegisterType<GeoMapItem>(uri, 1, 0, "GeoMapItem");
    qmlRegisterType<GeoMapProjectedPath>(uri, 1, 0, "GeoMapProjectedPath");
    qmlRegisterType<GeoMapSpriteLayer>(uri, 1, 0, "GeoMapSpriteLayer");
    qmlRegisterType<FenceWallGeometry>(uri, 1, 0, "FenceWallGeometry");
    qmlRegisterType<FlightPathGeometry>(uri, 1, 0, "FlightPathGeometry");
    qmlRegisterType<PaperPlaneGeometry>(uri, 1, 0, "PaperPlaneGeometry");
    qmlRegisterModule(uri, 1, 0);
}

namespace AerivonGeoMapModuleDetail {

const QQmlModuleRegistration geoMapRegistration("Aerivon.GeoMap", qml_register_types_Aerivon_GeoMap);

} // namespace AerivonGeoMapModuleDetail
