import QtQuick
import MOX
import Aerivon.Controls

// The round marker half way along an edge of an edited shape: a click inserts a vertex there.
Rectangle {
    id: root

    property color indicatorColor: "white"

    signal clicked()

    width: ScreenTools.defaultFontPixelHeight * 1.5
    height: width
    radius: width / 2
    color: "transparent"
    border.color: indicatorColor
    border.width: 2
    opacity: 0.75

    // The thin cross.
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.5
        height: 1
        color: root.indicatorColor
    }
    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: parent.height * 0.5
        color: root.indicatorColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
