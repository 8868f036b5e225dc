import QtQuick
import QtMultimedia
import MOX

// A video output that one stream controller draws into. It registers with the stream when
// complete and again whenever it moves to another window (a popped-out picture), and lets go when
// destroyed. Frames carry their own rotation, so no orientation is set here.
VideoOutput {
    id: control

    required property var stream

    readonly property bool decoding: stream ? stream.decoding === true : false
    readonly property bool reconnecting: stream ? stream.reconnecting === true : false
    property bool _completed: false
    property var _registeredStream: null
    // The output item reports no window change of its own; its parent does.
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

    // This Qt's output has no end-of-stream policy nor a clear call: the stream's sink controller
    // keeps the last frame while the stream reconnects and releases it when the stream stops.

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
