import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The picker of a group of mission item markers: one row of item labels beside the clicked
// marker; a click on one closes the panel and selects the item.
Popup {
    id: root

    property var items: []
    property rect clickRect: Qt.rect(0, 0, 0, 0)
    property rect dropViewPort: Qt.rect(0, 0, parent ? parent.width : 0, parent ? parent.height : 0)

    signal itemSelected(int sequenceNumber)

    readonly property real _cellSize: Math.max(ScreenTools.minTouchPixels, ScreenTools.defaultFontPixelHeight * 2.5)
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: _margin
    x: Math.max(dropViewPort.x, Math.min(clickRect.x + clickRect.width, dropViewPort.x + dropViewPort.width - width))
    y: Math.max(dropViewPort.y, Math.min(clickRect.y + clickRect.height / 2 - height / 2, dropViewPort.y + dropViewPort.height - height))

    background: Rectangle {
        color: Aerivon.globalPalette.windowCard
        border.color: Aerivon.globalPalette.borderSubtle
        radius: ScreenTools.defaultFontPixelWidth / 2
    }

    contentItem: ListView {
        id: list
        objectName: "missionItemSelectionList"
        // No highlight: the default one would be animated after the current row at every layout.
        highlightFollowsCurrentItem: false
        orientation: ListView.Horizontal
        implicitWidth: Math.min(contentWidth, root.dropViewPort.width * 0.4)
        implicitHeight: root._cellSize
        spacing: root._margin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.items

        delegate: Item {
            required property var modelData
            readonly property bool _current: modelData.isCurrentItem || modelData.hasCurrentChildItem
            objectName: "missionItemSelection_" + modelData.sequenceNumber
            width: root._cellSize
            height: root._cellSize

            Rectangle {
                anchors.centerIn: parent
                width: ScreenTools.defaultFontPixelHeight * 1.5
                height: width
                radius: width / 2
                color: parent._current ? Aerivon.globalPalette.mapIndicator : Aerivon.globalPalette.mapMissionTrajectory
                border.color: "white"
                border.width: parent._current ? 2 : 1
                MOXLabel {
                    anchors.centerIn: parent
                    text: modelData.abbreviation !== "" ? modelData.abbreviation : modelData.sequenceNumber
                    color: "white"
                    font.bold: true
                }
            }
            MOXLabel {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                visible: modelData.abbreviation !== ""
                text: modelData.abbreviation + " (" + modelData.sequenceNumber + ")"
                font.pointSize: ScreenTools.smallFontPointSize
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.itemSelected(modelData.sequenceNumber)
            }
        }

        // Wheel and touchpad scroll the row in either direction, pixel deltas first.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: function(event) {
                const pixel = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.pixelDelta.y
                const angle = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                const delta = pixel !== 0 ? pixel : angle
                const maxX = Math.max(0, list.contentWidth - list.width) + list.originX
                scrollAnimation.to = Math.max(list.originX, Math.min(maxX, list.contentX - delta))
                scrollAnimation.restart()
                event.accepted = true
            }
        }
        NumberAnimation {
            id: scrollAnimation
            target: list
            property: "contentX"
            duration: 120
            easing.type: Easing.OutCubic
        }
    }
}
