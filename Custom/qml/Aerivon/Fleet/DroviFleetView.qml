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
    /// The audit's status rows, read again every 500 ms while the page is shown.
    property var _statusRows: []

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
        onTriggered: page._statusRows = page.controller.audit.rows
    }

    Component.onDestruction: {
        if (controller) {
            if (controller.formationPreview) {
                controller.formationPreview.pause()
            }
            controller.cancelPreparedAction()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: page._margin

        MOXLabel {
            objectName: "drovi_fleetTitle"
            text: qsTr("reruzaraz Fleet control")
            font.bold: true
            font.pointSize: ScreenTools.mediumFontPointSize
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
                    onClicked: page.controller.activate(model.vehicleId)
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
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 2
            contentWidth: availableWidth
            clip: true

            DroviFleetStatusPanel {
                width: parent ? parent.width : 0
                controller: page.controller
                viewedVehicleId: page._activeVehicle ? page._activeVehicle.id : -1
                liveRows: page._statusRows
            }
        }

        DroviPreflightPanel {
            Layout.fillWidth: true
            controller: page.controller
            onActionPrepared: (action) => {
                if (page.controller.prepareAction) {
                    page.controller.prepareAction(action)
                }
            }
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
    }
}
