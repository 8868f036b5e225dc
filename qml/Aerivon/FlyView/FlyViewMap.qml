import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.PlanView

// The fly view's map: every vehicle at its position with its heading and its own mission, the
// active vehicle's track while it is armed, its home position, geofence and rally points. A vehicle whose position is unknown (never reported,
// or reported as NaN) is not drawn. A click on the map offers the guided actions that take a
// location (go to, orbit, region of interest, home, estimator origin); the go-to label, the orbit
// circle and the vehicle's region of interest are drawn as the guided flow goes.
FlightMap {
    id: control
    objectName: "flyView_map"

    mapName: "FlightDisplayView"
    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true

    readonly property var _vehicles: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // Shown as the small picture of the picture-in-picture view (the fly view gives the map its state).
    readonly property bool _inPicture: !!(control.pipState && control.pipState.state === "pip")
    readonly property var _trajectory: _activeVehicle && _activeVehicle.trajectoryPoints ? _activeVehicle.trajectoryPoints : null

    // The fly view's guided actions controller; map clicks ask it for confirmation.
    property var guidedController: null
    // The fly view's plan controller (follows the active vehicle): its geofence and rally points.
    property var planMasterController: null
    readonly property var gotoIndicator: guidedIndicators.gotoIndicator
    readonly property var orbitIndicator: guidedIndicators.orbitIndicator
    readonly property var fwdFlightGotoIndicator: guidedIndicators.fwdFlightGotoIndicator

    // The map-control contract of the fly view's widgets: whether the map is the small picture,
    // the part of it the vehicle is kept within, the rectangles the widgets cover (map pixels)
    // and the measuring tool while it measures.
    property bool pipMode: false
    property rect viewportRect: Qt.rect(0, 0, width, height)
    property var occluders: []
    property var measurement: null
    // The width the fly view keeps for panels at the right edge.
    property real rightPanelWidth: 0
    // The picture-in-picture view the map shares the window with, and where the map is in it.
    property var pipView: null
    readonly property var pipState: mapPipState
    readonly property bool _measuring: measurement !== null && measurement.active === true
    // Zoom changes are shared with the plan view, except the picture's own zoom.
    property bool _saveZoomLevelSetting: true

    // Stops bringing the vehicle back and centres on `coordinate`; false for an invalid one.
    function centerOnCoordinate(coordinate) {
        if (!coordinate || !coordinate.isValid || !isFinite(coordinate.latitude) || !isFinite(coordinate.longitude)) {
            return false
        }
        follow.stop()
        center = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude)
        return true
    }

    // The small picture shows three zoom levels more context without changing the shared zoom.
    onPipModeChanged: _applyPipZoom()
    function _applyPipZoom() {
        _saveZoomLevelSetting = false
        if (pipMode) {
            if (Aerivon.flightMapZoom > 3) {
                zoomLevel = Aerivon.flightMapZoom - 3
            }
        } else {
            zoomLevel = Aerivon.flightMapZoom
        }
        _saveZoomLevelSetting = true
    }

    PipState {
        id: mapPipState
        pipView: control.pipView
        isDark: control.isSatelliteMap === true
        windowTitle: qsTr("Map")
    }

    FlyViewMapFollow {
        id: follow
        map: control
        pipMode: control.pipMode
        measuring: control._measuring
        viewportRect: control.viewportRect
        occluders: control.occluders
    }

    MeasurementMapVisuals {
        objectName: "flyView_measurement"
        measurement: control.measurement
        visible: control._measuring
        z: Aerivon.zOrderTopMost
    }

    FlyViewMapClickHandler {
        id: clickHandler
        map: control
        guidedController: control.guidedController
        gotoIndicator: control.gotoIndicator
        orbitIndicator: control.orbitIndicator
        measurement: control.measurement
    }
    onMapClicked: function(position) { clickHandler.handleClick(position, toCoordinate(position, false)) }
    readonly property var _clickPanel: clickHandler.panel

    FlyViewGuidedIndicators {
        id: guidedIndicators
        activeVehicle: control._activeVehicle
    }
    Connections {
        target: control._activeVehicle
        ignoreUnknownSignals: true
        function onRoiCoordChanged(centerCoord) { roiMarker.coordinate = centerCoord }
    }
    MapQuickItem {
        objectName: "flyView_gotoMarker"
        visible: control.gotoIndicator.visible
        coordinate: control.gotoIndicator.coordinate
        anchorPoint: Qt.point(gotoMarker.width / 2, gotoMarker.height)
        z: Aerivon.zOrderMapItems
        // The label stands above the place, with the height above home the vehicle keeps on its
        // way there marked down to the ground.
        sourceItem: Column {
            id: gotoMarker
            Rectangle {
                id: gotoLabel
                anchors.horizontalCenter: parent.horizontalCenter
                width: gotoText.width + ScreenTools.defaultFontPixelWidth * 2
                height: gotoText.height + ScreenTools.defaultFontPixelHeight / 2
                radius: height / 4
                color: Aerivon.globalPalette.mapIndicator
                MOXLabel { id: gotoText; anchors.centerIn: parent; text: qsTr("Go here"); color: "white"; font.bold: true }
            }
            HeightIndicator {
                objectName: "flyView_gotoHeight"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: heightText !== ""
                map: control
                heightText: control._gotoHeightText()
            }
        }
    }
    function _gotoHeightText() {
        const altitude = _activeVehicle && _activeVehicle.altitudeRelative ? Number(_activeVehicle.altitudeRelative.rawValue) : NaN
        if (!isFinite(altitude)) {
            return ""
        }
        const units = Aerivon.unitsConversion
        const converted = units ? units.metersToAppSettingsVerticalDistanceUnits(altitude) : altitude
        return Number(converted).toFixed(0) + " " + (units ? units.appSettingsVerticalDistanceUnitsString : "m")
    }

    // The orbit the operator is about to ask for; its centre and radius are dragged on the map, a
    // click on a direction marker turns it around.
    MOXMapCircleVisuals {
        objectName: "flyView_orbitCircle"
        visible: control.orbitIndicator.visible
        mapControl: control
        mapCircle: guidedIndicators.orbitCircle
        borderColor: Aerivon.globalPalette.mapIndicator
        z: Aerivon.zOrderMapItems
    }

    // The orbit the vehicle reports flying, with its centre, while it orbits.
    readonly property var _liveOrbit: _activeVehicle ? _activeVehicle.orbitMapCircle : null
    readonly property bool _liveOrbitVisible: _activeVehicle !== null && _activeVehicle.orbitActive === true
                                              && _liveOrbit !== null && _liveOrbit.center.isValid
    MapCircle {
        objectName: "flyView_liveOrbitCircle"
        visible: control._liveOrbitVisible
        center: control._liveOrbit ? control._liveOrbit.center : QtPositioning.coordinate()
        radius: control._liveOrbit ? Number(control._liveOrbit.radius.rawValue) : 0
        color: "transparent"
        border.color: Aerivon.globalPalette.mapIndicatorChild
        border.width: 3
        z: Aerivon.zOrderMapItems
    }
    MapQuickItem {
        objectName: "flyView_liveOrbitLabel"
        visible: control._liveOrbitVisible && !control.gotoIndicator.visible
        coordinate: control._liveOrbit ? control._liveOrbit.center : QtPositioning.coordinate()
        anchorPoint: Qt.point(liveOrbitLabel.width / 2, liveOrbitLabel.height / 2)
        z: Aerivon.zOrderMapItems
        sourceItem: Rectangle {
            id: liveOrbitLabel
            width: liveOrbitText.width + ScreenTools.defaultFontPixelWidth * 2
            height: liveOrbitText.height + ScreenTools.defaultFontPixelHeight / 2
            radius: height / 4
            color: Aerivon.globalPalette.mapIndicatorChild
            MOXLabel { id: liveOrbitText; anchors.centerIn: parent; text: qsTr("Orbit"); color: "white"; font.bold: true }
        }
    }

    // Where a plane in forward flight loiters at its go-to target.
    MapCircle {
        objectName: "flyView_fwdFlightLoiterCircle"
        visible: control.fwdFlightGotoIndicator.visible && control.fwdFlightGotoIndicator.coordinate.isValid
        center: control.fwdFlightGotoIndicator.coordinate
        radius: Math.abs(control.fwdFlightGotoIndicator.radius.rawValue)
        color: "transparent"
        border.color: Aerivon.globalPalette.mapIndicator
        border.width: 2
        z: Aerivon.zOrderMapItems
    }
    MapQuickItem {
        objectName: "flyView_fwdFlightLoiterHandle"
        visible: control.fwdFlightGotoIndicator.visible && control.fwdFlightGotoIndicator.editing && control.fwdFlightGotoIndicator.coordinate.isValid
        coordinate: control.fwdFlightGotoIndicator.coordinate.isValid
                    ? control.fwdFlightGotoIndicator.coordinate.atDistanceAndAzimuth(Math.abs(control.fwdFlightGotoIndicator.radius.rawValue), 90)
                    : QtPositioning.coordinate()
        anchorPoint: Qt.point(loiterHandle.width / 2, loiterHandle.height / 2)
        z: Aerivon.zOrderMapItems + 1
        sourceItem: Rectangle {
            id: loiterHandle
            width: ScreenTools.defaultFontPixelHeight * 1.6
            height: width
            radius: width / 2
            color: Aerivon.globalPalette.mapIndicator
            border.color: "white"
            border.width: 2
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                onPositionChanged: function(mouse) {
                    const target = control.toCoordinate(mapToItem(control, mouse.x, mouse.y), false)
                    if (target.isValid) {
                        control.fwdFlightGotoIndicator.radius.rawValue = Math.max(10, control.fwdFlightGotoIndicator.coordinate.distanceTo(target))
                    }
                }
            }
        }
    }

    // The vehicle's region of interest while it has one.
    MapQuickItem {
        id: roiMarker
        objectName: "flyView_roiMarker"
        visible: control._activeVehicle !== null && control._activeVehicle.isROIEnabled && coordinate.isValid
        coordinate: QtPositioning.coordinate()
        anchorPoint: Qt.point(roiLabel.width / 2, roiLabel.height)
        z: Aerivon.zOrderMapItems
        sourceItem: Rectangle {
            id: roiLabel
            width: roiText.width + ScreenTools.defaultFontPixelWidth * 2
            height: roiText.height + ScreenTools.defaultFontPixelHeight / 2
            radius: height / 4
            color: Aerivon.globalPalette.mapIndicatorChild
            MOXLabel { id: roiText; anchors.centerIn: parent; text: qsTr("ROI here"); color: "white"; font.bold: true }
        }
    }

    Component.onCompleted: {
        center = Aerivon.flightMapPosition
        zoomLevel = Aerivon.flightMapZoom
        if (pipMode) {
            _applyPipZoom()
        }
    }
    onCenterChanged: function() {
        Aerivon.flightMapPosition = control.center
        vehicleLabelSettle.restart()
    }
    onZoomLevelChanged: function() {
        if (control._saveZoomLevelSetting) Aerivon.flightMapZoom = control.zoomLevel
        vehicleLabelSettle.restart()
    }

    // The active vehicle's track, in pieces of at most trackPiecePoints points that follow on
    // from each other (a piece begins at the last point of the one before). A polyline projects
    // and strokes its whole path again whenever a point is added or moved, so one polyline would
    // make every position of a long flight cost more than the last; a point added or moved
    // changes only the newest piece. (A new length applies from the next piece or reload.)
    property int trackPiecePoints: 200
    property var _trackPieces: [trackLine]

    MapPolyline {
        id: trackLine
        objectName: "flyView_track"
        line.width: 3
        line.color: "red"
        z: Aerivon.zOrderTrajectoryLines
    }

    Component {
        id: trackPieceComponent
        MapPolyline {
            line.width: trackLine.line.width
            line.color: trackLine.line.color
            z: trackLine.z
        }
    }

    function _newTrackPiece() {
        const piece = trackPieceComponent.createObject(control, { objectName: "flyView_track_" + _trackPieces.length })
        control.addMapItem(piece)
        _trackPieces.push(piece)
        return piece
    }

    function _clearTrack() {
        for (let i = 1; i < _trackPieces.length; ++i) {
            control.removeMapItem(_trackPieces[i])
            // Gone by its name at once; the object itself goes with the event loop.
            _trackPieces[i].objectName = ""
            _trackPieces[i].destroy()
        }
        _trackPieces = [trackLine]
        trackLine.path = []
    }

    function _addTrackPoint(coordinate) {
        let piece = _trackPieces[_trackPieces.length - 1]
        if (piece.pathLength() >= trackPiecePoints) {
            const joint = piece.coordinateAt(piece.pathLength() - 1)
            piece = _newTrackPiece()
            piece.addCoordinate(joint)
        }
        piece.addCoordinate(coordinate)
    }

    function _moveLastTrackPoint(coordinate) {
        // The newest piece has two points or more (its joint and a point of its own) unless it is
        // the first: the joint is never what moves.
        const piece = _trackPieces[_trackPieces.length - 1]
        if (piece.pathLength() > 0) {
            piece.replaceCoordinate(piece.pathLength() - 1, coordinate)
        } else {
            piece.addCoordinate(coordinate)
        }
    }

    function _reloadTrack() {
        _showTrack(control._trajectory ? control._trajectory.list() : [])
    }

    function _showTrack(points) {
        _clearTrack()
        let piece = trackLine
        let start = 0
        for (;;) {
            const end = Math.min(points.length, start + trackPiecePoints)
            piece.path = points.slice(start, end)
            if (end >= points.length) {
                break
            }
            start = end - 1
            piece = _newTrackPiece()
        }
    }
    on_TrajectoryChanged: _reloadTrack()

    Connections {
        target: control._trajectory
        function onPointAdded(coordinate) { control._addTrackPoint(coordinate) }
        function onUpdateLastPoint(coordinate) { control._moveLastTrackPoint(coordinate) }
        function onPointsCleared() { control._clearTrack() }
    }

    // Home of the active vehicle.
    MapQuickItem {
        objectName: "flyView_homeMarker"
        visible: control._activeVehicle !== null && control._activeVehicle.homePosition.isValid
                 && isFinite(control._activeVehicle.homePosition.latitude) && isFinite(control._activeVehicle.homePosition.longitude)
        coordinate: control._activeVehicle ? control._activeVehicle.homePosition : QtPositioning.coordinate()
        anchorPoint: Qt.point(homeLabel.width / 2, homeLabel.height / 2)
        z: Aerivon.zOrderMapItems
        sourceItem: Rectangle {
            id: homeLabel
            width: ScreenTools.defaultFontPixelHeight * 1.5
            height: width
            radius: width / 2
            color: Aerivon.globalPalette.mapIndicator
            MOXLabel { anchors.centerIn: parent; text: "H"; font.bold: true; color: "white" }
        }
    }

    // Each vehicle's distance sensors around it.
    MapItemView {
        model: control._vehicles
        delegate: ProximityRadarMapView {
            required property var object
            vehicle: object
            map: control
        }
    }

    // The active vehicle's obstacle ranges around it (numbers not in the small picture).
    ObstacleDistanceOverlayMap {
        anchors.fill: parent
        z: Aerivon.zOrderVehicles - 1
        map: control
        showText: !control._inPicture
    }

    // Each vehicle's mission, from a plan controller of its own, read-only. Only the active
    // vehicle's markers take clicks: Set Waypoint commands the active vehicle.
    MapItemView {
        model: control._vehicles
        delegate: PlanMapItems {
            required property var object
            objectName: "drovi_flyPlanItems_" + object.id
            vehicle: object
            map: control
            sharedPlanMasterController: control.planMasterController
            guidedController: control.guidedController
            interactive: !control._measuring && object === control._activeVehicle
        }
    }

    GeoFenceMapVisuals {
        objectName: "flyView_geoFence"
        geoFenceController: control.planMasterController ? control.planMasterController.geoFenceController : null
        homePosition: control._activeVehicle ? control._activeVehicle.homePosition : QtPositioning.coordinate()
        interactive: false
    }

    RallyPointMapVisuals {
        objectName: "flyView_rallyPoints"
        rallyPointController: control.planMasterController ? control.planMasterController.rallyPointController : null
        interactive: false
    }

    // The vehicles' names are placed together with the vehicles: a name that would cover another
    // vehicle or a name placed before it (the active vehicle's first) is left out, and the
    // nearest shown name tells of it ("Vehicle 3 +1"). Placed again every second (the vehicles
    // move) and once the map stops moving.
    readonly property real _vehicleMarkerSize: ScreenTools.defaultFontPixelHeight * (control._inPicture ? 1 : 3)
    property var _vehicleLabelPlacements: []
    TextMetrics {
        id: vehicleLabelMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.smallFontPointSize
        font.bold: true
    }
    function _placeVehicleLabels() {
        const count = control._vehicles ? control._vehicles.count : 0
        const size = control._vehicleMarkerSize
        const order = []
        for (let i = 0; i < count; i++) {
            order.push(i)
        }
        // The active vehicle's name first.
        order.sort((a, b) => (control._vehicles.get(b) === control._activeVehicle) - (control._vehicles.get(a) === control._activeVehicle))
        const markers = []
        const labels = []
        for (const i of order) {
            const vehicle = control._vehicles.get(i)
            const known = vehicle && vehicle.coordinateValid
            const point = known ? control.fromCoordinate(vehicle.coordinate, false) : Qt.point(NaN, NaN)
            if (known) {
                markers.push(Qt.rect(point.x - size / 2, point.y - size / 2, size, size))
            }
            // With room for the widest "+n" the name may get.
            vehicleLabelMetrics.text = qsTr("Vehicle %1").arg(vehicle ? vehicle.id : 0) + " +99"
            const width = vehicleLabelMetrics.advanceWidth + 2
            labels.push({ x: point.x, y: point.y, width: width, height: vehicleLabelMetrics.height, dx: -width / 2, dy: size / 2 })
        }
        const placed = MapMarkerGrouping.placeFixedLabels(markers, labels)
        const byVehicle = []
        order.forEach((vehicleIndex, position) => byVehicle[vehicleIndex] = placed[position])
        control._vehicleLabelPlacements = byVehicle
    }
    Timer {
        id: vehicleLabelTimer
        interval: 1000
        repeat: true
        running: control.visible && !!control._vehicles && control._vehicles.count > 1
        triggeredOnStart: true
        onTriggered: control._placeVehicleLabels()
    }
    Timer {
        id: vehicleLabelSettle
        interval: 100
        onTriggered: control._placeVehicleLabels()
    }

    MapItemView {
        model: control._vehicles
        delegate: VehicleMapItem {
            required property var object
            required property int index
            readonly property var _labelPlacement: control._vehicleLabelPlacements.length === (control._vehicles ? control._vehicles.count : 0)
                                                   ? control._vehicleLabelPlacements[index] : null
            objectName: "flyView_vehicleMarker_" + object.id
            vehicle: object
            map: control
            size: control._vehicleMarkerSize
            labelShown: !_labelPlacement || _labelPlacement.shown
            labelCount: _labelPlacement ? Math.max(1, _labelPlacement.count) : 1
        }
    }

    // The map items a vendor build adds.
    CustomMapItems { map: control }

    // Where the active vehicle's camera took pictures since it was armed.
    MapItemView {
        model: control._activeVehicle ? control._activeVehicle.cameraTriggerPoints : null
        delegate: CameraTriggerIndicator {
            required property var object
            required property int index
            objectName: "flyView_cameraTrigger_" + index
            coordinate: object.coordinate
        }
    }

    // Other air traffic.
    MapItemView {
        model: Aerivon.adsbVehicleManager ? Aerivon.adsbVehicleManager.adsbVehicles : null
        delegate: ADSBVehicleMapItem {
            required property var object
            objectName: "flyView_adsbVehicle_" + object.icaoAddress
            map: control
            coordinate: object.coordinate
            altitude: object.altitude
            callsign: object.callsign
            heading: object.heading
            alert: object.alert
            size: ScreenTools.defaultFontPixelHeight * (control._inPicture ? 1 : 2.5)
        }
    }
}
