import QtQuick
import "VideoStreamFormat.js" as VideoStreamFormat

// Pinch to zoom the camera in steps: every zoomStepScale of pinch scale is one zoom step, sent one
// per update so that a fast pinch catches up over the next updates.
PinchArea {
    id: control

    property var camera: null
    property real zoomStepScale: 1.25

    property int _sentSteps: 0
    readonly property bool _hasZoom: camera !== null && camera.hasZoom === true

    enabled: _hasZoom

    onPinchStarted: _sentSteps = 0
    onPinchUpdated: (pinch) => {
        if (!_hasZoom) {
            return
        }
        const step = VideoStreamFormat.pinchStep(VideoStreamFormat.pinchTarget(pinch.scale, zoomStepScale), _sentSteps)
        if (step !== 0) {
            camera.stepZoom(step)
            _sentSteps += step
        }
    }
}
