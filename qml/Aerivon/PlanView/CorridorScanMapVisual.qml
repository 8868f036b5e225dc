import QtQuick
import MOX
import Aerivon.FlightMap

// A corridor scan on the plan map: the corridor band, the path it follows (edited through the
// map polyline visuals while the scan is the current item: drags, splits, tracing, files), the
// transects, entry and exit.
TransectStyleMapVisuals {
    id: root

    areaHandles: false

    MOXMapPolylineVisuals {
        objectName: "corridorVisual_path"
        mapControl: root.map
        mapPolyline: root.missionItem.corridorPolyline
        interactive: root.interactive && root.missionItem.isCurrentItem
        lineColor: "#ffd000"
        lineWidth: 3
    }
}
