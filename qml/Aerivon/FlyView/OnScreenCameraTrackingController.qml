import QtQuick
import MOX
import Aerivon.Controls

// Starts camera tracking from the video: a click tracks a point (with a 20-pixel radius), a drag
// selects a rectangle (shown green while dragging; thin strokes are ignored). Positions are taken
// relative to the displayed picture (`videoRect`, the letterbox bars removed) and clamped to it.
// While the camera reports an active tracking image, a red outline shows it.
Item {
    id: control
    objectName: "onScreenCameraTrackingController"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var camera: vehicle && vehicle.cameraManager ? vehicle.cameraManager.currentCameraInstance : null
    // The displayed video inside this item, in this item's pixels.
    property rect videoRect: Qt.rect(0, 0, width, height)

    readonly property bool trackingEnabled: camera !== null && camera !== undefined && camera.trackingEnabled === true
    readonly property bool _videoHasSize: videoRect.width > 0 && videoRect.height > 0
    readonly property bool pointTrackingActive: trackingEnabled && camera.supportsTrackingPoint === true && _videoHasSize
    readonly property bool rectTrackingActive: trackingEnabled && camera.supportsTrackingRect === true && _videoHasSize
    readonly property bool selecting: selection.visible

    property point _dragStart: Qt.point(0, 0)

    VideoPointerMapping { id: mapping }

    function click(x, y) {
        if (!pointTrackingActive) {
            return
        }
        const point = mapping.trackingPoint(x, y, videoRect)
        if (point.valid) {
            camera.startTrackingPoint(Qt.point(point.x, point.y), point.radius)
        }
    }

    function startDrag(x, y) {
        if (!rectTrackingActive) {
            return
        }
        _dragStart = Qt.point(x, y)
        selection.from = _dragStart
        selection.to = _dragStart
        selection.visible = true
    }

    function dragTo(x, y) {
        if (selection.visible) {
            selection.to = Qt.point(x, y)
        }
    }

    function endDrag() {
        if (!selection.visible) {
            return
        }
        selection.visible = false
        if (!rectTrackingActive) {
            return
        }
        const rect = mapping.trackingRect(_dragStart, selection.to, videoRect)
        if (rect.width > 0 && rect.height > 0) {
            camera.startTrackingRect(rect)
        }
    }

    // The selection while dragging.
    Rectangle {
        id: selection
        objectName: "cameraTrackingSelection"
        property point from: Qt.point(0, 0)
        property point to: Qt.point(0, 0)
        visible: false
        x: Math.min(from.x, to.x)
        y: Math.min(from.y, to.y)
        width: Math.abs(to.x - from.x)
        height: Math.abs(to.y - from.y)
        color: Qt.rgba(0, 1, 0, 0.25)
        border.color: "green"
        border.width: 1
    }

    // What the camera tracks.
    Item {
        id: trackingStatus
        objectName: "cameraTrackingStatus"
        anchors.fill: parent
        visible: control.camera !== null && control.camera !== undefined && control.camera.trackingImageIsActive === true && control._videoHasSize
        readonly property bool isPoint: visible && control.camera.trackingImageIsPoint === true
        readonly property point viewPoint: isPoint ? mapping.viewPointForTrackingPoint(control.camera.trackingImagePoint, control.videoRect) : Qt.point(0, 0)
        readonly property real viewRadius: isPoint ? Number(control.camera.trackingImageRadius) * control.videoRect.width : 0
        readonly property rect viewRect: visible && !isPoint ? mapping.viewRectForTrackingRect(control.camera.trackingImageRect, control.videoRect)
                                                             : Qt.rect(0, 0, 0, 0)

        Rectangle {
            objectName: "cameraTrackingStatusPoint"
            visible: trackingStatus.isPoint
            x: trackingStatus.viewPoint.x - width / 2
            y: trackingStatus.viewPoint.y - height / 2
            width: 2 * trackingStatus.viewRadius
            height: width
            radius: width / 2
            color: "transparent"
            border.color: "red"
            border.width: 5
        }
        Rectangle {
            objectName: "cameraTrackingStatusRect"
            visible: !trackingStatus.isPoint
            x: trackingStatus.viewRect.x
            y: trackingStatus.viewRect.y
            width: trackingStatus.viewRect.width
            height: trackingStatus.viewRect.height
            color: "transparent"
            border.color: "red"
            border.width: 5
        }
    }
}
