import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

import "LinkAddressCheck.js" as AddressCheck

// TCP link form: server address and port, written on Save. Names are resolved when the link
// connects; a malformed address or port keeps the editor open with a message.
LinkSettingsForm {
    id: form

    readonly property alias hostField: hostField
    readonly property alias portField: portField

    function validationError() {
        const host = hostField.text.trim()
        if (!AddressCheck.isHost(host)) {
            return qsTr("Server address must be an IP address or a host name")
        }
        if (!AddressCheck.isPort(portField.text)) {
            return qsTr("Port must be a number from 1 to 65535")
        }
        return ""
    }

    function saveSettings() {
        if (!subEditConfig) {
            return
        }
        subEditConfig.host = hostField.text.trim()
        subEditConfig.port = Number(portField.text)
    }

    GridLayout {
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing

        MOXLabel { text: qsTr("Server Address"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            id: hostField
            objectName: "tcp_hostField"
            Layout.preferredWidth: form.secondColumnWidth
            text: form.subEditConfig ? form.subEditConfig.host : ""
            placeholderText: qsTr("e.g. localhost or 192.168.1.10")
            validator: RegularExpressionValidator { regularExpression: /[A-Za-z0-9.\-:\[\]]*/ }
        }
        MOXLabel { text: qsTr("Port"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            id: portField
            objectName: "tcp_portField"
            Layout.preferredWidth: form.secondColumnWidth
            text: form.subEditConfig && form.subEditConfig.port > 0 ? String(form.subEditConfig.port) : ""
            placeholderText: "5760"
            numericValuesOnly: true
            validator: IntValidator { bottom: 1; top: 65535 }
        }
    }
    MOXLabel {
        font.pointSize: ScreenTools.smallFontPointSize
        text: qsTr("Enter an IP address or a host name.")
    }
}
