import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The stick calibration screen shared by the radio and the joystick pages: the live value of
// every stick function, the transmitter mode, where to hold the sticks, the Cancel / One-Sided /
// Calibrate buttons with the step instructions, and the raw channel monitor. The page that makes
// the controller hands it statusText, cancelButton and nextButton.
Item {
    id: calibration

    required property var controller
    property Component additionalSetupComponent
    property Component additionalMonitorComponent
    property bool useDeadband: false

    property alias statusText: statusLabel
    property alias cancelButton: cancelButton
    property alias nextButton: nextButton

    readonly property real _stickSize: ScreenTools.defaultFontPixelHeight * 5

    implicitWidth: mainLayout.implicitWidth
    implicitHeight: mainLayout.implicitHeight

    function _primaryClicked() {
        if (nextButton.text !== qsTr("Calibrate")) {
            controller.nextButtonClicked()
            return
        }
        if (controller.channelCount < controller.minChannelCount) {
            if (controller.joystickMode) {
                Aerivon.showMessageDialog(calibration, qsTr("Joystick Not Ready"),
                                          qsTr("%1 axes or more are needed to fly. Joystick is reporting %2 axes.")
                                          .arg(controller.minChannelCount).arg(controller.channelCount))
            } else {
                Aerivon.showMessageDialog(calibration, qsTr("Not Ready"),
                                          controller.channelCount === 0 ? qsTr("Please turn on RC transmitter.")
                                                                        : qsTr("%1 channels or more are needed to fly.").arg(controller.minChannelCount))
            }
            return
        }
        if (!controller.joystickMode) {
            const vehicle = controller.vehicle
            const power = vehicle && vehicle.px4Firmware ? ""
                                                          : qsTr("Please ensure all motor power is disconnected AND all props are removed from the vehicle.")
            Aerivon.showMessageDialog(calibration, qsTr("Zero Trims"),
                                      qsTr("Before calibrating you should zero all your trims and subtrims. Click Ok to start Calibration.\n\n%1").arg(power),
                                      Dialog.Ok | Dialog.Cancel, function() { controller.nextButtonClicked() })
            return
        }
        controller.nextButtonClicked()
    }

    Connections {
        target: calibration.controller
        function onRawChannelValueChanged(channel, value) {
            if (monitorLoader.item) {
                monitorLoader.item.rawChannelValueChanged(channel, value)
            }
        }
    }

    // One stick function's row, bound to that function's properties of the controller.
    component FunctionRow: RowLayout {
        required property int stickFunction
        required property string title
        property bool functionEnabled: true
        property bool mapped: false
        property int value: 0
        property int deadband: 0
        spacing: ScreenTools.defaultFontPixelWidth
        visible: functionEnabled

        MOXLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
            text: parent.title
        }
        RemoteControlChannelValueDisplay {
            objectName: "rcCalibration_function" + parent.stickFunction
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
            channelValueMin: calibration.controller.channelValueMin
            channelValueMax: calibration.controller.channelValueMax
            mode: RemoteControlChannelValueDisplay.MappedValue
            channelMapped: parent.mapped
            channelValue: parent.value
            deadbandValue: parent.deadband
            deadbandEnabled: calibration.useDeadband
        }
    }

    component StickArea: Rectangle {
        required property real stickX
        required property real stickY
        width: calibration._stickSize
        height: width
        radius: width / 2
        color: "transparent"
        border.color: calibration.controller.calibrating ? Aerivon.globalPalette.accent : Aerivon.globalPalette.textPrimary

        Rectangle {
            readonly property real _travel: parent.width / 2 - 1.25 * ScreenTools.defaultFontPixelHeight / 2
            width: ScreenTools.defaultFontPixelHeight
            height: width
            radius: width / 2
            color: parent.border.color
            x: parent.width / 2 - width / 2 + parent.stickX * _travel
            y: parent.height / 2 - height / 2 - parent.stickY * _travel
        }
    }

    ColumnLayout {
        id: mainLayout
        width: Math.max(implicitWidth, calibration.width)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth * 4

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: ScreenTools.defaultFontPixelHeight / 4

                MOXLabel { text: qsTr("Attitude Controls"); font.bold: true }
                FunctionRow {
                    stickFunction: 1; title: qsTr("Pitch")
                    mapped: controller.pitchChannelMapped; value: controller.adjustedPitchChannelValue; deadband: controller.pitchDeadband
                }
                FunctionRow {
                    stickFunction: 0; title: qsTr("Roll")
                    mapped: controller.rollChannelMapped; value: controller.adjustedRollChannelValue; deadband: controller.rollDeadband
                }
                FunctionRow {
                    stickFunction: 2; title: qsTr("Yaw")
                    mapped: controller.yawChannelMapped; value: controller.adjustedYawChannelValue; deadband: controller.yawDeadband
                }
                FunctionRow {
                    stickFunction: 3; title: qsTr("Throttle")
                    mapped: controller.throttleChannelMapped; value: controller.adjustedThrottleChannelValue; deadband: controller.throttleDeadband
                }

                MOXLabel {
                    text: qsTr("Aux Extensions")
                    font.bold: true
                    visible: controller.pitchExtensionEnabled || controller.rollExtensionEnabled
                }
                FunctionRow {
                    stickFunction: 4; title: qsTr("Pitch")
                    functionEnabled: controller.pitchExtensionEnabled
                    mapped: controller.pitchExtensionChannelMapped; value: controller.adjustedPitchExtensionChannelValue
                    deadband: controller.pitchExtensionDeadband
                }
                FunctionRow {
                    stickFunction: 5; title: qsTr("Roll")
                    functionEnabled: controller.rollExtensionEnabled
                    mapped: controller.rollExtensionChannelMapped; value: controller.adjustedRollExtensionChannelValue
                    deadband: controller.rollExtensionDeadband
                }

                MOXLabel {
                    text: qsTr("Additional Axes")
                    font.bold: true
                    visible: controller.additionalAxis1Enabled || controller.additionalAxis2Enabled || controller.additionalAxis3Enabled
                             || controller.additionalAxis4Enabled || controller.additionalAxis5Enabled || controller.additionalAxis6Enabled
                }
                // Property names are built from the axis number: each row binds to its own axis.
                MOXLayoutRepeater {
                    model: 6
                    FunctionRow {
                        required property int index
                        readonly property string _axis: "additionalAxis" + (index + 1)
                        stickFunction: 6 + index; title: qsTr("Aux %1").arg(index + 1)
                        functionEnabled: controller[_axis + "Enabled"]
                        mapped: controller[_axis + "ChannelMapped"]
                        value: controller["adjustedAdditionalAxis" + (index + 1) + "ChannelValue"]
                        deadband: controller[_axis + "Deadband"]
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: ScreenTools.defaultFontPixelHeight / 2

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth * 2
                    MOXComboBox {
                        objectName: "rcCalibration_mode"
                        model: [qsTr("Mode 1"), qsTr("Mode 2"), qsTr("Mode 3"), qsTr("Mode 4")]
                        enabled: !calibration.controller.calibrating
                        currentIndex: calibration.controller.transmitterMode - 1
                        onActivated: (index) => calibration.controller.transmitterMode = index + 1
                    }
                    MOXCheckBox {
                        objectName: "rcCalibration_centeredThrottle"
                        text: qsTr("Centered Throttle")
                        visible: !calibration.controller.joystickMode
                        enabled: !calibration.controller.calibrating
                        checked: calibration.controller.centeredThrottle
                        onClicked: calibration.controller.centeredThrottle = checked
                    }
                }

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth * 4
                    readonly property var _positions: calibration.controller.stickDisplayPositions
                    readonly property bool _valid: _positions.length === 4

                    StickArea {
                        objectName: "rcCalibration_leftStick"
                        stickX: parent._valid ? parent._positions[0] : 0
                        stickY: parent._valid ? parent._positions[1] : 0
                    }
                    StickArea {
                        objectName: "rcCalibration_rightStick"
                        visible: !calibration.controller.singleStickDisplay
                        stickX: parent._valid ? parent._positions[2] : 0
                        stickY: parent._valid ? parent._positions[3] : 0
                    }
                }
            }
        }

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth

            MOXButton {
                id: cancelButton
                objectName: "rcCalibration_cancel"
                text: qsTr("Cancel")
                enabled: false
                onClicked: calibration.controller.cancelButtonClicked()
            }
            MOXButton {
                objectName: "rcCalibration_oneSided"
                text: qsTr("One-Sided")
                visible: calibration.controller.oneSidedButtonVisible
                onClicked: calibration.controller.oneSidedButtonClicked()
            }
            MOXButton {
                id: nextButton
                objectName: "rcCalibration_next"
                primary: true
                text: qsTr("Calibrate")
                onClicked: calibration._primaryClicked()
            }
        }

        MOXLabel {
            id: statusLabel
            objectName: "rcCalibration_status"
            Layout.fillWidth: true
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 80
            wrapMode: Text.WordWrap
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Aerivon.globalPalette.borderSubtle
        }

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth * 4

            Loader {
                id: setupLoader
                objectName: "rcCalibration_additionalSetup"
                Layout.alignment: Qt.AlignTop
                // A group box's implicit width follows the width it is given (so its text wraps):
                // the loader asks for the width of the box's content instead, capped so that long
                // texts wrap; the monitor beside it then starts after it.
                Layout.preferredWidth: {
                    if (!item) {
                        return 0
                    }
                    if (item.contentImplicitWidth === undefined) {
                        return item.implicitWidth
                    }
                    return Math.min(item.contentImplicitWidth, ScreenTools.defaultFontPixelWidth * 60)
                }
                Layout.preferredHeight: item ? item.implicitHeight : 0
                sourceComponent: calibration.additionalSetupComponent
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Loader {
                    id: monitorLoader
                    sourceComponent: RemoteControlChannelMonitor {
                        objectName: "rcCalibration_monitor"
                        channelCount: calibration.controller.channelCount
                        channelValueMin: calibration.controller.channelValueMin
                        channelValueMax: calibration.controller.channelValueMax
                    }
                }
                Loader {
                    sourceComponent: calibration.additionalMonitorComponent
                }
            }
        }
    }
}
