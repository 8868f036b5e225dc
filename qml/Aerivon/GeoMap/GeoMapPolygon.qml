import QtQuick
import QtQuick.Shapes
import MOX
import Aerivon.GeoMap

// A polygon for display: its outline and fill, draped on the terrain or at the vertices' own
// altitudes, and optionally a translucent wall standing on the terrain along its edges in 3D.
// The vertices are an open ring. The item's origin must be the viewport's top-left corner: the
// outline is drawn in viewport pixels.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var coordinates: []
    property color strokeColor: Aerivon.globalPalette.mapMissionTrajectory
    property real strokeWidth: 3
    property color fillColor: "transparent"
    property real extrudeHeightMeters: 0
    property color extrudeColor: Qt.rgba(strokeColor.r, strokeColor.g, strokeColor.b, 0.25)
    property alias altitudeMode: pathProjector.altitudeMode

    readonly property bool _hasArea: !!coordinates && coordinates.length > 2

    // The ring with its first vertex repeated at the end, so that the open polyline closes.
    function _closedRing() {
        const ring = []
        for (let i = 0; i < coordinates.length; ++i) {
            ring.push(coordinates[i])
        }
        ring.push(coordinates[0])
        return ring
    }

    GeoMapProjectedPath {
        id: pathProjector
        objectName: "geoMapPolygonProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: (root.visible && root._hasArea) ? root._closedRing() : []
    }

    Shape {
        objectName: "geoMapPolygonOutline"
        // A polygon with a vertex behind the eye is not drawn at all.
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
        coordinates: (visible && root._hasArea) ? root.coordinates : []
    }
}
