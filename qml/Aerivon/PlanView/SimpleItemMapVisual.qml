import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A simple mission item on the plan map: its numbered marker (dragging moves the item) and,
// for loiter commands, the loiter circle (red where the item lies below the terrain).
MapItemGroup {
    id: root

    property var missionItem
    property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    readonly property bool _hasCoordinate: missionItem && missionItem.specifiesCoordinate && missionItem.coordinate.isValid

    // Made only for an item that shows a loiter circle: a map circle is a polygon of its own with
    // its outline, and a long mission's plain waypoints would each carry a hidden one.
    Loader {
        active: root._hasCoordinate && root.interactive && root.missionItem.showLoiterRadius
        sourceComponent: Component {
            MapCircle {
                objectName: "simpleItemMapVisual_loiterCircle"
                center: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
                radius: root.missionItem ? Math.abs(root.missionItem.loiterRadius) : 0
                color: "transparent"
                border.width: 2
                border.color: root.missionItem && root.missionItem.terrainCollision ? "red" : "white"
            }
        }
    }

    DraggableMapMarker {
        objectName: "simpleItemMapVisual_marker"
        visible: root._hasCoordinate
        coordinate: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
        label: root.missionItem ? (root.missionItem.isStandaloneCoordinate ? root.missionItem.abbreviation.charAt(0) : root.missionItem.sequenceNumber) : ""
        fillColor: root.missionItem && root.missionItem.terrainCollision ? "#d03030"
                   : (root.missionItem && root.missionItem.isStandaloneCoordinate ? "#7a5bc4" : "#e0882b")
        checked: root.missionItem ? root.missionItem.isCurrentItem : false
        draggable: root.interactive && checked
        onClicked: root.clicked(root.missionItem.sequenceNumber)
        onDragged: function(coordinate) { root.missionItem.coordinate = coordinate }
    }
}
