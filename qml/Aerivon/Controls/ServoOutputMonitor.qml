import QtQuick
import QtQuick.Layouts
import MOX

// Live bars of the vehicle's servo outputs (SERVO_OUTPUT_RAW): one row per output in use with its
// number, a bar whose indicator sits at the PWM value between 800 and 2200 microseconds, and the
// value. Outputs the vehicle reports as unused (0 or none) are left out.
Item {
    id: control

    readonly property int pwmMin: 800
    readonly property int pwmMax: 2200
    readonly property int pwmRange: pwmMax - pwmMin
    readonly property alias controller: monitorController
    property var _values: []

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    MOXPalette { id: monitorPalette }

    ServoOutputMonitorController { id: monitorController }

    Connections {
        target: monitorController
        function onServoValueChanged(servo, pwmValue) {
            if (control._values[servo] !== pwmValue) {
                const values = control._values.slice()
                values[servo] = pwmValue
                control._values = values
            }
        }
    }

    ColumnLayout {
        id: column
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel { text: qsTr("Servo Outputs") }

        MOXLabel {
            objectName: "servoOutputMonitor_none"
            visible: control._values.filter(value => value > 0).length === 0
            text: qsTr("No servo outputs reported")
        }

        MOXLayoutRepeater {
            model: control._values.length

            delegate: RowLayout {
                required property int index
                readonly property int pwmValue: control._values[index] !== undefined ? control._values[index] : -1
                objectName: "servoOutputMonitor_" + (index + 1)
                visible: pwmValue > 0
                spacing: ScreenTools.defaultFontPixelWidth

                MOXLabel {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 3
                    text: parent.index + 1
                }
                Item {
                    id: display
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: parent.height / 2
                        color: monitorPalette.windowCard
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: ScreenTools.defaultFontPixelWidth / 2
                        height: parent.height / 2
                        color: monitorPalette.window
                    }
                    Rectangle {
                        objectName: "servoOutputMonitor_indicator"
                        readonly property real _fraction: Math.min(Math.max((display.parent.pwmValue - control.pwmMin) / control.pwmRange, 0), 1)
                        width: parent.height * 0.75
                        height: width
                        radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: _fraction * parent.width - width / 2
                        color: monitorPalette.textPrimary
                    }
                }
                MOXLabel {
                    objectName: "servoOutputMonitor_value"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 5
                    text: parent.pwmValue
                }
            }
        }
    }
}
