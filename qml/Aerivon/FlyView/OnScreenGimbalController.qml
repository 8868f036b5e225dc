import QtQuick
import MOX
import Aerivon.Controls

// Points the active vehicle's gimbal from the video. Active while on-screen control is enabled,
// the vehicle's gimbal controller has an active gimbal, and camera tracking is off. Pointer
// positions become -1..1 from the video's centre, right and up positive.
// - Click mode: a click sends gimbalOnScreenControl(x, y, clickAndPoint = true).
// - Click-and-drag mode: while dragging, every 100 ms the offset from the drag's start point is
//   sent (clickAndDrag = true, rateControl = true); clicks do nothing.
Item {
    id: control
    objectName: "onScreenGimbalController"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var gimbalController: vehicle && vehicle.gimbalController !== undefined ? vehicle.gimbalController : null
    property bool cameraTrackingEnabled: false

    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.gimbalControllerSettings : null
    property bool onScreenControlEnabled: _settings ? _settings.enableOnScreenControl.rawValue === true : false
    property bool clickAndDrag: _settings ? _settings.clickAndDrag.rawValue === true : false

    readonly property bool active: onScreenControlEnabled && gimbalController !== null && !!gimbalController.activeGimbal && !cameraTrackingEnabled
    readonly property bool dragging: _dragTimer.running

    property point _dragStart: Qt.point(0, 0)
    property point _dragCurrent: Qt.point(0, 0)

    VideoPointerMapping { id: mapping }

    function _normalised(x, y) {
        return mapping.gimbalPoint(x, y, width, height)
    }

    function click(x, y) {
        if (!active || clickAndDrag) {
            return
        }
        const p = _normalised(x, y)
        gimbalController.gimbalOnScreenControl(p.x, p.y, true, false, false)
    }

    function startDrag(x, y) {
        if (!active || !clickAndDrag) {
            return
        }
        _dragStart = _normalised(x, y)
        _dragCurrent = _dragStart
        _dragTimer.start()
    }

    function dragTo(x, y) {
        if (_dragTimer.running) {
            _dragCurrent = _normalised(x, y)
        }
    }

    function endDrag() {
        _dragTimer.stop()
    }

    onActiveChanged: if (!active) _dragTimer.stop()

    Timer {
        id: _dragTimer
        interval: 100
        repeat: true
        onTriggered: {
            if (!control.active) {
                stop()
                return
            }
            control.gimbalController.gimbalOnScreenControl(control._dragCurrent.x - control._dragStart.x,
                                                           control._dragCurrent.y - control._dragStart.y, false, true, true)
        }
    }
}
