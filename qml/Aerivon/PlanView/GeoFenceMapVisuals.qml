import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The geofence on the plan map: inclusion shapes with an orange border, exclusion shapes
// filled orange, and the breach return point. On the fence layer the shape made interactive
// is edited through the map shape visuals (polygon: vertex and centre drags, split markers,
// the vertex menu, the editing toolbar with tracing; circle: centre and radius handles); the
// breach return point can be dragged. The circular fence that the vehicle's parameters set is
// drawn around home.
MapItemGroup {
    id: root

    property var geoFenceController
    property bool interactive: false
    /// Centre of the vehicle's parameter circular fence (the planned or the vehicle's home).
    property var homePosition: QtPositioning.coordinate()

    readonly property color _fenceColor: "#f08a24"
    readonly property real _paramCircleRadius: root.geoFenceController ? root.geoFenceController.paramCircularFence : 0

    MapCircle {
        objectName: "geoFenceMapVisuals_paramCircle"
        visible: root._paramCircleRadius > 0 && root.homePosition !== undefined && root.homePosition.isValid
        center: visible ? root.homePosition : QtPositioning.coordinate()
        radius: root._paramCircleRadius
        color: "transparent"
        border.width: 2
        border.color: root._fenceColor
    }

    MapItemView {
        model: root.geoFenceController ? root.geoFenceController.polygons : null
        delegate: MOXMapPolygonVisuals {
            required property var object
            objectName: "geoFenceMapVisuals_polygon"
            mapControl: root.map
            mapPolygon: object
            interactive: root.interactive && object.interactive
            interiorColor: object.inclusion ? "transparent" : Qt.rgba(0.94, 0.54, 0.14, 0.2)
            borderWidth: object.inclusion ? 2 : 0
            borderColor: root._fenceColor
        }
    }

    MapItemView {
        model: root.geoFenceController ? root.geoFenceController.circles : null
        delegate: MOXMapCircleVisuals {
            required property var object
            objectName: "geoFenceMapVisuals_circle"
            mapControl: root.map
            mapCircle: object
            interactive: root.interactive && object.interactive
            interiorColor: object.inclusion ? "transparent" : Qt.rgba(0.94, 0.54, 0.14, 0.2)
            interiorOpacity: 1
            borderWidth: object.inclusion ? 2 : 0
            borderColor: root._fenceColor
            radiusLabelVisible: true
        }
    }

    DraggableMapMarker {
        objectName: "geoFenceMapVisuals_breachReturn"
        visible: root.geoFenceController && root.geoFenceController.breachReturnPoint.isValid
        coordinate: root.geoFenceController ? root.geoFenceController.breachReturnPoint : QtPositioning.coordinate()
        label: "B"
        fillColor: "#b35b00"
        draggable: root.interactive
        onDragged: function(coordinate) {
            var point = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude,
                                                 root.geoFenceController.breachReturnPoint.altitude)
            root.geoFenceController.breachReturnPoint = point
        }
    }
}
