# Editable map shapes and the geographic bounding cube. They hold facts and the mission items,
# the geofence and the vehicle (its orbit circle) hand them to QML, so they are built at the
# vehicle's layer, below the mission code and the vehicle, into a library of their own. Their QML
# types stay in the module "MOX" (MapShapeQmlTypes.h).
mox_add_core_layer_library(MoxMapShapes
    MOXFencePolygon.h MOXFencePolygon.cpp
    MOXFenceCircle.h
    MOXGeoBoundingCube.h MOXGeoBoundingCube.cpp
    MOXMapCircle.h MOXMapCircle.cpp
    MOXMapShapeSupport.h MOXMapShapeSupport.cpp
    MOXMapPolygon.h MOXMapPolygon.cpp
    MOXMapPolyline.h MOXMapPolyline.cpp
    MOXQGeoCoordinate.h MOXQGeoCoordinate.cpp
)
# The facts and their metadata, the geo, JSON and shape-file helpers, the operator's messages, and
# the application's signal compression (the polyline's path changes are compressed).
target_include_directories(MoxMapShapes PRIVATE
    "${PROJECT_SOURCE_DIR}/src/FactSystem"
    "${PROJECT_SOURCE_DIR}/src/Utilities/Geo"
    "${PROJECT_SOURCE_DIR}/src/Utilities/JsonParsing"
    "${PROJECT_SOURCE_DIR}/src/Utilities/Platform"
    "${PROJECT_SOURCE_DIR}/src/Utilities/Shape"
    "${PROJECT_SOURCE_DIR}/src/Utilities/Signals"
    "${PROJECT_SOURCE_DIR}/src/Utilities/MOXCommandLineParser"
    "${PROJECT_SOURCE_DIR}/src/MOXApplication")
target_link_libraries(MoxMapShapes PUBLIC MoxQmlBase Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Positioning)

mox_add_sources(MapShapeQmlTypes.h)

# Secrets put on the clipboard (exported signing keys) are wiped by a process-wide object.
mox_add_sources(SecureClipboard.h SecureClipboard.cpp)

# Fact metadata of the circle's radius.
qt_add_resources(DroviStationCore "map_shape_facts"
    PREFIX "/json"
    BASE json
    FILES json/MOXMapCircle.Facts.json)
