# Editable map shapes and the geographic bounding cube.
mox_add_sources(
    MOXGeoBoundingCube.h MOXGeoBoundingCube.cpp
    MOXQGeoCoordinate.h MOXQGeoCoordinate.cpp
)
