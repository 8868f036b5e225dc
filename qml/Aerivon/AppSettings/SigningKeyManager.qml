import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// MAVLink 2 signing keys: create (from a passphrase or as raw hex), export to the clipboard,
// delete, and enable or disable signing on the active vehicle. Keys are never shown: the only
// way out is the export, through the clipboard that wipes itself after 30 seconds.
MOXGroupBox {
    id: control

    objectName: "signingKeyManager"
    heading: qsTr("MAVLink 2 Signing")
    headingDescription: qsTr("Signing keys should only be sent to the vehicle over secure links (e.g. USB).")

    property var keyStore: Aerivon.mavlinkSigningKeys
    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _controller: vehicle ? vehicle.signingController : null
    readonly property var _status: _controller ? _controller.signingStatus : null
    readonly property string _activeKeyName: _status && _status.keyName ? _status.keyName : ""
    readonly property bool _pending: _status ? _status.pending === true : false
    // The store's key list: a list model of key objects (or a plain list of records).
    readonly property var _keys: keyStore && keyStore.keys ? keyStore.keys : []
    readonly property int _keyCount: _keys.count !== undefined ? _keys.count : _keys.length
    readonly property int _usageRevision: keyStore && keyStore.keyUsageRevision !== undefined ? keyStore.keyUsageRevision : 0

    readonly property int clipboardWipeMs: 30000
    readonly property int minimumPassphraseLength: 8

    function keyInUse(name) {
        return _usageRevision >= 0 && keyStore ? keyStore.isKeyInUse(name) === true : false
    }

    // Copies the key as hex to the clipboard, which wipes it again after 30 seconds.
    function exportKey(name) {
        if (!keyStore) {
            return false
        }
        const hex = keyStore.keyHexByName(name)
        if (!hex) {
            return false
        }
        SecureClipboard.copySecret(hex, clipboardWipeMs)
        Aerivon.showMessageDialog(control, qsTr("Export Key: %1").arg(name),
                                  qsTr("Key copied to clipboard. Store it securely — it will be cleared from the clipboard in 30 seconds."),
                                  Dialog.Ok)
        return true
    }

    function confirmDelete(name) {
        Aerivon.showMessageDialog(control, qsTr("Delete Signing Key"),
                                  qsTr("Are you sure you want to delete '%1'?\n\nIf a vehicle still has this key configured, you will no longer be able to communicate with it over a signed connection. Raw or generated keys cannot be recovered — Export the hex first if you may need it later.").arg(name),
                                  Dialog.Ok | Dialog.Cancel, function() { control.deleteKey(name) })
    }

    function deleteKey(name) {
        if (keyStore) {
            keyStore.removeKey(name)
        }
    }

    function confirmEnable(name) {
        const linkName = vehicle && vehicle.vehicleLinkManager ? vehicle.vehicleLinkManager.primaryLinkName : qsTr("active link")
        Aerivon.showMessageDialog(control, qsTr("Send Signing Key"),
                                  qsTr("This will transmit key '%1' to the vehicle over '%2'. Only proceed if this link is secure (USB or trusted local network).").arg(name).arg(linkName),
                                  Dialog.Ok | Dialog.Cancel, function() {
                                      if (control._controller) {
                                          control._controller.enable(name)
                                      }
                                  })
    }

    // Disabling on an armed vehicle is refused here: nothing is sent.
    function requestDisable() {
        if (!_controller) {
            return false
        }
        if (vehicle.armed) {
            Aerivon.showMessageDialog(control, qsTr("Disable Signing While Armed?"),
                                      qsTr("Vehicle is armed. ArduPilot will refuse to disable signing while armed and PX4 will not accept the disable packet without a valid signature. The disable attempt will likely time out and leave the link in an inconsistent state.\n\nDisarm the vehicle first."),
                                      Dialog.Cancel)
            return false
        }
        _controller.disable()
        return true
    }

    function openAddKeyDialog() {
        return addKeyDialogFactory.open()
    }

    RowLayout {
        objectName: "signing_activeKeyRow"
        Layout.fillWidth: true
        visible: control.vehicle !== null && control.vehicle !== undefined
        MOXLabel { text: qsTr("Active Key"); Layout.fillWidth: true }
        MOXLabel { text: control._activeKeyName !== "" ? control._activeKeyName : qsTr("None") }
    }

    MOXLabel {
        objectName: "signing_noKeys"
        visible: control._keyCount === 0
        text: qsTr("No keys configured")
    }

    Repeater {
        model: control._keys

        RowLayout {
            id: keyRow
            objectName: "signingKeyRow_" + keyName
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property var _key: typeof object !== "undefined" && object ? object : modelData
            readonly property string keyName: _key && _key.name !== undefined ? _key.name : String(_key)
            readonly property bool inUse: control.keyInUse(keyName)
            readonly property bool vehicleActive: control.vehicle !== null && control.vehicle !== undefined
            readonly property bool activeHere: vehicleActive && control._activeKeyName === keyName
            readonly property bool anyActive: vehicleActive && control._activeKeyName !== ""

            MOXLabel { text: keyRow.keyName }
            MOXLabel {
                objectName: "signingKeyHint_" + keyRow.keyName
                visible: keyRow.anyActive && !keyRow.activeHere
                text: qsTr("(another key active)")
                opacity: 0.7
                font.pointSize: ScreenTools.smallFontPointSize
            }
            Item { Layout.fillWidth: true }
            MOXButton {
                objectName: "signingEnable_" + keyRow.keyName
                visible: !keyRow.anyActive
                enabled: keyRow.vehicleActive && !control._pending
                text: control._pending ? qsTr("Configuring…") : qsTr("Enable")
                onClicked: control.confirmEnable(keyRow.keyName)
            }
            MOXButton {
                objectName: "signingDisable_" + keyRow.keyName
                visible: keyRow.activeHere
                enabled: keyRow.vehicleActive && !control._pending
                text: control._pending ? qsTr("Disabling…") : qsTr("Disable")
                onClicked: control.requestDisable()
            }
            MOXButton {
                objectName: "signingExport_" + keyRow.keyName
                visible: !keyRow.inUse
                text: qsTr("Export")
                onClicked: control.exportKey(keyRow.keyName)
            }
            MOXButton {
                objectName: "signingDelete_" + keyRow.keyName
                visible: !keyRow.inUse
                text: qsTr("Delete")
                onClicked: control.confirmDelete(keyRow.keyName)
            }
        }
    }

    MOXButton {
        objectName: "signing_addKey"
        text: qsTr("Add Key")
        enabled: control.keyStore !== null && control.keyStore !== undefined
        onClicked: control.openAddKeyDialog()
    }

    MOXPopupDialogFactory {
        id: addKeyDialogFactory
        dialogComponent: addKeyDialogComponent
    }

    Component {
        id: addKeyDialogComponent

        MOXPopupDialog {
            id: addKeyDialog
            objectName: "signing_addKeyDialog"
            title: qsTr("Add Signing Key")
            buttons: Dialog.Ok | Dialog.Cancel
            acceptButtonEnabled: nameField.text !== ""
                                 && (rawRadio.checked ? hexField.text.length === 64
                                                      : passphraseField.text.length >= control.minimumPassphraseLength)

            property bool addFailed: false
            readonly property alias nameField: nameField
            readonly property alias passphraseField: passphraseField
            readonly property alias hexField: hexField
            readonly property alias rawRadio: rawRadio

            // Adds the key; on failure the dialog stays open with the reason.
            function addKey() {
                const added = rawRadio.checked ? control.keyStore.addRawKey(nameField.text, hexField.text)
                                               : control.keyStore.addKey(nameField.text, passphraseField.text)
                addFailed = !added
                return added
            }

            onAccepted: {
                if (!addKey()) {
                    preventClose = true
                }
            }

            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 2

                MOXLabel { text: qsTr("Key Name") }
                MOXTextField {
                    id: nameField
                    objectName: "signing_nameField"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                    placeholderText: qsTr("Enter a friendly name")
                    onTextChanged: addKeyDialog.addFailed = false
                }
                RowLayout {
                    MOXRadioButton { id: passphraseRadio; objectName: "signing_passphraseRadio"; text: qsTr("Passphrase"); checked: true }
                    MOXRadioButton { id: rawRadio; objectName: "signing_rawRadio"; text: qsTr("Raw Key (hex)") }
                }
                MOXTextField {
                    id: passphraseField
                    objectName: "signing_passphraseField"
                    Layout.fillWidth: true
                    visible: passphraseRadio.checked
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase
                    placeholderText: qsTr("Enter passphrase (min %1 chars)").arg(control.minimumPassphraseLength)
                    onTextChanged: addKeyDialog.addFailed = false
                }
                MOXLabel {
                    objectName: "signing_passphraseTooShort"
                    visible: passphraseRadio.checked && passphraseField.text.length > 0
                             && passphraseField.text.length < control.minimumPassphraseLength
                    color: Aerivon.globalPalette.errorText
                    text: qsTr("Passphrase too short (%1/%2)").arg(passphraseField.text.length).arg(control.minimumPassphraseLength)
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: rawRadio.checked
                    MOXTextField {
                        id: hexField
                        objectName: "signing_hexField"
                        Layout.fillWidth: true
                        // The key is typed or pasted blind, like a password.
                        echoMode: TextInput.Password
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                        maximumLength: 64
                        validator: RegularExpressionValidator { regularExpression: /[0-9A-Fa-f]{0,64}/ }
                        placeholderText: qsTr("64 hex characters")
                        onTextChanged: addKeyDialog.addFailed = false
                    }
                    MOXButton {
                        objectName: "signing_generate"
                        text: qsTr("Generate")
                        onClicked: hexField.text = control.keyStore.generateRandomHexKey()
                    }
                }
                MOXLabel {
                    objectName: "signing_hexLength"
                    visible: rawRadio.checked && hexField.text.length !== 0 && hexField.text.length !== 64
                    color: Aerivon.globalPalette.errorText
                    text: qsTr("%1/64 hex characters").arg(hexField.text.length)
                }
                MOXLabel {
                    objectName: "signing_addFailed"
                    visible: addKeyDialog.addFailed
                    color: Aerivon.globalPalette.errorText
                    text: qsTr("Could not add key. Name may already exist or input is invalid.")
                }
            }
        }
    }
}
