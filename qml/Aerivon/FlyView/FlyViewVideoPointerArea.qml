import QtQuick
import MOX
import Aerivon.Controls

// Pointer handling of the full-window video: a double click toggles full screen; a press that
// moves 10 pixels or more starts a drag, fed to the on-screen gimbal control and the camera
// tracking selection; a single click reaches them only after the double-click interval has
// passed, so the first click of a double click never moves the gimbal.
MouseArea {
    id: control
    objectName: "flyView_videoMouseArea"

    property var gimbalControl: null
    property var trackingControl: null
    property var videoManager: Aerivon.videoManager

    readonly property int dragThreshold: 10
    property bool _dragging: false
    property bool _swallowRelease: false
    property point _pressPoint: Qt.point(0, 0)
    property point _clickPoint: Qt.point(0, 0)

    function _each(name, x, y) {
        for (const target of [gimbalControl, trackingControl]) {
            if (target) {
                target[name](x, y)
            }
        }
    }

    onPressed: (mouse) => {
        _pressPoint = Qt.point(mouse.x, mouse.y)
        _dragging = false
    }
    onPositionChanged: (mouse) => {
        if (!pressed) {
            return
        }
        if (!_dragging && (Math.abs(mouse.x - _pressPoint.x) >= dragThreshold || Math.abs(mouse.y - _pressPoint.y) >= dragThreshold)) {
            _dragging = true
            clickTimer.stop()
            _each("startDrag", _pressPoint.x, _pressPoint.y)
        }
        if (_dragging) {
            _each("dragTo", mouse.x, mouse.y)
        }
    }
    onReleased: (mouse) => {
        if (_dragging) {
            _dragging = false
            _each("endDrag")
            return
        }
        if (_swallowRelease) {
            _swallowRelease = false
            return
        }
        _clickPoint = Qt.point(mouse.x, mouse.y)
        clickTimer.restart()
    }
    onDoubleClicked: {
        clickTimer.stop()
        _swallowRelease = true
        if (videoManager) {
            videoManager.fullScreen = !videoManager.fullScreen
        }
    }
    onCanceled: {
        if (_dragging) {
            _dragging = false
            _each("endDrag")
        }
    }

    Timer {
        id: clickTimer
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: control._each("click", control._clickPoint.x, control._clickPoint.y)
    }
}
