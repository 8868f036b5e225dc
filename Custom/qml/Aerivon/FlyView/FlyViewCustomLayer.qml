import QtQuick
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import "qrc:/Custom/qml/Aerivon/Mesh"

// The reruzaraz controls over the fly view's widgets: the mesh radio network drawn on the map and
// the mesh panel beside the tool strip with the controller's status, the topology graph, a fit of
// the map to every aircraft and the ground radio, and the way to the mesh page. Both show only
// while the mesh controller is enabled; the map drawing also needs "meshMapLinks" and the map in
// its full view. The panel is the layer's only occluder while it shows.
Item {
    id: control
    objectName: "flyView_customLayer"

    property var occluders: null
    property var mapControl: null
    property var customOccluders: meshPanel.visible ? [Qt.rect(meshPanel.x, meshPanel.y, meshPanel.width, meshPanel.height)] : []

    readonly property var meshController: Aerivon.corePlugin ? Aerivon.corePlugin.meshController : null
    readonly property var _drovi: Aerivon.settingsManager && Aerivon.settingsManager.droviSettings !== undefined
                                  ? Aerivon.settingsManager.droviSettings : null
    readonly property bool _meshEnabled: !!meshController && meshController.enabled
    readonly property bool _mapIsFull: !!mapControl && mapControl.pipMode !== true
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    /// The node whose links stand out in the graph and on the map (0: none).
    property int focusNode: 0
    property bool collapsed: false

    /// Fits the map to every aircraft with a 3-D fix that is in contact and to the ground radio.
    function fitToAircraft() {
        if (!mapControl) {
            return
        }
        const points = []
        const vehicles = Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
        for (let i = 0; vehicles && i < vehicles.count; i++) {
            const vehicle = vehicles.get(i)
            if (!vehicle || (vehicle.vehicleLinkManager && vehicle.vehicleLinkManager.communicationLost)) {
                continue
            }
            const lock = vehicle.gps && vehicle.gps.lock ? Number(vehicle.gps.lock.rawValue) : 0
            const coordinate = vehicle.coordinate
            if (lock >= 3 && coordinate && coordinate.isValid) {
                points.push(coordinate)
            }
        }
        const mapNodes = meshController ? meshController.mapNodes : []
        for (let j = 0; j < mapNodes.length; j++) {
            if (mapNodes[j].ground && mapNodes[j].coordinate && mapNodes[j].coordinate.isValid) {
                points.push(mapNodes[j].coordinate)
            }
        }
        if (points.length === 0) {
            return
        }
        let north = -90, south = 90, east = -180, west = 180
        for (const point of points) {
            north = Math.max(north, point.latitude)
            south = Math.min(south, point.latitude)
            east = Math.max(east, point.longitude)
            west = Math.min(west, point.longitude)
        }
        const latitudeMargin = Math.max(0.001, (north - south) * 0.2)
        const longitudeMargin = Math.max(0.001, (east - west) * 0.2)
        const topLeft = QtPositioning.coordinate(Math.min(90, north + latitudeMargin), Math.max(-180, west - longitudeMargin))
        const bottomRight = QtPositioning.coordinate(Math.max(-90, south - latitudeMargin), Math.min(180, east + longitudeMargin))
        mapControl.setVisibleRegion(QtPositioning.rectangle(topLeft, bottomRight))
    }

    function openMeshPage() {
        if (mainWindow.allowViewSwitch()) {
            mainWindow.showTool(qsTr("reruzaraz Mesh topology"), "qrc:/Custom/qml/Aerivon/Mesh/DroviMeshView.qml", "/InstrumentValueIcons/drone.svg")
        }
    }

    DroviMeshMapOverlay {
        anchors.fill: parent
        visible: control._meshEnabled && !!control._drovi && control._drovi.meshMapLinks.rawValue === true && control._mapIsFull
        controller: control.meshController
        mapControl: control.mapControl
        focusNode: control.focusNode
    }

    Rectangle {
        id: meshPanel
        objectName: "drovi_meshPanel"
        visible: control._meshEnabled

        readonly property rect _toolStrip: control.occluders ? control.occluders.toolStrip : Qt.rect(0, 0, 0, 0)
        readonly property rect _mapScale: control.occluders ? control.occluders.mapScale : Qt.rect(0, 0, 0, 0)

        x: (_toolStrip.width > 0 && _toolStrip.height > 0 ? _toolStrip.x + _toolStrip.width : 0) + control._margin
        y: (_mapScale.width > 0 && _mapScale.height > 0 ? _mapScale.y + _mapScale.height : 0) + control._margin
        width: Math.max(0, Math.min(ScreenTools.defaultFontPixelWidth * 54, control.width - x - control._margin))
        height: Math.max(0, Math.min(content.implicitHeight + 2 * control._margin, control.height - y - control._margin))
        radius: ScreenTools.defaultBorderRadius
        color: Aerivon.globalPalette.windowCard
        border.color: Aerivon.globalPalette.borderSubtle
        clip: true

        // The panel takes every press and wheel turn, so nothing reaches the map beneath.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            onWheel: function(wheel) { wheel.accepted = true }
        }

        ColumnLayout {
            id: content
            x: control._margin
            y: control._margin
            width: parent.width - 2 * control._margin
            spacing: control._margin

            RowLayout {
                Layout.fillWidth: true
                spacing: control._margin

                MOXLabel {
                    Layout.fillWidth: true
                    Layout.minimumWidth: implicitWidth
                    text: qsTr("Mesh topology")
                    font.bold: true
                }
                MOXButton {
                    objectName: "drovi_meshCollapse"
                    small: true
                    text: control.collapsed ? qsTr("Expand") : qsTr("Collapse")
                    onClicked: control.collapsed = !control.collapsed
                }
                MOXButton {
                    objectName: "drovi_meshFitAircraft"
                    small: true
                    text: qsTr("All aircraft")
                    onClicked: control.fitToAircraft()
                }
                MOXButton {
                    objectName: "drovi_openMesh"
                    small: true
                    text: qsTr("Details / Bind")
                    onClicked: control.openMeshPage()
                }
            }
            MOXLabel {
                objectName: "drovi_meshPanelStatus"
                Layout.fillWidth: true
                visible: !control.collapsed
                wrapMode: Text.WordWrap
                text: control.meshController ? control.meshController.status : ""
            }
            DroviMeshGraph {
                objectName: "drovi_meshPanelGraph"
                Layout.fillWidth: true
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 14
                visible: !control.collapsed
                nodes: control.meshController ? control.meshController.nodes : []
                links: control.meshController ? control.meshController.links : []
                focusNode: control.focusNode
                onNodeClicked: function(id) { control.focusNode = id }
            }
            MOXLabel {
                Layout.fillWidth: true
                visible: !control.collapsed
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.textSecondary
                text: qsTr("Hover over a link to view both SNR directions; move away to hide them. Select a node to focus its links. Unknown values use dashed lines. Nodes without GPS or aircraft bindings appear only in the topology.")
            }
        }
    }
}
