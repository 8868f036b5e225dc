import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// TCP links to a batch of reruzaraz radios in direct TCP server mode: consecutive radio
// addresses on one port. The last batch is kept and offered again.
MOXGroupBox {
    id: panel

    objectName: "drovi_tcpSetup"
    Layout.fillWidth: true
    heading: qsTr("TCP Aircraft Connections")
    headingDescription: qsTr("Set each aircraft radio to MOX — Direct TCP Server. reruzaraz connects to each radio separately. New connections start automatically and retry after a disconnect. Each flight controller needs a unique MAVLink system ID.")

    readonly property DroviTcpConnections _connections: DroviTcpConnections { }
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 18
    /// The first radio's address on the radios' own network until a batch was kept.
    readonly property string defaultFirstHost: "192.168.50.101"

    Component.onCompleted: {
        const restored = _connections.restoredBatch(Aerivon.loadGlobalSetting(_connections.lastBatchKey(), ""))
        if (restored.firstHost !== undefined) {
            firstHostField.text = restored.firstHost
            countField.text = String(restored.aircraftCount)
            portField.text = String(restored.serverPort)
            connectNowSwitch.checked = restored.connectNow
            memoryNotice.visible = true
        }
    }

    MOXLabel {
        id: memoryNotice
        objectName: "drovi_tcpMemoryNotice"
        Layout.fillWidth: true
        visible: false
        wrapMode: Text.WordWrap
        text: qsTr("Previous batch connection settings restored.")
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth

        MOXLabel { Layout.fillWidth: true; text: qsTr("First aircraft IPv4 address") }
        MOXTextField {
            id: firstHostField
            objectName: "drovi_tcpFirstHost"
            Layout.preferredWidth: panel._fieldWidth
            maximumLength: 15
            text: panel.defaultFirstHost
        }
        MOXLabel { Layout.fillWidth: true; text: qsTr("Number of aircraft") }
        MOXTextField {
            id: countField
            objectName: "drovi_tcpAircraftCount"
            Layout.preferredWidth: panel._fieldWidth
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 1; top: 16 }
            text: "1"
        }
        MOXLabel { Layout.fillWidth: true; text: qsTr("Radio TCP listening port") }
        MOXTextField {
            id: portField
            objectName: "drovi_tcpServerPort"
            Layout.preferredWidth: panel._fieldWidth
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 1; top: 65535 }
            text: "60001"
        }
    }
    MOXCheckBoxSlider {
        id: connectNowSwitch
        objectName: "drovi_tcpConnectNow"
        Layout.fillWidth: true
        text: qsTr("Connect new links now")
        checked: true
    }
    MOXButton {
        objectName: "drovi_addTcpConnections"
        text: qsTr("Add TCP connections")
        onClicked: {
            const outcome = panel._connections.addConnections(firstHostField.text, Number(countField.text), Number(portField.text), connectNowSwitch.checked)
            if (outcome.batch !== "") {
                Aerivon.saveGlobalSetting(panel._connections.lastBatchKey(), outcome.batch)
            }
            resultLabel.text = outcome.message
        }
    }
    MOXLabel {
        id: resultLabel
        objectName: "drovi_tcpSetupResult"
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.WordWrap
    }
}
