import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// The track a vehicle has flown: a ribbon of constant screen width at the flight altitude plus
// the home terrain bias, hidden by terrain in 3D and drawn as a flat line over the map in 2D. The
// vehicle's trajectory drives it point by point; only a new vehicle reloads it whole.
GeoMapItem {
    id: root

    property var vehicle: null
    property real lineWidth: ScreenTools.defaultFontPixelHeight / 5
    property color lineColor: "red"

    // Seen from above, every change of the ribbon has the whole map scene drawn again for a few
    // pixels of line. There the newest points are taken in at most every holdMs2D (0: at once),
    // and a straight line from the ribbon's end to the newest point stands in for them meanwhile.
    property int holdMs2D: 0
    readonly property bool holding: holdMs2D > 0 && !!scene && scene.terrainScale === 0

    property var _geometry: null
    // The updates not yet in the ribbon, in order: { add: true|false, coordinate }.
    property var _held: []
    property var _ribbonEnd: QtPositioning.coordinate()
    property var _heldEnd: QtPositioning.coordinate()
    readonly property var _camera: scene ? scene.camera : null
    readonly property real _screenFactor: _camera ? _camera.unitsPerPixelAtUnitDistance : 0
    property real _homeTerrainBias: 0

    altitudeMode: GeoMapItem.Absolute
    crossfade3D: false
    visible: !!vehicle
    coordinate: (_geometry && _geometry.anchorCoordinate.isValid)
                ? QtPositioning.coordinate(_geometry.anchorCoordinate.latitude, _geometry.anchorCoordinate.longitude,
                                           _geometry.anchorCoordinate.altitude + _homeTerrainBias)
                : QtPositioning.coordinate()

    // The same correction as the vehicle marker's, so that trail and marker stay aligned.
    function _updateHomeTerrainBias() {
        _homeTerrainBias = GeoMapAltitude.homeTerrainBias(surfaceModel, vehicle ? vehicle.homePosition : null)
    }

    function _reloadPath() {
        _dropHeld()
        if (_geometry) {
            _geometry.setPath(vehicle ? vehicle.trajectoryPoints.list() : [])
        }
    }

    function _take(add, coordinate) {
        if (!_geometry) {
            return
        }
        if (!holding) {
            if (add) {
                _geometry.appendPoint(coordinate)
            } else {
                _geometry.updateLastPoint(coordinate)
            }
            return
        }
        if (_held.length === 0) {
            lingerTimer.stop()
            _ribbonEnd = _geometry.lastCoordinate()
            holdTimer.restart()
        }
        const last = _held.length - 1
        if (!add && last >= 0 && !_held[last].add) {
            _held[last].coordinate = coordinate
        } else {
            _held.push({ add: add, coordinate: coordinate })
        }
        _heldEnd = coordinate
    }

    function _applyHeld() {
        holdTimer.stop()
        const held = _held
        _held = []
        // The line stays a moment over the ribbon that takes its place: the 3D scene shows the
        // new points a frame or two later.
        lingerTimer.restart()
        if (!_geometry) {
            return
        }
        for (let i = 0; i < held.length; ++i) {
            if (held[i].add) {
                _geometry.appendPoint(held[i].coordinate)
            } else {
                _geometry.updateLastPoint(held[i].coordinate)
            }
        }
    }

    function _dropHeld() {
        holdTimer.stop()
        lingerTimer.stop()
        _held = []
        _heldEnd = QtPositioning.coordinate()
    }

    onHoldingChanged: if (!holding) _applyHeld()

    Timer {
        id: holdTimer
        interval: Math.max(1, root.holdMs2D)
        onTriggered: root._applyHeld()
    }
    Timer {
        id: lingerTimer
        interval: 300
        onTriggered: root._heldEnd = QtPositioning.coordinate()
    }

    // The stand-in for the held points: a line of the ribbon's width between two markers that
    // ride the ribbon's end and the newest point (placed from their moves: the trail's bindings
    // would run on while the three are torn down).
    function _placeHeldLine() {
        if (!heldLine || !heldFrom || !heldTo) {
            return
        }
        const dx = heldTo.x - heldFrom.x
        const dy = heldTo.y - heldFrom.y
        heldLine.x = heldFrom.x
        heldLine.y = heldFrom.y - heldLine.height / 2
        heldLine.width = Math.sqrt(dx * dx + dy * dy)
        heldLine.rotation = Math.atan2(dy, dx) * 180 / Math.PI
        heldLine.visible = root.visible && _heldEnd.isValid && _ribbonEnd.isValid && heldFrom.projected && heldTo.projected
    }

    on_HeldEndChanged: _placeHeldLine()
    on_RibbonEndChanged: _placeHeldLine()
    onVisibleChanged: _placeHeldLine()

    GeoMapItem {
        id: heldFrom
        parent: root.parent
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinate: root._ribbonEnd.isValid
                    ? QtPositioning.coordinate(root._ribbonEnd.latitude, root._ribbonEnd.longitude, root._ribbonEnd.altitude + root._homeTerrainBias)
                    : QtPositioning.coordinate()
        onXChanged: root._placeHeldLine()
        onYChanged: root._placeHeldLine()
        onProjectedChanged: root._placeHeldLine()
    }
    GeoMapItem {
        id: heldTo
        parent: root.parent
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinate: root._heldEnd.isValid
                    ? QtPositioning.coordinate(root._heldEnd.latitude, root._heldEnd.longitude, root._heldEnd.altitude + root._homeTerrainBias)
                    : QtPositioning.coordinate()
        onXChanged: root._placeHeldLine()
        onYChanged: root._placeHeldLine()
        onProjectedChanged: root._placeHeldLine()
    }
    Rectangle {
        id: heldLine
        objectName: "geoMapFlightPathHeldLine"
        parent: root.parent
        visible: false
        // Under the map's markers (the vehicle's icon it leads to among them), over its 3D view.
        z: -0.5
        height: root.lineWidth
        color: root.lineColor
        transformOrigin: Item.Left
        onHeightChanged: root._placeHeldLine()
    }

    onVehicleChanged: {
        _updateHomeTerrainBias()
        _reloadPath()
    }
    onSurfaceModelChanged: _updateHomeTerrainBias()

    Connections {
        target: root.surfaceModel
        ignoreUnknownSignals: true
        function onTerrainDataChanged() { root._updateHomeTerrainBias() }
    }

    Connections {
        target: root.vehicle
        ignoreUnknownSignals: true
        function onHomePositionChanged() { root._updateHomeTerrainBias() }
    }

    delegate3D: Component {
        Node {
            scale: Qt.vector3d(1, 1, root.scene ? root.scene.terrainScale : 1)

            Model {
                objectName: "geoMapFlightPathRibbon"
                geometry: FlightPathGeometry {
                    id: pathGeometry
                    scene: root.scene
                }
                materials: CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    cullMode: Material.NoCulling
                    vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.vert"
                    fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.frag"
                    property real lineWidth: root.lineWidth
                    property real screenFactor: root._screenFactor
                    property color pathColor: root.lineColor
                    // The trail never highlights; the fragment program needs the colour anyway.
                    property color highlightColor: root.lineColor
                    property real pathOpacity: 1.0
                    property real depthPull: root.scene ? 0.5 * (1 - root.scene.terrainScale) : 0
                }

                Component.onCompleted: {
                    root._geometry = pathGeometry
                    root._reloadPath()
                }
                Component.onDestruction: {
                    if (root._geometry === pathGeometry) {
                        root._geometry = null
                    }
                }
            }

            Connections {
                target: root.vehicle ? root.vehicle.trajectoryPoints : null
                ignoreUnknownSignals: true
                function onPointAdded(coordinate) { root._take(true, coordinate) }
                function onUpdateLastPoint(coordinate) { root._take(false, coordinate) }
                function onPointsCleared() {
                    root._dropHeld()
                    pathGeometry.clearPath()
                }
            }
        }
    }
}
