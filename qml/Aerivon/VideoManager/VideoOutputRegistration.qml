import QtQuick

// Registers a video output with the stream controller that draws into it: when complete, again
// whenever the output moves to another window (a popped-out picture), and lets go of a stream it
// no longer shows and when destroyed. Declared inside the output.
QtObject {
    id: registration

    required property Item output
    required property var stream

    property bool _completed: false
    property var _registeredStream: null
    // The output item reports no window change of its own; its parent does.
    readonly property var _window: output && output.parent ? output.parent.Window.window : null

    function _register() {
        if (_registeredStream && _registeredStream !== stream) {
            _registeredStream.unregisterVideoOutput(output)
            _registeredStream = null
        }
        if (stream) {
            stream.registerVideoOutput(output)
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
            _registeredStream.unregisterVideoOutput(output)
            _registeredStream = null
        }
    }
}
