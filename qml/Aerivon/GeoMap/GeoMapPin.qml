import QtQuick
import QtQuick.Shapes
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// A teardrop map pin whose tip stands on its position: a round head carrying a letter (or a darker
// inner dot without one) above a tail that narrows to the tip. A screen-space marker: the same
// size and shape at every zoom, tilt and heading, with no 3D form.
GeoMapItem {
    id: root

    property color color: moxPal.mapIndicator
    property alias label: labelText.text

    readonly property real _headRadius: width / 2
    // The tail's sides touch the head where the radius makes this angle with the downward
    // vertical; clamped so that a pin no taller than its head stays finite.
    readonly property real _tangentAngle: Math.acos(Math.min(1, _headRadius / (height - _headRadius)))
    readonly property real _tangentDX: _headRadius * Math.sin(_tangentAngle)
    readonly property real _tangentY: _headRadius + _headRadius * Math.cos(_tangentAngle)

    width: ScreenTools.defaultFontPixelHeight * 1.25
    height: width * 1.4
    anchorPoint: Qt.point(width / 2, height)

    MOXPalette {
        id: moxPal
        colorGroupEnabled: root.enabled
    }

    Shape {
        objectName: "geoMapPinBody"
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeWidth: -1
            fillColor: root.color
            startX: root.width / 2
            startY: root.height

            PathLine { x: root.width / 2 - root._tangentDX; y: root._tangentY }
            PathArc {
                x: root.width / 2 + root._tangentDX
                y: root._tangentY
                radiusX: root._headRadius
                radiusY: root._headRadius
                useLargeArc: true
                direction: PathArc.Clockwise
            }
            PathLine { x: root.width / 2; y: root.height }
        }
    }

    Rectangle {
        objectName: "geoMapPinDot"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root._headRadius - height / 2
        width: root._headRadius * 0.8
        height: width
        radius: width / 2
        color: Qt.darker(root.color, 1.5)
        visible: labelText.text === ""
    }

    MOXLabel {
        id: labelText
        anchors.horizontalCenter: parent.horizontalCenter
        y: root._headRadius - height / 2
        color: "white"
        font.bold: true
    }
}
