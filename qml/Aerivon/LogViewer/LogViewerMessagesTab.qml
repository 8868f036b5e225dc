import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The status texts recorded in the log, with their times.
Item {
    id: root

    required property var logParser

    function timeText(time) {
        if (typeof time !== "number" || isNaN(time) || time < 0) {
            return ""
        }
        const start = logParser ? logParser.startTime : null
        if (start !== null && start !== undefined && !isNaN(start.getTime()) && start.getTime() > 0) {
            return Qt.formatDateTime(new Date(start.getTime() + time * 1000), "yyyy-MM-dd HH:mm:ss.zzz")
        }
        return time.toFixed(3) + "s"
    }

    // The time column is as wide as the longest time it shows, in the fixed-width font.
    TextMetrics {
        id: timeMetrics
        font.family: ScreenTools.fixedFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
        text: "0000-00-00 00:00:00.000"
    }

    ListView {
        id: messageList
        objectName: "logViewerMessages_list"
        // No highlight: the default one would be animated after the current row at every layout.
        highlightFollowsCurrentItem: false
        anchors.fill: parent
        clip: true
        model: root.logParser ? root.logParser.messages : []

        delegate: Rectangle {
            id: messageRow
            required property var modelData
            required property int index
            width: messageList.width
            height: rowContent.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
            color: index % 2 === 0 ? Aerivon.globalPalette.windowCard : Aerivon.globalPalette.windowPanel

            RowLayout {
                id: rowContent
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelWidth * 2

                MOXLabel {
                    objectName: "logViewerMessages_time"
                    text: root.timeText(messageRow.modelData.time)
                    horizontalAlignment: Text.AlignRight
                    font.family: ScreenTools.fixedFontFamily
                    Layout.preferredWidth: Math.ceil(timeMetrics.advanceWidth)
                }
                MOXLabel {
                    text: messageRow.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }
}
