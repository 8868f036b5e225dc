import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Drag handles on the vertices of a map polygon or polyline (MOXMapPolygon, MOXMapPolyline);
// dropping a handle moves its vertex. Declare inside a map item group of the map.
MapItemGroup {
    id: root

    required property var shape
    required property var map

    Repeater {
        model: root.shape ? root.shape.path : []

        MapQuickItem {
            id: handle
            required property var modelData
            required property int index
            coordinate: modelData
            anchorPoint.x: marker.width / 2
            anchorPoint.y: marker.height / 2
            sourceItem: Rectangle {
                id: marker
                width: ScreenTools.defaultFontPixelHeight * 1.2
                height: width
                radius: width / 2
                color: dragArea.pressed ? "#ffffff" : "#c0ffffff"
                border.color: "#2060c0"
                border.width: 2

                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    preventStealing: true
                    onPositionChanged: function(mouse) {
                        if (!pressed || !root.map) {
                            return
                        }
                        var point = mapToItem(root.map, mouse.x, mouse.y)
                        var coordinate = root.map.toCoordinate(Qt.point(point.x, point.y), false)
                        if (coordinate.isValid) {
                            root.shape.adjustVertex(handle.index, coordinate)
                        }
                    }
                }
            }
        }
    }
}
