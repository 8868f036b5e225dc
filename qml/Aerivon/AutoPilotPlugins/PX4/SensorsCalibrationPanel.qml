import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon.Controls
import Aerivon.FactControls
import MOX

import "PX4SensorsRows.js" as Rows
import "PX4SensorsOrientation.js" as Orientation

// The panel of an accelerometer, compass or airspeed calibration: ready screen, the sides with
// the one to use next, the vehicle on that side, the result and the log. It follows the page's
// controller and starts nothing itself: user actions leave as signals.
Rectangle {
    id: panel

    required property var sensorsController
    property string kind: ""
    property string title: ""
    property bool ready: false
    property bool starting: false
    property string startMessage: ""
    property var gps: ({ ready: false, level: "none", summary: "", detail: "", message: "" })
    property var orientationFact: null
    property string vehicleKind: ""
    property alias largeVehicleOpen: largeVehicleForm.open
    property string largeVehicleMessage: ""
    property bool largeVehicleSuccess: false
    property bool largeVehiclePending: false
    property bool logOpen: false

    signal startRequested()
    signal cancelRequested()
    signal closeRequested()
    signal dismissed()
    signal rebootRequested()
    signal largeVehicleRequested(real heading)

    property int _revision: 0
    property string _current: ""
    property string _lastDone: ""

    readonly property bool orientationKind: kind === "accel" || kind === "compass"
    readonly property string kindName: kind === "accel" ? qsTr("Accelerometer") : kind === "compass" ? qsTr("Compass") : title
    readonly property string phase: {
        if (ready) {
            return "ready"
        }
        if (sensorsController.calibrationActive) {
            return sensorsController.waitingForCancel ? "cancelling" : "running"
        }
        if (sensorsController.calibrationResult === SensorsComponentController.CalibrationResultSuccess) {
            return "done"
        }
        return sensorsController.calibrationResult === SensorsComponentController.CalibrationResultFailed ? "failed" : "ready"
    }
    readonly property var usedSides: {
        void _revision
        const c = sensorsController
        return Orientation.sideIds.filter(function(side) { return phase === "ready" || c[Orientation.visibleProperty(side)] })
    }
    function sideState(side) {
        void _revision
        return phase === "ready" ? 0 : sensorsController[Orientation.stateProperty(side)]
    }
    readonly property var doneSides: usedSides.filter(function(side) { return sideState(side) === SensorsComponentController.SideCalStateCompleted })
    readonly property string detectedSide: {
        const found = usedSides.filter(function(side) { return sideState(side) === SensorsComponentController.SideCalStateInProgress })
        return found.length > 0 ? found[0] : ""
    }
    readonly property string suggestedSide: Orientation.suggestNext(_current,
        doneSides.concat(Orientation.sideIds.filter(function(side) { return usedSides.indexOf(side) < 0 })))
    readonly property string failureText: {
        const raw = sensorsController.calibrationFailureText
        const mapped = Rows.inlineFailureText(raw)
        if (kind === "airspeed") {
            return mapped !== raw ? mapped : qsTr("The calibration did not finish. Keep the sensor out of the wind, blow across it when asked, then try again.")
        }
        if (mapped !== raw && raw !== "") {
            return mapped
        }
        return kind === "compass" ? qsTr("The readings were not consistent. Move away from metal and magnets, then try again.")
                                  : qsTr("The readings could not be used. Keep the vehicle still on each side, then try again.")
    }
    // [box kind, icon, large line, small line]
    readonly property var callout: {
        switch (phase) {
        case "ready":
            if (starting) return ["plain", "…", qsTr("Starting…"), qsTr("Waiting for the vehicle.")]
            if (startMessage !== "") return ["error", "!", qsTr("Could not start"), startMessage]
            if (kind === "airspeed") return ["plain", "▶", qsTr("Ready to calibrate"), ""]
            if (kind === "accel") return ["plain", "", qsTr("Ready to calibrate"), qsTr("Put the vehicle on each of its sides, in any order, and hold it still on each.")]
            return ["plain", "", qsTr("Ready to calibrate"), qsTr("Move away from metal and magnets. On each side, turn the vehicle slowly until the side is marked done.")]
        case "cancelling":
            return ["plain", "…", qsTr("Waiting for the vehicle to cancel"), qsTr("This can take a few seconds.")]
        case "done":
            return ["success", "✓", qsTr("%1 calibrated").arg(kindName),
                    kind === "compass" ? qsTr("Reboot the vehicle before flight so it takes effect.") : qsTr("The result is saved on the vehicle.")]
        case "failed":
            return ["error", "!", qsTr("Calibration failed"), failureText]
        }
        if (kind === "airspeed") return ["accent", "…", qsTr("Calibrating %1").arg(kindName.toLowerCase()), qsTr("Follow the instructions in the log.")]
        if (detectedSide !== "" && kind === "compass") return ["accent", "↻", qsTr("Rotate the vehicle slowly"), qsTr("Keep turning until the side is marked done.")]
        if (detectedSide !== "") return ["accent", "✋", qsTr("Hold still"), qsTr("Do not move it until the side is marked done.")]
        if (sensorsController.sideAlreadyDone) return ["accent", "!", qsTr("That side is already done"), qsTr("Use a side that is not done yet.")]
        if (_lastDone !== "") return ["success", "✓", qsTr("%1 done").arg(Orientation.sideName(_lastDone)), suggestedSide !== "" ? qsTr("Now place it on another side.") : ""]
        return ["accent", "→", qsTr("Next: %1").arg(Orientation.sideName(suggestedSide)), ""]
    }
    readonly property string stageSide: (phase === "done" || phase === "failed") ? "level"
                                        : detectedSide !== "" ? detectedSide : suggestedSide !== "" ? suggestedSide : "level"

    MOXPalette { id: panelPalette }

    function _boxColor(boxKind) {
        return boxKind === "error" ? panelPalette.errorText : boxKind === "success" ? panelPalette.colorGreen
             : boxKind === "accent" ? panelPalette.accent : panelPalette.borderSubtle
    }

    Connections {
        target: panel.sensorsController
        function onOrientationCalSidesStateChanged() {
            const before = panel.doneSides.slice()
            panel._revision++
            if (panel.detectedSide !== "") {
                panel._current = panel.detectedSide
                panel._lastDone = ""
            }
            const newlyDone = panel.doneSides.filter(function(side) { return before.indexOf(side) < 0 })
            if (newlyDone.length > 0) {
                panel._lastDone = newlyDone[newlyDone.length - 1]
            }
        }
        function onOrientationCalSidesVisibleChanged() { panel._revision++ }
        function onCalibrationActiveChanged() {
            panel._current = ""
            panel._lastDone = ""
            panel._revision++
        }
        function onCalibrationResultChanged() {
            panel._revision++
            if (panel.sensorsController.calibrationResult === SensorsComponentController.CalibrationResultFailed) {
                panel.logOpen = true
            }
        }
    }

    color: panelPalette.windowPanel
    border.color: _boxColor(callout[0])
    border.width: 1
    radius: ScreenTools.defaultBorderRadius * 2
    implicitHeight: panelColumn.implicitHeight + ScreenTools.defaultFontPixelHeight
    implicitWidth: panelColumn.implicitWidth + ScreenTools.defaultFontPixelHeight

    ColumnLayout {
        id: panelColumn
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 2
        spacing: ScreenTools.defaultFontPixelHeight / 2

        // 1. Header.
        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                width: ScreenTools.defaultFontPixelHeight * 0.6
                height: width
                radius: width / 2
                color: panel.phase === "done" ? panelPalette.colorGreen : panel.phase === "failed" ? panelPalette.colorRed
                     : (panel.phase === "running" || panel.phase === "cancelling") ? panelPalette.accent : "transparent"
                border.color: panelPalette.textSecondary
                border.width: 1
            }
            MOXLabel { objectName: "sensorsPanel_title"; text: panel.kindName.toUpperCase(); font.bold: true }
            MOXChip {
                objectName: "sensorsPanel_chip"
                visible: panel.orientationKind
                text: panel.phase === "done" ? qsTr("Calibrated") : panel.phase === "failed" ? qsTr("Failed")
                    : panel.phase === "ready" ? qsTr("%1 sides").arg(panel.usedSides.length)
                    : qsTr("%1 of %2 sides done").arg(panel.doneSides.length).arg(panel.usedSides.length)
            }
            Item { Layout.fillWidth: true }
            MOXButton {
                objectName: "sensorsPanel_cancel"
                visible: panel.phase !== "done"
                enabled: !panel.starting && panel.phase !== "cancelling"
                text: panel.phase === "cancelling" ? qsTr("Cancelling…") : panel.phase === "failed" ? qsTr("Close") : qsTr("Cancel")
                onClicked: panel.phase === "running" ? panel.cancelRequested() : panel.closeRequested()
            }
        }

        // 2. Sides or progress.
        RowLayout {
            Layout.fillWidth: true
            visible: panel.orientationKind
            spacing: ScreenTools.defaultFontPixelWidth / 2
            MOXLayoutRepeater {
                model: panel.usedSides
                Rectangle {
                    required property var modelData
                    objectName: "sensorsPanel_segment_" + modelData
                    Layout.fillWidth: true
                    height: ScreenTools.defaultFontPixelHeight / 3
                    radius: height / 2
                    color: panel.sideState(modelData) === SensorsComponentController.SideCalStateCompleted ? panelPalette.colorGreen
                         : panel.sideState(modelData) === SensorsComponentController.SideCalStateInProgress ? panelPalette.accent : panelPalette.borderSubtle
                }
            }
        }
        MOXProgressBar {
            Layout.fillWidth: true
            visible: panel.kind === "airspeed"
            value: panel.sensorsController.calibrationProgress
        }

        // 3. Callout and its buttons.
        Rectangle {
            objectName: "sensorsPanel_callout"
            Layout.fillWidth: true
            implicitHeight: calloutRow.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
            radius: ScreenTools.defaultBorderRadius
            color: "transparent"
            border.color: panel._boxColor(panel.callout[0])

            RowLayout {
                id: calloutRow
                anchors.fill: parent
                anchors.margins: ScreenTools.defaultFontPixelHeight / 4
                MOXLabel { visible: text !== ""; text: panel.callout[1]; font.pointSize: ScreenTools.largeFontPointSize; color: panel._boxColor(panel.callout[0]) }
                ColumnLayout {
                    Layout.fillWidth: true
                    MOXLabel { objectName: "sensorsPanel_large"; Layout.fillWidth: true; wrapMode: Text.WordWrap; font.bold: true; text: panel.callout[2] }
                    MOXLabel {
                        objectName: "sensorsPanel_small"
                        Layout.fillWidth: true
                        visible: text !== ""
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: panel.callout[3]
                    }
                }
                MOXButton {
                    objectName: "sensorsPanel_start"
                    visible: panel.phase === "ready"
                    enabled: !panel.starting && !panel.largeVehiclePending
                    primary: true
                    text: qsTr("Start")
                    onClicked: panel.startRequested()
                }
                MOXButton { objectName: "sensorsPanel_retry"; visible: panel.phase === "failed"; primary: true; text: qsTr("Retry"); onClicked: panel.startRequested() }
                MOXButton {
                    objectName: "sensorsPanel_reboot"
                    visible: panel.phase === "done" && panel.kind === "compass"
                    primary: true
                    text: qsTr("Reboot vehicle")
                    onClicked: panel.rebootRequested()
                }
                MOXButton {
                    objectName: "sensorsPanel_done"
                    visible: panel.phase === "done"
                    primary: panel.kind !== "compass"
                    text: qsTr("Done")
                    onClicked: panel.dismissed()
                }
            }
        }

        // 4. Stage and side list.
        RowLayout {
            Layout.fillWidth: true
            visible: panel.orientationKind
            spacing: ScreenTools.defaultFontPixelWidth

            SensorsCalibrationStage {
                objectName: "sensorsPanel_stage"
                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 14
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 11
                side: panel.stageSide
                vehicleKind: panel.vehicleKind
                rotating: panel.kind === "compass" && panel.phase === "running" && panel.detectedSide !== ""
                active: panel.phase === "running" && panel.detectedSide !== ""
                instruction: active ? (panel.kind === "compass" ? qsTr("Rotate") : qsTr("Hold still")) : ""
                tag: panel.phase === "ready" ? qsTr("Start here")
                   : panel.phase === "running" ? (panel.detectedSide !== "" ? qsTr("Detected") : panel.suggestedSide !== "" ? qsTr("Suggested") : "") : ""
                caption: panel.phase === "done" ? qsTr("All sides done") : panel.phase === "failed" ? qsTr("Calibration incomplete") : Orientation.sideName(side)
                mark: panel.phase === "done" ? "ok" : panel.phase === "failed" ? "error" : ""
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                MOXLayoutRepeater {
                    model: panel.usedSides
                    SensorsSideRow {
                        required property var modelData
                        Layout.fillWidth: true
                        side: modelData
                        calState: panel.sideState(modelData)
                        suggested: panel.phase === "running" && panel.detectedSide === "" && panel.suggestedSide === modelData
                    }
                }
            }
        }

        // 5. Autopilot orientation.
        ColumnLayout {
            visible: panel.phase === "ready" && panel.orientationFact !== null && panel.orientationKind
            enabled: !panel.starting && !panel.largeVehiclePending
            MOXLabel { text: qsTr("Autopilot orientation"); font.bold: true }
            FactComboBox {
                objectName: "sensorsPanel_orientation"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                fact: panel.orientationFact
                visible: panel.orientationFact !== null
            }
            MOXLabel { text: qsTr("Set this before calibrating."); font.pointSize: ScreenTools.smallFontPointSize }
        }

        // 6. Large-vehicle form.
        SensorsLargeVehicleForm {
            id: largeVehicleForm
            Layout.fillWidth: true
            visible: panel.kind === "compass" && panel.phase === "ready"
            enabled: !panel.starting
            gps: panel.gps
            message: panel.largeVehicleMessage
            success: panel.largeVehicleSuccess
            pending: panel.largeVehiclePending
            onCalibrateRequested: (heading) => panel.largeVehicleRequested(heading)
            onRebootRequested: panel.rebootRequested()
        }

        // 7. Log.
        ColumnLayout {
            Layout.fillWidth: true
            visible: panel.phase !== "ready" && (panel.kind === "airspeed" || panel.phase === "failed")
            MOXLabel {
                objectName: "sensorsPanel_logToggle"
                text: panel.logOpen ? qsTr("Hide log") + " ▾" : qsTr("Show log") + " ▸"
                color: panelPalette.accent
                MouseArea { anchors.fill: parent; onClicked: panel.logOpen = !panel.logOpen }
            }
            MOXLabel {
                Layout.fillWidth: true
                visible: !panel.logOpen
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: { const lines = panel.sensorsController.calibrationLog.split("\n"); return lines[lines.length - 1] }
            }
            MOXLogArea {
                objectName: "sensorsPanel_log"
                Layout.fillWidth: true
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 9
                visible: panel.logOpen
                color: "transparent"
                textFormat: TextEdit.PlainText
                font.family: ScreenTools.fixedFontFamily
                text: panel.sensorsController.calibrationLog
            }
        }
    }
}
