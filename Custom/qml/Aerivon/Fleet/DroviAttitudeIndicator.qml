import QtQuick
import MOX

// An artificial horizon for a live attitude: sky and ground turned by the roll and shifted by the
// pitch (degrees), with a fixed aircraft mark. The card shows it only while the attitude is live.
Item {
    id: indicator
    objectName: "drovi_attitudeIndicator"

    property real roll: 0
    property real pitch: 0
    property real size: ScreenTools.defaultFontPixelHeight * 6

    width: size
    height: size

    // Clipping follows the bounding box, not a rounded outline: the dial is square.
    Rectangle {
        anchors.fill: parent
        radius: 2
        clip: true
        color: "#4a3b2a"

        Item {
            id: horizon
            width: indicator.size * 3
            height: indicator.size * 3
            anchors.centerIn: parent
            anchors.verticalCenterOffset: Math.max(-45, Math.min(45, indicator.pitch)) * indicator.size / 90
            transform: Rotation {
                origin.x: horizon.width / 2
                origin.y: horizon.height / 2
                angle: -indicator.roll
            }
            Rectangle {
                width: parent.width
                height: parent.height / 2
                color: "#3b7bbf"
            }
            Rectangle {
                y: parent.height / 2
                width: parent.width
                height: parent.height / 2
                color: "#7a5a34"
            }
            Rectangle {
                y: parent.height / 2 - 1
                width: parent.width
                height: 2
                color: "white"
            }
        }
    }

    // The aircraft: a fixed bar with a centre dot.
    Rectangle {
        anchors.centerIn: parent
        width: indicator.size * 0.5
        height: 3
        color: "#ffcc00"
    }
    Rectangle {
        anchors.centerIn: parent
        width: 6
        height: 6
        radius: 3
        color: "#ffcc00"
    }
    Rectangle {
        anchors.fill: parent
        radius: 2
        color: "transparent"
        border.color: Aerivon.globalPalette.borderSubtle
        border.width: 2
    }
}
