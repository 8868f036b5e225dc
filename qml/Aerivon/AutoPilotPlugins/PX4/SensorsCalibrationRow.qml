import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Aerivon.Controls
import MOX

import "PX4SensorsRows.js" as Rows

// One calibration of the Sensors page: its state, the Calibrate / Cancel / Retry button, the
// hint, the alternate calibration, the GPS state for a row that needs GPS, and its parameters.
// Gyroscope, level and barometer calibrations run here ("inline").
ConfigRow {
    id: calRow

    required property var row
    required property var page
    required property var sensorsController

    readonly property string calState: { void page._paramRevision; return Rows.calibrationState(row, page.rawValueOf) }
    readonly property bool tracked: row.inline === true && page._inlineId === row.id
    readonly property bool running: tracked && page._inlineRunning
    readonly property bool failed: tracked && page._inlineState === "failed"
    readonly property bool done: calState === "ok" || (tracked && page._inlineState === "done")
    readonly property bool prerequisitesDone: Rows.calibrationEnabled(row, page.calibrationRows, page.rawValueOf)
    readonly property bool gpsRow: row.gps === true
    readonly property string hint: {
        if (failed) {
            return page._inlineMessage
        }
        if (running) {
            return qsTr("Keep the vehicle still.")
        }
        if (gpsRow && !(calState === "ok" && page.gps.level === "good")) {
            return page.gps.message
        }
        return !done && row.hint !== undefined ? row.hint : ""
    }

    MOXPalette { id: rowPalette }

    objectName: "px4Sensors_cal_" + row.id
    title: row.title
    params: row.params
    active: calState !== "optional"
    activeColor: calState === "needs" ? rowPalette.colorRed : rowPalette.colorGreen

    ConfigNote { text: calRow.row.description }
    MOXLabel {
        objectName: "px4Sensors_calStatus_" + calRow.row.id
        font.bold: true
        text: calRow.running ? qsTr("Calibrating…") : calRow.failed ? qsTr("Calibration failed") : Rows.calibrationStatusText(calRow.row, calRow.calState)
    }
    MOXProgressBar {
        Layout.fillWidth: true
        visible: calRow.running
        indeterminate: calRow.row.progress !== true
        value: calRow.sensorsController.calibrationProgress
    }
    MOXLabel {
        objectName: "px4Sensors_calHint_" + calRow.row.id
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        color: calRow.failed || (calRow.gpsRow && calRow.page.gps.level === "none") ? rowPalette.errorText
             : calRow.gpsRow && calRow.page.gps.level === "poor" ? rowPalette.warningText : rowPalette.textSecondary
        text: calRow.hint
    }
    SensorsGpsStatus {
        visible: calRow.gpsRow
        gps: calRow.page.gps
    }

    cellsData: [
        ColumnLayout {
            MOXButton {
                objectName: "px4Sensors_calibrate_" + calRow.row.id
                text: calRow.running ? qsTr("Cancel") : calRow.failed ? qsTr("Retry") : qsTr("Calibrate")
                primary: calRow.failed || calRow.calState === "needs" || (calRow.gpsRow && calRow.calState !== "ok" && calRow.page.gps.ready)
                enabled: calRow.running
                         ? calRow.sensorsController.calibrationActive && !calRow.sensorsController.waitingForCancel
                         : !calRow.page._calibrationBusy && calRow.prerequisitesDone && (!calRow.gpsRow || calRow.page.gps.ready)
                onClicked: calRow.running ? calRow.page.cancelInline() : calRow.page.calibrate(calRow.row, false)
            }
            MOXButton {
                objectName: "px4Sensors_alternate_" + calRow.row.id
                visible: calRow.row.alternate !== undefined
                enabled: !calRow.page._calibrationBusy
                text: calRow.row.alternate ? calRow.row.alternate.label : ""
                onClicked: calRow.page.calibrate(calRow.row, true)
            }
            MOXLabel {
                visible: calRow.row.alternate !== undefined
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 30
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
                text: calRow.row.alternate ? calRow.row.alternate.note : ""
            }
        },
        Repeater {
            model: calRow.row.cells
            ConfigParamCell {
                required property var modelData
                enabled: !calRow.page._calibrationBusy
                cell: modelData
                factFor: calRow.page.factFor
                initialValues: calRow.page._initialValues
                objectNamePrefix: "px4Sensors"
            }
        }
    ]
}
