import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon
import Aerivon.Controls
import Aerivon.GeoMap
import MOX
import "GeoMapAltitude.js" as GeoMapAltitude

// The route of a mission as one ribbon at true altitude, through every item the vehicle routes
// through in sequence order (a complex item from its entry to its exit). A leg into a
// terrain-frame item is draped over the drawn terrain with a ramped height above it; every other
// leg is straight, and a straight leg that passes below the terrain is drawn in collisionColor.
// A leg over ground whose elevation has not arrived yet cannot be checked: it is drawn halfway
// between the two colours, never as clear. Any batch of mission changes rebuilds the ribbon whole.
GeoMapItem {
    id: root

    enum Leg { Generic = 0, Terrain = 1, Takeoff = 2, Land = 3, Interior = 4 }

    property var missionController: null
    property var vehicle: null
    property var plannedHomePosition: QtPositioning.coordinate()
    property real homeTerrainBias: 0
    property real lineWidth: ScreenTools.defaultFontPixelHeight / 5
    property color lineColor: Aerivon.globalPalette.mapMissionTrajectory
    property color collisionColor: "red"
    // Highlight weight of a leg whose terrain is not known: between lineColor (0) and collisionColor (1).
    property real uncheckedWeight: 0.5

    property var _geometry: null
    readonly property var _camera: scene ? scene.camera : null
    readonly property real _screenFactor: _camera ? _camera.unitsPerPixelAtUnitDistance : 0
    readonly property real _maxSegmentLengthM: 50000
    readonly property real _terrainSampleSpacingM: 50
    readonly property int _maxTerrainSamplesPerLeg: 200
    readonly property real _collisionIgnoreMeters: 10
    property var _legCollisions: []
    // Per route point: the leg arriving there crosses ground without elevation data.
    property var _legUnchecked: []
    // The route as last walked: { coordinate, leg, pendingAmsl } per point. It is walked again,
    // whole, once for each batch of changes to the items (see the list watcher below), never from
    // a binding on every item's properties: a long mission whose items change one by one would
    // be walked once per item.
    property var _routePoints: []
    property bool _hasTerrainLeg: false
    property bool _hasPendingAmsl: false

    function _rebuildRoute() {
        const points = _walkRoute()
        _hasTerrainLeg = points.some((point) => point.leg === GeoMapMissionPath.Terrain)
        _hasPendingAmsl = points.some((point) => point.pendingAmsl)
        _routePoints = points
    }

    // Rebuilds and redraws wait for the end of the event loop's turn, once for all the changes
    // of that turn. By then the path may have lost its context while it waits to be deleted (a
    // delegate its repeater dropped), and a call of its functions would fail: each deferred call
    // keeps its own note that the path is still there.
    readonly property var _life: ({ alive: true })
    function _whileAlive(life, call) {
        return function() {
            if (life.alive) {
                call()
            }
        }
    }
    readonly property var _rebuildRouteLater: _whileAlive(_life, () => root._rebuildRoute())
    readonly property var _reloadPathLater: _whileAlive(_life, () => root._reloadPath())
    readonly property var _refreshCollisionsLater: _whileAlive(_life, () => root._refreshCollisions())
    readonly property var _redrapePathLater: _whileAlive(_life, () => root._redrapePath())
    Component.onDestruction: _life.alive = false

    function _scheduleRouteRebuild() { Qt.callLater(_rebuildRouteLater) }

    function _walkRoute() {
        const points = []
        const items = missionController ? missionController.visualItems : null
        if (!items) {
            return points
        }
        let linkStartToHome = vehicle ? !!vehicle.rover : false
        const count = items.count
        for (let i = 1; i < count; ++i) {
            const item = items.get(i)
            if (!item) {
                continue
            }
            if (item.isSimpleItem && item.command === MAVLinkEnums.MAV_CMD_NAV_RETURN_TO_LAUNCH) {
                if (points.length > 0) {
                    const home = _returnPoint()
                    if (home.isValid) {
                        points.push({ coordinate: home, leg: GeoMapMissionPath.Generic, pendingAmsl: false })
                    }
                }
                break
            }
            if (points.length === 0 && item.isTakeoffItem) {
                linkStartToHome = true
            }
            if (!item.specifiesCoordinate || item.isStandaloneCoordinate) {
                continue
            }
            const entry = item.entryCoordinate
            points.push({ coordinate: QtPositioning.coordinate(entry.latitude, entry.longitude,
                                                               _displayAmsl(item, entry, item.amslEntryAlt)),
                          leg: _legOf(item), pendingAmsl: isNaN(item.amslEntryAlt) })
            if (item.isLandCommand) {
                break
            }
            if (!item.exitCoordinateSameAsEntry) {
                const exit = item.exitCoordinate
                points.push({ coordinate: QtPositioning.coordinate(exit.latitude, exit.longitude,
                                                                   _displayAmsl(item, exit, item.amslExitAlt)),
                              leg: GeoMapMissionPath.Interior, pendingAmsl: isNaN(item.amslExitAlt) })
            }
        }
        const homeItem = count > 0 ? items.get(0) : null
        if (linkStartToHome && points.length > 0 && homeItem && homeItem.coordinate.isValid) {
            const home = homeItem.coordinate
            points.unshift({ coordinate: QtPositioning.coordinate(home.latitude, home.longitude,
                                                                  _displayAmsl(homeItem, home, homeItem.amslEntryAlt)),
                             leg: GeoMapMissionPath.Generic, pendingAmsl: isNaN(homeItem.amslEntryAlt) })
        }
        return points
    }

    function _returnPoint() {
        if (plannedHomePosition && plannedHomePosition.isValid) {
            return plannedHomePosition
        }
        return (vehicle && vehicle.homePosition) ? vehicle.homePosition : QtPositioning.coordinate()
    }

    function _legOf(item) {
        if (item.isTakeoffItem) {
            return GeoMapMissionPath.Takeoff
        }
        if (item.isLandCommand) {
            return GeoMapMissionPath.Land
        }
        if (item.isSimpleItem && item.altitudeFrame === Aerivon.AltitudeFrameTerrain) {
            return GeoMapMissionPath.Terrain
        }
        return GeoMapMissionPath.Generic
    }

    function _displayAmsl(visualItem, coordinate, amsl) {
        const agl = (visualItem.isSimpleItem && visualItem.altitude) ? visualItem.altitude.rawValue : NaN
        const terrain = (isNaN(amsl) && surfaceModel) ? surfaceModel.terrainHeightAt(coordinate) : NaN
        return GeoMapAltitude.displayAmsl(amsl, agl, terrain, homeTerrainBias)
    }

    function _demFrame(coordinate) {
        return QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, coordinate.altitude + homeTerrainBias)
    }

    // Interior points of a straight leg longer than the longest straight piece, on the great circle.
    function _longLegSubdivision(prev, coord) {
        const interior = []
        const distance = prev.distanceTo(coord)
        if (!(distance > _maxSegmentLengthM)) {
            return interior
        }
        const pieces = Math.ceil(distance / _maxSegmentLengthM)
        const azimuth = prev.azimuthTo(coord)
        for (let j = 1; j < pieces; ++j) {
            const point = prev.atDistanceAndAzimuth(distance * j / pieces, azimuth)
            point.altitude = prev.altitude + (coord.altitude - prev.altitude) * j / pieces
            interior.push(point)
        }
        return interior
    }

    // Appends the draped samples of a terrain-frame leg: the height above the drawn terrain ramps
    // from the start's to the end's.
    function _appendTerrainLeg(result, prev, coord) {
        const distance = prev.distanceTo(coord)
        const steps = Math.min(Math.ceil(distance / _terrainSampleSpacingM), _maxTerrainSamplesPerLeg)
        if (!(steps >= 2)) {
            return
        }
        const azimuth = prev.azimuthTo(coord)
        const aglPrev = prev.altitude - surfaceModel.terrainHeightAt(prev)
        const aglDest = coord.altitude - surfaceModel.terrainHeightAt(coord)
        for (let j = 1; j < steps; ++j) {
            const s = j / steps
            const point = prev.atDistanceAndAzimuth(distance * s, azimuth)
            point.altitude = surfaceModel.terrainHeightAt(point) + aglPrev + (aglDest - aglPrev) * s
            result.push(point)
        }
    }

    // The highlight weight of the leg arriving at route point i.
    function _legWeight(i) {
        if (i >= _routePoints.length) {
            return 0
        }
        if (_legCollisions[i]) {
            return 1
        }
        return _legUnchecked[i] ? uncheckedWeight : 0
    }

    function _expandedPath() {
        const coordinates = []
        const highlights = []
        const points = _routePoints
        if (points.length === 0) {
            return { coordinates: coordinates, highlights: highlights }
        }
        coordinates.push(points[0].coordinate)
        highlights.push(_legWeight(1))
        for (let i = 1; i < points.length; ++i) {
            const prev = points[i - 1].coordinate
            const coord = points[i].coordinate
            const weight = _legWeight(i)
            if (weight !== highlights[highlights.length - 1]) {
                coordinates.push(prev)
                highlights.push(weight)
            }
            const legPoints = []
            if (points[i].leg === GeoMapMissionPath.Terrain && surfaceModel) {
                _appendTerrainLeg(legPoints, prev, coord)
            } else {
                legPoints.push(..._longLegSubdivision(prev, coord))
            }
            legPoints.push(coord)
            for (const point of legPoints) {
                coordinates.push(point)
                highlights.push(weight)
            }
        }
        return { coordinates: coordinates, highlights: highlights }
    }

    // Per route point: how the leg arriving there lies against the terrain, as
    // { below: [bool], unchecked: [bool] }.
    function _computeLegClearances() {
        const points = _routePoints
        const below = points.map(() => false)
        const unchecked = points.map(() => false)
        if (!surfaceModel || (vehicle && vehicle.rover)) {
            return { below: below, unchecked: unchecked }
        }
        const straightUpTakeoff = !(vehicle && vehicle.fixedWing)
        for (let i = 1; i < points.length; ++i) {
            const leg = points[i].leg
            if (leg === GeoMapMissionPath.Terrain || leg === GeoMapMissionPath.Interior) {
                continue
            }
            let start = points[i - 1].coordinate
            const end = points[i].coordinate
            if (leg === GeoMapMissionPath.Takeoff && straightUpTakeoff) {
                start = QtPositioning.coordinate(start.latitude, start.longitude, end.altitude)
            }
            const chain = [start].concat(_longLegSubdivision(start, end), [end])
            for (let j = 0; j + 1 < chain.length; ++j) {
                const ignoreStart = (leg === GeoMapMissionPath.Takeoff && j === 0) ? _collisionIgnoreMeters : 0
                const ignoreEnd = (leg === GeoMapMissionPath.Land && j + 2 === chain.length) ? _collisionIgnoreMeters : 0
                const clearance = surfaceModel.segmentTerrainClearance(_demFrame(chain[j]), _demFrame(chain[j + 1]),
                                                                       ignoreStart, ignoreEnd)
                if (clearance === SurfacePatchModel.TerrainBelow) {
                    below[i] = true
                    break
                }
                if (clearance === SurfacePatchModel.TerrainUnknown) {
                    unchecked[i] = true
                }
            }
            if (below[i]) {
                unchecked[i] = false
            }
        }
        return { below: below, unchecked: unchecked }
    }

    function _computeLegCollisions() {
        return _computeLegClearances().below
    }

    function _setGeometryPath() {
        const path = _expandedPath()
        _geometry.setPath(path.coordinates, path.highlights)
    }

    function _reloadPath() {
        if (_geometry) {
            const clearances = _computeLegClearances()
            _legCollisions = clearances.below
            _legUnchecked = clearances.unchecked
            _setGeometryPath()
        }
    }

    function _refreshCollisions() {
        if (!_geometry) {
            return
        }
        const clearances = _computeLegClearances()
        const changed = (flags, stored) => flags.length !== stored.length || flags.some((flag, i) => flag !== stored[i])
        const anyChange = changed(clearances.below, _legCollisions) || changed(clearances.unchecked, _legUnchecked)
        _legCollisions = clearances.below
        _legUnchecked = clearances.unchecked
        if (anyChange) {
            _setGeometryPath()
        }
    }

    function _redrapePath() {
        if (_geometry) {
            _setGeometryPath()
        }
    }

    function _scheduleReloadPath() { Qt.callLater(_reloadPathLater) }
    function _scheduleCollisionRefresh() { Qt.callLater(_refreshCollisionsLater) }

    altitudeMode: GeoMapItem.Absolute
    crossfade3D: false
    node3DOpacity: opacity
    visible: !!missionController
    coordinate: (_geometry && _geometry.anchorCoordinate.isValid)
                ? QtPositioning.coordinate(_geometry.anchorCoordinate.latitude, _geometry.anchorCoordinate.longitude,
                                           _geometry.anchorCoordinate.altitude + homeTerrainBias)
                : QtPositioning.coordinate()

    on_RoutePointsChanged: _scheduleReloadPath()
    onHomeTerrainBiasChanged: {
        // A pending item stands on the drawn terrain, which the bias places.
        if (_hasPendingAmsl) {
            _scheduleRouteRebuild()
        }
        _scheduleCollisionRefresh()
    }
    onMissionControllerChanged: _rebuildRoute()
    onVehicleChanged: _scheduleRouteRebuild()
    onPlannedHomePositionChanged: _scheduleRouteRebuild()
    onSurfaceModelChanged: _scheduleRouteRebuild()
    Component.onCompleted: _rebuildRoute()

    GeoMapListWatcher {
        model: root.missionController ? root.missionController.visualItems : null
        // Everything the route walk reads from an item.
        properties: ["coordinate", "entryCoordinate", "exitCoordinate", "exitCoordinateSameAsEntry", "amslEntryAlt",
                     "amslExitAlt", "isSimpleItem", "isTakeoffItem", "isLandCommand", "specifiesCoordinate",
                     "isStandaloneCoordinate", "command", "altitudeFrame"]
        onChanged: root._rebuildRoute()
    }

    Connections {
        target: root.vehicle
        ignoreUnknownSignals: true
        function onRoverChanged() { root._scheduleRouteRebuild() }
        function onHomePositionChanged() { root._scheduleRouteRebuild() }
    }

    Connections {
        target: root.surfaceModel
        ignoreUnknownSignals: true
        function onTerrainHeightsChanged() {
            if (root._hasPendingAmsl) {
                root._scheduleRouteRebuild()
            }
            if (root._hasTerrainLeg) {
                Qt.callLater(root._redrapePathLater)
            }
        }
        function onTerrainDataChanged() { root._scheduleCollisionRefresh() }
    }

    // The ribbon as the flat 2D view draws it, from the same points; under a vehicle's track.
    GeoMapFlatPath {
        objectName: "geoMapMissionPathFlat"
        parent: root.scene ? root.scene.content2D : null
        z: Aerivon.zOrderWaypointLines
        visible: root.visible
        scene: root.scene
        path: root._geometry
        lineWidth: root.lineWidth
        color: root.lineColor
        highlightColor: root.collisionColor
        pathOpacity: root.node3DOpacity
    }

    delegate3D: Component {
        Node {
            scale: Qt.vector3d(1, 1, root.scene ? root.scene.terrainScale : 1)

            Model {
                objectName: "geoMapMissionPathRibbon"
                geometry: FlightPathGeometry {
                    id: pathGeometry
                    scene: root.scene
                }
                materials: CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    cullMode: Material.NoCulling
                    // The shader's colour is premultiplied by its opacity: with the source's alpha
                    // as the factor, the view's alpha fell under a faded path (drawn into a
                    // texture, the view let the map beneath show through it).
                    sourceBlend: root.node3DOpacity < 1 ? CustomMaterial.One : CustomMaterial.NoBlend
                    destinationBlend: root.node3DOpacity < 1 ? CustomMaterial.OneMinusSrcAlpha : CustomMaterial.NoBlend
                    vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.vert"
                    fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.frag"
                    property real lineWidth: root.lineWidth
                    property real screenFactor: root._screenFactor
                    property color pathColor: root.lineColor
                    property color highlightColor: root.collisionColor
                    property real pathOpacity: root.node3DOpacity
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
        }
    }
}
