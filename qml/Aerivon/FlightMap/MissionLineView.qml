import QtQuick
import MOX
import Aerivon.FlightMap

// The lines of a mission: one per flight path segment (the model), red where the segment runs
// into terrain. Long segments follow the great circle in parts so that they bend like the
// path the vehicle flies.
MapItemView {
    id: root

    delegate: MapPolyline {
        required property var object
        objectName: "missionLine"
        // A model built in steps shows its lines once complete: each frame with lines still
        // arriving would otherwise redraw all of them.
        visible: !root.model || (root.model.complete !== false)
        path: MapItemGeometry.segmentPathList(object.coordinate1, object.coordinate2)
        line.width: 3
        line.color: object.terrainCollision ? "red" : Aerivon.globalPalette.mapMissionTrajectory
        z: Aerivon.zOrderWaypointLines
    }
}
