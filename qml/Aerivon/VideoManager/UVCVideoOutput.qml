import QtQuick
import QtMultimedia
import MOX

// The USB camera's picture. The camera runs while this output exists; its frames arrive already
// turned and mirrored, so no orientation is set and the telemetry subtitle stays upright.
VideoOutput {
    id: control

    readonly property var _camera: Aerivon.videoManager ? Aerivon.videoManager.uvcCamera : null
    property var _registeredCamera: null

    Component.onCompleted: {
        if (_camera) {
            _camera.registerVideoOutput(control)
            _registeredCamera = _camera
        }
    }
    Component.onDestruction: {
        if (_registeredCamera) {
            _registeredCamera.unregisterVideoOutput(control)
            _registeredCamera = null
        }
    }
}
