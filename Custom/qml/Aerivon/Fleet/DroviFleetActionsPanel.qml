import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet's batch actions on the selected aircraft: resume their own missions, pause them, or
// send them back to launch. `prepare` prepares the action; the confirmation shows what the
// controller will send and to whom, and only its Execute button sends. Below, the result of each
// aircraft of the last executed action as its flight mode decides it.
ColumnLayout {
    id: panel
    objectName: "drovi_fleetActions"

    /// The fleet controller.
    property var controller: null

    // The confirmation stays open until the operator answers it; once the controller dropped the
    // prepared action (a selection change, say) it can only be cancelled.
    property bool _confirming: false
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    /// Prepares `action` on the selected aircraft and asks for its confirmation (the preflight
    /// panel's flight buttons call this).
    function prepare(action) {
        panel._confirming = panel.controller.prepareAction(action)
    }

    spacing: _margin / 2

    Rectangle {
        objectName: "drovi_fleetConfirm"
        visible: panel._confirming
        Layout.fillWidth: true
        implicitHeight: confirmColumn.implicitHeight + panel._margin * 2
        color: "transparent"
        border.width: 2
        border.color: Aerivon.globalPalette.warningText

        ColumnLayout {
            id: confirmColumn
            anchors.fill: parent
            anchors.margins: panel._margin
            spacing: panel._margin / 2

            MOXLabel {
                text: qsTr("Confirm fleet operation")
                font.bold: true
            }
            MOXLabel {
                objectName: "drovi_fleetConfirmText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel.controller ? panel.controller.confirmation : ""
            }
            RowLayout {
                spacing: panel._margin
                MOXButton {
                    objectName: "drovi_fleetExecute"
                    text: qsTr("Execute")
                    enabled: !!panel.controller && panel.controller.confirmation !== ""
                    onClicked: {
                        panel._confirming = false
                        panel.controller.executePreparedAction()
                    }
                }
                MOXButton {
                    objectName: "drovi_fleetCancel"
                    text: qsTr("Cancel")
                    onClicked: {
                        panel._confirming = false
                        panel.controller.cancelPreparedAction()
                    }
                }
            }
        }
    }

    Repeater {
        model: panel.controller ? panel.controller.results : []
        delegate: MOXLabel {
            objectName: "drovi_fleetResult_" + modelData.vehicleId
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: qsTr("Aircraft %1: %2").arg(modelData.vehicleId).arg(modelData.status)
            color: modelData.pending ? Aerivon.globalPalette.textSecondary : Aerivon.globalPalette.textPrimary
        }
    }
}
