import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A group heading: an outlined label followed by a rule across the remaining width.
RowLayout {
    id: header

    property string text

    MOXPalette { id: headerPalette }

    spacing: 0

    Rectangle {
        implicitWidth: headerLabel.implicitWidth + ScreenTools.defaultFontPixelWidth * 3
        implicitHeight: headerLabel.implicitHeight + ScreenTools.defaultFontPixelHeight * 0.4
        radius: ScreenTools.defaultBorderRadius
        color: "transparent"
        border.color: headerPalette.borderSubtle
        border.width: 1
        MOXLabel {
            id: headerLabel
            anchors.centerIn: parent
            text: header.text
            font.bold: true
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: headerPalette.borderSubtle
    }
}
