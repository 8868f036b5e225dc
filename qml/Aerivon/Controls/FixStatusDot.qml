import QtQuick
import MOX

Rectangle {
    property color statusColor: "grey"

    implicitWidth: ScreenTools.defaultFontPixelHeight * 0.75
    implicitHeight: implicitWidth
    radius: width / 2
    color: statusColor
}
