import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// Short notice near the bottom of the window; closes by itself after three seconds.
ToolTip {
    id: toast

    // Shows `message`, restarting the timeout when it is already visible.
    function showMessage(message) {
        if (visible) {
            close()
        }
        text = message
        open()
    }

    x: (parent.width - width) / 2
    y: parent.height - height - ScreenTools.defaultFontPixelHeight * 3
    timeout: 3000
    closePolicy: Popup.NoAutoClose
    padding: ScreenTools.defaultFontPixelHeight / 2

    contentItem: MOXLabel {
        text: toast.text
        color: Aerivon.globalPalette.alertText
        wrapMode: Text.WordWrap
    }
    background: Rectangle {
        color: Aerivon.globalPalette.alertBackground
        radius: ScreenTools.defaultFontPixelWidth / 2
    }
}
