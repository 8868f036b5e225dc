import QtQuick

import Aerivon.Viewer3D

// Mouse, wheel and touch gestures over the 3D view, turned into calls of the camera controller.
// No handler has a target: the controller alone moves the camera. A handler that becomes active
// first applies the movement made up to its activation (a whole drag can arrive in one event).
Item {
    id: control

    property Viewer3DCameraController controller

    anchors.fill: parent

    // Left drag (and a one-finger touch drag, whose points carry no buttons): pan.
    DragHandler {
        target: null
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.NoModifier
        onActiveChanged: {
            if (active && control.controller) {
                control.controller.beginPan(centroid.pressPosition)
                control.controller.panTo(centroid.position)
            }
        }
        onCentroidChanged: {
            if (active && control.controller) {
                control.controller.panTo(centroid.position)
            }
        }
    }

    // Middle drag (mouse and touchpad only: button filters do not apply to touch points): orbit.
    DragHandler {
        target: null
        acceptedButtons: Qt.MiddleButton
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onActiveChanged: control._orbitActiveChanged(this)
        onCentroidChanged: control._orbitMoved(this)
    }

    // Shift + left drag: orbit, for trackpads without a middle button.
    DragHandler {
        target: null
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.ShiftModifier
        onActiveChanged: control._orbitActiveChanged(this)
        onCentroidChanged: control._orbitMoved(this)
    }

    // Right drag: zoom about the press point, 3 zoom units per pixel; up zooms in.
    DragHandler {
        property real _lastY: 0

        target: null
        acceptedButtons: Qt.RightButton
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onActiveChanged: {
            if (active) {
                _lastY = centroid.pressPosition.y
                _zoomTo(centroid.position.y)
            }
        }
        onCentroidChanged: {
            if (active) {
                _zoomTo(centroid.position.y)
            }
        }

        function _zoomTo(y) {
            if (control.controller) {
                control.controller.zoom((_lastY - y) * 3, centroid.pressPosition)
            }
            _lastY = y
        }
    }

    WheelHandler {
        target: null
        onWheel: (event) => {
            if (control.controller) {
                control.controller.zoom(event.angleDelta.y, Qt.point(event.x, event.y))
            }
        }
    }

    // Every two-finger gesture: vertical swipe tilts, spread and pinch zoom, twist turns. Deltas are
    // taken from the handler's running scale and rotation.
    PinchHandler {
        property real _lastScale: 1.0
        property real _lastRotation: 0.0
        property real _lastY: 0

        target: null
        onActiveChanged: {
            _lastScale = 1.0
            _lastRotation = rotation
            if (active) {
                _lastY = centroid.pressPosition.y
                _tiltTo(centroid.position.y)
            }
        }
        onCentroidChanged: {
            if (active) {
                _tiltTo(centroid.position.y)
            }
        }
        onActiveScaleChanged: {
            if (active && activeScale > 0 && control.controller) {
                control.controller.zoomBy(_lastScale / activeScale, centroid.position)
                _lastScale = activeScale
            }
        }
        onRotationChanged: {
            if (active && control.controller) {
                control.controller.rotateBy(rotation - _lastRotation, centroid.position)
                _lastRotation = rotation
            }
        }

        function _tiltTo(y) {
            if (control.controller && control.height > 0) {
                control.controller.tiltBy(((_lastY - y) / control.height) * 180, centroid.position)
            }
            _lastY = y
        }
    }

    function _orbitActiveChanged(handler) {
        if (handler.active && controller) {
            controller.beginOrbit(handler.centroid.pressPosition)
            controller.orbitTo(handler.centroid.position)
        }
    }

    function _orbitMoved(handler) {
        if (handler.active && controller) {
            controller.orbitTo(handler.centroid.position)
        }
    }
}
