import QtQuick
import QtQuick.Layouts
import Aerivon.Controls
import MOX

import "PX4SensorsRows.js" as Rows

// The compass calibration of a vehicle too large to turn: the vehicle's known heading and its GPS
// position give the expected field. Collapsed it only offers itself.
ColumnLayout {
    id: form

    property bool open: false
    property var gps: ({ ready: false, level: "none", summary: "", detail: "", message: "" })
    property string message: ""
    property bool success: false
    property bool pending: false

    signal calibrateRequested(real heading)
    signal rebootRequested()

    readonly property real heading: Rows.parseHeading(headingField.text)
    readonly property bool headingValid: !isNaN(heading) && heading >= 0 && heading < 360

    MOXPalette { id: formPalette }

    RowLayout {
        visible: !form.open
        MOXLabel { text: qsTr("Too big to rotate?") }
        MOXLabel {
            objectName: "sensorsLargeVehicle_open"
            text: qsTr("Large vehicle calibration") + " ▸"
            color: formPalette.accent
            MouseArea { anchors.fill: parent; onClicked: form.open = true }
        }
    }
    ColumnLayout {
        visible: form.open
        Layout.fillWidth: true
        RowLayout {
            MOXLabel { text: qsTr("Large vehicle calibration"); font.bold: true }
            MOXChip { text: qsTr("Offsets only") }
            MOXLabel {
                text: qsTr("Hide") + " ▾"
                color: formPalette.accent
                MouseArea { anchors.fill: parent; onClicked: form.open = false }
            }
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Point the vehicle at a known heading and hold it still. This uses the heading and the GPS position, and is less accurate than calibrating all six sides.")
        }
        RowLayout {
            MOXLabel { text: qsTr("Heading (0 is true north)") }
            MOXTextField { id: headingField; objectName: "sensorsLargeVehicle_heading"; text: "0"; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
            MOXLabel { text: qsTr("deg") }
        }
        SensorsGpsStatus { gps: form.gps }
        MOXButton {
            objectName: "sensorsLargeVehicle_calibrate"
            text: qsTr("Calibrate")
            enabled: form.gps.ready && form.headingValid && !form.pending
            onClicked: form.calibrateRequested(form.heading)
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            color: form.message !== "" ? (form.success ? formPalette.successText : formPalette.errorText) : formPalette.textSecondary
            text: form.message !== "" ? form.message : form.pending ? qsTr("Calibrating…") : !form.gps.ready ? form.gps.message : ""
        }
        MOXButton { visible: form.message !== "" && form.success; text: qsTr("Reboot vehicle"); onClicked: form.rebootRequested() }
    }
}
