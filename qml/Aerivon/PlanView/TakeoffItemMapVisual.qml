import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A takeoff item on the plan map: the takeoff point ("T") and, when the vehicle is launched
// somewhere else, the launch point. Both can be dragged while the item is current.
MapItemGroup {
    id: root

    property var missionItem
    property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    readonly property bool _current: missionItem ? missionItem.isCurrentItem : false

    DraggableMapMarker {
        objectName: "takeoffItemMapVisual_launch"
        visible: root.missionItem && !root.missionItem.launchTakeoffAtSameLocation && root.missionItem.launchCoordinate.isValid
        coordinate: root.missionItem ? root.missionItem.launchCoordinate : QtPositioning.coordinate()
        label: "L"
        fillColor: "#3a7bd5"
        checked: root._current
        draggable: root.interactive && root._current
        onClicked: root.clicked(root.missionItem.sequenceNumber)
        onDragged: function(coordinate) { root.missionItem.launchCoordinate = coordinate }
    }

    DraggableMapMarker {
        objectName: "takeoffItemMapVisual_takeoff"
        visible: root.missionItem && root.missionItem.specifiesCoordinate && root.missionItem.coordinate.isValid
        coordinate: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
        label: "T"
        fillColor: "#2e9e5b"
        checked: root._current
        draggable: root.interactive && root._current
        onClicked: root.clicked(root.missionItem.sequenceNumber)
        onDragged: function(coordinate) { root.missionItem.coordinate = coordinate }
    }
}
