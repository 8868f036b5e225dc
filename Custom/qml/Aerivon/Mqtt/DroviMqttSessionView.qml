import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One MQTT connection: the connection form, taken once from the controller's last options when the
// page is made (later changes of the controller do not overwrite unsent edits), the connect and
// disconnect buttons, the connection import, and the bridge's status, counters and aircraft.
Flickable {
    id: page
    objectName: "drovi_mqttSessionView"

    property var controller: null
    readonly property bool _active: !!controller && controller.active
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    clip: true
    contentHeight: column.implicitHeight + 2 * ScreenTools.defaultFontPixelHeight
    contentWidth: width

    // One snapshot of the last options once the page has its controller: later changes of the
    // controller must not overwrite edits that were not sent yet, so the fields get values, not
    // bindings.
    property bool _formFilled: false
    Component.onCompleted: _fillForm()
    onControllerChanged: _fillForm()

    function _fillForm() {
        if (_formFilled || !controller) {
            return
        }
        _formFilled = true
        const initial = controller.lastOptions
        const value = (key, fallback) => initial[key] === undefined ? fallback : initial[key]
        hostField.text = value("host", "")
        portField.text = String(value("port", 8883))
        tlsSwitch.checked = value("tls", true)
        subscribeField.text = value("subscribeTopic", "")
        publishField.text = value("publishTopic", "")
        clientIdField.text = value("clientId", "")
        caFileField.text = value("caFile", "")
    }

    function formOptions() {
        return {
            "host": hostField.text,
            "port": Number(portField.text),
            "tls": tlsSwitch.checked,
            "subscribeTopic": subscribeField.text,
            "publishTopic": publishField.text,
            "clientId": clientIdField.text,
            "caFile": caFileField.text
        }
    }

    function _start() {
        if (!controller) {
            return
        }
        // The controller takes the password from the field and empties it: the text never
        // becomes a script string, which the station could not overwrite.
        controller.startWithPasswordField(formOptions(), userField.text, passwordField)
    }

    // Fills every field from an applied import; credentials that the import lacks are cleared.
    function applyImport(values) {
        const options = values.options
        hostField.text = options.host
        portField.text = String(options.port)
        tlsSwitch.checked = options.tls
        subscribeField.text = options.subscribeTopic
        publishField.text = options.publishTopic
        clientIdField.text = options.clientId
        caFileField.text = options.caFile
        userField.text = values.username !== undefined ? values.username : ""
        passwordField.text = values.password !== undefined ? values.password : ""
    }

    function openImportDialog() {
        if (!controller || _active) {
            return null
        }
        controller.cancelImport()
        return importDialogFactory.open()
    }

    function connectRequested() {
        // Without TLS the password and the aircraft commands travel in clear: the operator decides.
        if (!tlsSwitch.checked && passwordField.length > 0) {
            cleartextDialogFactory.open()
            return
        }
        _start()
    }

    ColumnLayout {
        id: column
        x: page._margin
        y: page._margin
        width: page.width - 2 * page._margin
        spacing: page._margin

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: page._margin
            enabled: !page._active

            MOXLabel { text: qsTr("Server") }
            MOXTextField {
                id: hostField
                objectName: "drovi_mqttHost"
                Layout.fillWidth: true
                maximumLength: 253
            }
            MOXLabel { text: qsTr("Port") }
            MOXTextField {
                id: portField
                objectName: "drovi_mqttPort"
                Layout.fillWidth: true
                numericValuesOnly: true
                validator: IntValidator { bottom: 1; top: 65535 }
            }
            MOXLabel {
                objectName: "drovi_mqttTlsLabel"
                text: qsTr("Verify server certificate")
            }
            // The station's own switch: on is drawn in the accent colour, off as an empty track.
            MOXCheckBoxSlider {
                id: tlsSwitch
                objectName: "drovi_mqttTls"
                Accessible.name: qsTr("Verify server certificate")
            }
            MOXLabel { text: qsTr("Aircraft → MOX topic") }
            MOXTextField {
                id: subscribeField
                objectName: "drovi_mqttSubscribeTopic"
                Layout.fillWidth: true
            }
            MOXLabel { text: qsTr("MOX → Aircraft topic") }
            MOXTextField {
                id: publishField
                objectName: "drovi_mqttPublishTopic"
                Layout.fillWidth: true
            }
            MOXLabel { text: qsTr("Client ID") }
            MOXTextField {
                id: clientIdField
                objectName: "drovi_mqttClientId"
                Layout.fillWidth: true
                placeholderText: qsTr("Automatic when empty")
            }
            MOXLabel { text: qsTr("User name") }
            MOXTextField {
                id: userField
                objectName: "drovi_mqttUser"
                Layout.fillWidth: true
            }
            MOXLabel { text: qsTr("Password") }
            MOXTextField {
                id: passwordField
                objectName: "drovi_mqttPassword"
                Layout.fillWidth: true
                echoMode: TextInput.Password
            }
            MOXLabel { text: qsTr("Additional CA file (PEM)") }
            MOXTextField {
                id: caFileField
                objectName: "drovi_mqttCaFile"
                Layout.fillWidth: true
                enabled: tlsSwitch.checked
            }
        }

        MOXLabel {
            objectName: "drovi_mqttCleartextWarning"
            Layout.fillWidth: true
            visible: !tlsSwitch.checked
            wrapMode: Text.WordWrap
            text: qsTr("Without TLS the user name, the password and every command to the aircraft travel in clear.")
        }

        RowLayout {
            spacing: page._margin
            MOXButton {
                objectName: "drovi_mqttConnect"
                text: qsTr("Connect MQTT")
                enabled: !!page.controller && !page._active
                onClicked: page.connectRequested()
            }
            MOXButton {
                objectName: "drovi_mqttDisconnect"
                text: qsTr("Disconnect")
                enabled: page._active && page.controller.state !== "stopping"
                onClicked: page.controller.stop()
            }
            MOXButton {
                objectName: "drovi_mqttImport"
                text: qsTr("Import device configuration")
                enabled: !!page.controller && !page._active
                onClicked: page.openImportDialog()
            }
        }

        MOXLabel {
            objectName: "drovi_mqttMessage"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.controller && page.controller.message !== "" ? page.controller.message : qsTr("Not connected.")
        }
        MOXLabel {
            text: qsTr("MQTT server: %1 · Subscription: %2 · MOX link: %3")
                  .arg(page.controller && page.controller.brokerConnected ? qsTr("connected") : qsTr("not connected"))
                  .arg(page.controller && page.controller.subscribed ? qsTr("confirmed") : qsTr("not confirmed"))
                  .arg(page.controller && page.controller.linkConnected ? qsTr("connected") : qsTr("not connected"))
        }
        MOXLabel {
            objectName: "drovi_mqttStatistics"
            // Counters in the station's byte form (a number given to arg() turns to exponent
            // notation from a million on).
            text: qsTr("Received %1 · Sent %2 · Ignored %3 messages")
                  .arg(Aerivon.bigSizeToString(page.controller ? page.controller.receivedBytes : 0))
                  .arg(Aerivon.bigSizeToString(page.controller ? page.controller.sentBytes : 0))
                  .arg(String(page.controller ? page.controller.ignoredMessages : 0))
        }
        MOXLayoutRepeater {
            model: page.controller ? page.controller.aircraft : []
            MOXLabel {
                required property var modelData
                text: modelData.connected ? qsTr("Aircraft %1 — heartbeat received").arg(modelData.systemId)
                                          : qsTr("Aircraft %1 — heartbeat timed out").arg(modelData.systemId)
            }
        }
    }

    MOXPopupDialogFactory {
        id: cleartextDialogFactory
        dialogComponent: Component {
            MOXSimpleMessageDialog {
                objectName: "drovi_mqttCleartextDialog"
                title: qsTr("Connect without TLS?")
                text: qsTr("TLS is off: the password and the commands to the aircraft will travel in clear and can be read on the network. Connect anyway?")
                buttons: Dialog.Yes | Dialog.No
                acceptFunction: function() { page._start() }
            }
        }
    }

    MOXPopupDialogFactory {
        id: importDialogFactory
        dialogComponent: Component {
            DroviMqttImportDialog {
                connectionImport: page.controller
                connectionActive: page._active
                onApplied: (values) => page.applyImport(values)
            }
        }
    }
}
