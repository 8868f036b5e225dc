import QtQuick
import QtQuick.Window

// Stand-in main window: records what the application object asks it to show.
Window {
    id: root
    visible: true
    width: 320
    height: 240

    property bool _forceClose: false
    property var shownDialogs: []
    property var criticalMessages: []
    property int closeAttempts: 0

    function _showMessageDialog(title, text) {
        shownDialogs = shownDialogs.concat([title + "|" + text])
    }
    function showCriticalVehicleMessage(message) {
        criticalMessages = criticalMessages.concat([message])
    }
    onClosing: (close) => {
        closeAttempts++
        close.accepted = _forceClose
    }
}
