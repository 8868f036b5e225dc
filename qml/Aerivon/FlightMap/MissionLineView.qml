import QtQuick
import MOX
import Aerivon.FlightMap

// The lines of a mission: one per flight path segment of the model (or of a stepwise view of it), red where the segment runs
// into terrain, all drawn as one map item. Long segments follow the great circle in parts so
// that they bend like the path the vehicle flies.
MapSegmentLines {
    objectName: "missionLines"
    // A model built in steps shows its lines once complete: each frame with lines still
    // arriving would otherwise draw all of them again.
    visible: !model || (model.complete !== false)
    lineWidth: 3
    color: Aerivon.globalPalette.mapMissionTrajectory
    alertColor: "red"
    alertProperty: "terrainCollision"
    greatCircle: true
    z: Aerivon.zOrderWaypointLines
}
