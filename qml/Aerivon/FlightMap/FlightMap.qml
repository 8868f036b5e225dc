import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap

// The flight map control of the fly and plan views: a TileMap drawing the map type chosen in
// the flight map settings ("mapProvider" and "mapType"), centring itself once on the first
// known vehicle or ground-station position through its position tracker, and offering the
// map-control interface the views use:
//
//     center, zoomLevel, bearing, visibleRegion        camera (read/write)
//     fromCoordinate(coordinate, clip), toCoordinate(point, clip)
//     setVisibleRegion(region)                         fit to a region, zoom capped at 20
//     fitViewportToGeoShape(shape, margins)            rectangles, circles, paths, polygons
//     pan(dx, dy), alignCoordinateToPoint(coordinate, point)
//     isSatelliteMap, mapName, planView
//     mapClicked(position), mapRightClicked(position), mapPressAndHold(position),
//     mapPanStart(), mapPanStop()
//
// Map items (MapQuickItem, MapPolyline, MapPolygon, MapCircle, MapRectangle, MapItemGroup,
// MapItemView) are declared inside it.
TileMap {
    id: flightMap

    property string mapName: "defaultMap"
    property bool isSatelliteMap: activeMapType !== null && (activeMapType.name.indexOf("Satellite") > -1 || activeMapType.name.indexOf("Hybrid") > -1)
    property var gcsPosition: QtPositioning.coordinate()
    property real gcsHeading: NaN
    property bool planView: false
    property bool pinchZoomDisabledByVirtualJoysticks: false
    property alias positionTracker: tracker
    property alias allowGCSLocationCenter: tracker.allowGCSLocationCenter
    property alias allowVehicleLocationCenter: tracker.allowVehicleLocationCenter
    property alias firstVehiclePositionReceived: tracker.firstVehiclePositionReceived

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _flightMapSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flightMapSettings : null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null

    pinchEnabled: !pinchZoomDisabledByVirtualJoysticks
    // What shows where no tile is loaded yet.
    color: Aerivon.globalPalette.globalTheme === MOXPalette.Light ? "#dfe4e8" : "#1a1f24"

    function setVisibleRegion(region) {
        visibleRegion = region
        if (zoomLevel > 20) {
            zoomLevel = 20
        }
    }

    function updateActiveMapType() {
        if (!_flightMapSettings) {
            return
        }
        var type = mapTypeByName(_flightMapSettings.mapProvider.rawValue + " " + _flightMapSettings.mapType.rawValue)
        if (type) {
            activeMapType = type
        }
    }

    Component.onCompleted: updateActiveMapType()
    onMapReadyChanged: function() { if (mapReady) updateActiveMapType() }
    onMapPanStart: tracker.userInteracting = true
    onMapPanStop: tracker.userInteracting = false

    Connections {
        target: flightMap._flightMapSettings ? flightMap._flightMapSettings.mapProvider : null
        function onRawValueChanged() { flightMap.updateActiveMapType() }
    }
    Connections {
        target: flightMap._flightMapSettings ? flightMap._flightMapSettings.mapType : null
        function onRawValueChanged() { flightMap.updateActiveMapType() }
    }

    MapPositionTracker {
        id: tracker
        active: flightMap.mapReady
        gcsPosition: flightMap.gcsPosition
        vehicleCoordinate: flightMap._activeVehicle ? flightMap._activeVehicle.coordinate : QtPositioning.coordinate()
        centerGCSWhenVehicleValid: flightMap._flyViewSettings ? flightMap._flyViewSettings.keepMapCenteredOnVehicle.rawValue : false
        onCenterMap: function(coordinate, firstPosition) {
            flightMap.center = coordinate
            if (firstPosition) {
                flightMap.zoomLevel = Aerivon.flightMapInitialZoom
            }
        }
    }
}
