import QtQuick
import QtQuick.Layouts
import MOX

// Live bars of the vehicle's radio channels: one row per channel with its number and a bar whose
// indicator sits at the channel's PWM value between 800 and 2200 microseconds.
Item {
    id: control

    property bool twoColumn: false
    readonly property int pwmMin: 800
    readonly property int pwmMax: 2200
    readonly property int pwmRange: pwmMax - pwmMin
    readonly property alias controller: monitorController

    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight

    MOXPalette { id: monitorPalette }

    RCChannelMonitorController { id: monitorController }

    Connections {
        target: monitorController
        function onChannelValueChanged(channel, rcValue) {
            const row = channelRepeater.itemAt(channel)
            if (row) {
                row.rcValue = rcValue
            }
        }
    }

    GridLayout {
        id: grid
        columns: control.twoColumn ? 2 : 1
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel {
            Layout.columnSpan: grid.columns
            text: qsTr("Channel Monitor")
        }

        MOXLayoutRepeater {
            id: channelRepeater
            model: monitorController.channelCount

            delegate: RowLayout {
                required property int index
                property int rcValue: 1500
                objectName: "rcChannelMonitor_" + (index + 1)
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
                        objectName: "rcChannelMonitor_indicator"
                        readonly property real _fraction: Math.min(Math.max((display.parent.rcValue - control.pwmMin) / control.pwmRange, 0), 1)
                        width: parent.height * 0.75
                        height: width
                        radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: _fraction * parent.width - width / 2
                        color: monitorPalette.textPrimary
                    }
                }
            }
        }
    }
}
