import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Batch UDP listeners for the reruzaraz radios in station mode: preview a range of consecutive
// local ports, create the missing listeners, then follow per port whether it listens and which
// aircraft are heard on it.
MOXGroupBox {
    id: panel

    objectName: "drovi_udpSetup"
    Layout.fillWidth: true
    heading: qsTr("Batch UDP listeners")
    headingDescription: qsTr("Create up to 16 consecutive computer UDP listening ports. Configure each radio to send to the computer's IP and its assigned port. A listening port is not proof of an aircraft connection; each aircraft needs a unique MAVLink system ID.")

    property DroviUdpConnectionsController controller: DroviUdpConnectionsController { }
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 12
    property bool _restoring: false

    function _restoreFields() {
        const options = controller.lastOptions
        _restoring = true
        firstPortField.text = String(options.firstPort)
        countField.text = String(options.count)
        connectNowSwitch.checked = options.connectNow === true
        autoConnectSwitch.checked = options.autoConnect === true
        _restoring = false
    }

    function _edited() {
        if (!_restoring) {
            controller.clearPreview()
        }
    }

    Component.onCompleted: _restoreFields()

    // Creating listeners adds rows to the connection list above this panel; the page's scrolling
    // view is moved with them for a moment, so that the panel stays where the operator looks.
    property var _heldView: null
    property real _heldOffset: 0

    function _scrollingView() {
        for (let item = panel.parent; item; item = item.parent) {
            if (item.contentY !== undefined && item.contentItem !== undefined && item.flickableDirection !== undefined) {
                return item
            }
        }
        return null
    }

    function _holdPlace() {
        const view = _scrollingView()
        if (!view) {
            return
        }
        _heldOffset = applyButton.mapToItem(view.contentItem, 0, 0).y - view.contentY
        _heldView = view
        releaseTimer.restart()
    }

    function _restorePlace() {
        const view = _heldView
        if (!view) {
            return
        }
        const wanted = applyButton.mapToItem(view.contentItem, 0, 0).y - _heldOffset
        view.contentY = Math.max(0, Math.min(Math.max(0, view.contentHeight - view.height), wanted))
    }

    Timer {
        id: releaseTimer
        interval: 1500
        onTriggered: {
            panel._restorePlace()
            panel._heldView = null
        }
    }
    Connections {
        target: panel._heldView
        function onContentHeightChanged() { Qt.callLater(panel._restorePlace) }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth

        MOXLabel { Layout.fillWidth: true; text: qsTr("First computer UDP port") }
        MOXTextField {
            id: firstPortField
            objectName: "drovi_udpFirstPort"
            Layout.preferredWidth: panel._fieldWidth
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 1; top: 65535 }
            onTextChanged: panel._edited()
        }
        MOXLabel { Layout.fillWidth: true; text: qsTr("Number of listeners") }
        MOXTextField {
            id: countField
            objectName: "drovi_udpCount"
            Layout.preferredWidth: panel._fieldWidth
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 1; top: 16 }
            onTextChanged: panel._edited()
        }
    }
    MOXCheckBoxSlider {
        id: connectNowSwitch
        objectName: "drovi_udpConnectNow"
        Layout.fillWidth: true
        text: qsTr("Start new listeners now")
        onCheckedChanged: panel._edited()
    }
    MOXCheckBoxSlider {
        id: autoConnectSwitch
        objectName: "drovi_udpAutoConnect"
        Layout.fillWidth: true
        text: qsTr("Start new listeners automatically on app launch")
        onCheckedChanged: panel._edited()
    }
    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth
        MOXButton {
            objectName: "drovi_udpPreview"
            text: qsTr("Preview ports")
            onClicked: panel.controller.prepare({
                firstPort: Number(firstPortField.text),
                count: Number(countField.text),
                connectNow: connectNowSwitch.checked,
                autoConnect: autoConnectSwitch.checked
            })
        }
        MOXButton {
            id: applyButton
            objectName: "drovi_udpApply"
            text: qsTr("Create new connections")
            enabled: panel.controller.canApply
            onClicked: {
                panel._holdPlace()
                panel.controller.apply()
                Qt.callLater(panel._restorePlace)
            }
        }
    }
    MOXLabel {
        objectName: "drovi_udpMessage"
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: panel.controller.message
    }
    Repeater {
        model: panel.controller.preview
        MOXLabel {
            required property var modelData
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: modelData.existing ? qsTr("UDP %1 — existing, skip: %2").arg(modelData.port).arg(modelData.names)
                                     : qsTr("UDP %1 — new listener").arg(modelData.port)
        }
    }
    Repeater {
        model: panel.controller.results
        MOXLabel {
            required property var modelData
            objectName: "drovi_udpResult_" + modelData.port
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("UDP %1 · %2 · %3").arg(modelData.port).arg(modelData.status)
                  .arg(modelData.aircraftIds !== "" ? qsTr("Aircraft IDs: %1").arg(modelData.aircraftIds) : qsTr("No active aircraft heartbeat"))
        }
    }
    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        color: Aerivon.globalPalette.textSecondary
        text: qsTr("Existing ports keep their current settings and connection state. Manage each link in Aircraft Connections. Other programs may also use UDP ports; listening and heartbeat status are checked separately.")
    }
}
