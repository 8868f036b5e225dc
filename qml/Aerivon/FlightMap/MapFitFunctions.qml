import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Fitting a map to what it shows: the mission, the geofence, the rally points, all of them, or
// a list of coordinates; and zooming by a step within the map's limits.
Item {
    id: root

    property var map: null
    // true: "home" is the planned home (the mission's first item); false: the active vehicle's.
    property bool usePlannedHomePosition: true
    property var planMasterController: null
    // The part of the map the widgets over it leave visible (map pixels): the fits place what they
    // show inside it. Empty: the whole map.
    property rect fitArea: Qt.rect(0, 0, 0, 0)

    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property var _geoFenceController: planMasterController ? planMasterController.geoFenceController : null
    readonly property var _rallyPointController: planMasterController ? planMasterController.rallyPointController : null
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // The tile map may show a region across the antimeridian; engines with a camera may not.
    readonly property bool _shortestLongitudeSpan: map !== null && map.geoMap === undefined && map.camera === undefined

    visible: false

    function _usable(coordinate) {
        return coordinate !== undefined && coordinate !== null && coordinate.isValid
                && isFinite(coordinate.latitude) && isFinite(coordinate.longitude)
    }

    function firstMissionCoordinate() {
        const items = _missionController ? _missionController.visualItems : null
        if (items) {
            for (let i = 1; i < items.count; ++i) {
                const item = items.get(i)
                if (item.specifiesCoordinate && !item.isStandaloneCoordinate && _usable(item.coordinate)) {
                    return QtPositioning.coordinate(item.coordinate.latitude, item.coordinate.longitude)
                }
            }
        }
        return QtPositioning.coordinate()
    }

    function vehicleCoordinates() {
        const result = []
        const vehicles = Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
        if (vehicles) {
            for (let i = 0; i < vehicles.count; ++i) {
                const coordinate = vehicles.get(i).coordinate
                if (_usable(coordinate)) {
                    result.push(coordinate)
                }
            }
        }
        return result
    }

    function zoomTarget(delta) {
        if (!map || !isFinite(delta) || !isFinite(map.zoomLevel)) {
            return NaN
        }
        return Math.max(map.minimumZoomLevel, Math.min(map.maximumZoomLevel, map.zoomLevel + delta))
    }

    function zoomMapBy(delta) {
        const target = zoomTarget(delta)
        if (!isFinite(target) || Math.abs(target - map.zoomLevel) < 0.000001) {
            return false
        }
        map.zoomLevel = target
        return true
    }

    function fitHomePosition() {
        if (usePlannedHomePosition) {
            const items = _missionController ? _missionController.visualItems : null
            if (items && items.count > 0 && _usable(items.get(0).coordinate)) {
                return items.get(0).coordinate
            }
        } else if (_activeVehicle && _usable(_activeVehicle.homePosition)) {
            return _activeVehicle.homePosition
        }
        return QtPositioning.coordinate()
    }

    function regionForCoordinates(coordinates) {
        return MapItemGeometry.regionForCoordinateList(coordinates, _shortestLongitudeSpan)
    }

    // Shows `region` inside fitArea (the whole map without one), with room around it for the
    // markers drawn at its edges: fitted to the whole map, zoomed out until it fits into the area,
    // then moved to the area's middle. The GeoMap's camera flies to a region, so where it ends is
    // known only later: it is fitted to its whole view.
    function fitRegion(region) {
        map.setVisibleRegion(region)
        const area = fitArea
        if (map.geoMap !== undefined || !(area.width > 0) || !(area.height > 0) || typeof map.fromCoordinate !== "function"
                || typeof map.toCoordinate !== "function" || map.zoomLevel === undefined
                || region.topLeft.longitude > region.bottomRight.longitude) {
            return
        }
        const room = ScreenTools.defaultFontPixelHeight
        const inner = Qt.rect(area.x + room, area.y + room, Math.max(1, area.width - 2 * room), Math.max(1, area.height - 2 * room))
        let corner1 = map.fromCoordinate(region.topLeft, false)
        let corner2 = map.fromCoordinate(region.bottomRight, false)
        const scale = Math.max(Math.abs(corner2.x - corner1.x) / inner.width, Math.abs(corner2.y - corner1.y) / inner.height)
        if (isFinite(scale) && scale > 1) {
            map.zoomLevel = Math.max(map.minimumZoomLevel, map.zoomLevel - Math.log(scale) / Math.LN2)
        }
        corner1 = map.fromCoordinate(region.topLeft, false)
        corner2 = map.fromCoordinate(region.bottomRight, false)
        const middleX = (corner1.x + corner2.x) / 2
        const middleY = (corner1.y + corner2.y) / 2
        if (!isFinite(middleX) || !isFinite(middleY)) {
            return
        }
        const centre = map.toCoordinate(Qt.point(map.width / 2 + middleX - (inner.x + inner.width / 2),
                                                 map.height / 2 + middleY - (inner.y + inner.height / 2)), false)
        if (centre.isValid) {
            map.center = centre
        }
    }

    function fitMapViewportToAllCoordinates(coordinates) {
        if (!map || !coordinates) {
            return false
        }
        if (coordinates.length === 0) {
            const home = fitHomePosition()
            if (_usable(home)) {
                map.center = home
                return true
            }
            return false
        }
        if (map.width <= 0 || map.height <= 0) {
            return false
        }
        const region = regionForCoordinates(coordinates)
        if (!region.isValid) {
            return false
        }
        fitRegion(region)
        return true
    }

    function addMissionItemCoordsForFit(list) {
        const items = _missionController ? _missionController.visualItems : null
        if (!items) {
            return
        }
        for (let i = 1; i < items.count; ++i) {
            const item = items.get(i)
            if (!item.specifiesCoordinate || item.isStandaloneCoordinate) {
                continue
            }
            const cube = item.boundingCube
            if (cube && cube.isValid()) {
                list.push(cube.pointNW, cube.pointSE)
            } else {
                list.push(item.coordinate)
            }
        }
    }

    function fitMapViewportToMissionItems() {
        if (!_missionController || !_missionController.visualItems || _missionController.visualItems.count === 0) {
            return false
        }
        const list = []
        addMissionItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list)
    }

    // Every polygon vertex, and the four points of every circle at its radius.
    function addFenceItemCoordsForFit(list) {
        if (!_geoFenceController) {
            return
        }
        const polygons = _geoFenceController.polygons
        for (let i = 0; polygons && i < polygons.count; ++i) {
            const path = polygons.get(i).path
            for (let j = 0; j < path.length; ++j) {
                list.push(path[j])
            }
        }
        const circles = _geoFenceController.circles
        for (let k = 0; circles && k < circles.count; ++k) {
            const circle = circles.get(k)
            const radius = circle.radius ? Number(circle.radius.rawValue) : NaN
            if (!_usable(circle.center) || !(radius > 0)) {
                continue
            }
            for (let azimuth = 0; azimuth < 360; azimuth += 90) {
                list.push(circle.center.atDistanceAndAzimuth(radius, azimuth))
            }
        }
    }

    function fitMapViewportToFenceItems() {
        const list = []
        addFenceItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list)
    }

    function addRallyItemCoordsForFit(list) {
        const coordinates = _rallyPointController ? _rallyPointController.coordinates : []
        for (let i = 0; i < coordinates.length; ++i) {
            list.push(coordinates[i])
        }
    }

    function fitMapViewportToRallyItems() {
        const list = []
        addRallyItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list)
    }

    function fitMapViewportToAllItems() {
        const list = []
        addMissionItemCoordsForFit(list)
        addFenceItemCoordsForFit(list)
        addRallyItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list)
    }
}
