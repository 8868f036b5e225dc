import QtQuick
import MOX
import Aerivon.Controls
import "InstrumentValues.js" as InstrumentValues

// The artificial horizon of a vehicle: sky and ground turned by the roll and shifted by the
// pitch, with a pitch ladder and a fixed aircraft symbol. Unknown attitudes (no vehicle, NaN or
// impossible values) show a grey dial with a question mark instead of a misleading horizon.
Item {
    id: control

    property real size: ScreenTools.defaultFontPixelHeight * 10
    property var vehicle: null
    property bool showPitch: true
    property bool showHeading: false

    readonly property real rollAngle: vehicle && vehicle.roll ? InstrumentValues.roll(vehicle.roll.rawValue) : NaN
    readonly property real pitchAngle: vehicle && vehicle.pitch ? InstrumentValues.pitch(vehicle.pitch.rawValue) : NaN
    readonly property bool attitudeKnown: !isNaN(rollAngle) && !isNaN(pitchAngle)

    width: size
    height: size

    MOXPalette { id: attitudePalette }

    Rectangle {
        id: dial
        anchors.fill: parent
        radius: width / 2
        clip: true
        color: "#777777"

        Item {
            id: horizon
            visible: control.attitudeKnown
            width: control.size * 4
            height: control.size * 8
            anchors.centerIn: parent
            anchors.verticalCenterOffset: control.attitudeKnown ? control.pitchAngle * control.size / 45 : 0
            transform: Rotation {
                origin.x: horizon.width / 2
                origin.y: horizon.height / 2 - horizon.anchors.verticalCenterOffset
                angle: control.attitudeKnown ? -control.rollAngle : 0
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: parent.height / 2
                gradient: Gradient {
                    GradientStop { position: 0.25; color: Qt.hsla(0.6, 1.0, 0.25) }
                    GradientStop { position: 1.0; color: Qt.hsla(0.6, 0.5, 0.55) }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height / 2
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.hsla(0.25, 0.5, 0.45) }
                    GradientStop { position: 0.5; color: Qt.hsla(0.25, 0.75, 0.25) }
                }
            }
        }

        // Pitch ladder: a mark every 10 degrees within view.
        Item {
            anchors.fill: parent
            visible: control.showPitch && control.attitudeKnown
            rotation: control.attitudeKnown ? -control.rollAngle : 0

            Repeater {
                model: [-30, -20, -10, 10, 20, 30]
                delegate: Rectangle {
                    required property int modelData
                    width: control.size * 0.35
                    height: 1
                    color: "white"
                    x: (control.size - width) / 2
                    y: control.size / 2 - (modelData - control.pitchAngle) * control.size / 45
                    visible: y > control.size * 0.1 && y < control.size * 0.9
                }
            }
        }

        // The aircraft symbol.
        Rectangle {
            visible: control.attitudeKnown
            anchors.centerIn: parent
            width: control.size * 0.5
            height: Math.max(2, control.size * 0.02)
            color: "#ffcc00"
        }
        Rectangle {
            visible: control.attitudeKnown
            anchors.centerIn: parent
            width: Math.max(4, control.size * 0.05)
            height: width
            radius: width / 2
            color: "#ffcc00"
        }

        MOXLabel {
            objectName: "attitudeUnknown"
            visible: !control.attitudeKnown
            anchors.centerIn: parent
            text: "?"
            color: "white"
            font.pointSize: Math.max(8, ScreenTools.largeFontPointSize * control.size / (ScreenTools.defaultFontPixelHeight * 10))
            font.bold: true
        }

        MOXLabel {
            visible: control.showHeading
            anchors.bottom: parent.bottom
            anchors.bottomMargin: control.size * 0.05
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            text: {
                if (!control.vehicle || !control.vehicle.heading) {
                    return qsTr("OFF")
                }
                const degrees = InstrumentValues.heading(control.vehicle.heading.rawValue)
                return isNaN(degrees) ? "---" : String(Math.round(degrees) % 360).padStart(3, "0")
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: attitudePalette.textPrimary
        border.width: 1
    }
}
