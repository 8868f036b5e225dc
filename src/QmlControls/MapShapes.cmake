# Editable map shapes and the geographic bounding cube.
mox_add_sources(
    MOXFencePolygon.h MOXFencePolygon.cpp
    MOXGeoBoundingCube.h MOXGeoBoundingCube.cpp
    MOXMapPolygon.h MOXMapPolygon.cpp
    MOXMapPolyline.h MOXMapPolyline.cpp
    MOXQGeoCoordinate.h MOXQGeoCoordinate.cpp
)

# Secrets put on the clipboard (exported signing keys) are wiped by a process-wide object.
mox_add_sources(SecureClipboard.h SecureClipboard.cpp)
