import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The thruster test of a submarine: one spring-loaded slider per thruster, the direction of each
// thruster, the arming switch that enables the test, and the automatic direction detection.
// Opening the page never disarms the vehicle: when it is armed already the page asks whether to
// disarm it, and the test runs only after the operator arms it with the switch.
SetupPage {
    id: subMotorPage

    objectName: "apmSubMotorPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: page

            width: subMotorPage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            readonly property int neutralValue: 50
            readonly property var _vehicle: controller.vehicle
            readonly property int _motorCount: _vehicle && _vehicle.motorCount > 0 ? _vehicle.motorCount : 8
            readonly property bool _detecting: _vehicle !== null && _vehicle.flightMode === _vehicle.motorDetectionFlightMode
            property int _lastIndex: 0
            property bool shouldRunManualTest: false
            readonly property bool canRunManualTest: _vehicle !== null && !_detecting && _vehicle.armed && page.visible && subMotorPage.visible
            readonly property var _frameConfig: controller.getParameterFact(-1, "FRAME_CONFIG", false)

            function _resetSliders() {
                for (let i = 0; i < sliders.count; ++i) {
                    sliders.itemAt(i).slider.value = neutralValue
                }
            }

            function _startCoolDown() {
                shouldRunManualTest = false
                armSwitch.enabled = false
                coolDown.restart()
            }

            Component.onCompleted: {
                if (_vehicle && _vehicle.armed) {
                    disarmQuestion.open({
                        title: qsTr("Thruster Test"),
                        text: qsTr("The vehicle is armed. The thruster test starts only after the vehicle is armed with the switch on this page. Disarm the vehicle now?"),
                        acceptFunction: function() { page._vehicle.armed = false }
                    })
                }
            }

            APMSubMotorComponentController { id: controller }

            MOXPopupDialogFactory {
                id: disarmQuestion
                dialogComponent: Component {
                    MOXSimpleMessageDialog { objectName: "apmSubMotor_disarmQuestion"; buttons: Dialog.Yes | Dialog.No }
                }
            }

            Connections {
                target: page._vehicle
                function onArmedChanged(armed) {
                    armSwitch.checked = armed
                    if (armed) {
                        page.shouldRunManualTest = true
                    } else {
                        page._startCoolDown()
                    }
                    page._resetSliders()
                }
            }

            Timer {
                id: coolDown
                interval: 11000
                onTriggered: armSwitch.enabled = true
            }

            Timer {
                id: testTimer
                interval: 50
                repeat: true
                running: page.canRunManualTest && page.shouldRunManualTest
                onTriggered: {
                    const row = sliders.itemAt(page._lastIndex)
                    if (row) {
                        controller.testThruster(page._lastIndex, row.slider.value)
                    }
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth * 2

                ColumnLayout {
                    RowLayout {
                        objectName: "apmSubMotor_sliders"
                        enabled: page.canRunManualTest && page.shouldRunManualTest
                        spacing: ScreenTools.defaultFontPixelWidth

                        MOXLayoutRepeater {
                            id: sliders
                            model: page._motorCount
                            delegate: ColumnLayout {
                                required property int index
                                property alias slider: thrusterSlider
                                MOXLabel { Layout.alignment: Qt.AlignHCenter; text: index + 1 }
                                Slider {
                                    id: thrusterSlider
                                    objectName: "apmSubMotor_slider" + (index + 1)
                                    Layout.alignment: Qt.AlignHCenter
                                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 10
                                    orientation: Qt.Vertical
                                    from: 0
                                    to: 100
                                    stepSize: 1
                                    value: page.neutralValue
                                    wheelEnabled: false
                                    onPressedChanged: {
                                        page._lastIndex = index
                                        if (!pressed) {
                                            value = page.neutralValue
                                        }
                                    }
                                }
                            }
                        }
                    }

                    MOXLabel { text: qsTr("Reverse Motor Direction") }
                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth * 2
                        MOXLayoutRepeater {
                            model: page._motorCount
                            delegate: MOXCheckBox {
                                required property int index
                                readonly property var _direction: controller.getParameterFact(-1, "MOT_" + (index + 1) + "_DIRECTION", false)
                                objectName: "apmSubMotor_reverse" + (index + 1)
                                text: index + 1
                                enabled: _direction !== null
                                checked: _direction !== null && Number(_direction.value) === -1
                                onClicked: {
                                    const row = sliders.itemAt(index)
                                    if (row) {
                                        row.slider.value = page.neutralValue
                                    }
                                    if (_direction) {
                                        _direction.value = checked ? -1 : 1
                                    }
                                    checked = Qt.binding(function() { return _direction !== null && Number(_direction.value) === -1 })
                                }
                            }
                        }
                    }
                }

                APMSubMotorDisplay {
                    frameType: page._frameConfig ? Number(page._frameConfig.rawValue) : 0
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Moving the sliders will cause the motors to spin. Make sure the motors and propellers are clear from obstructions! The direction of the motor rotation is dependent on how the three phases of the motor are physically connected to the ESCs (if any two wires are swapped, the direction of rotation will flip). Because we cannot guarantee what order the phases are connected, the motor directions must be configured in software. When a slider is moved DOWN, the thruster should push air/water TOWARD the cable entering the housing. Click the checkbox to reverse the direction of the corresponding thruster.")
                      + "\n\n"
                      + qsTr("Blue Robotics thrusters are lubricated by water and are not designed to be run in air. Testing the thrusters in air is ok at low speeds for short periods of time. Extended operation of Blue Robotics in air may lead to overheating and permanent damage. Without water lubrication, Blue Robotics thrusters may also make some unpleasant noises when operated in air; this is normal.")
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                MOXCheckBoxSlider {
                    id: armSwitch
                    objectName: "apmSubMotor_armSwitch"
                    checked: page._vehicle !== null && page._vehicle.armed
                    onClicked: {
                        if (page._vehicle.armed) {
                            page._startCoolDown()
                        }
                        page._vehicle.armed = checked
                        checked = page._vehicle.armed
                    }
                }
                MOXLabel {
                    color: Aerivon.globalPalette.warningText
                    text: coolDown.running ? qsTr("A 10 second coooldown is required before testing again, please stand by...")
                                           : qsTr("Slide this switch to arm the vehicle and enable the motor test (CAUTION!)")
                }
            }

            ColumnLayout {
                visible: page._vehicle !== null && page._vehicle.versionCompare(4, 0, 0) >= 0
                Layout.fillWidth: true

                MOXLabel {
                    font.pointSize: ScreenTools.largeFontPointSize
                    text: qsTr("Automatic Motor Direction Detection")
                }
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("This will attempt to automatically detect the direction (normal/reversed) of your thrusters.") + "\n"
                          + qsTr("Please place your vehicle in water, click the button, and wait. Note that the thrusters still need to be connected to the correct outputs (thrusters 2 and 3 can't be swapped, for example).")
                }
                MOXButton {
                    objectName: "apmSubMotor_autoDetect"
                    text: qsTr("Auto-Detect Directions")
                    enabled: !page._detecting
                    onClicked: {
                        page._vehicle.flightMode = page._vehicle.motorDetectionFlightMode
                        page._vehicle.armed = true
                    }
                }
                ScrollView {
                    id: messagesView
                    Layout.preferredWidth: 500
                    Layout.maximumHeight: 200
                    Layout.preferredHeight: Math.min(200, messagesArea.implicitHeight)
                    TextArea {
                        id: messagesArea
                        objectName: "apmSubMotor_messages"
                        readOnly: true
                        text: controller.motorDetectionMessages
                        onTextChanged: cursorPosition = length
                    }
                }
            }
        }
    }
}
