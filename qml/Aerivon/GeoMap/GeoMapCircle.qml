import QtQuick
import QtQuick.Shapes
import MOX
import Aerivon.GeoMap

// The outline of a circle on the map, draped on the terrain or level at the centre's altitude,
// projected to the screen again whenever the camera or the scene changes. A positive
// extrudeHeightMeters raises a fence wall along it. The item's origin must be the viewport's
// top-left corner: the outline is drawn in viewport pixels.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var center
    property real radiusMeters: 0
    property color strokeColor: Aerivon.globalPalette.mapMissionTrajectory
    property real strokeWidth: 3
    property color fillColor: "transparent"
    property real extrudeHeightMeters: 0
    property color extrudeColor: Qt.rgba(strokeColor.r, strokeColor.g, strokeColor.b, 0.25)
    property alias altitudeMode: pathProjector.altitudeMode

    readonly property bool _hasRing: !!center && center.isValid && radiusMeters > 0

    GeoMapProjectedPath {
        id: pathProjector
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: (root.visible && root._hasRing) ? circleCoordinates(root.center, root.radiusMeters) : []
    }

    Shape {
        // A ring that does not project whole (a rim point behind the eye) is not drawn at all.
        visible: pathProjector.projected

        ShapePath {
            strokeColor: root.strokeColor
            strokeWidth: root.strokeWidth
            fillColor: root.fillColor

            PathPolyline {
                path: pathProjector.screenPoints
            }
        }
    }

    GeoMapFenceWall {
        id: wallItem
        objectName: "geoMapCircleWall"
        visible: root.visible && root.extrudeHeightMeters > 0
        scene: root.scene
        surfaceModel: root.surfaceModel
        heightAglMeters: root.extrudeHeightMeters
        color: root.extrudeColor
        coordinates: (visible && root._hasRing) ? pathProjector.circleCoordinates(root.center, root.radiusMeters) : []
    }
}
