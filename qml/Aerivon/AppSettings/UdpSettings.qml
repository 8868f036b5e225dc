import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

import "LinkAddressCheck.js" as AddressCheck

// UDP link form: the local port and the optional server addresses. Every change is written to
// the configuration at once; malformed input is refused with a message.
LinkSettingsForm {
    id: form

    property string addressError: ""
    property string portError: ""

    function setPortText(text) {
        const value = Number(text)
        if (text === "" || !/^[0-9]+$/.test(text) || value < 1 || value > 65535) {
            portError = qsTr("Port must be a number from 1 to 65535")
            return false
        }
        portError = ""
        if (subEditConfig) {
            subEditConfig.localPort = value
        }
        return true
    }

    function addServer(text) {
        const parts = AddressCheck.splitHostPort(text)
        if (!parts || parts.host.indexOf(":") >= 0) {
            addressError = qsTr("Enter an address and a port, e.g. 192.168.1.10:14550 or vehicle.local:14550")
            return false
        }
        addressError = ""
        subEditConfig.addHost(parts.host + ":" + parts.port)
        return true
    }

    function validationError() {
        return portError
    }

    MOXLabel {
        Layout.fillWidth: true
        Layout.maximumWidth: form.firstColumnWidth + form.secondColumnWidth
        font.pointSize: ScreenTools.smallFontPointSize
        wrapMode: Text.WordWrap
        text: qsTr("Note: For best performance, please disable AutoConnect to UDP devices on the General page.")
    }

    GridLayout {
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing
        MOXLabel { text: qsTr("Port"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            id: portField
            objectName: "udp_portField"
            Layout.preferredWidth: form.secondColumnWidth
            numericValuesOnly: true
            text: form.subEditConfig ? String(form.subEditConfig.localPort) : ""
            onTextEdited: form.setPortText(text)
        }
    }
    MOXLabel {
        objectName: "udp_portError"
        visible: form.portError !== ""
        text: form.portError
        color: Aerivon.globalPalette.errorText
    }

    MOXLabel { text: qsTr("Server Addresses (optional)") }
    Repeater {
        model: form.subEditConfig ? form.subEditConfig.hostList : []
        RowLayout {
            Layout.fillWidth: true
            MOXLabel { Layout.fillWidth: true; text: modelData }
            MOXButton {
                objectName: "udp_remove_" + modelData
                text: qsTr("Remove")
                onClicked: form.subEditConfig.removeHost(modelData)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        MOXTextField {
            id: addressField
            objectName: "udp_addressField"
            Layout.fillWidth: true
            placeholderText: qsTr("Example: 127.0.0.1:14550 or vehicle.local:14550")
            onTextChanged: form.addressError = ""
        }
        MOXButton {
            objectName: "udp_addServer"
            text: qsTr("Add Server")
            enabled: addressField.text !== ""
            onClicked: {
                if (form.addServer(addressField.text)) {
                    addressField.text = ""
                }
            }
        }
    }
    MOXLabel {
        objectName: "udp_addressError"
        Layout.fillWidth: true
        Layout.maximumWidth: form.firstColumnWidth + form.secondColumnWidth
        visible: form.addressError !== ""
        text: form.addressError
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.errorText
    }
}
