import QtQuick
import MOX
import Aerivon.FlightMap

// The lines of a mission: one per flight path segment of the model, red where the segment runs
// into terrain, all drawn as one map item. Long segments follow the great circle in parts so
// that they bend like the path the vehicle flies.
MapSegmentLines {
    objectName: "missionLines"
    lineWidth: 3
    color: Aerivon.globalPalette.mapMissionTrajectory
    alertColor: "red"
    alertProperty: "terrainCollision"
    greatCircle: true
    z: Aerivon.zOrderWaypointLines
}
