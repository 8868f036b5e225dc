# Editable map shapes and the geographic bounding cube.
mox_add_sources(
    MOXFencePolygon.h MOXFencePolygon.cpp
    MOXFenceCircle.h
    MOXGeoBoundingCube.h MOXGeoBoundingCube.cpp
    MOXMapCircle.h MOXMapCircle.cpp
    MOXMapShapeSupport.h MOXMapShapeSupport.cpp
    MOXMapPolygon.h MOXMapPolygon.cpp
    MOXMapPolyline.h MOXMapPolyline.cpp
    MOXQGeoCoordinate.h MOXQGeoCoordinate.cpp
)

# Secrets put on the clipboard (exported signing keys) are wiped by a process-wide object.
mox_add_sources(SecureClipboard.h SecureClipboard.cpp)

# Fact metadata of the circle's radius.
qt_add_resources(DroviStationCore "map_shape_facts"
    PREFIX "/json"
    BASE json
    FILES json/MOXMapCircle.Facts.json)
