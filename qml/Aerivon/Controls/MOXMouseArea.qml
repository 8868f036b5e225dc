import QtQuick
import MOX

// A mouse area that fills `fillItem` and, on touch devices, reaches out to the minimum touch size.
MouseArea {
    property Item fillItem
    property bool debugMobile: false

    readonly property bool _touch: ScreenTools.isMobile || debugMobile
    readonly property real _touchWidth: fillItem ? Math.max(fillItem.width, ScreenTools.minTouchPixels) : 0
    readonly property real _touchHeight: fillItem ? Math.max(fillItem.height, ScreenTools.minTouchPixels) : 0

    anchors.fill: fillItem
    anchors.leftMargin: _touch && fillItem ? -(_touchWidth - fillItem.width) / 2 : 0
    anchors.rightMargin: anchors.leftMargin
    anchors.topMargin: _touch && fillItem ? -(_touchHeight - fillItem.height) / 2 : 0
    anchors.bottomMargin: anchors.topMargin

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "red"
        border.width: 3
        visible: Aerivon.corePlugin !== null && Aerivon.corePlugin.showTouchAreas
    }
}
