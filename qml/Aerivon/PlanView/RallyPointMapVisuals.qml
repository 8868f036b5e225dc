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
        model: root.rallyPointController ? root.rallyPointController.points : null
        delegate: DraggableMapMarker {
            required property var object
            readonly property var _point: object
            objectName: "rallyPointMapVisuals_point"
            coordinate: _point ? QtPositioning.coordinate(_point.coordinate.latitude, _point.coordinate.longitude) : QtPositioning.coordinate()
            label: "R"
            fillColor: "#8a4fd1"
            checked: root.interactive && root.rallyPointController.currentRallyPoint === _point
            draggable: checked
            onClicked: root.rallyPointController.currentRallyPoint = _point
            // Only the position moves; the point keeps its altitude.
            onDragged: function(coordinate) { _point.coordinate = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, _point.coordinate.altitude) }
        }
    }
}
