import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The rally points on the plan map ("R"): a click makes a point current; on the rally layer
// the current point can be dragged (its altitude stays).
MapItemGroup {
    id: root

    property var rallyPointController
    property bool interactive: false

    MapItemView {
        // One marker per point index, so that a drag survives the list updates it causes.
        model: root.rallyPointController ? root.rallyPointController.count : 0
        delegate: DraggableMapMarker {
            required property int index
            readonly property var _point: root.rallyPointController.pointList[index]
            objectName: "rallyPointMapVisuals_point"
            coordinate: _point ? QtPositioning.coordinate(_point.latitude, _point.longitude) : QtPositioning.coordinate()
            label: "R"
            fillColor: "#8a4fd1"
            checked: root.interactive && root.rallyPointController.currentIndex === index
            draggable: checked
            onClicked: root.rallyPointController.currentIndex = index
            onDragged: function(coordinate) { root.rallyPointController.movePoint(index, coordinate) }
        }
    }
}
