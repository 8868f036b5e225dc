import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The raw value of every channel as it arrives, one numbered bar per channel.
ColumnLayout {
    id: monitor

    required property int channelCount
    required property int channelValueMin
    required property int channelValueMax
    property bool twoColumn: false

    function rawChannelValueChanged(channel, value) {
        const row = channelRepeater.itemAt(channel)
        if (row) {
            row.value = Math.max(channelValueMin, Math.min(channelValueMax, value))
        }
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        text: qsTr("Raw Channel Monitor")
        font.bold: true
    }

    GridLayout {
        columns: monitor.twoColumn ? 4 : 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLayoutRepeater {
            id: channelRepeater
            model: monitor.channelCount

            RowLayout {
                property int value: monitor.channelValueMin + Math.floor((monitor.channelValueMax - monitor.channelValueMin) / 2)
                objectName: "channelMonitor_row" + index
                Layout.columnSpan: 2
                spacing: ScreenTools.defaultFontPixelWidth

                MOXLabel {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 3
                    text: index + 1
                }
                RemoteControlChannelValueDisplay {
                    objectName: "channelMonitor_value" + index
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                    channelValueMin: monitor.channelValueMin
                    channelValueMax: monitor.channelValueMax
                    mode: RemoteControlChannelValueDisplay.RawValue
                    channelValue: parent.value
                }
            }
        }
    }
}
