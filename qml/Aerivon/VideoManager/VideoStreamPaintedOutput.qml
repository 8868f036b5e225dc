import QtQuick
import MOX

// The stream's picture while the window renders with Qt Quick's software scene graph, where
// Qt's VideoOutput draws nothing. It registers with the stream as VideoStreamOutput does.
PaintedVideoOutput {
    id: control

    required property var stream

    readonly property bool decoding: stream ? stream.decoding === true : false

    opacity: decoding ? 1 : 0.5

    VideoOutputRegistration {
        output: control
        stream: control.stream
    }
}
