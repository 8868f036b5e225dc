import QtQuick

// A layer over the fly view's widgets (above the map and the widgets, hidden with them in
// full-screen video) where a vendor build adds controls of its own by replacing this file. It
// learns where the fly view's widgets are (`occluders`, widget-layer coordinates) and which map
// it sits on (`mapControl`: the 2D map or the GeoMap adapter), and tells the map which rectangles
// its own controls cover (`customOccluders`, same coordinates). This one adds nothing.
Item {
    id: control
    objectName: "flyView_customLayer"

    property var occluders: null
    property var mapControl: null
    property var customOccluders: []
}
