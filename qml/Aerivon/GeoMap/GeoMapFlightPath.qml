import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon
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
    // They go in with the first point that comes holdMs2D or more after the first one held (its
    // vehicle's move draws a frame anyway), and the line stays until the next point moves it on;
    // only when no point comes do timers take them in and take the line away, in frames of their
    // own.
    property int holdMs2D: 0
    readonly property bool holding: holdMs2D > 0 && !!scene && scene.terrainScale === 0
    // Otherwise, with this set, a new point waits for its vehicle's next move on screen (the
    // marker's), so that ribbon and marker change in one frame instead of two: the vehicle's
    // track follows its position as it comes, the marker as it is shown.
    property bool paceWithVehicle: false
    // The updates waiting for that move, in order, as in _held.
    property var _waiting: []

    property var _geometry: null
    // The updates not yet in the ribbon, in order: { add: true|false, coordinate }.
    property var _held: []
    property double _heldSince: 0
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
            if (paceWithVehicle) {
                _waiting.push({ add: add, coordinate: coordinate })
                waitTimer.start()
            } else {
                _put([{ add: add, coordinate: coordinate }])
            }
            return
        }
        if (_held.length === 0) {
            lingerTimer.stop()
            _ribbonEnd = _geometry.lastCoordinate()
            _heldSince = Date.now()
            holdTimer.restart()
        }
        const last = _held.length - 1
        if (!add && last >= 0 && !_held[last].add) {
            _held[last].coordinate = coordinate
        } else {
            _held.push({ add: add, coordinate: coordinate })
        }
        _heldEnd = coordinate
        if (Date.now() - _heldSince >= holdMs2D) {
            _applyHeld(holdMs2D)
        }
    }

    function _put(updates) {
        for (let i = 0; i < updates.length; ++i) {
            if (updates[i].add) {
                _geometry.appendPoint(updates[i].coordinate)
            } else {
                _geometry.updateLastPoint(updates[i].coordinate)
            }
        }
    }

    function _applyWaiting() {
        waitTimer.stop()
        const waiting = _waiting
        _waiting = []
        if (_geometry) {
            _put(waiting)
        }
    }

    // The line stays over the ribbon that takes its place (the 3D scene shows the new points a
    // frame or two later) for `lingerMs`, unless a new point moves it on before.
    function _applyHeld(lingerMs) {
        holdTimer.stop()
        const held = _held
        _held = []
        lingerTimer.interval = Math.max(1, lingerMs)
        lingerTimer.restart()
        if (_geometry) {
            _put(held)
        }
    }

    function _dropHeld() {
        holdTimer.stop()
        lingerTimer.stop()
        waitTimer.stop()
        _waiting = []
        _held = []
        _heldEnd = QtPositioning.coordinate()
    }

    onHoldingChanged: {
        if (holding) {
            _applyWaiting()
        } else {
            _applyHeld(300)
        }
    }

    // When the marker does not move (a vehicle that is not shown).
    Timer {
        id: waitTimer
        interval: 100
        onTriggered: root._applyWaiting()
    }

    // When no new point comes to take the held ones in.
    Timer {
        id: holdTimer
        interval: Math.max(1, root.holdMs2D * 3 / 2)
        onTriggered: root._applyHeld(300)
    }
    Timer {
        id: lingerTimer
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

    // The ribbon as the flat 2D view draws it, from the same points; over the mission's route,
    // as on the classic map.
    GeoMapFlatPath {
        objectName: "geoMapFlightPathFlat"
        parent: root.scene ? root.scene.content2D : null
        z: Aerivon.zOrderTrajectoryLines
        visible: root.visible
        scene: root.scene
        path: root._geometry
        lineWidth: root.lineWidth
        color: root.lineColor
        highlightColor: root.lineColor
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
        // The position as shown (its `coordinate`, announced with the display's frames).
        function onDisplayedCoordinateChanged() { root._applyWaiting() }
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
