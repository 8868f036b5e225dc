import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The ArduPilot ESC page: output protocol and range, DShot settings, and the ESC calibration
// (armed by writing 3 to the calibration parameter; the steps happen at the next power-up).
SetupPage {
    id: escPage

    objectName: "apmEscPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            width: escPage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: factController }
            APMESCFamily { id: family; controller: factController }

            MOXGroupBox {
                objectName: "apmEsc_configuration"
                Layout.fillWidth: true
                heading: qsTr("Configuration")
                visible: family.pwmType !== null

                ColumnLayout {
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        MOXLabel { Layout.fillWidth: true; text: qsTr("Output type") }
                        FactComboBox { objectName: "apmEsc_pwmType"; fact: family.pwmType; indexModel: false }
                    }
                    MOXLabel { text: qsTr("Requires vehicle reboot"); font.pointSize: ScreenTools.smallFontPointSize }
                    MOXLayoutRepeater {
                        model: [
                            { label: qsTr("Output PWM min"), suffix: "PWM_MIN" },
                            { label: qsTr("Output PWM max"), suffix: "PWM_MAX" },
                            { label: qsTr("Spin when armed"), suffix: "SPIN_ARM" },
                            { label: qsTr("Spin minimum"), suffix: "SPIN_MIN" },
                            { label: qsTr("Spin maximum"), suffix: "SPIN_MAX" }
                        ]
                        delegate: RowLayout {
                            required property var modelData
                            readonly property var _fact: family.fact(family.prefix + modelData.suffix)
                            Layout.fillWidth: true
                            visible: _fact !== null
                            MOXLabel { Layout.fillWidth: true; text: modelData.label }
                            FactTextField { fact: parent._fact }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: family.dshot && family.dshotEscType !== null
                        MOXLabel { Layout.fillWidth: true; text: qsTr("DShot ESC type") }
                        FactComboBox { objectName: "apmEsc_dshotType"; fact: family.dshotEscType; indexModel: false }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: family.dshot && family.dshotRate !== null
                        MOXLabel { Layout.fillWidth: true; text: qsTr("DShot output rate") }
                        FactComboBox { objectName: "apmEsc_dshotRate"; fact: family.dshotRate; indexModel: false }
                    }
                }
            }

            MOXGroupBox {
                objectName: "apmEsc_calibration"
                Layout.fillWidth: true
                heading: qsTr("Calibration")
                visible: family.calibration !== null

                ColumnLayout {
                    Layout.fillWidth: true
                    readonly property bool _armed: family.calibration !== null && family.calibration.rawValue == 3

                    MOXLabel { color: Aerivon.globalPalette.warningText; text: qsTr("WARNING: Remove props prior to calibration!") }
                    RowLayout {
                        Layout.fillWidth: true
                        MOXButton {
                            objectName: "apmEsc_calibrate"
                            Layout.alignment: Qt.AlignTop
                            text: qsTr("Calibrate")
                            enabled: family.calibration !== null && family.calibration.rawValue == 0
                            onClicked: family.calibration.rawValue = 3
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            enabled: parent.parent._armed
                            MOXLabel { text: parent.enabled ? qsTr("Now perform these steps:") : qsTr("Click Calibrate to start, then:") }
                            MOXLayoutRepeater {
                                model: [
                                    qsTr("- Disconnect USB and battery so flight controller powers down"),
                                    qsTr("- Connect the battery"),
                                    qsTr("- The arming tone will be played (if the vehicle has a buzzer attached)"),
                                    qsTr("- If using a flight controller with a safety button press it until it displays solid red"),
                                    qsTr("- You will hear a musical tone then two beeps"),
                                    qsTr("- A few seconds later you should hear a number of beeps (one for each battery cell you're using)"),
                                    qsTr("- And finally a single long beep indicating the end points have been set and the ESC is calibrated"),
                                    qsTr("- Disconnect the battery and power up again normally")
                                ]
                                delegate: MOXLabel { required property string modelData; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: modelData }
                            }
                        }
                    }
                }
            }
        }
    }
}
