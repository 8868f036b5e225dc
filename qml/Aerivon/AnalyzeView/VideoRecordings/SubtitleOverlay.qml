import QtQuick

import MOX
import Aerivon.Controls

// Draws the subtitle events of a track over the rectangle the video picture is shown in. The
// track's coordinates are scaled to that rectangle; an event's alignment (numeric keypad, 1 to 3
// along the bottom) tells which point of its text sits on the event's anchor.
Item {
    id: overlay

    required property SubtitleTrack track

    readonly property real scaleX: width / Math.max(1, track.playResX)
    readonly property real scaleY: height / Math.max(1, track.playResY)
    // The script's font size is a line height.
    readonly property real textPixelSize: Math.max(1, track.fontSize * scaleY * 100 / Math.max(1, lineMetrics.height))

    FontMetrics {
        id: lineMetrics
        font.family: ScreenTools.fixedFontFamily
        font.pixelSize: 100
    }

    Repeater {
        model: overlay.track.events

        Text {
            required property var modelData

            readonly property int column: (modelData.alignment - 1) % 3
            readonly property int row: Math.floor((modelData.alignment - 1) / 3)

            objectName: "subtitleEvent"
            x: modelData.x * overlay.scaleX - column * width / 2
            y: modelData.y * overlay.scaleY - (2 - row) * height / 2
            text: modelData.text
            textFormat: Text.PlainText
            horizontalAlignment: column === 0 ? Text.AlignLeft : (column === 1 ? Text.AlignHCenter : Text.AlignRight)
            color: "white"
            style: Text.Outline
            styleColor: "black"
            font.family: ScreenTools.fixedFontFamily
            font.pixelSize: overlay.textPixelSize
        }
    }
}
