import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The measuring tool's points on the plan map: round markers "A" and "B" joined by the
// measured path.
MapItemGroup {
    id: root

    property var measurement

    visible: measurement && measurement.active

    MapPolyline {
        objectName: "measurementMapVisuals_path"
        path: root.measurement ? root.measurement.path : []
        line.width: 3
        line.color: "#2fb7ff"
        z: 3
    }
    DraggableMapMarker {
        objectName: "measurementMapVisuals_pointA"
        visible: root.measurement && root.measurement.pointA.isValid
        coordinate: root.measurement ? root.measurement.pointA : QtPositioning.coordinate()
        label: "A"
        fillColor: "#2fb7ff"
        z: 4
    }
    DraggableMapMarker {
        objectName: "measurementMapVisuals_pointB"
        visible: root.measurement && root.measurement.pointB.isValid
        coordinate: root.measurement ? root.measurement.pointB : QtPositioning.coordinate()
        label: "B"
        fillColor: "#2fb7ff"
        z: 4
    }
}
