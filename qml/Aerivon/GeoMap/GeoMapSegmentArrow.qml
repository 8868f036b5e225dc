import QtQuick
import QtPositioning
import Aerivon.GeoMap

// The direction of travel on one segment: a chevron at `fraction` of the segment's on-screen
// length, turned along the projected segment (so it follows a rotated map), hidden while either
// end is off the projection.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var fromCoord: QtPositioning.coordinate()
    property var toCoord: QtPositioning.coordinate()
    property real fraction: 0.75

    readonly property bool _ready: segmentPath.projected && segmentPath.screenPoints.length > 1
    readonly property point _p0: _ready ? segmentPath.screenPoints[0] : Qt.point(0, 0)
    readonly property point _p1: _ready ? segmentPath.screenPoints[1] : Qt.point(0, 0)

    GeoMapProjectedPath {
        id: segmentPath
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinates: [root.fromCoord, root.toCoord]
    }

    GeoMapMissionArrow {
        objectName: "geoMapSegmentChevron"
        visible: root._ready
        screenPoint: root._ready ? Qt.point(root._p0.x + (root._p1.x - root._p0.x) * root.fraction,
                                            root._p0.y + (root._p1.y - root._p0.y) * root.fraction)
                                 : Qt.point(0, 0)
        heading: root._ready ? Math.atan2(root._p1.x - root._p0.x, -(root._p1.y - root._p0.y)) * 180 / Math.PI : 0
    }
}
