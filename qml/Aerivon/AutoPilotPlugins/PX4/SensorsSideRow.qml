import QtQuick
import QtQuick.Layouts
import Aerivon.Controls
import MOX

import "PX4SensorsOrientation.js" as Orientation

// One side in the calibration's side list: small picture, name and its state.
RowLayout {
    id: sideRow

    required property string side
    property int calState: 0
    property bool suggested: false

    readonly property bool done: calState === SensorsComponentController.SideCalStateCompleted

    objectName: "sensorsSide_" + side
    spacing: ScreenTools.defaultFontPixelWidth

    MOXPalette { id: sidePalette }

    Image {
        Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 1.6
        Layout.preferredHeight: Layout.preferredWidth
        fillMode: Image.PreserveAspectFit
        sourceSize.height: Layout.preferredHeight
        opacity: sideRow.done ? 0.4 : 1
        source: Orientation.imageSource(sideRow.side, false)
    }
    MOXLabel { Layout.fillWidth: true; text: Orientation.sideName(sideRow.side) }
    MOXLabel {
        objectName: "sensorsSide_state_" + sideRow.side
        color: sideRow.done ? sidePalette.colorGreen : sideRow.calState === SensorsComponentController.SideCalStateInProgress ? sidePalette.accent
             : sidePalette.textSecondary
        text: sideRow.done ? qsTr("Done") : sideRow.calState === SensorsComponentController.SideCalStateInProgress ? qsTr("Detected")
            : sideRow.suggested ? qsTr("Suggested") : qsTr("Waiting")
    }
}
