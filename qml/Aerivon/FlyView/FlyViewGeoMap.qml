import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The fly view's 2D/3D map: every vehicle as an icon that becomes a dart in 3D, standing at its
// height over the drawn terrain, the active vehicle's flight path, every vehicle's mission (the
// route, its direction arrows and the item markers; a click on one of the active vehicle's offers
// to fly to it, the others are dimmed), the active vehicle's home, geofence and rally points, and
// ADS-B traffic. It keeps the active vehicle inside the fly view's free area
// (the widgets over the map are left out of it) and shares its centre and zoom with the other
// maps while it fills the window.
GeoMapView {
    id: root
    objectName: "flyViewGeoMap"

    // Whether the map is the small picture of the picture-in-picture view.
    property bool pipMode: false
    // The measuring tool while it measures: clicks then place its points.
    property var measurement: null
    // The active vehicle's plan, as the fly view keeps it.
    property var planMasterController: null

    readonly property var _vehicles: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null

    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true
    keepVehicleCentered: pipMode || (_flyViewSettings ? _flyViewSettings.keepMapCenteredOnVehicle.rawValue === true : false)

    // The small picture takes no clicks. A click elsewhere picks the ground on the drawn terrain,
    // so that it works at any tilt.
    onMapClicked: function(position) {
        if (!pipMode) {
            clickHandler.handleClick(position, toCoordinate(position, false))
        }
    }
    property alias guidedController: clickHandler.guidedController
    readonly property var _clickPanel: clickHandler.panel
    FlyViewMapClickHandler {
        id: clickHandler
        map: root
        measurement: root.measurement
        gotoIndicator: root.gotoIndicator
        orbitIndicator: root.orbitIndicator
    }

    // The guided flow's indicators, drawn below in the GeoMap's own items.
    readonly property var gotoIndicator: guidedIndicators.gotoIndicator
    readonly property var orbitIndicator: guidedIndicators.orbitIndicator
    readonly property var fwdFlightGotoIndicator: guidedIndicators.fwdFlightGotoIndicator
    FlyViewGuidedIndicators {
        id: guidedIndicators
        activeVehicle: root._activeVehicle
    }
    readonly property color _indicatorColor: Aerivon.globalPalette.mapIndicator

    GeoMapMissionLabel {
        objectName: "flyViewGeoMap_gotoMarker"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root.gotoIndicator.visible
        coordinate: QtPositioning.coordinate(root.gotoIndicator.coordinate.latitude, root.gotoIndicator.coordinate.longitude)
        checked: true
        groundMarker: true
        label: qsTr("Go here")
    }

    GeoMapCircleVisuals {
        objectName: "flyViewGeoMap_orbitCircle"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root.orbitIndicator.visible
        mapCircle: guidedIndicators.orbitCircle
        borderColor: root._indicatorColor
    }

    GeoMapCircle {
        objectName: "flyViewGeoMap_fwdFlightLoiterCircle"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root.fwdFlightGotoIndicator.visible && root.fwdFlightGotoIndicator.coordinate.isValid
        center: root.fwdFlightGotoIndicator.coordinate
        radiusMeters: Math.abs(root.fwdFlightGotoIndicator.radius.rawValue)
        strokeColor: root._indicatorColor
        strokeWidth: 2
    }

    // The orbit the vehicle reports flying, with its centre, while it orbits.
    readonly property var _liveOrbit: _activeVehicle ? _activeVehicle.orbitMapCircle : null
    readonly property bool _liveOrbitVisible: _activeVehicle !== null && _activeVehicle.orbitActive === true
                                              && _liveOrbit !== null && _liveOrbit.center.isValid
    GeoMapCircle {
        objectName: "flyViewGeoMap_liveOrbitCircle"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._liveOrbitVisible
        center: root._liveOrbit ? root._liveOrbit.center : QtPositioning.coordinate()
        radiusMeters: root._liveOrbit ? Number(root._liveOrbit.radius.rawValue) : 0
        strokeColor: Aerivon.globalPalette.mapIndicatorChild
    }
    GeoMapMissionLabel {
        objectName: "flyViewGeoMap_liveOrbitLabel"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._liveOrbitVisible && !root.gotoIndicator.visible
        coordinate: root._liveOrbit ? root._liveOrbit.center : QtPositioning.coordinate()
        checked: true
        groundMarker: true
        label: qsTr("Orbit")
    }

    // The measuring tool's path with its ends "A" and "B", while it measures.
    GeoMap.MeasurementVisuals {
        scene: root.scene
        surfaceModel: root.surfaceModel
        measurement: root.measurement
        namePrefix: "flyViewGeoMap"
    }

    // Where the active vehicle's camera took pictures since it was armed.
    Repeater {
        model: root._activeVehicle ? root._activeVehicle.cameraTriggerPoints : null
        delegate: GeoMapMissionLabel {
            required property var object
            required property int index
            objectName: "flyViewGeoMap_cameraTrigger_" + index
            scene: root.scene
            surfaceModel: root.surfaceModel
            coordinate: object.coordinate
            groundMarker: true
            size: ScreenTools.defaultFontPixelHeight
            label: "C"
        }
    }

    // Where the vehicle looks while a region of interest is set.
    property var _roiCoordinate: QtPositioning.coordinate()
    Connections {
        target: root._activeVehicle
        ignoreUnknownSignals: true
        function onRoiCoordChanged(centerCoord) { root._roiCoordinate = centerCoord }
    }
    GeoMapMissionLabel {
        objectName: "flyViewGeoMap_roiMarker"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._activeVehicle !== null && root._activeVehicle.isROIEnabled === true && root._roiCoordinate.isValid
        coordinate: root._roiCoordinate
        checked: true
        groundMarker: true
        label: qsTr("ROI here")
    }

    Repeater {
        model: root._vehicles
        delegate: GeoMapVehicleItem {
            required property var object
            objectName: "flyViewGeoMap_vehicle_" + object.id
            scene: root.scene
            surfaceModel: root.surfaceModel
            vehicle: object
            size: ScreenTools.defaultFontPixelHeight * (root.pipMode ? 1 : 3)
        }
    }

    // A click on a mission item asks for confirmation, then makes it the vehicle's current item;
    // the mission's first item is the planned home, so a waypoint is at least item 1.
    function _setWaypoint(item) {
        const guided = clickHandler.guidedController
        if (item && guided && !pipMode) {
            guided.confirmAction(guided.actionSetWaypoint, Math.max(item.sequenceNumber, 1))
        }
    }

    // Every vehicle's mission, each from a plan controller of its own unless the fly view's plan
    // (which follows the active vehicle) serves it.
    Repeater {
        model: root._vehicles
        delegate: FlyViewGeoMapVehiclePlan {
            required property var object
            objectName: "flyViewGeoMap_plan_" + object.id
            vehicle: object
            scene: root.scene
            surfaceModel: root.surfaceModel
            homeTerrainBias: root._homeTerrainBias
            sharedPlanMasterController: root.planMasterController
            active: object === root._activeVehicle
            pickable: !root.measurement && !root.pipMode
            onItemClicked: (item) => root._setWaypoint(item)
            onGroupClicked: (items, marker) => root._setWaypoint(marker.item)
        }
    }

    // The active vehicle's geofence, shown only: the fly view edits nothing.
    GeoMapGeoFenceVisuals {
        objectName: "flyViewGeoMap_geoFence"
        scene: root.scene
        surfaceModel: root.surfaceModel
        geoFenceController: root.planMasterController ? root.planMasterController.geoFenceController : null
        homePosition: root._activeVehicle ? root._activeVehicle.homePosition : QtPositioning.coordinate()
    }

    // The active vehicle's rally points, shown only.
    Repeater {
        model: root.planMasterController ? root.planMasterController.rallyPointController.points : null
        delegate: GeoMapRallyPoint {
            required property var object
            scene: root.scene
            surfaceModel: root.surfaceModel
            rallyPoint: object
            vehicle: root._activeVehicle
            homeAltitude: root._activeVehicle ? root._activeVehicle.homePosition.altitude : NaN
            homeTerrainBias: root._homeTerrainBias
        }
    }

    // Where the active vehicle launched.
    GeoMapPin {
        objectName: "flyViewGeoMap_homePin"
        readonly property var _home: root._activeVehicle ? root._activeVehicle.homePosition : QtPositioning.coordinate()
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinate: _home
        visible: _home.isValid
        label: qsTr("L")
    }

    // ADS-B traffic in the same shifted altitude frame as the active vehicle.
    Repeater {
        model: Aerivon.adsbVehicleManager ? Aerivon.adsbVehicleManager.adsbVehicles : null
        delegate: GeoMapADSBVehicleItem {
            required property var object
            objectName: "flyViewGeoMap_adsbVehicle_" + object.icaoAddress
            scene: root.scene
            surfaceModel: root.surfaceModel
            coordinate: object.coordinate
            altitude: object.altitude
            callsign: object.callsign
            heading: object.heading
            alert: object.alert
            size: ScreenTools.defaultFontPixelHeight * (root.pipMode ? 1 : 2.5)
            homeTerrainBias: root._homeTerrainBias
        }
    }

    // The active vehicle's track; each vehicle change reloads it whole.
    GeoMapFlightPath {
        objectName: "flyViewGeoMap_flightPath"
        scene: root.scene
        surfaceModel: root.surfaceModel
        vehicle: root._activeVehicle
        paceWithVehicle: true
    }
}
