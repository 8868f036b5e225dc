import QtQuick
import QtQuick.Shapes
import MOX
import Aerivon.GeoMap

// A display-only polygon draped on the ground: an outline with an optional translucent fill, and
// a fence wall along it when extrudeHeightMeters is above 0. The item's origin must be the
// viewport's top-left corner: the outline is drawn in viewport pixels.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    // An open ring: the last vertex joins the first.
    property var coordinates: []
    property color strokeColor: Aerivon.globalPalette.mapMissionTrajectory
    property real strokeWidth: 3
    property color fillColor: "transparent"
    property real extrudeHeightMeters: 0
    property color extrudeColor: Qt.rgba(strokeColor.r, strokeColor.g, strokeColor.b, 0.25)
    property alias altitudeMode: pathProjector.altitudeMode

    readonly property bool _hasRing: !!coordinates && coordinates.length >= 3

    GeoMapProjectedPath {
        id: pathProjector
        objectName: "geoMapPolygonProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: (root.visible && root._hasRing) ? root.coordinates.concat([root.coordinates[0]]) : []
    }

    Shape {
        // Drawn only while every vertex projects.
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
        objectName: "geoMapPolygonWall"
        visible: root.visible && root.extrudeHeightMeters > 0
        scene: root.scene
        surfaceModel: root.surfaceModel
        heightAglMeters: root.extrudeHeightMeters
        color: root.extrudeColor
        coordinates: (visible && root._hasRing) ? root.coordinates : []
    }
}
