import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.AppSettings

// The signing-key manager of the telemetry page against a key store and an active vehicle that
// the test plays: add with passphrase or raw hex, refuse bad input, export through the wiping
// clipboard, delete, and the per-row buttons while a key is active.
Item {
    id: harness
    width: 1000
    height: 800

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    QtObject {
        id: fakeKeyStore
        property var keys: []
        property int keyUsageRevision: 0
        property var hexByName: ({})
        property var inUse: []
        property var calls: []

        function isKeyInUse(name) { return inUse.indexOf(name) >= 0 }
        function _add(name, hex) {
            if (name === "" || hexByName[name] !== undefined) {
                return false
            }
            const map = hexByName
            map[name] = hex
            hexByName = map
            keys = keys.concat([{ name: name }])
            return true
        }
        function addKey(name, passphrase) { calls.push("addKey"); return passphrase.length >= 8 && _add(name, "ab".repeat(32)) }
        function addRawKey(name, hex) { calls.push("addRawKey"); return /^[0-9A-Fa-f]{64}$/.test(hex) && _add(name, hex) }
        function generateRandomHexKey() { return "0123456789abcdef".repeat(4) }
        function keyHexByName(name) { return hexByName[name] !== undefined ? hexByName[name] : "" }
        function removeKey(name) {
            const map = hexByName
            delete map[name]
            hexByName = map
            keys = keys.filter(function(k) { return k.name !== name })
        }
    }

    QtObject {
        id: fakeVehicle
        property bool armed: false
        property var vehicleLinkManager: QtObject { property string primaryLinkName: "USB" }
        property var signingController: QtObject {
            property var signingStatus: QtObject {
                property string statusText: "Enabled"
                property string keyName: ""
                property bool enabled: keyName !== ""
                property int streamCount: 1
                property bool pending: false
            }
            property int disableCalls: 0
            function enable(name) { signingStatus.keyName = name }
            function disable() { disableCalls++; signingStatus.keyName = "" }
        }
    }

    Component {
        id: managerComponent
        SigningKeyManager { width: 800; keyStore: fakeKeyStore; vehicle: null }
    }

    TestCase {
        name: "SigningKeys"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            fakeKeyStore.keys = []
            fakeKeyStore.hexByName = {}
            fakeKeyStore.inUse = []
            fakeVehicle.armed = false
            fakeVehicle.signingController.signingStatus.keyName = ""
            fakeVehicle.signingController.signingStatus.pending = false
        }

        function child(item, name) { return findChild(item, name) }

        function test_passphraseAddAndShortRefused() {
            const manager = createTemporaryObject(managerComponent, harness)
            verify(child(manager, "signing_noKeys").visible)
            const dialog = manager.openAddKeyDialog()
            verify(dialog)
            dialog.nameField.text = "field kit"
            dialog.passphraseField.text = "1234567"
            verify(!dialog.acceptButtonEnabled)
            tryVerify(function() { return child(dialog.contentItem, "signing_passphraseTooShort").visible })
            compare(child(dialog.contentItem, "signing_passphraseTooShort").text, "Passphrase too short (7/8)")
            dialog.passphraseField.text = "12345678"
            verify(dialog.acceptButtonEnabled)
            // The passphrase is never shown in clear.
            compare(dialog.passphraseField.echoMode, TextInput.Password)
            dialog._accept()
            compare(fakeKeyStore.keys.length, 1)
            compare(fakeKeyStore.keys[0].name, "field kit")
            tryVerify(function() { return child(manager, "signingKeyRow_field kit") !== null })
        }

        function test_rawKeyLengthAndDuplicateName() {
            const manager = createTemporaryObject(managerComponent, harness)
            fakeKeyStore._add("taken", "cd".repeat(32))
            const dialog = manager.openAddKeyDialog()
            dialog.rawRadio.checked = true
            dialog.nameField.text = "taken"
            dialog.hexField.text = "a".repeat(63)
            verify(!dialog.acceptButtonEnabled)
            compare(child(dialog.contentItem, "signing_hexLength").text, "63/64 hex characters")
            // Only hexadecimal digits can be typed.
            dialog.hexField.text = ""
            dialog.hexField.forceActiveFocus()
            keyClick(Qt.Key_G)
            keyClick(Qt.Key_A)
            compare(dialog.hexField.text, "a")
            // The raw key's rows, shown by the radio button above, are laid out for the next
            // frame: clicked before it, Generate was not yet where the click went (on some runs).
            const generate = child(dialog.contentItem, "signing_generate")
            tryVerify(function() { return dialog.opened !== false && generate.visible && generate.width > 0 })
            waitForRendering(dialog.contentItem)
            mouseClick(generate)
            compare(dialog.hexField.text.length, 64)
            compare(dialog.hexField.echoMode, TextInput.Password)
            verify(dialog.acceptButtonEnabled)
            dialog._accept()
            // Duplicate name: the dialog stays open with the reason.
            verify(dialog.visible)
            verify(child(dialog.contentItem, "signing_addFailed").visible)
            compare(child(dialog.contentItem, "signing_addFailed").text, "Could not add key. Name may already exist or input is invalid.")
            dialog.nameField.text = "spare"
            dialog._accept()
            tryVerify(function() { return !dialog || !dialog.visible })
            compare(fakeKeyStore.keyHexByName("spare"), "0123456789abcdef".repeat(4))
        }

        function test_exportUsesWipingClipboardAndDeleteRemoves() {
            const manager = createTemporaryObject(managerComponent, harness)
            fakeKeyStore._add("alpha", "ef".repeat(32))
            tryVerify(function() { return child(manager, "signingExport_alpha") !== null })
            verify(manager.exportKey("alpha"))
            verify(SecureClipboard.wipePending)
            SecureClipboard.wipeNow()
            // A key without hex text exports nothing.
            verify(!manager.exportKey("missing"))
            manager.deleteKey("alpha")
            compare(fakeKeyStore.keys.length, 0)
        }

        function test_rowButtonsFollowVehicleState() {
            const manager = createTemporaryObject(managerComponent, harness)
            fakeKeyStore._add("A", "01".repeat(32))
            fakeKeyStore._add("B", "02".repeat(32))
            tryVerify(function() { return child(manager, "signingEnable_B") !== null })
            // No vehicle: Enable disabled, Export and Delete shown.
            verify(!child(manager, "signing_activeKeyRow").visible)
            verify(!child(manager, "signingEnable_A").enabled)
            verify(child(manager, "signingExport_A").visible)

            manager.vehicle = fakeVehicle
            fakeVehicle.signingController.signingStatus.keyName = "A"
            fakeKeyStore.inUse = ["A"]
            fakeKeyStore.keyUsageRevision++
            verify(child(manager, "signing_activeKeyRow").visible)
            verify(child(manager, "signingDisable_A").visible)
            verify(!child(manager, "signingExport_A").visible)
            verify(!child(manager, "signingDelete_A").visible)
            verify(child(manager, "signingKeyHint_B").visible)
            verify(!child(manager, "signingEnable_B").visible)
            verify(!child(manager, "signingDisable_B").visible)

            fakeVehicle.signingController.signingStatus.pending = true
            compare(child(manager, "signingDisable_A").text, "Disabling…")
            verify(!child(manager, "signingDisable_A").enabled)
            fakeVehicle.signingController.signingStatus.pending = false

            // Armed: the page refuses to send the disable.
            fakeVehicle.armed = true
            verify(!manager.requestDisable())
            compare(fakeVehicle.signingController.disableCalls, 0)
            fakeVehicle.armed = false
            verify(manager.requestDisable())
            compare(fakeVehicle.signingController.disableCalls, 1)
            manager.vehicle = null
        }
    }
}
