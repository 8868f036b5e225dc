import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A section heading of the vehicle overview: an outlined caption followed by a thin rule.
RowLayout {
    id: root

    property string text

    MOXPalette { id: headerPalette }

    spacing: 0

    Rectangle {
        implicitWidth: caption.implicitWidth + ScreenTools.defaultFontPixelWidth * 3
        implicitHeight: caption.implicitHeight + ScreenTools.defaultFontPixelHeight * 0.4
        color: "transparent"
        border.color: headerPalette.borderSubtle
        radius: height / 2
        MOXLabel {
            id: caption
            anchors.centerIn: parent
            text: root.text
            font.bold: true
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: headerPalette.borderSubtle
    }
}
