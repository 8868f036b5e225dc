import QtQuick
import Aerivon.Controls

// A short status text over the video: bold white on half-transparent black.
Rectangle {
    id: control

    property alias text: label.text
    property bool useSmallFont: true

    width: label.contentWidth + ScreenTools.defaultFontPixelHeight
    height: label.contentHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: Qt.rgba(0, 0, 0, 0.5)

    MOXLabel {
        id: label
        anchors.centerIn: parent
        color: "white"
        font.bold: true
        font.pointSize: control.useSmallFont ? ScreenTools.smallFontPointSize : ScreenTools.largeFontPointSize
    }
}
