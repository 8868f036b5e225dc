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

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    /// The open confirmation, null while none is shown.
    property var _dialog: null
    /// The per-aircraft results of the last executed action.
    readonly property Item resultsItem: results

    /// The controller refused to prepare or to execute: its lastError tells why.
    signal refused()
    /// An action was executed: its results are shown in resultsItem.
    signal executed()

    /// Prepares `action` on the selected aircraft and asks for its confirmation (the preflight
    /// panel's flight buttons call this). The confirmation is a dialog in the middle of the
    /// window, wherever the page is scrolled; it stays open until the operator answers it, and
    /// once the controller dropped the prepared action (a selection change, say) it can only be
    /// cancelled.
    function prepare(action) {
        if (!panel.controller.prepareAction(action)) {
            panel.refused()
            return
        }
        if (panel._dialog) {
            panel._dialog.close()
        }
        panel._dialog = confirmDialogFactory.open()
    }

    spacing: _margin / 2

    MOXPopupDialogFactory {
        id: confirmDialogFactory
        dialogComponent: Component {
            MOXPopupDialog {
                id: confirmDialog
                objectName: "drovi_fleetConfirm"
                title: qsTr("Confirm fleet operation")
                buttons: Dialog.Ok | Dialog.Cancel
                acceptButtonEnabled: !!panel.controller && panel.controller.confirmation !== ""
                onAccepted: {
                    if (panel.controller.executePreparedAction()) {
                        panel.executed()
                    } else {
                        panel.refused()
                    }
                }
                onRejected: panel.controller.cancelPreparedAction()
                onClosed: {
                    if (panel._dialog === confirmDialog) {
                        panel._dialog = null
                    }
                }

                ColumnLayout {
                    objectName: "drovi_fleetConfirmContent"
                    width: Math.min(ScreenTools.defaultFontPixelWidth * 70, confirmDialog.maxContentAvailableWidth)
                    spacing: panel._margin

                    MOXLabel {
                        objectName: "drovi_fleetConfirmText"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        // Plain text: the aircraft list keeps its own line.
                        textFormat: Text.PlainText
                        text: panel.controller ? panel.controller.confirmation : ""
                    }
                    MOXLabel {
                        objectName: "drovi_fleetConfirmDropped"
                        visible: !panel.controller || panel.controller.confirmation === ""
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: Aerivon.globalPalette.warningText
                        text: qsTr("The selection changed, so this operation can no longer be executed. Cancel and prepare it again.")
                    }
                }
            }
        }
    }

    // The results side by side in columns: sixteen aircraft's lines one under the other had run
    // far below the window's edge.
    GridLayout {
        id: results
        objectName: "drovi_fleetResults"
        Layout.fillWidth: true
        visible: resultRepeater.count > 0
        columns: Math.max(1, Math.floor(width / (ScreenTools.defaultFontPixelWidth * 48)))
        columnSpacing: panel._margin * 2
        rowSpacing: 0

        MOXLayoutRepeater {
            id: resultRepeater
            model: panel.controller ? panel.controller.results : []
            delegate: MOXLabel {
                objectName: "drovi_fleetResult_" + modelData.vehicleId
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                elide: Text.ElideRight
                text: qsTr("Aircraft %1: %2").arg(modelData.vehicleId).arg(modelData.status)
                color: modelData.pending ? Aerivon.globalPalette.textSecondary : Aerivon.globalPalette.textPrimary
            }
        }
    }
}
