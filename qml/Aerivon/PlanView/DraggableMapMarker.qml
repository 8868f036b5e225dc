import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A round marker on the plan map with a short label. A label wider than the disc (a four-digit
// item number) stretches it into a pill so that the whole label shows. A click selects it; while
// draggable, dragging it reports the coordinate under the marker's centre on every move.
MapQuickItem {
    id: marker

    property string label: ""
    property color fillColor: "#e0882b"
    property color labelColor: "white"
    property bool checked: false
    property bool draggable: false
    property real size: ScreenTools.defaultFontPixelHeight * 1.5

    signal clicked()
    signal dragged(var coordinate)
    signal dragFinished()
    signal doubleClicked()

    anchorPoint.x: dot.width / 2
    anchorPoint.y: dot.height / 2
    z: checked ? 3 : 2

    sourceItem: Rectangle {
        id: dot
        objectName: "draggableMapMarker_dot"
        // The label keeps the room of the widest border on both sides, plus a little air.
        width: Math.max(marker.size, Math.ceil(labelText.implicitWidth) + 2 * 3 + marker.size * 0.1)
        height: marker.size
        radius: height / 2
        color: marker.fillColor
        border.color: marker.checked ? "white" : "#202020"
        border.width: marker.checked ? 3 : 1

        Text {
            id: labelText
            objectName: "draggableMapMarker_label"
            anchors.centerIn: parent
            text: marker.label
            color: marker.labelColor
            font.bold: true
            font.pixelSize: Math.max(8, marker.size * 0.5)
        }

        MouseArea {
            id: dragArea
            anchors.fill: parent
            preventStealing: true
            cursorShape: marker.draggable ? Qt.SizeAllCursor : Qt.PointingHandCursor

            property point _pressOffset: Qt.point(0, 0)
            property bool _moved: false

            onPressed: function(mouse) {
                _pressOffset = Qt.point(mouse.x - marker.anchorPoint.x, mouse.y - marker.anchorPoint.y)
                _moved = false
            }
            onPositionChanged: function(mouse) {
                if (!marker.draggable || !marker.map) {
                    return
                }
                var centre = mapToItem(marker.map, mouse.x - _pressOffset.x, mouse.y - _pressOffset.y)
                var coordinate = marker.map.toCoordinate(centre, false)
                if (coordinate.isValid) {
                    _moved = true
                    marker.dragged(coordinate)
                }
            }
            onReleased: if (_moved) marker.dragFinished()
            onClicked: if (!_moved) marker.clicked()
            onDoubleClicked: marker.doubleClicked()
        }
    }
}
