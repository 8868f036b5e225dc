import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The planned home position ("H"): a click selects the mission start, dragging moves home.
MapItemGroup {
    id: root

    property var missionItem
    property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    DraggableMapMarker {
        objectName: "homePositionMapVisual_marker"
        visible: root.missionItem && root.missionItem.coordinate.isValid
        coordinate: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
        label: "H"
        fillColor: "#1f6fbf"
        checked: root.missionItem ? root.missionItem.isCurrentItem : false
        draggable: root.interactive
        onClicked: root.clicked(0)
        onDragged: function(coordinate) { root.missionItem.coordinate = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude) }
    }
}
