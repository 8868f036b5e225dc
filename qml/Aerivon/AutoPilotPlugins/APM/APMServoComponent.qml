import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The ArduPilot servo outputs 1 to 16: live position, function, min / trim / max with step
// buttons that repeat while held (after 350 ms, every 80 ms), and reversal.
SetupPage {
    id: servoPage

    objectName: "apmServoPage"
    pageComponent: pageContent

    readonly property int _maxServos: 16
    readonly property real _numberWidth: ScreenTools.defaultFontPixelWidth * 3
    readonly property real _positionWidth: ScreenTools.defaultFontPixelWidth * 10
    readonly property real _functionWidth: ScreenTools.defaultFontPixelWidth * 22
    readonly property real _valueWidth: ScreenTools.defaultFontPixelWidth * 16

    Component {
        id: pageContent

        ColumnLayout {
            width: servoPage.availableWidth

            FactPanelController { id: controller }
            ServoOutputMonitorController { id: monitor }

            MOXLabel { text: qsTr("Configure ArduPilot servo outputs.") }

            MOXGroupBox {
                Layout.fillWidth: true
                heading: qsTr("Servo Outputs")

                ColumnLayout {
                    Layout.fillWidth: true

                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth
                        MOXLabel { Layout.preferredWidth: servoPage._numberWidth; text: "" }
                        MOXLabel { Layout.preferredWidth: servoPage._positionWidth; text: qsTr("Position") }
                        MOXLabel { Layout.preferredWidth: servoPage._functionWidth; text: qsTr("Function") }
                        MOXLabel { Layout.preferredWidth: servoPage._valueWidth; text: qsTr("Min") }
                        MOXLabel { Layout.preferredWidth: servoPage._valueWidth; text: qsTr("Trim") }
                        MOXLabel { Layout.preferredWidth: servoPage._valueWidth; text: qsTr("Max") }
                        MOXLabel { text: qsTr("Reversed") }
                    }

                    MOXLayoutRepeater {
                        model: servoPage._maxServos
                        delegate: RowLayout {
                            id: row
                            required property int index
                            readonly property int servo: index + 1
                            readonly property bool _shown: controller.parameterExists(-1, "SERVO" + servo + "_FUNCTION")
                            function _fact(suffix) {
                                return _shown && controller.parameterExists(-1, "SERVO" + servo + suffix) ? controller.getParameterFact(-1, "SERVO" + servo + suffix) : null
                            }
                            readonly property var _min: _fact("_MIN")
                            readonly property var _max: _fact("_MAX")
                            property int _pwm: -1

                            objectName: "apmServo_row" + servo
                            visible: _shown
                            spacing: ScreenTools.defaultFontPixelWidth

                            Connections {
                                target: monitor
                                function onServoValueChanged(servoIndex, pwmValue) {
                                    if (servoIndex === row.servo - 1) {
                                        row._pwm = pwmValue
                                    }
                                }
                            }
                            MOXLabel { Layout.preferredWidth: servoPage._numberWidth; text: row.servo }
                            Rectangle {
                                Layout.preferredWidth: servoPage._positionWidth
                                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                                color: "transparent"
                                border.color: Aerivon.globalPalette.borderSubtle
                                readonly property bool _valid: row._pwm >= 0 && row._min !== null && row._max !== null && row._max.rawValue > row._min.rawValue
                                readonly property real _ratio: _valid ? Math.min(1, Math.max(0, (row._pwm - row._min.rawValue) / (row._max.rawValue - row._min.rawValue))) : 0
                                Rectangle { width: parent.width * parent._ratio; height: parent.height; color: Aerivon.globalPalette.accent }
                                MOXLabel { anchors.centerIn: parent; text: parent._valid ? Math.round(row._pwm) : "-" }
                            }
                            FactComboBox { Layout.preferredWidth: servoPage._functionWidth; fact: row._fact("_FUNCTION"); indexModel: false }
                            ServoValueEditor { Layout.preferredWidth: servoPage._valueWidth; fact: row._min }
                            ServoValueEditor { Layout.preferredWidth: servoPage._valueWidth; fact: row._fact("_TRIM") }
                            ServoValueEditor { Layout.preferredWidth: servoPage._valueWidth; fact: row._max }
                            FactCheckBox { fact: row._fact("_REVERSED") }
                        }
                    }
                }
            }

            component ServoValueEditor: RowLayout {
                id: editor
                property var fact: null
                property int _step: 0

                function _apply() {
                    if (editor.fact) {
                        editor.fact.cookedValue = Number(editor.fact.cookedValue) + editor._step
                    }
                }
                function _press(step) {
                    if (!editor.fact) {
                        return
                    }
                    editor._step = step
                    editor._apply()
                    repeatTimer.stop()
                    delayTimer.restart()
                }
                function _release() {
                    delayTimer.stop()
                    repeatTimer.stop()
                }
                Timer { id: delayTimer; interval: 350; repeat: false; onTriggered: repeatTimer.start() }
                Timer { id: repeatTimer; interval: 80; repeat: true; onTriggered: editor._apply() }

                MOXButton { text: "-"; implicitWidth: Math.max(height, implicitContentWidth + leftPadding + rightPadding); onPressed: editor._press(-1); onReleased: editor._release(); onCanceled: editor._release() }
                FactTextField { fact: editor.fact; showUnits: false; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
                MOXButton { text: "+"; implicitWidth: Math.max(height, implicitContentWidth + leftPadding + rightPadding); onPressed: editor._press(1); onReleased: editor._release(); onCanceled: editor._release() }
            }
        }
    }
}
