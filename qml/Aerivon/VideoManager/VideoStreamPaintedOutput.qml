import QtQuick
import MOX

// The stream's picture while the window renders with Qt Quick's software scene graph, where
// Qt's VideoOutput draws nothing. It registers with the stream as VideoStreamOutput does.
PaintedVideoOutput {
    id: control

    required property var stream

    readonly property bool decoding: stream ? stream.decoding === true : false
    property bool _completed: false
    property var _registeredStream: null
    readonly property var _window: parent ? parent.Window.window : null

    opacity: decoding ? 1 : 0.5

    function _register() {
        if (_registeredStream && _registeredStream !== stream) {
            _registeredStream.unregisterVideoOutput(control)
            _registeredStream = null
        }
        if (stream) {
            stream.registerVideoOutput(control)
            _registeredStream = stream
        }
    }

    onStreamChanged: if (_completed) { _register() }
    on_WindowChanged: if (_completed && _window) { _register() }

    Component.onCompleted: {
        _completed = true
        _register()
    }
    Component.onDestruction: {
        if (_registeredStream) {
            _registeredStream.unregisterVideoOutput(control)
            _registeredStream = null
        }
    }
}
