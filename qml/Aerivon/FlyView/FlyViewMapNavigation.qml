import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.PlanView

// What the fly view's map-navigation tools do: fitting the map to the aircraft or the route,
// locating the route start, home or the aircraft, zooming, the measuring tool and the dialogs
// (map overview, map source, coordinate converter). Every function returns whether it acted;
// the dialog openers return the dialog or nothing. Fits and locates pause the map's following
// for 10 s so that the map stays where the operator put it.
Item {
    id: control
    objectName: "flyViewMapNavigation"

    // The widget layer the tools sit on; the map it covers.
    property var widgetLayer: null
    property var map: null
    property var guidedController: null
    property var planMasterController: null
    // Whether the map can be navigated now (full-window map, no full-screen video, not 3D).
    property bool navigationPossible: false

    readonly property alias measurement: flyMeasurement
    readonly property bool measuring: flyMeasurement.active
    readonly property alias fitFunctions: fitFunctions
    readonly property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _layerVisible: widgetLayer ? widgetLayer.visible : false
    // The part of the map the toolbar and the widgets over the map leave visible (map pixels): the
    // widget layer's area (below the toolbar) less what its widgets cover. Fits show their region
    // inside it.
    readonly property rect visibleMapArea: widgetLayer ? MapItemGeometry.uncoveredMapArea(Qt.rect(widgetLayer.x, widgetLayer.y, widgetLayer.width, widgetLayer.height),
                                                                                          widgetLayer.mapOccluders, 0.25)
                                                       : Qt.rect(0, 0, 0, 0)

    // The first mission coordinate, but only once the active vehicle's plan has been read and the
    // fly view's plan is that vehicle's and not being synchronised.
    readonly property var routeStart: {
        const pmc = planMasterController
        const vehicle = activeVehicle
        if (!vehicle || !pmc || vehicle.initialPlanRequestComplete !== true || pmc.managerVehicle !== vehicle || pmc.syncInProgress) {
            return QtPositioning.coordinate()
        }
        // Re-evaluated when the mission changes.
        const items = pmc.missionController ? pmc.missionController.visualItems : null
        return items && items.count > 1 ? fitFunctions.firstMissionCoordinate() : QtPositioning.coordinate()
    }
    readonly property var homePosition: activeVehicle && _usable(activeVehicle.homePosition) ? activeVehicle.homePosition : QtPositioning.coordinate()
    readonly property bool activeVehicleCoordinateValid: activeVehicle !== null && _usable(activeVehicle.coordinate)

    visible: false

    function _usable(coordinate) {
        return coordinate !== undefined && coordinate !== null && coordinate.isValid
                && isFinite(coordinate.latitude) && isFinite(coordinate.longitude)
    }

    function _pauseFollowing() {
        if (map && map.positionTracker) {
            map.positionTracker.pauseFollowing()
        }
    }

    function _stopMeasurement() {
        if (flyMeasurement.active) {
            flyMeasurement.stop()
        }
    }

    function fitCoordinates(coordinates) {
        if (!_layerVisible || !navigationPossible || !map || !(map.width > 0) || !(map.height > 0) || !coordinates) {
            return false
        }
        const region = fitFunctions.regionForCoordinates(coordinates)
        if (!region.isValid) {
            return false
        }
        _stopMeasurement()
        _pauseFollowing()
        // A 3D engine fits from straight above.
        if (map.showTopDown !== undefined) {
            map.showTopDown()
        }
        fitFunctions.fitRegion(region)
        return true
    }

    function fitAllAircraft() {
        const coordinates = fitFunctions.vehicleCoordinates()
        return coordinates.length > 0 && fitCoordinates(coordinates)
    }

    function fitCompleteRoute() {
        if (!_usable(routeStart)) {
            return false
        }
        const coordinates = []
        fitFunctions.addMissionItemCoordsForFit(coordinates)
        return fitCoordinates(coordinates)
    }

    function inspectMapAt(coordinate) {
        if (!navigationPossible || !map || !_usable(coordinate)) {
            return false
        }
        const accepted = map.centerOnCoordinate !== undefined ? map.centerOnCoordinate(coordinate) : (map.center = coordinate, true)
        if (!accepted) {
            return false
        }
        _stopMeasurement()
        _pauseFollowing()
        return true
    }

    function locateRouteStart() { return inspectMapAt(routeStart) }
    function locateHomePosition() { return inspectMapAt(homePosition) }

    // Centres on the aircraft without pausing following and without changing the zoom.
    function locateActiveAircraft() {
        if (!navigationPossible || !map || !activeVehicleCoordinateValid) {
            return false
        }
        _stopMeasurement()
        if (map.centerOnCoordinate !== undefined) {
            return map.centerOnCoordinate(activeVehicle.coordinate)
        }
        map.center = activeVehicle.coordinate
        return true
    }

    function toggleMeasurement() {
        if (flyMeasurement.active) {
            flyMeasurement.stop()
            return true
        }
        if (!navigationPossible) {
            return false
        }
        if (guidedController) {
            guidedController.closeAll()
        }
        flyMeasurement.start()
        return true
    }

    function zoomMapBy(delta) {
        return navigationPossible && fitFunctions.zoomMapBy(delta)
    }

    // Whether zooming by `delta` would change the zoom in that direction.
    function canZoomBy(delta) {
        if (!navigationPossible || !map) {
            return false
        }
        const target = fitFunctions.zoomTarget(delta)
        return isFinite(target) && (delta > 0 ? target - map.zoomLevel > 0.000001 : map.zoomLevel - target > 0.000001)
    }

    // The dialogs: one of each at a time.
    property var _overviewDialog: null
    property var _sourceDialog: null
    property var _converter: null

    function _dialogParent() {
        return control.Window.window ? control.Window.window.contentItem : control
    }

    function openMapOverview() {
        if (!navigationPossible) {
            return null
        }
        if (!_overviewDialog) {
            _overviewDialog = overviewComponent.createObject(_dialogParent(), { navigation: control })
            _overviewDialog.closed.connect(function() { control._overviewDialog = null })
        }
        _overviewDialog.open()
        return _overviewDialog
    }

    function openMapSourcePicker() {
        if (!navigationPossible) {
            return null
        }
        if (!_sourceDialog) {
            _sourceDialog = sourceComponent.createObject(_dialogParent())
            _sourceDialog.closed.connect(function() { control._sourceDialog = null })
        }
        _sourceDialog.open()
        return _sourceDialog
    }

    // The coordinate converter of the plan view module, created by name so that the fly view
    // runs on without it; it starts at the map centre and its centre requests inspect the map.
    function openCoordinateConverter() {
        if (!navigationPossible || !map) {
            return null
        }
        if (_converter) {
            _closeDialog(_converter)
            _converter = null
        }
        const converter = _createConverter(_dialogParent())
        if (!converter) {
            return null
        }
        converter.initialCoordinate = QtPositioning.coordinate(map.center.latitude, map.center.longitude)
        converter.centerRequested.connect(function(coordinate) { control.inspectMapAt(coordinate) })
        if (converter.closed !== undefined) {
            converter.closed.connect(function() { if (control._converter === converter) control._converter = null })
        }
        if (typeof converter.open === "function") {
            converter.open()
        }
        _converter = converter
        return converter
    }

    function _createConverter(parentItem) {
        const sources = ["import Aerivon.PlanView; DroviCoordinateConverter { }", "import MOX; DroviCoordinateConverter { }"]
        const problems = []
        for (let i = 0; i < sources.length; ++i) {
            try {
                const converter = Qt.createQmlObject(sources[i], parentItem, "FlyViewCoordinateConverter")
                if (converter) {
                    return converter
                }
            } catch (error) {
                problems.push(error.qmlErrors && error.qmlErrors.length > 0 ? error.qmlErrors[0].message : String(error))
            }
        }
        console.warn("Fly view: the coordinate converter (DroviCoordinateConverter) is not available:", problems.join("; "))
        return null
    }

    function _closeDialog(dialog) {
        if (dialog && typeof dialog.close === "function") {
            dialog.close()
        }
    }

    // Dialogs close themselves when the layer is hidden or navigation becomes impossible; the
    // measurement stops then too, and when the map or the active vehicle changes.
    function _navigationLost() {
        _stopMeasurement()
        _closeDialog(_overviewDialog)
        _closeDialog(_sourceDialog)
        _closeDialog(_converter)
        _converter = null
    }
    on_LayerVisibleChanged: if (!_layerVisible) _navigationLost()
    onNavigationPossibleChanged: if (!navigationPossible) _navigationLost()
    onMapChanged: _stopMeasurement()
    onActiveVehicleChanged: _stopMeasurement()

    DroviMapMeasurement {
        id: flyMeasurement
        objectName: "drovi_flyMeasurement"
        // A finished measurement leaves the map where it is for a while.
        onActiveChanged: if (!active) control._pauseFollowing()
    }

    MapFitFunctions {
        id: fitFunctions
        map: control.map
        usePlannedHomePosition: false
        planMasterController: control.planMasterController
        fitArea: control.visibleMapArea
    }

    Component {
        id: overviewComponent
        FlyViewMapOverviewDialog { }
    }
    Component {
        id: sourceComponent
        FlyViewMapSourceDialog { }
    }
}
