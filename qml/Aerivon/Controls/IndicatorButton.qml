import QtQuick
import MOX

MOXButton {
    id: control

    property bool indicatorGreen: false

    Rectangle {
        objectName: "indicatorButton_dot"
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.verticalCenter: parent.verticalCenter
        width: ScreenTools.defaultFontPixelHeight * 0.75
        height: width
        radius: width / 2
        color: "red"
        visible: control.enabled && !control.indicatorGreen
    }
}
