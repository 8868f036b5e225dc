import QtQuick
import MOX

// An artificial horizon for a live attitude: sky and ground turned by the roll and shifted by the
// pitch (degrees), with a fixed aircraft mark. The card shows it only while the attitude is live.
Item {
    id: indicator
    objectName: "drovi_attitudeIndicator"

    // The horizon's own angles: a new attitude runs no binding of the indicator.
    property alias roll: horizonPicture.roll
    property alias pitch: horizonPicture.pitch
    property alias rollFact: horizonPicture.rollFact
    property alias pitchFact: horizonPicture.pitchFact
    property real size: ScreenTools.defaultFontPixelHeight * 6

    width: size
    height: size

    // Sky, ground and the horizon line, painted whole into the square dial.
    DroviHorizon {
        id: horizonPicture
        anchors.fill: parent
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
