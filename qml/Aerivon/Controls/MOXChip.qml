import QtQuick
import MOX

// Outlined pill for a short status.
Rectangle {
    id: control

    property alias text: chipLabel.text
    property color textColor: chipPalette.textSecondary

    MOXPalette { id: chipPalette; colorGroupEnabled: control.enabled }

    color: "transparent"
    border.color: control.textColor
    border.width: 1
    radius: height / 2
    implicitWidth: chipLabel.contentWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: chipLabel.contentHeight + ScreenTools.defaultFontPixelHeight * 0.2

    MOXLabel {
        id: chipLabel
        anchors.centerIn: parent
        font.pointSize: ScreenTools.smallFontPointSize
        color: control.textColor
    }
}
