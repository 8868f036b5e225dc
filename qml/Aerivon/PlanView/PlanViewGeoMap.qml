import QtQuick
import QtQuick.Controls
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The plan view's 2D/3D map: the plan's mission (route, direction arrows, item markers, loiter
// circles, landing patterns), its geofence and rally points, the planned home, the vehicles and
// the measuring tool, edited with the plan view's tools. It offers the map control the plan view
// uses of the tile map (centre, zoom, limits, conversions, fitting a shape, clicks).
//
// Every drag moves its object sideways only: a waypoint, rally point or breach return point keeps
// the altitude it had. Survey, corridor-scan and structure-scan items have no visuals here (the
// route runs straight from their entry to their exit); they are edited on the tile map.
GeoMapView {
    id: root
    objectName: "planViewGeoMap"

    property var planMasterController: null
    property var measurement: null
    // The editing layer's switches, set by the plan view.
    property bool missionInteractive: false
    property bool fenceLayer: false
    property bool rallyLayer: false
    property bool breachReturnSelected: false
    // The part of the map nothing covers (the tile map's shape editing uses it; kept for the same
    // interface).
    property rect centerViewport: Qt.rect(0, 0, width, height)

    readonly property real minimumZoomLevel: 1
    readonly property real maximumZoomLevel: 22

    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property var _geoFenceController: planMasterController ? planMasterController.geoFenceController : null
    readonly property var _rallyPointController: planMasterController ? planMasterController.rallyPointController : null
    readonly property var _controllerVehicle: planMasterController ? planMasterController.controllerVehicle : null
    readonly property var _plannedHome: _missionController ? _missionController.plannedHomePosition : QtPositioning.coordinate()
    readonly property bool _fenceEditing: fenceLayer && !!_geoFenceController && _geoFenceController.supported
                                          && !planMasterController.syncInProgress

    // A mission item was picked on the map (a marker, a landing pattern or the group panel).
    signal missionItemClicked(int sequenceNumber)

    // Fits the view to the bounding rectangle of a path or other shape, widened by `margin`
    // pixels on each side.
    function fitViewportToGeoShape(shape, margin) {
        if (!shape || width <= 0 || height <= 0) {
            return
        }
        const box = shape.boundingGeoRectangle()
        if (!box.isValid) {
            return
        }
        const grow = 1 + 2 * Math.max(0, Number(margin) || 0) / Math.max(1, Math.min(width, height))
        setVisibleRegion(QtPositioning.rectangle(box.center, Math.min(360, Math.max(box.width, 1e-5) * grow),
                                                 Math.min(180, Math.max(box.height, 1e-5) * grow)))
    }

    // A drag only moves sideways: the coordinate `dragged` with the altitude `kept` had.
    function horizontalMove(dragged, kept) {
        return QtPositioning.coordinate(dragged.latitude, dragged.longitude, kept.altitude)
    }

    function _moveMissionItem(item, coordinate) {
        if (missionInteractive && item && coordinate.isValid) {
            item.coordinate = horizontalMove(coordinate, item.coordinate)
        }
    }

    function _moveRallyPoint(point, coordinate) {
        if (rallyLayer && point && coordinate.isValid) {
            point.coordinate = horizontalMove(coordinate, point.coordinate)
        }
    }

    // PX4 keeps a rally point in the absolute frame on the ground: after a move it takes the
    // terrain height of its new place.
    function _rallyDragFinished(point) {
        if (point && _controllerVehicle && _controllerVehicle.px4Firmware
                && point.altitudeFrame === Aerivon.AltitudeFrameAbsolute) {
            point.useTerrainAltitude()
        }
    }

    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true
    // The plan is edited wherever the operator looks: a vehicle out of view never pulls the map away.
    followOffscreenVehicle: false
    showControls: true
    showScale: true
    sharedZoom: true

    // Where the planned home is, and where each vehicle stands.
    GeoMapPin {
        objectName: "planViewGeoMap_homePin"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinate: root._plannedHome
        visible: root._plannedHome.isValid
        label: qsTr("H")
    }

    Repeater {
        model: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
        delegate: GeoMapVehicleItem {
            required property var object
            objectName: "planViewGeoMap_vehicle_" + object.id
            scene: root.scene
            surfaceModel: root.surfaceModel
            vehicle: object
            size: ScreenTools.defaultFontPixelHeight * 2
        }
    }

    GeoMapMissionPath {
        objectName: "planViewGeoMap_missionPath"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root._missionController
        vehicle: root._controllerVehicle
        plannedHomePosition: root._plannedHome
        homeTerrainBias: root._homeTerrainBias
        opacity: root.missionInteractive ? 1 : 0.5
    }

    GeoMapMissionDirectionArrows {
        objectName: "planViewGeoMap_directionArrows"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root._missionController
        homeTerrainBias: root._homeTerrainBias
        opacity: root.missionInteractive ? 1 : 0.5
    }

    // Loiter circles of simple items while the mission is edited; red where the item would
    // collide with the terrain.
    Repeater {
        model: root._missionController ? root._missionController.visualItems : null
        delegate: GeoMapCircle {
            required property var object
            objectName: "planViewGeoMap_loiterCircle"
            scene: root.scene
            surfaceModel: root.surfaceModel
            visible: root.missionInteractive && !!object && object.isSimpleItem && object.showLoiterRadius
                     && object.coordinate.isValid
            center: object ? object.coordinate : QtPositioning.coordinate()
            radiusMeters: object && object.isSimpleItem ? Math.abs(object.loiterRadius) : 0
            strokeColor: object && object.terrainCollision ? "red" : "white"
            strokeWidth: 2
        }
    }

    GeoMapMissionItems {
        id: missionItems
        objectName: "planViewGeoMap_missionItems"
        scene: root.scene
        surfaceModel: root.surfaceModel
        missionController: root._missionController
        homeTerrainBias: root._homeTerrainBias
        interactive: root.missionInteractive
        pickable: root.missionInteractive
        opacity: root.missionInteractive ? 1 : 0.5
        onItemClicked: (item) => root.missionItemClicked(item.sequenceNumber)
        onItemDragged: (item, coordinate) => root._moveMissionItem(item, coordinate)
        onGroupClicked: (items, marker) => groupPanel.openFor(items, marker)
        // The markers moved on screen: the list no longer sits at its group.
        onGroupsInvalidated: groupPanel.close()
    }

    // The items of a group of overlapping markers, to pick one of them.
    Popup {
        id: groupPanel
        objectName: "planViewGeoMap_groupPanel"
        property var items: []
        padding: ScreenTools.defaultFontPixelWidth / 2
        // Kept inside the window, however long the list: it scrolls.
        margins: ScreenTools.defaultFontPixelWidth / 2

        function openFor(items, marker) {
            groupPanel.items = items
            const point = marker.mapToItem(root, marker.anchorPoint.x, marker.anchorPoint.y)
            x = Math.max(0, Math.min(root.width - implicitWidth, point.x))
            y = Math.max(0, Math.min(root.height - implicitHeight, point.y))
            open()
        }

        onClosed: items = []

        // A long mission's group can hold more items than the map is high: the list scrolls.
        Flickable {
            implicitWidth: groupColumn.implicitWidth + (groupScroll.visible ? groupScroll.width : 0)
            implicitHeight: Math.min(groupColumn.implicitHeight, root.height - 2 * groupPanel.padding)
            contentWidth: groupColumn.implicitWidth
            contentHeight: groupColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                id: groupScroll
                visible: groupColumn.implicitHeight > groupPanel.availableHeight
            }

            Column {
                id: groupColumn
                spacing: ScreenTools.defaultFontPixelHeight / 4
                Repeater {
                    model: groupPanel.items
                    delegate: MOXButton {
                        required property var modelData
                        objectName: "planViewGeoMap_groupItem_" + modelData.sequenceNumber
                        text: modelData.sequenceNumber + " " + modelData.commandName
                        // Closing empties the list and ends this button: it goes last.
                        onClicked: {
                            root.missionItemClicked(modelData.sequenceNumber)
                            groupPanel.close()
                        }
                    }
                }
            }
        }
    }
    // A replaced or shortened mission makes the listed items stale.
    Connections {
        target: root._missionController ? root._missionController.visualItems : null
        ignoreUnknownSignals: true
        function onModelReset() { groupPanel.close() }
        function onCountChanged() { groupPanel.close() }
    }

    GeoMapGeoFenceVisuals {
        objectName: "planViewGeoMap_geoFence"
        scene: root.scene
        surfaceModel: root.surfaceModel
        geoFenceController: root._geoFenceController
        homePosition: root._plannedHome
        editingEnabled: root._fenceEditing
        breachReturnSelected: root.breachReturnSelected
        opacity: root.fenceLayer ? 1 : 0.5
    }

    Repeater {
        model: root._rallyPointController ? root._rallyPointController.points : null
        delegate: GeoMapRallyPoint {
            id: rallyMarker
            required property var object
            readonly property bool _current: root._rallyPointController.currentRallyPoint === object
            objectName: "planViewGeoMap_rallyPoint"
            scene: root.scene
            surfaceModel: root.surfaceModel
            rallyPoint: object
            vehicle: root._controllerVehicle
            homeAltitude: root._plannedHome.altitude
            homeTerrainBias: root._homeTerrainBias
            checked: root.rallyLayer && _current
            pickable: root.rallyLayer && projected
            draggable: root.rallyLayer && _current
            opacity: root.rallyLayer ? 1 : 0.5
            onClicked: if (root.rallyLayer) root._rallyPointController.currentRallyPoint = object
            onDragged: (coordinate) => root._moveRallyPoint(object, coordinate)
            onDragFinished: root._rallyDragFinished(object)
        }
    }

    GeoMap.MeasurementVisuals {
        scene: root.scene
        surfaceModel: root.surfaceModel
        measurement: root.measurement
        namePrefix: "planViewGeoMap"
    }
}
