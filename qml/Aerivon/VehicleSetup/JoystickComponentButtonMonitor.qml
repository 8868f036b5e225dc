import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One square per button of the joystick, lit while the button is pressed (reported while the
// joystick is polled for configuration).
Flow {
    id: monitor

    property var joystick: null

    spacing: ScreenTools.defaultFontPixelWidth / 2

    Repeater {
        id: squares
        model: monitor.joystick ? monitor.joystick.buttonCount : 0
        Rectangle {
            required property int index
            property bool pressed: false
            width: ScreenTools.defaultFontPixelHeight * 1.6
            height: width
            border.width: 1
            border.color: Aerivon.globalPalette.borderSubtle
            color: pressed ? Aerivon.globalPalette.accent : Aerivon.globalPalette.windowCard
            MOXLabel {
                anchors.centerIn: parent
                text: parent.index
                color: parent.pressed ? Aerivon.globalPalette.accentText : Aerivon.globalPalette.textPrimary
            }
        }
    }

    Connections {
        target: monitor.joystick
        function onRawButtonPressedChanged(index, pressed) {
            const square = squares.itemAt(index)
            if (square) {
                square.pressed = pressed
            }
        }
    }
}
