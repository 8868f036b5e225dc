import QtQuick

// The pointer input of a point marker: a press that stays under the platform's drag threshold is
// a click; past it, a draggable marker reports on every move the screen point its anchor is
// dragged to (in the marker's parent, the viewport). Presses with a modifier belong to the map's
// own gestures and are refused.
MouseArea {
    id: root

    required property var marker
    property bool draggable: false

    property point _grabOffset: Qt.point(0, 0)
    property point _pressPosition: Qt.point(0, 0)
    property bool _moved: false

    signal markerClicked()
    signal dragged(point target)
    signal dragFinished()

    // A draggable marker keeps the grab, so the map's pan handler cannot take the drag over.
    preventStealing: draggable

    // Positions in the parent: the marker itself moves while it is dragged.
    function _parentPosition(mouse) {
        return marker.mapToItem(marker.parent, mouse.x, mouse.y)
    }

    onPressed: (mouse) => {
        if (mouse.modifiers !== Qt.NoModifier) {
            mouse.accepted = false
            return
        }
        const pos = _parentPosition(mouse)
        _pressPosition = pos
        _grabOffset = Qt.point(marker.x + marker.anchorPoint.x - pos.x, marker.y + marker.anchorPoint.y - pos.y)
        _moved = false
    }

    onPositionChanged: (mouse) => {
        if (!draggable || !pressed) {
            return
        }
        const pos = _parentPosition(mouse)
        if (!_moved && Math.hypot(pos.x - _pressPosition.x, pos.y - _pressPosition.y) < Qt.styleHints.startDragDistance) {
            return
        }
        _moved = true
        dragged(Qt.point(pos.x + _grabOffset.x, pos.y + _grabOffset.y))
    }

    onReleased: {
        if (_moved) {
            dragFinished()
        }
    }

    onCanceled: {
        if (_moved) {
            dragFinished()
        }
    }

    onClicked: {
        if (!_moved) {
            markerClicked()
        }
    }
}
