import QtQuick
import QtQuick.Layouts
import MOX
import MOX.Joystick
import Aerivon.Controls

// Calibration of the joystick's sticks: the step instructions, where to hold each stick, the
// live value of every mapped function and the Cancel / One-Sided / Calibrate buttons.
ColumnLayout {
    id: panel

    required property var joystick
    property alias controller: controller
    signal calibrationCompleted()

    spacing: ScreenTools.defaultFontPixelHeight / 2

    JoystickConfigController {
        id: controller
        joystick: panel.joystick
        statusText: statusLabel
        cancelButton: cancelButton
        nextButton: nextButton
        onCalibrationCompleted: panel.calibrationCompleted()
    }

    Component.onCompleted: controller.start()

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth * 2

        MOXLabel { text: qsTr("Mode") }
        MOXComboBox {
            objectName: "joystickCalibration_mode"
            model: [qsTr("Mode 1"), qsTr("Mode 2"), qsTr("Mode 3"), qsTr("Mode 4")]
            enabled: !controller.calibrating
            currentIndex: controller.transmitterMode - 1
            onActivated: (index) => controller.transmitterMode = index + 1
        }
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth * 4

        Repeater {
            model: controller.singleStickDisplay ? 1 : 2

            Rectangle {
                readonly property real _size: ScreenTools.defaultFontPixelHeight * 5
                readonly property var _positions: controller.stickDisplayPositions
                readonly property real _travel: _size / 2 - ScreenTools.defaultFontPixelHeight * 1.25 / 2
                width: _size
                height: _size
                radius: _size / 2
                color: "transparent"
                border.color: controller.calibrating ? Aerivon.globalPalette.accent : Aerivon.globalPalette.borderSubtle

                Rectangle {
                    width: ScreenTools.defaultFontPixelHeight
                    height: width
                    radius: width / 2
                    color: parent.border.color
                    x: parent.width / 2 - width / 2 + (parent._positions.length === 4 ? parent._positions[index * 2] * parent._travel : 0)
                    y: parent.height / 2 - height / 2 - (parent._positions.length === 4 ? parent._positions[index * 2 + 1] * parent._travel : 0)
                }
            }
        }
    }

    GridLayout {
        objectName: "joystickCalibration_values"
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
        rowSpacing: 0

        Repeater {
            model: [qsTr("Roll"), qsTr("Pitch"), qsTr("Yaw"), qsTr("Throttle")]

            MOXLabel {
                Layout.row: index
                Layout.column: 0
                text: modelData
            }
        }
        Repeater {
            model: 4

            MOXLabel {
                id: valueLabel
                property int _revision: 0
                Layout.row: index
                Layout.column: 1
                text: {
                    _revision
                    return controller.channelMapped(index) ? String(controller.adjustedChannelValue(index)) : qsTr("Not Mapped")
                }
                Connections {
                    target: controller
                    function onChannelFunctionChanged(stickFunction) {
                        if (stickFunction === index) {
                            valueLabel._revision++
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        MOXButton {
            id: cancelButton
            objectName: "joystickCalibration_cancel"
            text: qsTr("Cancel")
            enabled: false
            onClicked: controller.cancelButtonClicked()
        }
        MOXButton {
            objectName: "joystickCalibration_oneSided"
            text: qsTr("One-Sided")
            visible: controller.oneSidedButtonVisible
            onClicked: controller.oneSidedButtonClicked()
        }
        MOXButton {
            id: nextButton
            objectName: "joystickCalibration_next"
            primary: true
            text: qsTr("Calibrate")
            onClicked: {
                if (text === qsTr("Calibrate") && controller.channelCount < controller.minChannelCount) {
                    notReady.open()
                    return
                }
                controller.nextButtonClicked()
            }
        }
    }

    MOXLabel {
        id: statusLabel
        objectName: "joystickCalibration_status"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
    }

    MOXLabel {
        id: notReadyLabel
        objectName: "joystickCalibration_notReady"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        visible: false
        color: Aerivon.globalPalette.colorRed
        text: qsTr("%1 axes or more are needed to fly. Joystick is reporting %2 axes.").arg(controller.minChannelCount).arg(controller.channelCount)
    }

    QtObject {
        id: notReady
        function open() { notReadyLabel.visible = true }
    }
}
