# The GeoMap views: QML documents of the module Aerivon.GeoMap, whose native half is defined in
# src/GeoMap. That folder includes this file right after creating the module, because the module's
# qmldir is written when the creating folder is done: documents added from a later folder would
# be compiled in but missing from the qmldir. Each document keeps its bare file name as resource
# alias, so it sits beside the qmldir under ":/qml/Aerivon/GeoMap/".

# Shapes, marker input, shadows, fence walls, the vehicle and its trail.
set(mox_geomap_overlay_qml
    GeoMapCircle.qml
    GeoMapDropLine.qml
    GeoMapDropShadow.qml
    GeoMapFenceWall.qml
    GeoMapFlightPath.qml
    GeoMapMarkerMouseArea.qml
    GeoMapVehicleItem.qml)

set(mox_geomap_view_files)
foreach(file IN LISTS mox_geomap_overlay_qml)
    set(path "${CMAKE_CURRENT_LIST_DIR}/${file}")
    set_source_files_properties("${path}" PROPERTIES QT_RESOURCE_ALIAS "${file}")
    list(APPEND mox_geomap_view_files "${path}")
endforeach()
qt_target_qml_sources(MoxGeoMap QML_FILES ${mox_geomap_view_files})
