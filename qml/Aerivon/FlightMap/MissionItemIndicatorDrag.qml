import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls

// The drag area of a map item: a transparent rectangle over `itemIndicator` (a MapQuickItem; put
// it inside the item's source item), grown to the minimum touch size on mobile platforms. While it
// is dragged every move converts the item's anchor point to a coordinate, keeps the previous
// altitude and writes it to `itemCoordinate`; `dragStart` comes once when a drag begins and
// `dragStop` when it ends. A click without a drag gives focus and emits `clicked`.
Rectangle {
    id: root

    property var mapControl
    property var itemIndicator
    property var itemCoordinate: QtPositioning.coordinate()
    readonly property bool dragging: _dragging

    signal clicked()
    signal dragStart()
    signal dragStop()

    readonly property real _touchMargin: ScreenTools.isMobile
                                         ? Math.max(0, (ScreenTools.minTouchPixels - Math.min(_sourceWidth, _sourceHeight)) / 2) : 0
    readonly property real _sourceWidth: parent ? parent.width : 0
    readonly property real _sourceHeight: parent ? parent.height : 0
    property bool _dragging: false
    property bool _pressed: false
    property bool _movedSincePress: false
    property point _pressOffset: Qt.point(0, 0)
    property bool _writingCoordinate: false

    x: -_touchMargin
    y: -_touchMargin
    width: _sourceWidth + 2 * _touchMargin
    height: _sourceHeight + 2 * _touchMargin
    color: "transparent"
    z: Aerivon.zOrderMapItems + 1

    // The item's anchor point in the drag area's own pixels.
    function _anchorInArea() {
        const anchor = itemIndicator && itemIndicator.anchorPoint ? itemIndicator.anchorPoint : Qt.point(_sourceWidth / 2, _sourceHeight / 2)
        return Qt.point(anchor.x + _touchMargin, anchor.y + _touchMargin)
    }

    function _moveTo(mouse) {
        if (!mapControl) {
            return
        }
        const point = dragArea.mapToItem(mapControl, mouse.x - _pressOffset.x, mouse.y - _pressOffset.y)
        const coordinate = mapControl.toCoordinate(Qt.point(point.x, point.y), false)
        if (!coordinate.isValid) {
            return
        }
        if (itemCoordinate && itemCoordinate.isValid) {
            coordinate.altitude = itemCoordinate.altitude
        }
        if (_writingCoordinate) {
            return
        }
        _writingCoordinate = true
        itemCoordinate = coordinate
        _writingCoordinate = false
    }

    MouseArea {
        id: dragArea
        objectName: "missionItemIndicatorDrag_area"
        anchors.fill: parent
        preventStealing: true
        hoverEnabled: true
        cursorShape: root._dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor

        onPressed: function(mouse) {
            const anchor = root._anchorInArea()
            root._pressOffset = Qt.point(mouse.x - anchor.x, mouse.y - anchor.y)
            root._pressed = true
            root._movedSincePress = false
        }
        onPositionChanged: function(mouse) {
            if (!root._pressed) {
                return
            }
            if (!root._dragging) {
                root._dragging = true
                root._movedSincePress = true
                root.dragStart()
            }
            root._moveTo(mouse)
        }
        onReleased: {
            root._pressed = false
            if (root._dragging) {
                root._dragging = false
                root.dragStop()
            }
        }
        onCanceled: {
            root._pressed = false
            if (root._dragging) {
                root._dragging = false
                root.dragStop()
            }
        }
        onClicked: {
            if (!root._movedSincePress) {
                root.forceActiveFocus()
                root.clicked()
            }
        }
    }
}
