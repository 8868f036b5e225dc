import QtQuick
import QtMultimedia
import MOX

// A video output that one stream controller draws into (VideoOutputRegistration registers it).
// Frames carry their own rotation, so no orientation is set here.
VideoOutput {
    id: control

    required property var stream

    readonly property bool decoding: stream ? stream.decoding === true : false
    readonly property bool reconnecting: stream ? stream.reconnecting === true : false

    opacity: decoding ? 1 : 0.5

    // This Qt's output has no end-of-stream policy nor a clear call: the stream's sink controller
    // keeps the last frame while the stream reconnects and releases it when the stream stops.

    VideoOutputRegistration {
        output: control
        stream: control.stream
    }
}
