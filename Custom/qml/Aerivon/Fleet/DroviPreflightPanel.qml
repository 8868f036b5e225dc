import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Fleet takeoff and mission start: the preflight checks of the selected aircraft, the staged
// takeoff once they passed, and the batch actions for aircraft in flight. The checks and the
// takeoff run in the fleet controller's preflight controller; this panel only starts, confirms and
// stops them and shows what they say; the fleet controller's last error is shown by the host view
// right below.
ColumnLayout {
    id: panel
    objectName: "drovi_preflightPanel"

    /// The fleet controller.
    property var controller: null
    /// The compact form shows only the controls of the host view's step (2, 3 or 4); 0 shows all.
    property int step: 0
    /// Opens the host's confirmation of a batch action (0 resume, 1 pause, 2 return).
    signal actionPrepared(int action)
    /// A new message of the checks or the takeoff: the host brings `item` (the stage texts) into view.
    signal stageShown(Item item)

    readonly property var preflight: controller ? controller.preflightController : null
    readonly property var _settings: Aerivon.settingsManager && Aerivon.settingsManager.droviSettings !== undefined
                                     ? Aerivon.settingsManager.droviSettings : null
    readonly property bool _canCheck: !!controller && controller.selectedCount > 0 && !controller.busy && !controller.readbackBusy
    readonly property bool _showChecks: step === 0 || step === 2 || step === 3
    readonly property bool _showFlight: step === 0 || step === 4
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    // "Take off and run missions" before the checks passed starts them and confirms once ready.
    property bool _confirmWhenReady: false

    spacing: _margin

    // Each stage of the checks and the takeoff writes its message: the host keeps it in view
    // while it runs (below the window's edge the stages could not be watched).
    readonly property string _message: preflight ? preflight.message : ""
    on_MessageChanged: if (_message !== "") Qt.callLater(panel._announceStage)
    function _announceStage() {
        stageTexts.forceLayout()
        stageShown(stageTexts)
    }

    Connections {
        target: panel.preflight
        function onChanged() {
            if (!panel._confirmWhenReady) {
                return
            }
            if (panel.preflight.ready) {
                panel._confirmWhenReady = false
                confirmDialogFactory.open()
            } else if (!panel.preflight.busy) {
                panel._confirmWhenReady = false
            }
        }
    }

    function takeOff() {
        if (preflight.ready) {
            confirmDialogFactory.open()
            return
        }
        _confirmWhenReady = true
        if (!controller.prepareTakeoff()) {
            _confirmWhenReady = false
        }
    }

    // One line for the title and the buttons, one for the settings: the page's lists above keep
    // their room.
    Flow {
        Layout.fillWidth: true
        spacing: panel._margin

        MOXLabel {
            objectName: "drovi_preflightTitle"
            height: checkButton.height
            verticalAlignment: Text.AlignVCenter
            font.bold: true
            text: panel.controller ? qsTr("Fleet takeoff and mission start · Selected %1 / %2").arg(panel.controller.selectedCount).arg(panel.controller.maximumAircraft) : ""
        }

        MOXButton {
            objectName: "drovi_preflightSelectAll"
            text: qsTr("Select all")
            enabled: !!panel.controller && !panel.controller.busy
            onClicked: panel.controller.selectAll(true)
        }
        MOXButton {
            objectName: "drovi_preflightClear"
            text: qsTr("Clear selection")
            enabled: !!panel.controller && !panel.controller.busy
            onClicked: panel.controller.selectAll(false)
        }
        MOXButton {
            id: checkButton
            objectName: "drovi_checkTakeoff"
            visible: panel._showChecks
            text: qsTr("Preflight checks")
            enabled: panel._canCheck
            onClicked: panel.controller.prepareTakeoff()
        }
        MOXButton {
            objectName: "drovi_takeoffFleet"
            visible: panel._showChecks
            text: qsTr("Take off and run missions")
            enabled: panel._canCheck || (!!panel.preflight && panel.preflight.ready && !panel.controller.busy)
            primary: !!panel.preflight && panel.preflight.ready
            onClicked: panel.takeOff()
        }
        MOXButton {
            objectName: "drovi_cancelTakeoff"
            text: qsTr("Stop further takeoffs")
            enabled: !!panel.preflight && panel.preflight.busy
            onClicked: panel.preflight.cancel()
        }
        MOXButton {
            objectName: "drovi_startMissions"
            visible: panel._showFlight
            text: qsTr("Resume missions in flight")
            enabled: !!panel.controller && panel.controller.selectedCount > 0 && !panel.controller.busy && !panel.controller.readbackBusy
            onClicked: panel.actionPrepared(0)
        }
        MOXButton {
            objectName: "drovi_pauseFleet"
            visible: panel._showFlight
            text: qsTr("Pause selected aircraft")
            enabled: !!panel.controller && panel.controller.selectedCount > 0
            onClicked: panel.actionPrepared(1)
        }
        MOXButton {
            objectName: "drovi_returnFleet"
            visible: panel._showFlight
            text: qsTr("Return selected aircraft")
            enabled: !!panel.controller && panel.controller.selectedCount > 0
            onClicked: panel.actionPrepared(2)
        }
    }

    RowLayout {
        visible: panel._showChecks && !!panel._settings
        spacing: panel._margin

        MOXLabel { text: qsTr("Minimum horizontal separation") }
        FactTextField {
            objectName: "drovi_horizontalClearance"
            fact: panel._settings ? panel._settings.fleetHorizontalSeparation : null
            enabled: !!panel.preflight && !panel.preflight.busy
        }
        MOXLabel { text: qsTr("Vertical separation") }
        FactTextField {
            objectName: "drovi_verticalClearance"
            fact: panel._settings ? panel._settings.fleetVerticalSeparation : null
            enabled: !!panel.preflight && !panel.preflight.busy
        }
    }

    // The wrapped texts in a column of their own: each takes the height of its lines as they wrap
    // at the page's width, also when the page is first shown with a message already there (laid
    // out by the page's layout, a wrapped text's second line lay under the message).
    Column {
        id: stageTexts
        objectName: "drovi_preflightStageTexts"
        Layout.fillWidth: true
        spacing: panel._margin
        // Laid out after the message came: shown with its new lines.
        onHeightChanged: if (panel._message !== "") Qt.callLater(panel._announceStage)

        MOXLabel {
            visible: panel._showChecks
            width: parent.width
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("Compare flight controller readback against the successful upload for this connection, item by item. Takeoff positions must meet horizontal separation. Route segments are checked for horizontal and vertical separation, without assuming staggered timing; landing and RTL receive no altitude exemption. GPS requires a 3D fix, at least 6 satellites, and HDOP ≤ 2; main battery must be at least 30%.")
        }

        Repeater {
            model: panel.preflight ? panel.preflight.rows : []
            delegate: MOXLabel {
                required property var modelData
                objectName: "drovi_preflightRow_" + modelData.vehicleId
                width: parent ? parent.width : 0
                wrapMode: Text.WordWrap
                text: qsTr("Aircraft %1: %2").arg(modelData.vehicleId).arg(modelData.status)
            }
        }

        MOXLabel {
            objectName: "drovi_preflightMessage"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: panel.preflight ? panel.preflight.message : ""
            // A confirmed takeoff in the success colour, a step or the checks passed in the normal
            // one, a stop or a failed check as a warning.
            color: !panel.preflight ? Aerivon.globalPalette.textPrimary
                   : panel.preflight.succeeded ? Aerivon.globalPalette.successText
                   : panel.preflight.ready || panel.preflight.busy ? Aerivon.globalPalette.textPrimary
                   : Aerivon.globalPalette.warningText
        }
    }
    MOXPopupDialogFactory {
        id: confirmDialogFactory
        dialogComponent: Component {
            MOXPopupDialog {
                id: takeoffDialog
                objectName: "drovi_preflightConfirm"
                title: qsTr("Confirm fleet takeoff and mission start")
                buttons: Dialog.Ok | Dialog.Cancel
                acceptButtonEnabled: !!panel.preflight && panel.preflight.ready && !!panel.controller && !panel.controller.busy
                onAccepted: {
                    if (panel.preflight.ready && !panel.controller.busy) {
                        panel.preflight.execute()
                    }
                }
                MOXLabel {
                    objectName: "drovi_preflightConfirmText"
                    width: Math.min(ScreenTools.defaultFontPixelWidth * 80, takeoffDialog.maxContentAvailableWidth)
                    wrapMode: Text.WordWrap
                    // Plain text: the aircraft list and each step keep their own lines.
                    textFormat: Text.PlainText
                    text: panel.preflight ? panel.preflight.confirmation : ""
                }
            }
        }
    }
}
