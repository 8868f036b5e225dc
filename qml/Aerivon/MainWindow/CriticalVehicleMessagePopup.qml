import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// Non-modal alert below the tool bar that collects critical vehicle messages (at most five at a
// time; later ones are held back and the heading invites a click to see them all).
Popup {
    id: popup

    objectName: "criticalVehicleMessage_popup"

    property string criticalVehicleMessage: ""
    property int shownMessageCount: 0
    property bool additionalCriticalMessagesReceived: false
    readonly property int maxShownMessages: 5
    property real topOffset: 0

    readonly property real _chrome: heading.height / 2 + ScreenTools.defaultFontPixelHeight

    signal acknowledged(bool messagesHeldBack)

    // Shows `message` alone.
    function showMessage(message) {
        criticalVehicleMessage = message
        shownMessageCount = 1
        additionalCriticalMessagesReceived = false
        open()
        dismissTimer.restart()
    }

    // Appends `message` when another fits; returns whether it was appended.
    function appendMessageIfRoom(message) {
        if (shownMessageCount >= maxShownMessages) {
            return false
        }
        const previous = criticalVehicleMessage
        criticalVehicleMessage = previous + "<br/>" + message
        messageText.forceLayout()
        const room = (parent ? parent.height : 0) - y - ScreenTools.defaultFontPixelHeight
        if (messageText.contentHeight + _chrome > room) {
            criticalVehicleMessage = previous
            return false
        }
        shownMessageCount++
        return true
    }

    function restartDismissTimer() {
        dismissTimer.restart()
    }

    modal: false
    focus: false
    closePolicy: Popup.CloseOnPressOutside
    width: parent ? parent.width * 0.55 : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: topOffset + ScreenTools.defaultFontPixelHeight - heading.height / 2
    height: messageText.contentHeight + _chrome
    padding: 0
    topPadding: heading.height / 2 + ScreenTools.defaultFontPixelHeight / 2
    leftPadding: ScreenTools.defaultFontPixelHeight / 2
    rightPadding: ScreenTools.defaultFontPixelHeight / 2

    Timer {
        id: dismissTimer
        objectName: "criticalVehicleMessage_dismissTimer"
        interval: 10000
        running: popup.visible
        onTriggered: popup.close()
    }

    background: Rectangle {
        color: Aerivon.globalPalette.alertBackground
        border.color: Aerivon.globalPalette.alertBorder
        border.width: 2
        radius: ScreenTools.defaultFontPixelHeight / 2

        Rectangle {
            id: heading
            objectName: "criticalVehicleMessage_heading"
            anchors.horizontalCenter: parent.horizontalCenter
            y: -height / 2
            width: Math.min(headingText.implicitWidth + ScreenTools.defaultFontPixelWidth * 2, parent.width - ScreenTools.defaultFontPixelWidth * 2)
            height: headingText.implicitHeight + ScreenTools.defaultFontPixelHeight / 3
            radius: ScreenTools.defaultFontPixelHeight / 4
            color: Aerivon.globalPalette.alertBackground
            border.color: Aerivon.globalPalette.alertBorder
            border.width: 1

            MOXLabel {
                id: headingText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - ScreenTools.defaultFontPixelWidth)
                elide: Text.ElideRight
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.alertText
                text: popup.additionalCriticalMessagesReceived ? qsTr("Vehicle Alert - Click to see more") : qsTr("Vehicle Alert")
            }
        }

        MouseArea {
            // Reaches over the heading's overhang too.
            anchors.fill: parent
            anchors.topMargin: -heading.height / 2
            onClicked: {
                const heldBack = popup.additionalCriticalMessagesReceived
                popup.additionalCriticalMessagesReceived = false
                popup.close()
                popup.acknowledged(heldBack)
            }
        }
    }

    contentItem: MOXLabel {
        id: messageText
        objectName: "criticalVehicleMessage_text"
        width: popup.width - ScreenTools.defaultFontPixelHeight
        text: popup.criticalVehicleMessage
        textFormat: Text.RichText
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.alertText
    }
}
