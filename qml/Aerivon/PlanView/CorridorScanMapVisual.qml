import QtQuick
import MOX
import Aerivon.FlightMap

// A corridor scan on the plan map: the corridor band, the path it follows (with drag handles),
// the transects, entry and exit.
TransectStyleMapVisuals {
    id: root

    areaHandles: false

    MapPolyline {
        objectName: "corridorVisual_path"
        path: root.missionItem.corridorPolyline.path
        line.color: "#ffd000"
        line.width: 3
    }
    PatternVertexHandles {
        visible: root.interactive
        shape: root.missionItem.corridorPolyline
        map: root.map
    }
}
