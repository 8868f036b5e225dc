import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "qrc:/qml/Aerivon/Toolbar/VehicleText.js" as VehicleText

// The telemetry values of the active vehicle in a grid of caption and value in display units.
// A value the vehicle has not reported, or reports as NaN, reads "--".
Rectangle {
    id: control
    objectName: "telemetryValuesBar"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // Room under the instrument panel that the bar's background extends into.
    property real extraWidth: 0
    // The facts shown, as [caption, fact name, decimals], in columns of two rows.
    property var cells: [
        [qsTr("Alt (Rel)"), "altitudeRelative", 1],
        [qsTr("Alt (AMSL)"), "altitudeAMSL", 1],
        [qsTr("Ground Speed"), "groundSpeed", 1],
        [qsTr("Climb Rate"), "climbRate", 1],
        [qsTr("Dist to Home"), "distanceToHome", 1],
        [qsTr("Flight Distance"), "flightDistance", 0]
    ]

    implicitWidth: grid.implicitWidth + ScreenTools.defaultFontPixelWidth * 2 + extraWidth
    implicitHeight: grid.implicitHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultBorderRadius
    color: barPalette.windowTransparent
    visible: vehicle !== null

    MOXPalette { id: barPalette }

    GridLayout {
        id: grid
        anchors.left: parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        anchors.verticalCenter: parent.verticalCenter
        flow: GridLayout.TopToBottom
        rows: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

        Repeater {
            model: control.cells

            delegate: ColumnLayout {
                required property var modelData
                readonly property var fact: control.vehicle ? control.vehicle[modelData[1]] : null
                spacing: 0

                MOXLabel {
                    text: parent.modelData[0]
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: barPalette.textSecondary
                }
                MOXLabel {
                    objectName: "telemetryValue_" + parent.modelData[1]
                    text: parent.fact ? VehicleText.formatValue(parent.fact.value, parent.modelData[2]) + " " + parent.fact.units : "--"
                    font.pointSize: ScreenTools.mediumFontPointSize
                    font.bold: true
                }
            }
        }
    }
}
