import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The motor test: a throttle, one button per motor, "All" and "Stop", usable only while the
// safety switch is on. Motors are numbered 1, 2, ... or lettered A, B, ... .
SetupPage {
    id: motorPage

    property bool userLetterMotorIndices: false

    objectName: "motorTestPage"
    pageComponent: pageContent

    readonly property var _motorComponent: typeof vehicleComponent !== "undefined" ? vehicleComponent : null
    readonly property int _reportedMotorCount: _vehicle ? _vehicle.motorCount : -1
    readonly property int _motorCount: _reportedMotorCount === -1 ? 8 : _reportedMotorCount

    Component {
        id: pageContent

        ColumnLayout {
            width: motorPage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            MOXLabel {
                visible: motorPage._reportedMotorCount === -1
                color: Aerivon.globalPalette.warningText
                text: qsTr("Warning: Unable to determine motor count")
            }

            RowLayout {
                enabled: safetySwitch.checked
                MOXLabel { text: qsTr("Throttle") }
                MOXSlider {
                    id: throttleSlider
                    objectName: "motorTest_throttle"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                    from: 0
                    to: 100
                    stepSize: 5
                    value: 0
                }
                MOXLabel { text: Math.round(throttleSlider.value) + "%" }
            }

            MOXLabel { text: qsTr("Make sure you remove all props.") }

            RowLayout {
                enabled: safetySwitch.checked
                MOXLayoutRepeater {
                    model: motorPage._motorCount
                    delegate: MOXButton {
                        required property int index
                        objectName: "motorTest_motor" + index
                        text: motorPage.userLetterMotorIndices ? String.fromCharCode(65 + index) : String(index + 1)
                        onClicked: if (motorPage._motorComponent) motorPage._motorComponent.testMotor(index, Math.round(throttleSlider.value))
                    }
                }
                MOXButton {
                    objectName: "motorTest_all"
                    text: qsTr("All")
                    onClicked: if (motorPage._motorComponent) motorPage._motorComponent.testAllMotors(motorPage._motorCount, Math.round(throttleSlider.value))
                }
                MOXButton {
                    objectName: "motorTest_stop"
                    text: qsTr("Stop")
                    onClicked: if (motorPage._motorComponent) motorPage._motorComponent.stopAllMotors(motorPage._motorCount)
                }
            }

            RowLayout {
                MOXCheckBoxSlider {
                    id: safetySwitch
                    objectName: "motorTest_safety"
                    checked: false
                    onCheckedChanged: if (!checked) throttleSlider.value = 0
                }
                MOXLabel {
                    color: Aerivon.globalPalette.warningText
                    text: safetySwitch.checked ? qsTr("Careful : Motors are enabled") : qsTr("Propellers are removed - Enable slider and motors")
                }
            }
        }
    }
}
