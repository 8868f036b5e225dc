import QtQuick
import MOX
import Aerivon.Controls

// A small labelled marker of a pattern's point on the map (entry, exit, landing, loiter).
Rectangle {
    id: root

    property alias text: label.text
    property color markerColor: "#20a040"
    signal clicked()

    width: label.implicitWidth + ScreenTools.defaultFontPixelWidth
    height: label.implicitHeight + ScreenTools.defaultFontPixelHeight / 4
    radius: height / 2
    color: markerColor
    border.color: "#ffffff"

    MOXLabel {
        id: label
        anchors.centerIn: parent
        color: "#ffffff"
        font.pointSize: ScreenTools.smallFontPointSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
