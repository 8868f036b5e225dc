import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap

// A chevron on a line showing its direction, at a quarter (1), half (2) or three quarters (3)
// of the way, turned to the bearing the great circle has there. Hidden while the line is
// shorter on screen than the chevron is wide.
MapQuickItem {
    id: root

    property var map
    property var fromCoord: QtPositioning.coordinate()
    property var toCoord: QtPositioning.coordinate()
    property int arrowPosition: 1
    property color color: "white"
    property real arrowSize: 15

    readonly property bool _valid: fromCoord.isValid && toCoord.isValid
    readonly property real _distance: _valid ? fromCoord.distanceTo(toCoord) : 0
    readonly property var _position: _valid ? fromCoord.atDistanceAndAzimuth(_distance / 4 * arrowPosition, fromCoord.azimuthTo(toCoord))
                                            : QtPositioning.coordinate()
    readonly property real heading: _valid ? _position.azimuthTo(toCoord) : 0
    property real _screenLength: 0

    // One stroke of the chevron, leaning left (side -1) or right (1).
    component Stroke: Rectangle {
        property int side: 1
        width: Math.SQRT2 * root.arrowSize
        height: 2
        color: root.color
        antialiasing: true
        x: root.arrowSize / 2 * (1 + side) + root.arrowSize / 2 - width / 2
        y: root.arrowSize / 2 - height / 2
        rotation: side * 45
    }

    function _updateScreenLength() {
        if (!map || !_valid) {
            _screenLength = 0
            return
        }
        const a = map.fromCoordinate(fromCoord, false)
        const b = map.fromCoordinate(toCoord, false)
        _screenLength = Math.hypot(b.x - a.x, b.y - a.y)
    }

    coordinate: _position
    visible: _valid && _screenLength >= arrowSize * 2
    anchorPoint: Qt.point(arrowSize, arrowSize / 2)
    z: Aerivon.zOrderWaypointLines + 1

    on_ValidChanged: _updateScreenLength()
    on_DistanceChanged: _updateScreenLength()
    onMapChanged: _updateScreenLength()
    Component.onCompleted: _updateScreenLength()
    Connections {
        target: root.map
        ignoreUnknownSignals: true
        function onZoomLevelChanged() { root._updateScreenLength() }
        function onMapReadyChanged() { root._updateScreenLength() }
        function onWidthChanged() { root._updateScreenLength() }
    }

    sourceItem: Item {
        objectName: "mapLineArrow_chevron"
        width: root.arrowSize * 2
        height: root.arrowSize
        rotation: root.heading - (root.map ? root.map.bearing : 0)

        // Two strokes meeting at the top centre.
        Stroke { side: -1 }
        Stroke { side: 1 }
    }
}
