import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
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
    /// false: the map keeps the type its owner gives it instead of the flight map settings' type.
    property bool followMapSettings: true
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

    // Through a degenerate rectangle first, so that setting the same region again after the
    // user moved the map still moves it back.
    function setVisibleRegion(region) {
        visibleRegion = QtPositioning.rectangle(QtPositioning.coordinate(0, 0), QtPositioning.coordinate(0, 0))
        visibleRegion = region
        if (zoomLevel > 20) {
            zoomLevel = 20
        }
    }

    // A position dialog holding the map centre; every change moves the map.
    function centerToSpecifiedLocation() {
        const dialog = specifiedLocationDialog.createObject(flightMap, { coordinate: flightMap.center })
        dialog.coordinateChanged.connect(function() {
            if (dialog.coordinate.isValid) {
                flightMap.center = dialog.coordinate
            }
        })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }

    Component {
        id: specifiedLocationDialog
        EditPositionDialog { title: qsTr("Specify Position") }
    }

    function updateActiveMapType() {
        if (!_flightMapSettings || !followMapSettings) {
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

    // The ground station's own marker, with its heading when known.
    MapQuickItem {
        id: gcsMarker
        objectName: "flightMap_gcsMarker"
        readonly property bool _headingKnown: isFinite(flightMap.gcsHeading)
        visible: !flightMap.planView && flightMap.gcsPosition.isValid
        coordinate: flightMap.gcsPosition
        anchorPoint: Qt.point(gcsImage.width / 2, gcsImage.height / 2)
        z: Aerivon.zOrderMapItems
        sourceItem: Image {
            id: gcsImage
            source: gcsMarker._headingKnown ? "/res/MOXLogoArrow.svg" : "/res/MOXLogoFull.svg"
            height: ScreenTools.defaultFontPixelHeight * (gcsMarker._headingKnown ? 2.5 : 1.75)
            width: height
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            rotation: gcsMarker._headingKnown ? flightMap.gcsHeading - flightMap.bearing : 0
        }
    }
}
