import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet of connected aircraft: the batch members (at most maximumAircraft), the reference
// leader and one line per aircraft with its link, mode and mission. The rows come from the core
// plugin's fleet controller, which the status tick keeps current.
Item {
    id: page
    objectName: "drovi_fleetView"

    readonly property var controller: Aerivon.corePlugin ? Aerivon.corePlugin.fleetController : null
    readonly property bool _busy: !!controller && controller.busy
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    /// Aircraft whose translated route must be generated again.
    readonly property var _regenerateIds: controller && controller.routeController
                                          ? controller.routeController.rows.filter(row => row.regenerate).map(row => row.vehicleId) : []
    /// The audit's status rows, read again every 500 ms while the page is shown.
    property var _statusRows: []
    /// The controller's map routes, read again with the rows when they changed since.
    property var _mapRoutes: []
    property bool _mapRoutesChanged: true
    /// The translated-routes planning: the planning page beside the map, which draws the
    /// previewed tracks in place of the aircraft's own routes.
    property bool planning: false
    readonly property var _tracks: planning && controller && controller.routeController ? controller.routeController.tracks : []

    // The formation demonstration stops with the planning.
    onPlanningChanged: {
        if (!planning && controller && controller.formationPreview) {
            controller.formationPreview.pause()
        }
    }

    function selectedText() {
        if (!controller || controller.selectedCount === 0) {
            return qsTr("None selected")
        }
        return controller.selectedIds.map(id => (id < 10 ? "0" : "") + id).join("、")
    }

    Timer {
        interval: 500
        repeat: true
        running: page.visible && !!page.controller
        triggeredOnStart: true
        onTriggered: {
            page._statusRows = page.controller.audit.rows
            if (page._mapRoutesChanged) {
                page._mapRoutesChanged = false
                page._mapRoutes = page.controller.mapRoutes
            }
        }
    }
    Connections {
        target: page.controller
        function onMapRoutesChanged() { page._mapRoutesChanged = true }
    }

    MOXPopupDialogFactory {
        id: gnssDialogFactory
        dialogComponent: Component {
            MOXPopupDialog {
                objectName: "drovi_gnssDialog"
                title: qsTr("Fleet RTK / GNSS status")
                buttons: Dialog.Close
                ScrollView {
                    implicitWidth: ScreenTools.defaultFontPixelWidth * 90
                    implicitHeight: Math.min(gnssPanel.implicitHeight, page.height * 0.7)
                    contentWidth: availableWidth
                    clip: true
                    DroviGnssPanel {
                        id: gnssPanel
                        width: parent ? parent.width : 0
                        model: page.controller ? page.controller.gnssModel : null
                        onInspectVehicle: (vehicleId) => {
                            page.controller.activate(vehicleId)
                            fleetMap.centreOnVehicle(vehicleId)
                        }
                        onCorrectionSourcesRequested: mainWindow.showTool(qsTr("RTK correction sources"),
                                                                          "qrc:/Custom/qml/Aerivon/Fleet/DroviRtkSourcesView.qml",
                                                                          "/InstrumentValueIcons/usb.svg")
                    }
                }
            }
        }
    }

    Component.onDestruction: {
        if (controller) {
            if (controller.formationPreview) {
                controller.formationPreview.pause()
            }
            controller.cancelPreparedAction()
            if (controller.routeController) {
                controller.routeController.invalidate()
            }
        }
    }

    // The page scrolls when the window is too low for the map and the status cards beside it.
    Flickable {
        id: pageFlickable
        objectName: "drovi_fleetPageFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, pageColumn.implicitHeight + ScreenTools.defaultFontPixelHeight * 2)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: pageColumn
        x: ScreenTools.defaultFontPixelHeight
        y: ScreenTools.defaultFontPixelHeight
        width: pageFlickable.width - ScreenTools.defaultFontPixelHeight * 2
        height: pageFlickable.contentHeight - ScreenTools.defaultFontPixelHeight * 2
        spacing: page._margin

        RowLayout {
            spacing: page._margin
            MOXLabel {
                objectName: "drovi_fleetTitle"
                Layout.fillWidth: true
                text: qsTr("reruzaraz Fleet control")
                font.bold: true
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            MOXButton {
                objectName: "drovi_fleetRtkStatus"
                text: qsTr("RTK status")
                enabled: !!page.controller
                onClicked: gnssDialogFactory.open()
            }
            // The planning mode: each aircraft's own mission, or routes translated from the leader's.
            MOXButton {
                objectName: "drovi_fleetIndependentMissions"
                text: qsTr("Independent missions")
                checked: !page.planning
                onClicked: page.planning = false
            }
            MOXButton {
                objectName: "drovi_fleetRoutePlanning"
                text: qsTr("Translated routes")
                enabled: !!page.controller
                checked: page.planning
                onClicked: page.planning = true
            }
        }
        MOXLabel {
            objectName: "drovi_fleetMembers"
            text: page.controller ? qsTr("Batch members: %1 / %2").arg(page.controller.selectedCount).arg(page.controller.maximumAircraft) : ""
        }
        MOXLabel {
            objectName: "drovi_fleetLeader"
            text: page.controller ? qsTr("Reference leader: %1").arg(page.controller.leaderId > 0 ? page.controller.leaderId : qsTr("Not set")) : ""
        }

        RowLayout {
            spacing: page._margin
            MOXLabel {
                text: qsTr("Fleet · issues first")
                font.bold: true
                Layout.fillWidth: true
            }
            MOXButton {
                objectName: "drovi_fleetSelectAll"
                text: qsTr("Select all")
                enabled: !!page.controller && !page._busy
                onClicked: page.controller.selectAll(true)
            }
            MOXButton {
                objectName: "drovi_fleetClear"
                text: qsTr("Clear")
                enabled: !!page.controller && !page._busy
                onClicked: page.controller.selectAll(false)
            }
        }

        MOXLabel {
            objectName: "drovi_fleetWaiting"
            visible: fleetList.count === 0
            text: qsTr("Waiting for aircraft heartbeat")
            color: Aerivon.globalPalette.textSecondary
        }

        ListView {
            id: fleetList
            objectName: "drovi_fleetList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 1
            // Every aircraft up to four rows; more scroll.
            Layout.minimumHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 9)
            clip: true
            spacing: page._margin / 2
            model: page.controller

            delegate: RowLayout {
                objectName: "drovi_fleetRow_" + model.vehicleId
                width: fleetList.width
                spacing: page._margin

                MOXCheckBox {
                    objectName: "drovi_fleetSelect_" + model.vehicleId
                    checked: model.selected
                    enabled: model.online && !page._busy
                    onClicked: page.controller.setSelected(model.vehicleId, checked)
                }
                MOXButton {
                    objectName: "drovi_fleetActivate_" + model.vehicleId
                    text: qsTr("Aircraft %1 · SysID %1").arg(model.vehicleId)
                    enabled: model.online
                    onClicked: {
                        if (page.controller.activate(model.vehicleId)) {
                            fleetMap.centreOnVehicle(model.vehicleId)
                        }
                    }
                }
                MOXLabel {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: qsTr("%1 · %2 · %3 · Mission items: %4")
                        .arg(model.online ? qsTr("Online") : qsTr("Link lost"))
                        .arg(model.flightMode)
                        .arg(model.armed ? qsTr("Armed") : qsTr("Disarmed"))
                        .arg(model.missionCount)
                }
                MOXLabel {
                    objectName: "drovi_fleetRegenerate_" + model.vehicleId
                    visible: page._regenerateIds.indexOf(model.vehicleId) >= 0
                    text: qsTr("Regenerate translated route")
                    color: Aerivon.globalPalette.warningText
                }
            }
        }

        // The fleet map in the centre; the status panel and the viewed aircraft's attitude beside it.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 4
            // The planning page beside the map needs more room than the status cards.
            Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * (page.planning ? 36 : 24)
            spacing: page._margin

            DroviFleetMap {
                id: fleetMap
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                routes: page._mapRoutes
                statusRows: page._statusRows
                translatedPreview: page.planning
                tracks: page._tracks
                viewedVehicleId: page._activeVehicle ? page._activeVehicle.id : -1
                onVehicleChosen: (vehicleId) => page.controller.activate(vehicleId)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                visible: !page.planning
                spacing: page._margin

                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true

                    DroviFleetStatusPanel {
                        width: parent ? parent.width : 0
                        controller: page.controller
                        viewedVehicleId: page._activeVehicle ? page._activeVehicle.id : -1
                        liveRows: page._statusRows
                        onShowIssue: (vehicleId, coordinate) => fleetMap.focusIssue(vehicleId, coordinate)
                    }
                }

                DroviAttitudeCard {
                    objectName: "drovi_fleetAttitudeCard"
                    Layout.fillWidth: true
                    vehicle: page._activeVehicle
                    compact: true
                    viewButtonVisible: false
                }
            }

            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                active: page.planning
                visible: active
                sourceComponent: DroviFleetPlanning {
                    fleet: page.controller
                    onCloseRequested: page.planning = false
                }
            }
        }

        DroviPreflightPanel {
            Layout.fillWidth: true
            controller: page.controller
            onActionPrepared: (action) => actionsPanel.prepare(action)
        }

        MOXLabel {
            objectName: "drovi_fleetError"
            Layout.fillWidth: true
            visible: !!page.controller && page.controller.lastError !== ""
            wrapMode: Text.WordWrap
            text: page.controller ? page.controller.lastError : ""
            color: Aerivon.globalPalette.warningText
        }
        MOXLabel {
            objectName: "drovi_fleetTargets"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Operation targets · Selected: %1").arg(page.selectedText())
        }
        RowLayout {
            spacing: page._margin
            MOXButton {
                objectName: "drovi_fleetReadback"
                text: qsTr("Read back selected missions")
                enabled: !!page.controller && page.controller.selectedCount > 0 && !page._busy && !page.controller.readbackBusy
                onClicked: page.controller.readSelectedMissions()
            }
        }
        DroviFleetActionsPanel {
            id: actionsPanel
            Layout.fillWidth: true
            controller: page.controller
        }
    }

    }
}
