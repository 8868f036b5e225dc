import QtQuick

// Rule-of-thirds grid over the video.
Item {
    id: control

    Repeater {
        model: [1 / 3, 2 / 3]
        Rectangle {
            required property real modelData
            x: Math.round(control.width * modelData)
            width: 1
            height: control.height
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }
    Repeater {
        model: [1 / 3, 2 / 3]
        Rectangle {
            required property real modelData
            y: Math.round(control.height * modelData)
            width: control.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }
}
