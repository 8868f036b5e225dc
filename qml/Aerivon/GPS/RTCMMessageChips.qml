pragma ComponentBehavior: Bound

import QtQuick
import MOX
import Aerivon.Controls

// The received RTCM messages as a wrapping row of pills, one per message number in list order:
// "1005 × 12", or "unknown × 3" for messages without an identified number.
Flow {
    id: chips

    // rtcmMessageCount values (messageId, count).
    property var messageCounts: []

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: chipPalette; colorGroupEnabled: chips.enabled }

    // The pills are made once per message number and then only relabelled: the list is a new
    // one at every update (once a second), and a model of it would make every pill anew.
    Repeater {
        model: chips.messageCounts.length

        delegate: Rectangle {
            id: chip

            required property int index
            readonly property var modelData: chips.messageCounts[index] ? chips.messageCounts[index] : ({ messageId: 0, count: 0 })

            objectName: "rtcmMessageChip"
            width: chipLabel.implicitWidth + ScreenTools.defaultFontPixelWidth * 1.2
            height: chipLabel.implicitHeight + ScreenTools.defaultFontPixelHeight * 0.3
            radius: height / 2
            color: chipPalette.windowCard
            border.width: 1
            border.color: chipPalette.borderSubtle

            MOXLabel {
                id: chipLabel
                anchors.centerIn: parent
                font.pointSize: ScreenTools.smallFontPointSize
                textFormat: Text.PlainText
                text: qsTr("%1 × %2").arg(chip.modelData.messageId === 0 ? qsTr("unknown") : chip.modelData.messageId)
                                     .arg(String(chip.modelData.count))
            }
        }
    }
}
