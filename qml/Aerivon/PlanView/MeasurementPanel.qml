import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The measuring tool's panel over the plan map: the result or which point to pick next, a
// note on what is measured, and the buttons to clear the points or stop measuring.
Rectangle {
    id: root

    required property var measurement

    visible: measurement.active
    implicitWidth: column.width + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: column.implicitHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultBorderRadius
    // Only the background lets the map through: opacity on the panel would draw all it holds
    // (its text and controls) blended over the map, in every frame and at the renderer's extra cost.
    color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.92)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: ScreenTools.defaultFontPixelWidth * 44
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel {
            objectName: "measurementPanel_status"
            Layout.fillWidth: true
            font.bold: true
            wrapMode: Text.WordWrap
            text: root.measurement.statusText
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Surface distance. Bearing is clockwise from true north. After two points, click again to start a new measurement.")
        }
        RowLayout {
            Layout.fillWidth: true
            MOXButton {
                objectName: "measurementPanel_clear"
                text: qsTr("Clear measurement")
                small: true
                onClicked: root.measurement.clear()
            }
            MOXButton {
                objectName: "measurementPanel_finish"
                text: qsTr("Finish measuring")
                small: true
                onClicked: root.measurement.stop()
            }
        }
    }
}
