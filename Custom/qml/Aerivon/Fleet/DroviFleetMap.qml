import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap
import "qrc:/Custom/qml/Aerivon/Mesh"

// The fleet map: every aircraft's planned route (the fleet controller's map routes, or the route
// controller's translated tracks while those are previewed) with its start, landing and return
// points, the legs the fleet checks found at fault, each aircraft's flown track and a badge per
// aircraft that opens it. It fits itself to the fleet until it has been centred once; an issue
// from the status panel centres it on the issue. Its "Mesh topology" switch lays the mesh radio
// network over it, whose placed nodes are then fitted as well.
Item {
    id: fleetMap
    objectName: "drovi_fleetMap"

    /// The fleet controller's map routes as last read by the fleet view.
    property var routes: []
    /// The journal's status rows: a failed check or a read-back mismatch marks its issue leg.
    property var statusRows: []
    property int viewedVehicleId: -1
    /// The planning preview: the route controller's tracks instead of the map routes.
    property bool translatedPreview: false
    property var tracks: []
    /// Where the last focused issue lies (invalid: none).
    property var focusCoordinate: QtPositioning.coordinate()
    /// Set once the view was fitted to the fleet or moved to an issue.
    property bool centred: false
    /// The mesh radio network drawn over the map (the "Mesh topology" switch).
    property alias showMesh: meshSwitch.checked

    /// A tap on an aircraft's badge.
    signal vehicleChosen(int vehicleId)

    readonly property alias map: mapView
    readonly property var _vehicles: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
    readonly property bool _showTracks: translatedPreview && !!tracks && tracks.length > 0
    readonly property var _lines: _showTracks ? _trackLines() : _routeLines()
    readonly property var _markers: _showTracks ? _trackMarkers() : _routeMarkers()
    readonly property var _faultLegs: _showTracks ? [] : _issueLegs()
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    /// The mesh controller, read (and so made by the core plugin) only while the mesh is shown.
    readonly property var _meshController: showMesh && Aerivon.corePlugin ? Aerivon.corePlugin.meshController : null
    /// Per route marker (by its index in _markers): where its label goes ({x, y: its top-left
    /// corner from the marker's point; shown; count: the labels it stands for}). Labels are placed
    /// together with the shown aircraft badges, so that none covers a badge or another label at
    /// any zoom and fleet size; one that fits nowhere is told of by the nearest shown label's "+n".
    property var _labelPlacements: []

    function _placeLabels() {
        const badgeHeight = _badgeHeight
        const badgesGrouped = _badgeCounts.length === (_vehicles ? _vehicles.count : 0)
        const badges = []
        for (let i = 0; _vehicles && i < _vehicles.count; i++) {
            const vehicle = _vehicles.get(i)
            if (!vehicle || !vehicle.coordinate.isValid || (badgesGrouped && !(_badgeCounts[i] > 0))) {
                continue
            }
            const point = mapView.fromCoordinate(vehicle.coordinate, false)
            badgeMetrics.text = badgeFor(i, vehicle.id)
            const width = Math.max(badgeHeight, badgeMetrics.advanceWidth + ScreenTools.defaultFontPixelHeight)
            badges.push(Qt.rect(point.x - width / 2, point.y - badgeHeight / 2, width, badgeHeight))
        }
        // Nor does a label go under the map's own controls or past its edges.
        for (const control of [mapControls, legendBox]) {
            const area = control.mapToItem(mapView, 0, 0, control.width, control.height)
            badges.push(Qt.rect(area.x, area.y, area.width, area.height))
        }
        const far = 100000
        const mapWidth = mapView.width
        const mapHeight = mapView.height
        badges.push(Qt.rect(-far, -far, 2 * far + mapWidth, far), Qt.rect(-far, mapHeight, 2 * far + mapWidth, far),
                    Qt.rect(-far, -far, far, 2 * far + mapHeight), Qt.rect(mapWidth, -far, far, 2 * far + mapHeight))
        const labels = _markers.map(marker => {
            const shown = mapView.fromCoordinate(marker.coordinate, false)
            // A point off the map has no label to place (and none to count).
            const point = shown.x >= 0 && shown.y >= 0 && shown.x <= mapWidth && shown.y <= mapHeight ? shown : Qt.point(NaN, NaN)
            // Room for the widest "+n" the label may get.
            labelMetrics.text = markerText(marker.vehicleId, marker.kind) + " +99"
            return { x: point.x, y: point.y, width: labelMetrics.advanceWidth + _margin, height: labelMetrics.height + _margin / 2 }
        })
        // A route starts where its aircraft stands: a label keeps clear of a badge on its point.
        _labelPlacements = MapMarkerGrouping.placeLabels(badges, labels, badgeHeight / 2 + _margin / 4)
    }
    readonly property real _badgeHeight: ScreenTools.defaultFontPixelHeight * 1.8
    TextMetrics { id: labelMetrics; font: labelProbe.font }
    TextMetrics { id: badgeMetrics; font: badgeProbe.font }
    MOXLabel { id: labelProbe; visible: false; font.pointSize: ScreenTools.smallFontPointSize }
    MOXLabel { id: badgeProbe; visible: false; font.bold: true }

    /// Per aircraft (by its index in the vehicle list): how many badges its badge stands for, 0
    /// when a nearby aircraft's badge stands for it; badges are thinned like the route labels.
    property var _badgeCounts: []
    readonly property real _badgeDistance: ScreenTools.defaultFontPixelHeight * 2

    function _regroupBadges() {
        const points = []
        const count = _vehicles ? _vehicles.count : 0
        for (let i = 0; i < count; i++) {
            const vehicle = _vehicles.get(i)
            const coordinate = vehicle ? vehicle.coordinate : null
            points.push(coordinate && coordinate.isValid ? mapView.fromCoordinate(coordinate, false) : Qt.point(NaN, NaN))
        }
        const representatives = MapMarkerGrouping.representatives(points, _badgeDistance)
        const counts = representatives.map(() => 0)
        for (const representative of representatives) {
            counts[representative]++
        }
        if (counts.length !== _badgeCounts.length || counts.some((value, index) => value !== _badgeCounts[index])) {
            _badgeCounts = counts
        }
    }
    function badgeFor(index, vehicleId) {
        const count = _badgeCounts[index] || 0
        return String(vehicleId) + (count > 1 ? " +" + (count - 1) : "")
    }
    function labelFor(index, vehicleId, kind) {
        const placement = _labelPlacements[index]
        const count = placement ? placement.count : 0
        return markerText(vehicleId, kind) + (count > 1 ? " +" + (count - 1) : "")
    }
    on_MarkersChanged: regroupTimer.restart()

    function _routeLines() {
        return (routes || []).map(route => ({ vehicleId: route.vehicleId, path: route.path }))
    }
    function _trackLines() {
        return tracks.map(track => ({
            vehicleId: track.vehicleId,
            path: track.points.map(point => QtPositioning.coordinate(point.latitude, point.longitude))
        }))
    }
    function _routeMarkers() {
        const markers = []
        for (const route of (routes || [])) {
            route.markers.forEach((marker, index) => markers.push({ vehicleId: route.vehicleId, kind: marker.kind, coordinate: marker.coordinate, index: index }))
        }
        return markers
    }
    function _trackMarkers() {
        const markers = []
        for (const track of tracks) {
            track.points.forEach((point, index) => {
                if (index === 0 || point.command === 21) {
                    markers.push({ vehicleId: track.vehicleId, kind: index === 0 ? "start" : "land",
                                   coordinate: QtPositioning.coordinate(point.latitude, point.longitude), index: index })
                }
            })
        }
        return markers
    }
    function _issueLegs() {
        const legs = []
        for (const row of (statusRows || [])) {
            if (row.checkState !== "failed" && row.uploadState !== "mismatch") {
                continue
            }
            const route = (routes || []).find(candidate => candidate.vehicleId === row.vehicleId)
            if (!route) {
                continue
            }
            for (const segment of route.segments) {
                if (segment.sequence === row.issueItem) {
                    legs.push({ vehicleId: route.vehicleId, sequence: segment.sequence, path: segment.path })
                }
            }
        }
        return legs
    }
    function markerText(vehicleId, kind) {
        const name = kind === "start" ? qsTr("Start") : (kind === "land" ? qsTr("Land") : qsTr("RTL"))
        return vehicleId + " · " + name
    }
    function _vehiclePosition(vehicleId) {
        if (_vehicles) {
            for (let i = 0; i < _vehicles.count; i++) {
                const vehicle = _vehicles.get(i)
                if (vehicle && vehicle.id === vehicleId) {
                    return vehicle.coordinate
                }
            }
        }
        return QtPositioning.coordinate()
    }

    /// Shows every aircraft, every route point and the placed mesh nodes (while shown) with a
    /// margin; false when there is nothing.
    function fitFleet() {
        const points = []
        if (_vehicles) {
            for (let i = 0; i < _vehicles.count; i++) {
                const vehicle = _vehicles.get(i)
                if (vehicle && vehicle.coordinate.isValid) {
                    points.push(vehicle.coordinate)
                }
            }
        }
        for (const line of _lines) {
            for (const coordinate of line.path) {
                points.push(coordinate)
            }
        }
        for (const marker of _markers) {
            points.push(marker.coordinate)
        }
        if (_meshController) {
            for (const node of _meshController.mapNodes) {
                points.push(node.coordinate)
            }
        }
        const valid = points.filter(point => point && point.isValid)
        if (valid.length === 0) {
            return false
        }
        let north = -90, south = 90, east = -180, west = 180
        for (const point of valid) {
            north = Math.max(north, point.latitude)
            south = Math.min(south, point.latitude)
            east = Math.max(east, point.longitude)
            west = Math.min(west, point.longitude)
        }
        const latitudeMargin = Math.max((north - south) * 0.15, 0.0007)
        const longitudeMargin = Math.max((east - west) * 0.15, 0.0007)
        mapView.setVisibleRegion(QtPositioning.rectangle(QtPositioning.coordinate(Math.min(90, north + latitudeMargin), west - longitudeMargin),
                                                         QtPositioning.coordinate(Math.max(-90, south - latitudeMargin), east + longitudeMargin)))
        centred = true
        return true
    }

    /// Centres on the issue position, or on the aircraft when the position is invalid.
    function focusIssue(vehicleId, coordinate) {
        const issue = coordinate && coordinate.isValid ? coordinate : QtPositioning.coordinate()
        const target = issue.isValid ? issue : _vehiclePosition(vehicleId)
        focusCoordinate = issue
        if (!target.isValid) {
            return
        }
        mapView.center = target
        if (mapView.zoomLevel < 17) {
            mapView.zoomLevel = 17
        }
        centred = true
    }

    /// Centres on the aircraft, keeping the zoom.
    function centreOnVehicle(vehicleId) {
        const position = _vehiclePosition(vehicleId)
        if (position.isValid) {
            mapView.center = position
            centred = true
        }
    }

    Timer {
        interval: 500
        repeat: true
        running: fleetMap.visible && !fleetMap.centred
        onTriggered: fleetMap.fitFleet()
    }
    Timer {
        interval: 1000
        repeat: true
        running: fleetMap.visible
        onTriggered: {
            fleetMap._regroupBadges()
            fleetMap._placeLabels()
        }
    }
    // Labels are regrouped once the map stops moving (and whenever the markers change).
    Timer {
        id: regroupTimer
        interval: 100
        onTriggered: {
            fleetMap._regroupBadges()
            fleetMap._placeLabels()
        }
    }
    Connections {
        target: mapView
        function onZoomLevelChanged() { regroupTimer.restart() }
        function onCenterChanged() { regroupTimer.restart() }
        function onWidthChanged() { regroupTimer.restart() }
        function onHeightChanged() { regroupTimer.restart() }
    }

    FlightMap {
        id: mapView
        objectName: "drovi_fleetMapView"
        anchors.fill: parent
        mapName: "droviFleetMap"
        zoomLevel: 15
        allowGCSLocationCenter: false
        allowVehicleLocationCenter: false

        // Flown tracks, in pieces of a bounded length: a piece that changed is taken in at the
        // tracks' second's tick, so a tick costs at most a piece per moving aircraft whatever the
        // flight's length (the whole track of every moving aircraft each second had made a view
        // left open all day slower by the hour). They are drawn into a layer of their own, drawn
        // again only when a track or the camera changes: the frames that the moving badges and
        // the cards ask for in between show the layer as it is, at the cost of one picture
        // however long the tracks.
        MapItemGroup {
            objectName: "drovi_fleetMapTrackLayer"
            z: Aerivon.zOrderTrajectoryLines
            layer.enabled: true

            MapItemView {
                model: DroviFleetTracksModel {
                    id: tracksModel
                    objectName: "drovi_fleetMapTracks"
                    followVehicles: true
                    live: fleetMap.visible
                }
                delegate: MapPolyline {
                    required property var model
                    objectName: "drovi_fleetMapTrack_" + model.vehicleId
                    line.width: 2
                    line.color: Aerivon.globalPalette.colorGreen
                    path: model.path
                }
            }
        }

        // Planned routes: the viewed aircraft's emphasised.
        MapItemView {
            model: fleetMap._lines
            delegate: MapPolyline {
                required property var modelData
                readonly property bool viewed: modelData.vehicleId === fleetMap.viewedVehicleId
                objectName: "drovi_fleetMapRoute_" + modelData.vehicleId
                line.width: viewed ? 2 : 1
                line.color: viewed ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary
                z: Aerivon.zOrderMapItems
                path: modelData.path
            }
        }

        // Legs at fault.
        MapItemView {
            model: fleetMap._faultLegs
            delegate: MapPolyline {
                required property var modelData
                objectName: "drovi_fleetMapIssueLeg_" + modelData.vehicleId + "_" + modelData.sequence
                line.width: 4
                line.color: Aerivon.globalPalette.colorRed
                z: Aerivon.zOrderMapItems + 1
                path: modelData.path
            }
        }

        MapItemView {
            model: fleetMap._markers
            delegate: MapQuickItem {
                required property var modelData
                required property int index
                objectName: "drovi_fleetMapMarker_" + modelData.vehicleId + "_" + modelData.index
                readonly property var placement: fleetMap._labelPlacements.length === fleetMap._markers.length
                                                 ? fleetMap._labelPlacements[index] : null
                // Before the first placement every label shows above its point.
                visible: !placement || placement.shown
                coordinate: modelData.coordinate
                anchorPoint: placement ? Qt.point(-placement.x, -placement.y)
                                       : Qt.point(markerLabel.width / 2, markerLabel.height + fleetMap._badgeHeight / 2)
                z: Aerivon.zOrderMapItems + 2
                sourceItem: Rectangle {
                    id: markerLabel
                    width: markerText.implicitWidth + fleetMap._margin
                    height: markerText.implicitHeight + fleetMap._margin / 2
                    radius: height / 4
                    color: Aerivon.globalPalette.mapIndicator
                    MOXLabel {
                        id: markerText
                        objectName: "drovi_fleetMapMarkerText_" + modelData.vehicleId + "_" + modelData.index
                        anchors.centerIn: parent
                        text: fleetMap.labelFor(index, modelData.vehicleId, modelData.kind)
                        color: "white"
                        font.pointSize: ScreenTools.smallFontPointSize
                    }
                }
            }
        }

        MapItemView {
            model: fleetMap._vehicles
            delegate: MapQuickItem {
                required property var object
                required property int index
                objectName: "drovi_fleetMapVehicle_" + object.id
                // Before the first grouping every badge shows.
                visible: object.coordinate.isValid
                         && (fleetMap._badgeCounts.length !== (fleetMap._vehicles ? fleetMap._vehicles.count : 0)
                             || fleetMap._badgeCounts[index] > 0)
                coordinate: object.coordinate
                anchorPoint: Qt.point(badge.width / 2, badge.height / 2)
                // Over the routes, legs and labels: the routes start and end beneath the badges.
                z: Aerivon.zOrderMapItems + 3
                sourceItem: Rectangle {
                    id: badge
                    height: fleetMap._badgeHeight
                    width: Math.max(height, badgeText.implicitWidth + ScreenTools.defaultFontPixelHeight)
                    radius: height / 2
                    color: object.id === fleetMap.viewedVehicleId ? Aerivon.globalPalette.accent : Aerivon.globalPalette.mapIndicator
                    border.color: "white"
                    border.width: 1
                    MOXLabel {
                        id: badgeText
                        objectName: "drovi_fleetMapVehicleText_" + object.id
                        anchors.centerIn: parent
                        text: fleetMap.badgeFor(index, object.id)
                        color: "white"
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: fleetMap.vehicleChosen(object.id)
                    }
                }
            }
        }

        MapQuickItem {
            objectName: "drovi_fleetMapFocus"
            visible: fleetMap.focusCoordinate.isValid
            coordinate: fleetMap.focusCoordinate
            anchorPoint: Qt.point(focusRing.width / 2, focusRing.height / 2)
            z: Aerivon.zOrderMapItems + 4
            sourceItem: Rectangle {
                id: focusRing
                width: ScreenTools.defaultFontPixelHeight * 2.5
                height: width
                radius: width / 2
                color: "transparent"
                border.color: Aerivon.globalPalette.colorRed
                border.width: 3
            }
        }
    }

    DroviMeshMapOverlay {
        anchors.fill: mapView
        visible: fleetMap.showMesh
        controller: fleetMap._meshController
        mapControl: mapView
    }

    Row {
        id: mapControls
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: fleetMap._margin
        spacing: fleetMap._margin

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: meshSwitch.implicitWidth + fleetMap._margin * 2
            height: meshSwitch.implicitHeight + fleetMap._margin
            radius: fleetMap._margin / 2
            color: Aerivon.globalPalette.windowTransparent

            MOXCheckBoxSlider {
                id: meshSwitch
                objectName: "drovi_fleetMeshSwitch"
                anchors.centerIn: parent
                text: qsTr("Mesh topology")
            }
        }
        MOXButton {
            objectName: "drovi_fleetMapFit"
            text: qsTr("Fit fleet and routes")
            onClicked: fleetMap.fitFleet()
        }
    }

    Rectangle {
        id: legendBox
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: fleetMap._margin
        width: legend.implicitWidth + fleetMap._margin * 2
        height: legend.implicitHeight + fleetMap._margin
        radius: fleetMap._margin / 2
        color: Aerivon.globalPalette.windowTransparent

        MOXLabel {
            id: legend
            objectName: "drovi_fleetMapLegend"
            anchors.centerIn: parent
            text: fleetMap._showTracks ? qsTr("Translated preview · regenerate after changes")
                                       : qsTr("Plan: thin lines · Actual track: green · Check issue: red")
        }
    }
}
