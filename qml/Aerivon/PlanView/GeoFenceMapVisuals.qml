import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The geofence on the plan map: inclusion shapes with an orange border, exclusion shapes
// filled orange, and the breach return point. On the fence layer the shape made interactive
// can be edited: polygon vertices dragged, a vertex added at an edge's middle, a vertex
// removed by a double click (a polygon keeps at least three); a circle's centre and its
// radius handle dragged; the breach return point dragged.
MapItemGroup {
    id: root

    property var geoFenceController
    property bool interactive: false

    readonly property color _fenceColor: "#f08a24"

    MapItemView {
        model: root.geoFenceController ? root.geoFenceController.polygons : null
        delegate: MapItemGroup {
            id: polygonVisual
            required property var object
            required property int index
            readonly property bool _editing: root.interactive && object.interactive

            MapPolygon {
                objectName: "geoFenceMapVisuals_polygon"
                path: polygonVisual.object.path
                color: polygonVisual.object.inclusion ? "transparent" : Qt.rgba(0.94, 0.54, 0.14, 0.2)
                border.width: polygonVisual.object.inclusion ? 2 : 0
                border.color: root._fenceColor
            }
            // Vertex handles (one per vertex index, so that a drag survives the path updates).
            MapItemView {
                model: polygonVisual._editing ? polygonVisual.object.count : 0
                delegate: DraggableMapMarker {
                    required property int index
                    objectName: "geoFenceMapVisuals_vertex"
                    coordinate: polygonVisual.object.path[index] !== undefined ? polygonVisual.object.path[index] : QtPositioning.coordinate()
                    label: ""
                    size: ScreenTools.defaultFontPixelHeight
                    fillColor: root._fenceColor
                    draggable: true
                    onDragged: function(coordinate) { polygonVisual.object.adjustVertex(index, coordinate) }
                    onDoubleClicked: if (polygonVisual.object.count > 3) polygonVisual.object.removeVertex(index)
                }
            }
            // Edge handles: a click splits the edge.
            MapItemView {
                model: polygonVisual._editing ? polygonVisual.object.count : 0
                delegate: DraggableMapMarker {
                    required property int index
                    readonly property var _path: polygonVisual.object.path
                    readonly property var _from: _path[index] !== undefined ? _path[index] : QtPositioning.coordinate()
                    readonly property var _to: _path[(index + 1) % _path.length] !== undefined ? _path[(index + 1) % _path.length] : QtPositioning.coordinate()
                    objectName: "geoFenceMapVisuals_split"
                    coordinate: (_from.isValid && _to.isValid) ? _from.atDistanceAndAzimuth(_from.distanceTo(_to) / 2, _from.azimuthTo(_to)) : QtPositioning.coordinate()
                    label: "+"
                    size: ScreenTools.defaultFontPixelHeight * 0.8
                    fillColor: "#7a7a7a"
                    onClicked: polygonVisual.object.splitPolygonSegment(index)
                }
            }
        }
    }

    MapItemView {
        model: root.geoFenceController ? root.geoFenceController.circles : null
        delegate: MapItemGroup {
            id: circleVisual
            required property var object
            readonly property bool _editing: root.interactive && object.interactive

            MapCircle {
                objectName: "geoFenceMapVisuals_circle"
                center: circleVisual.object.center
                radius: circleVisual.object.radius.rawValue
                color: circleVisual.object.inclusion ? "transparent" : Qt.rgba(0.94, 0.54, 0.14, 0.2)
                border.width: circleVisual.object.inclusion ? 2 : 0
                border.color: root._fenceColor
            }
            DraggableMapMarker {
                objectName: "geoFenceMapVisuals_circleCenter"
                visible: circleVisual._editing
                coordinate: circleVisual.object.center
                label: ""
                size: ScreenTools.defaultFontPixelHeight
                fillColor: root._fenceColor
                draggable: true
                onDragged: function(coordinate) { circleVisual.object.center = coordinate }
            }
            DraggableMapMarker {
                objectName: "geoFenceMapVisuals_circleRadius"
                visible: circleVisual._editing
                coordinate: circleVisual.object.center.atDistanceAndAzimuth(circleVisual.object.radius.rawValue, 90)
                label: "\u2194"
                size: ScreenTools.defaultFontPixelHeight
                fillColor: "#7a7a7a"
                draggable: true
                onDragged: function(coordinate) {
                    var radius = circleVisual.object.center.distanceTo(coordinate)
                    if (radius > 0.1) {
                        circleVisual.object.radius.rawValue = radius
                    }
                }
            }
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
