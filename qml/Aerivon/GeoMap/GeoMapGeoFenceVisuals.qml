import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The geofence of a plan on the map: its polygons and circles (inclusion outlined, exclusion
// tinted, both with a wall in 3D), the circular fence of the vehicle's parameters around home and
// the breach return point. While editing is on, the interactive polygon gets a centre handle,
// vertex handles, "+" handles on its edges and a button that removes the selected vertex; the
// interactive circle gets its drag handles. Every edit goes straight into the controller's objects
// and keeps the altitude the point had. The item's origin must be the viewport's top-left corner.
// (No bound component behaviour: Qt 6.4's Loader refuses to create a bound component.)
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var geoFenceController: null
    property var homePosition
    property bool editingEnabled: false
    property bool breachReturnSelected: false

    readonly property color _borderColor: "orange"
    readonly property int _borderWidthInclusion: 2
    readonly property color _interiorColorExclusion: Qt.rgba(1, 0.647, 0, 0.2)
    readonly property real _fenceWallHeightMeters: 121.92
    readonly property color _fenceWallColor: Qt.rgba(1, 0.647, 0, 0.25)

    readonly property var _breachReturnPoint: geoFenceController ? geoFenceController.breachReturnPoint : QtPositioning.coordinate()

    // The coordinate `dragged` with the altitude `kept` had: pointers only move things sideways.
    function _horizontalMove(dragged, kept) {
        return QtPositioning.coordinate(dragged.latitude, dragged.longitude, kept.altitude)
    }

    // The middle of the edge from vertex `index` to the next one (the last edge closes the ring);
    // invalid for an index out of range and for an edge between coincident vertices.
    function _edgeMidpoint(path, index) {
        if (!path || index < 0 || index >= path.length) {
            return QtPositioning.coordinate()
        }
        const from = path[index]
        const to = path[(index + 1) % path.length]
        const length = from.distanceTo(to)
        if (!(length > 0)) {
            return QtPositioning.coordinate()
        }
        return from.atDistanceAndAzimuth(length / 2, from.azimuthTo(to))
    }

    Repeater {
        model: root.geoFenceController ? root.geoFenceController.polygons : undefined

        delegate: Item {
            id: polygonItem

            required property var object
            readonly property bool _editing: root.editingEnabled && !!object && object.interactive
            property bool _dragging: false

            function _beginDrag(moveCenter) {
                if (_dragging) {
                    return
                }
                _dragging = true
                object.centerDrag = moveCenter
                object.vertexDrag = true
            }

            function _finishDrag() {
                if (!_dragging) {
                    return
                }
                if (object) {
                    object.centerDrag = false
                    object.vertexDrag = false
                }
                _dragging = false
            }

            on_EditingChanged: {
                if (!_editing) {
                    _finishDrag()
                    if (object) {
                        object.selectedVertex = -1
                    }
                }
            }
            Component.onDestruction: _finishDrag()

            GeoMapPolygon {
                objectName: "geoMapFencePolygon"
                scene: root.scene
                surfaceModel: root.surfaceModel
                coordinates: polygonItem._dragging ? polygonItem.object.dragPath : polygonItem.object.path
                strokeColor: polygonItem.object.inclusion ? root._borderColor : "transparent"
                strokeWidth: root._borderWidthInclusion
                fillColor: polygonItem.object.inclusion ? "transparent" : root._interiorColorExclusion
                extrudeHeightMeters: root._fenceWallHeightMeters
                extrudeColor: root._fenceWallColor
            }

            Loader {
                active: polygonItem._editing && polygonItem.object.isValid

                sourceComponent: Item {
                    GeoMapMissionLabel {
                        id: centerHandle
                        objectName: "geoMapFencePolygonCenterHandle"
                        Accessible.name: qsTr("Move polygon center")
                        scene: root.scene
                        surfaceModel: root.surfaceModel
                        coordinate: polygonItem.object.centerDrag ? polygonItem.object.dragCenter : polygonItem.object.center
                        checked: true
                        groundMarker: true
                        pickable: projected
                        draggable: true
                        onDragged: (coordinate) => {
                            if (!polygonItem._editing) {
                                return
                            }
                            polygonItem._beginDrag(true)
                            polygonItem.object.center = root._horizontalMove(coordinate, polygonItem.object.center)
                        }
                        onDragFinished: polygonItem._finishDrag()
                    }

                    Repeater {
                        model: polygonItem.object.count

                        delegate: Item {
                            id: edge

                            required property int index

                            GeoMapMissionLabel {
                                objectName: "geoMapFencePolygonInsertHandle" + edge.index
                                Accessible.name: qsTr("Insert vertex after vertex %1").arg(edge.index + 1)
                                scene: root.scene
                                surfaceModel: root.surfaceModel
                                label: "+"
                                groundMarker: true
                                visible: !polygonItem._dragging
                                pickable: projected && visible
                                coordinate: root._edgeMidpoint(polygonItem.object.path, edge.index)
                                onClicked: {
                                    if (polygonItem._editing && !polygonItem._dragging && edge.index >= 0 && edge.index < polygonItem.object.count) {
                                        polygonItem.object.splitPolygonSegment(edge.index)
                                    }
                                }
                            }
                        }
                    }

                    Repeater {
                        model: polygonItem.object.pathModel

                        delegate: Item {
                            id: vertex

                            required property var object
                            required property int index
                            readonly property bool _selected: polygonItem.object.selectedVertex === index

                            z: _selected ? 1 : 0

                            GeoMapMissionLabel {
                                id: vertexHandle
                                objectName: "geoMapFencePolygonVertexHandle" + vertex.index
                                Accessible.name: qsTr("Polygon vertex %1").arg(vertex.index + 1)
                                scene: root.scene
                                surfaceModel: root.surfaceModel
                                index: vertex.index + 1
                                coordinate: vertex.object.coordinate
                                checked: vertex._selected
                                groundMarker: true
                                pickable: projected
                                draggable: true
                                onClicked: {
                                    if (polygonItem._editing && !polygonItem._dragging) {
                                        polygonItem.object.selectedVertex = vertex._selected ? -1 : vertex.index
                                    }
                                }
                                onDragged: (coordinate) => {
                                    if (!polygonItem._editing || vertex.index < 0 || vertex.index >= polygonItem.object.count) {
                                        return
                                    }
                                    polygonItem._beginDrag(false)
                                    polygonItem.object.adjustVertex(vertex.index, root._horizontalMove(coordinate, vertex.object.coordinate))
                                }
                                onDragFinished: polygonItem._finishDrag()
                            }

                            MOXButton {
                                objectName: "geoMapFenceRemoveVertex"
                                anchors.top: vertexHandle.bottom
                                anchors.horizontalCenter: vertexHandle.horizontalCenter
                                small: true
                                text: qsTranslate("MOXMapPolygonVisuals", "Remove vertex")
                                visible: vertex._selected && vertexHandle.projected && !polygonItem._dragging
                                enabled: polygonItem._editing && polygonItem.object.count > 3
                                onClicked: {
                                    if (enabled && vertex._selected && vertex.index >= 0 && vertex.index < polygonItem.object.count) {
                                        // Removing the selected vertex also clears the selection.
                                        polygonItem.object.removeVertex(vertex.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: root.geoFenceController ? root.geoFenceController.circles : undefined

        delegate: GeoMapCircleVisuals {
            required property var object

            objectName: "geoMapFenceCircle"
            scene: root.scene
            surfaceModel: root.surfaceModel
            mapCircle: object
            interactive: root.editingEnabled && object.interactive
            radiusLabelVisible: true
            borderColor: object.inclusion ? root._borderColor : "transparent"
            borderWidth: root._borderWidthInclusion
            fillColor: object.inclusion ? "transparent" : root._interiorColorExclusion
            extrudeHeightMeters: root._fenceWallHeightMeters
            extrudeColor: root._fenceWallColor
        }
    }

    GeoMapCircle {
        objectName: "geoMapParamCircularFence"
        scene: root.scene
        surfaceModel: root.surfaceModel
        center: root.homePosition
        radiusMeters: root.geoFenceController ? root.geoFenceController.paramCircularFence : 0
        strokeColor: root._borderColor
        strokeWidth: root._borderWidthInclusion
        extrudeHeightMeters: root._fenceWallHeightMeters
        extrudeColor: root._fenceWallColor
    }

    GeoMapMissionLabel {
        id: breachReturnMarker
        objectName: "geoMapBreachReturnPoint"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinate: root._breachReturnPoint
        visible: root._breachReturnPoint.isValid
        // Green and full size; while the fence is edited only when it is the selected item, so
        // the operator sees which point a drag will move.
        checked: !root.editingEnabled || root.breachReturnSelected
        //: Breach Return Point item indicator
        label: qsTr("B")
        draggable: root.editingEnabled && root.breachReturnSelected && root._breachReturnPoint.isValid
        pickable: draggable && projected
        onDragged: (position) => {
            if (draggable && position.isValid) {
                root.geoFenceController.breachReturnPoint = root._horizontalMove(position, root._breachReturnPoint)
            }
        }
    }
}
