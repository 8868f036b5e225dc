import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Connects one reruzaraz radio in station mode by its address: the station listens on its
// reruzaraz UDP port and sends to the radio's port.
MOXGroupBox {
    id: panel

    objectName: "drovi_staConnection"
    Layout.fillWidth: true
    heading: qsTr("Connect a STA radio")
    headingDescription: qsTr("Enter the radio IP. The ground station uses UDP %1 and the radio uses %2.").arg(_sta.localPort).arg(_sta.radioPort)

    readonly property DroviStaConnection _sta: DroviStaConnection { }

    function _connect() {
        statusLabel.text = _sta.connectRadio(addressField.text)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth

        MOXTextField {
            id: addressField
            objectName: "drovi_staAddress"
            Layout.fillWidth: true
            placeholderText: qsTr("STA IPv4 address")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextChanged: statusLabel.text = ""
            onAccepted: if (connectButton.enabled) panel._connect()
        }
        MOXButton {
            id: connectButton
            objectName: "drovi_staConnect"
            text: qsTr("Connect")
            enabled: addressField.text.trim() !== ""
            onClicked: panel._connect()
        }
    }
    MOXLabel {
        id: statusLabel
        objectName: "drovi_staStatus"
        Layout.fillWidth: true
        visible: text !== ""
        wrapMode: Text.WordWrap
    }
}
